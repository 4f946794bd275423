// The flat record of one material list item: the material's texts gathered first, then composed with the
// labels, the catalog item's state words and the cloud state.
#include <map>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ZTMaterialListController.h"
#include "framework/library/material/MaterialKinds.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/tags/MaterialSystemTags.h"

namespace Zantor {

namespace materiallistitemdata {

constexpr uint32_t kDetailLabels[4] = {0x1B005D, 0x1B005E, 0x1B005F, 0x1B0060};
constexpr uint32_t kCloudLabel = 0x1B0061;
constexpr uint32_t kCloudFallback = 0x1B0066;
// Path types of cloud entries.
constexpr int32_t kPathCloudOnly = 100;
constexpr int32_t kPathCloudLinked = 101;
constexpr int32_t kPathCloudHusk = 403;
constexpr int32_t kPathLocal = 1;

// Fetched once per process; an empty text counts as not yet fetched.
const ZTString& Label(uint32_t id) { return GetCachedListText(id); }

ZTString Line(uint32_t label, const std::shared_ptr<ZTString>& value) {
    ZTString out = Label(label);
    out.Append(ZTString(u" : "));
    if (value) out.Append(*value);
    return out;
}

std::shared_ptr<ZTString> Kept(const ZTString& text) {
    return text.GetLength() > 0 ? std::make_shared<ZTString>(text) : nullptr;
}

void Join(ZTString& out, const ZTString& text) {
    if (out.GetLength() > 0) out.Append(ZTString(u", "));
    out.Append(text);
}

bool IsCloudHuskPath(int32_t pathType) {
    return pathType == kPathCloudOnly || pathType == kPathCloudLinked || pathType == kPathCloudHusk;
}

} // namespace materiallistitemdata

using namespace materiallistitemdata;

void ZTMaterialListController::CollectItemTexts(SMaterialListItemTexts& out, ZTMaterialModel& material) {
    out = SMaterialListItemTexts();
    out.id = material.GetSerialNumber();
    ZTSystemTagItemList systemTags;
    const int32_t systemCount = material.GetSystemTags(systemTags);
    if (systemCount > 0) {
        ZTString a;
        MakeMaterialKindLabel(a, systemTags);
        out.a = Kept(a);
    }
    // A material file outside the catalog would give its content type's label as text B; every listed
    // material here is a catalog entry.
    ZTString c;
    if (material.IsCatalogEntry()) {
        ZTString title;
        if (material.GetCatalogTitle(title) && title.GetLength() > 0) {
            c = title;
            c.Append(ZTString(u"-"));
        }
    }
    ZTString name;
    material.GetName(name);
    c.Append(name);
    out.c = std::make_shared<ZTString>(c);
    if (const auto catalog = material.GetCatalogMaterial()) {
        ZTString d;
        GetToneDescription(d, catalog.get());
        if (d.GetLength() > 0) {
            out.d = std::make_shared<ZTString>(d);
            ZTTagNameList names;
            for (const auto& tag : systemTags)
                if (tag) names.push_back(std::make_shared<ZTString>(tag->GetName()));
            out.secondNameFirst =
                IsMonochromeToneMaterial(names, false) || IsGradationToneMaterial(names, false) ? 1 : 0;
        }
    }
    ZTTagItemList tags;
    if (material.GetTags(tags) > 0) {
        ZTString e;
        for (const auto& tag : tags)
            if (tag) Join(e, tag->GetName());
        out.e = Kept(e);
    }
    if (systemCount > 0) {
        ZTString f;
        bool found = false;
        for (const auto& tag : systemTags) {
            ZTString label;
            if (tag && GetMaterialKindLabel(label, tag->GetName())) {
                Join(f, label);
                found = true;
            }
        }
        if (found) out.f = std::make_shared<ZTString>(f);
    }
}

std::shared_ptr<SMaterialListItemData> ZTMaterialListController::MakeItemData(ZTMaterialModel& material) {
    SMaterialListItemTexts texts;
    CollectItemTexts(texts, material);
    auto data = std::make_shared<SMaterialListItemData>();
    data->id = texts.id;
    if (texts.c) data->name = *texts.c;
    if (texts.d) {
        data->secondName = *texts.d;
        data->secondNameFirst = texts.secondNameFirst;
    }
    data->detailLine1 = Line(kDetailLabels[0], texts.a);
    data->detailLine2 = Line(kDetailLabels[1], texts.b);
    data->detailLine3 = Line(kDetailLabels[2], texts.e);
    data->detailLine4 = Line(kDetailLabels[3], texts.f);

    ZTCatalogMaterialDBItem item;
    const bool hasItem = material.GetDBItem(item) != 0;
    const auto modifier = material.GetModifier();
    const int32_t pathType = modifier ? modifier->GetPathType() : 0;
    if ((uint32_t(m_flags) & kFlagCloudLine) && hasItem && (pathType != kPathLocal || item.IsCatalogMember())) {
        if (texts.d && texts.d->GetLength() > 0) {
            data->cloudLine = Line(kCloudLabel, texts.d);
        } else if (Label(kCloudFallback).GetLength() > 0) {
            data->cloudLine = Line(kCloudLabel, std::make_shared<ZTString>(Label(kCloudFallback)));
        }
    }
    if (hasItem) {
        data->catalogValue1 = item.GetUpdated();
        data->catalogValue2 = item.GetUploaded();
        data->catalogValue3 = item.GetDownloadNotYet();
        data->catalogValue4 = item.GetEditing();
    }
    const bool loaded = material.GetCatalogMaterial() != nullptr;
    data->needsUpdate = loaded ? material.NeedsUpdate() : 0;
    // The second state word: set while the folder holds no uuid marker.
    data->secondState = loaded && !material.HasUuidMarker() ? 1 : 0;
    const bool cloudEntry =
        hasItem && (((pathType == 0 || pathType == kPathCloudOnly || pathType == kPathCloudLinked) &&
                     item.GetCreated() != 0 && !(item.GetFlags() & ZTCatalogMaterialDBItem::kFlagReadOnly)) ||
                    pathType == kPathCloudHusk);
    if (cloudEntry) data->cloudState = !material.HasCloudContent() ? 1 : IsCloudHuskPath(pathType) ? 2 : 3;
    data->sharedState = (uint32_t(m_flags) & kFlagFramedBar) && hasItem && item.GetCloudSyncError() != 0 ? 1 : 0;
    data->hasContentNumber = material.GetCatalogContentId() != 0 ? 1 : 0;
    return data;
}

} // namespace Zantor

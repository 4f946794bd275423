#include "hub/browser/RDDetailPageCommands.h"

#include <algorithm>
#include <chrono>

#include <boost/rational.hpp>

#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDTextUtilities.h"

namespace Zantor::Rhodane {

ZTIdentifier NotifyViewCatalogItem;
ZTIdentifier NotifyViewCatalog;
ZTIdentifier NotifySaveMaterial;
ZTIdentifier NotifyUploadSettingMaterial;
ZTIdentifier NotifyInitializeFaceDetail;

namespace {

bool Required(ZTString& out, const PageCallParameters& parameters, const char* key) {
    return FindPageParameter(out, parameters, ZTString(key));
}

// The integer part as an unsigned 32-bit number (negative values wrap), capped; 0 when missing.
uint32_t Count(const PageCallParameters& parameters, const char* key) {
    ZTString text;
    if (!FindPageParameter(text, parameters, ZTString(key))) return 0;
    ZTRational value(0);
    ParseDecimal(value, text);
    const uint32_t count = uint32_t(uint64_t(value.numerator() / value.denominator()));
    return std::min(count, kPagePullLimit);
}

ZTString PullDecoded(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    const ZTString raw = PullPageTexts(view, "getCatalogList", Count(parameters, "clcnt"));
    ZTString decoded;
    PercentDecodeLenient(decoded, raw);
    return decoded;
}

void Post(const std::shared_ptr<ZTView>& view, uint32_t sender,
          std::initializer_list<std::pair<const ZTIdentifier*, ZTString>> values) {
    ZTEvent event;
    for (const auto& [key, value] : values) event.GetParameters().SetStringValue(*key, value);
    view->NotifyWith(sender, event);
}

uint32_t SaveOrUpload(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters, uint32_t sender) {
    ZTString name;
    if (!GetPageCommandName(name, parameters)) return 0;
    const ZTString list = PullDecoded(view, parameters);
    if (view) Post(view, sender, {{&ParamCatalogList, list}});
    return 1;
}

} // namespace

ZTString PullPageTexts(const std::shared_ptr<ZTView>& view, const char* function, uint32_t count) {
    ZTString all, piece, index;
    const auto deadline = std::chrono::steady_clock::now() + kPagePullBudget;
    for (uint32_t i = 0; i < count; ++i) {
        ZTString::Format(index, ZTString("%d"), ZTStringFormatParameter(int32_t(i)));
        // A page that stops answering, or is slow, ends the pull: the UI thread waits for it.
        if (!CallPageFunction(view, piece, ZTString(function), {std::make_shared<ZTString>(index)})) break;
        all.Append(piece);
        if (std::chrono::steady_clock::now() > deadline) break;
    }
    return all;
}

uint32_t HandleViewCatalogItem(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name, contentId, uuid, count, templateText;
    if (!GetPageCommandName(name, parameters) || !Required(contentId, parameters, "contentid") ||
        !Required(uuid, parameters, "uuid") || !Required(count, parameters, "cnt") ||
        !Required(templateText, parameters, "template") || !view)
        return 0;
    const ZTString selected = PullPageTexts(view, "getSelectUuids", Count(parameters, "cnt"));
    const ZTString catalogs = PullDecoded(view, parameters);
    Post(view, NotifyViewCatalogItem,
         {{&ParamCatalogItemUuid, uuid}, {&ParamSelectUuids, selected}, {&ParamTemplate, templateText},
          {&ParamCatalogList, catalogs}});
    return 1;
}

uint32_t HandleViewCatalog(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name, contentId, save, templateText;
    if (!GetPageCommandName(name, parameters) || !Required(contentId, parameters, "contentid") ||
        !Required(save, parameters, "save") || !Required(templateText, parameters, "template") || !view)
        return 0;
    const ZTString selected = PullPageTexts(view, "getSelectUuids", Count(parameters, "cnt"));
    Post(view, NotifyViewCatalog, {{&ParamSelectUuids, selected}, {&ParamTemplate, templateText}, {&ParamSave, save}});
    return 1;
}

uint32_t HandleSaveMaterial(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    return SaveOrUpload(view, parameters, NotifySaveMaterial);
}

uint32_t HandleUploadSettingMaterial(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    return SaveOrUpload(view, parameters, NotifyUploadSettingMaterial);
}

uint32_t HandleInitializeFaceDetail(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name, materialUuid, uuid;
    if (!GetPageCommandName(name, parameters) || !view) return 0;
    FindPageParameter(materialUuid, parameters, ZTString("materialUuid"));
    FindPageParameter(uuid, parameters, ZTString("uuid"));
    // A notification nobody answers gives no face, not the last query's.
    ClearPageAnswers();
    Post(view, NotifyInitializeFaceDetail, {{&ParamFaceMaterialUuid, materialUuid}, {&ParamFaceUuid, uuid}});
    ZTString title, ignored;
    GetFaceTitle(title);
    CallPageFunction(view, ignored, ZTString("setFaceTitle"), {std::make_shared<ZTString>(title)});
    // Copies: the page may call back into the controller, which may refill the buffers.
    const PageAnswerList first = GetFaceGroupFirstValues(), second = GetFaceGroupSecondValues();
    const size_t n = std::min(first.size(), second.size());
    for (size_t i = 0; i < n; ++i)
        CallPageFunction(view, ignored, ZTString("setFaceGroup"),
                         {std::make_shared<ZTString>(*first[i]), std::make_shared<ZTString>(*second[i])});
    return 1;
}

} // namespace Zantor::Rhodane

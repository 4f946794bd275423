/*
 * Turns a material kind or a user's collection into a source for the material window: search
 * conditions, title and pictures. One static table ties each kind to its name, label and picture
 * ids, and the static lookups KindName, KindLabel and KindPictures all read it. BuildSource sets
 * the two folder filters for every source and then splits. A collection with a record takes its
 * titles from the record, while everything else takes the kind's label, a system tag with the
 * kind's name where there is one, and its pictures.
 */
#include "hub/materials/RDMaterialCollect.h"

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

// The numbers behind these kinds come from Get(), so code compares kinds through these objects and
// not through literals. The table below holds their addresses.
ZTIdentifier kMaterialKindCollection;
ZTIdentifier kMaterialKindPageTemplate;
ZTIdentifier kMaterialKindPanel;
ZTIdentifier kMaterialKind3DCharactor;
ZTIdentifier kMaterialKind3DItem;
ZTIdentifier kMaterialKind3DModel;
ZTIdentifier kMaterialKind3DBG;
ZTIdentifier kMaterialKind3DPose;
ZTIdentifier kMaterialKind3DBodyProportion;
ZTIdentifier kMaterialKindBalloon;
ZTIdentifier kMaterialKindVectorLayer;
ZTIdentifier kMaterialKindToneEffect;
ZTIdentifier kMaterialKindGradation;
ZTIdentifier kMaterialKindMonochrome;
ZTIdentifier kMaterialKindResizable;
ZTIdentifier kMaterialKindRuler;
ZTIdentifier kMaterialKindSpecialRuler;
ZTIdentifier kMaterialKindPersRuler;
ZTIdentifier kMaterialKindSelectAreaStock;
ZTIdentifier kMaterialKind3DLayer;
ZTIdentifier kMaterialKindPaperTexture;
ZTIdentifier kMaterialKindBrushPattern;

namespace {

// Compared with GetUILanguage() in BuildSource; every other language value selects the record's
// other name.
constexpr int32_t kJapaneseLanguage = 2;

// One table row. The kind is a pointer, so its number is read at each lookup and not copied when
// the table is set up. The name may be null, the label is a string id in the framework's package,
// and the picture ids belong to the hub's package.
struct SCollectKind {
    ZTIdentifier* kind;
    const char16_t* name;
    uint32_t label;
    uint32_t firstPicture;
    uint32_t secondPicture;
};

// In the order the names are searched; a picture id 0 means none.
const SCollectKind kCollectKinds[] = {
    {&kMaterialKindPageTemplate, u"PageTemplate", 0x1b00ac, 0x90014, 0x90001},
    {&kMaterialKindPanel, u"Panel", 0x1b00ae, 0x90015, 0x90003},
    {&kMaterialKind3DCharactor, u"3DCharactor", 0x1b00af, 0x90016, 0x90004},
    {&kMaterialKind3DItem, u"3DItem", 0x1b00b0, 0x90017, 0x90005},
    {&kMaterialKind3DBG, u"3DBG", 0x1b00b2, 0x90018, 0x90006},
    {&kMaterialKind3DPose, u"3DPose", 0x1b00b3, 0x90019, 0x90007},
    {&kMaterialKind3DBodyProportion, u"3DBodyProportion", 0x1b00b4, 0x9001a, 0x90008},
    {&kMaterialKindBalloon, u"Balloon", 0x1b00b5, 0x9001b, 0x90009},
    {&kMaterialKindVectorLayer, u"VectorLayer", 0x1b00b6, 0, 0},
    {&kMaterialKindToneEffect, u"ToneEffect", 0x1b00b7, 0, 0},
    {&kMaterialKindGradation, u"Gradation", 0x1b00b8, 0, 0},
    {&kMaterialKindMonochrome, u"Monochrome", 0x1b00b9, 0, 0},
    {&kMaterialKindResizable, u"Resizable", 0x1b00ba, 0, 0},
    {&kMaterialKindRuler, u"Ruler", 0x1b00bb, 0, 0},
    {&kMaterialKindSpecialRuler, u"SpecialRuler", 0x1b00bc, 0, 0},
    {&kMaterialKindPersRuler, u"PersRuler", 0x1b00bd, 0, 0},
    {&kMaterialKindSelectAreaStock, u"SelectAreaStock", 0x1b00be, 0, 0},
    {&kMaterialKind3DLayer, u"3DLayer", 0x1b00bf, 0, 0},
    {&kMaterialKindPaperTexture, u"PaperTexture", 0x1b00c8, 0, 0},
    {&kMaterialKindBrushPattern, u"BrushPattern", 0x1b00c9, 0, 0},
    {&kMaterialKind3DModel, u"3DModel", 0x1b00b1, 0, 0},
    {&kMaterialKindCollection, nullptr, 0x1b00aa, 0x90025, 0x90013},
};

// Linear search by the kind's number. The result points into the static table, so it stays valid
// and must not be freed; null means the kind has no row.
const SCollectKind* FindKind(uint32_t kind) {
    for (const auto& entry : kCollectKinds)
        if (entry.kind->Get() == kind) return &entry;
    return nullptr;
}

} // namespace

RDMaterialCollect::RDMaterialCollect(const ZTString& firstFolder, const ZTString& secondFolder)
    : m_firstFolder(firstFolder), m_secondFolder(secondFolder) {}

RDMaterialCollect::~RDMaterialCollect() = default;

bool RDMaterialCollect::KindName(ZTString& text, uint32_t& kind, bool fromName) {
    if (fromName) {
        // The row without a name is skipped, so no text can ever yield the collection kind.
        for (const auto& entry : kCollectKinds)
            if (entry.name && ZTString::IsEqual(text, ZTString(entry.name), 0)) {
                kind = entry.kind->Get();
                return true;
            }
        kind = 0;
        return false;
    }
    // In this direction the kind is only read. Emptying the text first means that a false result
    // leaves no earlier name in it.
    text.Clear();
    const SCollectKind* entry = FindKind(kind);
    if (!entry || !entry->name) return false;
    text = ZTString(entry->name);
    return true;
}

bool RDMaterialCollect::KindLabel(ZTString& text, uint32_t kind) {
    const SCollectKind* entry = FindKind(kind);
    if (!entry) return false;
    try {
        GetResourceString(text, entry->label, GetFrameworkResource());
    } catch (...) {
        // A package without the label leaves the text as it was.
    }
    // True says that the kind is in the table, not that its label was loaded. BuildSource passes
    // an empty text, so a failed load ends as an empty title.
    return true;
}

bool RDMaterialCollect::KindPictures(SMaterialCollectSource& source, uint32_t kind) {
    const SCollectKind* entry = FindKind(kind);
    // The first id decides for both, since rows have either two pictures or none: Panel loads
    // 0x90015 and 0x90003, while Ruler has 0 and returns false.
    if (!entry || entry->firstPicture == 0) return false;
    // Made before the loads, so that after a true result both pointers are set even when a load
    // throws. If the first load throws, the second is not tried.
    auto first = std::make_shared<ZTPiece>(), second = std::make_shared<ZTPiece>();
    try {
        GetResourcePiece(*first, entry->firstPicture, GetHubModule());
        GetResourcePiece(*second, entry->secondPicture, GetHubModule());
    } catch (...) {
        // Without the hub's package the pictures stay empty.
    }
    source.firstPicture = first;
    source.secondPicture = second;
    return true;
}

void RDMaterialCollect::BuildSource(SMaterialCollectSource& source, uint32_t kind,
                                    const SMaterialCollectRecord* record,
                                    const std::vector<std::shared_ptr<ZTString>>& uuids) const {
    auto attribute = std::make_shared<ZTMaterialSetAttribute>();
    attribute->SetPathFilter(&m_firstFolder);
    attribute->SetRootPathFilter(&m_secondFolder);
    attribute->SetMaterialFolderPathFilter(&m_secondFolder);
    const bool collection = kind == kMaterialKindCollection.Get();
    // A collection without a record goes on to the general part below, where it gets the
    // collection label and pictures but neither a tag nor a uuid condition.
    if (collection && record) {
        // The conditions carry the Japanese name in every UI language; only the shown title
        // follows the language. With the names A (Japanese) and B (other) and a UI language of 1,
        // the attribute's title is A and the source's title is B.
        const ZTString first = record->japaneseName ? *record->japaneseName : ZTString();
        attribute->SetTitle(first);
        if (!record->noUuidFilter) attribute->SetMaterialUuids(uuids);
        const bool japanese = GetUILanguage() == kJapaneseLanguage;
        const auto& shown = japanese ? record->japaneseName : record->otherName;
        // A missing name becomes an empty string, so the title pointer is set in every case.
        source.title = std::make_shared<ZTString>(shown ? *shown : ZTString());
        source.attribute = attribute;
        return;
    }
    ZTString label;
    KindLabel(label, kind);
    attribute->SetTitle(label);
    if (!collection) {
        ZTString name;
        // KindName takes the kind by reference because it can also write it, so it gets a copy
        // here.
        uint32_t named = kind;
        if (KindName(name, named, false)) {
            auto tags = std::make_shared<ZTSystemTagItemList>();
            // The tags already in the conditions are copied and the new one is appended to the
            // copy, so that setting the list does not lose them.
            if (attribute->GetSystemTagsAll()) *tags = *attribute->GetSystemTagsAll();
            auto tag = std::make_shared<ZTSystemTagCloudItem>();
            tag->SetName(name);
            tags->push_back(tag);
            attribute->SetSystemTagsAll(tags);
        }
        // Set for every kind but the collection, also for one that has no name and therefore no
        // tag.
        attribute->SetMaterialUuids(uuids);
    }
    source.attribute = attribute;
    source.title = std::make_shared<ZTString>(label);
    KindPictures(source, kind);
}

} // namespace Zantor::Rhodane

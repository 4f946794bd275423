/*
 * Works out what kind of material a list of system tags describes, as a stored kind name and,
 * separately, as a display label, and decides whether a catalog may be edited. The two results are
 * built by different rules: names compare tag titles case folded through HasSystemTag, while
 * labels compare them exactly. ApplyMaterialKind puts the name into the package first and then has
 * the manager rewrite the material's rows from the same catalog info. The edit check looks at the
 * stored catalog info rather than at a model's tags, and answers 0 instead of throwing.
 */
#include "framework/library/material/MaterialKinds.h"

#include <string_view>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/raster/ToneScreeningName.h"

namespace Zantor {

namespace {

using View = std::u16string_view;

// Pairs a tag title, compared exactly, with the id of the framework text that Text() loads for it.
struct SKindTag {
    const char16_t* tag;
    uint32_t label;
};

// The label of each kind tag; all but the last four are main kinds.
constexpr SKindTag kKindTags[] = {
    {u"PageTemplate", 0x1B008F},     {u"LayerTemplate", 0x1B0090},     {u"3DCharactor", 0x1B0091},
    {u"3DItem", 0x1B0092},           {u"3DModel", 0x1B0093},           {u"3DBG", 0x1B0094},
    {u"3DPose", 0x1B0095},           {u"3DBodyProportion", 0x1B0096},  {u"Animation", 0x1B009C},
    {u"BrushTool", 0x1B009D},        {u"GradationTool", 0x1B009E},     {u"OtherTool", 0x1B009F},
    {u"ColorSet", 0x1B00A0},         {u"Motion", 0x1B00A1},            {u"CameraMotion", 0x1B00A2},
    {u"AutoAction", 0x1B00A3},       {u"GradationSet", 0x1B00A4},      {u"WorkSpace", 0x1B00A5},
    {u"CharacterPartsFace", 0x1B00A6}, {u"CharacterPartsBody", 0x1B00A7}, {u"CharacterPartsHair", 0x1B00A8},
    {u"Catalog", 0x1B00A9},
};
// These labels are used only when no tag is found in kKindTags; kImageLabel also serves as the
// outer word around paper texture and brush pattern labels.
constexpr uint32_t kPaperTextureLabel = 0x1B0097;
constexpr uint32_t kBrushPatternLabel = 0x1B0098;
constexpr uint32_t kBalloonLabel = 0x1B0099;
constexpr uint32_t kImageLabel = 0x1B009A;
constexpr uint32_t kOtherLabel = 0x1B009B;

// A null entry gives an empty title, which equals none of the titles compared here, so the label
// passes need no null test of their own.
ZTString TitleOf(const std::shared_ptr<ZTSystemTagCloudItem>& tag) {
    ZTString title;
    if (tag) tag->GetTitle(title);
    return title;
}

bool Has(const ZTSystemTagItemList& tags, const char16_t* text) { return HasSystemTag(tags, ZTString(View(text))) != 0; }

bool HasAny(const ZTSystemTagItemList& tags, std::initializer_list<const char16_t*> texts) {
    for (const char16_t* text : texts)
        if (Has(tags, text)) return true;
    return false;
}

// Titles that describe a property instead of a kind, so the label search steps over them.
// ToneDensity_60, for example, is caught by the text it contains; the first three must match
// whole.
bool IsAttributeTag(View title) {
    if (title == u"ToneEffect" || title == u"Resizable" || title == u"VectorLayer") return true;
    for (View prefix : {View(u"ToneScreening_"), View(u"ToneLine_"), View(u"ToneDensity_"), View(u"ToneNoiseSize_")})
        if (title.find(prefix) != View::npos) return true;
    return false;
}

uint32_t MainKindLabel(View title) {
    for (const SKindTag& kind : kKindTags)
        if (title == kind.tag) return kind.label;
    // 0 can stand for "not a main kind" because no table entry has that label.
    return 0;
}

ZTString Text(uint32_t id) {
    ZTString text;
    GetFrameworkText(text, id);
    return text;
}

// The common exit of ApplyMaterialKind when a step fails; being noreturn, it lets the code after a
// null test rely on the pointer.
[[noreturn]] void Fail() { throw ZTException(2, "", 0, ""); }

} // namespace

int32_t HasSystemTag(const ZTSystemTagItemList& tags, const ZTString& text) {
    for (const auto& tag : tags)
        if (tag && ZTString::IsEqual(TitleOf(tag), text, kStringFoldCase)) return 1;
    return 0;
}

// The branches are in order of precedence, and the first that matches decides even when it yields
// no name. PageTemplate alone gives "frame_template"; PageTemplate with Resizable gives nothing,
// because the list has two entries and the later image branch is no longer reached.
int32_t GetMaterialKindName(ZTString& out, const ZTSystemTagItemList& tags) {
    out.Clear();
    // Counts list entries as they stand, so a null or repeated entry also makes a tag not the only
    // one.
    const bool only = tags.size() == 1;
    const char* name = nullptr;
    if (tags.empty() ||
        HasAny(tags, {u"BrushTool", u"GradationTool", u"OtherTool", u"ColorSet", u"AutoAction", u"GradationSet",
                      u"WorkSpace"})) {
        name = nullptr;
    } else if (Has(tags, u"PageTemplate")) {
        name = only ? "frame_template" : nullptr;
    } else if (Has(tags, u"LayerTemplate")) {
        name = only ? "layer_template" : nullptr;
    } else if (Has(tags, u"Animation")) {
        name = "animation";
    } else if (Has(tags, u"Balloon")) {
        // VectorLayer is the one companion that leaves a balloon a balloon; Balloon with
        // Monochrome becomes "image".
        name = only || (tags.size() == 2 && Has(tags, u"VectorLayer")) ? "balloon" : "image";
    } else if (HasAny(tags, {u"3DCharactor", u"3DItem", u"3DModel", u"3DBG", u"3DPose", u"3DBodyProportion"})) {
        static const std::pair<const char16_t*, const char*> kModels[] = {
            {u"3DCharactor", "character"}, {u"3DItem", "other_3dmodel"}, {u"3DModel", "3dmodel"},
            {u"3DBG", "room"},             {u"3DPose", "pose"},          {u"3DBodyProportion", "proportion"}};
        // The loop only finds which name belongs to the tag. With more than one entry in the list
        // the answer is no name, whichever model tag is met first.
        for (const auto& [tag, kind] : kModels)
            if (Has(tags, tag)) {
                name = only ? kind : nullptr;
                break;
            }
    } else if (HasAny(tags, {u"VectorLayer", u"Gradation", u"Monochrome", u"Resizable", u"SelectAreaStock",
                             u"3DLayer", u"MultiLayer", u"LayerFolder", u"OtherLayer"})) {
        name = "image";
    }
    if (name) out = ZTString(name);
    return out.GetLength() > 0 ? 1 : 0;
}

// Tries ever weaker evidence, each pass running only while ids is still empty: a main kind, then
// paper texture and brush pattern, then a pure balloon, then Resizable, then the text for other
// materials.
void MakeMaterialKindLabel(ZTString& out, const ZTSystemTagItemList& tags) {
    out.Clear();
    std::vector<uint32_t> ids;
    bool subKinds = false;
    for (const auto& tag : tags) {
        const ZTString title = TitleOf(tag);
        if (IsAttributeTag(title.GetView())) continue;
        if (const uint32_t id = MainKindLabel(title.GetView())) {
            ids.push_back(id);
            // The first main kind in list order wins, so this pass adds at most one label.
            break;
        }
    }
    if (ids.empty()) {
        // Collects every match in list order, without a break. PaperTexture followed by
        // BrushPattern gives the image text, then both labels in parentheses with a slash between
        // them.
        for (const auto& tag : tags) {
            const ZTString title = TitleOf(tag);
            if (title.GetView() == u"PaperTexture") ids.push_back(kPaperTextureLabel);
            else if (title.GetView() == u"BrushPattern") ids.push_back(kBrushPatternLabel);
        }
        subKinds = !ids.empty();
    }
    if (ids.empty()) {
        // A balloon counts only if nothing but attribute tags stands beside it. Balloon with
        // VectorLayer qualifies, Balloon with Monochrome does not. An empty list leaves whole
        // true, which is why balloon is tested as well.
        bool balloon = false, whole = true;
        for (const auto& tag : tags) {
            const ZTString title = TitleOf(tag);
            if (IsAttributeTag(title.GetView())) continue;
            if (title.GetView() != u"Balloon") {
                whole = false;
                break;
            }
            balloon = true;
        }
        if (whole && balloon) ids.push_back(kBalloonLabel);
    }
    if (ids.empty())
        for (const auto& tag : tags)
            if (TitleOf(tag).GetView() == u"Resizable") {
                ids.push_back(kImageLabel);
                break;
            }
    if (ids.empty()) ids.push_back(kOtherLabel);
    if (subKinds) {
        out.Append(Text(kImageLabel));
        out.Append(ZTString(" ("));
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) out.Append(ZTString("/"));
        out.Append(Text(ids[i]));
    }
    if (subKinds) out.Append(ZTString(")"));
}

void ApplyMaterialKind(const std::shared_ptr<ZTMaterialManager>& manager,
                       const std::shared_ptr<ZTMaterialModel>& model) {
    if (!model) return;
    ZTSystemTagItemList tags;
    model->GetSystemTags(tags);
    ZTString kind;
    if (!GetMaterialKindName(kind, tags)) return;
    ZTString path;
    model->GetPath(path);
    if (!PathExists(path)) Fail();
    const std::shared_ptr<ZTCatalogData> data = OpenCatalogData(path, 1, ZTString());
    if (!data) Fail();
    SCatalogInfo info;
    if (!InitCatalogInfo(info)) Fail();
    ZTString uuid;
    model->GetMaterialUuid(uuid);
    // The stored info is read before it is written back, so that only materialKind changes and the
    // other fields keep what the package held.
    if (!data->ReadCatalogInfo(info, uuid)) Fail();
    info.materialKind = std::make_shared<ZTString>(kind);
    if (!data->WriteCatalogInfo(info, uuid)) Fail();
    if (!manager) Fail();
    // Notify kind 0 makes the manager send its change event with the full rewrite mask.
    manager->UpdateMaterial(model, data, info, 1, 0);
}

int32_t ZTMaterialModel::IsCatalogEditable() {
    try {
        ZTString path;
        GetPath(path);
        ZTCatalogData catalog;
        if (!catalog.Open(&path, 1, ZTString())) return 0;
        // The qualified name is needed: inside the member the bare name finds the member itself,
        // which takes no catalog.
        return Zantor::IsCatalogEditable(catalog);
    } catch (...) {
        return 0;
    }
}

int32_t IsCatalogEditable(ZTCatalogData& catalog) {
    try {
        ZTString base;
        catalog.GetBaseFolder(base);
        // Tested before writability, so a writable package in an install folder is still refused.
        if (IsInMaterialInstallFolder(base) || IsInMaterialInstall2Folder(base)) return 0;
        SCatalogInfo info;
        // The info must be readable even for a writable catalog; the kinds below matter only for
        // one that is not writable.
        if (!InitCatalogInfo(info) || !catalog.ReadCatalogInfo(info, ZTString())) return 0;
        if (catalog.IsWritable()) return 1;
        if (info.materialKind && (info.materialKind->GetView() == u"frame_template" ||
                                  info.materialKind->GetView() == u"layer_template"))
            return 1;
        if (info.systemTags)
            for (const auto& tag : *info.systemTags)
                if (tag && (tag->GetView() == u"BrushPattern" || tag->GetView() == u"PaperTexture")) return 1;
        return 0;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor

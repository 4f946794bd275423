/*
 * Keeps a title and a list of software types as values on the view and passes them to the local
 * page once the ready value is set. Until then the setters only store; an initialize command reads
 * the stored values, raises ready and runs the same setters again, which now also call the page.
 * Answers in the other direction are asked of the page directly and parsed here.
 */
#include "hub/materials/RDMaterialUploadSettingPage.h"

#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/materials/RDMaterialPageCommands.h"

namespace Zantor::Rhodane {

ZTIdentifier UploadSettingReadyKey;
ZTIdentifier UploadSettingTitleKey;
ZTIdentifier UploadSettingSoftwareTypesKey;

namespace {

constexpr const char* kFledgeType = "velmora_fledge";

using UploadTypeList = std::vector<std::shared_ptr<const ZTString>>;

// Ready has to be raised before the two setters run, or they would store the values again without
// sending them. With withTypes false the stored list is neither read nor sent.
void InitializeUploadSetting(const std::shared_ptr<ZTView>& view, bool withTypes) {
    ZTString title;
    ZTConstStringListPtr types;
    GetStoredUploadTitle(view, title);
    if (withTypes) GetStoredUploadSoftwareTypes(view, types);
    SetUploadSettingPageReady(view, 1);
    SetMaterialUploadTitle(view, title);
    // The flag is 0 because an entry added by an earlier call already stands in the stored list:
    // {"velmora_fledge", "a"} stays as it is, where 1 would put a second "velmora_fledge" in
    // front.
    if (withTypes) SetMaterialUploadSoftwareTypes(view, types, 0);
    NotifyPageInitializeComplete(view);
}

// Clearing out first makes 0 the result for a null view and for an answer that does not parse, so
// a caller cannot tell these from a real 0.
void AskUploadNumber(const std::shared_ptr<ZTView>& view, const char* function, int32_t& out) {
    out = 0;
    if (!view) return;
    int32_t value = 0;
    if (ReadPageInteger(CallLocalPage(view, function), value)) out = value;
}

} // namespace

void RegisterMaterialUploadSettingPage(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    SetPageCommandHandler(view, &OnMaterialUploadSettingPageCommand);
    ErasePageValues(view, {&UploadSettingReadyKey, &UploadSettingTitleKey, &UploadSettingSoftwareTypesKey});
}

uint32_t OnMaterialUploadSettingPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name;
    if (!GetPageCommandName(name, parameters) || !view) return 0;
    if (ZTString::IsEqual(name, ZTString("initializeMaterialUploadSetting")))
        InitializeUploadSetting(view, true);
    else if (ZTString::IsEqual(name, ZTString("initializeMaterialUploadSettingQUIL")))
        InitializeUploadSetting(view, false);
    else if (ZTString::IsEqual(name, ZTString("uploadMaterial")))
        view->Notify(NotifyUploadMaterial);
    else if (ZTString::IsEqual(name, ZTString("updateMaterial")))
        view->Notify(NotifyUpdateMaterial);
    else if (ZTString::IsEqual(name, ZTString("back")))
        view->Notify(NotifyUploadSettingBack);
    // The result is 0 for handled and unknown commands alike.
    return 0;
}

void SetUploadSettingPageReady(const std::shared_ptr<ZTView>& view, uint32_t value) {
    SetPageUInt(view, UploadSettingReadyKey, value);
}
uint32_t IsUploadSettingPageReady(const std::shared_ptr<ZTView>& view) { return GetPageUInt(view, UploadSettingReadyKey); }

void SetMaterialUploadTitle(const std::shared_ptr<ZTView>& view, const ZTString& title) {
    if (IsUploadSettingPageReady(view)) CallLocalPage(view, "uploadSetting_setTitle", {title});
    // Stored whether or not the page was called, so a title set early waits for the initialize
    // command and a repeated one sends the latest title.
    SetPageText(view, UploadSettingTitleKey, title);
}

void GetStoredUploadTitle(const std::shared_ptr<ZTView>& view, ZTString& out) {
    out = GetPageText(view, UploadSettingTitleKey);
}

void SetMaterialUploadSoftwareTypes(const std::shared_ptr<ZTView>& view, const ZTConstStringListPtr& types,
                                    uint32_t addFledge) {
    if (!view) return;
    auto stored = std::make_shared<UploadTypeList>();
    if (addFledge) stored->push_back(std::make_shared<const ZTString>(kFledgeType));
    ZTString joined;
    bool first = true;
    if (types)
        for (const auto& type : *types) {
            // A null entry is dropped altogether, while an empty one is stored but left out of the
            // joined text. With addFledge set, {"a", "", "b"} is stored as {"velmora_fledge", "a",
            // "", "b"} and sent as "a,b".
            if (!type) continue;
            stored->push_back(std::make_shared<const ZTString>(*type));
            if (type->GetLength() == 0) continue;
            // Tests the joined text, not the position in the list, so a leading empty type leaves
            // no leading comma.
            if (!first) joined.Append(ZTString(","));
            joined.Append(*type);
            first = false;
        }
    if (IsUploadSettingPageReady(view)) CallLocalPage(view, "uploadSetting_setSoftwareType", {joined});
    SetPageConstList(view, UploadSettingSoftwareTypesKey, stored);
}

void GetStoredUploadSoftwareTypes(const std::shared_ptr<ZTView>& view, ZTConstStringListPtr& out) {
    // The caller gets a list of its own, never null, even when nothing is stored.
    out = std::make_shared<UploadTypeList>();
    ZTConstStringListPtr stored;
    if (!GetPageConstList(view, UploadSettingSoftwareTypesKey, stored) || !stored) return;
    for (const auto& type : *stored)
        if (type) out->push_back(std::make_shared<const ZTString>(*type));
}

void GetUploadSoftwareTypes(const std::shared_ptr<ZTView>& view, ZTConstStringListPtr& out) {
    out = std::make_shared<UploadTypeList>();
    if (!IsUploadSettingPageReady(view)) return;
    const ZTString answer = CallLocalPage(view, "uploadSetting_getSoftwareType");
    int32_t start = 0;
    // Runs one step past the last character so that the end closes the final part as a comma does;
    // the length test keeps GetAt inside the text. For "a,,bc" the parts are taken at i = 1 (start
    // 0, length 1) and i = 5 (start 3, length 2), and the empty one at i = 2 is dropped.
    for (int32_t i = 0; i <= answer.GetLength(); ++i) {
        if (i < answer.GetLength() && answer.GetAt(i) != u',') continue;
        if (i > start) {
            ZTString part;
            part.AppendSubstring(answer, SRange{start, i - start});
            out->push_back(std::make_shared<const ZTString>(part));
        }
        start = i + 1;
    }
}

void GetUploadRatingFlag(const std::shared_ptr<ZTView>& view, ZTString& out) {
    out = ZTString();
    if (view) out = CallLocalPage(view, "uploadSetting_getRatingFlag");
}

void GetUploadPointType(const std::shared_ptr<ZTView>& view, int32_t& out) {
    AskUploadNumber(view, "uploadSetting_getPointType", out);
}
void GetUploadGildo(const std::shared_ptr<ZTView>& view, int32_t& out) { AskUploadNumber(view, "uploadSetting_getGildo", out); }
void GetUploadGold(const std::shared_ptr<ZTView>& view, int32_t& out) { AskUploadNumber(view, "uploadSetting_getGold", out); }

} // namespace Zantor::Rhodane

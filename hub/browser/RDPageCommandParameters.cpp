#include "hub/browser/RDPageCommandParameters.h"

#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

ZTIdentifier ParamContentId;
ZTIdentifier ParamPType;
ZTIdentifier ParamUuid;
ZTIdentifier ParamMaterialUuid;
ZTIdentifier ParamUuidList;
ZTIdentifier ParamDownloadText;
ZTIdentifier ParamCall;
ZTIdentifier ParamCatalogItemUuid;
ZTIdentifier ParamSelectUuids;
ZTIdentifier ParamTemplate;
ZTIdentifier ParamSave;
ZTIdentifier ParamCatalogList;
ZTIdentifier ParamFaceMaterialUuid;
ZTIdentifier ParamFaceUuid;
ZTIdentifier ParamModalUrl;
ZTIdentifier ParamJumpUrl;
ZTIdentifier ParamPageCode;
ZTIdentifier ParamOpenUrl;
ZTIdentifier ParamLocalHtml;
ZTIdentifier ParamBackId;
ZTIdentifier ParamUpdateUrl;
ZTIdentifier ParamApp;
ZTIdentifier ParamVersion;
ZTIdentifier ParamBackupContentId;
ZTIdentifier ParamProjectUuid;
ZTIdentifier ParamLoginUrl;
ZTIdentifier ParamReplyFlag;
ZTIdentifier ParamInPageView;

namespace {

bool GetText(ZTString& out, const ZTEvent& event, uint32_t key) {
    if (event.GetParameters().GetStringValue(key, out)) return true;
    out.Clear();
    return false;
}

struct PageAnswers {
    ZTString answerText;
    PageAnswerList first, second;
};

PageAnswers& Answers() {
    static PageAnswers answers;
    return answers;
}

void Refill(PageAnswerList& buffer, const PageAnswerList& values) {
    buffer.clear();
    for (const auto& value : values) buffer.push_back(std::make_shared<ZTString>(value ? *value : ZTString()));
}

} // namespace

bool GetContentIdParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamContentId); }
bool GetPTypeParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamPType); }
bool GetUuidParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamUuid); }
bool GetMaterialUuidParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamMaterialUuid); }
bool GetUuidListParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamUuidList); }
bool GetDownloadTextParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamDownloadText); }
bool GetCallParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamCall); }
bool GetCatalogItemUuidParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamCatalogItemUuid); }
bool GetSelectUuidsParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamSelectUuids); }
bool GetTemplateParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamTemplate); }
bool GetSaveParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamSave); }
bool GetCatalogListParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamCatalogList); }
bool GetFaceMaterialUuidParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamFaceMaterialUuid); }
bool GetFaceUuidParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamFaceUuid); }
bool GetModalUrlParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamModalUrl); }
bool GetJumpUrlParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamJumpUrl); }
bool GetOpenUrlParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamOpenUrl); }
bool GetLocalHtmlParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamLocalHtml); }
bool GetBackIdParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamBackId); }
bool GetUpdateUrlParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamUpdateUrl); }
bool GetAppParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamApp); }
bool GetVersionParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamVersion); }
bool GetBackupContentIdParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamBackupContentId); }
bool GetProjectUuidParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamProjectUuid); }
bool GetLoginUrlParameter(ZTString& out, const ZTEvent& event) { return GetText(out, event, ParamLoginUrl); }

bool GetPageCodeParameter(int32_t& out, const ZTEvent& event) {
    if (event.GetParameters().GetIntValue(ParamPageCode, out)) return true;
    out = -1;
    return false;
}

bool GetReplyFlagParameter(uint32_t& out, const ZTEvent& event) {
    if (event.GetParameters().GetUIntValue(ParamReplyFlag, out)) return true;
    out = 0;
    return false;
}

void SetJumpUrlParameter(ZTEvent& event, const ZTString& url) { event.GetParameters().SetStringValue(ParamJumpUrl, url); }
void SetPageCodeParameter(ZTEvent& event, int32_t code) { event.GetParameters().SetIntValue(ParamPageCode, code); }
void SetReplyFlagParameter(ZTEvent& event, uint32_t flag) { event.GetParameters().SetUnsignedValue(ParamReplyFlag, flag); }

void ClearPageAnswers() {
    PageAnswers& a = Answers();
    a.answerText.Clear();
    // The face title is the hub's shared value (SetFaceTitle).
    SetFaceTitle(ZTString());
    a.first.clear();
    a.second.clear();
}

void SetPageAnswerText(const ZTString& text) { Answers().answerText = text; }
void GetPageAnswerText(ZTString& out) { out = Answers().answerText; }
void SetFaceGroupFirstValues(const PageAnswerList& values) { Refill(Answers().first, values); }
void SetFaceGroupSecondValues(const PageAnswerList& values) { Refill(Answers().second, values); }
const PageAnswerList& GetFaceGroupFirstValues() { return Answers().first; }
const PageAnswerList& GetFaceGroupSecondValues() { return Answers().second; }

} // namespace Zantor::Rhodane

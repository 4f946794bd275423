#pragma once
// The named parameters that page command handlers put into their control notifications, their typed
// accessors, and the process-wide buffers in which a listener leaves an answer for the page.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

extern ZTIdentifier ParamContentId;
extern ZTIdentifier ParamPType;
extern ZTIdentifier ParamUuid;
extern ZTIdentifier ParamMaterialUuid;
extern ZTIdentifier ParamUuidList;
extern ZTIdentifier ParamDownloadText;
extern ZTIdentifier ParamCall;
extern ZTIdentifier ParamCatalogItemUuid;
extern ZTIdentifier ParamSelectUuids;
extern ZTIdentifier ParamTemplate;
extern ZTIdentifier ParamSave;
extern ZTIdentifier ParamCatalogList;
extern ZTIdentifier ParamFaceMaterialUuid;
extern ZTIdentifier ParamFaceUuid;
extern ZTIdentifier ParamModalUrl;
extern ZTIdentifier ParamJumpUrl;
extern ZTIdentifier ParamPageCode;
extern ZTIdentifier ParamOpenUrl;
extern ZTIdentifier ParamLocalHtml;
extern ZTIdentifier ParamBackId;
extern ZTIdentifier ParamUpdateUrl;
extern ZTIdentifier ParamApp;
extern ZTIdentifier ParamVersion;
extern ZTIdentifier ParamBackupContentId;
extern ZTIdentifier ParamProjectUuid;
extern ZTIdentifier ParamLoginUrl;
extern ZTIdentifier ParamReplyFlag;
extern ZTIdentifier ParamInPageView;

// Text getters: true with the text when the key holds one, else false with the output emptied.
bool GetContentIdParameter(ZTString& out, const ZTEvent& event);
bool GetPTypeParameter(ZTString& out, const ZTEvent& event);
bool GetUuidParameter(ZTString& out, const ZTEvent& event);
bool GetMaterialUuidParameter(ZTString& out, const ZTEvent& event);
bool GetUuidListParameter(ZTString& out, const ZTEvent& event);
bool GetDownloadTextParameter(ZTString& out, const ZTEvent& event);
bool GetCallParameter(ZTString& out, const ZTEvent& event);
bool GetCatalogItemUuidParameter(ZTString& out, const ZTEvent& event);
bool GetSelectUuidsParameter(ZTString& out, const ZTEvent& event);
bool GetTemplateParameter(ZTString& out, const ZTEvent& event);
bool GetSaveParameter(ZTString& out, const ZTEvent& event);
bool GetCatalogListParameter(ZTString& out, const ZTEvent& event);
bool GetFaceMaterialUuidParameter(ZTString& out, const ZTEvent& event);
bool GetFaceUuidParameter(ZTString& out, const ZTEvent& event);
bool GetModalUrlParameter(ZTString& out, const ZTEvent& event);
bool GetJumpUrlParameter(ZTString& out, const ZTEvent& event);
bool GetOpenUrlParameter(ZTString& out, const ZTEvent& event);
bool GetLocalHtmlParameter(ZTString& out, const ZTEvent& event);
bool GetBackIdParameter(ZTString& out, const ZTEvent& event);
bool GetUpdateUrlParameter(ZTString& out, const ZTEvent& event);
bool GetAppParameter(ZTString& out, const ZTEvent& event);
bool GetVersionParameter(ZTString& out, const ZTEvent& event);
bool GetBackupContentIdParameter(ZTString& out, const ZTEvent& event);
bool GetProjectUuidParameter(ZTString& out, const ZTEvent& event);
bool GetLoginUrlParameter(ZTString& out, const ZTEvent& event);
// -1 and false without a stored value.
bool GetPageCodeParameter(int32_t& out, const ZTEvent& event);
// 0 and false without a stored value.
bool GetReplyFlagParameter(uint32_t& out, const ZTEvent& event);
void SetJumpUrlParameter(ZTEvent& event, const ZTString& url);
void SetPageCodeParameter(ZTEvent& event, int32_t code);
void SetReplyFlagParameter(ZTEvent& event, uint32_t flag);

// The page answer buffers (UI thread only). The face title is the hub's shared value (SetFaceTitle).
using PageAnswerList = std::vector<std::shared_ptr<ZTString>>;
void ClearPageAnswers();
void SetPageAnswerText(const ZTString& text);
void GetPageAnswerText(ZTString& out);
void SetFaceGroupFirstValues(const PageAnswerList& values);
void SetFaceGroupSecondValues(const PageAnswerList& values);
const PageAnswerList& GetFaceGroupFirstValues();
const PageAnswerList& GetFaceGroupSecondValues();

} // namespace Zantor::Rhodane

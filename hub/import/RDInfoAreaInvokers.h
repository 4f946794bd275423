#pragma once
// The main window's ways into the information-area controller, which it holds only weakly: each invoker
// takes the controller for one call and answers 1 when the member ran, 0 when the controller is gone or
// of another class (the two with an answer give the member's answer, 0 then). UI thread only.
#include <cstdint>
#include <memory>

namespace Zantor {
class ZTController;
}

namespace Zantor::Rhodane {

using InfoAreaRef = std::weak_ptr<ZTController>;

int32_t InvokeReloadMaterialViews(const InfoAreaRef& controller);
int32_t InvokeImportIntoMaterialRoot(const InfoAreaRef& controller);
int32_t InvokeSendServerAndCounts(const InfoAreaRef& controller, int32_t pageState, int32_t withServer);
int32_t InvokeNotifyModal(const InfoAreaRef& controller, int32_t opened);
int32_t InvokeGoBack(const InfoAreaRef& controller);
int32_t InvokeGoForward(const InfoAreaRef& controller);
int32_t InvokeIgnoredNotice(const InfoAreaRef& controller, int32_t value);
int32_t InvokeSignOut(const InfoAreaRef& controller, int32_t reason);
int32_t InvokeShowJobList(const InfoAreaRef& controller);
int32_t InvokeSyncCloudCallback(const InfoAreaRef& controller);
int32_t InvokeAutoSignIn(const InfoAreaRef& controller);
int32_t InvokeRunCloudSync(const InfoAreaRef& controller);
// The backup forced, quiet as given.
int32_t InvokeRunSettingsBackup(const InfoAreaRef& controller, int32_t quiet);
int32_t InvokeRefreshMaterialLists(const InfoAreaRef& controller);
int32_t InvokeReloadMaterialFeatureList(const InfoAreaRef& controller);
int32_t InvokeReloadDocumentFeatureList(const InfoAreaRef& controller);
// The main window's variant of the question: the member's answer.
int32_t InvokeConfirmLeavePage(const InfoAreaRef& controller);
int32_t InvokeImportTAMaterials(const InfoAreaRef& controller);
int32_t InvokeImportMO4Materials(const InfoAreaRef& controller);
int32_t InvokeImportMO3Materials(const InfoAreaRef& controller);
int32_t InvokeImportToneCollection(const InfoAreaRef& controller);
int32_t InvokeImport3DCollection(const InfoAreaRef& controller);
int32_t InvokeInstallPendingMaterials(const InfoAreaRef& controller);
int32_t InvokeMigrateMaterialCatalog(const InfoAreaRef& controller);
int32_t InvokeMigrateDocumentCatalog(const InfoAreaRef& controller);
// The member's answer.
int32_t InvokeRemoveOldCommonDataFolders(const InfoAreaRef& controller);

} // namespace Zantor::Rhodane

/*
 * Lets a caller that holds the controller weakly call one of its members. Each invoker binds a
 * member pointer and its arguments with BindInfoAreaCall and passes the call on to
 * CallInfoAreaHandler. Invoke reports whether the member ran, while InvokeForAnswer gives the call
 * a place for the member's answer and returns that. The last function does the same for a shared
 * pointer through CallInfoAreaHandlerForShared. Nothing is kept here between calls.
 */
#include "hub/import/RDInfoAreaInvokers.h"

#include "framework/library/jobs/ZTJobManagementController.h"
#include "hub/infoarea/RDInfoAreaCall.h"

namespace Zantor::Rhodane {

namespace {

// What the member returned is dropped: SyncCloudCallback answers 0, yet its invoker gives 1 once
// it has run. A member whose answer matters has to go through InvokeForAnswer.
template <typename Member, typename... Given>
int32_t Invoke(const InfoAreaRef& controller, Member member, Given... arguments) {
    auto call = BindInfoAreaCall(controller, member, arguments...);
    return CallInfoAreaHandler(call);
}

// The member's answer, 0 when it did not run.
template <typename Member, typename... Given>
int32_t InvokeForAnswer(const InfoAreaRef& controller, Member member, Given... arguments) {
    // A 0 can also be the member's own answer, so a caller cannot tell that case from a controller
    // that is gone.
    int32_t answer = 0;
    auto call = BindInfoAreaCall(controller, member, arguments...);
    // Points at a local, which works because the call is made before this function returns.
    call.answer = &answer;
    return CallInfoAreaHandler(call) != 0 ? answer : 0;
}

} // namespace

int32_t InvokeReloadMaterialViews(const InfoAreaRef& c) { return Invoke(c, &RDInfoAreaController::ReloadMaterialViews); }
int32_t InvokeImportIntoMaterialRoot(const InfoAreaRef& c) {
    return Invoke(c, &RDInfoAreaController::ImportIntoMaterialRoot);
}
int32_t InvokeSendServerAndCounts(const InfoAreaRef& c, int32_t pageState, int32_t withServer) {
    return Invoke(c, &RDInfoAreaController::SendServerAndCounts, pageState, withServer);
}
int32_t InvokeNotifyModal(const InfoAreaRef& c, int32_t opened) {
    return Invoke(c, &RDInfoAreaController::NotifyModal, opened);
}
int32_t InvokeGoBack(const InfoAreaRef& c) { return Invoke(c, &RDInfoAreaController::GoBack); }
int32_t InvokeGoForward(const InfoAreaRef& c) { return Invoke(c, &RDInfoAreaController::GoForward); }
int32_t InvokeIgnoredNotice(const InfoAreaRef& c, int32_t value) {
    return Invoke(c, &RDInfoAreaController::IgnoreNotice, value);
}
int32_t InvokeSignOut(const InfoAreaRef& c, int32_t reason) { return Invoke(c, &RDInfoAreaController::SignOut, reason); }
int32_t InvokeShowJobList(const InfoAreaRef& c) { return Invoke(c, &RDInfoAreaController::ShowJobList); }
int32_t InvokeSyncCloudCallback(const InfoAreaRef& c) { return Invoke(c, &RDInfoAreaController::SyncCloudCallback); }
// Goes through InvokeForAnswer, unlike its neighbours, so a 1 here comes from the sign-in itself
// and not from the mere fact that it ran.
int32_t InvokeAutoSignIn(const InfoAreaRef& c) { return InvokeForAnswer(c, &RDInfoAreaController::AutoSignIn); }
int32_t InvokeRunCloudSync(const InfoAreaRef& c) { return Invoke(c, &RDInfoAreaController::RunCloudSync); }
int32_t InvokeRunSettingsBackup(const InfoAreaRef& c, int32_t quiet) {
    constexpr int32_t kForced = 1;
    return InvokeForAnswer(c, &RDInfoAreaController::RunSettingsBackup, kForced, quiet);
}

int32_t InvokeRefreshMaterialLists(const InfoAreaRef& c) { return Invoke(c, &RDInfoAreaController::RefreshMaterialLists); }
int32_t InvokeReloadMaterialFeatureList(const InfoAreaRef& c) {
    return Invoke(c, &RDInfoAreaController::ReloadMaterialFeatureList);
}
int32_t InvokeReloadDocumentFeatureList(const InfoAreaRef& c) {
    return Invoke(c, &RDInfoAreaController::ReloadDocumentFeatureList);
}
int32_t InvokeConfirmLeavePage(const InfoAreaRef& c) {
    constexpr int32_t kMainWindowVariant = 1;
    return InvokeForAnswer(c, &RDInfoAreaController::ConfirmLeavePage, kMainWindowVariant);
}
int32_t InvokeImportTAMaterials(const InfoAreaRef& c) { return Invoke(c, &RDInfoAreaController::ImportTAMaterials); }
int32_t InvokeImportMO4Materials(const InfoAreaRef& c) { return Invoke(c, &RDInfoAreaController::ImportMO4Materials); }
int32_t InvokeImportMO3Materials(const InfoAreaRef& c) { return Invoke(c, &RDInfoAreaController::ImportMO3Materials); }
int32_t InvokeImportToneCollection(const InfoAreaRef& c) {
    return Invoke(c, &RDInfoAreaController::ImportToneCollection);
}
int32_t InvokeImport3DCollection(const InfoAreaRef& c) { return Invoke(c, &RDInfoAreaController::Import3DCollection); }
int32_t InvokeInstallPendingMaterials(const InfoAreaRef& c) {
    return Invoke(c, &RDInfoAreaController::InstallPendingMaterials);
}
int32_t InvokeMigrateMaterialCatalog(const InfoAreaRef& c) {
    return Invoke(c, &RDInfoAreaController::MigrateMaterialCatalog);
}
int32_t InvokeMigrateDocumentCatalog(const InfoAreaRef& c) {
    return Invoke(c, &RDInfoAreaController::MigrateDocumentCatalog);
}
int32_t InvokeRemoveOldCommonDataFolders(const InfoAreaRef& c) {
    // The member needs an argument that this invoker fixes at 1 rather than asking its caller for
    // it.
    constexpr int32_t kUnread = 1;
    return InvokeForAnswer(c, &RDInfoAreaController::RemoveOldCommonDataFolders, kUnread);
}

// Reaches the controller's own member of the same name that takes no arguments. The result is null
// when that member did not run, so callers have to test it.
std::shared_ptr<ZTJobManagementController> RDInfoAreaController::GetJobManagementController(
    const std::weak_ptr<ZTController>& controller) {
    using Member = std::shared_ptr<ZTJobManagementController> (RDInfoAreaController::*)() const;
    std::shared_ptr<ZTJobManagementController> answer;
    // The name is overloaded, so the cast picks the const member without arguments; without it the
    // template could not deduce which one to bind.
    auto call = BindInfoAreaCall(controller, static_cast<Member>(&RDInfoAreaController::GetJobManagementController));
    call.answer = &answer;
    CallInfoAreaHandlerForShared(call);
    return answer;
}

} // namespace Zantor::Rhodane

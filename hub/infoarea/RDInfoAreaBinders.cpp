/*
 * Forwards plain function calls to members of the information-area controller, one member per
 * function. Each call packs the controller, a member pointer and the arguments into a record,
 * which CallInfoAreaHandler casts and runs before returning. The record's handler keeps its own
 * shared reference during the call, so the controller survives even if the member makes the caller
 * drop its reference.
 */
#include "hub/infoarea/RDInfoAreaBinders.h"

namespace Zantor::Rhodane {

// An answer of 0 is ambiguous: either the member itself returned 0 or there was no matching
// controller to ask.
int32_t CallShowPageKind(const std::shared_ptr<ZTController>& controller, int32_t kind) {
    return CallInfoAreaMemberForAnswer(controller, &RDInfoAreaController::ShowPageKind, kind);
}

// The address is stored by value in the call record, so the member works on that copy and not on
// the caller's string.
int32_t CallOpenAddress(const std::shared_ptr<ZTController>& controller, const ZTString& address) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::OnOpenAddress, address);
}

int32_t CallShowServicePage15(const std::shared_ptr<ZTController>& controller) {
    return CallInfoAreaMemberForAnswer(controller, &RDInfoAreaController::OnShowServicePage15);
}

int32_t CallInitializeMaterials(const std::shared_ptr<ZTController>& controller) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::InitializeMaterials);
}

int32_t CallPurgeOrphanFolderTags(const std::shared_ptr<ZTController>& controller) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::PurgeOrphanFolderTags);
}

int32_t CallRemakeMaterialFolders(const std::shared_ptr<ZTController>& controller) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::RemakeMaterialFolders);
}

// The 1 says nothing of the rebuild's outcome: the member returns void, so declining its
// confirmation or a failed rebuild still gives 1.
int32_t CallRebuildMaterialDatabase(const std::shared_ptr<ZTController>& controller) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::RebuildMaterialDatabase);
}

int32_t CallRebuildDocumentDatabase(const std::shared_ptr<ZTController>& controller) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::RebuildDocumentDatabase);
}

// As with the rebuilds, 1 also covers a declined question, a missing manager and an exception the
// member swallowed.
int32_t CallRemakeDocumentFolders(const std::shared_ptr<ZTController>& controller) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::RemakeDocumentFolders);
}

int32_t CallRestoreMaterialBackup(const std::shared_ptr<ZTController>& controller) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::RestoreMaterialBackup);
}

int32_t CallMigrateAliasMaterials(const std::shared_ptr<ZTController>& controller) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::MigrateAliasMaterials);
}

int32_t CallShowKindleSetting(const std::shared_ptr<ZTController>& controller) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::ShowKindleSetting);
}

int32_t CallOpenKindleProject(const std::shared_ptr<ZTController>& controller, const ZTString& document) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::OpenKindleProject, document);
}

int32_t CallOpenFanzineProject(const std::shared_ptr<ZTController>& controller, const ZTString& document) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::OpenFanzineProject, document);
}

int32_t CallOpenEpubProject(const std::shared_ptr<ZTController>& controller, const ZTString& document) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::OpenEpubProject, document);
}

int32_t CallOpenPrintProject(const std::shared_ptr<ZTController>& controller, const ZTString& document) {
    return CallInfoAreaMember(controller, &RDInfoAreaController::OpenPrintProject, document);
}

} // namespace Zantor::Rhodane

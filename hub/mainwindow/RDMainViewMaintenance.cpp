// The main view controller's hand-overs of the catalog maintenance and output commands: each is kept in
// the request list and then reaches the information area through its binder.
#include "hub/infoarea/RDInfoAreaBinders.h"
#include "hub/mainwindow/RDMainViewController.h"

namespace Zantor::Rhodane {

void RDMainViewController::ShowKindlePreviewerSettings() {
    KeepRequest("ShowKindlePreviewerSettings", {});
    CallShowKindleSetting(m_infoController);
}

void RDMainViewController::OpenKindleProject(const ZTString& document) {
    KeepRequest("OpenKindleProject", {document});
    CallOpenKindleProject(m_infoController, document);
}

void RDMainViewController::OpenFanzineProject(const ZTString& document) {
    KeepRequest("OpenFanzineProject", {document});
    CallOpenFanzineProject(m_infoController, document);
}

void RDMainViewController::OpenEpubProject(const ZTString& document) {
    KeepRequest("OpenEpubProject", {document});
    CallOpenEpubProject(m_infoController, document);
}

void RDMainViewController::OpenPrintProject(const ZTString& document) {
    KeepRequest("OpenPrintProject", {document});
    CallOpenPrintProject(m_infoController, document);
}

void RDMainViewController::RebuildMaterialDatabase() {
    KeepRequest("RebuildMaterialDatabase", {});
    CallRebuildMaterialDatabase(m_infoController);
}

void RDMainViewController::RemakeMaterialFolders() {
    KeepRequest("RemakeMaterialFolders", {});
    CallRemakeMaterialFolders(m_infoController);
}

void RDMainViewController::PurgeOrphanMaterialFolderTags() {
    KeepRequest("PurgeOrphanMaterialFolderTags", {});
    CallPurgeOrphanFolderTags(m_infoController);
}

void RDMainViewController::RebuildDocumentDatabase() {
    KeepRequest("RebuildDocumentDatabase", {});
    CallRebuildDocumentDatabase(m_infoController);
}

void RDMainViewController::RemakeDocumentFolders() {
    KeepRequest("RemakeDocumentFolders", {});
    CallRemakeDocumentFolders(m_infoController);
}

void RDMainViewController::InitializeMaterials() {
    KeepRequest("InitializeMaterials", {});
    CallInitializeMaterials(m_infoController);
}

void RDMainViewController::RestoreMaterialBackup() {
    KeepRequest("RestoreMaterialBackup", {});
    CallRestoreMaterialBackup(m_infoController);
}

void RDMainViewController::MigrateMaterialMarkers() {
    CallMigrateAliasMaterials(m_infoController);
}

} // namespace Zantor::Rhodane

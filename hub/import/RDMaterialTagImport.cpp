#include "hub/import/RDMaterialTagImport.h"

#include <sys/stat.h>

#include <string>

#include "framework/app/ZTOperationRecord.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/lists/FolderTagOperationSupport.h"
#include "framework/library/tags/ImportFolderTags.h"
#include "hub/infoarea/RDInfoAreaMaintenance.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor::Rhodane {

namespace {

constexpr const char* kRecordName = "MaterialTagImport.record";
constexpr const char* kStoreName = "MaterialFolderTag.mfta";
constexpr const char* kKind = "material folder-tag import";
constexpr const char* kStepUnpacking = "unpacking";
constexpr const char* kStepMerging = "merging";
constexpr const char* kStepMerged = "merged";
constexpr uint32_t kMergedText = 0x1600E6, kDiscardedText = 0x1600E7, kInTheWayText = 0x1600E8;
constexpr uint32_t kChangedText = 0x1600E9;
constexpr int32_t kIconInformation = 2, kIconWarning = 4;

// The file at path as it lies on disk (device, inode, last change), "" when no file of its own stands there:
// a store the unpacking puts in place is a new file, one it did not touch keeps all three.
std::string Identity(const ZTString& path) {
    struct stat st;
    const std::string host = w32c::ToUnixPath(path.GetView(), true);
    if (host.empty() || lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec);
}

// The merged store the record names deleted (a file no longer that store stays), then the record.
int32_t DeleteMerged(ZTOperationRecord& record, const ZTString& store) {
    if (Identity(store) == record.GetValue("store")) DeleteFile(store);
    record.Remove();
    return kTagImportMerged;
}

// The store the record names merged and deleted, then the record; a file that is no longer that store is
// not the import's and stays.
int32_t MergeNamed(ZTOperationRecord& record, const ZTString& store, const std::shared_ptr<ZTMaterialManager>& manager) {
    if (const std::string found = Identity(store); found != record.GetValue("store")) {
        record.Remove();
        // Something else at the name is not the import's to remove: it is told where it stands.
        return found.empty() && !PathExists(store) ? kTagImportDiscarded : kTagImportStoreChanged;
    }
    if (!manager || !MergeImportedMaterialFolderTags(manager, store)) return kTagImportNotStored;
    // Merged before the file goes: a kill after its deletion is then told as the merge it was.
    record.Write(ZTOperationRecord::Line("step", kStepMerged) + ZTOperationRecord::Line("store", record.GetValue("store")));
    return DeleteMerged(record, store);
}

} // namespace

void GetTagImportRecordPath(ZTString& out, const ZTString& root) {
    GetParentPath(out, root);
    AppendPath(out, ZTString(kRecordName));
}

void GetTagImportStorePath(ZTString& out, const ZTString& root) {
    out = root;
    AppendPath(out, ZTString(kStoreName));
}

int32_t SettleLeftTagImport(const ZTString& root, const std::shared_ptr<ZTMaterialManager>& manager) noexcept {
    try {
        ZTString path, store;
        GetTagImportRecordPath(path, root);
        GetTagImportStorePath(store, root);
        std::unique_ptr<ZTOperationRecord> record;
        if (ZTOperationRecord::TakeLeft(record, path, kKind) != ZTOperationRecord::Left::kTaken) return kTagImportLeftNothing;
        const std::string step = record->GetValue("step");
        if (step == kStepMerging) return MergeNamed(*record, store, manager);
        if (step == kStepMerged) return DeleteMerged(*record, store);
        if (step != kStepUnpacking) return kTagImportLeftNothing;  // a step this build does not know: left alone
        // Cut while unpacking: a store at the name that is not what stood there came with the archive.
        const std::string found = Identity(store);
        if (!found.empty() && found != record->GetValue("before")) DeleteFile(store);
        record->Remove();
        return kTagImportDiscarded;
    } catch (const ZTException&) {
        // A record that cannot be read or removed stays for the next settling.
        return kTagImportLeftNothing;
    }
}

void ShowSettledTagImport(int32_t outcome, const ZTString& root) {
    switch (outcome) {
    case kTagImportMerged: ShowMaintenanceAlert(kMergedText, kIconInformation); break;
    case kTagImportDiscarded: ShowMaintenanceAlert(kDiscardedText, kIconInformation); break;
    case kTagImportNotStored: InformFolderTagsNotStored(); break;
    case kTagImportStoreChanged: {
        ZTString store;
        GetTagImportStorePath(store, root);
        ShowMaintenanceAlertNaming(kChangedText, kIconWarning, store);
        break;
    }
    default: break;
    }
}

void ShowTagImportInTheWay(const ZTString& root) {
    ZTString path;
    GetTagImportRecordPath(path, root);
    ShowMaintenanceAlertNaming(kInTheWayText, kIconWarning, path);
}

RDMaterialTagImport::RDMaterialTagImport(const ZTString& root) {
    ZTString path;
    GetTagImportRecordPath(path, root);
    GetTagImportStorePath(m_store, root);
    m_record = std::make_unique<ZTOperationRecord>(
        path, kKind, ZTOperationRecord::Line("step", kStepUnpacking) + ZTOperationRecord::Line("before", Identity(m_store)));
}

RDMaterialTagImport::~RDMaterialTagImport() = default;

int32_t RDMaterialTagImport::Merge(const std::shared_ptr<ZTMaterialManager>& manager) {
    const std::string brought = Identity(m_store);
    if (brought.empty() || brought == m_record->GetValue("before")) {
        m_record->Remove();
        return kTagImportLeftNothing;
    }
    m_record->Write(ZTOperationRecord::Line("step", kStepMerging) + ZTOperationRecord::Line("store", brought));
    return MergeNamed(*m_record, m_store, manager);
}

void RDMaterialTagImport::Abandon() { m_record->Remove(); }

} // namespace Zantor::Rhodane

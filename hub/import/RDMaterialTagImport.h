#pragma once
// The record of an import of a user's archive into the material root: written beside the material folder
// before the archive is unpacked (naming what stood at the folder-tag store's name at the root before),
// then before the store it brought is merged (naming that store), marked merged before the store's file is
// deleted, and removed once it is. A record whose import is gone is settled by the next start or the next
// import: one cut while unpacking is discarded (the store it brought deleted, its tags not merged), one cut
// before its merge is finished, one cut after it told as merged; a store at that name that no record names
// is never merged or deleted.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTMaterialManager;
class ZTOperationRecord;
} // namespace Zantor

namespace Zantor::Rhodane {

// What settling a record found: none (or a living import's); the tags of a store cut before its merge
// merged; an import cut while unpacking discarded; the brought tags not taken by the store (record kept);
// a file at the store's name that is no longer the one the record names, kept unmerged (record removed).
enum : int32_t { kTagImportLeftNothing = 0, kTagImportMerged, kTagImportDiscarded, kTagImportNotStored, kTagImportStoreChanged };

// The record beside the material root, and the store an import brings at the root.
void GetTagImportRecordPath(ZTString& out, const ZTString& root);
void GetTagImportStorePath(ZTString& out, const ZTString& root);

// The record of an import whose owner is gone finished or discarded, as above.
int32_t SettleLeftTagImport(const ZTString& root, const std::shared_ptr<ZTMaterialManager>& manager) noexcept;
// The notice of what SettleLeftTagImport answered for root; nothing for kTagImportLeftNothing.
void ShowSettledTagImport(int32_t outcome, const ZTString& root);
// The warning that no import can run while something (a living import's record, a file of the user's) stands
// at the record's name, naming it.
void ShowTagImportInTheWay(const ZTString& root);

// One import: the record made (ZTFileException 103 when something stands at its name), the unpacking done
// by the caller, then Merge.
class RDMaterialTagImport {
public:
    explicit RDMaterialTagImport(const ZTString& root);
    ~RDMaterialTagImport();
    RDMaterialTagImport(const RDMaterialTagImport&) = delete;
    RDMaterialTagImport& operator=(const RDMaterialTagImport&) = delete;
    // After the unpacking: the store the archive brought (none when the one at its name is still what stood
    // there) merged and deleted, the record removed; kTagImportNotStored keeps both for the next settling.
    int32_t Merge(const std::shared_ptr<ZTMaterialManager>& manager);
    // An unpacking that failed or was cancelled left nothing of the archive: the record goes.
    void Abandon();

private:
    ZTString m_store;
    std::unique_ptr<ZTOperationRecord> m_record;
};

} // namespace Zantor::Rhodane

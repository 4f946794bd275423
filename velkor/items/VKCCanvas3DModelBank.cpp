/*
 * Loads, edits and saves a document's 3D models: a catalog bank holds the models themselves, a
 * vector of loaders the stored rows they came from or will go to. Loading follows the row links
 * and lets each loader put its model into the catalog. Later adds and removes touch only the
 * catalog and a change count, so SyncLoaders has to run before Write for the loaders to match the
 * catalog again. Write derives the stored links from the order of the vector.
 */
#include "velkor/items/VKCCanvas3DModelBank.h"

#include <algorithm>
#include <set>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/graphics/ZTProgress.h"
#include "velkor/items/VKCCatalogItemBank.h"
#include "velkor/serialize/VKCCatalogBank.h"

namespace Velkor {

using namespace Zantor;

namespace {
// Both names are stored in the documents, so a changed one would no longer find the tables of
// files already saved. The loader's own source spells its table name a second time, and the two
// must stay the same.
const ZTString kBankTable("Canvas3DModelBank"), kLoaderTable("Canvas3DModelLoader");
const ZTString kFirstLoaderIndex("FirstLoaderIndex");
} // namespace

std::shared_ptr<VKCCanvas3DModelBank> VKCCanvas3DModelBank::Make(const std::shared_ptr<ZTCanvasItemBank>& bank,
                                                                 uint32_t mainId) {
    auto model = std::make_shared<VKCCanvas3DModelBank>(ZTElementConstruction{SchemeInFile(bank, kBankTable), bank, mainId});
    // A weak pointer, because a shared one held by the object itself would keep it alive forever;
    // GetSelf locks it.
    model->m_self = model;
    // The catalog has to exist before any loader is read: a loader given no catalog returns
    // without reading its model.
    model->m_catalog = CreateCatalogItemBank(CreateCatalogBank());
    return model;
}

std::shared_ptr<VKCCanvas3DModelBank> CreateCanvas3DModelBank(const std::shared_ptr<ZTCanvasItemBank>& bank) {
    return VKCCanvas3DModelBank::Make(bank, 0);
}

std::shared_ptr<VKCCanvas3DModelBank> LoadCanvas3DModelBank(ZTDB& db, const std::shared_ptr<ZTCanvasItemBank>& bank,
                                                            uint32_t mainId, const std::shared_ptr<ZTProgress>& progress) {
    // Progress positions are counted from where the caller already stands: one for the bank row,
    // then one for each loader.
    const int64_t start = progress ? ProgressGetPosition(progress) : 0;
    ZTDBTable table;
    if (!db.OpenExistingTable(table, kBankTable)) return nullptr;
    ZTDBTableRow row;
    if (!FindElementRow(table, row, SchemeInFile(bank, kBankTable), mainId, bank)) return nullptr;
    auto model = VKCCanvas3DModelBank::Make(bank, mainId);
    uint32_t first = 0;
    row.GetValue(kFirstLoaderIndex, ZTDBRecvVariant::Link(&first));
    model->ReadUnknownParameters(db, table, row, false);
    int64_t position = start + 1;
    if (progress) ProgressSetPosition(progress, position);
    ZTDBTable loaders;
    if (first == 0 || !db.OpenExistingTable(loaders, kLoaderTable)) return model;
    const auto scheme = SchemeInFile(bank, kLoaderTable);
    const auto catalog = model->GetCatalogBank();
    ZTElementRowIndexScope index;
    // A damaged file's chain may come back to a row already read, or name a row not there: reading stops at
    // that link, which is kept so that the rows beyond stay reachable.
    std::set<uint32_t> read;
    for (uint32_t next = first; next != 0;) {
        uint32_t following = 0;
        auto loader = read.insert(next).second ? LoadCanvas3DModelLoader(db, loaders, scheme, bank, next, catalog, following)
                                               : nullptr;
        if (!loader) {
            // With rows 5 -> 9 -> 5, loaders 5 and 9 are read, the second insert of 5 fails, and 5
            // is kept here as the link to write after loader 9.
            model->m_unreadLoader = next;
            break;
        }
        model->m_loaders.push_back(loader);
        next = following;
        if (progress) ProgressSetPosition(progress, ++position);
    }
    return model;
}

// Make sets the item bank but the public constructor does not, so a bank constructed directly gets
// null here and the catalog operations below answer none or false.
std::shared_ptr<VKCCatalogBank> VKCCanvas3DModelBank::GetCatalogBank() const {
    return m_catalog ? m_catalog->GetCatalogBank() : nullptr;
}

// Passes the result through so that it can wrap a catalog call. Write looks at this count to
// decide whether an existing row is rewritten, so a change made directly on the catalog bank, past
// these methods, does not by itself cause a rewrite.
bool VKCCanvas3DModelBank::Counted(bool done) {
    if (done) ++m_changeCount;
    return done;
}

VKDCatalogCharacterPtr VKCCanvas3DModelBank::FindCharacter(const VKDUuid& uuid) const {
    auto catalog = GetCatalogBank();
    return catalog ? catalog->FindCharacter(uuid) : nullptr;
}

// Small objects are the catalog's 3D objects, and rooms are its stages.
VKDCatalog3DObjectPtr VKCCanvas3DModelBank::FindSmallObject(const VKDUuid& uuid) const {
    auto catalog = GetCatalogBank();
    return catalog ? catalog->Find3DObject(uuid) : nullptr;
}

VKDCatalogStagePtr VKCCanvas3DModelBank::FindRoom(const VKDUuid& uuid) const {
    auto catalog = GetCatalogBank();
    return catalog ? catalog->FindStage(uuid) : nullptr;
}

bool VKCCanvas3DModelBank::AddCharacter(const VKDCatalogCharacterPtr& item) {
    auto catalog = GetCatalogBank();
    // An item the catalog refuses is not counted, and without a catalog Counted is not reached at
    // all.
    return catalog && Counted(catalog->AddCharacter(item));
}

bool VKCCanvas3DModelBank::AddSmallObject(const VKDCatalog3DObjectPtr& item) {
    auto catalog = GetCatalogBank();
    return catalog && Counted(catalog->Add3DObject(item));
}

bool VKCCanvas3DModelBank::AddRoom(const VKDCatalogStagePtr& item) {
    auto catalog = GetCatalogBank();
    return catalog && Counted(catalog->AddStage(item));
}

// A remove counts whether or not the collection held the item.
bool VKCCanvas3DModelBank::RemoveCharacter(const VKDUuid& uuid) {
    auto catalog = GetCatalogBank();
    if (catalog) catalog->RemoveCharacter(uuid);
    return catalog && Counted(true);
}

bool VKCCanvas3DModelBank::RemoveSmallObject(const VKDUuid& uuid) {
    auto catalog = GetCatalogBank();
    if (catalog) catalog->Remove3DObject(uuid);
    return catalog && Counted(true);
}

bool VKCCanvas3DModelBank::RemoveRoom(const VKDUuid& uuid) {
    auto catalog = GetCatalogBank();
    if (catalog) catalog->RemoveStage(uuid);
    return catalog && Counted(true);
}

bool VKCCanvas3DModelBank::Write(ZTDB& db, bool copy, const std::shared_ptr<ZTProgress>& progress) {
    const int64_t start = progress ? ProgressGetPosition(progress) : 0;
    ZTDBTable table;
    db.OpenTable(table, kBankTable);
    if (auto scheme = GetScheme()) EnsureDeclaredColumns(db, *scheme);
    ZTDBTableRow row;
    bool added = false;
    bool written = GetRow(table, copy, row, added);
    // A bank that already has its row and no counted change skips the loaders too, so neither
    // links nor models are written.
    if (written && (added || m_changeCount > 0)) {
        // When the very first link could not be followed there are no loaders, and that link goes
        // back into the bank row: a first link of 7 with no row 7 is stored as 7 again.
        row.SetValue(kFirstLoaderIndex, ZTDBVariant(m_loaders.empty() ? m_unreadLoader : m_loaders.front()->GetMainId()));
        written = WriteUnknownParameters(db, table, row, added);
        if (!m_loaders.empty()) {
            const auto catalog = GetCatalogBank();
            ZTDBTable loaders;
            db.OpenTable(loaders, kLoaderTable);
            if (auto scheme = SchemeInFile(GetParent(), kLoaderTable)) EnsureDeclaredColumns(db, *scheme);
            for (size_t i = 0; i < m_loaders.size(); ++i) {
                // Loaders 4, 6 and 9 with an unread link of 12 store 4 -> 6, 6 -> 9 and 9 -> 12;
                // with no unread link the last one stores 0, which ends the chain.
                const uint32_t next = i + 1 < m_loaders.size() ? m_loaders[i + 1]->GetMainId() : m_unreadLoader;
                // A loader that fails does not stop the loop: the others are still written and
                // linked, and only the answer turns false.
                if (!m_loaders[i]->Write(db, loaders, catalog, copy, next)) written = false;
                if (progress) ProgressSetPosition(progress, start + int64_t(i) + 1);
            }
        }
    }
    // Set even when the block above was skipped, so that the caller's progress advances by the
    // same amount either way.
    if (progress) ProgressSetPosition(progress, start + int64_t(m_loaders.size()) + 1);
    ResetDirty(copy);
    return written;
}

// Works in three passes: list what the catalog holds, find or make a loader for each entry, then
// settle the loaders left over. With loaders A, B, C and a catalog of B and D, B is reused, D gets
// a new loader, and A and C are marked removed if their kinds are known and their models were
// read.
void VKCCanvas3DModelBank::SyncLoaders() {
    const auto catalog = GetCatalogBank();
    if (!catalog) return;
    std::vector<std::pair<int32_t, VKDUuid>> wanted;
    for (const auto& item : catalog->GetCharacters()) wanted.emplace_back(kCanvas3DModelCharacter, item->GetUuid());
    for (const auto& item : catalog->Get3DObjects()) wanted.emplace_back(kCanvas3DModelObject, item->GetUuid());
    for (const auto& item : catalog->GetStages()) wanted.emplace_back(kCanvas3DModelStage, item->GetUuid());
    auto bank = std::dynamic_pointer_cast<ZTCanvasItemBank>(GetParent());
    // The old chain belongs to current from here on, so m_loaders must not be read again until it
    // is assigned at the end.
    LoaderList current = std::move(m_loaders), kept;
    for (const auto& entry : wanted) {
        const int32_t kind = entry.first;
        const VKDUuid& uuid = entry.second;
        // A loader whose row holds no readable model cannot store the catalog's: it is never reused.
        auto it = std::find_if(current.begin(), current.end(),
                               [&](const auto& l) { return l->Matches(kind, uuid) && !l->HasUnreadModel(); });
        // Reuse matters because a loader writes model bytes only into a new row. Erasing the match
        // keeps one loader from serving two entries and leaves in current just those no entry
        // claimed.
        if (it != current.end()) {
            kept.push_back(*it);
            current.erase(it);
        } else {
            kept.push_back(CreateCanvas3DModelLoader(bank, kind, uuid));
        }
    }
    // A loader of an unknown kind is let go with its row untouched. One whose model did not read stays in
    // the chain with its row: that row is the only copy of the model.
    for (const auto& loader : current) {
        // Tested before the removal, and appended behind the catalog's loaders, so the new chain
        // begins with the models in catalog order.
        if (loader->HasUnreadModel()) kept.push_back(loader);
        else if (!loader->HasUnknownModelKind()) loader->MarkRemoved();
    }
    // m_unreadLoader is left alone, so Write puts it behind whichever loader is now last.
    m_loaders = std::move(kept);
}

void InstallCanvas3DModelBank() {
    SCanvas3DModelBankFactory factory;
    // The return type is spelled out so that the lambda yields the framework's base class pointer
    // and not the derived one.
    factory.create = [](const std::shared_ptr<ZTCanvasItemBank>& bank) -> std::shared_ptr<ZTCanvas3DModelBank> {
        return CreateCanvas3DModelBank(bank);
    };
    factory.load = [](ZTDB& db, const std::shared_ptr<ZTCanvasItemBank>& bank, uint32_t mainId,
                      const std::shared_ptr<ZTProgress>& progress) -> std::shared_ptr<ZTCanvas3DModelBank> {
        return LoadCanvas3DModelBank(db, bank, mainId, progress);
    };
    InstallCanvas3DModelBankFactory(factory);
}

} // namespace Velkor

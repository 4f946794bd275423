#pragma once
// The container of a document's canvas items, kept by UUID and stored as a chain of "CanvasItem" rows
// hanging from one "CanvasItemBank" row; it owns the document's 3D model bank and deletes the temporary
// files of its items when it goes.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTCanvas3DModelBank;
class ZTCanvasItemBank;
class ZTCanvasItemBase;
class ZTDB;
class ZTDBTable;
class ZTDBTableRow;
class ZTProgress;

using ZTCanvasItemList = std::vector<std::shared_ptr<ZTCanvasItemBase>>;

// A kind's loader: false leaves the row to the next loader; true takes it, with or without an item
// appended to out.
using ZTCanvasItemLoader =
    std::function<bool(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                       uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out)>;

// The loaders of the 3D kinds, tried after the file-path kinds and before the unknown kind. Process-wide.
void SetCanvasItem3DLoaders(const std::vector<ZTCanvasItemLoader>& loaders);

class ZTCanvasItemBank : public ZTElement {
public:
    using ItemMap = std::map<ZTUuid, std::shared_ptr<ZTCanvasItemBase>>;

    // Empty when the parent's file declares no "CanvasItemBank". MainId 0 gives a new id.
    static std::shared_ptr<ZTCanvasItemBank> Create(const std::shared_ptr<ZTElement>& parent, uint32_t mainId);
    static std::shared_ptr<ZTElementScheme> DeclareScheme(ZTElementSchemeArray& schemes);

    explicit ZTCanvasItemBank(const ZTElementConstruction& construction) : ZTElement(construction) {}
    // Deletes the recorded temporary files and those its items hold.
    ~ZTCanvasItemBank() override;

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    void NotifyChanged() override;

    // The first item under a UUID stays; true unless the item is empty or, with strict, a 3D item the
    // model bank refused.
    bool AddItem(const std::shared_ptr<ZTCanvasItemBase>& item, const ZTUuid& uuid, bool strict);
    std::shared_ptr<ZTCanvasItemBase> FindItem(const ZTUuid& uuid) const;
    const ItemMap& GetItems() const { return m_items; }
    // Made on first need when a maker is installed; empty otherwise.
    std::shared_ptr<ZTCanvas3DModelBank> GetModelBank();
    void SyncModelLoaders();

    bool Write(ZTDB& db, bool copy, const std::shared_ptr<ZTProgress>& progress);
    // False when the bank's row or a row of its item chain is missing, an item's uuid is damaged or held
    // twice, or the chain comes back on itself; the items read until then stay.
    bool Read(ZTDB& db, const std::shared_ptr<ZTProgress>& progress);

    int32_t GetChangeCount() const { return m_changeCount; }
    // The item chain found no row where it linked: that link is written after the last item.
    bool HasUnreadItems() const { return m_unreadItem != 0 || m_unusableItems; }
    // A loader found an item of a known kind whose stored data it cannot use: the row is kept as stored, and
    // the read fails.
    void NoteUnusableItem() { m_unusableItems = true; }
    const std::vector<std::shared_ptr<ZTString>>& GetTemporaryFiles() const { return m_temporaryFiles; }

private:
    ItemMap m_items;
    std::shared_ptr<ZTCanvas3DModelBank> m_modelBank;
    std::weak_ptr<ZTCanvasItemBank> m_self;
    int32_t m_changeCount = 0;
    bool m_modelsUnwritten = false;  // the last write's models were refused: the next write tries them again
    std::vector<std::shared_ptr<ZTString>> m_temporaryFiles;
    // The model bank the file names, kept when nothing here can load it, so that a save links it still.
    uint32_t m_storedModelBankIndex = 0;
    uint32_t m_unreadItem = 0;
    bool m_unusableItems = false;
    // The read found no row of this bank in a file that has the bank's table.
    bool m_rowNotFound = false;
};

} // namespace Zantor

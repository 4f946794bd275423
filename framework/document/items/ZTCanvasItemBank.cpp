#include "framework/document/items/ZTCanvasItemBank.h"

#include <mutex>
#include <set>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/items/ZTCanvas3DModelBank.h"
#include "framework/document/items/ZTCanvasItemAudio.h"
#include "framework/document/items/ZTCanvasItemBase.h"
#include "framework/document/items/ZTCanvasItemFilePath.h"
#include "framework/document/items/ZTCanvasItemMotion.h"
#include "framework/document/items/ZTCanvasItemUnknown.h"
#include "framework/document/vector/ZTElementChain.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"

namespace Zantor {

namespace {

const ZTString kBankTable("CanvasItemBank"), kModelBankTable("Canvas3DModelBank");
const ZTString kRootIndex("BankRootItemMainIndex"), kModelBankIndex("ModelBankMainIndex");

std::mutex g_loaderLock;
std::vector<ZTCanvasItemLoader> g_3DLoaders;

std::vector<ZTCanvasItemLoader> KindLoaders() {
    std::vector<ZTCanvasItemLoader> loaders = {LoadAudioItem,       LoadMotionItem, LoadPoseItem,
                                               LoadQuilProjectItem, LoadImageItem,  LoadMovieItem};
    {
        std::lock_guard<std::mutex> guard(g_loaderLock);
        loaders.insert(loaders.end(), g_3DLoaders.begin(), g_3DLoaders.end());
    }
    loaders.push_back(LoadUnknownItem);
    return loaders;
}

// 32 hex digits of either case and four dashes, wherever they stand: the texts a uuid is read from.
bool IsUuidText(const ZTString& text) {
    if (text.GetLength() != 36) return false;
    int32_t digits = 0;
    for (char16_t unit : text.GetView()) {
        const bool digit = (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
        if (!digit && unit != u'-') return false;
        digits += digit ? 1 : 0;
    }
    return digits == 32;
}

} // namespace

void SetCanvasItem3DLoaders(const std::vector<ZTCanvasItemLoader>& loaders) {
    std::lock_guard<std::mutex> guard(g_loaderLock);
    g_3DLoaders = loaders;
}

std::shared_ptr<ZTCanvasItemBank> ZTCanvasItemBank::Create(const std::shared_ptr<ZTElement>& parent, uint32_t mainId) {
    auto scheme = SchemeInFile(parent, kBankTable);
    if (!scheme) return nullptr;
    auto bank = std::make_shared<ZTCanvasItemBank>(ZTElementConstruction{scheme, parent, mainId});
    bank->m_self = bank;
    return bank;
}

std::shared_ptr<ZTElementScheme> ZTCanvasItemBank::DeclareScheme(ZTElementSchemeArray& schemes) {
    auto item = schemes.Find(kCanvasItemTable);
    if (!item) item = DeclareCanvasItemScheme(schemes);
    auto model = schemes.Find(kModelBankTable);
    if (!model) model = DeclareCanvas3DModelBankScheme(schemes);
    auto bank = schemes.FindOrAdd(kBankTable, kOwnerBank);
    if (bank && bank->GetParameters().empty()) {
        bank->SetOwnerKeys(kOwnerRoot);
        bank->AddLinkedParameter(kRootIndex, item, 4, 1, 0);
        bank->AddLinkedParameter(kModelBankIndex, model, 4, 1, 0);
    }
    return bank;
}

ZTCanvasItemBank::~ZTCanvasItemBank() {
    // Every temporary file is the items' own copy, never the user's file: none may stay behind the document.
    std::vector<ZTString> paths;
    for (const auto& path : m_temporaryFiles)
        if (path) paths.push_back(*path);
    // An item given its file while in the bank holds one that was not recorded.
    for (const auto& [uuid, item] : m_items) {
        ZTString temporary;
        if (item && item->GetTemporaryFilePath(temporary)) paths.push_back(temporary);
    }
    for (const auto& path : paths) {
        try {
            if (PathExists(path) && !IsFolder(path)) DeleteFile(path);
        } catch (...) {
        }
    }
}

void ZTCanvasItemBank::NotifyChanged() {
    ++m_changeCount;
    if (auto parent = GetParent()) parent->NotifyChanged();
}

bool ZTCanvasItemBank::AddItem(const std::shared_ptr<ZTCanvasItemBase>& item, const ZTUuid& uuid, bool strict) {
    if (!item) return false;
    const int32_t code = item->GetKindCode();
    if (code >= kCanvasItem3DCharacter && code <= kCanvasItem3DRoom) {
        if (auto model = GetModelBank())
            if (!item->AttachToModelBank(model) && strict) return false;
    }
    m_items.emplace(uuid, item);
    ZTString temporary;
    if (item->GetTemporaryFilePath(temporary)) m_temporaryFiles.push_back(std::make_shared<ZTString>(temporary));
    return true;
}

std::shared_ptr<ZTCanvasItemBase> ZTCanvasItemBank::FindItem(const ZTUuid& uuid) const {
    auto it = m_items.find(uuid);
    return it == m_items.end() ? nullptr : it->second;
}

std::shared_ptr<ZTCanvas3DModelBank> ZTCanvasItemBank::GetModelBank() {
    if (!m_modelBank) {
        const auto factory = GetCanvas3DModelBankFactory();
        if (auto self = m_self.lock(); self && factory.create) m_modelBank = factory.create(self);
    }
    return m_modelBank;
}

void ZTCanvasItemBank::SyncModelLoaders() {
    if (m_modelBank) m_modelBank->SyncLoaders();
}

bool ZTCanvasItemBank::Write(ZTDB& db, bool copy, const std::shared_ptr<ZTProgress>& progress) {
    // A bank whose row was not found holds nothing of the file's: a fresh row would stand for the stored
    // one and hide its items from every later open, so the file's rows stay until the bank is given items.
    if (m_rowNotFound && m_items.empty() && !m_modelBank) return true;
    ZTDBTable table;
    db.OpenTable(table, kBankTable);
    if (auto scheme = GetScheme()) EnsureDeclaredColumns(db, *scheme);
    ZTDBTableRow row;
    bool added = false;
    if (!GetRow(table, copy, row, added)) return false;
    // A model bank that could not write a model (one its writer refuses) makes the write answer false.
    bool modelsWritten = true;
    if (added || m_changeCount > 0 || m_modelsUnwritten) {
        std::vector<std::shared_ptr<ZTCanvasItemBase>> chain;
        std::vector<ZTUuid> uuids;
        for (const auto& [uuid, item] : m_items)
            if (item) {
                chain.push_back(item);
                uuids.push_back(uuid);
            }
        const uint32_t modelIndex = m_modelBank ? m_modelBank->GetMainId() : m_storedModelBankIndex;
        row.SetValue(kModelBankIndex, ZTDBVariant(modelIndex));
        row.SetValue(kRootIndex, ZTDBVariant(chain.empty() ? m_unreadItem : chain.front()->GetMainId()));
        WriteUnknownParameters(db, table, row, added);
        if (m_modelBank) modelsWritten = m_modelBank->Write(db, copy, progress);
        int64_t position = progress ? ProgressGetPosition(progress) : 0;
        ZTDBTable items;
        db.OpenTable(items, kCanvasItemTable);
        if (auto scheme = SchemeInFile(GetSelf(), kCanvasItemTable)) EnsureDeclaredColumns(db, *scheme);
        size_t i = 0;
        WriteElementChain(chain, [&](const std::shared_ptr<ZTCanvasItemBase>& item, uint32_t next) {
            ZTString uuid;
            uuids[i++].ToString(uuid);
            ZTDBTableRow itemRow;
            bool itemAdded = false;
            if (item->GetRow(items, copy, itemRow, itemAdded)) {
                item->WriteItemRow(db, items, itemRow, itemAdded, uuid, next);
                if (itemAdded || item->GetChangeCount() > 0) {
                    itemRow.ClearRequests();
                    item->WriteKindData(db, itemRow, copy);
                }
                item->ResetDirty(copy);
            }
            if (progress) ProgressSetPosition(progress, ++position);
        }, m_unreadItem);
    }
    if (!copy) m_modelsUnwritten = !modelsWritten;
    ResetDirty(copy);
    return modelsWritten;
}

bool ZTCanvasItemBank::Read(ZTDB& db, const std::shared_ptr<ZTProgress>& progress) {
    int64_t position = progress ? ProgressGetPosition(progress) : 0;
    ZTDBTable table;
    if (!db.OpenExistingTable(table, kBankTable)) return true;
    ZTDBTableRow row;
    m_rowNotFound = !FindElementRow(table, row, GetScheme(), GetMainId(), GetParent());
    if (m_rowNotFound) return false;
    uint32_t modelIndex = 0, rootIndex = 0;
    row.GetValue(kModelBankIndex, ZTDBRecvVariant::Link(&modelIndex));
    row.GetValue(kRootIndex, ZTDBRecvVariant::Link(&rootIndex));
    ReadUnknownParameters(db, table, row, false);
    auto self = m_self.lock();
    m_storedModelBankIndex = modelIndex;
    m_unreadItem = 0;
    m_unusableItems = false;
    if (modelIndex != 0) {
        const auto factory = GetCanvas3DModelBankFactory();
        if (factory.load) m_modelBank = factory.load(db, self, modelIndex, progress);
        if (progress) position = ProgressGetPosition(progress);
    }
    // A model bank that could not follow its chain to the end is a part of the bank not read.
    const bool modelsRead = !m_modelBank || !m_modelBank->HasUnreadLoaders();
    if (rootIndex == 0) return modelsRead;
    auto itemScheme = SchemeInFile(self, kCanvasItemTable);
    ZTDBTable items;
    if (!db.OpenExistingTable(items, kCanvasItemTable)) return false;
    const std::vector<ZTCanvasItemLoader> loaders = KindLoaders();
    ZTElementRowIndexScope index;
    // A damaged file's chain may come back to a row already read: reading stops there, the link kept as a link
    // to a row not found is.
    std::set<uint32_t> read;
    for (uint32_t mainId = rootIndex; mainId != 0;) {
        if (!read.insert(mainId).second) {
            m_unreadItem = mainId;
            return false;
        }
        ZTDBTableRow itemRow;
        if (!FindLinkedElementRow(items, itemRow, itemScheme, mainId, self)) {
            m_unreadItem = mainId;
            return false;
        }
        ZTCanvasItemBase::SCommonColumns common;
        ZTCanvasItemBase::ReadItemRow(itemRow, common);
        itemRow.ClearRequests();
        // The chain is written in uuid order: an item without a uuid of its own would move in it, or take
        // another's place. It ends the read as a link to no row does, and the rows from it on stay as stored.
        ZTUuid uuid;
        uuid.FromString(common.uuid);
        if (!IsUuidText(common.uuid) || m_items.count(uuid) != 0) {
            m_unreadItem = mainId;
            return false;
        }
        ZTCanvasItemList made;
        for (const auto& loader : loaders)
            if (loader(self, db, items, itemRow, mainId, common.kind, common.holdMethod, made)) break;
        for (const auto& item : made) {
            if (!item) continue;
            item->SetCaption(common.caption);
            item->SetThumbnail(common.thumbnail);
            item->SetRegisteredDirect(common.registeredDirect);
            AddItem(item, uuid, false);
        }
        if (progress) ProgressSetPosition(progress, ++position);
        mainId = common.next;
    }
    return !m_unusableItems && modelsRead;
}

} // namespace Zantor

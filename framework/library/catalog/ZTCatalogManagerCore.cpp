/*
 * Joins one catalog's database connections, its folder-tag store and its event sender, with names
 * and event kinds taken from the SCatalogManagerSide given at construction. The catalog
 * constructor only records paths and hooks; Initialize then sets the catalog lock and builds the
 * tag store, so it comes before other work. The constructors without a catalog build the tag store
 * themselves. Connection calls pass straight to m_connections, whose write notices come back
 * through SendPlain to the handlers joined by ConnectEvent. The side is kept by reference and must
 * outlive the manager.
 */
#include "framework/library/catalog/ZTCatalogManagerCore.h"

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTInterProcessLock.h"

namespace Zantor {

namespace {

// Runs inside the constructor's initializer list, so a root path throws before m_connections or
// any later member is made.
const ZTString& CheckedCatalogPath(const ZTString& path) {
    if (IsRootPath(path)) throw ZTException(2, "", 0, "");
    return path;
}

ZTString PathOrEmpty(void (*get)(ZTString&)) {
    ZTString path;
    try {
        get(path);
    } catch (...) {
        // A getter that threw may already have filled part of the path, so what it left is
        // dropped.
        path.Clear();
    }
    return path;
}

std::shared_ptr<ZTInterProcessLock> MakeCatalogLock(const char* name) {
    try {
        return std::make_shared<ZTInterProcessLock>(ZTString(name));
    } catch (...) {
        // A lock that cannot be made becomes null, which Initialize hands on to SetProcessLock
        // instead of failing.
        return nullptr;
    }
}

} // namespace

bool SameCatalogText(const std::shared_ptr<ZTString>& a, const std::shared_ptr<ZTString>& b) {
    const std::u16string_view x = a ? a->GetView() : std::u16string_view(), y = b ? b->GetView() : std::u16string_view();
    return x == y;
}

ZTCatalogManagerCore::ZTCatalogManagerCore(const SCatalogManagerSide& side, const ZTString& catalogPath,
                                           const ZTString& folderTagPath)
    : m_connections(CheckedCatalogPath(catalogPath)),
      m_catalogPath(catalogPath),
      m_folderTagPath(folderTagPath),
      m_side(side) {
    // The lambdas hold this, so they are good only while the manager stays at its address; copying
    // is deleted. The event kinds are read when a notice is sent, not here.
    m_connections.SetWriteNotices([this] { SendPlain(m_side.writeBeginEvent->Get()); },
                                  [this] { SendPlain(m_side.writeEndEvent->Get()); });
    IndexRecordColumn();
}

// The catalog path stays empty and no write notices are set. The tag store exists at once, so the
// folder-tag calls work without Initialize.
ZTCatalogManagerCore::ZTCatalogManagerCore(const SCatalogManagerSide& side, const ZTString& folderTagPath,
                                           std::unique_ptr<ZTInterProcessLock> folderTagLock)
    : m_connections(ZTString()),
      m_folderTagPath(folderTagPath),
      m_folderTags(std::make_unique<ZTFolderTagStore>(folderTagPath, std::move(folderTagLock))),
      m_side(side) {
    IndexRecordColumn();
}

ZTCatalogManagerCore::ZTCatalogManagerCore(const SCatalogManagerSide& side, void (*get)(ZTString&))
    : ZTCatalogManagerCore(side, PathOrEmpty(get), MakeFolderTagLock(ZTString(side.folderTagLockName))) {}

ZTCatalogManagerCore::~ZTCatalogManagerCore() = default;

void ZTCatalogManagerCore::IndexRecordColumn() {
    if (m_side.recordTable && m_side.recordPathColumn)
        m_connections.SetIndexedColumn(ZTString(m_side.recordTable), ZTString(m_side.recordPathColumn));
}

void ZTCatalogManagerCore::Initialize() {
    // Set before the open below, so that making a missing catalog file already runs with the lock
    // in place.
    m_connections.SetProcessLock(MakeCatalogLock(m_side.catalogLockName));
    m_folderTags =
        std::make_unique<ZTFolderTagStore>(m_folderTagPath, MakeFolderTagLock(ZTString(m_side.folderTagLockName)));
    if (!PathExists(m_catalogPath)) {
        // Only an open that succeeded is closed, which keeps opens and closes paired. A failed
        // open is not reported to the caller.
        if (OpenWritable()) CloseWritable();
    }
    try {
        const uint32_t kind = m_side.dragDataKind->Get();
        if (!IsRegisteredFormDataFormat(kind)) RegisterFormDataFormat(kind, ZTString(m_side.dragDataKindName));
    } catch (...) {
        // Without the data-kind registry (no shell) nothing is dragged; the catalog still works.
    }
}

int32_t ZTCatalogManagerCore::OpenReadOnly() { return m_connections.OpenReadOnly(); }
int32_t ZTCatalogManagerCore::OpenWritable() { return m_connections.OpenWritable(false); }
void ZTCatalogManagerCore::CloseReadOnly() { m_connections.CloseReadOnly(); }
int32_t ZTCatalogManagerCore::CloseWritable() { return m_connections.CloseWritable(); }
int32_t ZTCatalogManagerCore::IsReadOnlyOpen() { return m_connections.IsReadOnlyOpen(); }
int32_t ZTCatalogManagerCore::IsWritableOpen() { return m_connections.IsWritableOpen(); }
ZTDB& ZTCatalogManagerCore::GetOpenConnection() { return m_connections.GetOpenConnection(); }
ZTDB& ZTCatalogManagerCore::GetWritableConnection() { return m_connections.GetWritableConnection(); }

int32_t ZTCatalogManagerCore::LoadFolderTags(ZTFolderTagDBTrees& forest) {
    // With a catalog, the store is null until Initialize has run; until then the folder-tag calls
    // answer 0 or false.
    return m_folderTags ? m_folderTags->LoadFolderTags(forest) : 0;
}

bool ZTCatalogManagerCore::SaveFolderTags(const ZTFolderTagDBTrees& forest) {
    return m_folderTags && m_folderTags->SaveFolderTags(forest);
}

bool ZTCatalogManagerCore::UpdateFolderTags(bool create, const ZTFolderTagStoreUpdate& update) {
    return m_folderTags ? m_folderTags->UpdateFolderTags(create, update) : false;
}

// The test for a tree and the filling of rows happen in one callback, so no other holder of the
// store's lock can add a tree between them. The flags tell the outcomes apart: hasTree true gives
// kStoreHasTree; hasTree false with a failed commit leaves read true and gives kNotWritten; a
// callback that never ran gives kStoreUnreadable if the file exists, else kNotWritten.
ZTCatalogManagerCore::EFirstTree ZTCatalogManagerCore::StoreFirstFolderTags(const ZTFolderTagDBTrees& forest) {
    bool read = false, stored = false;
    const bool written = UpdateFolderTags(true, [&](ZTFolderTagDBTrees& rows, bool hasTree) {
        read = true;
        stored = hasTree;
        if (hasTree) return false;
        rows = forest;
        return true;
    });
    if (stored) return EFirstTree::kStoreHasTree;
    if (written) return EFirstTree::kWritten;
    // A store that is there but was not read is another program's to finish with: it is read later.
    if (!read && !IsEmpty(m_folderTagPath) && PathExists(m_folderTagPath)) return EFirstTree::kStoreUnreadable;
    return EFirstTree::kNotWritten;
}

boost::signals2::connection ZTCatalogManagerCore::ConnectEvent(uint32_t kind, const ZTEventSlot& handler) {
    // Dropping the returned connection does not detach the handler; it has to be disconnected
    // explicitly or held in a scoped_connection.
    return m_sender.ConnectKind(handler, kind);
}

void ZTCatalogManagerCore::SendPlain(uint32_t kind) {
    ZTEvent event(kind);
    m_sender.Send(event);
}

void ZTCatalogManagerCore::PostWhileFolderExists(uint32_t kind, const ZTString& path) {
    // The folder is tested once, at the time of posting, and not again when the event is
    // delivered.
    if (!PathExists(path)) return;
    m_sender.PostEvent(ZTEvent(kind));
}

void ZTCatalogManagerCore::SendIntEvent(uint32_t kind, uint32_t key, int32_t value) {
    ZTEvent event(kind);
    event.GetParameters().SetIntValue(key, value);
    m_sender.Send(event);
}

void ZTCatalogManagerCore::SendModelChange(uint32_t kind, const ZTString& path, const ZTString& uuid, uint32_t mask,
                                           bool post) {
    ZTEvent event(kind);
    event.GetParameters().SetStringValue(m_side.pathParameter->Get(), path);
    event.GetParameters().SetStringValue(m_side.uuidParameter->Get(), uuid);
    event.GetParameters().SetUnsignedValue(m_side.changeMaskParameter->Get(), mask);
    if (post) {
        m_sender.PostEvent(event);
    } else {
        m_sender.Send(event);
    }
}

} // namespace Zantor

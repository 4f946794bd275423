/*
 * Turns resource ids into strings, images, window parts and identifiers read from one package
 * file. A request takes the package lock, makes a fresh reader over the shared file stream, finds
 * the group from the high half of the id and lets that group read the entry of the low half. The
 * file, group directory, groups, package information and identifier table are loaded on first need
 * and then kept in members, so the lock guards these caches as well as the file position. The free
 * functions at the end reject an empty package pointer and forward to the methods.
 */
#include "framework/foundation/ZTResource.h"

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTResourceGroup.h"
#include "framework/foundation/ZTResourceIDTable.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTStream.h"

namespace Zantor {

namespace {

[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

constexpr uint32_t kRootGroupDirectory = 1;
constexpr uint32_t kRootIdentifierTable = 2;
constexpr uint32_t kRootPackageInfo = 3;

// The package file with its size taken once: packages do not change while they are open, and the reader
// checks every offset against the size.
class PackageFileStream : public ZTStream {
public:
    explicit PackageFileStream(const ZTString& path)
        : ZTStream(ZTFileStream::kPreferredBufferSize, false, true),
          m_file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0),
          m_size(m_file.GetSize()) {}

    void Write(const void* bytes, int32_t count) override { m_file.Write(bytes, count); }
    void Read(void* buffer, int32_t count) override { m_file.Read(buffer, count); }
    void Seek(int64_t position) override { m_file.Seek(position); }
    int64_t GetPosition() const override { return m_file.GetPosition(); }
    void SetSize(int64_t size) override { m_file.SetSize(size); }
    int64_t GetSize() const override { return m_size; }

private:
    ZTFileStream m_file;
    int64_t m_size;
};

// Seeks to the item of a root id; the root table is read afresh and not kept.
void SeekRoot(ZTImportStream& reader, uint32_t rootId) {
    // The root table stands at the start of the file. Reading it moves the position, so the seek
    // to the item comes last and the caller must read on from there.
    reader.Seek(0);
    const ZTResourceIDTable root(reader);
    SeekResourcePosition(reader, root.Lookup(rootId).offset);
}

} // namespace

ZTResource::ZTResource(const ZTString& path) : m_path(path) {}

// Defined here because destroying the group directory's unique_ptr needs the complete
// ZTResourceIDTable, which the header only declares.
ZTResource::~ZTResource() = default;

void ZTResource::OpenStream() {
    if (!m_file) m_file = std::make_shared<PackageFileStream>(m_path);
}

std::unique_ptr<ZTImportStream> ZTResource::NewReader() {
    OpenStream();
    return std::make_unique<ZTImportStream>(m_file);
}

ZTResourceGroup& ZTResource::GetGroup(ZTImportStream& reader, uint16_t group) {
    auto held = m_groups.find(group);
    if (held != m_groups.end()) return *held->second;
    // The directory is read once, for the first group that is not held yet; a throw before the
    // assignment leaves it empty for a later attempt.
    if (!m_groupDirectory) {
        SeekRoot(reader, kRootGroupDirectory);
        m_groupDirectory = std::make_unique<ZTResourceIDTable>(reader);
    }
    const SResourceLocation& where = m_groupDirectory->Lookup(group);
    auto made = std::make_shared<ZTResourceGroup>(where.offset, where.size);
    // Stored only after the lookup has succeeded. The returned reference survives later
    // insertions, because a map does not move its elements.
    return *m_groups.emplace(group, made).first->second;
}

std::shared_ptr<ZTString> ZTResource::LoadString(uint32_t id) {
    ZTAutoCriticalSection hold(m_lock);
    std::unique_ptr<ZTImportStream> reader = NewReader();
    // Id 0x00120034 asks group 0x12 for entry 0x34.
    return GetGroup(*reader, uint16_t(id >> 16)).GetString(*reader, uint16_t(id & 0xFFFF));
}

std::shared_ptr<ZTVOffscreen> ZTResource::LoadImage(uint32_t id) {
    ZTAutoCriticalSection hold(m_lock);
    std::unique_ptr<ZTImportStream> reader = NewReader();
    return GetGroup(*reader, uint16_t(id >> 16)).GetImage(*reader, uint16_t(id & 0xFFFF));
}

std::shared_ptr<ZTPiece> ZTResource::LoadPiece(uint32_t id) {
    ZTAutoCriticalSection hold(m_lock);
    std::unique_ptr<ZTImportStream> reader = NewReader();
    // shared_from_this needs the package to be owned by a shared_ptr already; otherwise it throws
    // bad_weak_ptr.
    return GetGroup(*reader, uint16_t(id >> 16)).GetPiece(*reader, uint16_t(id & 0xFFFF), shared_from_this());
}

// Defines loaders that differ only in result type and group method; each holds the lock until the
// group has returned and hands it the package as LoadPiece does.
#define ZT_RESOURCE_LOADER(Type, Method, GroupMethod)                                                    \
    std::shared_ptr<Type> ZTResource::Method(uint32_t id) {                                            \
        ZTAutoCriticalSection hold(m_lock);                                                            \
        std::unique_ptr<ZTImportStream> reader = NewReader();                                          \
        return GetGroup(*reader, uint16_t(id >> 16)).GroupMethod(*reader, uint16_t(id & 0xFFFF), shared_from_this()); \
    }

ZT_RESOURCE_LOADER(ZTCursor, LoadCursor, GetCursor)
ZT_RESOURCE_LOADER(ZTMenu, LoadMenu, GetMenu)
ZT_RESOURCE_LOADER(ZTView, CreateView, CreateView)
ZT_RESOURCE_LOADER(ZTWindow, CreateWindow, CreateWindow)
ZT_RESOURCE_LOADER(ZTCommandShortcut, LoadCommandShortcut, GetCommandShortcut)

#undef ZT_RESOURCE_LOADER

void ZTResource::LoadPackageInfo(ZTImportStream& reader) {
    if (m_packageInfoLoaded) return;
    SeekRoot(reader, kRootPackageInfo);
    uint32_t id;
    {
        ZTImportResourceStream info(reader);
        id = info.ReadUInt32(1);
    }
    // Both members change only after the record has been read, so a failed read leaves the flag
    // unset and the next request repeats it.
    m_moduleRecordId = id;
    m_packageInfoLoaded = true;
}

std::shared_ptr<ZTModuleInfo> ZTResource::LoadModuleInfo() {
    ZTAutoCriticalSection hold(m_lock);
    std::unique_ptr<ZTImportStream> reader = NewReader();
    LoadPackageInfo(*reader);
    const uint32_t id = m_moduleRecordId;
    return GetGroup(*reader, uint16_t(id >> 16)).GetModuleInfo(*reader, uint16_t(id & 0xFFFF), shared_from_this());
}

void ZTResource::LoadIdentifierTable(ZTImportStream& reader) {
    if (m_identifierTableLoaded) return;
    SeekRoot(reader, kRootIdentifierTable);
    std::vector<IdentifierItem> items;
    {
        ZTImportResourceStream table(reader);
        const int32_t count = table.ReadInt32(1);
        ZTImportResourceStream list(table, 2);
        // Items stand at positions 1 to count of the list: a count the list cannot hold is malformed.
        if (count < 0 || count > std::max(list.GetFieldCount() - 1, 0)) Throw(1);
        // With 6 fields in the list, count may reach 5. Checking that first also keeps a damaged
        // count from forcing a huge allocation.
        items.resize(size_t(count));
        // Texts at one place are read once and shared; distinct texts longer in sum than the file come
        // from overlapping fields and are refused, as with strings.
        std::map<int64_t, ZTString> texts;
        int64_t total = 0;
        // Finding a field leaves the reader at its text, so the position serves as the map key:
        // fields that lead to one place share one read and count once in total. An absent field
        // gives an empty text.
        auto text = [&](ZTImportResourceStream& item, int32_t position) {
            if (!item.FindField(position, ZTImportResourceStream::kString)) return ZTString();
            auto [at, made] = texts.try_emplace(reader.GetPosition());
            if (made) {
                at->second = ReadResourceText(reader);
                total += at->second.GetLength();
                if (total > reader.GetStreamSize()) Throw(1);
            }
            return at->second;
        };
        for (int32_t j = 1; j <= count; ++j) {
            ZTImportResourceStream item(list, j);
            items[size_t(j - 1)].nameSpace = text(item, 3);
            items[size_t(j - 1)].name = text(item, 4);
        }
    }
    // Filled locally and swapped in whole, so an exception above leaves no partial table behind.
    m_identifiers.swap(items);
    m_identifierTableLoaded = true;
}

uint32_t ZTResource::GetIdentifier(int32_t item) {
    ZTAutoCriticalSection hold(m_lock);
    std::unique_ptr<ZTImportStream> reader = NewReader();
    LoadIdentifierTable(*reader);
    // The table is loaded before this test, so even item 0 can throw for a damaged package. With 3
    // identifiers, item 3 reads index 2 and item 4 gives 0.
    if (item <= 0 || item > static_cast<int32_t>(m_identifiers.size())) return 0;
    IdentifierItem& entry = m_identifiers[size_t(item - 1)];
    // A separate flag, not a nonzero id, marks the answer as known, so a registrar result of 0 is
    // kept too. If the registrar throws, the flag stays false and the next request asks again.
    if (!entry.resolved) {
        entry.id = GetResourceIdentifierRegistrar()(entry.nameSpace, entry.name);
        entry.resolved = true;
    }
    return entry.id;
}

void GetResourceString(ZTString& out, uint32_t id, std::shared_ptr<ZTResource> package) {
    if (!package) Throw(2);
    out = *package->LoadString(id);
}

void GetResourceCursor(std::shared_ptr<ZTCursor>& out, uint32_t id, std::shared_ptr<ZTResource> package) {
    if (!package) throw ZTException(2, "", 0, "");
    out = package->LoadCursor(id);
}

void GetResourceMenu(std::shared_ptr<ZTMenu>& out, uint32_t id, std::shared_ptr<ZTResource> package) {
    if (!package) throw ZTException(2, "", 0, "");
    out = package->LoadMenu(id);
}

void CreateResourceView(std::shared_ptr<ZTView>& out, uint32_t id, std::shared_ptr<ZTResource> package) {
    if (!package) throw ZTException(2, "", 0, "");
    out = package->CreateView(id);
}

void CreateResourceWindow(std::shared_ptr<ZTWindow>& out, uint32_t id, std::shared_ptr<ZTResource> package) {
    if (!package) throw ZTException(2, "", 0, "");
    out = package->CreateWindow(id);
}

void GetResourceCommandShortcut(std::shared_ptr<ZTCommandShortcut>& out, uint32_t id,
                                std::shared_ptr<ZTResource> package) {
    if (!package) throw ZTException(2, "", 0, "");
    out = package->LoadCommandShortcut(id);
}

void GetResourceImage(std::shared_ptr<ZTVOffscreen>& out, uint32_t id, std::shared_ptr<ZTResource> package) {
    if (!package) Throw(2);
    out = package->LoadImage(id);
}

// Takes a position in the identifier table rather than a resource id, so no group is involved.
uint32_t GetResourceIdentifier(int32_t item, std::shared_ptr<ZTResource> package) {
    if (!package) Throw(2);
    return package->GetIdentifier(item);
}

} // namespace Zantor

// The binary cache of an archive: its records, written through an export stream and read back from the
// file's bytes in memory. Sibling programs read the same layout, so it must not change by a single byte.
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/kernel/Files.h"

namespace Zantor {

namespace {

// The first text in a cache. ReadCache accepts exactly this text and deletes a file that starts
// with another.
constexpr char kCacheFormat[] = "1.0.1.3";
// Nesting the reader follows, as the XML reader does.
constexpr int kMaxGroupDepth = 256;
// The limit of 1 GiB also keeps the size within the int32_t that the read call takes.
constexpr int64_t kMaxCacheSize = int64_t(1) << 30;
// The fewest bytes a record of each kind takes, for checking counts before reading on.
constexpr int64_t kMinGroupRecord = 76;
// An item has 14 texts and 8 flags of at least 2 bytes each, a 4-byte reserveId and five 4-byte
// list counts: 44 + 4 + 20 = 68. A group adds two child counts, which gives its 76. A new field in
// a record changes these sums.
constexpr int64_t kMinItemRecord = 68;
// Four texts of at least 2 bytes and the 4-byte path count.
constexpr int64_t kMinFileEntry = 12;
constexpr int64_t kMinText = 2;

// Thrown for content that cannot be cached or read. The record writers turn it into a return of 0;
// in ReadCache it marks the file itself as bad, unlike a failure to open it.
struct CacheFailure {};

// ---- writing ----

void PutText(ZTExportStream& out, const ZTString& text) {
    // A text is a 16-bit little-endian byte count followed by UTF-8 without a terminator: abc
    // becomes 03 00 61 62 63. Empty text is the count alone.
    if (IsEmpty(text)) {
        out.WriteUInt16LE(0);
        return;
    }
    ZTData bytes;
    StringToUTF8(bytes, text);
    // The count has 16 bits: a longer text cannot be cached.
    if (bytes.GetSize() > 0xFFFF) throw CacheFailure();
    out.WriteUInt16LE(uint16_t(bytes.GetSize()));
    out.WriteBytes(bytes.GetBytes(), bytes.GetSize());
}

void PutFlag(ZTExportStream& out, uint8_t flag) {
    // A flag is stored as a text of one character, 0 or 1, so it takes three bytes and is read
    // back through Raw like other texts.
    const uint8_t text[3] = {1, 0, uint8_t(flag ? '1' : '0')};
    out.WriteBytes(text, 3);
}

void PutTool(ZTExportStream& out, const Q4TCatalogTool& tool) {
    PutText(out, tool.name);
    PutText(out, tool.company);
    PutText(out, tool.version);
}

void PutMods(ZTExportStream& out, const Q4TCatalogElement& e) {
    for (uint8_t flag : {e.modifyName, e.modifyDescription, e.modifyThumbnail, e.modifyInfo}) PutFlag(out, flag);
}

void PutList(ZTExportStream& out, const Q4TCatalogElement& owner, const char* tag) {
    // An owner without such a list still gets a record, a count of 0, because the reader expects
    // every list in its fixed place.
    if (ZTCatalogData::WriteFileIdListRecord(out, owner.FindChildByTag(ZTString(tag))) == 0) throw CacheFailure();
}

template <class Each>
void PutChildren(ZTExportStream& out, const Q4TCatalogElement& owner, std::u16string_view tag, Each&& each) {
    // Both passes must pick children by the same test, or the count would not match the records
    // that follow.
    int32_t count = 0;
    for (const Q4TCatalogElement* c : owner.children) count += HasTag(c, tag) ? 1 : 0;
    out.WriteInt32LE(count);
    for (const Q4TCatalogElement* c : owner.children)
        if (HasTag(c, tag) && each(out, c) == 0) throw CacheFailure();
}

template <class Write>
int32_t Guarded(Write&& write) {
    // Turns any exception into a 0. Part of a record may already be in the stream by then, so the
    // caller has to give up the whole output, as WriteCache does.
    try {
        write();
        return 1;
    } catch (...) {
        return 0;
    }
}

// ---- reading ----

class CacheReader {
public:
    // Reads forward through borrowed bytes, which must outlive the reader. Number and Raw are the
    // only methods that move the place, and both call Need first, so nothing is read past the end.
    CacheReader(const uint8_t* bytes, size_t size) : m_at(bytes), m_end(bytes + size) {}

    int64_t Left() const { return m_end - m_at; }

    void Need(int64_t count) const {
        // A negative count fails as well.
        if (count < 0 || count > Left()) throw CacheFailure();
    }

    int32_t Number() {
        Need(4);
        // Put together as unsigned, so the top byte can be shifted without signed overflow; FF FF
        // FF FF comes out as -1.
        const uint32_t v = uint32_t(m_at[0]) | uint32_t(m_at[1]) << 8 | uint32_t(m_at[2]) << 16 | uint32_t(m_at[3]) << 24;
        m_at += 4;
        return int32_t(v);
    }

    // A count of records, each at least least bytes long; none for a count below 1.
    int32_t Count(int64_t least) {
        const int32_t n = Number();
        if (n <= 0) return 0;
        // Checked before the callers reserve memory or loop: 1,000,000 file entries need
        // 12,000,000 bytes left, or the read fails at once. The 64-bit product cannot overflow.
        Need(int64_t(n) * least);
        return n;
    }

    // A zero count stored: target untouched.
    void Text(ZTString& target) {
        const auto [bytes, size] = Raw();
        if (size > 0) UTF8ToString(target, bytes, int32_t(size));
    }

    ZTString Text() {
        ZTString text;
        Text(text);
        return text;
    }

    uint8_t Flag() {
        const auto [bytes, size] = Raw();
        // Anything but a single 1, an empty text included, counts as not set.
        return size == 1 && bytes[0] == '1';
    }

    bool TextIs(const char* expected) {
        const auto [bytes, size] = Raw();
        return size == std::strlen(expected) && std::memcmp(bytes, expected, size) == 0;
    }

    void Tool(Q4TCatalogTool& tool) {
        Text(tool.name);
        Text(tool.company);
        Text(tool.version);
    }

    void Mods(Q4TCatalogElement& e) {
        e.modifyName = Flag();
        e.modifyDescription = Flag();
        e.modifyThumbnail = Flag();
        e.modifyInfo = Flag();
    }

    template <class T>
    void List(Q4TCatalogElement& owner) {
        const int32_t n = Count(kMinText);
        // With a count of 0 the writer leaves out registeredAt too, so nothing more may be read,
        // and the owner gets no list child.
        if (n == 0) return;
        auto list = std::make_unique<T>();
        Text(list->registeredAt);
        list->fileRefs.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) list->fileRefs.push_back(Text());
        owner.AddChild(list.release());
    }

    void TypeVersion(Q4TCatalogEntry& e) {
        Text(e.typeVer);
        // An empty type version is not kept as such: the entry gets 1.0.0 instead.
        if (IsEmpty(e.typeVer)) e.typeVer = ZTString("1.0.0");
    }

    void Placement(Q4TCatalogEntry& e) {
        e.required = Flag();
        e.entryEditionPermitted = Flag();
        e.exportable = Flag();
        // The cache holds no value for exportPresent, so it is set only when the exportable flag
        // is.
        if (e.exportable) e.exportPresent = 1;
        e.reserveId = Number();
        e.reserveWait = Flag();
    }

    // The order of reads must follow WriteItemRecord field by field, as nothing in the file names
    // a field. The data list comes second here but last in a group.
    std::unique_ptr<Q4TCatalogItem> Item() {
        auto item = std::make_unique<Q4TCatalogItem>();
        Head(*item);
        Text(item->itemId);
        Text(item->name);
        Text(item->createdDate);
        Text(item->modifiedDate);
        Placement(*item);
        List<Q4TCatalogThumbnail>(*item);
        List<Q4TCatalogData>(*item);
        List<Q4TCatalogMetaData>(*item);
        List<Q4TCatalogZelData>(*item);
        List<Q4TCatalogDescription>(*item);
        return item;
    }

    std::unique_ptr<Q4TCatalogGroup> Group(int depth) {
        // Catalog starts at depth 1, so 256 nested groups are read and the next level fails. This
        // bounds the recursion on a damaged file.
        if (depth > kMaxGroupDepth) throw CacheFailure();
        auto group = std::make_unique<Q4TCatalogGroup>();
        Head(*group);
        Text(group->groupId);
        List<Q4TCatalogDescription>(*group);
        Text(group->name);
        Text(group->createdDate);
        Text(group->modifiedDate);
        Placement(*group);
        List<Q4TCatalogThumbnail>(*group);
        List<Q4TCatalogMetaData>(*group);
        List<Q4TCatalogZelData>(*group);
        List<Q4TCatalogData>(*group);
        // Subgroups are stored before items, so the order among each kind is kept but not how the
        // two were mixed. The count is read once, when the loop starts.
        for (int32_t i = Count(kMinGroupRecord); i > 0; --i) group->AddChild(Group(depth + 1).release());
        for (int32_t i = Count(kMinItemRecord); i > 0; --i) group->AddChild(Item().release());
        return group;
    }

    // Follows WriteCatalogRecord. Unlike groups and items, the catalog record has no parentUuid or
    // typeVer, so Head cannot be used for it.
    std::unique_ptr<Q4TCatalog> Catalog() {
        auto c = std::make_unique<Q4TCatalog>();
        Text(c->registeredAt);
        Text(c->ver);
        Text(c->uuid);
        Mods(*c);
        Text(c->contentId);
        Text(c->originContentId);
        Text(c->url);
        Text(c->userId);
        Tool(c->tool);
        Text(c->type);
        c->readonly = Flag();
        c->shareEdit = Flag();
        c->uploadable = Flag();
        c->licensed = Flag();
        c->entryEditionPermitted = Flag();
        Text(c->name);
        Text(c->createdDate);
        Text(c->modifiedDate);
        List<Q4TCatalogDescription>(*c);
        List<Q4TCatalogThumbnail>(*c);
        List<Q4TCatalogMetaData>(*c);
        List<Q4TCatalogZelData>(*c);
        for (int32_t i = Count(kMinGroupRecord); i > 0; --i) c->AddChild(Group(1).release());
        return c;
    }

    void Files(Q4TCatalogArchive& archive) {
        const int32_t n = Count(kMinFileEntry);
        if (n == 0) return;
        auto files = std::make_unique<Q4TCatalogFiles>();
        Text(files->registeredAt);
        for (int32_t i = 0; i < n; ++i) {
            ZTString id;
            SCatalogFileEntry entry;
            // Set before reading, because Text leaves its target alone when the stored text is
            // empty; such an entry keeps false.
            entry.encrypt = ZTString("false");
            entry.document = ZTString("false");
            Text(id);
            Text(entry.mime);
            Text(entry.encrypt);
            Text(entry.document);
            // Asked only after mime, encrypt and document have been read, so that the entry
            // answers as it did for the writer. It decides whether the stored paths have to be
            // turned back into local form.
            const bool asHeld = !entry.StoresSlashPaths();
            const int32_t paths = Count(kMinText);
            entry.paths.reserve(size_t(paths));
            for (int32_t p = 0; p < paths; ++p) {
                ZTString path = Text();
                if (asHeld) {
                    entry.paths.push_back(std::move(path));
                } else {
                    ZTString local;
                    SlashPathToLocal(local, path);
                    entry.paths.push_back(std::move(local));
                }
            }
            // If an id occurs twice, the later entry replaces the earlier one.
            files->entries[id] = std::move(entry);
        }
        archive.AddChild(files.release());
    }

private:
    // Returns a pointer into the reader's own bytes, without a copy and without a terminating
    // zero, so callers must use the size.
    std::pair<const uint8_t*, size_t> Raw() {
        Need(2);
        const size_t size = size_t(m_at[0]) | size_t(m_at[1]) << 8;
        m_at += 2;
        Need(int64_t(size));
        const uint8_t* bytes = m_at;
        m_at += size;
        return {bytes, size};
    }

    // The opening fields that item and group records share, in the order both writers use.
    void Head(Q4TCatalogEntry& e) {
        Text(e.registeredAt);
        Text(e.ver);
        Text(e.uuid);
        Text(e.parentUuid);
        Mods(e);
        Tool(e.tool);
        Text(e.type);
        TypeVersion(e);
        Text(e.userId);
    }

    const uint8_t* m_at;
    const uint8_t* m_end;
};

void DeleteCacheFile(const ZTString& path) {
    try {
        if (IsExistingFile(path)) DeleteFile(path);
    } catch (...) {
        // A cache another program holds stays; its stamp keeps it from standing for a newer document.
    }
}

uint64_t FileTimeValue(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The modification time of a closed file that no one else writes (a writer's own side file).
bool StampFile(const ZTString& path, uint64_t stamp) {
    // Asks only for the right to write attributes, as the content is not touched.
    HANDLE file = CreateFileW(ToSystemPath(path), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME written;
    written.dwLowDateTime = DWORD(stamp);
    written.dwHighDateTime = DWORD(stamp >> 32);
    // The two null arguments leave the creation and access times as they are.
    const bool set = SetFileTime(file, nullptr, nullptr, &written);
    // CloseHandle stands first so that the handle is closed even when setting the time failed.
    return CloseHandle(file) && set;
}

} // namespace

int32_t ZTCatalogData::WriteFileIdListRecord(ZTExportStream& out, const Q4TCatalogElement* list) {
    return Guarded([&] {
        const auto* ids = dynamic_cast<const Q4TCatalogFileID*>(list);
        // A null list, an element of another type and an empty list all become a count of 0.
        if (!ids || ids->fileRefs.empty()) {
            out.WriteInt32LE(0);
            return;
        }
        if (ids->fileRefs.size() > size_t(INT32_MAX)) throw CacheFailure();
        out.WriteInt32LE(int32_t(ids->fileRefs.size()));
        PutText(out, ids->registeredAt);
        for (const ZTString& id : ids->fileRefs) PutText(out, id);
    });
}

int32_t ZTCatalogData::WriteItemRecord(ZTExportStream& out, const Q4TCatalogElement* element) {
    return Guarded([&] {
        const auto* item = dynamic_cast<const Q4TCatalogItem*>(element);
        if (!item) throw CacheFailure();
        PutText(out, item->registeredAt);
        PutText(out, item->ver);
        PutText(out, item->uuid);
        PutText(out, item->parentUuid);
        PutMods(out, *item);
        PutTool(out, item->tool);
        PutText(out, item->type);
        PutText(out, item->typeVer);
        PutText(out, item->userId);
        PutText(out, item->itemId);
        PutText(out, item->name);
        PutText(out, item->createdDate);
        PutText(out, item->modifiedDate);
        PutFlag(out, item->required);
        PutFlag(out, item->entryEditionPermitted);
        PutFlag(out, item->exportable);
        out.WriteInt32LE(item->reserveId);
        PutFlag(out, item->reserveWait);
        for (const char* tag : {"thumbnail", "data", "metadata", "zeldata", "description"}) PutList(out, *item, tag);
    });
}

int32_t ZTCatalogData::WriteGroupRecord(ZTExportStream& out, const Q4TCatalogElement* element) {
    return Guarded([&] {
        const auto* group = dynamic_cast<const Q4TCatalogGroup*>(element);
        if (!group) throw CacheFailure();
        PutText(out, group->registeredAt);
        PutText(out, group->ver);
        PutText(out, group->uuid);
        PutText(out, group->parentUuid);
        PutMods(out, *group);
        PutTool(out, group->tool);
        PutText(out, group->type);
        PutText(out, group->typeVer);
        PutText(out, group->userId);
        PutText(out, group->groupId);
        PutList(out, *group, "description");
        PutText(out, group->name);
        PutText(out, group->createdDate);
        PutText(out, group->modifiedDate);
        PutFlag(out, group->required);
        PutFlag(out, group->entryEditionPermitted);
        PutFlag(out, group->exportable);
        out.WriteInt32LE(group->reserveId);
        PutFlag(out, group->reserveWait);
        for (const char* tag : {"thumbnail", "metadata", "zeldata", "data"}) PutList(out, *group, tag);
        // Recurses through PutChildren: a group that fails at any depth makes each writer above it
        // return 0.
        PutChildren(out, *group, u"group", WriteGroupRecord);
        PutChildren(out, *group, u"item", WriteItemRecord);
    });
}

int32_t ZTCatalogData::WriteCatalogRecord(ZTExportStream& out, const Q4TCatalogElement* element) {
    return Guarded([&] {
        const auto* c = dynamic_cast<const Q4TCatalog*>(element);
        if (!c) throw CacheFailure();
        PutText(out, c->registeredAt);
        PutText(out, c->ver);
        PutText(out, c->uuid);
        PutMods(out, *c);
        PutText(out, c->contentId);
        PutText(out, c->originContentId);
        PutText(out, c->url);
        PutText(out, c->userId);
        PutTool(out, c->tool);
        PutText(out, c->type);
        PutFlag(out, c->readonly);
        PutFlag(out, c->shareEdit);
        PutFlag(out, c->uploadable);
        PutFlag(out, c->licensed);
        PutFlag(out, c->entryEditionPermitted);
        PutText(out, c->name);
        PutText(out, c->createdDate);
        PutText(out, c->modifiedDate);
        for (const char* tag : {"description", "thumbnail", "metadata", "zeldata"}) PutList(out, *c, tag);
        PutChildren(out, *c, u"group", WriteGroupRecord);
    });
}

int32_t ZTCatalogData::WriteFilesRecord(ZTExportStream& out, const Q4TCatalogElement* element) {
    return Guarded([&] {
        const auto* files = dynamic_cast<const Q4TCatalogFiles*>(element);
        // A missing or empty table is a count of 0 alone, and reading it back creates no files
        // element.
        if (!files || files->entries.empty()) {
            out.WriteInt32LE(0);
            return;
        }
        if (files->entries.size() > size_t(INT32_MAX)) throw CacheFailure();
        out.WriteInt32LE(int32_t(files->entries.size()));
        PutText(out, files->registeredAt);
        for (const auto& [id, entry] : files->entries) {
            PutText(out, id);
            PutText(out, entry.mime);
            PutText(out, entry.encrypt);
            PutText(out, entry.document);
            if (entry.paths.size() > size_t(INT32_MAX)) throw CacheFailure();
            out.WriteInt32LE(int32_t(entry.paths.size()));
            // Paths of such an entry are stored with forward slashes and turned back by the
            // reader; the others are stored as held.
            const bool slashForm = entry.StoresSlashPaths();
            for (const ZTString& path : entry.paths) {
                if (!slashForm) {
                    PutText(out, path);
                    continue;
                }
                ZTString slash;
                LocalPathToSlash(slash, path);
                PutText(out, slash);
            }
        }
    });
}

uint64_t ZTCatalogData::CacheSourceStamp(const ZTString& path) noexcept {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // An empty path, a failed query and a folder all give 0, which ReadCache and WriteCache take
    // as no stamp.
    if (IsEmpty(path) || !GetFileAttributesExW(ToSystemPath(path), GetFileExInfoStandard, &data)) return 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    return FileTimeValue(data.ftLastWriteTime);
}

// Loads the whole file, checks its stamp, then builds a new archive, and only a complete one
// replaces the old root. A return of 0 leaves files as it was.
int32_t ZTCatalogData::ReadCache(Q4TCatalogFile& files, const ZTString& path, uint64_t sourceStamp) {
    std::vector<uint8_t> bytes;
    try {
        ZTFileStream in(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0u);
        const int64_t size = in.GetSize();
        if (size < 0 || size > kMaxCacheSize) throw CacheFailure();
        bytes.resize(size_t(size));
        // An empty file skips the read and then fails at the format text below, which deletes it.
        if (size > 0) in.Read(bytes.data(), int32_t(size));
    } catch (const CacheFailure&) {
        DeleteCacheFile(path);
        return 0;
    } catch (...) {
        // Held or replaced by another program just now: no cache this time, and it stays.
        return 0;
    }
    // Replaced while it was read: what was read may stand for another document.
    if (sourceStamp != 0 && CacheSourceStamp(path) != sourceStamp) return 0;
    try {
        CacheReader reader(bytes.data(), bytes.size());
        if (!reader.TextIs(kCacheFormat)) throw CacheFailure();
        auto archive = std::make_unique<Q4TCatalogArchive>();
        reader.Text(archive->registeredAt);
        reader.Text(archive->version);
        archive->AddChild(reader.Catalog().release());
        reader.Files(*archive);
        // Reached only after everything has been read. Nothing between this delete and the
        // assignment can throw, so the root does not keep a deleted pointer.
        delete files.roots[Q4TCatalogFile::kArchive];
        files.roots[Q4TCatalogFile::kArchive] = archive.release();
        return 1;
    } catch (...) {
        DeleteCacheFile(path);
        return 0;
    }
}

int32_t ZTCatalogData::WriteCache(Q4TCatalogFile& files, const ZTString& path, uint64_t sourceStamp) {
    try {
        const Q4TCatalogArchive* archive = files.GetArchive();
        const Q4TCatalogElement* catalog = archive ? archive->FindChildByTag(ZTString("catalog")) : nullptr;
        if (!catalog) return 0;
        // Written beside the place and moved in whole: a reader sees the old cache or the new one.
        ZTTemporaryFilePath side(path);
        if (IsEmpty(side.GetWritePath())) return 0;
        {
            // Opens an existing file, so the side file must already have been created along with
            // its path.
            auto file = std::make_shared<ZTFileStream>(side.GetWritePath(), ZTFileHandle::kOpenExisting,
                                                       ZTFileHandle::kWrite, 0u);
            ZTExportStream out(file);
            PutText(out, ZTString(kCacheFormat));
            PutText(out, archive->registeredAt);
            PutText(out, archive->version);
            if (WriteCatalogRecord(out, catalog) == 0) return 0;
            if (WriteFilesRecord(out, archive->FindChildByTag(ZTString("files"))) == 0) return 0;
            // Flushed here, and the stream and file close with the block. The stamp has to wait
            // for that, since a later write would change the modification time.
            out.Flush();
        }
        // Stamped before the commit, so the cache never stands in its place with a time of its
        // own. If stamping fails, the old cache stays.
        if (sourceStamp != 0 && !StampFile(side.GetWritePath(), sourceStamp)) return 0;
        side.Commit();
        // Hiding the file has its own try block because the cache is already in place: a failure
        // here does not change the result.
        try {
            SetFileHidden(path, true);
        } catch (...) {
            // Another program replaced or removed it at once: a cache shown is still a whole cache.
        }
        return 1;
    } catch (...) {
        // The side file goes with the writer; the place keeps what it held.
        return 0;
    }
}

} // namespace Zantor

// Saving a catalog's documents into its package folder, and deleting the caches that openings keep.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

namespace {

void DeleteIfFile(const ZTString& path) {
    try {
        if (IsExistingFile(path)) DeleteFile(path);
    } catch (...) {
    }
}

bool IsUncachedPart(const Q4TCatalogElement* e) {
    return HasTag(e, u"region") || HasTag(e, u"tags") || HasTag(e, u"dependents");
}

// Copies the uncached children of from that to has none of with the same tag.
void CopyUncachedParts(Q4TCatalogElement& to, const Q4TCatalogElement& from) {
    for (const Q4TCatalogElement* child : from.children)
        if (IsUncachedPart(child) && !to.FindChildByTag(child->tag)) to.AddChild(child->Clone());
}

template <class Visit>
void WalkEntries(Q4TCatalogElement* e, Visit&& visit) {
    for (Q4TCatalogElement* child : e->children) {
        if (!HasTag(child, u"group") && !HasTag(child, u"item")) continue;
        visit(child);
        WalkEntries(child, visit);
    }
}

} // namespace

// A document that is there but cannot be read, or is another than the cache stood for, leaves the archive
// as the cache gave it and answers false: what the cache left out is not given up. Without any document
// the cache is all that is stored.
bool ZTCatalogData::RestoreUncachedParts() {
    if (!openedFromCache) return true;
    const ZTString plain = JoinedPath(packageFolder, {"catalog.xml"});
    const ZTString zipped = JoinedPath(packageFolder, {"catalog.zip"});
    const bool plainThere = PathExists(plain);
    if (!plainThere && !PathExists(zipped)) {
        openedFromCache = 0;
        return true;
    }
    if (CacheSourceStamp(plainThere ? plain : zipped) != m_cacheSource) return false;
    Q4TCatalogFile stored;
    if (!stored.Load(Q4TCatalogFile::kArchive, plainThere ? plain : zipped, ZTString(), !plainThere)) return false;
    Q4TCatalog* own = GetCatalogElement();
    const Q4TCatalogArchive* archive = stored.GetArchive();
    const Q4TCatalogElement* storedCatalog = archive ? archive->FindChildByTag(ZTString("catalog")) : nullptr;
    if (!own || !storedCatalog) return false;
    CopyUncachedParts(*own, *storedCatalog);
    // A cache may hold no files table: the stored one stands for the records its entries name.
    Q4TCatalogElement* ownArchive = documents.GetArchive();
    const Q4TCatalogElement* storedFiles = archive->FindChildByTag(ZTString("files"));
    if (ownArchive && storedFiles && !ownArchive->FindChildByTag(ZTString("files")))
        ownArchive->AddChild(storedFiles->Clone());
    std::map<ZTString, const Q4TCatalogElement*, Q4TStringLess> byUuid;
    WalkEntries(const_cast<Q4TCatalogElement*>(storedCatalog), [&](Q4TCatalogElement* e) {
        byUuid.emplace(*e->OwnUuid(), e);
    });
    WalkEntries(own, [&](Q4TCatalogElement* e) {
        const auto found = byUuid.find(*e->OwnUuid());
        if (found != byUuid.end() && found->second->tag.GetView() == e->tag.GetView())
            CopyUncachedParts(*e, *found->second);
    });
    openedFromCache = 0;
    return true;
}

// The archive root when the whole catalog may be saved; a member opening holds a part of the tree only,
// which would replace the whole collection.
Q4TCatalogArchive* ZTCatalogData::WholeArchiveToSave() {
    if (memberMode) return nullptr;
    Q4TCatalogArchive* archive = documents.GetArchive();
    if (!archive || !archive->FindChildByTag(ZTString("catalog"))) return nullptr;
    return RestoreUncachedParts() ? archive : nullptr;
}

bool ZTCatalogData::Save() {
    const bool saved = SavePlain();
    SettleRemovedFiles(saved);
    return SettleHubFiles(saved);
}

bool ZTCatalogData::SavePacked() {
    const bool saved = SaveBothForms();
    SettleRemovedFiles(saved);
    return SettleHubFiles(saved);
}

namespace {

// The package file a record's path names; false for a path leading out of the package.
bool FileOfRecord(ZTString& file, const ZTString& recordPath, const ZTString& packageFolder) {
    try {
        ResolveRelativePathInside(file, recordPath, packageFolder);
        return true;
    } catch (const ZTFileException&) {
        return false;
    }
}

} // namespace

void ZTCatalogData::DeleteWithSave(const ZTString& recordPath, bool unlessNamed) {
    ZTString file;
    if (FileOfRecord(file, recordPath, packageFolder))
        (unlessNamed ? m_filesAfterSaveUnlessNamed : m_filesAfterSave).push_back(file);
}

void ZTCatalogData::KeepWithSave(const ZTString& recordPath) {
    ZTString file;
    if ((m_filesAfterSave.empty() && m_filesAfterSaveUnlessNamed.empty()) ||
        !FileOfRecord(file, recordPath, packageFolder))
        return;
    const auto same = [&](const ZTString& queued) { return IsSamePathText(queued, file); };
    std::erase_if(m_filesAfterSave, same);
    std::erase_if(m_filesAfterSaveUnlessNamed, same);
}

void ZTCatalogData::ForgetRemovedFiles() {
    m_filesAfterSave.clear();
    m_filesAfterSaveUnlessNamed.clear();
}

// A refused save keeps them queued: the edit that dropped them is still the catalog in memory, which a
// later save writes.
void ZTCatalogData::SettleRemovedFiles(bool saved) {
    if (!saved) return;
    std::vector<ZTString> removed, unlessNamed;
    removed.swap(m_filesAfterSave);
    unlessNamed.swap(m_filesAfterSaveUnlessNamed);
    // A file some record of the saved catalog still names, under any spelling, stays with it.
    std::vector<ZTString> named;
    const Q4TCatalogArchive* archive = documents.GetArchive();
    const auto* files = archive && !unlessNamed.empty()
                            ? dynamic_cast<const Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files")))
                            : nullptr;
    if (files)
        for (const auto& [id, entry] : files->entries)
            for (const ZTString& path : entry.paths) {
                ZTString file;
                if (FileOfRecord(file, path, packageFolder)) named.push_back(file);
            }
    for (const ZTString& file : unlessNamed)
        if (std::none_of(named.begin(), named.end(), [&](const ZTString& n) { return IsSamePathText(n, file); }))
            removed.push_back(file);
    for (const ZTString& file : removed) {
        // The delete follows links: one inside the package would lead it to a file outside.
        try {
            if (PassesNoLinkBelow(file, packageFolder) && IsExistingFile(file)) DeleteFile(file);
        } catch (const std::exception&) {
            continue;  // a file left is named by nothing
        }
    }
}

namespace {

// The stem of the hub edits' records in a package folder, and how many of them may stand at once.
constexpr std::string_view kHubEditStem = "hub-edit";
constexpr uint32_t kHubEditRecords = 64;

struct CloseAtExit {
    int fd;
    ~CloseAtExit() {
        if (fd >= 0) close(fd);
    }
};

// The old content at targetHost (still the file old) copied to a file of its own at keptRel in the package
// folderHost, synced and noted in record as that old content before it takes its name; errno EEXIST when
// the name is taken.
bool KeepCopy(ZTSideRecord& record, const std::string& folderHost, const std::string& targetHost, const struct stat& old,
              const std::string& keptRel, const std::string& rel, const struct stat& freshStat) {
    const size_t slash = keptRel.rfind('/');
    const std::string keptFolderHost =
        slash == std::string::npos ? folderHost : folderHost + "/" + keptRel.substr(0, slash);
    const std::string keptLeaf = slash == std::string::npos ? keptRel : keptRel.substr(slash + 1);
    const CloseAtExit source{open(targetHost.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    const CloseAtExit folder{open(keptFolderHost.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat opened;
    if (source.fd < 0 || folder.fd < 0 || fstat(source.fd, &opened) != 0 || opened.st_dev != old.st_dev ||
        opened.st_ino != old.st_ino) {
        errno = EIO;
        return false;
    }
    const int made = CreateReadyFile(folder.fd, keptLeaf, old.st_mode & 07777, [&](int fd) {
        char buffer[65536];
        for (off_t at = 0;;) {
            const ssize_t n = pread(source.fd, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = write(fd, buffer + done, size_t(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return false;
                done += w;
            }
            at += n;
        }
        // Put back, it stands as the old document did, its last change too (which the caches are stamped with).
        const struct timespec times[2] = {old.st_atim, old.st_mtim};
        struct stat copy;
        return fchmod(fd, old.st_mode & 07777) == 0 && futimens(fd, times) == 0 && fsync(fd) == 0 &&
               fstat(fd, &copy) == 0 &&
               record.NoteKept(copy, keptRel, rel, freshStat);
    });
    if (made < 0) return false;
    close(made);
    return true;
}

} // namespace

void ZTCatalogData::OpenEditRecord() {
    if (m_hubRecord) return;
    const std::string folderHost = w32c::ToUnixPath(packageFolder.GetView(), true);
    const CloseAtExit folder{open(folderHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0) throw ZTFileException(301, __FILE__, __LINE__, "package folder not opened", packageFolder);
    auto record = std::make_unique<ZTSideRecord>();
    const std::string stem = SideFileStem(kHubEditStem);
    bool made = false;
    for (uint32_t n = 0; n < kHubEditRecords && !made; ++n) {
        made = record->Create(folder.fd, SideRecordName(stem, n));
        if (!made && errno != EEXIST) break;
    }
    if (!made) throw ZTFileException(103, __FILE__, __LINE__, "no record of the edit", packageFolder);
    m_hubRecord = std::move(record);
}

bool ZTCatalogData::WriteHubFile(Q4TCatalogElement* hub, const ZTString& target) {
    const std::string folderHost = w32c::ToUnixPath(packageFolder.GetView(), true);
    const std::string targetHost = w32c::ToUnixPath(target.GetView(), true);
    if (folderHost.empty() || targetHost.size() <= folderHost.size() + 1 ||
        targetHost.compare(0, folderHost.size(), folderHost) != 0 || targetHost[folderHost.size()] != '/')
        throw ZTFileException(303, __FILE__, __LINE__, "hub data outside the package", target);
    const std::string rel = targetHost.substr(folderHost.size() + 1);
    OpenEditRecord();
    return documents.Save(hub, target, false, false, false,
                          [&](const ZTString& written) { return KeepForHubEdit(rel, written); });
}

// Noted before written takes the place of the package file rel: the old content under a second name of its
// own, or, where there was none, the new file as one the edit added.
bool ZTCatalogData::KeepForHubEdit(const std::string& rel, const ZTString& written) {
    const std::string folderHost = w32c::ToUnixPath(packageFolder.GetView(), true);
    const std::string targetHost = folderHost + "/" + rel;
    const size_t slash = rel.rfind('/');
    const std::string leaf = slash == std::string::npos ? rel : rel.substr(slash + 1);
    const std::string keptFolder = slash == std::string::npos ? std::string() : rel.substr(0, slash + 1);
    const std::string keptStem = SideFileStem(leaf + ".kept");
    const CloseAtExit fresh{open(w32c::ToUnixPath(written.GetView(), true).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat freshStat, old;
    if (fresh.fd < 0 || fstat(fresh.fd, &freshStat) != 0) return false;
    if (lstat(targetHost.c_str(), &old) != 0) return errno == ENOENT && m_hubRecord->NoteAdded(freshStat, rel, fresh.fd);
    if (!S_ISREG(old.st_mode)) return false;
    // Where the file system gives no second name (a FAT stick, some network shares), a copy keeps the old content.
    bool copied = false;
    for (uint32_t n = 0; n < kHubEditRecords; ++n) {
        const std::string keptRel = keptFolder + SideFileName(keptStem, n);
        const std::string keptHost = folderHost + "/" + keptRel;
        struct stat standing;
        if (lstat(keptHost.c_str(), &standing) == 0) continue;
        if (!copied) {
            if (!m_hubRecord->NoteKept(old, keptRel, rel, freshStat)) return false;
            if (w32c::LinkHostFile(AT_FDCWD, targetHost.c_str(), AT_FDCWD, keptHost.c_str())) return true;
            if (errno == EEXIST) continue;
            copied = true;
        }
        if (KeepCopy(*m_hubRecord, folderHost, targetHost, old, keptRel, rel, freshStat)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}


// Each document a save writes is kept as a hub file is, so that a save refused or killed part-way puts every
// one back; its last one in place commits the save (another writer's there does not).
bool ZTCatalogData::NoteHubCommit(const char* rel, const ZTString& written, bool last) {
    if (!KeepForHubEdit(rel, written)) return false;
    if (!last) return true;
    const CloseAtExit file{open(w32c::ToUnixPath(written.GetView(), true).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    return m_hubRecord->NoteCommitWhenPlaced(rel, file.fd);
}

bool ZTCatalogData::SettleHubFiles(bool saved) {
    std::unique_ptr<ZTSideRecord> record = std::move(m_hubRecord);
    if (!record) return saved;
    // A file that cannot be put back leaves the others to be; the save has failed and says so either way.
    if (saved) record->Finish();
    else record->RollBack();
    return saved;
}

// The caches go before the first document is written, so that none that an opening made from the
// older documents can stand beside newer ones, and again after the last.
bool ZTCatalogData::SavePlain() {
    try {
        Q4TCatalogArchive* archive = WholeArchiveToSave();
        if (!archive) return false;
        OpenEditRecord();
        RunCatalogSaveStep("delete caches");
        DeleteCaches();
        RunCatalogSaveStep("write catalog.xml");
        if (!documents.Save(archive, JoinedPath(packageFolder, {"catalog.xml"}), false, false, false,
                            [this](const ZTString& written) { return NoteHubCommit("catalog.xml", written, false); }))
            return false;
        RunCatalogSaveStep("write info.xml");
        Q4TCatalogElement* infoList = documents.roots[Q4TCatalogFile::kInfoList];
        if (!infoList ||
            !documents.Save(infoList, JoinedPath(packageFolder, {"info.xml"}), false, false, false,
                            [this](const ZTString& written) { return NoteHubCommit("info.xml", written, true); }))
            return false;
        RunCatalogSaveStep("delete caches again");
        DeleteCaches();
        return true;
    } catch (...) {
        return false;
    }
}

// Each plain document is written before its packed form, which leaves it in place: the plain one is
// never absent, so an opening never falls back on a cache for want of it.
bool ZTCatalogData::SaveBothForms() {
    try {
        Q4TCatalogArchive* archive = WholeArchiveToSave();
        if (!archive) return false;
        OpenEditRecord();
        RunCatalogSaveStep("delete caches");
        DeleteCaches();
        const ZTString catalogPath = JoinedPath(packageFolder, {"catalog.xml"});
        RunCatalogSaveStep("write catalog.xml");
        const auto kept = [this](const char* rel, bool last) {
            return [this, rel, last](const ZTString& written) { return NoteHubCommit(rel, written, last); };
        };
        if (!documents.Save(archive, catalogPath, false, false, false, kept("catalog.xml", false))) return false;
        RunCatalogSaveStep("write catalog.zip");
        if (!documents.Save(archive, catalogPath, true, true, true, kept("catalog.zip", false))) return false;
        Q4TCatalogElement* infoList = documents.roots[Q4TCatalogFile::kInfoList];
        const ZTString infoPath = JoinedPath(packageFolder, {"info.xml"});
        RunCatalogSaveStep("write info.xml");
        if (!infoList || !documents.Save(infoList, infoPath, false, false, false, kept("info.xml", false))) return false;
        RunCatalogSaveStep("write info.zip");
        if (!documents.Save(infoList, infoPath, true, true, true, kept("info.zip", true))) return false;
        RunCatalogSaveStep("delete caches again");
        DeleteCaches();
        return true;
    } catch (...) {
        return false;
    }
}

void ZTCatalogData::DeleteCaches() {
    try {
        if (!PathExists(packageFolder)) return;
        if (!IsTypeCatalog()) {
            DeleteIfFile(JoinedPath(packageFolder, {"catalogMaterial.cac"}));
            return;
        }
        DeleteIfFile(JoinedPath(packageFolder, {"catalog.cac"}));
        auto members = std::make_shared<ZTStringList>();
        if (!ListItemFolders(members, 0)) return;
        for (const auto& uuid : *members) {
            if (!uuid || IsEmpty(*uuid)) continue;
            try {
                const ZTString memberFolder = JoinInside(packageFolder, *uuid);
                const ZTString cache = JoinedPath(memberFolder, {"catalogMaterial.cac"});
                // The delete follows links: a member folder that is one would lead it outside the package.
                if (PathExists(memberFolder) && PassesNoLinkBelow(cache, packageFolder)) DeleteIfFile(cache);
            } catch (...) {
            }
        }
    } catch (...) {
    }
}

} // namespace Zantor

#include "framework/library/catalog/ZTFilesArchive.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <istream>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/ZTFileStreamBuffer.h"
#include "framework/library/q4t/TarArchive.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/TreeCarriage.h"

namespace Zantor {

namespace {

constexpr const char* kArchiveUser = "compress";

// Reports of one archive writing; the two public writers differ only here.
struct ArchiveReporter {
    virtual ~ArchiveReporter() = default;
    virtual void Begin(int64_t total) = 0;
    // Before the entry is resolved; false cancels.
    virtual bool BeforeEntry(int64_t index, int64_t total) = 0;
    // Just before the entry's file is added; false cancels.
    virtual bool BeforeAdd() = 0;
    virtual void End() = 0;
};

// Separators become "/" before the text is converted, so that a byte 0x5C ending a double-byte character
// stays as it is. A name the code page cannot spell is kept in UTF-8 instead of its best fit.
Q4T::TarArchive::SFile ArchiveEntry(const ZTString& relative, const ZTString& path) {
    std::u16string slashed(relative.GetView());
    std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
    // The package-relative form ".\name" is stored as "name".
    if (relative.GetView().find(u".\\") != std::u16string_view::npos)
        slashed.erase(0, std::min<size_t>(2, slashed.size()));
    const ZTString text{std::u16string_view(slashed)};
    Q4T::TarArchive::SFile entry;
    entry.mode = ArchiveFileMode(path);
    entry.time = int64_t(std::time(nullptr));
    StringToStdString(entry.name, text);
    ZTString back;
    StdStringToString(back, entry.name);
    if (back.GetView() != text.GetView()) {
        ZTData utf8;
        StringToUTF8(utf8, text);
        entry.name.assign(reinterpret_cast<const char*>(utf8.GetBytes()), size_t(utf8.GetSize()));
        entry.nameIsUtf8 = true;
    }
    return entry;
}

int32_t WriteArchive(const ZTString& archivePath, const ZTStringList& entries, const ZTString& baseFolder,
                     ArchiveReporter& reporter) {
    const int64_t total = int64_t(entries.size());
    reporter.Begin(total);
    std::optional<ZTFileStream> file;
    try {
        file.emplace(archivePath, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0u);
        file->SetSize(0);
    } catch (...) {
        reporter.End();
        return 0;
    }
    ZTFileStreamBuffer buffer(*file);
    std::ostream archive(&buffer);
    Q4T::TarArchive tar;
    tar.SetNamesUseSlashes(true);
    std::vector<ZTString> added;
    for (int64_t i = 0; i < total; ++i) {
        if (!reporter.BeforeEntry(i + 1, total)) return 2;
        const ZTString& relative = entries[size_t(i)] ? *entries[size_t(i)] : ZTString();
        // Catalogs name the entries: one leading out of the folder is no file of it and fails the archive.
        ZTString path;
        ResolveRelativePathInside(path, relative, baseFolder);
        if (PathExists(path) && IsFolder(path)) continue;
        bool seen = false;
        for (const ZTString& a : added) seen |= a.GetView() == path.GetView();
        if (seen) continue;
        added.push_back(path);
        const Q4T::TarArchive::SFile entry = ArchiveEntry(relative, path);
        if (!reporter.BeforeAdd()) return 2;
        ZTFileStream contentFile(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0u);
        ZTFileStreamBuffer contentBuffer(contentFile);
        std::istream content(&contentBuffer);
        if (!tar.AddFile(kArchiveUser, entry, content, archive)) return 0;
    }
    if (!tar.Finish(archive) || !archive.flush()) return 0;
    reporter.End();
    return 1;
}

struct FunctionReporter : ArchiveReporter {
    FunctionReporter(const ZTFilesArchiveProgress& f, int32_t c1, int32_t c2) : function(f), context1(c1), context2(c2) {}
    void Begin(int64_t total) override { function(1, 0, total, context1, context2); }
    bool BeforeEntry(int64_t index, int64_t total) override { return function(2, index, total, context1, context2); }
    bool BeforeAdd() override { return true; }
    void End() override { function(3, 0, total, context1, context2); }

    const ZTFilesArchiveProgress& function;
    int32_t context1, context2;
    int64_t total = 0;
};

struct ProgressReporter : ArchiveReporter {
    explicit ProgressReporter(std::shared_ptr<ZTProgress> p) : progress(std::move(p)) {}
    void Begin(int64_t total) override { ProgressSetRange(progress, total); }
    bool BeforeEntry(int64_t index, int64_t) override {
        ProgressSetPosition(progress, index);
        return true;
    }
    bool BeforeAdd() override {
        ProgressUpdate(progress);
        return !ProgressIsCancelled(progress);
    }
    void End() override {}

    std::shared_ptr<ZTProgress> progress;
};

bool HasAttribute(const ZTString& path, DWORD bit, DWORD& attributes) {
    attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.GetBuffer()));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & bit);
}

// The components of an archive name that may be unpacked: no root, drive or stream, no "..", no empty
// component, no NUL, no device name (a file of that name is one no folder listing shows). Empty when the
// name is refused. The name is split after its conversion, where a byte 0x5C ending a double-byte
// character is no separator.
std::vector<ZTString> SafeComponents(const ZTString& name) {
    const std::u16string_view text = name.GetView();
    if (text.empty() || text.find(u'\0') != text.npos || text.find(u':') != text.npos) return {};
    std::vector<ZTString> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(u'\\', start);
        const std::u16string_view part = text.substr(start, end == text.npos ? text.npos : end - start);
        if (part.empty() || part == u".." || w32c::IsDeviceName(part)) return {};
        if (part != u".") parts.emplace_back(part);
        if (end == text.npos) break;
        start = end + 1;
    }
    return parts;
}

// Creates the folders down to the target's, each a real folder and no link; the target path, or nothing
// when the entry must not be written.
std::optional<ZTString> PrepareTarget(const ZTString& destination, const std::string& archiveName, bool utf8) {
    ZTString name;
    if (utf8) UTF8ToString(name, archiveName.data(), int32_t(archiveName.size()));
    else StdStringToString(name, archiveName);
    const std::vector<ZTString> parts = SafeComponents(name);
    if (parts.empty()) return std::nullopt;
    ZTString relative(".");
    for (const ZTString& part : parts) AppendPath(relative, part);
    ZTString inside;
    try {
        ResolveRelativePathInside(inside, relative, destination);
    } catch (...) {
        return std::nullopt;
    }
    ZTString path = destination;
    for (size_t i = 0; i < parts.size(); ++i) {
        AppendPath(path, parts[i]);
        DWORD attributes = 0;
        if (HasAttribute(path, FILE_ATTRIBUTE_REPARSE_POINT, attributes)) return std::nullopt;
        const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
        const bool folder = exists && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        if (i + 1 == parts.size()) return folder ? std::nullopt : std::optional<ZTString>(path);
        if (exists && !folder) return std::nullopt;
        // A folder the system refuses (a name with a character it forbids) costs this entry only.
        if (!exists) {
            try {
                CreateFolder(path);
            } catch (const ZTException&) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// A new regular file at the path; an existing file there is removed first so that nothing it pointed
// at is written.
std::unique_ptr<ZTFileStream> CreateTargetFile(const ZTString& path) {
    try {
        if (PathExists(path) && DeleteFile(path) != kPathRemoved) return nullptr;
        return std::make_unique<ZTFileStream>(path, ZTFileHandle::kCreateNew, ZTFileHandle::kWrite, 0u);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

uint32_t ArchiveFileMode(const ZTString& path) {
    constexpr uint32_t kMost = Q4T::TarArchive::kDefaultMode;
    struct stat status {};
    const std::string unixPath = w32c::ToUnixPath(path.GetView(), false);
    if (unixPath.empty() || stat(unixPath.c_str(), &status) != 0) return kMost;
    return uint32_t(status.st_mode) & kMost;
}

int32_t WriteFilesArchive(const ZTString& archivePath, std::shared_ptr<const ZTStringList> entries,
                          const ZTString& baseFolder, int32_t context1, int32_t context2,
                          const ZTFilesArchiveProgress& progressFunction) {
    try {
        FunctionReporter reporter(progressFunction, context1, context2);
        reporter.total = entries ? int64_t(entries->size()) : 0;
        return WriteArchive(archivePath, entries ? *entries : ZTStringList(), baseFolder, reporter);
    } catch (...) {
        return 0;
    }
}

int32_t WriteFilesArchiveWithProgress(const ZTString& archivePath, std::shared_ptr<const ZTStringList> entries,
                                      const ZTString& baseFolder, std::shared_ptr<ZTProgress> progress) {
    try {
        ProgressReporter reporter(std::move(progress));
        return WriteArchive(archivePath, entries ? *entries : ZTStringList(), baseFolder, reporter);
    } catch (...) {
        return 0;
    }
}

int32_t ExtractFilesArchive(std::shared_ptr<ZTStringList> written, const ZTString& destinationFolder,
                            const ZTString& archivePath, std::shared_ptr<ZTProgress> progress, int64_t* skipped) {
    if (skipped) *skipped = 0;
    // A caller that does not count what was left out is not told success for an unpacking that left out
    // an entry.
    bool leftOut = false;
    const auto skip = [&] {
        leftOut = true;
        if (skipped) ++*skipped;
    };
    try {
        CreateFolderTree(destinationFolder);
        ZTFileStream archiveFile(archivePath, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0u);
        ZTFileStreamBuffer archiveBuffer(archiveFile);
        std::istream archive(&archiveBuffer);
        Q4T::TarArchive tar;
        // The files written, by the key a case-blind place files them under: two names the code page reads
        // alike, or that fold alike, would have the later replace the earlier unseen.
        std::set<std::u16string> landed;
        for (;;) {
            std::string name;
            unsigned size = 0;
            const int kind = tar.ReadNextEntry(archive, name, size);
            if (kind == 2) continue;
            if (kind == 0) return leftOut && !skipped ? 0 : 1;
            if (kind != 1) return 0;
            std::optional<ZTString> target = PrepareTarget(destinationFolder, name, tar.NameIsUtf8());
            if (target && !landed.insert(w32c::CarriedNameKey(target->GetView())).second) target.reset();
            if (!target) {
                skip();
                tar.SkipEntry(archive, size);
                continue;
            }
            ProgressUpdate(progress);
            // A stop (the hub closing) ends the unpacking as a cancel does.
            if (ProgressIsCancelled(progress) || ProgressIsStopRequested(progress)) return 2;
            std::unique_ptr<ZTFileStream> file = CreateTargetFile(*target);
            if (!file) {
                skip();
                tar.SkipEntry(archive, size);
                continue;
            }
            bool complete;
            {
                ZTFileStreamBuffer outBuffer(*file);
                std::ostream out(&outBuffer);
                complete = tar.ExtractEntry(archive, out, size) == 1 && out.flush();
            }
            file.reset();
            if (!complete) {
                DeleteFile(*target);
                return 0;
            }
            if (written) written->push_back(std::make_shared<ZTString>(*target));
        }
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor

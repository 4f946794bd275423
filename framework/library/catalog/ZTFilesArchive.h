#pragma once
// Files archives: the ustar archive of the files of a package folder under their package-relative paths,
// written from a list of paths and unpacked into a folder.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTProgress;

// (phase, index, total, first context, second context): phase 1 before the work, 2 before each entry
// (1-based index; false cancels), 3 after the work.
using ZTFilesArchiveProgress = std::function<bool(int32_t, int64_t, int64_t, int32_t, int32_t)>;

// 1 written, 2 cancelled, 0 failed (the archive file cannot be created, an entry cannot be read, or the
// progress function is empty). A partly written archive stays for the caller.
int32_t WriteFilesArchive(const ZTString& archivePath, std::shared_ptr<const ZTStringList> entries,
                          const ZTString& baseFolder, int32_t context1, int32_t context2,
                          const ZTFilesArchiveProgress& progressFunction);
int32_t WriteFilesArchiveWithProgress(const ZTString& archivePath, std::shared_ptr<const ZTStringList> entries,
                                      const ZTString& baseFolder, std::shared_ptr<ZTProgress> progress);

// The mode an archive stores for a regular file: its own permission bits, 0644 at most, so that no other
// tool unpacks it writable by others or runnable; 0644 when they cannot be read.
uint32_t ArchiveFileMode(const ZTString& path);

// Unpacks every regular file whose name stays inside the destination, creating only folders and regular
// files and never writing through a link. 1 when the end of the archive was reached, 2 when cancelled,
// 0 when the archive cannot be opened, is damaged or cut short, or a failure was thrown, and, without
// skipped, when a regular file was left out. The full path of each file written is appended to written
// when given; skipped, when given, counts the regular files left out (a name refused, a second name that
// folds like an earlier one, or a target that cannot be made).
int32_t ExtractFilesArchive(std::shared_ptr<ZTStringList> written, const ZTString& destinationFolder,
                            const ZTString& archivePath, std::shared_ptr<ZTProgress> progress,
                            int64_t* skipped = nullptr);

} // namespace Zantor

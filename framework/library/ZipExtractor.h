#pragma once
// Zip archive extraction into a folder. Entry names never leave the folder: absolute, drive and share
// names, ".." parts and names through links are skipped, links are neither created nor followed, and
// entry counts, sizes and compression ratios are capped; damaged or oversized data, and an entry whose name
// the folder cannot hold, fail the extraction.
#include <cstdint>
#include <functional>
#include <string_view>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

// 0 when the archive cannot be opened (missing, not a zip archive), else 1. Each entry is
// written beside its file and put in its place only whole. Damaged entries, a CRC mismatch, a broken
// cap or a name the folder cannot hold (too long, a device's, a control character) throw ZTException
// code 1, leaving every file as it was and removing the files and folders the extraction made; a
// destination file that cannot be opened throws ZTFileException. What an extraction killed meanwhile
// kept or left beside a folder's files is rolled back when an extraction first reaches that folder.
int ExtractZip(const ZTString& destinationFolder, const ZTString& archivePath);
// The same; paths receives the destination folder when it did not exist yet, then the path of every
// entry extracted, in archive order.
int ExtractZipCollect(const ZTString& destinationFolder, const ZTString& archivePath, ZTStringList& paths);
// Called before each entry with the entries walked and the archive's count; false stops the extraction.
using ZipEntryStep = std::function<bool(uint64_t done, uint64_t count)>;
// As ExtractZip, the step asked before each entry; 2 when it stopped the extraction, which then leaves
// nothing it made.
int ExtractZipStepwise(const ZTString& destinationFolder, const ZTString& archivePath, const ZipEntryStep& step);

// Turns an entry name into a path under the folder in path, creating the folders on the way. 1 when
// the name gave a path, 0 when it is skipped; isFolder (when given) tells whether the name ended in "/".
int MakeZipEntryPath(ZTString& path, std::string_view name, int32_t* isFolder);
// Creates the folder with its parents when nothing is there; 0 when that fails.
int EnsureFolder(const ZTString& path);

// Caps of one extraction.
struct SZipExtractLimits {
    uint32_t maxEntries = 100000;
    int64_t maxEntrySize = (int64_t(1) << 32) - 1;
    int64_t maxTotalSize = int64_t(8) << 30;
    // Uncompressed bytes per compressed byte, checked once an entry passes ratioFloor bytes.
    int64_t maxRatio = 1000;
    int64_t ratioFloor = int64_t(1) << 20;
};
SZipExtractLimits GetZipExtractLimits();
void SetZipExtractLimits(const SZipExtractLimits& limits);
// Called before each call of an extraction that changes the disk, with its kind ("note", "folder", ...);
// null for none.
void SetZipExtractStepHookForTests(void (*hook)(const char* step));
// Tests: runs whileHeld(context) holding the lock of the caps.
void HoldZipExtractLimitsForTests(void (*whileHeld)(void* context), void* context);

// The file functions handed to the unzip library (its 32-bit table); the stream is the library's handle.
void* ZipFileOpen(void* opaque, const char* name, int mode);
unsigned long ZipFileRead(void* opaque, void* stream, void* buffer, unsigned long size);
unsigned long ZipFileWrite(void* opaque, void* stream, const void* buffer, unsigned long size);
long ZipFileTell(void* opaque, void* stream);
long ZipFileSeek(void* opaque, void* stream, unsigned long offset, int origin);
int ZipFileClose(void* opaque, void* stream);
int ZipFileTestError(void* opaque, void* stream);

// Hands the zip entry points to the foundation's wrappers (also done when this library is linked in).
void InstallZipServices();

} // namespace Zantor

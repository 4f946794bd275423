/*
 * Wraps one Win32 file handle from CreateFileW to CloseHandle and builds two whole-file helpers on
 * it. The constructor turns the mode and flag values into system ones and throws if the open is
 * refused; after that the members report failure by their results. They test IsOpen first, so a
 * call after Close does no harm. ReadFileContent turns those results back into exceptions, while
 * GetFileProductVersion works from a path through the version functions and uses no handle of this
 * class.
 */
#include "framework/foundation/ZTFileHandle.h"

#include <algorithm>
#include <climits>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/VersionInfo.h"

namespace Zantor {

// Defined here, so the header needs no system types.
struct ZTFileHandle::SPlatformFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool flushOnClose = false;
};

namespace {

bool Writes(int32_t accessMode) {
    return accessMode == ZTFileHandle::kWrite || accessMode == ZTFileHandle::kReadWrite ||
           accessMode == ZTFileHandle::kReadWriteReplaceable;
}

} // namespace

bool ZTFileHandle::IsOpen() const noexcept {
    return m_file && m_file->handle != INVALID_HANDLE_VALUE && m_file->handle != nullptr;
}

ZTFileHandle::ZTFileHandle(const ZTString& path, int32_t creationMode, int32_t accessMode, uint32_t attributeFlags)
    : m_path(path), m_creationMode(creationMode), m_accessMode(accessMode), m_attributeFlags(attributeFlags) {
    auto file = std::make_unique<SPlatformFile>();
    DWORD disposition = OPEN_ALWAYS;
    if (creationMode == kCreateNew) disposition = CREATE_NEW;
    if (creationMode == kOpenExisting) disposition = OPEN_EXISTING;
    DWORD access = 0, share = 0;
    switch (accessMode) {
    case kRead:
    case kReadShared:
        access = GENERIC_READ;
        share = FILE_SHARE_READ;
        break;
    case kWrite: access = GENERIC_WRITE; break;
    case kReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    case kReadWriteReplaceable:
        access = GENERIC_READ | GENERIC_WRITE;
        // Others may rename or delete the file while it is open, but not open it for reading or
        // writing.
        share = FILE_SHARE_DELETE;
        break;
    default: break;
    }
    // Windows ignores this value once another attribute joins it, so it can stay as the base. The
    // hidden and read-only attributes matter only when the call creates the file.
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (attributeFlags & kHidden) flags |= FILE_ATTRIBUTE_HIDDEN;
    if (attributeFlags & kReadOnly) flags |= FILE_ATTRIBUTE_READONLY;
    if (attributeFlags & kRandomAccess) flags |= FILE_FLAG_RANDOM_ACCESS;
    if (attributeFlags & kDeleteOnClose) flags |= FILE_FLAG_DELETE_ON_CLOSE;
    file->handle = CreateFileW(ToSystemPath(path), access, share, nullptr, disposition, flags, nullptr);
    // m_file is still unset and there is no valid handle, so the throw leaves nothing to close.
    if (file->handle == INVALID_HANDLE_VALUE) throw ZTFileException(103, "", 0, "", path);
    file->flushOnClose = Writes(accessMode) && (attributeFlags & kFlushOnClose) && !(attributeFlags & kDeleteOnClose);
    m_file = std::move(file);
}

ZTFileHandle::~ZTFileHandle() { (void)Close(); }

bool ZTFileHandle::Close() {
    if (!IsOpen()) return true;
    // A failed flush does not stop the close below; either failure makes the result false.
    bool ok = !m_file->flushOnClose || FlushFileBuffers(m_file->handle);
    ok = CloseHandle(m_file->handle) && ok;
    // Marked closed even if CloseHandle failed, so the handle is never closed twice and a second
    // Close returns true.
    m_file->handle = INVALID_HANDLE_VALUE;
    return ok;
}

int32_t ZTFileHandle::Write(const void* bytes, int32_t count) {
    if (count <= 0 || !IsOpen()) return 0;
    DWORD written = 0;
    if (!WriteFile(m_file->handle, bytes, DWORD(count), &written, nullptr)) return 0;
    return static_cast<int32_t>(written);
}

int32_t ZTFileHandle::Read(void* buffer, int32_t count) {
    if (count <= 0 || !IsOpen()) return 0;
    DWORD read = 0;
    if (!ReadFile(m_file->handle, buffer, DWORD(count), &read, nullptr)) return 0;
    return static_cast<int32_t>(read);
}

bool ZTFileHandle::Seek(int64_t offset, int32_t origin) {
    if (!IsOpen()) return false;
    const DWORD method = origin == 0 ? FILE_BEGIN : origin == 2 ? FILE_END : FILE_CURRENT;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return SetFilePointerEx(m_file->handle, distance, nullptr, method) != 0;
}

uint64_t ZTFileHandle::GetPosition() const {
    if (!IsOpen()) return 0;
    LARGE_INTEGER zero, position;
    zero.QuadPart = 0;
    // A move by 0 from the current position changes nothing and reports where the file stands.
    if (!SetFilePointerEx(m_file->handle, zero, &position, FILE_CURRENT)) return 0;
    return uint64_t(position.QuadPart);
}

bool ZTFileHandle::SetSize(int64_t size) {
    if (!IsOpen()) return false;
    LARGE_INTEGER zero, position, end;
    zero.QuadPart = 0;
    // SetEndOfFile acts at the file position, so the position is saved, moved to the new end and
    // then put back, even when SetEndOfFile failed. With position 500 and size 100, the file ends
    // at 100 and the position is 500 again.
    if (!SetFilePointerEx(m_file->handle, zero, &position, FILE_CURRENT)) return false;
    end.QuadPart = size;
    if (!SetFilePointerEx(m_file->handle, end, nullptr, FILE_BEGIN)) return false;
    const bool done = SetEndOfFile(m_file->handle) != 0;
    if (!SetFilePointerEx(m_file->handle, position, nullptr, FILE_BEGIN)) return false;
    return done;
}

uint64_t ZTFileHandle::GetSize() const {
    if (!IsOpen()) return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file->handle, &size)) return 0;
    return uint64_t(size.QuadPart);
}

void ReadFileContent(ZTData& out, ZTFileHandle& file, int64_t limit) {
    // Keeps the accepted size within int32_t for the cast below. A negative limit acts as 0.
    limit = std::min<int64_t>(limit, INT32_MAX);
    const uint64_t size = file.GetSize();
    if (size > uint64_t(std::max<int64_t>(limit, 0)) || !file.Seek(0, 0))
        throw ZTFileException(100, "", 0, "", file.GetPath());
    // Filled aside and moved to out at the end, so a failed read leaves out as it was.
    ZTData data;
    const int32_t count = int32_t(size);
    uint8_t* bytes = data.SetSize(count);
    // One read may give less than asked for a large file; none may give less than the file holds.
    for (int32_t done = 0; done < count;) {
        const int32_t n = file.Read(bytes + done, count - done);
        // Read gives 0 on an error, or at the end of a file that shrank after GetSize; going on
        // would loop forever.
        if (n <= 0) throw ZTFileException(100, "", 0, "", file.GetPath());
        done += n;
    }
    out = std::move(data);
}

void ReadFileContent(ZTData& out, const ZTString& path, int64_t limit) {
    ZTFileHandle file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    ReadFileContent(out, file, limit);
}

// The pointers from VerQueryValueW lead into block, so block must live until the text is copied to
// out.
bool GetFileProductVersion(ZTString& out, const ZTString& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(ToSystemPath(path), &ignored);
    if (size == 0 || size > 0x7FFFFFFF) return false;
    ZTData block;
    block.SetSize(static_cast<int32_t>(size));
    if (!GetFileVersionInfoW(ToSystemPath(path), 0, size, block.GetWritableBytes())) return false;
    LPVOID found = nullptr;
    UINT length = 0;
    // The table holds pairs of 16-bit language and code page. Four bytes make one pair, and only
    // the first pair is used.
    if (!VerQueryValueW(block.GetBytes(), u"\\VarFileInfo\\Translation", &found, &length) || !found || length < 4)
        return false;
    const auto* translation = static_cast<const WORD*>(found);
    ZTString query;
    // Language 0x0409 with code page 0x04B0 asks for "\StringFileInfo\040904b0\ProductVersion".
    ZTString::Format(query, ZTString("\\StringFileInfo\\%04x%04x\\ProductVersion"), uint32_t(translation[0]),
                     uint32_t(translation[1]));
    found = nullptr;
    length = 0;
    if (!VerQueryValueW(block.GetBytes(), query.GetBuffer(), &found, &length) || !found) return false;
    const auto* units = static_cast<const WCHAR*>(found);
    UINT count = 0;
    while (count < length && units[count] != 0) ++count;
    // The count stops before the terminator, so out holds the text alone.
    out.Assign(units, static_cast<int32_t>(count));
    return true;
}

} // namespace Zantor

/*
 * Finds and opens package files through Win32. The stream owns its handle, tracks the position
 * itself and refuses to write or resize, while the path functions test what exists and build names
 * below the program folder. Failures to open, read or seek throw ZTFileException, whereas the
 * existence queries answer false.
 */
#include "framework/foundation/ZTResourceFile.h"

#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTStream.h"
#include "framework/foundation/ZTString.h"
#include "win32compat/Files.h"
#include "win32compat/Handles.h"
#include "win32compat/Modules.h"

namespace Zantor {

namespace {

// A read-only stream over a file handle; the size is taken once, packages do not change while open.
class ResourceFileStream : public ZTStream {
public:
    ResourceFileStream(HANDLE file, int64_t size) : ZTStream(0x10000, false, true), m_file(file), m_size(size) {}
    ~ResourceFileStream() override { CloseHandle(m_file); }

    void Write(const void*, int32_t) override { throw ZTFileException(101, "", 0, "", ZTString()); }
    void Read(void* buffer, int32_t count) override {
        auto* out = static_cast<uint8_t*>(buffer);
        // ReadFile may deliver less than asked, so it repeats until count is met: for 10 bytes,
        // perhaps 6 and then 4. At the end of the file it succeeds with 0 bytes, which must throw
        // or the loop would never finish.
        while (count > 0) {
            DWORD got = 0;
            if (!ReadFile(m_file, out, DWORD(count), &got, nullptr) || got == 0)
                throw ZTFileException(100, "", 0, "", ZTString());
            out += got;
            count -= int32_t(got);
            m_position += got;
        }
    }
    void Seek(int64_t position) override {
        LARGE_INTEGER to;
        to.QuadPart = position;
        if (position < 0 || !SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN))
            throw ZTFileException(102, "", 0, "", ZTString());
        m_position = position;
    }
    int64_t GetPosition() const override { return m_position; }
    void SetSize(int64_t) override { throw ZTFileException(102, "", 0, "", ZTString()); }
    int64_t GetSize() const override { return m_size; }

private:
    HANDLE m_file;
    int64_t m_size;
    int64_t m_position = 0;
};

DWORD AttributesOf(const ZTString& path) {
    // Win32 reads a name up to a zero, so a copy gets one and the caller's path stays as it is.
    ZTString terminated(path);
    terminated.Append(u"\0", 1);
    return GetFileAttributesW(reinterpret_cast<LPCWSTR>(terminated.GetBuffer()));
}

} // namespace

std::shared_ptr<ZTStream> OpenResourceFile(const ZTString& path) {
    ZTString terminated(path);
    terminated.Append(u"\0", 1);
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(terminated.GetBuffer()), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw ZTFileException(103, "", 0, "", path);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        // No stream owns the handle yet, so it is closed by hand before the throw.
        CloseHandle(file);
        throw ZTFileException(103, "", 0, "", path);
    }
    return std::make_shared<ResourceFileStream>(file, size.QuadPart);
}

ZTString ProgramResourceFolder() {
    std::vector<char16_t> buffer(1024);
    const DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(buffer.data()), DWORD(buffer.size()));
    ZTString path(buffer.data(), int32_t(n < buffer.size() ? n : 0));
    int32_t slash = path.GetLength();
    while (slash > 0 && path.GetAt(slash - 1) != u'\\') --slash;
    // For C:\app\x.exe, slash stops at 7, just past the last backslash, and the folder takes the 6
    // characters before it.
    ZTString folder(path.GetBuffer(), slash > 0 ? slash - 1 : 0);
    return JoinResourcePath(folder, ZTString("resource"));
}

bool IsExistingFile(const ZTString& path) {
    const DWORD a = AttributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingFolder(const ZTString& path) {
    const DWORD a = AttributesOf(path);
    // The failure value has every bit set, the directory bit included, so without the first test a
    // missing path would pass as a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

ZTString JoinResourcePath(const ZTString& first, const ZTString& second) {
    ZTString joined(first);
    if (joined.GetLength() == 0 || joined.GetAt(joined.GetLength() - 1) != u'\\') joined.Append(u"\\", 1);
    joined.Append(second);
    return joined;
}

} // namespace Zantor

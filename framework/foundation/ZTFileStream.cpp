/*
 * Turns the plain results of the file handle into exceptions that carry the path, so that users of
 * the stream need not test them. The constructor works out from the access mode which directions
 * the base stream allows, then gives the handle the same mode. Transfers, seeks and size changes
 * go straight to the handle, whose position they share.
 */
#include "framework/foundation/ZTFileStream.h"

#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {

bool IsWritableMode(int32_t accessMode) {
    return accessMode == ZTFileHandle::kWrite || accessMode == ZTFileHandle::kReadWrite;
}

// Shared reading counts here but not in IsWritableMode, so such a stream is read-only.
bool IsReadableMode(int32_t accessMode) {
    return accessMode == ZTFileHandle::kRead || accessMode == ZTFileHandle::kReadWrite ||
           accessMode == ZTFileHandle::kReadShared;
}

} // namespace

ZTFileStream::ZTFileStream(const ZTString& path, int32_t creationMode, int32_t accessMode, uint32_t attributeFlags)
    : ZTStream(kPreferredBufferSize, IsWritableMode(accessMode), IsReadableMode(accessMode)),
      m_handle(path, creationMode, accessMode, attributeFlags) {}

ZTFileStream::~ZTFileStream() = default;

void ZTFileStream::Close() {
    if (!m_handle.Close()) throw ZTFileException(101, "", 0, "", m_handle.GetPath());
}

void ZTFileStream::Write(const void* bytes, int32_t count) {
    // Refused first, as the short-transfer test below could miss it: a result of 0 is not below
    // -1.
    if (count < 0) throw ZTException(2, "", 0, "");
    if (m_handle.Write(bytes, count) < count) throw ZTFileException(101, "", 0, "", m_handle.GetPath());
}

void ZTFileStream::Read(void* buffer, int32_t count) {
    if (count < 0) throw ZTException(2, "", 0, "");
    if (m_handle.Read(buffer, count) < count) throw ZTFileException(100, "", 0, "", m_handle.GetPath());
}

void ZTFileStream::Seek(int64_t position) {
    if (!m_handle.Seek(position, 0)) throw ZTFileException(102, "", 0, "", m_handle.GetPath());
}

int64_t ZTFileStream::GetPosition() const { return static_cast<int64_t>(m_handle.GetPosition()); }

void ZTFileStream::SetSize(int64_t size) {
    if (!m_handle.SetSize(size)) throw ZTFileException(102, "", 0, "", m_handle.GetPath());
}

int64_t ZTFileStream::GetSize() const { return static_cast<int64_t>(m_handle.GetSize()); }

} // namespace Zantor

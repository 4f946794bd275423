/*
 * Opens a path for writing and puts a typed writer on the same shared file stream, so the stream
 * is made first and released last.
 */
#include "framework/foundation/ZTWrapExportStream.h"

#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFileStream.h"

namespace Zantor {

ZTWrapExportStream::ZTWrapExportStream(const ZTString& path)
    : m_fileStream(std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0u)),
      m_exportStream(std::make_shared<ZTExportStream>(m_fileStream)) {}

ZTWrapExportStream::~ZTWrapExportStream() {
    m_exportStream.reset();
    m_fileStream.reset();
}

} // namespace Zantor

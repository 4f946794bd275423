/*
 * Opens a path for reading and puts a typed reader on it; the reader shares the file stream, so it
 * is made second and released first.
 */
#include "framework/foundation/ZTWrapImportStream.h"

#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

ZTWrapImportStream::ZTWrapImportStream(const ZTString& path)
    : m_fileStream(std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0u)),
      m_importStream(std::make_shared<ZTImportStream>(m_fileStream)) {}

ZTWrapImportStream::~ZTWrapImportStream() {
    m_importStream.reset();
    m_fileStream.reset();
}

} // namespace Zantor

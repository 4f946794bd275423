/*
 * Gives the XML parser its bytes: the parser asks the input source for a stream, then calls
 * readBytes until a count of 0 ends the document. The source keeps only the path, so the file is
 * opened when makeStream runs.
 */
#include "bookview/ZTBookViewerInputSourcePrivate.h"

#include <algorithm>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

namespace {
const XMLCh kSystemId[] = u"ZTFilePath";
}

ZTBookViewerBinFileInputStreamPrivate::ZTBookViewerBinFileInputStreamPrivate(const ZTString& path)
    : m_stream(std::make_shared<ZTImportStream>(std::make_shared<ZTFileStream>(
          path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0))) {}

ZTBookViewerBinFileInputStreamPrivate::~ZTBookViewerBinFileInputStreamPrivate() = default;

XMLFilePos ZTBookViewerBinFileInputStreamPrivate::curPos() const { return XMLFilePos(m_stream->GetPosition()); }

XMLSize_t ZTBookViewerBinFileInputStreamPrivate::readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) {
    const int64_t start = m_stream->GetPosition();
    const int64_t left = std::max<int64_t>(0, m_stream->GetStreamSize() - start);
    // ReadBytes takes a 32-bit count, hence the INT32_MAX limit. With 10 bytes left and 4096 asked
    // for, 10 are read and the next call returns 0.
    const int64_t count = std::min<int64_t>({int64_t(maxToRead), left, int64_t(INT32_MAX)});
    if (count <= 0) return 0;
    try {
        m_stream->ReadBytes(toFill, int32_t(count));
    } catch (const ZTFileException&) {
        // A file that shrank under the reader: what arrived counts, the rest ends the document.
        return XMLSize_t(std::max<int64_t>(0, m_stream->GetPosition() - start));
    }
    return XMLSize_t(count);
}

ZTBookViewerInputSourcePrivate::ZTBookViewerInputSourcePrivate(const ZTString& path) : m_path(path) {
    // Each source carries this same fixed id, so the file's path does not become the document's
    // id.
    setSystemId(kSystemId);
}

ZTBookViewerInputSourcePrivate::~ZTBookViewerInputSourcePrivate() = default;

xercesc::BinInputStream* ZTBookViewerInputSourcePrivate::makeStream() const {
    try {
        // The parser takes ownership of the stream and deletes it.
        return new ZTBookViewerBinFileInputStreamPrivate(m_path);
    } catch (const ZTFileException&) {
        // Called inside the library: a missing or refused file answers no stream, which fails the parse.
        return nullptr;
    }
}

} // namespace Zantor

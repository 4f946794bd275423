#pragma once
// What stands behind a plug-in's read handle: a file opened for shared reading and a buffered typed
// reader over it.
#include <memory>

namespace Zantor {

class ZTFileStream;
class ZTImportStream;
class ZTString;

class ZTWrapImportStream {
public:
    // A file that cannot be opened throws ZTFileException 103 with the path.
    explicit ZTWrapImportStream(const ZTString& path);
    virtual ~ZTWrapImportStream();
    ZTWrapImportStream(const ZTWrapImportStream&) = delete;
    ZTWrapImportStream& operator=(const ZTWrapImportStream&) = delete;

    ZTImportStream& GetImportStream() const noexcept { return *m_importStream; }

private:
    std::shared_ptr<ZTFileStream> m_fileStream;
    std::shared_ptr<ZTImportStream> m_importStream;
};

} // namespace Zantor

#pragma once
// What stands behind a plug-in's write handle: a file opened (or created) for writing, its old bytes kept,
// and a buffered typed writer over it.
#include <memory>

namespace Zantor {

class ZTExportStream;
class ZTFileStream;
class ZTString;

class ZTWrapExportStream {
public:
    // A file that cannot be opened throws ZTFileException 103 with the path.
    explicit ZTWrapExportStream(const ZTString& path);
    // The writer goes first, so its buffered bytes reach the file before the file is closed.
    virtual ~ZTWrapExportStream();
    ZTWrapExportStream(const ZTWrapExportStream&) = delete;
    ZTWrapExportStream& operator=(const ZTWrapExportStream&) = delete;

    ZTExportStream& GetExportStream() const noexcept { return *m_exportStream; }

private:
    std::shared_ptr<ZTFileStream> m_fileStream;
    std::shared_ptr<ZTExportStream> m_exportStream;
};

} // namespace Zantor

#pragma once
// A scoped scratch file name: the file written under it is deleted when the object goes. When a file
// already exists under the wanted name, the object stands for a free name beside it and never touches
// the existing file. It never creates, opens or locks the file itself.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

class RDTemporaryFilePath {
public:
    // A folder at the path: ZTFileException 300.
    explicit RDTemporaryFilePath(const ZTString& path);
    RDTemporaryFilePath(const RDTemporaryFilePath&) = delete;
    RDTemporaryFilePath& operator=(const RDTemporaryFilePath&) = delete;
    virtual ~RDTemporaryFilePath();

    const ZTString& GetPath() const noexcept { return m_substituted ? m_substitute : m_requested; }

private:
    ZTString m_requested;
    ZTString m_substitute;
    int32_t m_substituted = 0;
};

} // namespace Zantor::Rhodane

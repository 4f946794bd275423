#pragma once
// An input stream over a file opened through the platform layer, so that drive letters, case-blind names
// and names outside the 8-bit code page resolve as the rest of the program resolves them.
#include <istream>
#include <memory>
#include <string>

#include "framework/foundation/ZTString.h"

namespace N3DCore {

class N3DInputFileStream : public std::istream {
public:
    N3DInputFileStream();
    ~N3DInputFileStream() override;
    N3DInputFileStream(const N3DInputFileStream&) = delete;
    N3DInputFileStream& operator=(const N3DInputFileStream&) = delete;

    bool is_open() const { return m_file != nullptr; }
    void close();

private:
    friend void OpenInputFileStream(N3DInputFileStream& stream, const Zantor::ZTString& path);
// The next line without its LF; one CR before the LF goes too, as a text-mode read drops it. A last line
// without LF is still a line. False when no further line can be read.
bool ReadTextLine(std::istream& stream, std::string& line);
    struct SBuffer;
    std::unique_ptr<SBuffer> m_buffer;
    void* m_file = nullptr;
};

// Opens the file for reading with shared access: the state is cleared on success, the fail bit set on
// failure (a missing file, a folder, a pipe or a device).
void OpenInputFileStream(N3DInputFileStream& stream, const Zantor::ZTString& path);
// The next line without its LF; one CR before the LF goes too, as a text-mode read drops it. A last line
// without LF is still a line. False when no further line can be read.
bool ReadTextLine(std::istream& stream, std::string& line);

} // namespace N3DCore

/*
 * Backs a std::istream with a C FILE opened through _wfsopen; closing detaches the buffer,
 * destroys it and only then closes the handle under it.
 */
#include "n3dcore/readers/N3DInputFileStream.h"

#include <cstdio>
#include <ext/stdio_filebuf.h>

#include "win32compat/kernel/CRuntimeFiles.h"

namespace N3DCore {

struct N3DInputFileStream::SBuffer {
    explicit SBuffer(FILE* file) : buffer(file, std::ios::in) {}
    __gnu_cxx::stdio_filebuf<char> buffer;
};

N3DInputFileStream::N3DInputFileStream() : std::istream(nullptr) {}

N3DInputFileStream::~N3DInputFileStream() { close(); }

void N3DInputFileStream::close() {
    rdbuf(nullptr);
    m_buffer.reset();
    // A stdio_filebuf built from a FILE* does not close it, so the handle needs its own fclose.
    if (m_file) std::fclose(static_cast<FILE*>(m_file));
    m_file = nullptr;
}

void OpenInputFileStream(N3DInputFileStream& stream, const Zantor::ZTString& path) {
    stream.close();
    FILE* file = _wfsopen(path.GetBuffer(), u"r", _SH_DENYNO);
    if (!file) {
        stream.setstate(std::ios::failbit);
        return;
    }
    stream.m_file = file;
    stream.m_buffer = std::make_unique<N3DInputFileStream::SBuffer>(file);
    stream.rdbuf(&stream.m_buffer->buffer);
    stream.clear();
}

bool ReadTextLine(std::istream& stream, std::string& line) {
    if (!std::getline(stream, line)) return false;
    // With eof set the line ended without LF, so a CR there is data: a final "a\r" comes back
    // whole.
    if (!stream.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

} // namespace N3DCore

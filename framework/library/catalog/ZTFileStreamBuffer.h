#pragma once
// A standard stream buffer over a ZTFileStream, so that code written for standard streams reads and
// writes files through the framework's file layer. It buffers in blocks, seeks, and reports a failed
// transfer as end of file or as a failed write instead of throwing.
#include <cstdint>
#include <streambuf>
#include <vector>

#include "framework/foundation/ZTFileStream.h"

namespace Zantor {

class ZTFileStreamBuffer : public std::streambuf {
public:
    // The stream stays the caller's and must outlive the buffer.
    explicit ZTFileStreamBuffer(ZTFileStream& stream, size_t bufferSize = ZTFileStream::kPreferredBufferSize);
    ~ZTFileStreamBuffer() override;
    ZTFileStreamBuffer(const ZTFileStreamBuffer&) = delete;
    ZTFileStreamBuffer& operator=(const ZTFileStreamBuffer&) = delete;

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    // Writes what waits in the put area, or drops what is left of the get area; the file position of
    // the next byte is then m_base.
    bool Settle();

    ZTFileStream& m_stream;
    std::vector<char> m_buffer;
    int64_t m_base = 0;
};

} // namespace Zantor

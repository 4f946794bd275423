/*
 * Lets one block buffer serve as either the get area or the put area, one at a time. Settle ends
 * whichever is active before each refill, block write, sync or seek, and brings m_base to the
 * stream's logical position.
 */
#include "framework/library/catalog/ZTFileStreamBuffer.h"

#include <algorithm>

namespace Zantor {

ZTFileStreamBuffer::ZTFileStreamBuffer(ZTFileStream& stream, size_t bufferSize)
    : m_stream(stream), m_buffer(std::max<size_t>(bufferSize, 1)) {}

ZTFileStreamBuffer::~ZTFileStreamBuffer() { Settle(); }

bool ZTFileStreamBuffer::Settle() {
    if (eback()) {
        // Only the bytes consumed count: with 100 of 4096 read from base 0, the next read starts
        // at 100.
        m_base += gptr() - eback();
        setg(nullptr, nullptr, nullptr);
    }
    if (pbase()) {
        const int64_t n = pptr() - pbase();
        // The area is cleared before the write, so a block that failed is not written again by the
        // destructor.
        setp(nullptr, nullptr);
        if (n > 0) {
            try {
                m_stream.Seek(m_base);
                m_stream.Write(m_buffer.data(), int32_t(n));
            } catch (...) {
                return false;
            }
            m_base += n;
        }
    }
    return true;
}

ZTFileStreamBuffer::int_type ZTFileStreamBuffer::underflow() {
    if (!Settle()) return traits_type::eof();
    try {
        const int64_t left = m_stream.GetSize() - m_base;
        if (left <= 0) return traits_type::eof();
        // With 10000 bytes in the file and m_base at 8192, a 4096-byte buffer reads the last 1808.
        const int32_t n = int32_t(std::min<int64_t>(left, int64_t(m_buffer.size())));
        m_stream.Seek(m_base);
        m_stream.Read(m_buffer.data(), n);
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + n);
    } catch (...) {
        return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
}

ZTFileStreamBuffer::int_type ZTFileStreamBuffer::overflow(int_type c) {
    if (!Settle()) return traits_type::eof();
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    // Turns an eof argument into another value, since returning eof would mean failure.
    return traits_type::not_eof(c);
}

int ZTFileStreamBuffer::sync() { return Settle() ? 0 : -1; }

ZTFileStreamBuffer::pos_type ZTFileStreamBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode) {
    const pos_type fail = pos_type(off_type(-1));
    if (!Settle()) return fail;
    int64_t target = off;
    try {
        // Settle has already counted the consumed or written bytes, so m_base is the current
        // position.
        if (dir == std::ios_base::cur) target += m_base;
        else if (dir == std::ios_base::end) target += m_stream.GetSize();
    } catch (...) {
        return fail;
    }
    if (target < 0) return fail;
    m_base = target;
    return pos_type(off_type(target));
}

ZTFileStreamBuffer::pos_type ZTFileStreamBuffer::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

} // namespace Zantor

#pragma once
// The CRC-32 of the container (reflected polynomial 0xEDB88320), and the filtering stream buffers that
// fold what passes through them into a CRC accumulator or a byte counter owned by the caller. Bytes pass
// one at a time through overflow and uflow, and in blocks through xsputn and xsgetn; seeking fails.
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

namespace Q4T {

// The 256 entries of the standard table, built once.
const uint32_t* GetCrcTable();
// The accumulator (start 0xFFFFFFFF, complement at the end) advanced over n bytes.
uint32_t FoldCrc(uint32_t accumulator, const void* bytes, size_t n);

template <class Ch, class Tr = std::char_traits<Ch>>
class BasicFilterBuf : public std::basic_streambuf<Ch, Tr> {
public:
    using int_type = typename Tr::int_type;
    using pos_type = typename Tr::pos_type;
    using off_type = typename Tr::off_type;

    BasicFilterBuf(std::basic_streambuf<Ch, Tr>* target, uint32_t& accumulator)
        : m_target(target), m_accumulator(accumulator) {}

protected:
    virtual void Fold(const Ch* bytes, std::streamsize n) = 0;

    int_type overflow(int_type c) override {
        if (Tr::eq_int_type(c, Tr::eof())) return Tr::not_eof(c);
        if (!m_target || Tr::eq_int_type(m_target->sputc(Tr::to_char_type(c)), Tr::eof())) return Tr::eof();
        const Ch ch = Tr::to_char_type(c);
        Fold(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const Ch* s, std::streamsize n) override {
        if (!m_target) return 0;
        const std::streamsize put = m_target->sputn(s, n);
        if (put > 0) Fold(s, put);
        return put;
    }
    int_type underflow() override { return m_target ? m_target->sgetc() : Tr::eof(); }
    int_type uflow() override {
        if (!m_target) return Tr::eof();
        const int_type c = m_target->sbumpc();
        if (!Tr::eq_int_type(c, Tr::eof())) {
            const Ch ch = Tr::to_char_type(c);
            Fold(&ch, 1);
        }
        return c;
    }
    std::streamsize xsgetn(Ch* s, std::streamsize n) override {
        if (!m_target) return 0;
        const std::streamsize got = m_target->sgetn(s, n);
        if (got > 0) Fold(s, got);
        return got;
    }
    int sync() override { return m_target ? m_target->pubsync() : -1; }
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
    pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }

    std::basic_streambuf<Ch, Tr>* m_target;
    uint32_t& m_accumulator;
};

template <class Ch, class Tr = std::char_traits<Ch>>
class BasicCrcFilterBuf : public BasicFilterBuf<Ch, Tr> {
public:
    using BasicFilterBuf<Ch, Tr>::BasicFilterBuf;

protected:
    void Fold(const Ch* bytes, std::streamsize n) override {
        this->m_accumulator = FoldCrc(this->m_accumulator, bytes, size_t(n) * sizeof(Ch));
    }
};

template <class Ch, class Tr = std::char_traits<Ch>>
class BasicCounterFilterBuf : public BasicFilterBuf<Ch, Tr> {
public:
    using BasicFilterBuf<Ch, Tr>::BasicFilterBuf;

protected:
    void Fold(const Ch*, std::streamsize n) override { this->m_accumulator += uint32_t(n); }
};

// An output stream that owns one filter buffer over a given stream buffer; flushed when destroyed.
template <class Buf, class Ch, class Tr = std::char_traits<Ch>>
class BasicOutputFilter : public std::basic_ostream<Ch, Tr> {
public:
    BasicOutputFilter(std::basic_streambuf<Ch, Tr>* target, uint32_t& accumulator)
        : std::basic_ostream<Ch, Tr>(nullptr), m_buffer(target, accumulator) {
        this->init(&m_buffer);
    }
    ~BasicOutputFilter() override { this->flush(); }

private:
    Buf m_buffer;
};

template <class Ch, class Tr = std::char_traits<Ch>>
using BasicOutputCrcFilter = BasicOutputFilter<BasicCrcFilterBuf<Ch, Tr>, Ch, Tr>;
template <class Ch, class Tr = std::char_traits<Ch>>
using BasicOutputCounterFilter = BasicOutputFilter<BasicCounterFilterBuf<Ch, Tr>, Ch, Tr>;

} // namespace Q4T

/*
 * Measures the input, plans a list of chunk writers and runs them in order through WriteChunk,
 * which adds length, tag and CRC around each one's data. The writers share one input stream, so
 * their order decides which content bytes each takes. A length goes out before its data, so
 * GetDataLength must predict exactly what Write will produce.
 */
#include "framework/library/q4t/ContainerWriting.h"

#include <vector>

#include "framework/library/q4t/Crc.h"

namespace Q4T {

namespace {

// Low byte first, the counterpart of the reader's ReadLittle: 0x1234 with n = 2 gives 34 12. n may
// be at most 4.
bool PutLittle(std::streambuf& out, uint32_t value, int n) {
    char bytes[4];
    for (int i = 0; i < n; ++i) bytes[i] = char(value >> (8 * i));
    return out.sputn(bytes, n) == n;
}

// The cipher's payload must stay below 2^32 with its id in front.
constexpr uint64_t kLargestPiece = 0xFFFFFFFFull - 10;

} // namespace

std::unique_ptr<ChunkWriting> DataChunkWriting::Clone() const {
    return std::make_unique<DataChunkWriting>(m_length, m_cipher ? m_cipher->Clone() : nullptr,
                                              m_key ? m_key->Clone() : nullptr);
}

bool DataChunkWriting::Write(std::istream& input, std::streambuf& output) {
    if (!input.good() || !m_cipher || !m_key) return false;
    std::string key = m_key->GetKey();
    m_cipher->SetKey(key);
    WipeKey(key);
    // The id is part of the chunk's data; these are the 2 bytes that GetDataLength adds to the
    // cipher's length.
    if (!PutLittle(output, m_cipher->GetCipherId(), 2)) return false;
    return m_cipher->Encrypt(input, m_length, output);
}

std::unique_ptr<EncryptingFactory> CreateEncryptingFactory() {
    auto ciphers = std::make_unique<EncryptingFactory>();
    ciphers->Register(0, std::make_unique<NoEncrypting>());
    ciphers->Register(1, std::make_unique<BlowfishWithCbcAndCtsEncrypting>());
    return ciphers;
}

bool WriteChunk(ChunkWriting* writer, std::istream& input, std::ostream& output) {
    if (!writer || !input.good() || !output.good() || !output.rdbuf()) return false;
    const uint32_t length = writer->GetDataLength();
    if (!PutLittle(*output.rdbuf(), length, 4)) {
        output.setstate(std::ios::badbit);
        return false;
    }
    // Started after the length has gone out, so the CRC covers tag and data only, as the reader
    // expects.
    uint32_t crc = 0xFFFFFFFFu;
    {
        BasicOutputCrcFilter<char> crcFilter(output.rdbuf(), crc);
        const ChunkIdentifier id = writer->GetIdentifier();
        if (!id.IsValidForWriting()) return false;
        crcFilter.write(id.GetBytes().data(), 4);
        uint32_t counted = 0;
        {
            // Sits on top of the CRC filter and is created after the tag was written, so the tag
            // is folded but not counted.
            BasicOutputCounterFilter<char> counter(crcFilter.rdbuf(), counted);
            if (!writer->Write(input, *counter.rdbuf())) return false;
            counter.flush();
        }
        if (counted != length) return false;
        crcFilter.flush();
        if (!crcFilter) return false;
    }
    // Goes directly to the output's buffer, as the CRC does not cover itself.
    if (!PutLittle(*output.rdbuf(), ~crc, 4)) output.setstate(std::ios::badbit);
    return output.good();
}

bool ContainerWriting::Write(std::istream& input, std::ostream& output) {
    if (!input.good() || !output.good() || !input.rdbuf() || !output.rdbuf()) return false;
    const std::streampos here = input.tellg();
    input.seekg(0, std::ios::end);
    const std::streampos end = input.tellg();
    // Measuring moved the stream to its end; the writers need it back where it started.
    input.seekg(here);
    if (here == std::streampos(-1) || end == std::streampos(-1) || !input.good()) return false;
    const uint64_t size = uint64_t(std::streamoff(end));
    // Capped at the content's size. For 100 bytes, a setting of 64 gives pieces of 64 and 36, 500
    // gives one enciphered piece of 100, and 0 gives one plain piece. Empty input yields just
    // "HEAD" and "TAIL".
    const uint64_t enciphered = std::min<uint64_t>(m_encryptedSize, size);
    // Must come before the casts to uint32_t below, which would otherwise cut off high bits.
    if (enciphered > kLargestPiece || size - enciphered > kLargestPiece) return false;

    std::unique_ptr<EncryptingFactory> ciphers = CreateEncryptingFactory();
    std::vector<std::unique_ptr<ChunkWriting>> plan;
    plan.push_back(std::make_unique<HeadChunkWriting>());
    if (enciphered > 0)
        plan.push_back(std::make_unique<DataChunkWriting>(uint32_t(enciphered), ciphers->Create(1),
                                                          std::make_unique<WillGetFixedKey>(m_key)));
    if (size > enciphered)
        plan.push_back(std::make_unique<DataChunkWriting>(uint32_t(size - enciphered), ciphers->Create(0),
                                                          std::make_unique<WillGetFixedKey>(m_key)));
    plan.push_back(std::make_unique<TailChunkWriting>());

    // Nothing is written until the size checks have passed, so input refused there leaves the
    // output untouched.
    if (output.rdbuf()->sputn(kContainerSignature, 8) != 8) {
        output.setstate(std::ios::badbit);
        return false;
    }
    for (auto& writer : plan)
        if (!WriteChunk(writer.get(), input, output)) return false;
    return true;
}

} // namespace Q4T

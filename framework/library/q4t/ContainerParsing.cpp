/*
 * Checks an eight-byte signature, then walks chunks that each hold a 4-byte length, a 4-byte tag,
 * the data and a 4-byte CRC. ContainerParsing::Parse builds a first stage that knows "HEAD" alone;
 * RunChunks asks the current stage for a parser by tag, runs it, checks byte count and CRC, and
 * lets that parser supply the next stage. The key travels as clones from stage to stage until a
 * data parser hands it to a cipher. Content reaches the output while its chunk is being read,
 * before that chunk's CRC is compared.
 */
#include "framework/library/q4t/ContainerParsing.h"

#include <cstring>
#include <optional>

#include "framework/library/q4t/Crc.h"

namespace Q4T {

namespace {

class HeadChunkWillCreateNextChunkParsingFactory : public WillCreateNextChunkParsingFactory {
public:
    explicit HeadChunkWillCreateNextChunkParsingFactory(std::unique_ptr<WillGetKey> key) : m_key(std::move(key)) {}
    std::unique_ptr<WillCreateNextChunkParsingFactory> Clone() const override {
        return std::make_unique<HeadChunkWillCreateNextChunkParsingFactory>(m_key ? m_key->Clone() : nullptr);
    }
    // The body stage is built from the key alone, so the current stage is ignored. Without a key
    // the result is null, which RunChunks treats as failure on its next pass.
    std::unique_ptr<ChunkParsingFactory> Create(const ChunkParsingFactory&) const override {
        return m_key ? CreateBodyStage(*m_key) : nullptr;
    }

private:
    std::unique_ptr<WillGetKey> m_key;
};

class DataChunkWillCreateNextChunkParsingFactory : public WillCreateNextChunkParsingFactory {
public:
    explicit DataChunkWillCreateNextChunkParsingFactory(std::unique_ptr<WillGetKey> key) : m_key(std::move(key)) {}
    std::unique_ptr<WillCreateNextChunkParsingFactory> Clone() const override {
        return std::make_unique<DataChunkWillCreateNextChunkParsingFactory>(m_key ? m_key->Clone() : nullptr);
    }
    // Builds a fresh body stage after each "dATA", so several may follow one another. The nesting
    // stays finite because the next stage is made only once a chunk has been parsed.
    std::unique_ptr<ChunkParsingFactory> Create(const ChunkParsingFactory&) const override {
        return m_key ? CreateBodyStage(*m_key) : nullptr;
    }

private:
    std::unique_ptr<WillGetKey> m_key;
};

// Low byte first: the bytes 34 12 with n = 2 give 0x1234. n must not exceed 4, and a short read
// leaves value as it was.
bool ReadLittle(std::streambuf& in, uint32_t& value, size_t n) {
    unsigned char bytes[4] = {};
    if (in.sgetn(reinterpret_cast<char*>(bytes), std::streamsize(n)) != std::streamsize(n)) return false;
    value = 0;
    for (size_t i = n; i-- > 0;) value = (value << 8) | bytes[i];
    return true;
}

// The bytes left from the input's position, when the input can tell.
std::optional<uint64_t> Remaining(std::istream& input) {
    std::streambuf* in = input.rdbuf();
    const auto here = in->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1)) return std::nullopt;
    const auto end = in->pubseekoff(0, std::ios::end, std::ios::in);
    // Measuring moved the read position to the end, so it is put back before either result is
    // examined.
    in->pubseekpos(here, std::ios::in);
    if (end == std::streampos(-1) || end < here) return std::nullopt;
    return uint64_t(end - here);
}

// True comes from input that ends between chunks or from a tag the stage has no parser for. The
// latter is how bytes after "TAIL" end the walk, since that parser's next stage is an empty
// factory.
bool RunChunks(std::istream& input, std::ostream& output, std::unique_ptr<ChunkParsingFactory> stage) {
    std::streambuf& in = *input.rdbuf();
    std::optional<uint64_t> remaining = Remaining(input);
    for (;;) {
        // The stage is tested before the end of input, so a missing stage fails even when nothing
        // is left to read.
        if (!input.good() || !output.good() || !stage) return false;
        if (std::char_traits<char>::eq_int_type(in.sgetc(), std::char_traits<char>::eof())) return true;
        uint32_t length = 0;
        const bool haveLength = ReadLittle(in, length, 4);
        // Both accumulators start afresh for each chunk. The length was read straight from the
        // input, so the CRC covers only tag and data.
        uint32_t crc = 0xFFFFFFFFu, counted = 0;
        BasicCrcFilterBuf<char> crcBuffer(&in, crc);
        std::string tag(4, '\0');
        if (!haveLength || crcBuffer.sgetn(tag.data(), 4) != 4) tag.clear();
        std::unique_ptr<ChunkParsing> parser = stage->Create(ChunkIdentifier(tag));
        if (!parser) return true;
        // The length field is checked against what is left before any data is taken or held.
        if (!haveLength || tag.empty()) return false;
        if (remaining) {
            // Framing takes 12 bytes: length, tag and CRC. With 20 left, a length of 8 passes (8 +
            // 4 <= 12) and leaves 0, while 9 fails. Testing for 8 first keeps the subtraction from
            // wrapping, and the 64-bit sum does the same for lengths near 2^32.
            if (*remaining < 8 || uint64_t(length) + 4 > *remaining - 8) return false;
            *remaining -= uint64_t(length) + 12;
        }
        // Stacked on the CRC buffer, so each byte the parser takes is both counted and folded.
        BasicCounterFilterBuf<char> counter(&crcBuffer, counted);
        if (!parser->Parse(counter, length, output)) return false;
        // Catches a parser that took too few bytes, including UnknownChunkParsing, which answers
        // true even when the input ends early.
        if (counted != length) return false;
        uint32_t stored = 0;
        // Read past the filters, because the stored CRC must not be folded into the one it is
        // compared with.
        if (!ReadLittle(in, stored, 4) || stored != ~crc) return false;
        if (!input.good() || !output.good()) return false;
        // The old stage stays alive while the parser copies or ignores it, and is released only by
        // this assignment.
        stage = parser->CreateNextFactory(*stage);
    }
}

} // namespace

std::unique_ptr<ChunkParsing> HeadChunkParsing::Clone() const {
    return std::make_unique<HeadChunkParsing>(m_next ? m_next->Clone() : nullptr);
}

std::unique_ptr<ChunkParsingFactory> HeadChunkParsing::CreateNextFactory(const ChunkParsingFactory& current) const {
    return m_next ? m_next->Create(current) : nullptr;
}

std::unique_ptr<ChunkParsing> DataChunkParsing::Clone() const {
    return std::make_unique<DataChunkParsing>(m_ciphers ? std::make_unique<DecryptingFactory>(*m_ciphers) : nullptr,
                                              m_key ? m_key->Clone() : nullptr, m_next ? m_next->Clone() : nullptr);
}

bool DataChunkParsing::Parse(std::streambuf& input, unsigned length, std::ostream& output) {
    // The data begins with a 2-byte cipher id; a smaller length would wrap in the length - 2
    // below.
    if (length < 2 || !output.good() || !m_ciphers || !m_key) return false;
    uint32_t id = 0;
    if (!ReadLittle(input, id, 2)) return false;
    std::unique_ptr<Decrypting> cipher = m_ciphers->Create((unsigned short)id);
    if (!cipher) return false;
    std::string key = m_key->GetKey();
    cipher->SetKey(key);
    // The local copy is wiped as soon as the cipher has been given the key, before any decrypting
    // starts.
    WipeKey(key);
    return cipher->Decrypt(input, length - 2, output);
}

std::unique_ptr<ChunkParsingFactory> DataChunkParsing::CreateNextFactory(const ChunkParsingFactory& current) const {
    return m_next ? m_next->Create(current) : nullptr;
}

bool UnknownChunkParsing::Parse(std::streambuf& input, unsigned length, std::ostream&) {
    char sink[4096];
    // Reads instead of seeking, since the bytes must pass the counter and CRC filters, which
    // refuse seeks. A length of 10000 is taken as 4096, 4096 and 1808.
    for (unsigned left = length; left > 0;) {
        const std::streamsize want = std::streamsize(std::min<unsigned>(left, sizeof sink));
        const std::streamsize got = input.sgetn(sink, want);
        if (got <= 0) break;
        left -= unsigned(got);
    }
    return true;
}

std::unique_ptr<DecryptingFactory> CreateDecryptingFactory() {
    auto ciphers = std::make_unique<DecryptingFactory>();
    // These ids are stored in the data chunks, so they must agree with CreateEncryptingFactory.
    ciphers->Register(0, std::make_unique<NoDecrypting>());
    ciphers->Register(1, std::make_unique<BlowfishWithCbcAndCtsDecrypting>());
    return ciphers;
}

std::unique_ptr<ChunkParsingFactory> CreateBodyStage(const WillGetKey& key) {
    auto stage = std::make_unique<ChunkParsingFactory>();
    stage->Register(ChunkIdentifier("dATA"),
                    std::make_unique<DataChunkParsing>(
                        CreateDecryptingFactory(), key.Clone(),
                        std::make_unique<DataChunkWillCreateNextChunkParsingFactory>(key.Clone())));
    stage->Register(ChunkIdentifier("TAIL"), std::make_unique<TailChunkParsing>());
    // Any other tag, even a second "HEAD", is skipped, and the stage that follows is a copy of
    // this one.
    stage->SetUnknownKeyPolicy(
        std::make_unique<Common::WillCreateCloneForUnknownKey<ChunkParsing, ChunkIdentifier>>(
            std::make_unique<UnknownChunkParsing>()));
    return stage;
}

bool ContainerParsing::Parse(std::istream& input, std::ostream& output) {
    if (!input.good() || !output.good() || !input.rdbuf() || !output.rdbuf()) return false;
    char signature[8];
    if (input.rdbuf()->sgetn(signature, 8) != 8 || std::memcmp(signature, kContainerSignature, 8) != 0) return false;
    auto start = std::make_unique<ChunkParsingFactory>();
    start->Register(ChunkIdentifier("HEAD"),
                    std::make_unique<HeadChunkParsing>(std::make_unique<HeadChunkWillCreateNextChunkParsingFactory>(
                        std::make_unique<WillGetFixedKey>(m_key))));
    const bool ok = RunChunks(input, output, std::move(start));
    output.flush();
    // The flush runs after a failure too, and a failed flush turns success into false.
    return ok && output.good();
}

} // namespace Q4T

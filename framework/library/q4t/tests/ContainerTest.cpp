// The container reader and writer against the format's fixed bytes and an independent Python reader and
// writer built with zlib.crc32.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "framework/library/q4t/ContainerParsing.h"
#include "framework/library/q4t/ContainerWriting.h"
#include "testkit/Q4TOracle.h"

using namespace Q4T;
using q4ttest::FromHexOrDash;
using q4ttest::HexOrDash;
using q4ttest::PatternBytes;

namespace {

const std::string kKey = "test key for the containers 0001";
const std::string kSignature("\x89Q4T\r\n\x1a\n", 8);
// A chunk with no data: a zero length, the tag and the CRC. The explicit size is needed because
// the bytes begin with zeros, where a plain C string would end.
const std::string kHead("\0\0\0\0HEAD\x28\x1b\x66\x91", 12);
const std::string kTail("\0\0\0\0TAIL\xe9\x59\xa2\x4a", 12);

// out receives whatever was written even when the result is false. encrypted is the number of
// leading content bytes to encipher; the rest is stored plain.
bool WriteContainer(const std::string& content, uint32_t encrypted, std::string& out,
                    const std::string& key = kKey) {
    std::istringstream in(content);
    std::ostringstream os;
    ContainerWriting writer(key);
    writer.SetEncryptedSize(encrypted);
    const bool ok = writer.Write(in, os);
    out = os.str();
    return ok;
}

// content is replaced on each call, also on failure, so a test can reuse one string without
// clearing it.
bool ReadContainer(const std::string& container, std::string& content, const std::string& key = kKey) {
    std::istringstream in(container);
    std::ostringstream os;
    ContainerParsing reader(key);
    const bool ok = reader.Parse(in, os);
    content = os.str();
    return ok;
}

// Lowest byte first whatever the host's order: Little(0x0102) gives 02 01 00 00.
std::string Little(uint32_t v, int n = 4) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
    return s;
}

// The CRC covers tag and data but not the length. Data of 3 bytes makes a chunk of 4 + 4 + 3 + 4 =
// 15.
std::string Chunk(const std::string& tag, const std::string& data) {
    const std::string body = tag + data;
    return Little(uint32_t(data.size())) + body +
           Little(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// The length is that of the chunk's data, which for "dATA" includes the two bytes of the cipher
// id.
struct Layout {
    uint32_t length;
    std::string tag;
    uint16_t cipher;
};

// The chunks of a container as written, signature checked.
std::vector<Layout> Chunks(const std::string& c) {
    std::vector<Layout> out;
    EXPECT_EQ(c.substr(0, 8), kSignature);
    for (size_t pos = 8; pos + 12 <= c.size();) {
        uint32_t length;
        std::memcpy(&length, c.data() + pos, 4);
        // The id is the first two data bytes, low byte first. A chunk with less data, such as HEAD
        // or TAIL, reads as 0, so the tag has to be checked as well.
        const uint16_t id = length >= 2 ? uint16_t((unsigned char)c[pos + 8] | (unsigned char)c[pos + 9] << 8) : 0;
        out.push_back({length, c.substr(pos + 4, 4), id});
        // The 12 bytes are the length, the tag and the CRC around the data.
        pos += 12 + length;
    }
    return out;
}

} // namespace

TEST(Container, EmptyContentIsTheSignatureAndTheFixedHeadAndTailChunks) {
    // content starts as "x" so that the last check proves reading emptied it.
    std::string c, content = "x";
    ASSERT_TRUE(WriteContainer("", 5120, c));
    EXPECT_EQ(c, kSignature + kHead + kTail);
    ASSERT_TRUE(ReadContainer(c, content));
    EXPECT_EQ(content, "");
}

TEST(Container, SizesAndChunksFollowTheEncipheredCount) {
    struct Case {
        size_t size;
        uint32_t encrypted;
        size_t total;
        std::vector<Layout> data;
    };
    // Signature, HEAD and TAIL take 8 + 12 + 12 = 32 bytes. A plain data chunk adds 12 and a
    // 2-byte id, making 46; an enciphered one also adds an 8-byte vector, making 54; both together
    // make 68. With 70000 bytes and 5120 enciphered, the chunks hold 5120 + 10 = 5130 and 64880 +
    // 2 = 64882.
    const Case cases[] = {
        {8, 5120, 8 + 54, {{18, "dATA", 1}}},
        {100, 5120, 100 + 54, {{110, "dATA", 1}}},
        {5120, 5120, 5120 + 54, {{5130, "dATA", 1}}},
        {5121, 5120, 5121 + 68, {{5130, "dATA", 1}, {3, "dATA", 0}}},
        {70000, 5120, 70000 + 68, {{5130, "dATA", 1}, {64882, "dATA", 0}}},
        {3, 0, 3 + 46, {{5, "dATA", 0}}},
        {70000, 0, 70000 + 46, {{70002, "dATA", 0}}},
    };
    for (const Case& k : cases) {
        const std::string content = PatternBytes(k.size, uint32_t(k.size));
        std::string c, back;
        ASSERT_TRUE(WriteContainer(content, k.encrypted, c)) << k.size;
        EXPECT_EQ(c.size(), k.total) << k.size;
        const std::vector<Layout> chunks = Chunks(c);
        ASSERT_EQ(chunks.size(), k.data.size() + 2) << k.size;
        EXPECT_EQ(chunks.front().tag, "HEAD");
        EXPECT_EQ(chunks.back().tag, "TAIL");
        for (size_t i = 0; i < k.data.size(); ++i) {
            EXPECT_EQ(chunks[i + 1].tag, k.data[i].tag);
            EXPECT_EQ(chunks[i + 1].length, k.data[i].length) << k.size << " chunk " << i;
            EXPECT_EQ(chunks[i + 1].cipher, k.data[i].cipher) << k.size << " chunk " << i;
        }
        ASSERT_TRUE(ReadContainer(c, back)) << k.size;
        EXPECT_EQ(back, content) << k.size;
    }
}

TEST(Container, WritingRefusesWhatCannotBeEnciphered) {
    std::string c;
    EXPECT_FALSE(WriteContainer("abc", 3, c)) << "fewer than 8 bytes to encipher";
    EXPECT_FALSE(WriteContainer(PatternBytes(100, 1), 50, c, "short")) << "key of 5 bytes";
    EXPECT_FALSE(WriteContainer(PatternBytes(100, 1), 50, c, std::string(57, 'k'))) << "key of 57 bytes";
    // The same short key was refused two lines up; with a count of 0 it does not matter.
    EXPECT_TRUE(WriteContainer(PatternBytes(100, 1), 0, c, "short")) << "nothing enciphered needs no key";
    std::istringstream bad("abc");
    bad.setstate(std::ios::failbit);
    std::ostringstream os;
    EXPECT_FALSE(ContainerWriting(kKey).Write(bad, os));
    // An input that has already failed is noticed before even the signature goes out.
    EXPECT_EQ(os.str(), "");
}

namespace {

// Claims a size its bytes fall short of, as a file cut while it is written out.
class ShortInput : public std::streambuf {
public:
    // The get area points into m_bytes, so that string must not change or move afterwards.
    ShortInput(std::string bytes, std::streamoff claimed) : m_bytes(std::move(bytes)), m_claimed(claimed) {
        setg(m_bytes.data(), m_bytes.data(), m_bytes.data() + m_bytes.size());
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        // At the end of the real bytes the get pointer cannot show a position beyond them, so
        // m_past does. With 30 bytes and 100 claimed, a seek to the end stops the pointer at 30,
        // yet asking for the position gives 100.
        const off_type here = gptr() == egptr() ? std::max<off_type>(m_past, gptr() - eback()) : gptr() - eback();
        const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::end ? m_claimed : here;
        const off_type at = base + off;
        if (at < 0) return pos_type(off_type(-1));
        m_past = at;
        // The pointer is held to the bytes that exist, so a read from a position past them meets
        // the end of the stream.
        setg(eback(), eback() + std::min<off_type>(at, off_type(m_bytes.size())), egptr());
        return pos_type(at);
    }
    // Seeking to a stored position comes through here, and the base class would answer with
    // failure.
    pos_type seekpos(pos_type at, std::ios_base::openmode which) override {
        return seekoff(off_type(at), std::ios_base::beg, which);
    }

private:
    std::string m_bytes;
    std::streamoff m_claimed;
    std::streamoff m_past = 0;  // a position past the bytes, as seeked to
};

// Refuses the first write it is given and takes every later one.
class RefusesFirstWrite : public std::stringbuf {
protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // Claims that none of the bytes were taken. Later writes go through as usual, so the loss
        // shows in the result of this one call.
        if (!m_refused) {
            m_refused = true;
            return 0;
        }
        return std::stringbuf::xsputn(s, n);
    }

private:
    bool m_refused = false;
};

} // namespace

TEST(Container, ContentShorterThanMeasuredOrALostSignatureFailsTheWrite) {
    // With 100 the content goes through the cipher and with 0 it is copied plain, so both ways of
    // reading must notice that 30 bytes came where 100 were measured.
    for (const uint32_t encrypted : {100u, 0u}) {
        ShortInput buffer(PatternBytes(30, 4), 100);
        std::istream in(&buffer);
        std::ostringstream os;
        ContainerWriting writer(kKey);
        writer.SetEncryptedSize(encrypted);
        EXPECT_FALSE(writer.Write(in, os)) << encrypted << " bytes enciphered";
    }
    // The input is whole and the key valid here, so the refused write is what has to fail the
    // call.
    std::istringstream in(PatternBytes(100, 5));
    RefusesFirstWrite refusing;
    std::ostream os(&refusing);
    ContainerWriting writer(kKey);
    writer.SetEncryptedSize(16);
    EXPECT_FALSE(writer.Write(in, os));
}

TEST(Container, PythonReadsOursAndWeReadPythons) {
    const size_t sizes[] = {0, 8, 9, 15, 16, 100, 5119, 5120, 5121, 70000};
    const uint32_t encrypted[] = {5120, 0, 16};
    struct Case {
        std::string content, ours;
        uint32_t encrypted;
    };
    std::vector<Case> cases;
    std::vector<std::string> lines;
    for (size_t size : sizes)
        for (uint32_t e : encrypted) {
            // A content of 1 to 7 bytes cannot be enciphered, so such a size could be paired only
            // with a count of 0.
            if (size > 0 && size < 8 && e > 0) continue;
            Case c{PatternBytes(size, uint32_t(size) + e), {}, e};
            ASSERT_TRUE(WriteContainer(c.content, e, c.ours)) << size;
            // "R" asks the script to read our container and "W" to write one from the same
            // content, so answers come in pairs as the cases do.
            lines.push_back("R " + HexOrDash(kKey) + " " + HexOrDash(c.ours));
            lines.push_back("W " + HexOrDash(kKey) + " " + std::to_string(e) + " " + HexOrDash(c.content));
            cases.push_back(std::move(c));
        }
    const std::vector<std::string> answers = testkit::RunPython(q4ttest::kOracleScript, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(FromHexOrDash(answers[2 * i]), c.content) << "Python reading ours, " << c.content.size();
        const std::string theirs = FromHexOrDash(answers[2 * i + 1]);
        // Just the sizes are compared, not the bytes; the content is checked by reading the
        // container back.
        EXPECT_EQ(theirs.size(), c.ours.size()) << c.content.size();
        std::string back;
        EXPECT_TRUE(ReadContainer(theirs, back)) << c.content.size();
        EXPECT_EQ(back, c.content) << "ours reading Python's, " << c.content.size();
    }
}

TEST(Container, CutContainersReadUpToTheLastWholeChunk) {
    const std::string content = PatternBytes(6000, 5);
    std::string c, back;
    ASSERT_TRUE(WriteContainer(content, 5120, c));
    // HEAD ends at 20 and the first data chunk at 20 + 12 + 5130 = 5162. A cut at either point
    // leaves whole chunks and reads as success, even though the TAIL is gone.
    const size_t afterHead = 8 + 12, afterFirst = afterHead + 12 + 5130;
    ASSERT_TRUE(ReadContainer(c.substr(0, afterHead), back));
    EXPECT_EQ(back, "");
    ASSERT_TRUE(ReadContainer(c.substr(0, afterFirst), back));
    EXPECT_EQ(back, content.substr(0, 5120));
    // The cuts fall within a length, a tag, the data, the first data chunk's CRC, the next chunk's
    // tag and the TAIL's CRC.
    for (size_t cut : {afterHead + 2, afterHead + 6, afterHead + 100, afterFirst - 1, afterFirst + 7, c.size() - 1})
        EXPECT_FALSE(ReadContainer(c.substr(0, cut), back)) << cut;
    EXPECT_FALSE(ReadContainer(c.substr(0, 7), back));
    EXPECT_FALSE(ReadContainer("\x89Q4T\r\n\x1a\x0b" + c.substr(8), back));
}

TEST(Container, BytesAfterTheTailAndLeadingOtherChunksEndReadingQuietly) {
    const std::string content = PatternBytes(300, 6);
    std::string c, back;
    ASSERT_TRUE(WriteContainer(content, 5120, c));
    ASSERT_TRUE(ReadContainer(c + "junk that is no chunk at all", back));
    EXPECT_EQ(back, content);
    // The added chunk is well formed, so it is the TAIL that ends the reading and not damage after
    // it.
    ASSERT_TRUE(ReadContainer(c + Chunk("dATA", std::string("\0\0more", 6)), back));
    EXPECT_EQ(back, content);
    // When the first chunk is not HEAD, reading stops with success and no content, although the
    // chunks after it are good.
    ASSERT_TRUE(ReadContainer(kSignature + Chunk("XXXX", "abc") + c.substr(8), back));
    EXPECT_EQ(back, "");
}

TEST(Container, OtherChunksInTheBodyAreSkippedWhenTheirCrcHolds) {
    // A HEAD chunk with data is skipped here like an unknown tag, while the same chunk in first
    // place is an error. The two data chunks join into one output.
    const std::string plain = std::string("\0\0", 2) + "hello";
    const std::string body = Chunk("dATA", plain) + Chunk("zz99", "skip me") + Chunk("HEAD", "xy") +
                             Chunk("dATA", std::string("\0\0", 2) + " world");
    std::string back;
    ASSERT_TRUE(ReadContainer(kSignature + kHead + body + kTail, back));
    EXPECT_EQ(back, "hello world");
    std::string broken = Chunk("zz99", "skip me");
    // Flips a bit in the last CRC byte: a chunk whose data is ignored must still pass its check.
    broken.back() ^= 1;
    EXPECT_FALSE(ReadContainer(kSignature + kHead + broken + kTail, back));
}

TEST(Container, MalformedChunksFail) {
    // Chunk computes a matching CRC, so the first five cases fail for their content and not for a
    // wrong sum. The last two claim more bytes than follow, once with a known tag and once with an
    // unknown one.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"head with data", kSignature + Chunk("HEAD", "x") + kTail},
        {"tail with data", kSignature + kHead + Chunk("TAIL", "x")},
        {"data of one byte", kSignature + kHead + Chunk("dATA", "x") + kTail},
        {"unknown cipher", kSignature + kHead + Chunk("dATA", std::string("\2\0abc", 5)) + kTail},
        {"enciphered under 16", kSignature + kHead + Chunk("dATA", std::string("\1\0", 2) + "123456789012345") + kTail},
        {"length past the end", kSignature + kHead + Little(0xFFFFFFF0u) + "dATA" + std::string("\1\0", 2) + "abc"},
        {"unknown past the end", kSignature + kHead + Little(0x7FFFFFFFu) + "abcd" + "xyz"},
    };
    for (const auto& [what, container] : cases) {
        std::string back;
        EXPECT_FALSE(ReadContainer(container, back)) << what;
    }
}

TEST(Container, AChangedPayloadOrCrcByteFailsThatChunk) {
    const std::string content = PatternBytes(6000, 7);
    std::string c, back;
    ASSERT_TRUE(WriteContainer(content, 5120, c));
    const size_t first = 8 + 12;
    // In order: the first byte of the enciphered chunk's vector, the second byte of its CRC, the
    // second byte of the plain chunk's cipher id, and the last CRC byte before the 12-byte TAIL.
    const size_t positions[] = {first + 10, first + 8 + 5130 + 1, first + 12 + 5130 + 8 + 1, c.size() - 13};
    for (size_t at : positions) {
        std::string changed = c;
        changed[at] ^= 0x40;
        EXPECT_FALSE(ReadContainer(changed, back)) << at;
    }
}

TEST(Container, AnotherKeyOfValidLengthReadsWrongLeadingBytes) {
    const std::string content = PatternBytes(6000, 8);
    std::string c, back;
    ASSERT_TRUE(WriteContainer(content, 5120, c));
    // The CRC covers the stored bytes, so a wrong key goes unnoticed and reading succeeds. The
    // first 5120 bytes come out different, while the 880 stored plain are right.
    ASSERT_TRUE(ReadContainer(c, back, "another key of valid length"));
    ASSERT_EQ(back.size(), content.size());
    EXPECT_NE(back.substr(0, 5120), content.substr(0, 5120));
    EXPECT_EQ(back.substr(5120), content.substr(5120));
    EXPECT_FALSE(ReadContainer(c, back, "7 bytes")) << "a key the cipher refuses";
}

namespace {

// Takes the claimed length apart from the data, so a test can make the two disagree.
class FixedChunkWriting : public ChunkWriting {
public:
    FixedChunkWriting(std::string tag, uint32_t length, std::string data)
        : m_tag(std::move(tag)), m_length(length), m_data(std::move(data)) {}
    std::unique_ptr<ChunkWriting> Clone() const override {
        return std::make_unique<FixedChunkWriting>(m_tag, m_length, m_data);
    }
    ChunkIdentifier GetIdentifier() const override { return ChunkIdentifier(m_tag); }
    uint32_t GetDataLength() const override { return m_length; }
    // Ignores the input and reports whether the buffer took all the data; it does not compare the
    // data with the claimed length.
    bool Write(std::istream&, std::streambuf& out) override {
        return out.sputn(m_data.data(), std::streamsize(m_data.size())) == std::streamsize(m_data.size());
    }

private:
    std::string m_tag;
    uint32_t m_length;
    std::string m_data;
};

} // namespace

TEST(Container, ChunkWritingChecksTagAndLength) {
    std::istringstream in("input");
    {
        std::ostringstream os;
        FixedChunkWriting w("ab9Z", 3, "xyz");
        ASSERT_TRUE(WriteChunk(&w, in, os));
        EXPECT_EQ(os.str(), Chunk("ab9Z", "xyz"));
    }
    // Tags of three, five and no characters, and four-character ones with a space, a dash or a
    // byte above ASCII. The accepted "ab9Z" shows that digits and both cases of letters are fine.
    for (const std::string tag : {"abc", "ab c", "ab-c", "ab\x80z", "abcde", ""}) {
        std::ostringstream os;
        FixedChunkWriting w(tag, 3, "xyz");
        EXPECT_FALSE(WriteChunk(&w, in, os)) << tag;
    }
    std::ostringstream os;
    // The data is one byte short of the claimed 4, which comes to light after it is written, so
    // the output keeps length, tag and data but gets no CRC.
    FixedChunkWriting w("abcd", 4, "xyz");
    EXPECT_FALSE(WriteChunk(&w, in, os));
    EXPECT_EQ(os.str(), Little(4) + "abcdxyz") << "tag and data stay written";
    EXPECT_FALSE(WriteChunk(nullptr, in, os));
}

TEST(Container, FactoriesKeepTheFirstRegistrationAndCopyDeeply) {
    ChunkParsingFactory stage;
    EXPECT_TRUE(stage.Register(ChunkIdentifier("TAIL"), std::make_unique<TailChunkParsing>()));
    EXPECT_FALSE(stage.Register(ChunkIdentifier("TAIL"), std::make_unique<UnknownChunkParsing>()));
    // The created parser names itself "TAIL", so the second registration did not replace the
    // first; an unknown-chunk parser gives an empty identifier.
    EXPECT_EQ(stage.Create(ChunkIdentifier("TAIL"))->GetIdentifier(), ChunkIdentifier("TAIL"));
    EXPECT_EQ(stage.Create(ChunkIdentifier("dATA")), nullptr);

    WillGetFixedKey key(kKey);
    std::unique_ptr<ChunkParsingFactory> body = CreateBodyStage(key);
    ChunkParsingFactory copy(*body);
    // The source is destroyed before the copy is used, so a parser shared between the two would be
    // left dangling.
    body.reset();
    std::unique_ptr<ChunkParsing> a = copy.Create(ChunkIdentifier("dATA"));
    std::unique_ptr<ChunkParsing> b = copy.Create(ChunkIdentifier("dATA"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    const std::string payload = std::string("\0\0", 2) + "plain";
    for (ChunkParsing* p : {a.get(), b.get()}) {
        std::stringbuf in(payload);
        std::ostringstream out;
        // The length passed includes the two id bytes, 7 here, and the output is the 5 that follow
        // them.
        EXPECT_TRUE(p->Parse(in, unsigned(payload.size()), out));
        EXPECT_EQ(out.str(), "plain");
    }
    EXPECT_EQ(copy.Create(ChunkIdentifier("what"))->GetIdentifier(), ChunkIdentifier()) << "unknown tags skip";

    std::stringbuf in("0123456789");
    std::ostringstream out;
    EXPECT_TRUE(UnknownChunkParsing().Parse(in, 4, out));
    EXPECT_EQ(in.sgetc(), '4') << "exactly the chunk's length is taken";
}

TEST(Container, IdentifiersOrderByUnsignedBytes) {
    EXPECT_TRUE(ChunkIdentifier("ABC") < ChunkIdentifier("ABCD"));
    EXPECT_TRUE(ChunkIdentifier("HEAD") < ChunkIdentifier("dATA"));
    // Compared as signed chars, 0x80 would be negative and sort before "z". The literal is split
    // because the letters A are hex digits and would otherwise join the escape.
    EXPECT_TRUE(ChunkIdentifier("zzzz") < ChunkIdentifier("\x80" "AAA"));
    EXPECT_TRUE(ChunkIdentifier() < ChunkIdentifier("A"));
}

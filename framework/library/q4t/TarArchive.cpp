/*
 * Writes and reads ustar archives as 512-byte blocks: a header, the content, then zeros up to the
 * next block boundary. For writing, AddFile measures the content, puts a name record first when
 * the header cannot carry the name, and copies the bytes; Finish follows the last entry. For
 * reading, ReadNextEntry gathers name records until it meets another header and, for a regular
 * file, stops at its content, so ExtractEntry or SkipEntry must take that content before the next
 * call. The position in the archive lives in the stream; the object keeps the slash setting and
 * whether the last name was UTF-8.
 */
#include "framework/library/q4t/TarArchive.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "framework/library/q4t/Ciphers.h"

namespace Q4T {

namespace {

constexpr size_t kNameSize = 100, kPrefixSize = 155;
constexpr size_t kName = 0, kMode = 100, kUid = 108, kGid = 116, kSize = 124, kTime = 136, kSum = 148,
                 kType = 156, kMagic = 257, kVersion = 263, kUser = 265, kPrefix = 345;
constexpr std::streamsize kExtractPiece = 262144;

// Fills from the right, three bits a digit, and writes digits + 1 bytes with the terminator: 0644
// in 7 digits gives "0000644". Higher bits are dropped silently, so the value must fit; 11 digits
// hold 33 bits, enough for 32-bit sizes and times.
void PutOctal(char* field, int digits, uint64_t value) {
    for (int i = digits - 1; i >= 0; --i) {
        field[i] = char('0' + (value & 7));
        value >>= 3;
    }
    field[digits] = '\0';
}

// The first run of octal digits within the field; a field without one reads 0.
uint64_t ReadOctal(const char* field, size_t width) {
    size_t i = 0;
    while (i < width && (field[i] < '0' || field[i] > '7')) ++i;
    uint64_t value = 0;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) value = (value << 3) | uint64_t(field[i] - '0');
    return value;
}

// The checksum field counts as eight spaces, so the sum is the same before and after that field is
// filled. Bytes are added unsigned; signed ones would change the sum for names with bytes from
// 0x80 up.
uint32_t SumOfBlock(const char* block) {
    uint32_t sum = 0;
    for (size_t i = 0; i < TarArchive::kBlock; ++i)
        sum += (i >= kSum && i < kSum + 8) ? uint32_t(' ') : uint32_t((unsigned char)block[i]);
    return sum;
}

std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// The name, or a prefix and a name split at a "/"; false when it fits neither way.
bool SplitName(const std::string& name, std::string& prefix, std::string& rest) {
    if (name.size() <= kNameSize) {
        prefix.clear();
        rest = name;
        return !name.empty();
    }
    // The earliest position whose slash leaves at most 100 bytes after it: for a 150-byte name the
    // search starts at 49, as 150 - 49 - 1 = 100. Later slashes only lengthen the prefix, so one
    // past 155 ends the search.
    const size_t from = name.size() - kNameSize - 1;
    for (size_t at = name.find('/', from); at != std::string::npos; at = name.find('/', at + 1)) {
        if (at > kPrefixSize) return false;
        // An empty prefix would lose the leading slash when read back, and a slash at the end
        // would leave the name field empty.
        if (at == 0 || at + 1 == name.size()) continue;
        prefix = name.substr(0, at);
        rest = name.substr(at + 1);
        return true;
    }
    return false;
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
}

// A header block of the given kind; the name fields take the name split, or its first bytes when it does
// not fit (a record before the entry then holds it whole).
void MakeHeader(char (&block)[TarArchive::kBlock], const char* userName, const std::string& name, char type,
                uint32_t mode, uint64_t size, int64_t time) {
    std::memset(block, 0, sizeof block);
    std::string prefix, rest;
    if (!SplitName(name, prefix, rest)) {
        prefix.clear();
        rest = name.substr(0, kNameSize);
    }
    std::memcpy(block + kName, rest.data(), rest.size());
    PutOctal(block + kMode, 7, mode & 07777);
    PutOctal(block + kUid, 7, 0);
    PutOctal(block + kGid, 7, 0);
    PutOctal(block + kSize, 11, size);
    PutOctal(block + kTime, 11, uint32_t(uint64_t(time)));
    block[kType] = type;
    std::memcpy(block + kMagic, "ustar", 6);
    std::memcpy(block + kVersion, "00", 2);
    if (userName) std::memcpy(block + kUser, userName, strnlen(userName, 31));
    std::memcpy(block + kPrefix, prefix.data(), prefix.size());
    std::memset(block + kSum, ' ', 8);
    // Comes last because the sum covers the fields set above.
    PutOctal(block + kSum, 7, SumOfBlock(block));
}

bool WritePadded(std::ostream& archive, const char* bytes, size_t size) {
    static const char zeros[TarArchive::kBlock] = {};
    archive.write(bytes, std::streamsize(size));
    // The outer remainder turns a whole block of padding into none: 10 bytes take 502 zeros, 512
    // take 0.
    archive.write(zeros, std::streamsize((TarArchive::kBlock - size % TarArchive::kBlock) % TarArchive::kBlock));
    return archive.good();
}

// A name record (pax extended header or long-name entry) with its body.
bool WriteNameRecord(std::ostream& archive, const char* userName, char type, const std::string& body, int64_t time) {
    char block[TarArchive::kBlock];
    MakeHeader(block, userName, type == 'x' ? "././@PaxHeader" : "././@LongLink", type, 0644, body.size(), time);
    archive.write(block, TarArchive::kBlock);
    return archive.good() && WritePadded(archive, body.data(), body.size());
}

// One pax record "<length> key=value\n", the length counting the whole record.
std::string PaxRecord(const std::string& key, const std::string& value) {
    const size_t rest = 1 + key.size() + 1 + value.size() + 1;
    // The length counts its own digits, so it is raised until it agrees with itself. A "path"
    // value of 91 bytes gives rest 98: 99 becomes 100, whose third digit makes it 101, and that
    // holds.
    size_t length = rest + 1;
    while (std::to_string(length).size() + rest != length) length = std::to_string(length).size() + rest;
    return std::to_string(length) + " " + key + "=" + value + "\n";
}

// The records of a pax extended header: false when one is malformed.
bool ReadPaxRecords(const std::string& body, std::string& path, bool& hasPath, uint64_t& size, bool& hasSize) {
    for (size_t at = 0; at < body.size();) {
        if (body[at] == '\0')
            return std::all_of(body.begin() + std::ptrdiff_t(at), body.end(), [](char c) { return c == 0; });
        size_t length = 0, i = at;
        // Counting stops once the length reaches the body's size, which keeps it from overflowing;
        // a length beyond the bytes left is refused below.
        for (; i < body.size() && body[i] >= '0' && body[i] <= '9' && length < body.size(); ++i)
            length = length * 10 + size_t(body[i] - '0');
        if (i == at || i >= body.size() || body[i] != ' ' || length > body.size() - at || length < i - at + 3)
            return false;
        // For "11 path=ab" and its newline, i is 2 and the record is the 8 bytes after the space;
        // with "=" at 4 the value has 8 - 4 - 2 = 2 bytes.
        const std::string record = body.substr(i + 1, at + length - i - 1);
        if (record.back() != '\n') return false;
        const size_t equals = record.find('=');
        if (equals == std::string::npos || equals == 0) return false;
        const std::string key = record.substr(0, equals), value = record.substr(equals + 1, record.size() - equals - 2);
        if (key == "path") {
            path = value;
            hasPath = true;
        } else if (key == "size") {
            const char* const end = value.data() + value.size();
            const auto [stop, error] = std::from_chars(value.data(), end, size);
            if (value.empty() || error != std::errc() || stop != end) return false;
            hasSize = true;
        }
        at += length;
    }
    return true;
}

// Name records longer than this are taken for damage.
constexpr uint64_t kNameRecordLimit = 1 << 20;

} // namespace

bool TarArchive::AddFile(const char* userName, const std::string& entryName, std::istream& content,
                         std::ostream& archive, int64_t time) {
    SFile file;
    file.name = entryName;
    file.time = time;
    return AddFile(userName, file, content, archive);
}

bool TarArchive::AddFile(const char* userName, const SFile& file, std::istream& content, std::ostream& archive) {
    if (!content.good() || !archive.good()) return false;
    const std::streampos start = content.tellg();
    content.seekg(0, std::ios::end);
    const std::streampos end = content.tellg();
    content.seekg(start);
    if (start == std::streampos(-1) || end == std::streampos(-1) || !content.good()) return false;
    const uint64_t size = uint64_t(std::streamoff(end));
    const uint64_t copied = uint64_t(std::streamoff(end - start));
    if (size > 0xFFFFFFFFull) return false;

    std::string name = file.name, prefix, rest;
    if (name.empty()) return false;
    if (!m_namesUseSlashes) std::replace(name.begin(), name.end(), '\\', '/');
    const bool fits = SplitName(name, prefix, rest);
    // The header's own fields keep a plain form; the record before the entry the whole name.
    std::string headerName = name;
    char recordType = 0;
    // A UTF-8 name with bytes outside ASCII gets a pax record even when it fits, since that record
    // is what tells a reader the encoding. An ASCII name reads the same either way and needs one
    // just for its length.
    if (file.nameIsUtf8 && (!fits || !IsAscii(name))) {
        recordType = 'x';
        // One underscore stands for each byte, so length and slashes stay the same and the header
        // name splits where the whole name would.
        std::replace_if(headerName.begin(), headerName.end(), [](char c) { return (unsigned char)c >= 0x80; }, '_');
    } else if (!fits) {
        recordType = 'L';
    }
    char block[kBlock];
    MakeHeader(block, userName, headerName, '0', file.mode, size, file.time);

    // The header states the content's whole length: an entry whose bytes fall short is refused.
    if (copied != size) return false;
    if (recordType == 'x' && !WriteNameRecord(archive, userName, 'x', PaxRecord("path", name), file.time)) return false;
    if (recordType == 'L' && !WriteNameRecord(archive, userName, 'L', name + '\0', file.time)) return false;
    archive.write(block, kBlock);
    if (!archive.good() || CopyBytes(*content.rdbuf(), *archive.rdbuf(), copied) != copied) {
        // The header may already promise bytes that are missing, so the stream is marked bad and
        // later AddFile and Finish calls on it fail at once.
        archive.setstate(std::ios::badbit);
        return false;
    }
    static const char zeros[kBlock] = {};
    archive.write(zeros, std::streamsize((kBlock - size % kBlock) % kBlock));
    return archive.good();
}

bool TarArchive::Finish(std::ostream& archive) {
    if (!archive.good()) return false;
    static const char zeros[2 * kBlock] = {};
    archive.write(zeros, sizeof zeros);
    return archive.good();
}

// Name records apply to the next other header alone: what they carry sits in local variables that
// end with the call. A pax path wins over a long name, and a long name over the header's fields.
// The caller's name is changed only when 1 is returned.
int TarArchive::ReadNextEntry(std::istream& archive, std::string& name, unsigned& size) {
    m_nameIsUtf8 = false;
    std::string paxPath, longName;
    bool hasPaxPath = false, hasLongName = false, hasPaxSize = false;
    uint64_t paxSize = 0;
    for (;;) {
        char block[kBlock];
        archive.read(block, kBlock);
        if (archive.gcount() != std::streamsize(kBlock)) return -1;
        // A true checksum is at least 256, the eight spaces alone, so a stored 0 means the end
        // block or damage.
        const uint64_t stored = ReadOctal(block + kSum, 8);
        if (stored == 0) {
            const bool end = std::all_of(block, block + kBlock, [](char c) { return c == 0; });
            // A name record with no entry after it is damage.
            return end && !hasPaxPath && !hasLongName && !hasPaxSize ? 0 : -1;
        }
        if (stored != SumOfBlock(block)) return -1;
        // A binary size (top bit set) or one beyond 32 bits cannot be held: the header is damaged.
        if (block[kSize] & 0x80) return -1;
        uint64_t length = ReadOctal(block + kSize, 12);
        const char type = block[kType];
        if (type == 'x' || type == 'g' || type == 'L') {
            if (length > kNameRecordLimit) return -1;
            std::string body(size_t(length), '\0');
            archive.read(body.data(), std::streamsize(length));
            if (archive.gcount() != std::streamsize(length)) return -1;
            archive.ignore(std::streamsize((kBlock - length % kBlock) % kBlock));
            if (type == 'x' && !ReadPaxRecords(body, paxPath, hasPaxPath, paxSize, hasPaxSize)) return -1;
            if (type == 'L') {
                longName = body.substr(0, body.find('\0'));
                hasLongName = true;
            }
            continue;
        }
        if (hasPaxSize) length = paxSize;
        if (length > 0xFFFFFFFFull) return -1;
        size = unsigned(length);
        // The content is already skipped on this path, so the caller must not call SkipEntry
        // again.
        if (type != '0') {
            SkipEntry(archive, size);
            return 2;
        }
        if (hasPaxPath) {
            name = paxPath;
            m_nameIsUtf8 = true;
        } else if (hasLongName) {
            name = longName;
        } else {
            name = FieldText(block + kName, kNameSize);
            // The prefix counts only under the magic with its zero byte; GNU archives have a space
            // there and use the prefix bytes differently.
            if (std::memcmp(block + kMagic, "ustar", 6) == 0 && block[kPrefix] != '\0')
                name = FieldText(block + kPrefix, kPrefixSize) + "/" + name;
        }
        std::replace(name.begin(), name.end(), '/', '\\');
        return 1;
    }
}

int TarArchive::ExtractEntry(std::istream& archive, std::ostream& out, unsigned size) {
    std::vector<char> piece(size_t(std::min<std::streamsize>(kExtractPiece, std::max<unsigned>(size, 1))));
    for (unsigned left = size; left > 0;) {
        const std::streamsize want = std::min<std::streamsize>(left, std::streamsize(piece.size()));
        archive.read(piece.data(), want);
        const std::streamsize got = archive.gcount();
        // Bytes that did arrive are written even when the read falls short, so out may hold part
        // of the content after -1.
        if (got > 0) out.write(piece.data(), got);
        if (got != want || !out.good()) return -1;
        left -= unsigned(got);
    }
    archive.ignore(std::streamsize((kBlock - size % kBlock) % kBlock));
    return 1;
}

void TarArchive::SkipEntry(std::istream& archive, unsigned size) {
    // Rounds up to whole blocks: 513 bytes skip 1024, 0 skip none. The sum is done in 64 bits
    // because a size near 4 GiB would wrap in 32.
    archive.ignore(std::streamsize((uint64_t(size) + kBlock - 1) / kBlock * kBlock));
}

} // namespace Q4T

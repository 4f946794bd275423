#include "framework/library/q4t/TarArchive.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/library/q4t/Ciphers.h"

namespace Q4T {

namespace {

constexpr size_t kNameSize = 100, kPrefixSize = 155;
constexpr size_t kName = 0, kMode = 100, kUid = 108, kGid = 116, kSize = 124, kTime = 136, kSum = 148,
                 kType = 156, kMagic = 257, kVersion = 263, kUser = 265, kPrefix = 345;
constexpr std::streamsize kExtractPiece = 262144;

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
    const size_t from = name.size() - kNameSize - 1;
    for (size_t at = name.find('/', from); at != std::string::npos; at = name.find('/', at + 1)) {
        if (at > kPrefixSize) return false;
        if (at == 0 || at + 1 == name.size()) continue;
        prefix = name.substr(0, at);
        rest = name.substr(at + 1);
        return true;
    }
    return false;
}

} // namespace

bool TarArchive::AddFile(const char* userName, const std::string& entryName, std::istream& content,
                         std::ostream& archive, int64_t time) {
    if (!content.good() || !archive.good()) return false;
    const std::streampos start = content.tellg();
    content.seekg(0, std::ios::end);
    const std::streampos end = content.tellg();
    content.seekg(start);
    if (start == std::streampos(-1) || end == std::streampos(-1) || !content.good()) return false;
    const uint64_t size = uint64_t(std::streamoff(end));
    const uint64_t copied = uint64_t(std::streamoff(end - start));
    if (size > 0xFFFFFFFFull) return false;

    std::string name = entryName, prefix, rest;
    if (!m_namesUseSlashes) std::replace(name.begin(), name.end(), '\\', '/');
    if (!SplitName(name, prefix, rest)) return false;

    char block[kBlock] = {};
    std::memcpy(block + kName, rest.data(), rest.size());
    PutOctal(block + kMode, 7, 0777);
    PutOctal(block + kUid, 7, 0);
    PutOctal(block + kGid, 7, 0);
    PutOctal(block + kSize, 11, size);
    PutOctal(block + kTime, 11, uint32_t(uint64_t(time)));
    block[kType] = '0';
    std::memcpy(block + kMagic, "ustar", 6);
    std::memcpy(block + kVersion, "00", 2);
    if (userName) std::memcpy(block + kUser, userName, strnlen(userName, 31));
    std::memcpy(block + kPrefix, prefix.data(), prefix.size());
    std::memset(block + kSum, ' ', 8);
    PutOctal(block + kSum, 7, SumOfBlock(block));

    // The header states the content's whole length: an entry whose bytes fall short is refused.
    if (copied != size) return false;
    archive.write(block, kBlock);
    if (!archive.good() || CopyBytes(*content.rdbuf(), *archive.rdbuf(), copied) != copied) {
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

int TarArchive::ReadNextEntry(std::istream& archive, std::string& name, unsigned& size) {
    char block[kBlock];
    archive.read(block, kBlock);
    if (archive.gcount() != std::streamsize(kBlock)) return -1;
    const uint64_t stored = ReadOctal(block + kSum, 8);
    if (stored == 0) return std::all_of(block, block + kBlock, [](char c) { return c == 0; }) ? 0 : -1;
    if (stored != SumOfBlock(block)) return -1;
    // A binary size (top bit set) or one beyond 32 bits cannot be held: the header is damaged.
    if (block[kSize] & 0x80) return -1;
    const uint64_t length = ReadOctal(block + kSize, 12);
    if (length > 0xFFFFFFFFull) return -1;
    size = unsigned(length);
    if (block[kType] != '0') {
        SkipEntry(archive, size);
        return 2;
    }
    name = FieldText(block + kName, kNameSize);
    if (std::memcmp(block + kMagic, "ustar", 6) == 0 && block[kPrefix] != '\0')
        name = FieldText(block + kPrefix, kPrefixSize) + "/" + name;
    std::replace(name.begin(), name.end(), '/', '\\');
    return 1;
}

int TarArchive::ExtractEntry(std::istream& archive, std::ostream& out, unsigned size) {
    std::vector<char> piece(size_t(std::min<std::streamsize>(kExtractPiece, std::max<unsigned>(size, 1))));
    for (unsigned left = size; left > 0;) {
        const std::streamsize want = std::min<std::streamsize>(left, std::streamsize(piece.size()));
        archive.read(piece.data(), want);
        const std::streamsize got = archive.gcount();
        if (got > 0) out.write(piece.data(), got);
        if (got != want || !out.good()) return -1;
        left -= unsigned(got);
    }
    archive.ignore(std::streamsize((kBlock - size % kBlock) % kBlock));
    return 1;
}

void TarArchive::SkipEntry(std::istream& archive, unsigned size) {
    archive.ignore(std::streamsize((uint64_t(size) + kBlock - 1) / kBlock * kBlock));
}

} // namespace Q4T

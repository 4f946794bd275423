#pragma once
// The tag of a container chunk: four bytes for every tag of the format, empty when none could be read.
#include <algorithm>
#include <string>

namespace Q4T {

class ChunkIdentifier {
public:
    ChunkIdentifier() = default;
    explicit ChunkIdentifier(std::string bytes) : m_bytes(std::move(bytes)) {}

    const std::string& GetBytes() const { return m_bytes; }
    // Four ASCII letters or digits.
    bool IsValidForWriting() const {
        return m_bytes.size() == 4 && std::all_of(m_bytes.begin(), m_bytes.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
               });
    }

    // Unsigned byte order, a sequence before its own extensions.
    friend bool operator<(const ChunkIdentifier& a, const ChunkIdentifier& b) {
        return std::lexicographical_compare(a.m_bytes.begin(), a.m_bytes.end(), b.m_bytes.begin(), b.m_bytes.end(),
                                            [](char x, char y) { return (unsigned char)x < (unsigned char)y; });
    }
    friend bool operator==(const ChunkIdentifier& a, const ChunkIdentifier& b) { return a.m_bytes == b.m_bytes; }

private:
    std::string m_bytes;
};

} // namespace Q4T

namespace Q4T {

// The eight bytes that open every container.
inline constexpr char kContainerSignature[8] = {'\x89', 'Q', '4', 'T', '\x0D', '\x0A', '\x1A', '\x0A'};

} // namespace Q4T

#pragma once
// Chunk bodies written by hand for the parser tests: big-endian values and sub-chunks with U2 sizes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lwtest {

class Body {
public:
    Body& U1(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Body& U2(uint16_t v) { return U1(uint8_t(v >> 8)).U1(uint8_t(v)); }
    Body& U4(uint32_t v) { return U2(uint16_t(v >> 16)).U2(uint16_t(v)); }
    Body& F4(float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        return U4(v);
    }
    Body& Id(const char* id) {
        for (int i = 0; i < 4; ++i) U1(uint8_t(id[i]));
        return *this;
    }
    Body& S0(const std::string& s) {
        for (char ch : s) U1(uint8_t(ch));
        U1(0);
        if ((s.size() + 1) & 1) U1(0);
        return *this;
    }
    Body& Raw(const std::vector<uint8_t>& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // A sub-chunk: id, U2 size (the content's, or the one given), content.
    Body& Sub(const char* id, const Body& content, int declared = -1) {
        Id(id);
        U2(uint16_t(declared >= 0 ? declared : int(content.bytes.size())));
        return Raw(content.bytes);
    }
    int32_t Size() const { return int32_t(bytes.size()); }
    const uint8_t* Data() const { return bytes.data(); }

    std::vector<uint8_t> bytes;
};

// A chunk with a U4 size, padded to even length.
inline Body PaddedChunk(const char* id, const Body& content) {
    Body b;
    b.Id(id).U4(uint32_t(content.bytes.size())).Raw(content.bytes);
    if (content.bytes.size() & 1) b.U1(0);
    return b;
}

// A point or polygon index as a variable-length index.
inline Body VarIndex(uint32_t index) { return index < 0xFF00 ? Body().U2(uint16_t(index)) : Body().U4(0xFF000000u | index); }

} // namespace lwtest

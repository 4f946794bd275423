#pragma once
// The stored-values table: one value of every SQLite storage class and every integer edge a 32- or 64-bit
// field meets, as SQL literals to put into a cell, with what an integer column, a link and a whole word read
// of it.
#include <cstdint>
#include <optional>
#include <vector>

namespace testkit {

// What a link read answers for a cell that holds no id: a link to no row, as a stored -1 reads.
constexpr uint32_t kDamagedLinkRead = 0xFFFFFFFFu;

struct StoredValue {
    const char* sql;
    // The integer an integer read takes from the cell, when it holds one (a real in range arrives toward zero).
    std::optional<int64_t> integer;
    // The id a link read of it gives: 0 none, an id, or kDamagedLinkRead.
    uint32_t link;
    // The integer a whole read (a flag word, a count) takes: as `integer`, but never from a fraction.
    std::optional<int64_t> whole;
    // Whether the cell holds a number (an integer or a real) that a real read takes.
    bool number;
};

inline const std::vector<StoredValue>& StoredValues() {
    static const std::vector<StoredValue> kValues = {
        {"-1", -1, kDamagedLinkRead, -1, true},
        {"0", 0, 0, 0, true},
        {"1", 1, 1, 1, true},
        {"2", 2, 2, 2, true},
        {"2147483647", 2147483647, 2147483647u, 2147483647, true},
        {"2147483648", 2147483648, 2147483648u, 2147483648, true},
        // The last ids the element counter hands out.
        {"4294967293", 4294967293, 4294967293u, 4294967293, true},
        {"4294967294", 4294967294, 4294967294u, 4294967294, true},
        {"4294967295", 4294967295, 4294967295u, 4294967295, true},
        {"4294967296", 4294967296, kDamagedLinkRead, 4294967296, true},
        {"4294967298", 4294967298, kDamagedLinkRead, 4294967298, true},
        {"-2147483648", -2147483648LL, kDamagedLinkRead, -2147483648LL, true},
        {"9223372036854775807", INT64_MAX, kDamagedLinkRead, INT64_MAX, true},
        {"-9223372036854775808", INT64_MIN, kDamagedLinkRead, INT64_MIN, true},
        // A real that is a whole number past 32 bits.
        {"4294967296.0", 4294967296, kDamagedLinkRead, 4294967296, true},
        {"1e308", std::nullopt, kDamagedLinkRead, std::nullopt, true},
        // Infinity and its negative, as SQLite reads a real past its range.
        {"9e999", std::nullopt, kDamagedLinkRead, std::nullopt, true},
        {"-9e999", std::nullopt, kDamagedLinkRead, std::nullopt, true},
        {"2.5", 2, kDamagedLinkRead, std::nullopt, true},
        {"'abc'", std::nullopt, kDamagedLinkRead, std::nullopt, false},
        {"x'00'", std::nullopt, kDamagedLinkRead, std::nullopt, false},
        // Eight bytes: as wide as a 64-bit number.
        {"x'0100000000000000'", std::nullopt, kDamagedLinkRead, std::nullopt, false},
        {"x''", std::nullopt, kDamagedLinkRead, std::nullopt, false},
        {"''", std::nullopt, kDamagedLinkRead, std::nullopt, false},
        {"NULL", std::nullopt, kDamagedLinkRead, std::nullopt, false},
    };
    return kValues;
}

// The same values as SQL literals only.
inline std::vector<const char*> StoredValueLiterals() {
    std::vector<const char*> out;
    for (const auto& v : StoredValues()) out.push_back(v.sql);
    return out;
}

// The stored values that cannot be the id of a row of a small file, for a link cell: all but 0 (none) and the
// first ids a writer hands out.
inline std::vector<const char*> StoredLinkDamages() {
    std::vector<const char*> out;
    for (const auto& v : StoredValues())
        if (v.link == kDamagedLinkRead || v.link > 2) out.push_back(v.sql);
    return out;
}

// The stored values that hold no integer: for a cell that any integer may fill.
inline std::vector<const char*> StoredNonIntegers() {
    std::vector<const char*> out;
    for (const auto& v : StoredValues())
        if (!v.integer) out.push_back(v.sql);
    return out;
}

// The stored values that hold no whole number: for a flag word or a count, which no fraction stands for.
inline std::vector<const char*> StoredNonWholes() {
    std::vector<const char*> out;
    for (const auto& v : StoredValues())
        if (!v.whole) out.push_back(v.sql);
    return out;
}

// The shapes a link gives a chain or a tree when it holds the id of another stored row, which no value table
// finds: every id in it names a row that is there. In a chain of three rows at least (0, 1, 2), the link of the
// row at `from` (kShapeHead: the owner's link to the first row) names the row at `to` (kShapeOwner: the owner's
// own row; kShapeOtherChain: the first row of another chain of the same kind).
constexpr int32_t kShapeHead = -1, kShapeOwner = -2, kShapeOtherChain = -3;

struct StoredLinkShape {
    const char* name;
    int32_t from;
    int32_t to;
};

// The first four meet an id the reader has passed; the last three pass over rows that no link then reaches.
inline const std::vector<StoredLinkShape>& StoredLinkShapes() {
    static const std::vector<StoredLinkShape> kShapes = {
        {"a self link", 1, 1},
        {"a link back to the row before", 1, 0},
        {"a ring back to the first row", 2, 0},
        {"a link back to the owner", 1, kShapeOwner},
        {"a second link to a row", 0, 2},
        {"a link into another chain", 0, kShapeOtherChain},
        {"an inner row as the first", kShapeHead, 1},
    };
    return kShapes;
}

// Damages of a blob cell, with %s for the column: cut, emptied, random bytes.
inline std::vector<const char*> StoredBlobDamages() {
    return {"substr(%s, 1, length(%s) - 3)", "x''", "randomblob(40)"};
}

} // namespace testkit

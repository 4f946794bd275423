#pragma once
// The stored-values table: one value of every SQLite storage class and every integer edge a 32- or 64-bit
// field meets, as SQL literals to put into a cell, with what an integer column and a link read of it.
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
};

inline const std::vector<StoredValue>& StoredValues() {
    static const std::vector<StoredValue> kValues = {
        {"-1", -1, kDamagedLinkRead},
        {"0", 0, 0},
        {"1", 1, 1},
        {"2", 2, 2},
        {"2147483647", 2147483647, 2147483647u},
        {"2147483648", 2147483648, 2147483648u},
        {"4294967295", 4294967295, 4294967295u},
        {"4294967296", 4294967296, kDamagedLinkRead},
        {"4294967298", 4294967298, kDamagedLinkRead},
        {"-2147483648", -2147483648LL, kDamagedLinkRead},
        {"9223372036854775807", INT64_MAX, kDamagedLinkRead},
        {"-9223372036854775808", INT64_MIN, kDamagedLinkRead},
        {"1e308", std::nullopt, kDamagedLinkRead},
        {"2.5", 2, kDamagedLinkRead},
        {"'abc'", std::nullopt, kDamagedLinkRead},
        {"x'00'", std::nullopt, kDamagedLinkRead},
        {"x''", std::nullopt, kDamagedLinkRead},
        {"''", std::nullopt, kDamagedLinkRead},
        {"NULL", std::nullopt, kDamagedLinkRead},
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
        if (!v.integer || *v.integer < 0 || *v.integer > 2) out.push_back(v.sql);
    return out;
}

// The stored values that hold no integer: for a cell that any integer may fill.
inline std::vector<const char*> StoredNonIntegers() {
    std::vector<const char*> out;
    for (const auto& v : StoredValues())
        if (!v.integer) out.push_back(v.sql);
    return out;
}

// Damages of a blob cell, with %s for the column: cut, emptied, random bytes.
inline std::vector<const char*> StoredBlobDamages() {
    return {"substr(%s, 1, length(%s) - 3)", "x''", "randomblob(40)"};
}

} // namespace testkit

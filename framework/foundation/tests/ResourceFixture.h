/*
 * Builds byte vectors from the bottom up: append helpers write numbers and text, field helpers
 * pair a payload with its type code, and Record turns fields into one block that Nested can place
 * inside another record. Package gathers finished items, Build serialises them, and WriteFile puts
 * the bytes on disk for a reader to open. Header offsets in a record count from the record's own
 * start, while package offsets count from the start of the file.
 */
#pragma once
// Resource package bytes written out by hand for the reader's tests: big-endian integers, records laid out
// header | name | index | data, packages laid out root table | group directory | per group its kind table,
// entry tables and items. Independent of the packer on purpose.
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
// Overwrites in place and never grows the vector, so the four bytes from at onward must already
// exist.
inline void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
// The count is in bytes, not characters, and no terminator follows: "abc" gives 00 00 00 03 61 62
// 63.
inline void PutText(Bytes& b, const std::string& utf8) {
    Put32(b, uint32_t(utf8.size()));
    b.insert(b.end(), utf8.begin(), utf8.end());
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

struct Field {
    uint16_t type;
    Bytes payload;
};

// Takes up a position without a payload, so a record that starts with it has its first real field
// at position 1.
inline Field Empty() { return {0, {}}; }
inline Field Int32(int32_t v) {
    Field f{6, {}};
    Put32(f.payload, uint32_t(v));
    return f;
}
inline Field UInt32(uint32_t v) {
    Field f{7, {}};
    Put32(f.payload, v);
    return f;
}
inline Field UInt64(uint64_t v) {
    Field f{8, {}};
    Put32(f.payload, uint32_t(v >> 32));
    Put32(f.payload, uint32_t(v));
    return f;
}
inline Field UInt16(uint16_t v) {
    Field f{13, {}};
    Put16(f.payload, v);
    return f;
}
// The caller picks the type code because two kinds of pair share this payload: the reader tests
// use 14 for points and 15 for sizes.
inline Field Pair(uint16_t type, int32_t a, int32_t b) {
    Field f{type, {}};
    Put32(f.payload, uint32_t(a));
    Put32(f.payload, uint32_t(b));
    return f;
}
inline Field Rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    Field f{16, {}};
    for (int32_t v : {l, t, r, b}) Put32(f.payload, uint32_t(v));
    return f;
}
inline Field Color(uint32_t r, uint32_t g, uint32_t b) {
    Field f{18, {}};
    for (uint32_t v : {r, g, b}) Put32(f.payload, v);
    return f;
}
inline Field Text(const std::string& utf8) {
    Field f{20, {}};
    PutText(f.payload, utf8);
    return f;
}
inline Field Nested(const Bytes& record) { return {1, record}; }

// Record("r", {Empty(), Int32(1)}) puts the name at 16, the index at 21 and the data at 45, and
// ends at 49: the index takes 4 bytes for the count plus 10 for each field.
inline Bytes Record(const std::string& name, const std::vector<Field>& fields) {
    Bytes r(16, 0);
    const size_t nameAt = r.size();
    PutText(r, name);
    const size_t indexAt = r.size();
    Put32(r, uint32_t(fields.size()));
    uint32_t offset = 0;
    for (const Field& f : fields) {
        // Offsets are relative to the data area, so a field without payload records the same
        // offset as the field after it.
        Put32(r, offset);
        Put32(r, uint32_t(f.payload.size()));
        Put16(r, f.type);
        offset += uint32_t(f.payload.size());
    }
    const size_t dataAt = r.size();
    for (const Field& f : fields) Append(r, f.payload);
    Set32(r, 0, uint32_t(r.size()));
    Set32(r, 4, uint32_t(nameAt));
    Set32(r, 8, uint32_t(indexAt));
    Set32(r, 12, uint32_t(dataAt));
    return r;
}

// A list record: the elements at positions 1 to n.
inline Bytes List(const std::vector<Bytes>& elements) {
    std::vector<Field> fields{Empty()};
    for (const Bytes& e : elements) fields.push_back(Nested(e));
    return Record("", fields);
}

inline Bytes StringItem(const std::string& utf8) {
    Bytes b;
    PutText(b, utf8);
    return b;
}
inline Bytes ImageItem(const Bytes& png) {
    Bytes b;
    Put32(b, 0x706E675F);
    Put32(b, uint32_t(png.size()));
    Append(b, png);
    return b;
}

struct Item {
    uint32_t id;
    Bytes bytes;
};

struct Package {
    // group -> kind -> items in file order
    std::map<uint16_t, std::map<uint32_t, std::vector<Item>>> groups;
    std::optional<Bytes> identifierTable;
    std::optional<Bytes> packageInfo;

    void Add(uint32_t resourceId, uint32_t kind, const Bytes& item) {
        // 0x00010086 splits into group 1 and entry 0x86, which is 134.
        groups[uint16_t(resourceId >> 16)][kind].push_back({resourceId & 0xFFFF, item});
    }

    Bytes Build() const {
        Bytes out;
        // Reserves a count and n blank entries of 12 bytes. It returns an offset rather than a
        // pointer because later appends may reallocate the buffer.
        auto table = [&](size_t n) {
            const size_t at = out.size();
            Put32(out, uint32_t(n));
            out.resize(out.size() + 12 * n, 0);
            return at;
        };
        auto entry = [&](size_t tableAt, size_t i, uint32_t id, size_t offset, size_t size) {
            Set32(out, tableAt + 4 + 12 * i, id);
            Set32(out, tableAt + 8 + 12 * i, uint32_t(offset));
            Set32(out, tableAt + 12 + 12 * i, uint32_t(size));
        };
        const size_t root = table(1 + (identifierTable ? 1 : 0) + (packageInfo ? 1 : 0));
        const size_t directory = table(groups.size());
        // The size covers the directory table alone, not the groups it points to.
        entry(root, 0, 1, directory, 4 + 12 * groups.size());
        size_t gi = 0;
        for (const auto& [group, kinds] : groups) {
            const size_t start = out.size();
            const size_t kindTable = table(kinds.size());
            size_t ki = 0;
            for (const auto& [kind, items] : kinds) {
                const size_t entries = table(items.size());
                entry(kindTable, ki++, kind, entries, 4 + 12 * items.size());
                size_t ii = 0;
                for (const Item& item : items) {
                    entry(entries, ii++, item.id, out.size(), item.bytes.size());
                    Append(out, item.bytes);
                }
            }
            // Filled in last because the size spans the group's kind table, entry tables and
            // items. With a single 7-byte string the group starts at 32 and ends at 71, so 39 is
            // recorded.
            entry(directory, gi++, group, start, out.size() - start);
        }
        // Slot 0 already holds the directory. With only packageInfo set, id 3 lands in slot 1, so
        // slot number and id can differ.
        size_t ri = 1;
        if (identifierTable) {
            entry(root, ri++, 2, out.size(), identifierTable->size());
            Append(out, *identifierTable);
        }
        if (packageInfo) {
            entry(root, ri++, 3, out.size(), packageInfo->size());
            Append(out, *packageInfo);
        }
        return out;
    }
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace fixture

/*
 * Lays out records and whole packages as bytes, numbers high byte first. Payloads are appended
 * before the tables that point at them, so an offset is the buffer's size at that moment. Package
 * tables count offsets from the start of the file; a record's header counts from the record's
 * start and its index from the start of its data.
 */
#include "tools/respack/PackageModel.h"

namespace respack {

void Put32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

namespace {

// Throws instead of cutting a size or offset short; 0x7FFFFFFF itself still passes.
uint32_t Checked32(size_t v) {
    if (v > 0x7FFFFFFF) throw SourceError("the package grows beyond 2 GB");
    return uint32_t(v);
}

struct TableEntry {
    uint32_t id;
    size_t offset;
    size_t size;
};

void AppendTable(Bytes& out, const std::vector<TableEntry>& entries) {
    Put32(out, Checked32(entries.size()));
    for (const TableEntry& e : entries) {
        Put32(out, e.id);
        Put32(out, Checked32(e.offset));
        Put32(out, Checked32(e.size));
    }
}

// Must agree with what AppendTable writes, as offsets are computed from it beforehand; two entries
// take 28 bytes.
size_t TableBytes(size_t n) { return 4 + 12 * n; }

} // namespace

Bytes SerializeRecord(const Record& record) {
    // One past the highest position: fields at 0 and 2 give 3, and position 1 gets an empty entry.
    const int32_t count = record.fields.empty() ? 0 : record.fields.rbegin()->first + 1;
    Bytes index, data;
    Put32(index, uint32_t(count));
    for (int32_t p = 0; p < count; ++p) {
        auto f = record.fields.find(p);
        if (f == record.fields.end()) {
            // Ten zero bytes, the size of a real entry, so that entry p stays at 4 + 10 * p in the
            // index.
            Put32(index, 0);
            Put32(index, 0);
            Put16(index, 0);
            continue;
        }
        Bytes payload = f->second.payload;
        // A record field's own payload is ignored; at() throws if its nested record is missing.
        if (f->second.type == kRecord) payload = SerializeRecord(record.nested.at(p));
        Put32(index, Checked32(data.size()));
        Put32(index, Checked32(payload.size()));
        Put16(index, f->second.type);
        data.insert(data.end(), payload.begin(), payload.end());
    }
    Bytes name;
    Put32(name, Checked32(record.section.size()));
    name.insert(name.end(), record.section.begin(), record.section.end());

    Bytes out;
    // The four 32-bit numbers of the header come first.
    const size_t indexAt = 16;
    const size_t nameAt = indexAt + index.size();
    const size_t dataAt = nameAt + name.size();
    Put32(out, Checked32(dataAt + data.size()));
    Put32(out, Checked32(nameAt));
    Put32(out, Checked32(indexAt));
    Put32(out, Checked32(dataAt));
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes WritePackage(const Package& package) {
    // group -> kind -> entries
    std::map<uint16_t, std::map<uint32_t, std::vector<TableEntry>>> groups;
    Bytes out;
    // One more for the directory, root 1, whose place is known last; two given roots reserve 40
    // bytes.
    const size_t rootCount = 1 + package.roots.size();
    out.resize(TableBytes(rootCount), 0);

    for (const auto& [kind, items] : package.items)
        for (const auto& [id, item] : items) {
            // The id's high half picks the group and the low half the entry: 0x00120034 is entry
            // 0x34 of group 0x12.
            groups[uint16_t(id >> 16)][kind].push_back({id & 0xFFFF, out.size(), item.bytes.size()});
            out.insert(out.end(), item.bytes.begin(), item.bytes.end());
        }
    std::vector<TableEntry> roots;
    for (const auto& [id, item] : package.roots) {
        roots.push_back({id, out.size(), item.bytes.size()});
        out.insert(out.end(), item.bytes.begin(), item.bytes.end());
    }

    // Each group: its kind table followed by the entry tables of its kinds.
    std::vector<TableEntry> directory;
    for (const auto& [group, kinds] : groups) {
        const size_t start = out.size();
        std::vector<TableEntry> kindTable;
        // Entry tables are placed before they are written: with two kinds and start 1000, the
        // first lies at 1028.
        size_t next = start + TableBytes(kinds.size());
        for (const auto& [kind, entries] : kinds) {
            kindTable.push_back({kind, next, TableBytes(entries.size())});
            next += TableBytes(entries.size());
        }
        AppendTable(out, kindTable);
        // Same map order as the loop above, or the offsets in the kind table would point at the
        // wrong tables.
        for (const auto& [kind, entries] : kinds) AppendTable(out, entries);
        directory.push_back({group, start, out.size() - start});
    }
    const size_t directoryAt = out.size();
    AppendTable(out, directory);
    roots.insert(roots.begin(), TableEntry{1, directoryAt, TableBytes(directory.size())});

    Bytes root;
    AppendTable(root, roots);
    // Fills the zeros reserved at the front; the length matches because roots now has rootCount
    // entries.
    for (size_t i = 0; i < root.size(); ++i) out[i] = root[i];
    return out;
}

} // namespace respack

// The input as a local catalog list file: the entries read, written again and read back, which must give
// the same entries; the reading never asks for more than the input holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "framework/foundation/ZTData.h"
#include "framework/library/material/LocalCatalogListFile.h"

using namespace Zantor;

namespace {

// Parse collects what the list reader reports into Entry values, and the fuzz entry point feeds
// them to the formatter and parses its output again, comparing field by field. Word and Text build
// the seed files in the list's own layout of big-endian words and length-prefixed texts.
struct Entry {
    ZTString uuid;
    int32_t contentId = 0;
    ZTString label;
};

// The entries arrive through the callback in reading order; the reader's own return value goes to
// answer, so the caller can hold the two against each other.
std::vector<Entry> Parse(const uint8_t* data, size_t size, int32_t& answer) {
    std::vector<Entry> out;
    answer = ParseLocalCatalogList(data, size, [&out](const ZTString& uuid, int32_t id, const ZTString& label) {
        out.push_back(Entry{uuid, id, label});
    });
    return out;
}

// The highest byte goes first: 258 becomes 00 00 01 02.
std::string Word(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Text(const std::string& t) { return Word(uint32_t(t.size())) + t; }

void WriteSeeds(const std::string& folder) {
    // Beside an empty and a regular list, one seed claims 0xFFFFFFFF entries but holds one, and
    // one ends in a label length with no label behind it.
    const std::vector<std::string> seeds = {
        Word(1) + Word(0),
        Word(1) + Word(2) + Text("c0ffee") + Text("7") + Text("coll(3)") + Text("x") + Text("4294967295") + Text(""),
        Word(1) + Word(0xFFFFFFFFu) + Text("a") + Text("1") + Text("one"),
        Word(1) + Word(1) + Text("\xc3\xa4") + Text("-12") + Word(0x7FFFFFFF),
    };
    for (size_t i = 0; i < seeds.size(); ++i)
        std::ofstream(folder + "/seed" + std::to_string(i), std::ios::binary) << seeds[i];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzkit::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t answer = 0;
    // The 8 bytes taken off are the two leading words: 43 bytes leave 35, room for two entries.
    // Below 8 bytes the subtraction would wrap, so it is skipped.
    const std::vector<Entry> first = Parse(data, size, answer);
    // Every entry takes at least its three length words.
    if (answer != int32_t(first.size()) || (size >= 8 && first.size() > (size - 8) / 12)) std::abort();
    ZTData written;
    FormatLocalCatalogList(written, int32_t(first.size()), [&first](int32_t i, ZTString& uuid, int32_t& id, ZTString& label) {
        uuid = first[size_t(i)].uuid;
        id = first[size_t(i)].contentId;
        label = first[size_t(i)].label;
    });
    const std::vector<Entry> second = Parse(written.GetBytes(), size_t(written.GetSize()), answer);
    if (second.size() != first.size()) std::abort();
    for (size_t i = 0; i < first.size(); ++i)
        if (second[i].contentId != first[i].contentId || second[i].uuid.GetView() != first[i].uuid.GetView() ||
            second[i].label.GetView() != first[i].label.GetView())
            std::abort();
    return 0;
}

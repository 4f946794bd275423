// The shared atom table file of arbitrary bytes, as any process of the user may leave it, met by the atom
// calls. What must hold whatever the file holds: a name read back fits its buffer and is terminated; an atom
// added is found under its name and answers that name; once deleted it is gone; and the table the calls
// write back reads again.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzKit.h"
#include "win32compat/kernel/Atoms.h"
#include "win32compat/kernel/RunFolder.h"

namespace {

std::string NewRoot() {
    std::string pattern = fuzzkit::ScratchPattern("qvatomfuzz-XXXXXX");
    if (!mkdtemp(pattern.data())) return {};
    setenv("QUILVANE_PREFIX", pattern.c_str(), 1);
    return w32c::RunFolder();
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tables as the atom calls write them: one name, several with a deleted one between, long and non-Latin names.
void WriteSeeds(const std::string& folder) {
    const std::u16string longName(255, u'n');
    const std::u16string sets[][4] = {
        {u"one", u"", u"", u""},
        {u"first", u"second", u"third", u"fourth"},
        {longName, u"\u00e9t\u00e9", u"\u6f22\u5b57", u"Name With Spaces"},
    };
    int index = 0;
    for (const auto& names : sets) {
        const std::string run = NewRoot();
        if (run.empty()) return;
        ATOM added[4] = {};
        for (int i = 0; i < 4; ++i)
            if (!names[i].empty()) added[i] = GlobalAddAtomW(reinterpret_cast<LPCWSTR>(names[i].c_str()));
        GlobalAddAtomW(reinterpret_cast<LPCWSTR>(names[0].c_str()));  // a second reference
        if (added[1]) GlobalDeleteAtom(added[1]);
        fuzzkit::WriteFile(folder + "/written-" + std::to_string(index++), Read(run + "/atoms"));
    }
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string run = NewRoot();
    if (run.empty() || size > (1 << 20)) return 0;
    fuzzkit::WriteFile(run + "/atoms", std::string(reinterpret_cast<const char*>(data), size));

    WCHAR buffer[8];
    for (ATOM value : {ATOM(0xC000), ATOM(0xC001), ATOM(0xFFFF)}) {
        buffer[7] = 1;
        const UINT n = GlobalGetAtomNameW(value, buffer, 7);
        if (n > 6 || (n > 0 && buffer[n] != 0) || buffer[7] != 1) __builtin_trap();
    }
    const std::u16string name = u"FuzzAtomName";
    const LPCWSTR text = reinterpret_cast<LPCWSTR>(name.c_str());
    const ATOM held = GlobalFindAtomW(text);
    const ATOM atom = GlobalAddAtomW(text);
    if (atom == 0) return 0;  // a table with every value taken
    if (atom < 0xC000 || GlobalFindAtomW(text) != atom || (held != 0 && held != atom)) __builtin_trap();
    WCHAR back[64];
    const UINT n = GlobalGetAtomNameW(atom, back, 64);
    if (std::u16string(reinterpret_cast<const char16_t*>(back), n) != name) __builtin_trap();
    if (GlobalDeleteAtom(atom) != 0) __builtin_trap();
    // Added once by us, so the one delete takes it out unless the file already held the name.
    if (held == 0 && GlobalFindAtomW(text) != 0) __builtin_trap();
    // What the calls wrote reads again: a new name is added after every atom kept.
    const ATOM again = GlobalAddAtomW(text);
    if (again != 0 && GlobalFindAtomW(text) != again) __builtin_trap();
    return 0;
}

// The programs that load the web engine export no C++ code of their own. A program comes first in every
// library's symbol lookup: an inline or template function it exported would take the place of the web
// engine's own copy, and the engine's libraries, built without type information, would then run the
// instrumented copy's type checks on their objects, which end the program.
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <elf.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "testkit/LoopbackServer.h"

namespace {

// count items of T at offset, or null when the file is shorter.
template <class T>
const T* At(const std::string& file, uint64_t offset, uint64_t count = 1) {
    if (offset > file.size() || count > (file.size() - offset) / sizeof(T)) return nullptr;
    return reinterpret_cast<const T*>(file.data() + offset);
}

std::string Demangled(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = status == 0 && plain ? plain : name;
    std::free(plain);
    return text;
}

// The C++ names the 64-bit ELF file at path defines in its dynamic symbol table, less the library data
// copied into it (a copy relocation's symbol is the library's object, not the program's own).
bool ExportedCppNames(const std::string& path, std::vector<std::string>& names, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(in), {});
    const auto* header = At<Elf64_Ehdr>(file, 0);
    if (!header || file.compare(0, SELFMAG, ELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64) {
        why = path + " is no 64-bit ELF file";
        return false;
    }
    const auto* sections = At<Elf64_Shdr>(file, header->e_shoff, header->e_shnum);
    if (!sections || header->e_shentsize != sizeof(Elf64_Shdr)) {
        why = path + ": the section table is cut short";
        return false;
    }
    int dynsym = -1;
    for (int i = 0; i < header->e_shnum; ++i)
        if (sections[i].sh_type == SHT_DYNSYM) dynsym = i;
    if (dynsym < 0 || sections[dynsym].sh_link >= header->e_shnum) {
        why = path + " has no dynamic symbol table";
        return false;
    }
    const Elf64_Shdr& symbolTable = sections[dynsym];
    const Elf64_Shdr& nameTable = sections[symbolTable.sh_link];
    const uint64_t count = symbolTable.sh_size / sizeof(Elf64_Sym);
    const auto* symbols = At<Elf64_Sym>(file, symbolTable.sh_offset, count);
    const char* text = At<char>(file, nameTable.sh_offset, nameTable.sh_size);
    if (!symbols || !text || nameTable.sh_size == 0 || text[nameTable.sh_size - 1] != '\0') {
        why = path + ": the dynamic symbol table is cut short";
        return false;
    }
    std::set<uint64_t> copied;
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_RELA || sections[i].sh_link != uint32_t(dynsym)) continue;
        const uint64_t entries = sections[i].sh_size / sizeof(Elf64_Rela);
        const auto* relocations = At<Elf64_Rela>(file, sections[i].sh_offset, entries);
        if (!relocations) {
            why = path + ": a relocation table is cut short";
            return false;
        }
        for (uint64_t r = 0; r < entries; ++r)
            if (ELF64_R_TYPE(relocations[r].r_info) == R_X86_64_COPY) copied.insert(ELF64_R_SYM(relocations[r].r_info));
    }
    for (uint64_t i = 1; i < count; ++i) {
        const Elf64_Sym& symbol = symbols[i];
        if (symbol.st_shndx == SHN_UNDEF || copied.count(i) || symbol.st_name >= nameTable.sh_size) continue;
        const char* name = text + symbol.st_name;
        if (name[0] == '_' && name[1] == 'Z') names.push_back(Demangled(name));
    }
    return true;
}

TEST(EngineProgramExports, TheProgramsThatLoadTheWebEngineExportNoCodeOfTheirOwn) {
    struct Program {
        const char* name;
        bool alwaysBuilt;
    };
    // The leak list's probe is built with the address checker only.
    const Program programs[] = {{"qvwebengine", true}, {"engine_leak_probe", false}};
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::string path = testkit::TestProgramFolder() + "/" + program.name;
        if (!program.alwaysBuilt && !std::filesystem::exists(path)) continue;
        std::vector<std::string> names;
        std::string why;
        ASSERT_TRUE(ExportedCppNames(path, names, why)) << why;
        std::string listed;
        for (const std::string& name : names) listed += "\n  " + name;
        EXPECT_TRUE(names.empty()) << program.name << " exports:" << listed;
    }
}

} // namespace

#pragma once
// The loaded executable code of a set of modules, as address ranges: filled outside any allocation, so
// that a sanitizer's allocation hook can tell by a frame's address whose code it is. Linux only.
#include <link.h>

#include <cstdint>
#include <cstring>

namespace w32c {

class CodeRanges {
public:
    void Clear() { m_count = 0; }

    void Add(const dl_phdr_info* module) {
        for (int i = 0; i < module->dlpi_phnum && m_count < kMax; ++i) {
            const ElfW(Phdr)& segment = module->dlpi_phdr[i];
            if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
            Add(module->dlpi_addr + segment.p_vaddr, segment.p_memsz);
        }
    }

    void Add(uintptr_t begin, size_t size) {
        if (m_count < kMax) m_ranges[m_count++] = {begin, begin + size};
    }

    bool Hold(const void* address) const { return Hold(reinterpret_cast<uintptr_t>(address)); }

    bool Hold(uintptr_t at) const {
        for (int i = 0; i < m_count; ++i)
            if (at >= m_ranges[i].begin && at < m_ranges[i].end) return true;
        return false;
    }

    // Whether a loaded module's file name (its last part) starts with prefix, as "libc.so".
    static bool NameStarts(const char* name, const char* prefix) {
        const char* slash = name ? std::strrchr(name, '/') : nullptr;
        const char* base = slash ? slash + 1 : name;
        return base && std::strncmp(base, prefix, std::strlen(prefix)) == 0;
    }

private:
    struct Range {
        uintptr_t begin = 0, end = 0;
    };
    static constexpr int kMax = 256;
    Range m_ranges[kMax];
    int m_count = 0;
};

} // namespace w32c

#pragma once
// A cache of 8-bit colour conversions: a 4-byte cell per input colour (2^24 of them), filled lazily.
// Backed by a mapped work file under the ICC temp folder, or else by process memory.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTColorTranslationTableMemoryCore {
public:
    virtual ~ZTColorTranslationTableMemoryCore() = default;
    bool Allocate(uint64_t size);
    uint8_t* Cells() { return m_cells.get(); }

private:
    struct FreeCells {
        void operator()(uint8_t* cells) const { std::free(cells); }
    };
    std::unique_ptr<uint8_t, FreeCells> m_cells;
};

class ZTColorTranslationTableFileCore {
public:
    ZTColorTranslationTableFileCore() = default;
    virtual ~ZTColorTranslationTableFileCore();
    ZTColorTranslationTableFileCore(const ZTColorTranslationTableFileCore&) = delete;
    ZTColorTranslationTableFileCore& operator=(const ZTColorTranslationTableFileCore&) = delete;

    // Creates the table file if it is missing, then maps it; tablePath receives the file's path.
    bool Allocate(uint64_t size, ZTString& tablePath);
    uint8_t* Cells() { return m_view; }

private:
    ZTString m_path;
    uint8_t* m_view = nullptr;
    struct SMapping;
    std::unique_ptr<SMapping> m_mapping;
};

class ZTColorTranslationTable {
public:
    // kind 0: RGB results, 1: CMYK results; bytes per channel 1.
    ZTColorTranslationTable(int32_t kind, int32_t bytesPerChannel);
    // Releases the storage, then deletes the table file.
    virtual ~ZTColorTranslationTable();
    ZTColorTranslationTable(const ZTColorTranslationTable&) = delete;
    ZTColorTranslationTable& operator=(const ZTColorTranslationTable&) = delete;

    bool Allocate(bool useMemory);
    // A mapped file on Windows, which the system always is.
    bool AllocateDefault();
    // Lookups answer false on a miss (the outputs unchanged); stores false for the other kind.
    bool LookupRGB(uint8_t& b0, uint8_t& b1, uint8_t& b2) const;
    bool StoreRGB(uint8_t out0, uint8_t out1, uint8_t out2, uint8_t in0, uint8_t in1, uint8_t in2);
    bool LookupCMYK(uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k, uint8_t in0, uint8_t in1, uint8_t in2) const;
    bool StoreCMYK(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t in0, uint8_t in1, uint8_t in2);
    bool WriteCell(uint64_t position, const uint8_t* bytes, int32_t length);
    void DeleteTableFile();

    int32_t GetKind() const noexcept { return m_kind; }
    uint64_t GetSize() const noexcept { return m_size; }
    const ZTString& GetFilePath() const noexcept { return m_filePath; }
    // The cells (little-endian 32-bit), null without storage; for loops that look up many colours at once.
    const uint32_t* GetCells() const noexcept { return reinterpret_cast<const uint32_t*>(m_cells); }

private:
    ZTString m_filePath;
    int32_t m_kind;
    int32_t m_bytesPerChannel;
    uint64_t m_size = 0;
    std::shared_ptr<ZTColorTranslationTableFileCore> m_fileCore;
    std::shared_ptr<ZTColorTranslationTableMemoryCore> m_memoryCore;
    uint8_t* m_cells = nullptr;
};

} // namespace Zantor

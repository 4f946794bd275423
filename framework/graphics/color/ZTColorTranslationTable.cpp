/*
 * Keeps conversion results in one flat array indexed directly by the three input bytes, so a
 * lookup is a single 4-byte read with no search. The constructor only works out the size; Allocate
 * must succeed before a lookup can hit or a store can land, and it puts either process memory or a
 * mapped file behind the same m_cells pointer. Both kinds of storage start as zeros, and a zero
 * cell reads as a miss. Stores go through WriteCell, which checks the bounds. The core objects own
 * the storage, so m_cells is valid only while they live.
 */
#include "framework/graphics/color/ZTColorTranslationTable.h"

#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include <cstring>
#include <limits>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

namespace bip = boost::interprocess;

bool ZTColorTranslationTableMemoryCore::Allocate(uint64_t size) {
    if (size > uint64_t(std::numeric_limits<int32_t>::max())) return false;
    // Zeroed pages straight from the system: a table is 64 MB, and a fill touches only the cells of the
    // colours it meets.
    m_cells.reset(static_cast<uint8_t*>(std::calloc(size_t(size), 1)));
    return m_cells != nullptr;
}

// The region is declared after the file, so it is unmapped first. Defining the struct here keeps
// the Boost headers out of the class's header.
struct ZTColorTranslationTableFileCore::SMapping {
    bip::file_mapping file;
    bip::mapped_region region;
};

// Defaulted here because unique_ptr needs the complete SMapping to delete it.
ZTColorTranslationTableFileCore::~ZTColorTranslationTableFileCore() = default;

bool ZTColorTranslationTableFileCore::Allocate(uint64_t size, ZTString& tablePath) {
    try {
        if (m_path.GetLength() == 0) {
            ZTString folder;
            GetNamedString(IccTemporaryFolderId, folder);
            if (!PathExists(folder) || !IsFolder(folder)) return false;
            ZTString path;
            CreateUniqueWorkFile(path, folder, ZTString("iccColorTranslation"), ZTString("table"));
            m_path = path;
            // Handed out before the file is sized or mapped, so that the table can still delete
            // the file when a later step fails.
            tablePath = path;
            ZTFileHandle file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadWrite, 0);
            // A new file reads as zeros: no pass writes them.
            if (!file.SetSize(int64_t(size))) return false;
        }
        const std::string host = w32c::ToUnixPath(m_path.GetView(), false);
        if (host.empty()) return false;
        auto mapping = std::make_unique<SMapping>();
        mapping->file = bip::file_mapping(host.c_str(), bip::read_write);
        mapping->region = bip::mapped_region(mapping->file, bip::read_write, 0, size_t(size));
        if (mapping->region.get_size() < size) return false;
        m_view = static_cast<uint8_t*>(mapping->region.get_address());
        // Moving the mapping into the member keeps m_view valid after this function returns.
        m_mapping = std::move(mapping);
        return true;
    } catch (...) {
        m_view = nullptr;
        m_mapping.reset();
        return false;
    }
}

ZTColorTranslationTable::ZTColorTranslationTable(int32_t kind, int32_t bytesPerChannel)
    : m_kind(kind), m_bytesPerChannel(bytesPerChannel) {
    if (kind == 0 || kind == 1) {
        const uint64_t b = uint64_t(uint32_t(bytesPerChannel));
        // One byte per channel gives 1 << 26 = 67108864 bytes, which is 2^24 cells of 4 bytes. Any
        // other kind keeps size 0, which Allocate refuses.
        m_size = ((b * b * b * b) & 0x3F) << 26;
    }
}

ZTColorTranslationTable::~ZTColorTranslationTable() {
    // The mapping has to go before the file does, since Windows won't delete a file that is still
    // mapped. An exception leaving a destructor would end the process, hence the catch.
    m_cells = nullptr;
    m_fileCore.reset();
    m_memoryCore.reset();
    try {
        DeleteTableFile();
    } catch (...) {
    }
}

bool ZTColorTranslationTable::Allocate(bool useMemory) {
    // Storage is set up at most once. After a failed attempt the core stays set, so later calls
    // answer false without trying again.
    if (m_fileCore || m_memoryCore) return m_cells != nullptr;
    if (m_size > uint64_t(std::numeric_limits<int32_t>::max()) || m_size == 0) return false;
    if (useMemory) {
        auto core = std::make_shared<ZTColorTranslationTableMemoryCore>();
        m_memoryCore = core;
        if (!core->Allocate(m_size)) return false;
        m_cells = core->Cells();
    } else {
        auto core = std::make_shared<ZTColorTranslationTableFileCore>();
        m_fileCore = core;
        if (!core->Allocate(m_size, m_filePath)) return false;
        m_cells = core->Cells();
    }
    return m_cells != nullptr;
}

bool ZTColorTranslationTable::AllocateDefault() { return Allocate(GetPlatformKind() != 1); }

namespace {

// Inputs 0x12, 0x34, 0x56 give cell 0x123456, at byte offset 0x48D158.
uint32_t CellIndex(uint8_t in0, uint8_t in1, uint8_t in2) { return uint32_t(in0) << 16 | uint32_t(in1) << 8 | in2; }

} // namespace

bool ZTColorTranslationTable::LookupRGB(uint8_t& b0, uint8_t& b1, uint8_t& b2) const {
    if (m_kind != 0 || m_bytesPerChannel != 1 || !m_cells) return false;
    uint32_t cell;
    std::memcpy(&cell, m_cells + size_t(CellIndex(b0, b1, b2)) * 4, 4);
    if (cell == 0) return false;
    b0 = uint8_t(cell >> 16);
    b1 = uint8_t(cell >> 8);
    b2 = uint8_t(cell);
    return true;
}

bool ZTColorTranslationTable::StoreRGB(uint8_t out0, uint8_t out1, uint8_t out2, uint8_t in0, uint8_t in1, uint8_t in2) {
    if (m_kind != 0 || m_bytesPerChannel != 1) return false;
    // The top byte marks the cell as filled: a black result is stored as 0x01000000 and so differs
    // from an empty cell.
    const uint32_t cell = 0x01000000u | uint32_t(out0) << 16 | uint32_t(out1) << 8 | out2;
    const uint8_t bytes[4] = {uint8_t(cell), uint8_t(cell >> 8), uint8_t(cell >> 16), uint8_t(cell >> 24)};
    WriteCell(uint64_t(CellIndex(in0, in1, in2)) * 4, bytes, 4);
    return true;
}

bool ZTColorTranslationTable::LookupCMYK(uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k, uint8_t in0, uint8_t in1,
                                         uint8_t in2) const {
    if (m_kind != 1 || m_bytesPerChannel != 1 || !m_cells) return false;
    uint32_t cell;
    std::memcpy(&cell, m_cells + size_t(CellIndex(in0, in1, in2)) * 4, 4);
    // All 32 bits hold ink values here, with no marker bit, so a stored result of four zeros also
    // reads as a miss.
    if (cell == 0) return false;
    c = uint8_t(cell >> 24);
    m = uint8_t(cell >> 16);
    y = uint8_t(cell >> 8);
    k = uint8_t(cell);
    return true;
}

bool ZTColorTranslationTable::StoreCMYK(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t in0, uint8_t in1,
                                        uint8_t in2) {
    if (m_kind != 1 || m_bytesPerChannel != 1) return false;
    // Lowest byte first, to match the shifts in LookupCMYK: c 0x10, m 0x20, y 0x30, k 0x40 reads
    // back as 0x10203040.
    const uint8_t bytes[4] = {k, y, m, c};
    WriteCell(uint64_t(CellIndex(in0, in1, in2)) * 4, bytes, 4);
    return true;
}

bool ZTColorTranslationTable::WriteCell(uint64_t position, const uint8_t* bytes, int32_t length) {
    // Testing position first keeps m_size - position from wrapping below zero.
    if (!m_cells || length < 0 || position > m_size || uint64_t(length) > m_size - position) return false;
    uint8_t* cell = m_cells + position;
    // An equal filled cell of a mapped file is not written again, so its page stays clean.
    if (length == 4 && m_fileCore) {
        uint32_t old, now;
        std::memcpy(&old, cell, 4);
        std::memcpy(&now, bytes, 4);
        if (old != 0 && old == now) return true;
    }
    std::memcpy(cell, bytes, size_t(length));
    return true;
}

void ZTColorTranslationTable::DeleteTableFile() {
    if (m_filePath.GetLength() == 0) return;
    // The extension and folder tests limit the deletion to a table file. The path is cleared
    // afterwards, so a second call does nothing.
    if (PathExists(m_filePath) && !IsFolder(m_filePath) && HasExtension(m_filePath, ZTString("table"))) {
        DeleteFile(m_filePath);
        m_filePath = ZTString();
    }
}

} // namespace Zantor

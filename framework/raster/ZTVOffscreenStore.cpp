// Persistence of tiled images: the element row of "Offscreen" (attribute and block data), the legacy
// "VOffscreen" row, and the tagged stream form. Every integer is big-endian. Counts read from outside are
// checked against each other and against the bytes that hold them before anything is sized by them.
#include <algorithm>
#include <cstring>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// These strings are part of the stored form: the writers emit them and the readers compare against
// them, so changing one makes existing data unreadable.
const ZTString kOffscreen("Offscreen");
const ZTString kVOffscreen("VOffscreen");
const ZTString kAttribute("Attribute");
const ZTString kBlockData("BlockData");
const ZTString kParameter("Parameter");
const ZTString kInitColor("InitColor");
const ZTString kBlockSize("BlockSize");
const ZTString kBlockStatus("BlockStatus");
const ZTString kBlockCheckSum("BlockCheckSum");

// Four 32-bit chunk sizes: the header itself, the parameters, the initial colour and the block
// sizes.
constexpr int32_t kHeaderSize = 16;
// A block record without data: size, begin marker, index, byte size, width, height, has-data, end marker.
constexpr int64_t kEmptyRecordSize = 4 + 42 + 4 + 4 + 8 + 4 + 38;
// Three times the largest block: the scratch room of a compressed record.
constexpr int64_t kLargestRecordSize = kEmptyRecordSize + 4 + 3 * int64_t(ZTVBlockDataLayout::kMaxBlockBytes);
// Images up to 2^20 pixels a side; larger stored sizes are damage.
constexpr int32_t kLargestSide = 1 << 20;
constexpr int32_t kMaxInitColorValues = 10;  // the value columns of the table form

// The order must match LayoutWords. The loaders take the channel order from word 0 and the channel
// bytes from word 1.
const char* const kLegacyLayoutColumns[14] = {
    "BlockDataChannelOrder",          "BlockDataChannelBytes",          "BlockDataChannelImageCount",
    "BlockDataPixelBytes",            "BlockDataOffsetImageBlockBytes", "BlockDataOffsetImagePixelBytes",
    "BlockDataOffsetImageRowBytes",   "BlockDataOffsetAlphaPixelBytes", "BlockDataOffsetAlphaRowBytes",
    "BlockDataOffsetImageBlock",      "BlockDataHorizontalBlockWide",   "BlockDataVerticalBlockWide",
    "BlockDataHorizontalBlockShift",  "BlockDataVerticalBlockShift"};

// Fixes the stored order of the layout fields. It is independent of their order in the struct, so
// fields may move there but not here.
void LayoutWords(const ZTVBlockDataLayout& l, int32_t (&w)[14]) {
    const int32_t words[14] = {l.ChannelOrder,         l.ChannelBytes,          l.ChannelImageCount,
                               l.PixelBytes,           l.OffsetImageBlockBytes, l.OffsetImagePixelBytes,
                               l.OffsetImageRowBytes,  l.OffsetAlphaPixelBytes, l.OffsetAlphaRowBytes,
                               l.OffsetImageBlock,     l.HorizontalBlockWide,   l.VerticalBlockWide,
                               l.HorizontalBlockShift, l.VerticalBlockShift};
    std::memcpy(w, words, sizeof w);
}

// Tag, then a header of three numbers (its own size 12, the count, the element size 4), then the
// values. Three values take 12 + 12 = 24 bytes after the tag.
void WriteList(ZTExportStream& stream, const ZTString& tag, const std::vector<uint32_t>& values) {
    WriteString(stream, tag);
    stream.WriteInt32BE(12);
    stream.WriteInt32BE(int32_t(values.size()));
    stream.WriteInt32BE(4);
    for (uint32_t v : values) stream.WriteUInt32BE(v);
}

// A list chunk whose count is exactly `expected`; anything else reads as absent (false, list empty).
bool ReadList(ZTImportStream& stream, const ZTString& tag, int32_t expected, std::vector<uint32_t>& out) {
    out.clear();
    if (!ReadStringEquals(stream, tag)) return false;
    // The header size counts from behind the tag, so this position is the base for all offsets
    // below.
    const int64_t base = stream.GetPosition();
    const int32_t headerSize = int32_t(stream.ReadUInt32BE());
    const int32_t count = int32_t(stream.ReadUInt32BE());
    const int32_t elementSize = int32_t(stream.ReadUInt32BE());
    // Larger headers and elements are accepted and their extra bytes skipped. A size above the
    // signed range turns negative in the cast and fails the same test.
    if (headerSize < 12 || elementSize < 4 || count != expected) return false;
    // Computed in 64 bits and checked before the resize, so a false element size cannot overflow
    // or lead past the end of the stream.
    const int64_t end = base + headerSize + int64_t(count) * elementSize;
    if (end > stream.GetStreamSize()) return false;
    out.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        stream.Seek(base + headerSize + int64_t(i) * elementSize);
        out[size_t(i)] = stream.ReadUInt32BE();
    }
    // Leaves the stream right behind the list, where a following list begins.
    stream.Seek(end);
    return true;
}

// Moves the bytes out by swapping instead of copying, so the memory stream no longer holds them.
// An export stream on it must be flushed first.
std::shared_ptr<ZTData> TakeBytes(const std::shared_ptr<ZTDataStream>& memory) {
    auto data = std::make_shared<ZTData>();
    memory->SwapData(*data);
    return data;
}

// The bytes are written into a memory stream of the reader's own, which the returned stream keeps
// alive.
std::shared_ptr<ZTImportStream> ReaderOver(const ZTData& bytes) {
    auto memory = std::make_shared<ZTDataStream>();
    memory->Write(bytes.GetBytes(), bytes.GetSize());
    return std::make_shared<ZTImportStream>(memory);
}

} // namespace

// ---- Schemes and element creation ---------------------------------------------------------------------

std::shared_ptr<ZTElementScheme> ZTVOffscreen::DeclareSchemes(ZTElementSchemeArray& schemes) {
    auto offscreen = schemes.FindOrAdd(kOffscreen, 0);
    // Parameters are added only while the scheme has none, so calling this again for the same
    // array declares nothing twice.
    if (offscreen->GetParameters().empty()) {
        offscreen->SetOwnerKeys(7);
        offscreen->AddParameter(kAttribute, 4, 0, 1, 0);
        offscreen->AddParameter(kBlockData, 4, 0, 1, 0);
    }
    auto legacy = schemes.FindOrAdd(kVOffscreen, 0);
    if (legacy->GetParameters().empty()) {
        legacy->SetOwnerKeys(7);
        for (const char* name : {"VOffscreenWidth", "VOffscreenHeight", "VOffscreenHorizontalBlockCount",
                                 "VOffscreenVerticalBlockCount", "VOffscreenBlockBinarySize"})
            legacy->AddParameter(ZTString(name), 1, 0, 1, 0);
        legacy->AddParameter(ZTString("VOffscreenBlockBinary"), 4, 0, 1, 0);
        for (const char* name : kLegacyLayoutColumns) legacy->AddParameter(ZTString(name), 1, 0, 1, 0);
        for (const char* name : {"InitColorDataDoInitialize", "InitColorDataAlphaValue", "InitColorDataImageValueCount"})
            legacy->AddParameter(ZTString(name), 1, 0, 1, 0);
        for (int32_t i = 0; i < 10; ++i) {
            // Builds the column names InitColorDataImageValue00 to InitColorDataImageValue09, the
            // last digit being i. LoadLegacyElement spells them the same way.
            const char name[] = {'I', 'n', 'i', 't', 'C', 'o', 'l', 'o', 'r', 'D', 'a', 't', 'a', 'I', 'm', 'a', 'g', 'e',
                                 'V', 'a', 'l', 'u', 'e', '0', char('0' + i), 0};
            legacy->AddParameter(ZTString(name), 1, 0, 1, 0);
        }
    }
    return offscreen;
}

std::shared_ptr<ZTVOffscreen> ZTVOffscreen::MakeElement(const ZTElementConstruction& construction) {
    std::shared_ptr<ZTVOffscreen> image(new ZTVOffscreen(construction));
    // The constructor cannot know the shared pointer that will own the object, so the self
    // reference is set here. Every element has to be made through this function to have it.
    image->m_self = image;
    return image;
}

std::shared_ptr<ZTVOffscreen> ZTVOffscreen::CreateElement(const std::shared_ptr<ZTElement>& owner) {
    auto ownerScheme = owner ? owner->GetScheme() : nullptr;
    auto schemes = ownerScheme ? ownerScheme->GetArray() : nullptr;
    // Without an owner that belongs to a scheme array there is nowhere to store a row, and a
    // free-standing image is returned.
    if (!schemes) return Create();
    auto scheme = schemes->Find(kOffscreen);
    if (!scheme) scheme = DeclareSchemes(*schemes);
    return MakeElement(ZTElementConstruction{scheme, owner, 0});
}

// ---- Attribute ------------------------------------------------------------------------------------------

void ZTVOffscreen::WriteAttribute(ZTExportStream& stream, const std::vector<uint32_t>& recordSizes,
                                  int32_t storedOneByte) {
    const int64_t start = stream.GetPosition();
    // Room for the four chunk sizes, which are known only once the chunks have been written.
    for (int32_t i = 0; i < 4; ++i) stream.WriteInt32BE(0);
    const int64_t parameterStart = stream.GetPosition();
    WriteString(stream, kParameter);
    stream.WriteInt32BE(m_width);
    stream.WriteInt32BE(m_height);
    stream.WriteInt32BE(m_blocksAcross);
    stream.WriteInt32BE(m_blocksDown);
    int32_t words[14];
    LayoutWords(m_layout, words);
    for (int32_t w : words) stream.WriteInt32BE(w);
    stream.WriteInt32BE(m_layout.IsBitmap);
    stream.WriteInt32BE(storedOneByte);
    const int64_t initStart = stream.GetPosition();
    WriteString(stream, kInitColor);
    stream.WriteInt32BE(20);
    stream.WriteInt32BE(m_initColor.DoInitialize);
    stream.WriteUInt32BE(m_initColor.AlphaValue);
    stream.WriteInt32BE(int32_t(m_initColor.ImageValues.size()));
    stream.WriteInt32BE(4);
    for (uint32_t v : m_initColor.ImageValues) stream.WriteUInt32BE(v);
    const int64_t sizesStart = stream.GetPosition();
    WriteList(stream, kBlockSize, recordSizes);
    const int64_t end = stream.GetPosition();
    // Goes back to fill in the sizes. The stream is left behind the header and not at the end,
    // which suits a stream of its own such as MakeAttributeData provides.
    stream.Seek(start);
    stream.WriteInt32BE(kHeaderSize);
    stream.WriteInt32BE(int32_t(initStart - parameterStart));
    stream.WriteInt32BE(int32_t(sizesStart - initStart));
    stream.WriteInt32BE(int32_t(end - sizesStart));
}

std::shared_ptr<ZTData> ZTVOffscreen::MakeAttributeData(const std::vector<uint32_t>& recordSizes,
                                                        int32_t storedOneByte) {
    auto memory = std::make_shared<ZTDataStream>();
    {
        // The inner scope ends the export stream, flushed, before the bytes are taken from the
        // memory behind it.
        ZTExportStream stream(memory);
        WriteAttribute(stream, recordSizes, storedOneByte);
        stream.Flush();
    }
    return TakeBytes(memory);
}

bool ZTVOffscreen::ApplyStoredLayout(int32_t width, int32_t height, int32_t channelOrder, int32_t channelBytes,
                                     bool oneBit) {
    if (width < 0 || height < 0) return false;
    try {
        // InitBinary reports success as 0, unlike the functions here that answer 1 or true.
        if (oneBit) return InitBinary(width, height, channelOrder) == 0;
        if (channelOrder != 1 && channelOrder != 17 && channelOrder != 33 && channelOrder != 65) return false;
        if (channelBytes != 1 && channelBytes != 2 && channelBytes != 4) return false;
        // Only the order and the channel bytes come from storage; InitKind sets up the layout from
        // them, and the other stored layout words are not used.
        InitKind(width, height, channelBytes, channelOrder);
        return true;
    } catch (const ZTAllocException& e) {
        // Code 400 means damaged or unsupported dimensions and becomes an ordinary refusal. Other
        // allocation failures go up to the caller, as they say nothing about the data.
        if (e.GetCode() == 400) return false;  // a size the image refuses
        throw;
    }
}

bool ZTVOffscreen::ReadAttribute(ZTImportStream& stream, int32_t& blockCount, int32_t& storedOneByte, int64_t& total) {
    blockCount = 0;
    storedOneByte = 0;
    total = 0;
    const int64_t start = stream.GetPosition();
    const int64_t size = stream.GetStreamSize();
    const int32_t headerSize = int32_t(stream.ReadUInt32BE());
    const int32_t parameterSize = int32_t(stream.ReadUInt32BE());
    const int32_t initSize = int32_t(stream.ReadUInt32BE());
    const int32_t sizesSize = int32_t(stream.ReadUInt32BE());
    // The least size of each chunk. The parameters have 18 numbers of 4 bytes, 72, plus 22 for the
    // tag, which makes 94; the initial colour needs 22 + 20 and an empty list 22 + 12. Sizes that
    // turned negative in the cast fail here too.
    if (headerSize < kHeaderSize || parameterSize < 94 || initSize < 42 || sizesSize < 34) return false;
    if (start + int64_t(headerSize) + parameterSize + initSize + sizesSize > size) return false;

    const int64_t parameterStart = start + headerSize;
    // Positions come from the stored sizes and not from what was read, so longer headers or chunks
    // are skipped correctly.
    stream.Seek(parameterStart);
    if (!ReadStringEquals(stream, kParameter)) return false;
    const int32_t width = int32_t(stream.ReadUInt32BE());
    const int32_t height = int32_t(stream.ReadUInt32BE());
    const int32_t across = int32_t(stream.ReadUInt32BE());
    const int32_t down = int32_t(stream.ReadUInt32BE());
    int32_t words[14];
    for (int32_t& w : words) w = int32_t(stream.ReadUInt32BE());
    int32_t oneBit = 0;
    // Shorter forms lack the last fields: 94 bytes have neither flag, 98 add the one-bit flag and
    // 102 add the one-byte storage flag. A missing flag stays 0.
    if (parameterSize >= 98) oneBit = int32_t(stream.ReadUInt32BE());
    if (parameterSize >= 102) storedOneByte = int32_t(stream.ReadUInt32BE());

    const int64_t initStart = parameterStart + parameterSize;
    stream.Seek(initStart);
    if (!ReadStringEquals(stream, kInitColor)) return false;
    const int64_t initBase = stream.GetPosition();
    const int32_t initHeader = int32_t(stream.ReadUInt32BE());
    ZTVInitColorData color;
    color.DoInitialize = int32_t(stream.ReadUInt32BE());
    color.AlphaValue = stream.ReadUInt32BE();
    const int32_t valueCount = int32_t(stream.ReadUInt32BE());
    const int32_t elementSize = int32_t(stream.ReadUInt32BE());
    // At most the ten values the writer and the table form keep, all inside the chunk.
    if (initHeader < 20 || elementSize < 4 || valueCount < 0 || valueCount > kMaxInitColorValues ||
        initBase + initHeader + int64_t(valueCount) * elementSize > initStart + initSize)
        return false;
    for (int32_t i = 0; i < valueCount; ++i) {
        stream.Seek(initBase + initHeader + int64_t(i) * elementSize);
        color.ImageValues.push_back(stream.ReadUInt32BE());
    }

    // Size and block grid must agree, and the list must have one entry per block.
    if (width < 0 || height < 0 || width > kLargestSide || height > kLargestSide) return false;
    // Rounds up to whole blocks: a width of 300 gives (300 + 255) / 256 = 2 blocks, and a width of
    // 0 gives none.
    if (across != (width + 255) / 256 || down != (height + 255) / 256) return false;
    const int64_t blocks = int64_t(across) * down;
    const int64_t sizesStart = initStart + initSize;
    stream.Seek(sizesStart);
    // The chunk must have room for 4 bytes a block behind its 34 fixed bytes; 6 blocks need 58.
    // This holds back a large count before ReadList sizes its vector.
    if (blocks > (sizesSize - 34) / 4) return false;
    std::vector<uint32_t> recordSizes;
    if (!ReadList(stream, kBlockSize, int32_t(blocks), recordSizes)) return false;
    for (uint32_t r : recordSizes) {
        // A record cannot be smaller than one without data, 104 bytes. The sum is kept in 64 bits
        // and lets the callers compare the records with the bytes they have.
        if (r < kEmptyRecordSize || r > kLargestRecordSize) return false;
        total += r;
    }
    // The image itself is changed only from here on; the returns above leave it as it was.
    if (!ApplyStoredLayout(width, height, words[0], words[1], oneBit != 0)) return false;
    SetInitColor(color);
    blockCount = int32_t(blocks);
    return true;
}

bool ZTVOffscreen::ReadAttributeData(const std::shared_ptr<ZTData>& data, int32_t& blockCount, int32_t& storedOneByte,
                                     int64_t& total) {
    if (!data || data->GetSize() == 0) return false;
    auto stream = ReaderOver(*data);
    try {
        return ReadAttribute(*stream, blockCount, storedOneByte, total);
    } catch (const ZTAllocException&) {
        // Caught apart, ahead of the general case, so that running out of memory is not reported
        // as damaged data.
        throw;
    } catch (const ZTException&) {
        return false;  // cut short
    }
}

// ---- Block data -----------------------------------------------------------------------------------------

void ZTVOffscreen::WriteBlockData(ZTExportStream& stream, std::vector<uint32_t>& recordSizes, int32_t compressedAhead,
                                  int32_t storedOneByte) {
    const int32_t count = GetBlockCount();
    // Blocks that have memory but no compressed copy are compacted in parallel beforehand. The
    // records are then written one after the other, since they share one stream.
    if (!compressedAhead) {
        std::vector<int32_t> pending;
        for (int32_t i = 0; i < count; ++i)
            if (m_blocks[size_t(i)].HasMemory() && !m_blocks[size_t(i)].HasCompressedCopy()) pending.push_back(i);
        ZTParallelLoop::For(int32_t(pending.size()),
                            [&](int32_t k) { m_blocks[size_t(pending[size_t(k)])].Compact(false); });
    }
    recordSizes.clear();
    std::vector<uint32_t> status, checksums;
    for (int32_t i = 0; i < count; ++i) {
        ZTVOffscreenBlock& block = m_blocks[size_t(i)];
        // In this mode the parallel pass is skipped and each block is touched just before its own
        // record.
        if (compressedAhead) block.Touch(true);
        uint32_t length = 0, checksum = 0;
        if (storedOneByte && m_layout.IsBitmap) {
            ZTVOffscreenBlock::WriteBitmapChunk(stream, uint32_t(i), length, checksum, m_layout, block);
        } else {
            block.WriteChunk(stream, uint32_t(i), length, checksum);
        }
        // The length is known only after writing, and the attribute needs all of them. That is why
        // the callers write the block data before the attribute.
        recordSizes.push_back(length);
        // 1 marks a block changed since it was last clean; ReadBlockData turns it back into an
        // updated mark, so the state survives saving and loading.
        status.push_back(IsBlockClean(i) ? 0 : 1);
        checksums.push_back(checksum);
    }
    WriteList(stream, kBlockStatus, status);
    WriteList(stream, kBlockCheckSum, checksums);
    stream.Flush();
}

void ZTVOffscreen::ReadBlockData(ZTImportStream& stream, int32_t blockCount, int32_t storedOneByte, int64_t total,
                                 int32_t& error) {
    error = 0;
    const int64_t start = stream.GetPosition();
    std::vector<uint32_t> status, checksums;
    // The lists lie behind the records and are optional. They are read first, so that each
    // checksum is at hand when its record is read; data that ends with the records has no lists.
    if (start + total < stream.GetStreamSize()) {
        stream.Seek(start + total);
        try {
            if (ReadList(stream, kBlockStatus, blockCount, status)) ReadList(stream, kBlockCheckSum, blockCount, checksums);
        } catch (const ZTAllocException&) {
            throw;
        } catch (const ZTException&) {
            // Lists that break off count as absent. The records in front of them can still be
            // read.
            status.clear();
            checksums.clear();
        }
        if (checksums.size() != size_t(blockCount)) checksums.clear();
    }
    stream.Seek(start);
    const bool oneByteForm = m_layout.IsBitmap && storedOneByte;
    // Limits the index to the blocks the image really has, whatever count the caller passes.
    const int32_t count = std::min(blockCount, GetBlockCount());
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t expected = checksums.empty() ? 0 : checksums[size_t(i)];
        int32_t blockError = 0;
        bool cutShort = false;
        try {
            if (oneByteForm) {
                ZTVOffscreenBlock::ReadBitmapChunk(stream, uint32_t(i), expected, blockError, m_layout, m_blocks[size_t(i)]);
            } else {
                m_blocks[size_t(i)].ReadChunk(stream, uint32_t(i), expected, blockError);
            }
        } catch (const ZTAllocException&) {
            throw;
        } catch (const ZTException&) {
            // The data end inside this record: it and the ones after it stay absent.
            blockError = 1;
            cutShort = true;
        }
        if (blockError) {
            // A block that could not be read is marked as changed, provided a status list exists
            // to carry the mark.
            if (!status.empty()) status[size_t(i)] |= 1;
            error = 1;
        }
        // After a break in the data there is nothing left to read. A block error without an
        // exception does not stop the loop, and the next record is tried.
        if (cutShort) break;
    }
    // The order matters: everything is declared clean first, as loading is no edit, and then the
    // marks from the status list are set again.
    MarkRectClean(0, 0, m_width, m_height);
    if (status.empty()) {
        // SaveElement hands this flag to WriteBlockData as compressedAhead and clears it after the
        // row is written.
        m_loadedWithoutStatus = 1;
    } else if (status.size() == size_t(blockCount)) {
        for (int32_t i = 0; i < count; ++i)
            if (status[size_t(i)] & 1) MarkBlockUpdated(i);
    }
}

// ---- Element row ----------------------------------------------------------------------------------------

std::shared_ptr<ZTVOffscreen> ZTVOffscreen::LoadElement(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                                        uint32_t mainId, int32_t& status) {
    // 0 when all blocks were read, 1 when at least one failed, 2 when the row has no block data.
    // An image is returned in all three cases; a damaged attribute gives a null pointer.
    status = 0;
    auto ownerScheme = owner ? owner->GetScheme() : nullptr;
    auto schemes = ownerScheme ? ownerScheme->GetArray() : nullptr;
    auto scheme = schemes ? schemes->Find(kOffscreen) : nullptr;
    ZTDBTable table;
    ZTDBTableRow row;
    // The current table comes first. The legacy table is tried only when this table or the row in
    // it is missing, not when the row turns out to be damaged.
    if (db.OpenExistingTable(table, kOffscreen) && FindElementRow(table, row, scheme, mainId, owner)) {
        auto image = MakeElement(ZTElementConstruction{scheme, owner, mainId});
        auto attribute = std::make_shared<ZTData>();
        auto blockData = std::make_shared<ZTData>();
        // GetValue only notes where a value should go; the values have arrived once
        // ReadUnknownParameters returns. The targets must stay alive until then and must not be
        // used before.
        row.GetValue(kAttribute, attribute);
        row.GetValue(kBlockData, blockData);
        image->ReadUnknownParameters(db, table, row, false);
        int32_t blockCount = 0, storedOneByte = 0;
        int64_t total = 0;
        if (!image->ReadAttributeData(attribute, blockCount, storedOneByte, total)) return nullptr;
        if (blockData->GetSize() == 0) {
            status = 2;
        } else {
            // The records must lie inside the stored bytes.
            if (total > blockData->GetSize()) return nullptr;
            auto stream = ReaderOver(*blockData);
            image->ReadBlockData(*stream, blockCount, storedOneByte, total, status);
        }
        // Filling the image goes through calls that count as changes, so the counts are reset
        // last. Otherwise a freshly loaded image would look edited.
        image->ResetChangeCounts();
        return image;
    }
    if (schemes && db.HasTable(kVOffscreen)) {
        auto image = LoadLegacyElement(db, owner, schemes, mainId);
        if (image) image->ResetChangeCounts();
        return image;
    }
    return nullptr;
}

std::shared_ptr<ZTVOffscreen> ZTVOffscreen::LoadLegacyElement(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                                              const std::shared_ptr<ZTElementSchemeArray>& schemes,
                                                              uint32_t mainId) {
    auto scheme = schemes->Find(kVOffscreen);
    ZTDBTable table;
    ZTDBTableRow row;
    db.OpenTable(table, kVOffscreen);
    if (!FindElementRow(table, row, scheme, mainId, owner)) return nullptr;
    auto image = MakeElement(ZTElementConstruction{scheme, owner, mainId});
    int32_t width = 0, height = 0, across = 0, down = 0, whole = 0, binarySize = 0;
    int32_t words[14] = {};
    int32_t doInitialize = 0, valueCount = 0;
    uint32_t alpha = 0;
    uint32_t values[kMaxInitColorValues] = {};
    row.GetValue(ZTString("VOffscreenWidth"), &width);
    row.GetValue(ZTString("VOffscreenHeight"), &height);
    row.GetValue(ZTString("VOffscreenHorizontalBlockCount"), &across);
    row.GetValue(ZTString("VOffscreenVerticalBlockCount"), &down);
    // The column table and the word array run in step, so words[0] is the channel order and
    // words[1] the channel bytes, as in the attribute form.
    for (int32_t i = 0; i < 14; ++i) row.GetValue(ZTString(kLegacyLayoutColumns[i]), &words[i]);
    row.GetValue(ZTString("InitColorDataDoInitialize"), &doInitialize);
    row.GetValue(ZTString("InitColorDataAlphaValue"), &alpha);
    row.GetValue(ZTString("InitColorDataImageValueCount"), &valueCount);
    for (int32_t i = 0; i < kMaxInitColorValues; ++i) {
        const char name[] = {'I', 'n', 'i', 't', 'C', 'o', 'l', 'o', 'r', 'D', 'a', 't', 'a', 'I', 'm', 'a', 'g', 'e',
                             'V', 'a', 'l', 'u', 'e', '0', char('0' + i), 0};
        row.GetValue(ZTString(name), &values[i]);
    }
    row.GetValue(ZTString("VOffscreenWholeBlockCount"), &whole);
    image->ReadUnknownParameters(db, table, row, false);
    // The same agreement between size and block grid as in ReadAttribute. This form has no one-bit
    // flag, hence the false passed below.
    if (across != (width + 255) / 256 || down != (height + 255) / 256) return nullptr;
    if (!image->ApplyStoredLayout(width, height, words[0], words[1], false)) return nullptr;
    ZTVInitColorData color;
    color.DoInitialize = doInitialize;
    color.AlphaValue = alpha;
    // Only ten value columns exist: a larger stored count reads no further.
    for (int32_t i = 0; i < std::clamp(valueCount, 0, kMaxInitColorValues); ++i) color.ImageValues.push_back(values[i]);
    image->SetInitColor(color);
    // No stored blocks: the image is complete with its size and initial colour, and the binary
    // column is not read at all.
    if (whole < 1) return image;
    // Dropping the earlier requests makes the next read fetch the size column alone. The binary is
    // asked for in a further step, and only if the size is above 0.
    row.ClearRequests();
    row.GetValue(ZTString("VOffscreenBlockBinarySize"), &binarySize);
    row.ReadValues();
    if (binarySize > 0) {
        // The bytes are taken at their stored length; the recorded size only says whether there are any.
        ZTData binary;
        row.ClearRequests();
        row.GetValue(ZTString("VOffscreenBlockBinary"), &binary);
        try {
            row.ReadValues();
            auto stream = ReaderOver(binary);
            const int32_t count = std::min(whole, image->GetBlockCount());
            for (int32_t i = 0; i < count; ++i) {
                int32_t blockError = 0;
                // The records follow each other without a size list, so each one starts where the
                // last ended. This form has no checksums, and 0 is passed for the expected one.
                image->m_blocks[size_t(i)].ReadChunk(*stream, uint32_t(i), 0, blockError);
                // A block that failed gives up its memory and is left absent instead of half
                // filled.
                if (blockError) image->m_blocks[size_t(i)].DropMemoryReference();
            }
        } catch (const ZTAllocException&) {
            throw;
        } catch (...) {
            // Unlike ReadBlockData, which keeps what it has, binary data that breaks off here
            // fails the whole load with code 100.
            throw ZTException(100, "", 0, "");
        }
    }
    image->MarkRectClean(0, 0, image->m_width, image->m_height);
    return image;
}

void ZTVOffscreen::SaveElement(ZTDB& db, bool keep) {
    // Both must hold to skip the write: a current row says nothing about pixels changed in the
    // blocks.
    if (IsRowCurrent() && !HasChangedBlocks()) return;
    ZTDBTable table;
    db.OpenTable(table, kOffscreen);
    ZTDBTableRow row;
    bool added = false;
    GetRow(table, keep, row, added);
    auto blockMemory = std::make_shared<ZTDataStream>();
    std::vector<uint32_t> recordSizes;
    {
        ZTExportStream stream(blockMemory);
        // An image loaded without a status list is written in the mode that touches each block.
        // The sizes gathered here go into the attribute below.
        WriteBlockData(stream, recordSizes, m_loadedWithoutStatus, 0);
    }
    auto blockData = TakeBytes(blockMemory);
    auto attribute = MakeAttributeData(recordSizes, 0);
    row.SetValue(kAttribute, attribute);
    row.SetValue(kBlockData, blockData);
    WriteUnknownParameters(db, table, row, added);
    // Reset only after the row has been filled, so an exception on the way leaves the image marked
    // as unsaved.
    ResetDirty(keep);
    m_loadedWithoutStatus = 0;
}

// ---- Stream form ----------------------------------------------------------------------------------------

void ZTVOffscreen::WriteToStream(ZTExportStream& stream) {
    auto blockMemory = std::make_shared<ZTDataStream>();
    std::vector<uint32_t> recordSizes;
    {
        ZTExportStream blocks(blockMemory);
        WriteBlockData(blocks, recordSizes, 1, 0);
    }
    auto blockData = TakeBytes(blockMemory);
    auto attribute = MakeAttributeData(recordSizes, 0);
    WriteString(stream, kOffscreen);
    // Length of a reserved section, empty here; ReadFromStream skips as many bytes as this number
    // says.
    stream.WriteInt64BE(0);
    WriteString(stream, kAttribute);
    // Each part is preceded by its length, which lets the reader find the next part whatever the
    // contents of this one.
    stream.WriteInt64BE(attribute->GetSize());
    stream.WriteBytes(attribute->GetBytes(), attribute->GetSize());
    WriteString(stream, kBlockData);
    stream.WriteInt64BE(blockData->GetSize());
    stream.WriteBytes(blockData->GetBytes(), blockData->GetSize());
}

bool ZTVOffscreen::ReadFromStream(ZTImportStream& stream) {
    const int64_t size = stream.GetStreamSize();
    const int64_t begin = stream.GetPosition();
    bool tagged = false;
    // The leading tag is optional. Without it the stream is rewound and read as a bare attribute
    // length, attribute, block length and blocks, with no tags between them.
    if (begin + 4 <= size && ReadStringEquals(stream, kOffscreen)) {
        tagged = true;
        const int64_t reserved = stream.ReadInt64BE();
        if (reserved < 0 || reserved > size - stream.GetPosition()) return false;
        stream.Seek(stream.GetPosition() + reserved);
        if (!ReadStringEquals(stream, kAttribute)) return false;
    } else {
        stream.Seek(begin);
    }
    const int64_t attributeLength = stream.ReadInt64BE();
    // Compared with the bytes that remain instead of adding to the position, so a huge length
    // cannot overflow.
    if (attributeLength < 0 || attributeLength > size - stream.GetPosition()) return false;
    const int64_t attributeStart = stream.GetPosition();
    int32_t blockCount = 0, storedOneByte = 0;
    int64_t total = 0;
    if (!ReadAttribute(stream, blockCount, storedOneByte, total)) return false;
    // Continues at the declared end of the attribute, also when ReadAttribute stopped short of it.
    stream.Seek(attributeStart + attributeLength);
    if (tagged && !ReadStringEquals(stream, kBlockData)) return false;
    const int64_t blockLength = stream.ReadInt64BE();
    // The sum of the record sizes must fit the declared block length too, or the records would run
    // into whatever follows the image.
    if (blockLength < 0 || blockLength > size - stream.GetPosition() || total > blockLength) return false;
    const int64_t blockStart = stream.GetPosition();
    int32_t error = 0;
    ReadBlockData(stream, blockCount, storedOneByte, total, error);
    // Moves behind the image for the next reader. Errors in single blocks do not make the result
    // false; the image is kept with the blocks that could be read.
    stream.Seek(blockStart + blockLength);
    return true;
}

} // namespace Zantor

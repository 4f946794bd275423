/*
 * Creates, prepares, applies and stores the adjustment of a filter layer, with a kind from 1 to 12
 * choosing the settings record and the functions. CreateFilterLayerInfo fills the function slots
 * and the settings; preparing turns the settings of table-based kinds into lookup tables kept in
 * the settings vault; applying fetches those tables, or the settings themselves, and runs a span
 * kernel over the source's blocks. Table-based kinds must therefore be prepared before they are
 * applied. The stored form is big-endian: the kind, the body's length, then the body, and reading
 * one back prepares it as well.
 */
#include "framework/document/render/ZTFilterLayerInfo.h"

#include <any>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "framework/document/render/ZTAdjustmentSpans.h"
#include "framework/document/render/ZTAdjustmentTables.h"
#include "framework/document/render/ZTGradation.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/raster/ZTNarrowSamples.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

const ZTIdentifier AdjustmentSettingsKey;
// A table-based kind uses one of these two keys: a single table here, or a list of three tables
// under the next. Its prepare and apply functions have to agree on which.
const ZTIdentifier AdjustmentTableKey;
const ZTIdentifier AdjustmentTableListKey;

// Copies the gradation itself, not the pointer, so that two records do not share one object and a
// change to one stays out of the other. A source without a gradation gives a copy without one.
SAdjustmentGradientMap::SAdjustmentGradientMap(const SAdjustmentGradientMap& other) {
    if (!other.gradation) return;
    gradation = std::make_shared<ZTGradation>();
    gradation->Reset();
    gradation->Assign(*other.gradation);
}

// Assigning from a record that has no gradation keeps the one already here. An existing gradation
// is overwritten in place, so whoever else holds its pointer sees the new content.
SAdjustmentGradientMap& SAdjustmentGradientMap::operator=(const SAdjustmentGradientMap& other) {
    if (this == &other || !other.gradation) return *this;
    if (!gradation) {
        gradation = std::make_shared<ZTGradation>();
        gradation->Reset();
    }
    gradation->Assign(*other.gradation);
    return *this;
}

// Every info starts with two vaults of its own; the table functions below check that both are
// present before they store or fetch.
ZTFilterLayerInfo::ZTFilterLayerInfo()
    : settingsVault(std::make_shared<ZTVault>()), tableVault(std::make_shared<ZTVault>()) {}

ZTFilterLayerInfo::~ZTFilterLayerInfo() = default;

// An empty slot has meaning: WriteFilterLayerInfo and ReadFilterLayerInfo test these two to tell
// whether the kind has a stored layout.
void ZTFilterLayerInfo::SetWriteAndReadFunctions(WriteFunction write, ReadFunction read) {
    writeFunction = std::move(write);
    readFunction = std::move(read);
}

// The record pointer is not read, so null is accepted; a default record is stored in its place.
// The next two work the same way.
void ZTFilterLayerInfo::StoreEmptyInvert(ZTFilterLayerInfo& info, const SAdjustmentInvert*) {
    info.SetSettings(SAdjustmentInvert{});
}

void ZTFilterLayerInfo::StoreEmptyTextureMap(ZTFilterLayerInfo& info, const SAdjustmentTextureMap*) {
    info.SetSettings(SAdjustmentTextureMap{});
}

void ZTFilterLayerInfo::StoreEmptyGrayscale(ZTFilterLayerInfo& info, const SAdjustmentGrayscale*) {
    info.SetSettings(SAdjustmentGrayscale{});
}

void SetLookupTableValue(ZTVault& vault, uint32_t key, const ZTLookupTable& table) { vault.SetTyped(key, table); }

// The result is nonzero when a value was fetched; the apply functions test it before they use the
// table.
int GetLookupTableValue(ZTVault& vault, uint32_t key, ZTLookupTable& out) { return vault.GetTyped(key, out); }

void SetLookupTableListValue(ZTVault& vault, uint32_t key, const std::vector<ZTLookupTable>& tables) {
    vault.SetTyped(key, tables);
}

int GetLookupTableListValue(ZTVault& vault, uint32_t key, std::vector<ZTLookupTable>& out) {
    return vault.GetTyped(key, out);
}

namespace {

// Samples of one or two bytes as the accessors present them (a one-bit image is read expanded to bytes).
bool IsByteOrTwoBytes(const ZTVOffscreenAccessor& image) {
    return image.GetChannelBytes() == 1 || image.GetChannelBytes() == 2;
}

// The span kernels read and write one-byte colours. A row of a two-byte image goes through one-byte copies
// of its samples' high bytes, and the destination samples the span changed are written back widened
// (v x 257), the others keeping their two-byte values.
class NarrowRows {
public:
    // The buffers have a fixed layout, four bytes a pixel for colour and one for alpha, whatever
    // the images' own steps are. Channels past the fourth are left out, and the buffers start as
    // zeros.
    NarrowRows(const ZTVOffscreenAccessor& destination, const ZTVOffscreenAccessor& source, int32_t count)
        : m_destinationBytes(destination.GetChannelBytes()), m_sourceBytes(source.GetChannelBytes()),
          m_destinationChannels(std::min(destination.GetChannelImageCount(), kChannels)),
          m_sourceChannels(std::min(source.GetChannelImageCount(), kChannels)), m_count(count),
          m_destinationColor(size_t(count) * kChannels), m_destinationAlpha(size_t(count)),
          m_sourceColor(size_t(count) * kChannels), m_sourceAlpha(size_t(count)) {
        // These steps describe the buffers, not the images: the span gets this colspan, while
        // Narrow and Widen get the images' steps from Run.
        m_colspan.destinationColorStep = kChannels;
        m_colspan.destinationAlphaStep = 1;
        m_colspan.sourceColorStep = kChannels;
        m_colspan.sourceAlphaStep = 1;
        m_colspan.count = count;
    }
    void Run(const AdjustmentSpanFunction& span, const SColspan& steps, uint8_t* destinationColor,
             uint8_t* destinationAlpha, const uint8_t* sourceColor, const uint8_t* sourceAlpha) {
        Narrow(m_sourceColor.data(), kChannels, sourceColor, steps.sourceColorStep, m_sourceChannels, m_sourceBytes);
        Narrow(m_sourceAlpha.data(), 1, sourceAlpha, steps.sourceAlphaStep, 1, m_sourceBytes);
        // The destination is loaded before the span runs because a span may leave samples alone.
        // Without this, Widen would compare and write back what the row before had left in the
        // buffers.
        Narrow(m_destinationColor.data(), kChannels, destinationColor, steps.destinationColorStep,
               m_destinationChannels, m_destinationBytes);
        Narrow(m_destinationAlpha.data(), 1, destinationAlpha, steps.destinationAlphaStep, 1, m_destinationBytes);
        span(m_colspan, m_destinationColor.data(), m_destinationAlpha.data(), m_sourceColor.data(),
             m_sourceAlpha.data());
        Widen(destinationColor, steps.destinationColorStep, m_destinationColor.data(), kChannels,
              m_destinationChannels);
        Widen(destinationAlpha, steps.destinationAlphaStep, m_destinationAlpha.data(), 1, 1);
    }

private:
    static constexpr int32_t kChannels = 4;
    // step is the distance between pixels in bytes and bytes the size of one sample: with step 8
    // and two-byte samples, channel 1 of pixel 2 is read at offset 18 and lands in a
    // four-byte-step buffer at 9.
    void Narrow(uint8_t* out, int32_t outStep, const uint8_t* in, int32_t step, int32_t channels,
                int32_t bytes) const {
        if (!in) return;
        for (int32_t i = 0; i < m_count; ++i)
            for (int32_t k = 0; k < channels; ++k)
                out[i * outStep + k] = HighByteOfSample(in + i * step + k * bytes, bytes);
    }
    // For a two-byte sample 0x1234 the span saw 0x12. If it still finds 0x12 here, the sample
    // stays 0x1234; if the span made it 0x80, the sample becomes 0x8080.
    void Widen(uint8_t* out, int32_t step, const uint8_t* in, int32_t inStep, int32_t channels) const {
        if (!out) return;
        for (int32_t i = 0; i < m_count; ++i)
            for (int32_t k = 0; k < channels; ++k)
                WriteBackNarrowSample(out + i * step + k * m_destinationBytes, m_destinationBytes, in[i * inStep + k]);
    }

    int32_t m_destinationBytes, m_sourceBytes, m_destinationChannels, m_sourceChannels, m_count;
    SColspan m_colspan;
    std::vector<uint8_t> m_destinationColor, m_destinationAlpha, m_sourceColor, m_sourceAlpha;
};

} // namespace

// Both images are addressed with the same coordinates. False means an unsuitable sample format or
// a pixel address that could not be had, and pieces done before such a failure stay written. A
// source that is not open, or a rectangle that meets no block, counts as success.
bool RunAdjustmentSpans(ZTVOffscreenAccessor& source, const SRect& rect, ZTVOffscreenAccessor& destination,
                        const AdjustmentSpanFunction& span) {
    if (!IsByteOrTwoBytes(source) || !IsByteOrTwoBytes(destination)) return false;
    // The kernels read and write three colour samples a pixel: a grey or alpha-only side has none to give.
    if (!(source.GetChannelOrder() & 0x20) || !(destination.GetChannelOrder() & 0x20)) return false;
    // One two-byte side is enough to send both through the buffers, since a span takes a single
    // sample size for source and destination.
    const bool wide = source.GetChannelBytes() == 2 || destination.GetChannelBytes() == 2;
    const int32_t destinationColorStride = destination.GetImageRowBytes();
    const int32_t destinationAlphaStride = destination.GetAlphaRowBytes();
    const int32_t sourceColorStride = source.GetImageRowBytes();
    const int32_t sourceAlphaStride = source.GetAlphaRowBytes();
    // The steps hold for the whole run; the count is set anew for each piece.
    SColspan colspan;
    colspan.destinationColorStep = destination.GetImagePixelBytes();
    colspan.destinationAlphaStep = destination.GetAlphaPixelBytes();
    colspan.sourceColorStep = source.GetImagePixelBytes();
    colspan.sourceAlphaStep = source.GetAlphaPixelBytes();
    if (!source.IsOpen()) return true;
    // The source's blocks set the pace: each is cut to the rectangle and processed by itself,
    // because rows are contiguous only inside a block.
    ZTVBlockGetter getter(source, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        // Each source block writes its own place in the destination rectangle, never past it.
        if (!piece.Intersect(rect)) continue;
        colspan.count = piece.right - piece.left;
        const int32_t rows = piece.bottom - piece.top;
        // PixelAddress comes first: it places the accessor on the piece's top left pixel, and the
        // colour and alpha addresses fetched after it belong to that position.
        if (!destination.PixelAddress(piece.left, piece.top)) return false;
        if (!source.PixelAddress(piece.left, piece.top)) return false;
        uint8_t* destinationColor = destination.ColorAddress();
        uint8_t* destinationAlpha = destination.AlphaAddress();
        const uint8_t* sourceColor = source.ColorAddress();
        const uint8_t* sourceAlpha = source.AlphaAddress();
        // A piece without source alpha is passed over and its destination pixels stay as they
        // were.
        if (!sourceAlpha) continue;
        std::optional<NarrowRows> narrow;
        // Built once per piece, since the buffers are sized by the piece's width, and then reused
        // for each of its rows.
        if (wide) narrow.emplace(destination, source, colspan.count);
        for (int32_t row = 0; row < rows; ++row) {
            if (narrow) narrow->Run(span, colspan, destinationColor, destinationAlpha, sourceColor, sourceAlpha);
            else span(colspan, destinationColor, destinationAlpha, sourceColor, sourceAlpha);
            destinationColor += destinationColorStride;
            destinationAlpha += destinationAlphaStride;
            sourceColor += sourceColorStride;
            sourceAlpha += sourceAlphaStride;
        }
    }
    return true;
}

namespace {

// The starting value of a settings record. Levels, curves and the gradient map have their own
// versions below, because their defaults need a reset call or an allocated gradation.
template <class Record>
Record DefaultRecord() {
    return Record{};
}

template <>
SAdjustmentLevels DefaultRecord<SAdjustmentLevels>() {
    SAdjustmentLevels levels;
    ResetToneLevels(levels);
    return levels;
}

template <>
SAdjustmentCurves DefaultRecord<SAdjustmentCurves>() {
    SAdjustmentCurves curves;
    ResetToneCurves(curves);
    return curves;
}

// Without an allocated gradation PrepareGradientMapTables would return early and store no tables.
template <>
SAdjustmentGradientMap DefaultRecord<SAdjustmentGradientMap>() {
    SAdjustmentGradientMap map;
    map.gradation = std::make_shared<ZTGradation>();
    map.gradation->Reset();
    return map;
}

// The result of GetSettings is not looked at: the defaults are filled in first, so they are what
// the caller gets when the vault holds no settings.
template <class Record>
Record SettingsOrDefault(const ZTFilterLayerInfo& info) {
    Record record = DefaultRecord<Record>();
    info.GetSettings(record);
    return record;
}

// Each WriteBody has a ReadBody that must take the same fields in the same order, as the stored
// form has no field names. Signed values go through the unsigned reader and are cast back: -50 is
// stored as 0xFFFFFFCE and read as -50 again.
void WriteBody(const SAdjustmentBrightnessAndContrast& r, ZTExportStream& out) {
    out.WriteInt32BE(r.brightness);
    out.WriteInt32BE(r.contrast);
}
void ReadBody(SAdjustmentBrightnessAndContrast& r, ZTImportStream& in) {
    r.brightness = int32_t(in.ReadUInt32BE());
    r.contrast = int32_t(in.ReadUInt32BE());
}
void WriteBody(const SAdjustmentLevels& r, ZTExportStream& out) { WriteToneLevels(r, out); }
void ReadBody(SAdjustmentLevels& r, ZTImportStream& in) { ReadToneLevels(r, in); }
void WriteBody(const SAdjustmentCurves& r, ZTExportStream& out) { WriteToneCurves(r, out); }
void ReadBody(SAdjustmentCurves& r, ZTImportStream& in) { ReadToneCurves(r, in); }
void WriteBody(const SAdjustmentHSV& r, ZTExportStream& out) {
    out.WriteInt32BE(r.hue);
    out.WriteInt32BE(r.saturation);
    out.WriteInt32BE(r.value);
}
void ReadBody(SAdjustmentHSV& r, ZTImportStream& in) {
    r.hue = int32_t(in.ReadUInt32BE());
    r.saturation = int32_t(in.ReadUInt32BE());
    r.value = int32_t(in.ReadUInt32BE());
}
// Ten numbers, 40 bytes: the luminosity flag, then three values each for shadows, midtones and
// highlights. Reading walks the same three arrays in the same order.
void WriteBody(const SAdjustmentColorBalance& r, ZTExportStream& out) {
    out.WriteInt32BE(r.preserveLuminosity);
    for (const int32_t* range : {r.shadows, r.midtones, r.highlights})
        for (int32_t i = 0; i < 3; ++i) out.WriteInt32BE(range[i]);
}
void ReadBody(SAdjustmentColorBalance& r, ZTImportStream& in) {
    r.preserveLuminosity = int32_t(in.ReadUInt32BE());
    for (int32_t* range : {r.shadows, r.midtones, r.highlights})
        for (int32_t i = 0; i < 3; ++i) range[i] = int32_t(in.ReadUInt32BE());
}
// Nothing to store: the written form is the kind followed by a length of 0.
void WriteBody(const SAdjustmentInvert&, ZTExportStream&) {}
void ReadBody(SAdjustmentInvert&, ZTImportStream&) {}
void WriteBody(const SAdjustmentPosterize& r, ZTExportStream& out) { out.WriteInt32BE(r.levelCount); }
void ReadBody(SAdjustmentPosterize& r, ZTImportStream& in) { r.levelCount = int32_t(in.ReadUInt32BE()); }
void WriteBody(const SAdjustmentThreshold& r, ZTExportStream& out) { out.WriteInt32BE(r.threshold); }
void ReadBody(SAdjustmentThreshold& r, ZTImportStream& in) { r.threshold = int32_t(in.ReadUInt32BE()); }

// The gradation's data has its own byte count inside the body. A gradation with no data writes a
// count of 0, while a record without a gradation writes nothing, not even the count.
void WriteBody(const SAdjustmentGradientMap& r, ZTExportStream& out) {
    if (!r.gradation) return;
    const auto bytes = r.gradation->WriteData();
    const int32_t n = bytes ? bytes->GetSize() : 0;
    out.WriteInt32BE(n);
    if (n > 0) out.WriteBytes(bytes->GetBytes(), n);
}

void ReadBody(SAdjustmentGradientMap& r, ZTImportStream& in) {
    r.gradation = std::make_shared<ZTGradation>();
    // Fewer than four bytes cannot hold a count, and a count of 0 has no data after it; both leave
    // the newly made gradation as it is.
    if (in.GetStreamSize() - in.GetPosition() < 4) return;
    const int32_t n = int32_t(in.ReadUInt32BE());
    if (n == 0) return;
    // The stated count is checked against the bytes there before anything is allocated.
    if (n < 0 || n > in.GetStreamSize() - in.GetPosition())
        throw ZTException(1, __FILE__, __LINE__, "gradient map data past the end");
    ZTData bytes;
    in.ReadBytes(bytes.SetSize(n), n);
    r.gradation->ReadData(bytes);
}

// With no settings in the vault no body is written, and WriteFilterLayerInfo then records a length
// of 0.
template <class Record>
void WriteAdjustmentSettings(ZTFilterLayerInfo& info, ZTExportStream& out) {
    Record record = DefaultRecord<Record>();
    if (!info.GetSettings(record)) return;
    WriteBody(record, out);
}

// Reads into a default record and stores the whole record, so the vault is not touched when
// ReadBody throws.
template <class Record>
void ReadAdjustmentSettings(ZTFilterLayerInfo& info, ZTImportStream& in) {
    Record record = DefaultRecord<Record>();
    ReadBody(record, in);
    info.SetSettings(record);
}

// One pair of functions is instantiated per record type, which ties the stored layout to the type
// named in the SetUp function.
template <class Record>
void InstallStorage(ZTFilterLayerInfo& info) {
    info.SetWriteAndReadFunctions(&WriteAdjustmentSettings<Record>, &ReadAdjustmentSettings<Record>);
}

// For kinds that work from their settings, or from nothing, at apply time and so need no tables.
void PrepareNothing(ZTFilterLayerInfo&) {}

// Both vaults have to exist, but the table goes into settingsVault, and ApplyAdjustmentTable looks
// for it there. If either is absent, nothing is stored and applying will return false.
void StoreTable(ZTFilterLayerInfo& info, const ZTLookupTable& table) {
    if (info.tableVault && info.settingsVault) SetLookupTableValue(*info.settingsVault, AdjustmentTableKey, table);
}

// The order red, green, blue is a contract with ApplyAdjustmentTableList, which picks the tables
// by index.
void StoreTableList(ZTFilterLayerInfo& info, ZTLookupTable& red, ZTLookupTable& green, ZTLookupTable& blue) {
    if (info.tableVault && info.settingsVault)
        SetLookupTableListValue(*info.settingsVault, AdjustmentTableListKey, {red, green, blue});
}

// The table is a snapshot of the settings at this moment: after the settings change, preparing has
// to run again or the old table is still applied. The same holds for the other table functions
// below.
void PrepareBrightnessAndContrastTable(ZTFilterLayerInfo& info) {
    const auto record = SettingsOrDefault<SAdjustmentBrightnessAndContrast>(info);
    ZTLookupTable table;
    MakeBrightnessAndContrastTable(table, record.brightness, record.contrast, 0);
    StoreTable(info, table);
}

void PreparePosterizeTable(ZTFilterLayerInfo& info) {
    const auto record = SettingsOrDefault<SAdjustmentPosterize>(info);
    ZTLookupTable table;
    MakePosterizeTable(table, record.levelCount);
    StoreTable(info, table);
}

void PrepareLevelsTables(ZTFilterLayerInfo& info) {
    const auto record = SettingsOrDefault<SAdjustmentLevels>(info);
    ZTLookupTable red, green, blue;
    MakeLevelsTables(red, green, blue, record);
    StoreTableList(info, red, green, blue);
}

void PrepareCurvesTables(ZTFilterLayerInfo& info) {
    const auto record = SettingsOrDefault<SAdjustmentCurves>(info);
    ZTLookupTable red, green, blue;
    MakeCurvesTables(red, green, blue, record);
    StoreTableList(info, red, green, blue);
}

void PrepareColorBalanceTables(ZTFilterLayerInfo& info) {
    const auto record = SettingsOrDefault<SAdjustmentColorBalance>(info);
    ZTLookupTable red, green, blue;
    MakeColorBalanceTables(red, green, blue, record);
    StoreTableList(info, red, green, blue);
}

// Without a gradation no list is stored, and one stored earlier remains in place.
void PrepareGradientMapTables(ZTFilterLayerInfo& info) {
    const auto record = SettingsOrDefault<SAdjustmentGradientMap>(info);
    if (!record.gradation) return;
    ZTLookupTable red, green, blue;
    MakeGradientMapTables(red, green, blue, record.gradation);
    StoreTableList(info, red, green, blue);
}

// Applies one prepared table. Returns false, with the destination untouched, when the info was not
// prepared or the table has no 8-bit entries.
bool ApplyAdjustmentTable(ZTFilterLayerInfo& info, ZTVOffscreenAccessor& destination, const SRect& rect,
                          ZTVOffscreenAccessor& source) {
    ZTLookupTable table;
    if (!info.tableVault || !info.settingsVault ||
        !GetLookupTableValue(*info.settingsVault, AdjustmentTableKey, table))
        return false;
    const uint8_t* entries = table.Get8();
    if (!entries) return false;
    // The lambda holds a bare pointer into the local table, which is fine because the spans finish
    // before this function returns.
    return RunAdjustmentSpans(source, rect, destination,
                              [entries](const SColspan& s, uint8_t* dc, uint8_t* da, const uint8_t* sc,
                                        const uint8_t* sa) { LookupTableSpan(entries, s, dc, da, sc, sa); });
}

// Applies three prepared tables. A list of another length than three is refused before any table
// is picked by index.
bool ApplyAdjustmentTableList(ZTFilterLayerInfo& info, ZTVOffscreenAccessor& destination, const SRect& rect,
                              ZTVOffscreenAccessor& source) {
    std::vector<ZTLookupTable> tables;
    if (!info.tableVault || !info.settingsVault ||
        !GetLookupTableListValue(*info.settingsVault, AdjustmentTableListKey, tables) || tables.size() != 3)
        return false;
    // The kernels take blue, green, red.
    const std::array<const uint8_t*, 3> entries{tables[2].Get8(), tables[1].Get8(), tables[0].Get8()};
    // The gradient map stores its tables like the other list kinds but needs a different kernel,
    // so this choice rests on info.kind and not on anything in the vault.
    if (info.kind == 9)
        return RunAdjustmentSpans(source, rect, destination,
                                  [&entries](const SColspan& s, uint8_t* dc, uint8_t* da, const uint8_t* sc,
                                             const uint8_t* sa) { GradientMapSpan(entries.data(), s, dc, da, sc, sa); });
    return RunAdjustmentSpans(source, rect, destination,
                              [&entries](const SColspan& s, uint8_t* dc, uint8_t* da, const uint8_t* sc,
                                         const uint8_t* sa) { LookupTableListSpan(entries.data(), s, dc, da, sc, sa); });
}

// No table is involved, so changed settings take effect at the next apply. The values are
// normalized in local copies and the stored record keeps what was set.
bool ApplyHSVAdjustment(ZTFilterLayerInfo& info, ZTVOffscreenAccessor& destination, const SRect& rect,
                        ZTVOffscreenAccessor& source) {
    const auto record = SettingsOrDefault<SAdjustmentHSV>(info);
    int32_t hue = record.hue, saturation = record.saturation, value = record.value;
    NormalizeHSVSettings(hue, saturation, value);
    return RunAdjustmentSpans(source, rect, destination,
                              [=](const SColspan& s, uint8_t* dc, uint8_t* da, const uint8_t* sc, const uint8_t* sa) {
                                  HSVSpan(hue, saturation, value, s, dc, da, sc, sa);
                              });
}

bool ApplyInvertAdjustment(ZTFilterLayerInfo&, ZTVOffscreenAccessor& destination, const SRect& rect,
                           ZTVOffscreenAccessor& source) {
    return RunAdjustmentSpans(source, rect, destination, &InvertSpan);
}

// Unlike the HSV adjustment there is no fallback to defaults: without stored settings nothing is
// drawn and the result is false.
bool ApplyThresholdAdjustment(ZTFilterLayerInfo& info, ZTVOffscreenAccessor& destination, const SRect& rect,
                              ZTVOffscreenAccessor& source) {
    SAdjustmentThreshold record;
    if (!info.GetSettings(record)) return false;
    const int32_t threshold = record.threshold;
    return RunAdjustmentSpans(source, rect, destination,
                              [threshold](const SColspan& s, uint8_t* dc, uint8_t* da, const uint8_t* sc,
                                          const uint8_t* sa) { ThresholdSpan(threshold, s, dc, da, sc, sa); });
}

bool ApplyGrayscaleAdjustment(ZTFilterLayerInfo&, ZTVOffscreenAccessor& destination, const SRect& rect,
                              ZTVOffscreenAccessor& source) {
    return RunAdjustmentSpans(source, rect, destination, &GrayscaleSpan);
}

// Needs stored settings too; the record is captured by value and handed whole to the kernel for
// each row.
bool ApplyBinaryTraceAdjustment(ZTFilterLayerInfo& info, ZTVOffscreenAccessor& destination, const SRect& rect,
                                ZTVOffscreenAccessor& source) {
    SAdjustmentBinaryTrace record;
    if (!info.GetSettings(record)) return false;
    return RunAdjustmentSpans(source, rect, destination,
                              [record](const SColspan& s, uint8_t* dc, uint8_t* da, const uint8_t* sc,
                                       const uint8_t* sa) { BinaryTraceSpan(record, s, dc, da, sc, sa); });
}

bool ApplyTextureMap(ZTFilterLayerInfo&, ZTVOffscreenAccessor&, const SRect&, ZTVOffscreenAccessor&) { return true; }

// This is what makes a null record valid for the SetUp functions: it stands for the default
// settings of that type.
template <class Record>
void StoreGiven(ZTFilterLayerInfo& info, const Record* record) {
    info.SetSettings(record ? *record : DefaultRecord<Record>());
}

// Kinds whose settings have no stored layout; their records keep the body they were read with.
bool KeepsBody(int32_t kind) { return kind >= 10 && kind <= 12; }

} // namespace

// Each SetUp function fills the slots as a matching set. Here prepare stores under
// AdjustmentTableKey and apply reads that same key; replacing just one of the two would leave
// apply without its table.
void SetUpAdjustmentBrightnessAndContrast(ZTFilterLayerInfo& info, const SAdjustmentBrightnessAndContrast* record) {
    InstallStorage<SAdjustmentBrightnessAndContrast>(info);
    info.SetPrepareFunction(&PrepareBrightnessAndContrastTable);
    info.SetApplyFunction(&ApplyAdjustmentTable);
    StoreGiven(info, record);
}

// Uses the list pair: three tables are prepared and ApplyAdjustmentTableList fetches them. Curves,
// colour balance and the gradient map are wired alike.
void SetUpAdjustmentLevels(ZTFilterLayerInfo& info, const SAdjustmentLevels* record) {
    InstallStorage<SAdjustmentLevels>(info);
    info.SetPrepareFunction(&PrepareLevelsTables);
    info.SetApplyFunction(&ApplyAdjustmentTableList);
    StoreGiven(info, record);
}

void SetUpAdjustmentCurves(ZTFilterLayerInfo& info, const SAdjustmentCurves* record) {
    InstallStorage<SAdjustmentCurves>(info);
    info.SetPrepareFunction(&PrepareCurvesTables);
    info.SetApplyFunction(&ApplyAdjustmentTableList);
    StoreGiven(info, record);
}

// The prepare slot is filled with a function that does nothing; the settings are read when the
// adjustment is applied.
void SetUpAdjustmentHSV(ZTFilterLayerInfo& info, const SAdjustmentHSV* record) {
    InstallStorage<SAdjustmentHSV>(info);
    info.SetPrepareFunction(&PrepareNothing);
    info.SetApplyFunction(&ApplyHSVAdjustment);
    StoreGiven(info, record);
}

void SetUpAdjustmentColorBalance(ZTFilterLayerInfo& info, const SAdjustmentColorBalance* record) {
    InstallStorage<SAdjustmentColorBalance>(info);
    info.SetPrepareFunction(&PrepareColorBalanceTables);
    info.SetApplyFunction(&ApplyAdjustmentTableList);
    StoreGiven(info, record);
}

// The storage functions are installed although the body is empty: without a write function
// WriteFilterLayerInfo would return null for this kind and the adjustment could not be stored.
void SetUpAdjustmentInvert(ZTFilterLayerInfo& info, const SAdjustmentInvert* record) {
    InstallStorage<SAdjustmentInvert>(info);
    info.SetPrepareFunction(&PrepareNothing);
    info.SetApplyFunction(&ApplyInvertAdjustment);
    ZTFilterLayerInfo::StoreEmptyInvert(info, record);
}

void SetUpAdjustmentPosterize(ZTFilterLayerInfo& info, const SAdjustmentPosterize* record) {
    InstallStorage<SAdjustmentPosterize>(info);
    info.SetPrepareFunction(&PreparePosterizeTable);
    info.SetApplyFunction(&ApplyAdjustmentTable);
    StoreGiven(info, record);
}

void SetUpAdjustmentThreshold(ZTFilterLayerInfo& info, const SAdjustmentThreshold* record) {
    InstallStorage<SAdjustmentThreshold>(info);
    info.SetPrepareFunction(&PrepareNothing);
    info.SetApplyFunction(&ApplyThresholdAdjustment);
    StoreGiven(info, record);
}

// The shared apply function chooses the gradient kernel by info.kind, so kind has to be 9 by then.
// CreateFilterLayerInfo sets it before it calls this.
void SetUpAdjustmentGradientMap(ZTFilterLayerInfo& info, const SAdjustmentGradientMap* record) {
    InstallStorage<SAdjustmentGradientMap>(info);
    info.SetPrepareFunction(&PrepareGradientMapTables);
    info.SetApplyFunction(&ApplyAdjustmentTableList);
    StoreGiven(info, record);
}

// The next three have no stored layout: their read and write slots stay empty.
void SetUpAdjustmentTextureMap(ZTFilterLayerInfo& info, const SAdjustmentTextureMap* record) {
    info.SetPrepareFunction(&PrepareNothing);
    info.SetApplyFunction(&ApplyTextureMap);
    ZTFilterLayerInfo::StoreEmptyTextureMap(info, record);
}

void SetUpAdjustmentGrayscale(ZTFilterLayerInfo& info, const SAdjustmentGrayscale* record) {
    info.SetPrepareFunction(&PrepareNothing);
    info.SetApplyFunction(&ApplyGrayscaleAdjustment);
    ZTFilterLayerInfo::StoreEmptyGrayscale(info, record);
}

// The record can carry settings here, but they are not part of the written form; what gets written
// for this kind is the kept body.
void SetUpAdjustmentBinaryTrace(ZTFilterLayerInfo& info, const SAdjustmentBinaryTrace* record) {
    info.SetPrepareFunction(&PrepareNothing);
    info.SetApplyFunction(&ApplyBinaryTraceAdjustment);
    StoreGiven(info, record);
}

namespace {

// Takes over the source's settings and nothing else. Tables the source had prepared stay behind in
// its vault.
template <class Record>
void SetUpFrom(ZTFilterLayerInfo& info, const ZTFilterLayerInfo* source,
               void (*setUp)(ZTFilterLayerInfo&, const Record*)) {
    Record record = DefaultRecord<Record>();
    if (source) source->GetSettings(record);
    setUp(info, &record);
}

} // namespace

// The result is not null even for an unknown kind: kind 40 gives an info with empty slots, for
// which applying returns false and writing returns null. The source may be null or of another
// kind.
std::shared_ptr<ZTFilterLayerInfo> CreateFilterLayerInfo(int32_t kind, const ZTFilterLayerInfo* source) {
    auto info = std::make_shared<ZTFilterLayerInfo>();
    info->kind = kind;
    switch (kind) {
    case 1: SetUpFrom(*info, source, &SetUpAdjustmentBrightnessAndContrast); break;
    case 2: SetUpFrom(*info, source, &SetUpAdjustmentLevels); break;
    case 3: SetUpFrom(*info, source, &SetUpAdjustmentCurves); break;
    case 4: SetUpFrom(*info, source, &SetUpAdjustmentHSV); break;
    case 5: SetUpFrom(*info, source, &SetUpAdjustmentColorBalance); break;
    case 6: SetUpFrom(*info, source, &SetUpAdjustmentInvert); break;
    case 7: SetUpFrom(*info, source, &SetUpAdjustmentPosterize); break;
    case 8: SetUpFrom(*info, source, &SetUpAdjustmentThreshold); break;
    case 9: SetUpFrom(*info, source, &SetUpAdjustmentGradientMap); break;
    case 10: SetUpFrom(*info, source, &SetUpAdjustmentTextureMap); break;
    case 11: SetUpFrom(*info, source, &SetUpAdjustmentGrayscale); break;
    case 12: SetUpFrom(*info, source, &SetUpAdjustmentBinaryTrace); break;
    default: break;
    }
    // The kept bytes are in the layout of one kind, so they are carried over just when source and
    // result are of the same kind.
    if (source && KeepsBody(kind) && source->kind == kind) info->keptBody = source->keptBody;
    return info;
}

std::shared_ptr<ZTFilterLayerInfo> CreatePreparedFilterLayerInfo(int32_t kind) {
    auto info = CreateFilterLayerInfo(kind);
    PrepareFilterLayerInfo(info);
    return info;
}

// The clone has the settings but no tables. For kinds 1, 2, 3, 5, 7 and 9 PrepareFilterLayerInfo
// has to be called on it before it can be applied.
std::shared_ptr<ZTFilterLayerInfo> CloneFilterLayerInfo(const std::shared_ptr<ZTFilterLayerInfo>& source) {
    if (!source) return nullptr;
    return CreateFilterLayerInfo(source->kind, source.get());
}

// Does nothing for a null info or an empty slot. May be called repeatedly, and must be after a
// settings change on a table-based kind, as the new tables replace the old ones under the same
// key.
void PrepareFilterLayerInfo(const std::shared_ptr<ZTFilterLayerInfo>& info) {
    if (info && info->prepareFunction) info->prepareFunction(*info);
}

// False covers a null info, a kind without an apply function and a failed apply alike. Note the
// order: the destination comes before the source here, while RunAdjustmentSpans takes the source
// first.
bool ApplyFilterLayerInfo(const std::shared_ptr<ZTFilterLayerInfo>& info, ZTVOffscreenAccessor& destination,
                          const SRect& rect, ZTVOffscreenAccessor& source) {
    return info && info->applyFunction && info->applyFunction(*info, destination, rect, source);
}

// Returns null when the kind has neither a write function nor a kept body to give back. The
// prepared tables are not written; reading builds them again from the settings.
std::shared_ptr<ZTData> WriteFilterLayerInfo(const std::shared_ptr<ZTFilterLayerInfo>& info) {
    if (!info || (!info->writeFunction && !KeepsBody(info->kind))) return nullptr;
    auto stream = std::make_shared<ZTDataStream>();
    {
        ZTExportStream out(stream);
        out.WriteUInt32BE(uint32_t(info->kind));
        const int64_t lengthAt = out.GetPosition();
        // The length is not known until the body is written, so a 0 holds its place. For HSV the
        // body runs from 8 to 20, and 12 is then written over the 0 at offset 4.
        out.WriteInt32BE(0);
        const int64_t bodyStart = out.GetPosition();
        if (info->writeFunction)
            info->writeFunction(*info, out);
        else if (info->keptBody.GetSize() > 0)
            out.WriteBytes(info->keptBody.GetBytes(), info->keptBody.GetSize());
        const int64_t end = out.GetPosition();
        // Flushed before seeking back, so that buffered body bytes are out before the position
        // moves. The inner block then ends the export stream before the data is swapped out of the
        // stream beneath it.
        out.Flush();
        out.Seek(lengthAt);
        out.WriteInt32BE(int32_t(end - bodyStart));
        out.Flush();
    }
    auto data = std::make_shared<ZTData>();
    stream->SwapData(*data);
    return data;
}

// Empty data gives null; other data gives an info or throws when the stated length does not fit.
// The info returned is already prepared.
std::shared_ptr<ZTFilterLayerInfo> ReadFilterLayerInfo(const ZTData& data) {
    if (data.GetSize() == 0) return nullptr;
    auto stream = std::make_shared<ZTDataStream>();
    // SwapData exchanges contents, so it is given a copy and the caller's const data keeps its
    // own.
    ZTData copy(data);
    stream->SwapData(copy);
    ZTImportStream in(stream);
    const int32_t kind = int32_t(in.ReadUInt32BE());
    auto info = CreateFilterLayerInfo(kind);
    // For an unknown kind reading stops after the kind: the length and the body are ignored, and
    // the info returned has empty slots.
    if (!info->readFunction && !KeepsBody(kind)) return info;
    const int32_t length = int32_t(in.ReadUInt32BE());
    // The stated length is checked against the bytes there before any body is read.
    if (length < 0 || length > in.GetStreamSize() - in.GetPosition())
        throw ZTException(1, __FILE__, __LINE__, "adjustment settings past the end");
    // The body of kinds 10 to 12 is not interpreted but kept byte for byte, so that writing the
    // info again yields the same body.
    if (!info->readFunction) {
        if (length > 0) in.ReadBytes(info->keptBody.SetSize(length), length);
        return info;
    }
    // A length of 0 leaves the default settings from CreateFilterLayerInfo in place, and the
    // tables are then prepared from those.
    if (length > 0) info->readFunction(*info, in);
    PrepareFilterLayerInfo(info);
    return info;
}

} // namespace Zantor

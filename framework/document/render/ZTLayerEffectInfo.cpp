/*
 * Keeps one layer's edge, tone, texture and line effect settings, stores them in and restores them
 * from a versioned binary record, and decides which cached effect images a change makes stale.
 * Setters store a value and, where a cached result depends on it, mark that cache through Stale;
 * several compare first, so an unchanged value costs no redraw. Write and Read mirror each other
 * field by field and must be changed together. Read starts from a default object, tracks which
 * sections arrived whole, resets the others and only then rebuilds the two 256-entry level tables
 * from their lists. InvalidateRect, GetEffectMargin and EdgeReach turn the settings into the pixel
 * reach of the effects.
 */
#include "framework/document/render/ZTLayerEffectInfo.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "framework/document/render/ZT2DLT.h"
#include "framework/document/render/ZTFillInfoForm.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/ZTString.h"
#include "framework/raster/ZTTone.h"
#include "framework/raster/ZTToneRenderer.h"

namespace Zantor {

namespace {

// Percent: a thousand times the full effect, far inside what the kernel's arithmetic holds.
constexpr int32_t kMaxTextureStrength = 100000;

// Write stamps this version, and Read skips the whole content of a record with a higher one,
// leaving the defaults. Within the tone record, version 1 added the two offsets and version 2 the
// two adjustments.
constexpr int32_t kVersion = 2;
// These names are stored in the record and compared on reading, so changing one makes existing
// records lose that section. The edge and tone records follow their names directly; the other
// sections carry a size word after the name.
const char* const kEdge = "EffectEdge";
const char* const kTone = "EffectTone";
const char* const kTexture = "EffectTextureMap";
const char* const kApplyOpacity = "EffectApplyOpacity";
const char* const kToneAreaColor = "EffectToneAreaColor";
const char* const kPosterize = "EffectTonePosterize";
const char* const kWaterEdge = "EffectWaterEdge";
const char* const kLine = "EffectLine";

// The finite test has to come first, because a NaN would pass through the clamp unchanged. NaN and
// both infinities give 0, as does anything negative.
double Bounded(double value, double most) { return std::isfinite(value) ? std::clamp(value, 0.0, most) : 0.0; }

// Marks the value's flag in cut when the value taken is not the one given (past either bound, or no
// number), clears it otherwise.
void MarkCut(uint32_t& cut, uint32_t flag, bool past) { cut = past ? cut | flag : cut & ~flag; }
// NaN equals nothing, so a given NaN counts as changed once Bounded has turned it into 0.
template <class T> bool Changed(T given, T taken) { return !(given == taken); }

// An effect without a cache is accepted and nothing happens, so the setters can call this before
// anything was rendered.
void Stale(const std::shared_ptr<ZTMipmap>& cache) {
    if (cache) cache->InvalidateLevels(false);
}

void StaleRect(const std::shared_ptr<ZTMipmap>& cache, const SRect& rect) {
    if (cache) cache->InvalidateRect(rect, true);
}

// Stores the bit pattern of the double, so the value returns exactly; EffectReader::Double is the
// counterpart.
void WriteDouble(ZTExportStream& out, double v) { out.WriteUInt64BE(std::bit_cast<uint64_t>(v)); }

// A section with a size word: the size is patched in once its fields are written.
template <class Fields>
void WriteSized(ZTExportStream& out, const char* name, Fields&& fields) {
    WriteString(out, ZTString(name));
    // The size counts from the size word itself, so it is the field bytes plus 4: one 32-bit field
    // gives 8. The minimum sizes in Read are reckoned the same way.
    const int64_t start = out.GetPosition();
    out.WriteUInt32BE(0);
    fields();
    const int64_t end = out.GetPosition();
    out.Flush();
    out.Seek(start);
    out.WriteUInt32BE(uint32_t(end - start));
    out.Flush();
    // Goes back behind the fields, or the next section would overwrite them.
    out.Seek(end);
}

// A count, then 8 bytes per level. Read's exact size test for the posterize section, 12 + 8 x n,
// depends on this layout.
void WriteLevels(ZTExportStream& out, const ZTLayerEffectInfo::LevelList& levels) {
    out.WriteInt32BE(int32_t(levels.size()));
    for (const auto& [level, percent] : levels) {
        out.WriteInt32BE(level);
        out.WriteInt32BE(percent);
    }
}

// The blob read from a known end: counts and sizes are checked against what is left, in 64 bits.
class EffectReader {
public:
    // Keeps a reference to the stream and shares its position, so calls on the reader and on the
    // stream itself can be mixed; the stream must outlive the reader.
    EffectReader(ZTImportStream& in, int64_t end) : m_in(in), m_end(end) {}

    int64_t Left() const { return m_end - m_in.GetPosition(); }
    int32_t Int() { return int32_t(m_in.ReadUInt32BE()); }
    uint32_t UInt() { return m_in.ReadUInt32BE(); }
    // A value that is not finite reads as the field's missing value.
    double Double(double missing) {
        const double v = std::bit_cast<double>(m_in.ReadUInt64BE());
        return std::isfinite(v) ? v : missing;
    }
    // The string record compared unit by unit as far as it agrees, as ReadStringEquals but never reading
    // past the end: the sized sections are optional.
    bool Name(const char* name) {
        const ZTString expected(name);
        // The length word takes 4 bytes and each unit 2, and both are checked before they are
        // read.
        if (Left() < 4) return false;
        if (m_in.ReadUInt32BE() != uint32_t(expected.GetLength())) return false;
        for (int32_t i = 0; i < expected.GetLength(); ++i) {
            if (Left() < 2) return false;
            if (m_in.ReadUInt16BE() != expected.GetBuffer()[i]) return false;
        }
        return true;
    }
    // The size word of a sized section; false (the section and every later one absent) for a size below
    // 4 or past the end. sectionEnd: where the section ends.
    bool Size(int64_t& sectionStart, int64_t& sectionEnd) {
        if (Left() < 4) return false;
        sectionStart = m_in.GetPosition();
        const int64_t size = Int();
        // The size is signed, so a word of 0x80000000 or more arrives negative and fails the first
        // test. The value includes its own 4 bytes, which is why less than 4 cannot be valid. With
        // the section at 100 and a size of 16, sectionEnd becomes 116.
        if (size < 4 || size > m_end - sectionStart) return false;
        sectionEnd = sectionStart + size;
        return true;
    }
    // n pairs of 32-bit values fit before end; false for a negative count.
    bool Pairs(int64_t n, int64_t end) const { return n >= 0 && n * 8 <= end - m_in.GetPosition(); }
    ZTImportStream& In() { return m_in; }

private:
    ZTImportStream& m_in;
    int64_t m_end;
};

} // namespace

// The setters and Read share these bounds, so a stored value and a value set by hand end up within
// the same limits.
double ZTLayerEffectInfo::BoundedEdgeWidth(double width) { return Bounded(width, kMostEdgeWidth); }
double ZTLayerEffectInfo::BoundedWaterEdgeRadius(double radius) { return Bounded(radius, kMostWaterEdgeRadius); }
double ZTLayerEffectInfo::BoundedWaterEdgeBlur(double blur) { return Bounded(blur, kMostWaterEdgeBlur); }
// Takes 64 bits so that a caller's value beyond the 32-bit range is clamped instead of wrapping.
// Negative thickness is kept, down to the mirrored bound.
int32_t ZTLayerEffectInfo::BoundedLineThickness(int64_t thickness) {
    return int32_t(std::clamp<int64_t>(thickness, -kMostLineThickness, kMostLineThickness));
}

// Both tables are filled from the default level lists, so a new object can be used without a
// further build call.
ZTLayerEffectInfo::ZTLayerEffectInfo() : toneRenderer(std::make_unique<ZTToneRenderer>()) {
    BuildLineLevelTable();
    BuildTonePosterizeTable();
}

// A member added to the class must be added here too, or copies silently get its default. The
// three caches, cutValues and draftOutput are not in the list and start at their defaults, so a
// copy does not share cached images with its source. The tone renderer is owned through a unique
// pointer, and each copy gets a fresh one.
ZTLayerEffectInfo::ZTLayerEffectInfo(const ZTLayerEffectInfo& s)
    : effectUsesMask(s.effectUsesMask), timeEdgePass(s.timeEdgePass), edgeDeferred(s.edgeDeferred),
      edgeEnabled(s.edgeEnabled), waterEdge(s.waterEdge), edgePreviewColor(s.edgePreviewColor),
      edgeWidth(s.edgeWidth), edgeColor(s.edgeColor), waterEdgeRadius(s.waterEdgeRadius),
      waterEdgeAlphaPower(s.waterEdgeAlphaPower), waterEdgeValuePower(s.waterEdgeValuePower),
      waterEdgeBlur(s.waterEdgeBlur), lineEnabled(s.lineEnabled), lineMode(s.lineMode),
      lineBaseLevel(s.lineBaseLevel), lineUseLevelTable(s.lineUseLevelTable), lineLevels(s.lineLevels),
      lineFlag(s.lineFlag), lineWideMargin(s.lineWideMargin), lineUseImageTable(s.lineUseImageTable),
      lineThreshold(s.lineThreshold), lineLevelSwitches(s.lineLevelSwitches), lineTableWeightA(s.lineTableWeightA),
      lineTableWeightB(s.lineTableWeightB), toneEnabled(s.toneEnabled), toneResolution(s.toneResolution),
      toneDotKind(s.toneDotKind), toneAreaKind(s.toneAreaKind), toneDensity(s.toneDensity),
      tonePosterizeEnabled(s.tonePosterizeEnabled), tonePosterizeLevels(s.tonePosterizeLevels),
      toneLine(s.toneLine), toneOutputMode(s.toneOutputMode), applyOpacity(s.applyOpacity),
      toneAngle(s.toneAngle), toneAdjustX(s.toneAdjustX), toneAdjustY(s.toneAdjustY),
      toneSettingA(s.toneSettingA), toneSettingB(s.toneSettingB), toneOffsetX(s.toneOffsetX),
      toneOffsetY(s.toneOffsetY), textureEnabled(s.textureEnabled), textureStrength(s.textureStrength),
      textureBase(s.textureBase), toneRenderer(std::make_unique<ZTToneRenderer>()),
      tonePosterizeTable(s.tonePosterizeTable), lineLevelTable(s.lineLevelTable), placementPoints(s.placementPoints) {}

// Defined where ZTToneRenderer.h is included, since deleting the renderer needs its complete type.
ZTLayerEffectInfo::~ZTLayerEffectInfo() = default;

// A null source gives a null copy, which lets a layer without effects be copied the same way.
std::shared_ptr<ZTLayerEffectInfo> ZTLayerEffectInfo::CopyFrom(const std::shared_ptr<ZTLayerEffectInfo>& source) {
    return source ? std::make_shared<ZTLayerEffectInfo>(*source) : nullptr;
}

std::shared_ptr<ZTLayerEffectInfo> CloneLayerEffectInfo(const std::shared_ptr<ZTLayerEffectInfo>& source) {
    return ZTLayerEffectInfo::CopyFrom(source);
}

std::shared_ptr<ZTLayerEffectInfo> CreateLayerEffectInfo(const std::shared_ptr<ZTLayer>&) {
    // Every effect starts off, so no cache has anything to hold yet.
    return std::make_shared<ZTLayerEffectInfo>();
}

// Turns a list of (level, percent) pairs into 256 thresholded values on a 32-bit scale. An entry
// takes the largest percentage among the levels that reach it, so the order of the list and
// duplicates do not matter. For a single pair (128, 50), entries 1 to 127 are 0 and entries 128 to
// 254 are 0x7FFFFFFF.
void ZTLayerEffectInfo::BuildLevelTable(const LevelList& levels, LevelTable& table) {
    // An empty list leaves the table with its earlier contents, including both end entries.
    if (levels.empty()) return;
    for (int32_t i = 0; i < 255; ++i) {
        uint32_t value = 0;
        for (const auto& [level, percent] : levels) {
            // A level covers the entries from 256 - level upwards: level 256 begins at 0 and level
            // 56 at 200. The subtraction is done in 64 bits because a level read from a record may
            // be any 32-bit value.
            if (i < 256 - int64_t(level)) continue;
            // The product needs 64 bits: 100 percent is 100 x 0xFFFFFFFF before the division and
            // exactly 0xFFFFFFFF after it.
            const uint32_t v = uint32_t(uint64_t((int64_t(percent) * int64_t(0xFFFFFFFFu)) / 100));
            value = std::max(value, v);
        }
        table[size_t(i)] = value;
    }
    // The two ends are fixed whatever the list says: entry 0 stays empty even under a level of
    // 256, and entry 255 is full even without a level at 100 percent.
    table[0] = 0;
    table[255] = 0xFFFFFFFFu;
}

void ZTLayerEffectInfo::BuildLineLevelTable() { BuildLevelTable(lineLevels, lineLevelTable); }
void ZTLayerEffectInfo::BuildTonePosterizeTable() { BuildLevelTable(tonePosterizeLevels, tonePosterizeTable); }

// The order of the writes is the format. The edge and tone records have no size word, so a reader
// cannot skip unknown fields in them; a new field there needs a new version, as the offsets and
// adjustments had.
std::shared_ptr<ZTData> ZTLayerEffectInfo::Write() const {
    return FillInfoForm::Write(kVersion, [&](ZTExportStream& out) {
        WriteString(out, ZTString(kEdge));
        out.WriteInt32BE(edgeEnabled);
        WriteDouble(out, edgeWidth);
        FillInfoForm::WriteColor(out, edgeColor);
        WriteString(out, ZTString(kTone));
        out.WriteInt32BE(toneEnabled);
        WriteDouble(out, toneResolution);
        out.WriteInt32BE(toneDotKind);
        out.WriteInt32BE(toneAreaKind);
        out.WriteInt32BE(toneDensity);
        WriteDouble(out, toneLine);
        out.WriteInt32BE(toneOutputMode);
        // A placeholder word that Read consumes and drops; without it every later tone field would
        // shift by 4 bytes.
        out.WriteInt32BE(0);
        out.WriteInt32BE(toneAngle);
        out.WriteInt32BE(toneSettingA);
        out.WriteInt32BE(toneSettingB);
        out.WriteInt32BE(toneOffsetX);
        out.WriteInt32BE(toneOffsetY);
        WriteDouble(out, toneAdjustX);
        WriteDouble(out, toneAdjustY);
        WriteSized(out, kTexture, [&] {
            out.WriteInt32BE(textureEnabled);
            out.WriteInt32BE(textureStrength);
            out.WriteUInt32BE(textureBase.Get32());
        });
        WriteSized(out, kApplyOpacity, [&] { out.WriteInt32BE(applyOpacity); });
        // Three constant words that no setting feeds. Read steps over them.
        WriteSized(out, kToneAreaColor, [&] {
            out.WriteInt32BE(111);
            out.WriteInt32BE(215);
            out.WriteInt32BE(241);
        });
        WriteSized(out, kPosterize, [&] {
            out.WriteInt32BE(tonePosterizeEnabled);
            WriteLevels(out, tonePosterizeLevels);
        });
        WriteSized(out, kWaterEdge, [&] {
            out.WriteInt32BE(waterEdge);
            WriteDouble(out, waterEdgeRadius);
            WriteDouble(out, waterEdgeAlphaPower);
            WriteDouble(out, waterEdgeValuePower);
            WriteDouble(out, waterEdgeBlur);
        });
        // The size word, eight 32-bit fields, two doubles and the count of switches make 4 + 32 +
        // 16 + 4 = 56 bytes, the minimum Read asks for. The switches, the level count and the
        // levels come on top.
        WriteSized(out, kLine, [&] {
            out.WriteInt32BE(lineEnabled);
            out.WriteInt32BE(lineMode);
            out.WriteUInt32BE(lineBaseLevel);
            out.WriteInt32BE(lineUseLevelTable);
            out.WriteInt32BE(lineFlag);
            out.WriteInt32BE(lineWideMargin);
            out.WriteInt32BE(lineUseImageTable);
            out.WriteInt32BE(lineThreshold);
            WriteDouble(out, lineTableWeightA);
            WriteDouble(out, lineTableWeightB);
            out.WriteInt32BE(int32_t(lineLevelSwitches.size()));
            for (const auto& [key, value] : lineLevelSwitches) {
                out.WriteInt32BE(key);
                out.WriteInt32BE(value);
            }
            WriteLevels(out, lineLevels);
        });
        // Stands outside any sized section, so Read can tell whether it is there only by the total
        // size of the record.
        out.WriteInt32BE(edgePreviewColor);
    });
}

// Works in two passes: first it takes what the record holds, noting each complete section in a
// flag, then it puts defaults in place of whatever was not completed. A section that breaks off
// halfway therefore leaves no half-read settings behind.
std::shared_ptr<ZTLayerEffectInfo> ZTLayerEffectInfo::Read(const ZTData& data) {
    ZTImportStream in(FillInfoForm::Open(data));
    auto info = std::make_shared<ZTLayerEffectInfo>();
    const ZTLayerEffectInfo defaults;
    const int64_t start = in.GetPosition();
    const int64_t blobEnd = start + data.GetSize();
    EffectReader r(in, blobEnd);
    // Held in 64 bits, so that start + total further down cannot wrap for a large size word.
    const int64_t total = r.UInt();
    const int32_t version = r.Int();
    bool edgeRead = false, toneRead = false, textureRead = false, opacityRead = false, posterizeRead = false;
    bool waterRead = false, lineRead = false;
    if (version <= kVersion) {
        if (ReadStringEquals(in, ZTString(kEdge))) {
            info->edgeEnabled = r.Int();
            const double width = r.Double(1.0);
            info->edgeWidth = BoundedEdgeWidth(width);
            // A stored width that is not finite has already become 1.0 here, unlike in
            // SetEdgeWidth, where a NaN itself reaches the comparison.
            MarkCut(info->cutValues, kCutEdgeWidth, Changed(width, info->edgeWidth));
            info->edgeColor = FillInfoForm::ReadColor(in);
            edgeRead = true;
        }
        if (ReadStringEquals(in, ZTString(kTone))) {
            info->toneEnabled = r.Int();
            info->toneResolution = BoundToneResolution(r.Double(300.0));
            info->toneDotKind = r.Int();
            info->toneAreaKind = r.Int();
            info->toneDensity = r.Int();
            info->toneLine = r.Double(50.0);
            info->toneOutputMode = r.Int();
            r.Int();
            info->toneAngle = r.Int();
            info->toneSettingA = r.Int();
            info->toneSettingB = r.Int();
            // A version 0 record ends before these fields, so they are cleared first and then
            // filled as far as the version provides them.
            info->toneAdjustX = info->toneAdjustY = 0.0;
            info->applyOpacity = info->toneOffsetX = info->toneOffsetY = 0;
            if (version >= 1) {
                info->toneOffsetX = r.Int();
                info->toneOffsetY = r.Int();
            }
            if (version >= 2) {
                info->toneAdjustX = r.Double(0.0);
                info->toneAdjustY = r.Double(0.0);
            }
            // Sized sections in their order; a broken size ends them all, and no seek goes backward.
            bool going = true;
            // Shared with the section lambdas below: the helper sets both before it runs the field
            // reader, which measures its counts against them.
            int64_t at = 0, end = 0;
            // Reads one optional section; fixed is the smallest acceptable size, size word
            // included. When the field reader returns true, the stream moves to the section's end,
            // so extra bytes are skipped: a texture section of size 20 has 4 unread bytes passed
            // over. When it returns false, neither the later sections nor the trailing flag are
            // read.
            const auto section = [&](const char* name, int64_t fixed, auto&& fields) {
                if (!going || r.Left() <= 0 || !r.Name(name)) return;
                if (!r.Size(at, end) || fixed > end - at) {
                    going = false;
                    return;
                }
                if (fields()) in.Seek(end);
                else going = false;
            };
            section(kTexture, 16, [&] {
                info->textureEnabled = r.Int();
                // The texture kernel multiplies a level difference by strength / 100 x 256 in 32 bits.
                info->textureStrength = std::clamp<int32_t>(r.Int(), -kMaxTextureStrength, kMaxTextureStrength);
                info->textureBase.Set32(r.UInt());
                return textureRead = true;
            });
            section(kApplyOpacity, 8, [&] {
                info->applyOpacity = r.Int();
                return opacityRead = true;
            });
            section(kToneAreaColor, 16, [&] {
                r.Int(), r.Int(), r.Int();
                return true;
            });
            section(kPosterize, 12, [&] {
                const int32_t enabled = r.Int();
                const int64_t n = r.Int();
                // Taken only when the size is exactly that of the levels; otherwise the section is absent.
                if (!r.Pairs(n, end) || end - at != 12 + 8 * n) return true;
                // Drops the default levels the new object came with, or the stored ones would be
                // appended to them.
                info->tonePosterizeLevels.clear();
                for (int64_t i = 0; i < n; ++i) {
                    // Read into a local first, because the order in which two reads inside one
                    // argument list would run is not specified.
                    const int32_t level = r.Int();
                    info->tonePosterizeLevels.emplace_back(level, r.Int());
                }
                info->tonePosterizeEnabled = enabled;
                posterizeRead = true;
                return true;
            });
            section(kWaterEdge, 40, [&] {
                info->waterEdge = r.Int();
                const double radius = r.Double(defaults.waterEdgeRadius);
                info->waterEdgeRadius = BoundedWaterEdgeRadius(radius);
                MarkCut(info->cutValues, kCutWaterEdgeRadius, Changed(radius, info->waterEdgeRadius));
                info->waterEdgeAlphaPower = r.Double(defaults.waterEdgeAlphaPower);
                info->waterEdgeValuePower = r.Double(defaults.waterEdgeValuePower);
                const double blur = r.Double(defaults.waterEdgeBlur);
                info->waterEdgeBlur = BoundedWaterEdgeBlur(blur);
                MarkCut(info->cutValues, kCutWaterEdgeBlur, Changed(blur, info->waterEdgeBlur));
                return waterRead = true;
            });
            section(kLine, 56, [&] {
                info->lineEnabled = r.Int();
                info->lineMode = r.Int();
                info->lineBaseLevel = r.UInt();
                info->lineUseLevelTable = r.Int();
                const int64_t thickness = r.Int();
                info->lineFlag = BoundedLineThickness(thickness);
                // The comparison runs in 64 bits on the stored value, so the flag records whether
                // the clamp changed it.
                MarkCut(info->cutValues, kCutLineThickness, Changed<int64_t>(thickness, info->lineFlag));
                info->lineWideMargin = r.Int();
                info->lineUseImageTable = r.Int();
                info->lineThreshold = r.Int();
                info->lineTableWeightA = r.Double(defaults.lineTableWeightA);
                info->lineTableWeightB = r.Double(defaults.lineTableWeightB);
                const int64_t k = r.Int();
                // A count that does not fit ends all section reading, and since lineRead stays
                // false the line settings return to their defaults below.
                if (!r.Pairs(k, end)) return false;
                for (int64_t i = 0; i < k; ++i) {
                    const int32_t key = r.Int();
                    // Stored switches are laid over the defaults already in the map; when a key
                    // occurs twice, the later value wins.
                    info->lineLevelSwitches[key] = r.Int();
                }
                // The minimum size of 56 reaches only to the switch count, so room for the level
                // count has to be checked once the switches have been read.
                if (r.Left() < 4 || end - in.GetPosition() < 4) return false;
                const int64_t n = r.Int();
                if (!r.Pairs(n, end)) return false;
                info->lineLevels.clear();
                for (int64_t i = 0; i < n; ++i) {
                    const int32_t level = r.Int();
                    info->lineLevels.emplace_back(level, r.Int());
                }
                return lineRead = true;
            });
            // Set whatever became of the sized sections, since each of those has its own flag.
            // They are looked for only after a matching tone record, so without one their flags
            // all stay false.
            toneRead = true;
            // The trailing flag only where the record and the blob still hold it.
            if (going && in.GetPosition() + 4 <= std::min(start + total, blobEnd)) info->edgePreviewColor = r.Int();
        }
    }
    if (!edgeRead) {
        info->edgeWidth = 1.0;
        info->edgeEnabled = 0;
        info->edgeColor = defaults.edgeColor;
    }
    if (!toneRead) {
        info->toneEnabled = 0;
        info->toneResolution = 300.0;
        info->toneDotKind = 1;
        info->toneAreaKind = 0;
        info->toneDensity = 60;
        info->toneLine = 50.0;
        info->toneOutputMode = 0;
        info->toneAngle = 45;
        info->toneAdjustX = info->toneAdjustY = 0.0;
        info->toneSettingA = 30;
        info->toneSettingB = 0;
        info->toneOffsetX = info->toneOffsetY = 0;
        info->applyOpacity = 0;
    }
    if (!textureRead) {
        info->textureEnabled = 0;
        info->textureStrength = 0;
        info->textureBase.Set32(0);
    }
    if (!opacityRead) info->applyOpacity = 0;
    if (!posterizeRead) {
        info->tonePosterizeEnabled = 0;
        info->tonePosterizeLevels = defaults.tonePosterizeLevels;
    }
    // Has to wait until the list is final, whether read or defaulted; the line table below is
    // built late for the same reason.
    info->BuildTonePosterizeTable();
    if (!waterRead) {
        info->waterEdge = 0;
        info->waterEdgeRadius = defaults.waterEdgeRadius;
        info->waterEdgeAlphaPower = defaults.waterEdgeAlphaPower;
        info->waterEdgeValuePower = defaults.waterEdgeValuePower;
        info->waterEdgeBlur = defaults.waterEdgeBlur;
    }
    if (!lineRead) {
        info->lineEnabled = 0;
        info->lineMode = 1;
        info->lineBaseLevel = 0xF0F0F0F0u;
        info->lineUseLevelTable = 0;
        info->lineFlag = 0;
        info->lineWideMargin = 0;
        info->lineUseImageTable = 0;
        info->lineThreshold = 128;
        info->lineTableWeightA = info->lineTableWeightB = 5.0;
        info->lineLevels = defaults.lineLevels;
    }
    if (!lineRead) info->lineLevelSwitches = defaults.lineLevelSwitches;
    // Adds a switch of 1 for the keys 0 to 3 that are missing. Existing entries are not
    // overwritten, so a stored 0 stays 0.
    for (int32_t key = 0; key < 4; ++key) info->lineLevelSwitches.emplace(key, 1);
    info->BuildLineLevelTable();
    // Placement is not part of the record, so whoever loads the settings has to set the points
    // again.
    info->placementPoints = {};
    return info;
}

void ZTLayerEffectInfo::SetEffectUsesMask(int32_t value) {
    if (effectUsesMask == value) return;
    effectUsesMask = value;
    if (edgeEnabled) Stale(edgeCache);
    if (lineEnabled) Stale(lineCache);
    if (toneEnabled) Stale(toneCache);
}

// Switching on also sets the preview colour flag; switching off leaves that flag as it is. The
// tone cache is marked only while the water edge is 1 and the tone is on, and the edge cache is
// not touched here.
void ZTLayerEffectInfo::SetEdgeEnabled(int32_t value) {
    edgeEnabled = value;
    if (value) edgePreviewColor = 1;
    if (waterEdge == 1 && toneEnabled) Stale(toneCache);
}

void ZTLayerEffectInfo::SetEdgeWidth(double width) {
    const double value = BoundedEdgeWidth(width);
    // The flag is updated before the early return, so a width of -3 is reported as cut even when
    // the edge width is already 0.
    MarkCut(cutValues, kCutEdgeWidth, Changed(width, value));
    if (std::fabs(value - edgeWidth) <= 1e-8) return;
    edgeWidth = value;
    Stale(edgeCache);
}

void ZTLayerEffectInfo::SetEdgeColor(const ZTRGBColor& value) {
    if (edgeColor == value) return;
    edgeColor = value;
    Stale(edgeCache);
}

namespace {
// Compares exactly, without the 1e-8 tolerance of the edge width, so the smallest change of the
// tone line marks the cache.
template <class T>
void SetTone(T& field, T value, const std::shared_ptr<ZTMipmap>& cache) {
    if (field == value) return;
    field = value;
    Stale(cache);
}
} // namespace

void ZTLayerEffectInfo::SetToneDotKind(int32_t v) { SetTone(toneDotKind, v, toneCache); }
void ZTLayerEffectInfo::SetToneAreaKind(int32_t v) { SetTone(toneAreaKind, v, toneCache); }
void ZTLayerEffectInfo::SetToneDensity(int32_t v) { SetTone(toneDensity, v, toneCache); }
void ZTLayerEffectInfo::SetToneOutputMode(int32_t v) { SetTone(toneOutputMode, v, toneCache); }
void ZTLayerEffectInfo::SetToneAngle(int32_t v) { SetTone(toneAngle, v, toneCache); }
void ZTLayerEffectInfo::SetToneSettingA(int32_t v) { SetTone(toneSettingA, v, toneCache); }
void ZTLayerEffectInfo::SetToneSettingB(int32_t v) { SetTone(toneSettingB, v, toneCache); }
void ZTLayerEffectInfo::SetApplyOpacity(int32_t v) { SetTone(applyOpacity, v, toneCache); }
void ZTLayerEffectInfo::SetToneLine(double v) { SetTone(toneLine, v, toneCache); }

// Takes both coordinates together, so a move marks the cache once.
void ZTLayerEffectInfo::SetToneOffset(int32_t x, int32_t y) {
    if (toneOffsetX == x && toneOffsetY == y) return;
    toneOffsetX = x;
    toneOffsetY = y;
    Stale(toneCache);
}

// Only stores, with the resolution bounded; the tone cache is not marked stale here, nor in
// SetToneResolution or the texture and draft setters below.
void ZTLayerEffectInfo::SetToneEnabled(int32_t enabled, double resolution) {
    toneEnabled = enabled;
    toneResolution = BoundToneResolution(resolution);
}

void ZTLayerEffectInfo::SetToneResolution(double value) { toneResolution = BoundToneResolution(value); }
void ZTLayerEffectInfo::SetTextureEnabled(int32_t value) { textureEnabled = value; }
void ZTLayerEffectInfo::SetTextureStrength(int32_t value) { textureStrength = value; }
void ZTLayerEffectInfo::SetTextureBase(const ZTChannel& value) { textureBase = value; }
void ZTLayerEffectInfo::SetDraftOutput(int32_t value) { draftOutput = value; }

// Returns true only when the word becomes 0 while an edge was deferred, and clears the deferral in
// doing so. A second call with 0 returns false, so the caller must act on the first true.
bool ZTLayerEffectInfo::SetStateWord(int32_t value) {
    timeEdgePass = value;
    if (value != 0 || edgeDeferred == 0) return false;
    edgeDeferred = 0;
    return true;
}

// Area kind 2 without applied opacity is the one combination with the tone on that leaves the
// caches valid. Otherwise all three are marked, whether or not the edge and line are enabled.
void ZTLayerEffectInfo::InvalidateForToneArea() {
    if (!toneEnabled || (toneAreaKind == 2 && applyOpacity == 0)) return;
    Stale(toneCache);
    Stale(lineCache);
    Stale(edgeCache);
}

// Mask changes matter only while the effects use the mask; then the caches of the enabled effects
// are marked.
void ZTLayerEffectInfo::InvalidateForMask() {
    if (!effectUsesMask) return;
    if (edgeEnabled) Stale(edgeCache);
    if (lineEnabled) Stale(lineCache);
    if (toneEnabled) Stale(toneCache);
}

// The distance in pixels the edge extends at a given scale. A water edge of radius 3 and blur 5
// gives max(6, 5) = 6 at scale 1 and 3 at scale 0.5. This branch truncates where the plain width
// rounds up, and the extra pixel added by both callers covers the lost fraction.
int32_t ZTLayerEffectInfo::EdgeReach(double scale) const {
    if (waterEdge) return int32_t(scale * std::max(2.0 * waterEdgeRadius, waterEdgeBlur));
    return int32_t(std::ceil(scale * edgeWidth));
}

// Marks what a change inside rect affects in each cache and returns the whole area to redraw. The
// edge must come before the line, because the line grows the result the edge has already widened.
// With an edge width of 3, the edge area grows by 3 + 1 = 4 and the line area by 2 more, 6 in all.
// The tone is marked without growth.
SRect ZTLayerEffectInfo::InvalidateRect(const SRect& rect) {
    SRect result = rect;
    if (toneEnabled && toneCache) StaleRect(toneCache, rect);
    if (edgeEnabled && edgeCache) {
        SRect grown = rect;
        const int32_t m = EdgeReach(1.0) + 1;
        grown.Inflate(m, m);
        StaleRect(edgeCache, grown);
        result.Union(grown);
    }
    if (lineEnabled && lineCache) {
        SRect grown = result;
        grown.Inflate(2, 2);
        StaleRect(lineCache, grown);
        result.Union(grown);
    }
    return result;
}

// Gives the margin at a mipmap level, using the larger of the two reaches. At a scale of 0.5, an
// edge width of 3 gives ceil(1.5) + 1 = 3, which also covers the line's 2. An enabled effect
// without a cache adds nothing.
SRect ZTLayerEffectInfo::GetEffectMargin(const SRect& rect, int32_t level) const {
    int32_t m = 0;
    if (edgeEnabled && edgeCache) m = EdgeReach(MipmapLevelScale(level)) + 1;
    if (lineEnabled && lineCache) m = std::max(m, 2);
    SRect grown = rect;
    grown.Inflate(m, m);
    return grown;
}

void ZTLayerEffectInfo::SetPlacementPoints(const SPoint& p1, const SPoint& p2, const SPoint& p3, const SPoint& p4) {
    placementPoints = {p1, p2, p3, p4};
}

// Shifts the tone offset against the movement of the placement. If the second point goes from (10,
// 10) to (15, 12), the offset drops by 5 and 2. With regenerated set, the movements of the first
// two points are added, so if both move that way it drops by 10 and 4. The third and fourth points
// are only stored.
void ZTLayerEffectInfo::MovePlacementPoints(const SPoint& p1, const SPoint& p2, const SPoint& p3, const SPoint& p4,
                                            int32_t regenerated) {
    // These refer into the stored points, so the differences must be taken before
    // SetPlacementPoints replaces them at the end.
    const SPoint& o1 = placementPoints[0];
    const SPoint& o2 = placementPoints[1];
    int32_t dx = p2.x - o2.x, dy = p2.y - o2.y;
    if (regenerated) {
        dx = (p1.x + p2.x) - (o1.x + o2.x);
        dy = (p1.y + p2.y) - (o1.y + o2.y);
    }
    toneOffsetX -= dx;
    toneOffsetY -= dy;
    SetPlacementPoints(p1, p2, p3, p4);
}

} // namespace Zantor

/*
 * Keeps a text with its font, colour and settings, and turns the settings into blocks of tagged
 * chunks and back. ReadAttributes stores the raw block for one of two variants, fills the fields
 * from it and remembers how those fields would encode. WriteAttributes has TakenApart encode the
 * fields again; PatchedBlock then replaces the chunks whose encoding differs from the remembered
 * one and copies the others byte for byte. The two variants share the fields but have separate
 * blocks. Setters that affect the picture mark the content stale, and Assign sets that mark last.
 */
#include "framework/document/text/ZTTextObject.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "framework/document/text/ZTAttributedStringFromRichText.h"
#include "framework/document/text/ZTTextLayoutWithEdge.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

uint32_t ReadUInt32LE(const uint8_t* bytes) { return ZTImportStream::Little32(bytes); }

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// The text with every unpaired surrogate replaced, so that it encodes as UTF-8.
ZTString PairedSurrogates(const ZTString& text) {
    std::u16string units;
    const int32_t n = text.GetLength();
    for (int32_t i = 0; i < n; ++i) {
        const char16_t u = text.GetAt(i);
        // A high unit followed by a low one is copied as a pair, and the index skips the second.
        // D83D DE00 stays as it is, while D83D before a plain letter becomes FFFD; the number of
        // units never changes.
        if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(text.GetAt(i + 1))) {
            units.push_back(u);
            units.push_back(text.GetAt(++i));
        } else {
            units.push_back(IsSurrogate(u) ? kReplacementCharacter : u);
        }
    }
    return ZTString(units.data(), int32_t(units.size()));
}

// The default face of rich text; empty where none can be had (no font list and no framework strings).
ZTString DefaultFaceOrNone() {
    // The constructor builds its font from this, so a failure here must not keep a text object
    // from being made.
    try {
        return GetRichTextDefaultFaceName();
    } catch (const ZTException&) {
        return ZTString();
    }
}

// An empty pointer drops the own value; otherwise the given one is copied into the own, made when missing.
template <class T>
void CopyIntoOwn(std::shared_ptr<T>& own, const std::shared_ptr<T>& given) {
    // Text objects own separate copies, so a later change to the given object does not reach this
    // one. Passing the own pointer back in changes nothing.
    if (!given) {
        own.reset();
        return;
    }
    if (given == own) return;
    if (!own) own = std::make_shared<T>();
    own->Assign(*given);
}

// These numbers are the stored format: with one changed, FindChunk would no longer find that value
// in existing blocks. Each of them must also stand in kTakenApart, or its value is neither
// compared nor written under its own tag.
constexpr uint32_t kFaceNameTag = 31, kFontSizeTag = 32, kFontStyleTag = 33, kColorTag = 34, kAlignmentTag = 35,
                   kLineSpacingTag = 37, kScaleTag = 44, kAutoTateChuYokoTag = 38, kRatioTag = 43,
                   kStoredValuesTag = 39, kFrameTag = 42, kFrameLinkTag = 45, kTextFlagsTag = 46,
                   kRubyDefaultsTag = 47, kAntiAliasTag = 48, kWrapTag = 53, kFrameAlignmentTag = 55,
                   kAlternateMetricsTag = 52, kBackgroundTag = 54, kEdgeTag = 56, kEngineModeTag = 49,
                   kImageTag = 50, kStoredValueCTag = 51;
// Font sizes and line spacings are stored in hundredths, so 12.5 is the word 1250; scales and edge
// widths are stored in thousandths.
constexpr double kHundred = 100.0, kThousand = 1000.0, kPointsPerInch = 72.0;
// The stored ruby defaults: five settings and the face name's byte count, then the name.
constexpr size_t kRubyChunkHead = 12;
// Just above a half, so that values a binary fraction below an exact half still round up.
constexpr double kHalfUp = 0.50000001;
// What the text input takes: run font sizes up to 4096 points, display scales from 0.1; edges past the
// edged layout's cap would not draw as stored.
constexpr double kMinFontSize = 1.0, kMaxFontSize = 4096.0, kMinScale = 0.1, kMaxScale = 100.0;
// Four lines of the largest font: a stored spacing past it only grows the content past what is drawn.
constexpr double kMaxLineSpacing = 4 * kMaxFontSize;
// Both ends are included, and not a number is refused because both comparisons fail.
bool InRange(double value, double low, double high) { return value >= low && value <= high; }

// Toward zero, held to the 32-bit range of the stored words (not a number gives 0).
int32_t TruncatedWord(double value) {
    if (!(value == value)) return 0;
    // Converting a double outside the 32-bit range is undefined, so it is clamped first: 3e9 gives
    // 2147483647.
    return int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}
// Rounds to nearest for values from zero up, since the sum is cut toward zero: 1234.5 gives 1235.
int32_t RoundHalfUp(double value) { return TruncatedWord(value + kHalfUp); }
// Halves go away from zero on both sides: 1.5 gives 2 and -1.5 gives -2. The value must fit a
// 64-bit integer.
double RoundToNearest(double value) { return double(int64_t(value >= 0 ? value + kHalfUp : value - kHalfUp)); }

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int32_t shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

// UTF-8, else text of unknown encoding; false when neither decodes.
bool DecodeStoredText(ZTString& out, const std::vector<uint8_t>& bytes) {
    try {
        UTF8ToString(out, bytes.data(), int32_t(bytes.size()));
        return true;
    } catch (const ZTException&) {
        // Whatever the failed attempt left in out is dropped before the second one.
        out = ZTString();
        return DecodeTextBytes(out, bytes.data(), int32_t(bytes.size()));
    }
}

void AppendU32(ZTData& out, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    out.Append(bytes, 4);
}

// The length counts the payload alone, without the eight bytes of tag and length: a chunk with one
// word takes 12 bytes and states 4.
void AppendChunk(ZTData& out, uint32_t tag, const ZTData& payload) {
    AppendU32(out, tag);
    AppendU32(out, uint32_t(payload.GetSize()));
    out.Append(payload);
}

// Points into the walked block and owns nothing, so it is valid only while that block lives
// unchanged.
struct SChunkView {
    uint32_t tag;
    const uint8_t* payload;
    uint32_t length;
};

// Walks the whole chunks of a block; false at a chunk that runs past the end, with rest set to where it starts.
template <class Visit>
bool WalkChunks(const ZTData& block, Visit visit, int32_t& rest) {
    const uint8_t* bytes = block.GetBytes();
    const int64_t size = block.GetSize();
    int64_t offset = 0;
    while (offset + 8 <= size) {
        const uint32_t length = ReadUInt32LE(bytes + offset + 4);
        // Compared in 64 bits, so a length near the 32-bit limit cannot wrap round and pass. In a
        // block of 20 bytes whose first chunk takes 12, a second chunk stating 5 bytes would end
        // at 25: the walk stops with rest = 12 and returns false.
        if (offset + 8 + int64_t(length) > size) break;
        visit(SChunkView{ReadUInt32LE(bytes + offset), bytes + offset + 8, length});
        offset += 8 + int64_t(length);
    }
    rest = int32_t(offset);
    // One to seven bytes left over, too few for a chunk's head, also give false.
    return offset == size;
}

} // namespace

// The tags whose values are compared and rewritten. The position here is the index into what
// TakenApart returns and into m_read, so all three must keep the same order.
const uint32_t ZTTextObject::kTakenApart[38] = {11, 26, 17, 12, 13, 14, 27, 28, 15, 19, 16, 20, 18,
                                                21, 22, 31, 32, 33, 34, 35, 37, 44, 38, 43, 39, 42,
                                                45, 46, 47, 48, 53, 55, 52, 54, 56, 49, 50, 51};

// The order in which tables are read and in which a block is laid out when its variant has none
// yet. It holds 40 and 41 besides the tags above; those two are not turned into fields, and
// PatchedBlock carries their payloads along unchanged.
const uint32_t ZTTextObject::kChunkOrder[40] = {11, 26, 17, 12, 13, 14, 27, 28, 15, 19, 16, 20, 18, 21,
                                                22, 31, 32, 33, 34, 35, 37, 44, 38, 43, 39, 40, 41, 42,
                                                45, 46, 47, 48, 53, 55, 52, 54, 56, 49, 50, 51};

// While this is 0, the version code is -1 and GetEffectiveLineSpacing returns the stored field
// without looking at the paragraphs.
int32_t GetTextEngineSetting() { return 0; }

int32_t GetTextEngineVersionCode() {
    switch (GetTextEngineSetting()) {
    case 1: return 1;
    case 2: return 1000;
    default: return -1;
    }
}

// Undoes GetTextEngineVersionCode: 1 and 1000 lead back to 1 and 2, and any other code, -1
// included, to 0.
int32_t TextEngineSettingFromCode(int32_t code) {
    switch (code) {
    case 1: return 1;
    case 1000: return 2;
    default: return 0;
    }
}

// Each block is preceded by its length in four bytes. A null block is written as length 0, so it
// comes back from UnpackBlocks as empty data and not as null: three bytes and a null pack into 4 +
// 3 + 4 = 11 bytes.
std::shared_ptr<ZTData> PackBlocks(const std::vector<std::shared_ptr<ZTData>>& blocks) {
    auto out = std::make_shared<ZTData>();
    for (const auto& block : blocks) {
        AppendU32(*out, block ? uint32_t(block->GetSize()) : 0u);
        if (block) out->Append(*block);
    }
    return out;
}

void UnpackBlocks(const std::shared_ptr<ZTData>& data, std::vector<std::shared_ptr<ZTData>>& blocks) {
    blocks.clear();
    if (!data) return;
    const uint8_t* bytes = data->GetBytes();
    const int64_t size = data->GetSize();
    int64_t offset = 0;
    while (offset + 4 <= size) {
        const int32_t length = int32_t(ReadUInt32LE(bytes + offset));
        // A length above the signed 32-bit range, or one that runs past the end, stops the
        // reading; the blocks found before it are kept.
        if (length < 0) break;
        const int64_t next = offset + 4 + length;
        if (next > size) break;
        blocks.push_back(std::make_shared<ZTData>(bytes + offset + 4, length));
        offset = next;
    }
}

ZTTextObject::ZTTextObject()
    : m_richText(std::make_shared<ZTRichString>()),
      m_font(std::make_shared<ZTFont>(DefaultFaceOrNone(), kDefaultFontSize, 0)),
      m_color(std::make_shared<ZTRGBColor>(uint8_t(0), uint8_t(0), uint8_t(0))),
      m_engineMode(GetTextEngineVersionCode()) {
    m_rubyDefaults.size = uint16_t(kDefaultRubySizePercent);
}

ZTTextObject::~ZTTextObject() = default;

void ZTTextObject::Assign(const ZTTextObject& other) {
    if (&other == this) return;
    // These three setters copy deeply and mark the content stale; the mark is overwritten at the
    // end with the other's, so that assignment must stay last.
    SetRichText(other.m_richText);
    SetFont(other.m_font);
    SetColor(other.m_color);
    // Takes the value in effect, which may come from the other's first paragraph and not from its
    // field.
    m_alignment = other.GetEffectiveAlignment();
    m_lineSpacing = other.GetEffectiveLineSpacing();
    m_autoTateChuYokoLength = other.m_autoTateChuYokoLength;
    m_ratioPercent = other.m_ratioPercent;
    m_antiAliasMode = other.m_antiAliasMode;
    m_wrapInFrame = other.m_wrapInFrame;
    m_frameAlignment = other.m_frameAlignment;
    m_alternateMetrics = other.m_alternateMetrics;
    m_edge = other.m_edge;
    m_edgeWidth = other.m_edgeWidth;
    m_edgeWidthUnit = other.m_edgeWidthUnit;
    m_edgeColor = other.m_edgeColor;
    m_background = other.m_background;
    m_backgroundColor = other.m_backgroundColor;
    m_backgroundOpacity = other.m_backgroundOpacity;
    m_storedValueA = other.m_storedValueA;
    m_storedValueB = other.m_storedValueB;
    m_scale = other.m_scale;
    // A block and its remembered encoding belong together: with only one of them copied,
    // PatchedBlock would compare against the wrong state and miss changes or rewrite untouched
    // chunks.
    m_blocks[0] = other.m_blocks[0];
    m_blocks[1] = other.m_blocks[1];
    m_read[0] = other.m_read[0];
    m_read[1] = other.m_read[1];
    m_frame = other.m_frame;
    m_frameLink = other.m_frameLink;
    m_textFlags = other.m_textFlags;
    m_engineMode = other.m_engineMode;
    m_storedValueC = other.m_storedValueC;
    m_typeCode = other.m_typeCode;
    m_valuePair = other.m_valuePair;
    AdoptLayout(other.m_composer, other.m_image, other.m_contentSize);
    // The adopted image shows the other's text exactly when the other's does.
    m_contentStale = other.m_contentStale;
}

void ZTTextObject::AdoptLayout(const ZTQVText& composer, const std::shared_ptr<ZTVOffscreen>& image,
                               const SSize& contentSize) {
    if (&composer != &m_composer) m_composer.CopyFrom(composer, true);
    m_contentSize = contentSize;
    // Without a given image the own one stays, though the composer and the size have already been
    // taken over.
    if (!image) return;
    // An own image object is kept and set up from the given one. When there is none, or both
    // pointers are the same object, a clone is stored so that two text objects do not share one
    // image.
    if (m_image && m_image != image) m_image->InitAs(*image);
    else m_image = ZTVOffscreen::Clone(image);
}

void ZTTextObject::SetTextBytes(const std::shared_ptr<ZTData>& bytes) {
    if (!bytes) return;
    ZTString text;
    // Bytes that cannot be decoded leave the present text alone.
    if (DecodeStoredText(text, std::vector<uint8_t>(bytes->GetBytes(), bytes->GetBytes() + bytes->GetSize())))
        SetPlainText(text);
}

std::shared_ptr<ZTData> ZTTextObject::GetTextBytes() const {
    auto out = std::make_shared<ZTData>();
    if (!m_richText || m_richText->GetLength() == 0) return out;
    try {
        StringToUTF8(*out, m_richText->GetText());
    } catch (const ZTException&) {
        // An unpaired surrogate: encode the rest of the text rather than cut it there.
        *out = ZTData();
        StringToUTF8(*out, PairedSurrogates(m_richText->GetText()));
    }
    return out;
}

void ZTTextObject::SetRichText(const std::shared_ptr<ZTRichString>& text) {
    MarkContentStale();
    CopyIntoOwn(m_richText, text);
}

void ZTTextObject::SetPlainText(const ZTString& text) {
    MarkContentStale();
    if (!m_richText) m_richText = std::make_shared<ZTRichString>();
    // The runs are cleared first because they describe the text being replaced.
    m_richText->ClearRuns();
    m_richText->SetText(text);
}

void ZTTextObject::SetFont(const std::shared_ptr<ZTFont>& font) {
    MarkContentStale();
    CopyIntoOwn(m_font, font);
}

void ZTTextObject::CopyFontTo(ZTFont& font) const {
    // Without an own font the caller's font keeps its values.
    if (m_font && m_font.get() != &font) font.Assign(*m_font);
}

void ZTTextObject::SetColor(const std::shared_ptr<ZTRGBColor>& color) {
    MarkContentStale();
    CopyIntoOwn(m_color, color);
}

void ZTTextObject::SetRubyDefaults(const SRichRubyRecord& ruby) {
    m_rubyDefaults = ruby;
    MarkContentStale();
}

int32_t ZTTextObject::GetEffectiveAlignment() const {
    if (m_richText && m_richText->GetLength() > 0) {
        int value = 0;
        // A run at the first character wins over the field; alignments of later paragraphs play no
        // part.
        if (m_richText->GetParagraphAlignmentRun(0, value) > 0) return value;
    }
    return m_alignment;
}

bool ZTTextObject::IsStorableScale(double scale) { return InRange(scale, kMinScale, kMaxScale); }

double ZTTextObject::GetEffectiveLineSpacing() const {
    const int32_t setting = GetTextEngineSetting();
    // Under settings 1 and 2 the spacing comes from the first paragraph alone and is 0 without
    // one; the field is then ignored.
    if (setting != 1 && setting != 2) return m_lineSpacing;
    if (m_richText && m_richText->GetLength() > 0) {
        SRichParagraphLineSpacing spacing;
        if (m_richText->GetParagraphLineSpacingRun(0, spacing) > 0) return spacing.length;
    }
    return 0.0;
}

int32_t ZTTextObject::IsVertical() const { return m_font && (m_font->GetStyle() & ZTFont::kStyleVertical) ? 1 : 0; }

void ZTTextObject::SetFrame(const SRect& frame) {
    // The differences are taken in 32 bits, so the caller must pass edges whose distance fits;
    // ReadAttributes checks this before calling.
    const SFrame next{frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
    // A move leaves the content as it is; a new size may wrap or align it anew.
    const bool resized = next.width != m_frame.width || next.height != m_frame.height;
    m_frame = next;
    if (resized) MarkContentStale();
}

int32_t ZTTextObject::GetImageIdentifier() const {
    // The identifier read from a block serves only while there is no image.
    return m_image ? int32_t(m_image->GetMainId()) : m_storedImageId;
}

std::shared_ptr<ZTData> ZTTextObject::FindChunk(const std::shared_ptr<ZTData>& block, uint32_t tag) {
    if (!block) return nullptr;
    const uint8_t* bytes = block->GetBytes();
    const int64_t size = block->GetSize();
    int64_t offset = 0;
    // Needs more than a head's eight bytes, so an empty chunk at the very end counts as absent.
    while (offset < size - 8) {
        const uint32_t length = ReadUInt32LE(bytes + offset + 4);
        // A chunk that overruns the block ends the search, so nothing behind it is found.
        if (offset + 8 + int64_t(length) > size) return nullptr;
        // The first chunk with the tag wins, and the copy includes its eight-byte head, which
        // callers subtract from the size.
        if (ReadUInt32LE(bytes + offset) == tag) return std::make_shared<ZTData>(bytes + offset, int32_t(length) + 8);
        offset += 8 + int64_t(length);
    }
    return nullptr;
}

void ZTTextObject::ReadAttributes(const std::shared_ptr<ZTData>& block, int32_t variant) {
    if (variant != 0 && variant != 1) return;
    MarkContentStale();
    m_blocks[variant] = block ? *block : ZTData();
    // The payload of the tag's chunk when it holds exactly count bytes (or any size when count < 0).
    auto payload = [&](uint32_t tag, int32_t count, std::vector<uint8_t>& out) {
        auto chunk = FindChunk(block, tag);
        // An empty payload or an unexpected size is treated like a missing chunk: the field keeps
        // its value.
        if (!chunk || chunk->GetSize() <= 8) return false;
        if (count >= 0 && chunk->GetSize() != 8 + count) return false;
        out.assign(chunk->GetBytes() + 8, chunk->GetBytes() + chunk->GetSize());
        return true;
    };
    // Fills out only when it returns true, so a failed attempt leaves earlier words in place.
    auto word = [&](uint32_t tag, int32_t count, uint32_t* out) {
        std::vector<uint8_t> bytes;
        if (!payload(tag, 4 * count, bytes)) return false;
        for (int32_t i = 0; i < count; ++i) out[i] = ReadUInt32LE(bytes.data() + 4 * i);
        return true;
    };
    auto ownFont = [&]() -> ZTFont& {
        if (!m_font) m_font = std::make_shared<ZTFont>();
        return *m_font;
    };
    std::vector<uint8_t> bytes;
    for (uint32_t tag : kChunkOrder)
        if (IsTableChunk(tag) && payload(tag, -1, bytes)) ReadTable(tag, variant, bytes.data(), int64_t(bytes.size()));
    // Six words are the most any chunk below asks for: the edge with its unit.
    uint32_t v[6];
    ZTString name;
    if (payload(kFaceNameTag, -1, bytes) && DecodeStoredText(name, bytes)) ownFont().SetFaceName(name);
    // A refused value is written from the field, not kept as read.
    std::vector<uint32_t> refused;
    // Runs only after the chunk was found with the right size, so a missing chunk is never listed
    // as refused.
    auto take = [&](bool ok, uint32_t tag) {
        if (!ok) refused.push_back(tag);
        return ok;
    };
    if (word(kFontSizeTag, 1, v) && take(InRange(double(v[0]) / kHundred, kMinFontSize, kMaxFontSize), kFontSizeTag))
        ownFont().SetSize(double(v[0]) / kHundred);
    if (word(kFontStyleTag, 1, v)) ownFont().SetStyle(int(v[0]));
    if (word(kColorTag, 3, v)) {
        if (!m_color) m_color = std::make_shared<ZTRGBColor>();
        m_color->SetRGB32(v[0], v[1], v[2]);
    }
    if (word(kAlignmentTag, 1, v)) m_alignment = int32_t(v[0]);
    if (word(kLineSpacingTag, 1, v) && take(InRange(double(v[0]) / kHundred, 0.0, kMaxLineSpacing), kLineSpacingTag))
        m_lineSpacing = double(v[0]) / kHundred;
    if (word(kScaleTag, 1, v)) {
        // Thousandths cannot hold every 72nd, so the scale is snapped to the nearest one: 1333
        // gives 1.333 * 72 = 95.976, hence 96 / 72 = 1.3333. Writing that back gives 1333 again.
        const double scale = RoundToNearest(double(v[0]) / kThousand * kPointsPerInch) / kPointsPerInch;
        if (take(IsStorableScale(scale), kScaleTag)) m_scale = scale;
    }
    if (word(kAutoTateChuYokoTag, 1, v)) m_autoTateChuYokoLength = int32_t(v[0]);
    if (word(kRatioTag, 1, v)) m_ratioPercent = int32_t(v[0]);
    if (word(kStoredValuesTag, 2, v)) {
        m_storedValueA = int32_t(v[0]);
        m_storedValueB = int32_t(v[1]);
    }
    if (word(kFrameTag, 4, v)) {
        const SRect frame{int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3])};
        // Widened to 64 bits because the distance between two extreme 32-bit edges would overflow.
        // Frames turned inside out are refused, and so are sizes that SetFrame could not hold.
        const int64_t width = int64_t(frame.right) - frame.left, height = int64_t(frame.bottom) - frame.top;
        if (take(width >= 0 && height >= 0 && width <= INT32_MAX && height <= INT32_MAX, kFrameTag)) SetFrame(frame);
    }
    // Stored one up, in 32 bits that wrap, so that any stored word reads and writes back as it was.
    if (word(kFrameLinkTag, 1, v)) m_frameLink = int32_t(v[0] - 1u);
    if (word(kTextFlagsTag, 1, v)) m_textFlags = v[0];
    // The size test comes first so that the byte count at offset 10 can be read. The payload must
    // match that count exactly: a name of 6 bytes needs 18 in all.
    if (payload(kRubyDefaultsTag, -1, bytes) && bytes.size() >= kRubyChunkHead &&
        bytes.size() == kRubyChunkHead + ReadU16(bytes.data() + 10)) {
        SRichRubyRecord ruby;
        ruby.flags = ReadU16(bytes.data());
        ruby.size = ReadU16(bytes.data() + 2);
        ruby.firstLength = int16_t(ReadU16(bytes.data() + 4));
        ruby.secondLength = int16_t(ReadU16(bytes.data() + 6));
        ruby.placementValue = int16_t(ReadU16(bytes.data() + 8));
        ZTString face;
        const std::vector<uint8_t> faceBytes(bytes.begin() + kRubyChunkHead, bytes.end());
        // A name that is too long or cannot be decoded is left out, while the five settings before
        // it are still taken.
        if (!faceBytes.empty() && DecodeStoredText(face, faceBytes) && face.GetLength() <= SRichRubyRecord::kMaxFaceName) {
            for (int32_t i = 0; i < face.GetLength(); ++i) ruby.buffer[i] = face.GetAt(i);
            ruby.faceNameLength = int16_t(face.GetLength());
        }
        m_rubyDefaults = ruby;
    }
    if (word(kAntiAliasTag, 1, v)) m_antiAliasMode = int32_t(v[0]);
    if (word(kWrapTag, 1, v)) m_wrapInFrame = int32_t(v[0]);
    if (word(kFrameAlignmentTag, 1, v)) m_frameAlignment = int32_t(v[0]);
    if (word(kAlternateMetricsTag, 1, v)) m_alternateMetrics = v[0] != 0 ? 1 : 0;
    if (word(kBackgroundTag, 5, v)) {
        m_background = int32_t(v[0]);
        m_backgroundColor.SetRGB32(v[1], v[2], v[3]);
        m_backgroundOpacity.Set32(v[4]);
    }
    if (word(kEdgeTag, 6, v) || word(kEdgeTag, 5, v)) {
        // The older form has no unit: flag, width and the colour.
        const bool withUnit = FindChunk(block, kEdgeTag)->GetSize() == 8 + 24;
        // With the unit the colour starts at the fourth word, without it at the third.
        const uint32_t* colour = v + (withUnit ? 3 : 2);
        m_edge = int32_t(v[0]);
        // Only the width is refused when too large; the flag, unit and colour are still taken. The
        // whole chunk is then written anew, since chunks are compared as a unit.
        if (take(double(v[1]) / kThousand <= kMaxTextEdgeWidth, kEdgeTag)) m_edgeWidth = double(v[1]) / kThousand;
        m_edgeWidthUnit = withUnit ? int32_t(v[2]) : 0;
        m_edgeColor.SetRGB32(colour[0], colour[1], colour[2]);
    }
    if (word(kImageTag, 1, v)) m_storedImageId = int32_t(v[0]);
    if (word(kStoredValueCTag, 1, v)) m_storedValueC = int32_t(v[0]);
    // A block without this chunk sets the mode to 0, while a chunk of the wrong size leaves the
    // mode as it was.
    if (word(kEngineModeTag, 1, v)) m_engineMode = int32_t(v[0]);
    else if (!FindChunk(block, kEngineModeTag)) m_engineMode = 0;
    // Remembers the encoding of the fields, not the bytes read, so a stored form that differs from
    // ours is no change. An alternate-metrics word of 7 reads as 1 and is remembered as 1; the
    // written block still holds 7 until the field changes. The other variant's record is left
    // alone, so shared values altered by this read go into its block too.
    m_read[variant] = TakenApart(variant);
    // An empty record differs from the encoded field, which makes PatchedBlock replace the refused
    // chunk.
    for (size_t i = 0; i < std::size(kTakenApart); ++i)
        if (std::find(refused.begin(), refused.end(), kTakenApart[i]) != refused.end()) m_read[variant][i].clear();
}

std::shared_ptr<ZTData> ZTTextObject::WriteAttributes(int32_t variant) const {
    if (variant != 0 && variant != 1) return std::make_shared<ZTData>();
    return PatchedBlock(variant);
}

ZTTextObject::SWords ZTTextObject::TakenApart(int32_t variant) const {
    SWords out(std::size(kTakenApart));
    for (size_t i = 0; i < std::size(kTakenApart); ++i)
        if (IsTableChunk(kTakenApart[i])) out[i] = WriteTable(kTakenApart[i], variant);
    auto slot = [&](uint32_t tag) -> std::vector<uint8_t>& {
        for (size_t i = 0; i < std::size(kTakenApart); ++i)
            if (kTakenApart[i] == tag) return out[i];
        // Every tag asked for below is in kTakenApart; this only gives the lambda a return value.
        return out[0];
    };
    auto words = [&](uint32_t tag, std::initializer_list<uint32_t> values) {
        for (uint32_t value : values) PutU32(slot(tag), value);
    };
    // Without a font its three entries stay empty, and empty chunks replace those of a font read
    // before.
    if (m_font) {
        ZTData face;
        StringToUTF8(face, PairedSurrogates(m_font->GetFaceName()));
        slot(kFaceNameTag).assign(face.GetBytes(), face.GetBytes() + face.GetSize());
        words(kFontSizeTag, {uint32_t(RoundHalfUp(m_font->GetSize() * kHundred))});
        words(kFontStyleTag, {uint32_t(m_font->GetStyle())});
    }
    if (m_color) words(kColorTag, {m_color->GetRed(), m_color->GetGreen(), m_color->GetBlue()});
    words(kAlignmentTag, {uint32_t(GetEffectiveAlignment())});
    // Spacing in effect, in hundredths: 1.5 is written as 150.
    words(kLineSpacingTag, {uint32_t(RoundHalfUp(GetEffectiveLineSpacing() * kHundred))});
    words(kScaleTag, {uint32_t(RoundHalfUp(m_scale * kThousand))});
    words(kAutoTateChuYokoTag, {uint32_t(m_autoTateChuYokoLength)});
    words(kRatioTag, {uint32_t(m_ratioPercent)});
    words(kStoredValuesTag, {uint32_t(m_storedValueA), uint32_t(m_storedValueB)});
    const SRect frame = GetFrame();
    words(kFrameTag, {uint32_t(frame.left), uint32_t(frame.top), uint32_t(frame.right), uint32_t(frame.bottom)});
    // The reverse of the shift made when reading: a link of -1 is stored as 0.
    words(kFrameLinkTag, {uint32_t(m_frameLink) + 1u});
    words(kTextFlagsTag, {m_textFlags});
    {
        const SRichRubyRecord& r = m_rubyDefaults;
        // The face name follows textLength units in the buffer. Both counts are clamped so that
        // the read stays inside it: lengths of 4 and 5 take units 4 to 8.
        const int32_t first = std::clamp<int32_t>(r.textLength, 0, SRichRubyRecord::kBufferUnits);
        const int32_t count = std::clamp<int32_t>(r.faceNameLength, 0, SRichRubyRecord::kBufferUnits - first);
        ZTData face;
        StringToUTF8(face, PairedSurrogates(ZTString(r.buffer + first, count)));
        auto& ruby = slot(kRubyDefaultsTag);
        for (uint16_t value : {r.flags, r.size, uint16_t(r.firstLength), uint16_t(r.secondLength),
                               uint16_t(r.placementValue), uint16_t(face.GetSize())})
            PutU16(ruby, value);
        ruby.insert(ruby.end(), face.GetBytes(), face.GetBytes() + face.GetSize());
    }
    words(kAntiAliasTag, {uint32_t(m_antiAliasMode)});
    words(kWrapTag, {uint32_t(m_wrapInFrame)});
    words(kFrameAlignmentTag, {uint32_t(m_frameAlignment)});
    words(kAlternateMetricsTag, {m_alternateMetrics != 0 ? 1u : 0u});
    words(kBackgroundTag, {m_background != 0 ? 1u : 0u, m_backgroundColor.GetRed(), m_backgroundColor.GetGreen(),
                           m_backgroundColor.GetBlue(), m_backgroundOpacity.Get32()});
    // The width is cut, not rounded: 2.7506 is stored as 2750.
    words(kEdgeTag, {m_edge != 0 ? 1u : 0u, uint32_t(TruncatedWord(m_edgeWidth * kThousand)), uint32_t(m_edgeWidthUnit),
                     m_edgeColor.GetRed(), m_edgeColor.GetGreen(), m_edgeColor.GetBlue()});
    words(kEngineModeTag, {uint32_t(m_engineMode)});
    words(kImageTag, {uint32_t(GetImageIdentifier())});
    words(kStoredValueCTag, {uint32_t(m_storedValueC)});
    return out;
}

std::shared_ptr<ZTData> ZTTextObject::PatchedBlock(int32_t variant) const {
    ZTData base = m_blocks[variant];
    SWords read = m_read[variant];
    // An empty block that was read counts as none.
    if (base.GetSize() == 0) {
        // Nothing read for this variant: every chunk, with the other variant's payloads where both variants
        // encode alike (the tables do not).
        const int32_t other = variant == 0 ? 1 : 0;
        read = m_read[other];
        int32_t rest = 0;
        std::vector<std::pair<uint32_t, ZTData>> known;
        // Payloads are copied because they are looked up again for each tag; for a repeated tag
        // the search below stops at the first.
        WalkChunks(m_blocks[other], [&](const SChunkView& c) { known.emplace_back(c.tag, ZTData(c.payload, int32_t(c.length))); }, rest);
        for (uint32_t tag : kChunkOrder) {
            ZTData payload;
            if (!IsTableChunk(tag))
                for (const auto& [t, p] : known)
                    if (t == tag) {
                        payload = p;
                        break;
                    }
            AppendChunk(base, tag, payload);
        }
    }
    const auto& tags = kTakenApart;
    const SWords now = TakenApart(variant);
    // A chunk is written anew when its value changed since the read, or when nothing was read at all.
    auto changed = [&](size_t i) { return read.empty() || read[i] != now[i]; };
    auto indexOf = [&](uint32_t tag) -> int32_t {
        for (size_t i = 0; i < std::size(tags); ++i)
            if (tags[i] == tag) return int32_t(i);
        return -1;
    };
    auto payloadOf = [&](size_t i) { return ZTData(now[i].data(), int32_t(now[i].size())); };
    auto out = std::make_shared<ZTData>();
    bool done[std::size(tags)] = {};
    int32_t rest = 0;
    WalkChunks(base, [&](const SChunkView& c) {
        const int32_t i = indexOf(c.tag);
        // Only the first chunk of a tag is compared, the same one FindChunk reads; later
        // duplicates and tags outside the list are copied as they are.
        if (i >= 0 && !done[i]) {
            done[i] = true;
            if (changed(size_t(i))) {
                AppendChunk(*out, c.tag, payloadOf(size_t(i)));
                return;
            }
        }
        AppendU32(*out, c.tag);
        AppendU32(*out, c.length);
        out->Append(c.payload, int32_t(c.length));
    }, rest);
    if (rest != base.GetSize()) {
        // A broken tail stays as it was, and nothing can follow it.
        out->Append(base.GetBytes() + rest, base.GetSize() - rest);
        return out;
    }
    // Values the block had no chunk for are added at the end, and only if they changed since the
    // read; the rest stay absent.
    for (size_t i = 0; i < std::size(tags); ++i)
        if (!done[i] && changed(i)) AppendChunk(*out, tags[i], payloadOf(i));
    return out;
}

} // namespace Zantor

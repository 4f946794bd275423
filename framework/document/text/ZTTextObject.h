#pragma once
// One block of text on a text layer: its rich text, its text-wide settings, its frame, its composer and its
// rendered image. No two objects share a rich text, font or colour: the setters copy into the object's own.
// The stored form: the UTF-8 text and the two attribute blocks (tagged chunks). The chunks of the object's
// fields and run tables are written from the object; a value unchanged since the read keeps its chunk's
// bytes, and chunks of no field are kept as read. The rendered image and the content size are run-time
// state; the image is drawn anew whenever the content is marked stale.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/document/text/composer/ZTQVText.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTData.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/SRichRecords.h"
#include "framework/ui/text/ZTRichString.h"

namespace Zantor {

class ZTRichTextInput;
class ZTTextLayout;
class ZTVOffscreen;

// The layout path of an engine mode: 1 the composer, 2 the text layout, 0 the rich text engine's own.
int32_t ForEngineMode(int32_t mode);

// A text layout for the engine's text: direction from its font, draw quality from its anti-alias mode,
// its alternate metrics, wrapping when its wrap in frame is 1, and its edge in pixels when the edge is on.
std::shared_ptr<ZTTextLayout> MakeTextLayout(ZTRichTextInput& input);

// The process-wide text engine setting (0; nothing in this system sets it) and the engine mode it stands
// for: 1 gives 1, 2 gives 1000, anything else -1. TextEngineSettingFromCode is the reverse (else 0).
int32_t GetTextEngineSetting();
int32_t GetTextEngineVersionCode();
int32_t TextEngineSettingFromCode(int32_t code);

// Four bytes in little-endian order, read wherever they lie.
uint32_t ReadUInt32LE(const uint8_t* bytes);

// A number and a count a text object carries as one value.
struct STextValuePair {
    double value = 1.0;
    int32_t count = 0;
};

// The packed list of the array columns: per block its 32-bit little-endian length, then its bytes.
std::shared_ptr<ZTData> PackBlocks(const std::vector<std::shared_ptr<ZTData>>& blocks);
// The reverse walk; a block that would run past the end, or a negative length, ends it. Null or short
// data gives no blocks.
void UnpackBlocks(const std::shared_ptr<ZTData>& data, std::vector<std::shared_ptr<ZTData>>& blocks);

class ZTTextObject {
public:
    // The chunk tags of an attribute block, in writing order.
    static const uint32_t kChunkOrder[40];
    // The chunks written from the object's fields; every other chunk is kept as it was read.
    static const uint32_t kTakenApart[38];

    ZTTextObject();
    virtual ~ZTTextObject();
    ZTTextObject(const ZTTextObject&) = delete;
    ZTTextObject& operator=(const ZTTextObject&) = delete;

    static constexpr double kDefaultFontSize = 12.0;
    static constexpr double kDefaultLineSpacing = 4.0;
    static constexpr int32_t kDefaultRubySizePercent = 50;
    static constexpr int32_t kAntiAliasOff = 2;

    // Everything but the ruby defaults and the stored image identifier; alignment and line spacing are
    // the other's effective ones, and the image is copied into an image of this object's own.
    void Assign(const ZTTextObject& other);
    // The composer's state with its images, the content size and a copy of the image (into the own image
    // when there is one).
    void AdoptLayout(const ZTQVText& composer, const std::shared_ptr<ZTVOffscreen>& image, const SSize& contentSize);

    // Decoded as UTF-8, else as text of unknown encoding; bytes neither decodes, and an empty pointer,
    // change nothing.
    void SetTextBytes(const std::shared_ptr<ZTData>& bytes);
    // The characters as UTF-8 (a lone surrogate as U+FFFD); no rich text gives an empty buffer.
    std::shared_ptr<ZTData> GetTextBytes() const;

    // An empty pointer drops the own value; otherwise it is copied into the own one.
    void SetRichText(const std::shared_ptr<ZTRichString>& text);
    std::shared_ptr<ZTRichString> GetRichText() const { return m_richText; }
    // The text with every attribute cleared.
    void SetPlainText(const ZTString& text);
    void SetFont(const std::shared_ptr<ZTFont>& font);
    std::shared_ptr<ZTFont> GetFont() const { return m_font; }
    void CopyFontTo(ZTFont& font) const;
    void SetColor(const std::shared_ptr<ZTRGBColor>& color);
    std::shared_ptr<ZTRGBColor> GetColor() const { return m_color; }

    int32_t GetAlignment() const { return m_alignment; }
    void SetAlignment(int32_t alignment) { Set(m_alignment, alignment); }
    // The alignment run at the first character, else the field.
    int32_t GetEffectiveAlignment() const;
    double GetLineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(double spacing) { Set(m_lineSpacing, spacing); }
    // The field under the rich text engine's own layout; under the other engines the first character's
    // line-spacing length, else 0.
    double GetEffectiveLineSpacing() const;
    int32_t GetAutoTateChuYokoLength() const { return m_autoTateChuYokoLength; }
    void SetAutoTateChuYokoLength(int32_t length) { Set(m_autoTateChuYokoLength, length); }
    int32_t GetRatioPercent() const { return m_ratioPercent; }
    void SetRatioPercent(int32_t percent) { Set(m_ratioPercent, percent); }
    const SRichRubyRecord& GetRubyDefaults() const { return m_rubyDefaults; }
    void SetRubyDefaults(const SRichRubyRecord& ruby);
    int32_t GetAntiAliasMode() const { return m_antiAliasMode; }
    void SetAntiAliasMode(int32_t mode) { Set(m_antiAliasMode, mode); }
    int32_t GetWrapInFrame() const { return m_wrapInFrame; }
    void SetWrapInFrame(int32_t wrap) { Set(m_wrapInFrame, wrap); }
    int32_t GetFrameAlignment() const { return m_frameAlignment; }
    void SetFrameAlignment(int32_t alignment) { Set(m_frameAlignment, alignment); }
    int32_t GetAlternateMetrics() const { return m_alternateMetrics; }
    void SetAlternateMetrics(int32_t on) { Set(m_alternateMetrics, on); }
    int32_t GetEdge() const { return m_edge; }
    void SetEdge(int32_t on) { Set(m_edge, on); }
    double GetEdgeWidth() const { return m_edgeWidth; }
    void SetEdgeWidth(double width) { Set(m_edgeWidth, width); }
    int32_t GetEdgeWidthUnit() const { return m_edgeWidthUnit; }
    void SetEdgeWidthUnit(int32_t unit) { Set(m_edgeWidthUnit, unit); }
    const ZTRGBColor& GetEdgeColor() const { return m_edgeColor; }
    void SetEdgeColor(const ZTRGBColor& color) { Set(m_edgeColor, color); }
    int32_t GetBackground() const { return m_background; }
    void SetBackground(int32_t on) { Set(m_background, on); }
    const ZTRGBColor& GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(const ZTRGBColor& color) { Set(m_backgroundColor, color); }
    const ZTChannel& GetBackgroundOpacity() const { return m_backgroundOpacity; }
    void SetBackgroundOpacity(const ZTChannel& opacity) { Set(m_backgroundOpacity, opacity); }
    int32_t GetStoredValueA() const { return m_storedValueA; }
    void SetStoredValueA(int32_t value) { Set(m_storedValueA, value); }
    int32_t GetStoredValueB() const { return m_storedValueB; }
    void SetStoredValueB(int32_t value) { Set(m_storedValueB, value); }
    int32_t GetStoredValueC() const { return m_storedValueC; }
    void SetStoredValueC(int32_t value) { Set(m_storedValueC, value); }
    double GetScale() const { return m_scale; }
    void SetScale(double scale) { Set(m_scale, scale); }
    // Within the range the stored form takes, 0.1 to 100.
    static bool IsStorableScale(double scale);
    // Vertical writing: a font whose style has the vertical bit.
    int32_t IsVertical() const;

    ZTQVText& GetComposer() { return m_composer; }
    const ZTQVText& GetComposer() const { return m_composer; }

    // Whether the content image may no longer show the text: set by every setter, by reading attributes
    // and by the layer code's invalidation; cleared by the drawing that renders the content anew.
    bool IsContentStale() const { return m_contentStale; }
    void MarkContentStale() {
        m_contentStale = true;
        ++m_changes;
    }
    // Counts the changes that mark the content stale, so that a copy made in an engine can tell it is old.
    uint64_t GetChangeCount() const { return m_changes; }
    void ClearContentStale() { m_contentStale = false; }
    // Variant 0 the base attributes, 1 the additional ones.
    std::shared_ptr<ZTData> WriteAttributes(int32_t variant) const;
    void ReadAttributes(const std::shared_ptr<ZTData>& block, int32_t variant);
    // A copy of the first chunk with the tag, header included; empty when there is none.
    static std::shared_ptr<ZTData> FindChunk(const std::shared_ptr<ZTData>& block, uint32_t tag);

    SRect GetFrame() const { return SRect{m_frame.left, m_frame.top, m_frame.left + m_frame.width, m_frame.top + m_frame.height}; }
    void SetFrame(const SRect& frame);
    SPoint GetFrameOrigin() const { return SPoint{m_frame.left, m_frame.top}; }
    // The frame's size.
    SSize GetLayoutSize() const { return SSize{m_frame.width, m_frame.height}; }
    int32_t GetFrameLink() const { return m_frameLink; }
    void SetFrameLink(int32_t link) { Set(m_frameLink, link); }
    uint32_t GetTextFlags() const { return m_textFlags; }
    void SetTextFlags(uint32_t flags) { Set(m_textFlags, flags); }
    int32_t GetEngineMode() const { return m_engineMode; }
    void SetEngineMode(int32_t mode) { Set(m_engineMode, mode); }
    // 1 or 2; with the value pair, carried for the code that reads them and not stored.
    int32_t GetTypeCode() const { return m_typeCode; }
    void SetTypeCode(int32_t code) { m_typeCode = code; }
    STextValuePair GetValuePair() const { return m_valuePair; }
    void SetValuePair(const STextValuePair& pair) { m_valuePair = pair; }

    std::shared_ptr<ZTVOffscreen> GetImage() const { return m_image; }
    // The rendered image as it stands: it leaves the stale mark alone.
    void SetImage(const std::shared_ptr<ZTVOffscreen>& image) { m_image = image; }
    SSize GetContentSize() const { return m_contentSize; }
    void SetContentSize(const SSize& size) { m_contentSize = size; }
    // The laid-out text's rectangle as the text layer keeps it for its drawing modes 1 and 2 (run-time state,
    // like the content size).
    SRect GetTextRect() const { return m_textRect; }
    void SetTextRect(const SRect& rect) { m_textRect = rect; }
    // The held image's element identifier, else the one read from the attributes.
    int32_t GetImageIdentifier() const;
    // Copies the object's text and settings into a text engine.
    void FillInput(ZTRichTextInput& input) const;
    // Lays the text out and renders the content image; an empty input means a temporary engine filled
    // from the object. The target gives the image's pixel layout (may be empty once there is an image).
    void Render(std::shared_ptr<ZTRichTextInput> input, const std::shared_ptr<ZTVOffscreen>& target);
    // Renders when the content is stale or the target's pixel layout differs, then composites the content
    // image into the target with the frame's origin at (x, y), limited to visible.
    void DrawInto(const std::shared_ptr<ZTVOffscreen>& target, const SRect& visible, int32_t x, int32_t y,
                  std::shared_ptr<ZTRichTextInput> input);
    // Lays out without a target; the content size.
    SSize Measure();
    // Whether Render can make the image again: every engine mode has a layout path, and it needs the
    // installed font list; without one the image is the only copy of the drawn text.
    bool CanRender() const;

private:
    struct SFrame {
        int32_t left = 0, top = 0, width = 0, height = 0;
    };
    // The payloads of the chunks taken apart, one per tag of kTakenApart.
    using SWords = std::vector<std::vector<uint8_t>>;
    template <class T>
    void Set(T& field, const T& value) {
        field = value;
        MarkContentStale();
    }
    SWords TakenApart(int32_t variant) const;
    // The run lists of the rich text, one chunk each (empty without a rich text); a read replaces a list
    // only with whole runs inside the text that pass the run-list check.
    static bool IsTableChunk(uint32_t tag);
    std::vector<uint8_t> WriteTable(uint32_t tag, int32_t variant) const;
    void ReadTable(uint32_t tag, int32_t variant, const uint8_t* payload, int64_t size);
    std::shared_ptr<ZTData> PatchedBlock(int32_t variant) const;
    void RenderWithComposer(ZTRichTextInput& input, bool newImage);
    void RenderWithTextLayout(ZTRichTextInput& input);
    void RenderWithEngine(ZTRichTextInput& input);

    std::shared_ptr<ZTRichString> m_richText;
    std::shared_ptr<ZTFont> m_font;
    std::shared_ptr<ZTRGBColor> m_color;
    int32_t m_alignment = 0;
    double m_lineSpacing = kDefaultLineSpacing;
    int32_t m_autoTateChuYokoLength = 2;
    int32_t m_ratioPercent = 50;
    SRichRubyRecord m_rubyDefaults;
    int32_t m_antiAliasMode = 1;
    int32_t m_wrapInFrame = 0;
    int32_t m_frameAlignment = 0;
    int32_t m_alternateMetrics = 1;
    int32_t m_edge = 0;
    double m_edgeWidth = 1.0;
    int32_t m_edgeWidthUnit = 0;
    ZTRGBColor m_edgeColor{uint8_t(255), uint8_t(255), uint8_t(255)};
    int32_t m_background = 0;
    ZTRGBColor m_backgroundColor{uint8_t(255), uint8_t(255), uint8_t(255)};
    ZTChannel m_backgroundOpacity{uint8_t(255)};
    int32_t m_storedValueA = 0;
    int32_t m_storedValueB = 0;
    double m_scale = 1.0;
    // As read; empty until a block of the variant was read.
    ZTData m_blocks[2];
    // What each block's chunks stood for when it was read: only a value changed since replaces its chunk.
    SWords m_read[2];
    // Per run kind read from the base block: the stored place of each run taken, so that the second block's
    // entries, written one per stored run, reach their own runs when the reader left a damaged one out.
    std::map<int32_t, std::vector<int32_t>> m_storedRunPlaces;
    SFrame m_frame;
    int32_t m_frameLink = -1;
    uint32_t m_textFlags = 0;
    int32_t m_engineMode;
    int32_t m_storedImageId = 0;
    std::shared_ptr<ZTVOffscreen> m_image;
    SRect m_textRect{0, 0, 0, 0};
    SSize m_contentSize{0, 0};
    int32_t m_storedValueC = 0;
    int32_t m_typeCode = 1;
    STextValuePair m_valuePair;
    ZTQVText m_composer;
    bool m_contentStale = true;
    uint64_t m_changes = 0;
};

} // namespace Zantor

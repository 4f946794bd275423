#include "framework/ui/controls/ZTStaticText.h"

#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTTextLines.h"
#include "framework/ui/controls/ZTControlSupport.h"

namespace Zantor {

namespace {

// The pieces a line breaks into at a width (the line whole when it fits).
std::vector<std::shared_ptr<ZTString>> WrapLabelLine(const ZTString& line, const ZTFont& font, uint32_t flags,
                                                     int32_t width) {
    std::vector<std::shared_ptr<ZTString>> pieces;
    SplitTextIntoLines(pieces, line, font, flags, width);
    return pieces;
}

// The height of a label line; an empty one is as high as a blank.
int32_t LabelLineHeight(const ZTFont& font, const ZTString& line, uint32_t flags, int32_t& width) {
    int32_t height = 0;
    if (line.GetLength() == 0)
        font.MeasureText(ZTString(" "), 0, width, height);
    else
        font.MeasureText(line, flags, width, height);
    return height;
}

} // namespace

std::vector<ZTString> SplitLines(const ZTString& text) {
    std::vector<ZTString> lines;
    const std::u16string_view units = text.GetView();
    size_t start = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u != u'\r' && u != u'\n') continue;
        lines.emplace_back(units.data() + start, int32_t(i - start));
        if (u == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < units.size()) lines.emplace_back(units.data() + start, int32_t(units.size() - start));
    return lines;
}

ZTStaticText::ZTStaticText() {
    SetMouseAcceptance(0);
    SetFocusAcceptance(0);
}

ZTStaticText::~ZTStaticText() = default;

std::shared_ptr<ZTStaticText> ZTStaticText::Create() { return CreateControl<ZTStaticText>(); }

void ZTStaticText::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTStaticText::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!LoadControlBase(*this, record, package, GetClassName())) return;
    ZTString text;
    if (ReadStringEntry(text, record, 2, package)) SetText(text);
    if (const uint32_t alignment = record.ReadUInt32(3)) SetHorizontalAlignment(int32_t(alignment));
    if (const uint32_t alignment = record.ReadUInt32(4)) SetVerticalAlignment(int32_t(alignment));
    SetTextFlags(int32_t(record.ReadUInt32(5)));
}

void ZTStaticText::Remeasure() {
    m_fittingValid = false;
    InvalidatePreferredSize();
    Invalidate();
}

void ZTStaticText::StyleChanged() {
    MakeControlTitle(m_displayText, m_text, false, *this);
    if (m_textFlags & 1) m_displayText.Append(ZTString(":"));
    m_fittingValid = false;
    AnnounceTitleChange(*this, m_text);
}

void ZTStaticText::SetText(const ZTString& text) {
    m_text = text;
    StyleChanged();
}

void ZTStaticText::SetTextFlags(int32_t flags) {
    if (flags == m_textFlags) return;
    m_textFlags = flags;
    StyleChanged();
}

void ZTStaticText::SetHorizontalAlignment(int32_t alignment) {
    if (alignment == m_horizontal) return;
    m_horizontal = alignment;
    Invalidate();
}

void ZTStaticText::SetVerticalAlignment(int32_t alignment) {
    if (alignment == m_vertical) return;
    m_vertical = alignment;
    Invalidate();
}

void ZTStaticText::SetWrap(int32_t wrap) {
    if (wrap == m_wrap) return;
    m_wrap = wrap;
    Remeasure();
}

void ZTStaticText::SetFont(const std::shared_ptr<ZTFont>& font) {
    m_font = font;
    Remeasure();
}

std::shared_ptr<ZTFont> ZTStaticText::GetEffectiveFont() const { return m_font ? m_font : FindInterfaceFont(); }

void ZTStaticText::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    // The number of lines of a wrapping label depends on its width.
    if (m_wrap) m_fittingValid = false;
}

const SRect& ZTStaticText::GetFittingRect() {
    if (m_fittingValid) return m_fitting;
    const std::shared_ptr<ZTFont> font = GetEffectiveFont();
    if (!font) return m_fitting = SRect{0, 0, 0, 0};
    const uint32_t flags = GetStyle() != 0 ? 16 : 0;
    const int32_t width = GetBounds().right;
    int32_t widest = 0, total = 0;
    for (const ZTString& line : SplitLines(m_displayText)) {
        int32_t w = 0;
        int32_t h = LabelLineHeight(*font, line, flags, w);
        if (m_wrap && w > width) {
            for (const auto& piece : WrapLabelLine(line, *font, flags, width)) {
                h = LabelLineHeight(*font, piece ? *piece : ZTString(), flags, w);
                total += h;
                widest = std::max(widest, w);
            }
        } else {
            total += h;
            widest = std::max(widest, w);
        }
    }
    m_fitting = SRect{0, 0, widest, total};
    m_fittingValid = true;
    return m_fitting;
}

void ZTStaticText::UpdatePreferredSize() {
    const SRect& r = GetFittingRect();
    SetPreferredSize(SSize{r.right - r.left, r.bottom - r.top});
    ZTView::UpdatePreferredSize();
}

uint32_t ZTStaticText::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 0;
    const std::shared_ptr<ZTFont> font = GetEffectiveFont();
    if (font && m_displayText.GetLength() != 0) {
        const ZTRGBColor background = parameter.GetColor(5);
        ZTRGBColor text = m_customColorSet ? m_customColor : parameter.GetColor(6);
        if (!IsEffectivelyEnabled()) MixColors96(text, text, background);
        const ZTChannel opaque(uint8_t(255));
        uint32_t flags = 1;
        if (GetStyle() != 0) flags = (parameter.GetDrawFlags() & 8) ? 9 : 17;
        const SRect bounds = GetBounds();
        const int32_t width = bounds.right, fittingHeight = GetFittingRect().bottom;
        int32_t d = 0;
        if (m_vertical == 2) d = (bounds.bottom - fittingHeight) / 2;
        else if (m_vertical == 3) d = bounds.bottom - fittingHeight;
        uint32_t align = 5;
        if (m_horizontal == 2) align = 6;
        else if (m_horizontal == 3) align = 7;
        int32_t blankWidth = 0, h = 0;
        font->MeasureText(ZTString(" "), 0, blankWidth, h);
        bool fittingPath = false, anyCut = false;
        for (const ZTString& line : SplitLines(m_displayText)) {
            int32_t w = 0, lineHeight = 0;
            font->MeasureText(line, flags & ~1u, w, lineHeight);
            if (m_wrap && w > width) {
                for (const auto& piece : WrapLabelLine(line, *font, flags & ~1u, width)) {
                    context->DrawTextInRect(0, d, width, d + h, piece ? *piece : ZTString(), *font, align, flags, text,
                                            opaque);
                    d += h;
                }
            } else {
                // Any line drawn cut makes the full text the tooltip, not only the last one.
                fittingPath = true;
                if (!context->DrawTextFitted(0, d, width, d + h, line, *font, align, flags, text, opaque)) anyCut = true;
                d += h;
            }
        }
        if (fittingPath) SetAutoToolTipEnabled(anyCut);
    }
    return ZTView::Draw(event);
}

// ---- Accessors ----

bool SetStaticText(const std::shared_ptr<ZTView>& view, const ZTString& text) {
    return WithControl<ZTStaticText>(view, [&](ZTStaticText& t) { t.SetText(text); });
}

bool GetStaticText(const std::shared_ptr<ZTView>& view, ZTString& out) {
    out.Clear();
    return WithControl<ZTStaticText>(view, [&](ZTStaticText& t) { out = t.GetText(); });
}

bool SetStaticTextHorizontalAlignment(const std::shared_ptr<ZTView>& view, int32_t alignment) {
    return WithControl<ZTStaticText>(view, [&](ZTStaticText& t) { t.SetHorizontalAlignment(alignment); });
}

bool SetStaticTextVerticalAlignment(const std::shared_ptr<ZTView>& view, int32_t alignment) {
    return WithControl<ZTStaticText>(view, [&](ZTStaticText& t) { t.SetVerticalAlignment(alignment); });
}

bool SetStaticTextWrap(const std::shared_ptr<ZTView>& view, int32_t wrap) {
    return WithControl<ZTStaticText>(view, [&](ZTStaticText& t) { t.SetWrap(wrap); });
}

bool SetStaticTextFont(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTFont>& font) {
    return WithControl<ZTStaticText>(view, [&](ZTStaticText& t) { t.SetFont(font); });
}

std::shared_ptr<ZTFont> GetStaticTextFont(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTFont> font;
    if (!WithControl<ZTStaticText>(view, [&](ZTStaticText& t) { font = t.GetEffectiveFont(); })) font = FindInterfaceFont();
    return font;
}

bool GetStaticTextFittingRect(const std::shared_ptr<ZTView>& view, SRect& out) {
    out = SRect{0, 0, 0, 0};
    return WithControl<ZTStaticText>(view, [&](ZTStaticText& t) { out = t.GetFittingRect(); });
}

} // namespace Zantor

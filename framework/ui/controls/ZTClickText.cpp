/*
 * Shows text as an underlined link and reports clicks on it. Setting the text or a style change
 * builds the display text, and Remeasure then drops the cached extent and asks for a new layout
 * and repaint. Measuring and drawing both split the display text with SplitTextLines, so they see
 * the same lines. Mouse events pass through a press recorder and the shared button tracking; a
 * finished click sends a notification and, if nobody handles it, a command when one is set.
 */
#include "framework/ui/controls/ZTClickText.h"

#include <algorithm>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/platform/LabelTextsWin.h"
#include "framework/ui/controls/ZTControlSupport.h"

namespace Zantor {

ZTIdentifier kNotifyClickTextClicked;
ZTIdentifier kParamClickTextModifiers;
ZTIdentifier kParamClickTextInputSource;

namespace {

bool HasMnemonic(ZTView& view) { return Legacy::MnemonicKey(char16_t(view.GetStyle())) != 0; }

} // namespace

ZTClickText::ZTClickText() {
    SetMouseAcceptance(3);
    SetFocusAcceptance(0);
    SetCursor(GetFrameworkCursor(CursorKey9));
}

ZTClickText::~ZTClickText() = default;

std::shared_ptr<ZTClickText> ZTClickText::Create() { return CreateControl<ZTClickText>(); }

void ZTClickText::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

// Only the common control fields come from the record; the text, colours and font are left alone
// here.
void ZTClickText::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    LoadControlBase(*this, record, package, GetClassName());
}

// One separator is chosen for the whole text, so mixed line ends are not all split: a text holding
// both CR LF and a lone LF keeps the lone LF inside a line. A separator at the end yields a last
// empty line, and an empty text yields one empty line.
std::vector<ZTString> ZTClickText::SplitTextLines(const ZTString& text) {
    const std::u16string_view units = text.GetView();
    std::u16string_view separator;
    // CR LF has to be tried first; splitting such a text at LF would leave a carriage return at
    // the end of the lines.
    for (const std::u16string_view candidate : {std::u16string_view(u"\r\n"), std::u16string_view(u"\n"),
                                                std::u16string_view(u"\r")})
        if (units.find(candidate) != std::u16string_view::npos) {
            separator = candidate;
            break;
        }
    std::vector<ZTString> lines;
    if (separator.empty()) {
        lines.push_back(text);
        return lines;
    }
    size_t start = 0;
    for (size_t at; (at = units.find(separator, start)) != std::u16string_view::npos; start = at + separator.size())
        lines.emplace_back(units.data() + start, int32_t(at - start));
    lines.emplace_back(units.data() + start, int32_t(units.size() - start));
    return lines;
}

void ZTClickText::Remeasure() {
    m_extentValid = 0;
    InvalidatePreferredSize();
    Invalidate();
}

// The tooltip gets the raw text, not the converted display text.
void ZTClickText::StyleChanged() {
    MakeControlTitle(m_displayText, m_text, false, *this);
    SetAutoToolTipText(m_text);
    Remeasure();
}

void ZTClickText::SetText(const ZTString& text) {
    m_text = text;
    StyleChanged();
}

void ZTClickText::SetColors(const ZTRGBColor& normal, const ZTRGBColor& hover) {
    m_customColors = 1;
    m_normalColor = normal;
    m_hoverColor = hover;
}

// An empty pointer changes nothing. A font without underline is copied before its style is
// altered, because the caller's object may be shared with other users, who must not see the
// underline.
void ZTClickText::SetFont(const std::shared_ptr<ZTFont>& font) {
    if (!font) return;
    if (font->GetStyle() & ZTFont::kStyleUnderline) {
        m_font = font;
    } else {
        m_font = std::make_shared<ZTFont>(*font);
        m_font->SetStyle(font->GetStyle() | ZTFont::kStyleUnderline);
    }
    Remeasure();
}

std::shared_ptr<ZTFont> ZTClickText::GetFont() {
    // The default font is fetched on first use and goes through SetFont, so it is underlined as
    // well. The namespace is spelled out because the plain name would find this member function.
    if (!m_font) SetFont(Zantor::GetFont(FontIdInterface));
    return m_font;
}

// The font is obtained before the cache is marked valid: the first GetFont call can run Remeasure,
// which clears that mark. Without a font the extent is empty.
const SRect& ZTClickText::GetTextExtent() {
    if (m_extentValid) return m_extent;
    const std::shared_ptr<ZTFont> font = GetFont();
    int32_t widest = 0, total = 0;
    if (font) {
        const uint32_t flags = HasMnemonic(*this) ? 16 : 0;
        for (const ZTString& line : SplitTextLines(m_displayText)) {
            int32_t w = 0, h = 0;
            // An empty line is measured as a space so that it still takes up height. With a line
            // height of 16, a text of three lines with an empty one in the middle is 48 high.
            if (line.GetLength() == 0)
                font->MeasureText(ZTString(" "), 0, w, h);
            else
                font->MeasureText(line, flags, w, h);
            total += h;
            widest = std::max(widest, w);
        }
    }
    m_extent = SRect{0, 0, widest, total};
    m_extentValid = 1;
    return m_extent;
}

void ZTClickText::NotifyFrameChanged() {
    m_extentValid = 0;
    ZTView::NotifyFrameChanged();
}

void ZTClickText::UpdatePreferredSize() {
    const SRect& extent = GetTextExtent();
    // The extent starts at 0, 0, so right and bottom are the width and height.
    SetPreferredSize(SSize{extent.right, extent.bottom});
    ZTView::UpdatePreferredSize();
}

uint32_t ZTClickText::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 0;
    const bool hovered = IsButtonHover(GetSelf());
    // Colours set by SetColors replace the scheme's pair for good, as nothing here resets the
    // mark. A disabled link, also one under a disabled ancestor, is mixed with another scheme
    // colour on top of either choice.
    ZTRGBColor color = m_customColors ? (hovered ? m_hoverColor : m_normalColor) : parameter.GetColor(hovered ? 8 : 7);
    if (!IsEffectivelyEnabled()) MixColors96(color, color, parameter.GetColor(5));
    uint32_t flags = 1;
    if (HasMnemonic(*this)) flags = (parameter.GetDrawFlags() & 8) ? 9 : 17;
    const std::shared_ptr<ZTFont> font = GetFont();
    if (font && m_displayText.GetLength() != 0) {
        const SRect bounds = GetBounds();
        const SRect& extent = GetTextExtent();
        int32_t y = 0;
        // Alignment 2 centres the block of lines and 3 puts it at the bottom: with a height of 40
        // and an extent of 32, y becomes 4 or 8. Other values start at 0.
        if (m_verticalAlignment == 2)
            y = (bounds.bottom - bounds.top - extent.bottom) / 2;
        else if (m_verticalAlignment == 3)
            y = bounds.bottom - bounds.top - extent.bottom;
        int32_t spaceWidth = 0, lineHeight = 0;
        // The height of a space serves as the step for each line, so empty lines move the
        // following text down as well.
        font->MeasureText(ZTString(" "), 0, spaceWidth, lineHeight);
        const uint32_t alignment = m_horizontalAlignment == 2 ? 6 : m_horizontalAlignment == 3 ? 7 : 5;
        // The lines the extent counts, so that a carriage return is never drawn.
        for (const ZTString& line : SplitTextLines(m_displayText)) {
            context->DrawTextFitted(bounds.left, y, bounds.right, y + lineHeight, line, *font, alignment, flags, color,
                                    ZTChannel(uint8_t(255)));
            y += lineHeight;
        }
    }
    return ZTView::Draw(event);
}

uint32_t ZTClickText::HandleMouse(ZTEvent& event) {
    // The recorder must see each event before the click is judged, since modifiers and input
    // source belong to the press, while the click completes on a later event.
    const SPressOrigin origin = m_pressOrigin.Track(event);
    bool clicked = false;
    const bool used = TrackButtonEvent(clicked, GetSelf(), event);
    if (clicked) {
        ZTEvent notification;
        notification.GetParameters().SetValue(kParamClickTextModifiers, int64_t(origin.modifiers));
        notification.GetParameters().SetValue(kParamClickTextInputSource, int64_t(origin.inputSource));
        // The command key of an unhandled click; no operation sets one, so by default the click only notifies.
        if (NotifyWith(kNotifyClickTextClicked, notification) == 0) {
            if (const uint32_t command = m_command.GetId()) SendSimpleCommand(command);
        }
    }
    return used ? 1 : 0;
}

bool SetClickTextText(const std::shared_ptr<ZTView>& view, const ZTString& text) {
    return WithControl<ZTClickText>(view, [&](ZTClickText& c) { c.SetText(text); });
}

bool SetClickTextColors(const std::shared_ptr<ZTView>& view, const ZTRGBColor& normal, const ZTRGBColor& hover) {
    return WithControl<ZTClickText>(view, [&](ZTClickText& c) { c.SetColors(normal, hover); });
}

bool SetClickTextFont(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTFont>& font) {
    return WithControl<ZTClickText>(view, [&](ZTClickText& c) { c.SetFont(font); });
}

// A view of another class gives the interface font as it is, without the underline that a click
// text would add.
std::shared_ptr<ZTFont> GetClickTextFont(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTFont> font;
    if (!WithControl<ZTClickText>(view, [&](ZTClickText& c) { font = c.GetFont(); })) font = GetFont(FontIdInterface);
    return font;
}

bool GetClickTextExtent(const std::shared_ptr<ZTView>& view, SRect& out) {
    out = SRect{0, 0, 0, 0};
    return WithControl<ZTClickText>(view, [&](ZTClickText& c) { out = c.GetTextExtent(); });
}

} // namespace Zantor

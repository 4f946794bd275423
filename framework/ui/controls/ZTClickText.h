#pragma once
// A text shown as a link: underlined, coloured in the link colours of the scheme (a second one on hover), with
// the link cursor. A finished left click notifies, passing the modifier keys and input source of its press.
// Created by code only.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTResourceKey.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTFont;

extern ZTIdentifier kNotifyClickTextClicked;
extern ZTIdentifier kParamClickTextModifiers;
extern ZTIdentifier kParamClickTextInputSource;

class ZTClickText : public ZTView {
public:
    ZTClickText();
    ~ZTClickText() override;

    static std::shared_ptr<ZTClickText> Create();
    static const char* GetClassName() noexcept { return "ZTClickText"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    void NotifyFrameChanged() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouse(ZTEvent& event) override;
    void StyleChanged() override;
    void UpdatePreferredSize() override;

    void SetText(const ZTString& text);
    const ZTString& GetText() const noexcept { return m_text; }
    const ZTString& GetDisplayText() const noexcept { return m_displayText; }
    void SetColors(const ZTRGBColor& normal, const ZTRGBColor& hover);
    // Kept underlined: a font without the underline style is copied with it.
    void SetFont(const std::shared_ptr<ZTFont>& font);
    std::shared_ptr<ZTFont> GetFont();
    const SRect& GetTextExtent();
    const SPressOrigin& GetPressOrigin() const noexcept { return m_pressOrigin; }

    // The lines of a text: split at CR LF when it holds one, else at LF, else at CR; at least one line.
    static std::vector<ZTString> SplitTextLines(const ZTString& text);

private:
    void Remeasure();

    ZTString m_text;
    ZTString m_displayText;
    int32_t m_horizontalAlignment = 1;
    int32_t m_verticalAlignment = 2;
    std::shared_ptr<ZTFont> m_font;
    int32_t m_customColors = 0;
    ZTRGBColor m_normalColor;
    ZTRGBColor m_hoverColor;
    int32_t m_extentValid = 0;
    SRect m_extent{0, 0, 0, 0};
    SPressOrigin m_pressOrigin;
    ZTResourceKey m_command;
};

// Class-checked accessors: they answer false (or the default noted) unless the view is a click text.
bool SetClickTextText(const std::shared_ptr<ZTView>& view, const ZTString& text);
bool SetClickTextColors(const std::shared_ptr<ZTView>& view, const ZTRGBColor& normal, const ZTRGBColor& hover);
bool SetClickTextFont(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTFont>& font);
// Falls back to the default interface font unless the view is a click text.
std::shared_ptr<ZTFont> GetClickTextFont(const std::shared_ptr<ZTView>& view);
bool GetClickTextExtent(const std::shared_ptr<ZTView>& view, SRect& out);

} // namespace Zantor

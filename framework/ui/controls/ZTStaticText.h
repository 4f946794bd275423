#pragma once
// The label: lines of text aligned in the view, optionally wrapped at its width, optionally followed by a
// colon and with a mnemonic marked. It takes no focus and answers no input; its preferred size is the size
// of its lines.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTFont;

class ZTStaticText : public ZTView {
public:
    ZTStaticText();
    ~ZTStaticText() override;

    static std::shared_ptr<ZTStaticText> Create();
    static const char* GetClassName() noexcept { return "ZTStaticText"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    void SetFrame(const SRect& frame) override;
    uint32_t Draw(ZTEvent& event) override;
    void StyleChanged() override;
    void UpdatePreferredSize() override;

    void SetText(const ZTString& text);
    const ZTString& GetText() const noexcept { return m_text; }
    const ZTString& GetDisplayText() const noexcept { return m_displayText; }
    // 1 left, 2 centre, 3 right.
    void SetHorizontalAlignment(int32_t alignment);
    int32_t GetHorizontalAlignment() const noexcept { return m_horizontal; }
    // 1 top, 2 centre, 3 bottom.
    void SetVerticalAlignment(int32_t alignment);
    int32_t GetVerticalAlignment() const noexcept { return m_vertical; }
    void SetWrap(int32_t wrap);
    int32_t GetWrap() const noexcept { return m_wrap; }
    void SetFont(const std::shared_ptr<ZTFont>& font);
    // The label's font, else the interface font (empty when there is none).
    std::shared_ptr<ZTFont> GetEffectiveFont() const;
    // Bit 0: a colon follows the text.
    void SetTextFlags(int32_t flags);
    int32_t GetTextFlags() const noexcept { return m_textFlags; }
    const SRect& GetFittingRect();

private:
    void Remeasure();

    ZTString m_text;
    ZTString m_displayText;
    int32_t m_horizontal = 1;
    int32_t m_vertical = 2;
    int32_t m_wrap = 0;
    std::shared_ptr<ZTFont> m_font;
    bool m_customColorSet = false;
    ZTRGBColor m_customColor;
    int32_t m_textFlags = 0;
    bool m_fittingValid = false;
    SRect m_fitting{0, 0, 0, 0};
};

// The lines of a text, broken at CR LF, a lone CR and a lone LF; consecutive breaks give empty lines; the
// text after the last break is a line only when it is not empty.
std::vector<ZTString> SplitLines(const ZTString& text);

// Class-checked accessors: false (getters clear their output) for an empty pointer or another class.
bool SetStaticText(const std::shared_ptr<ZTView>& view, const ZTString& text);
bool GetStaticText(const std::shared_ptr<ZTView>& view, ZTString& out);
bool SetStaticTextHorizontalAlignment(const std::shared_ptr<ZTView>& view, int32_t alignment);
bool SetStaticTextVerticalAlignment(const std::shared_ptr<ZTView>& view, int32_t alignment);
bool SetStaticTextWrap(const std::shared_ptr<ZTView>& view, int32_t wrap);
bool SetStaticTextFont(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTFont>& font);
// The label's font, or the interface font when it has none or the view is not a static text.
std::shared_ptr<ZTFont> GetStaticTextFont(const std::shared_ptr<ZTView>& view);
bool GetStaticTextFittingRect(const std::shared_ptr<ZTView>& view, SRect& out);

} // namespace Zantor

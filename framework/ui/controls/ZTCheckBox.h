#pragma once
// The two- and three-state choice: a square box with a check mark or a dash, a round box with a dot, or a
// push-button look that shows the on state, each with its title. A click toggles the state unless the box
// is manual, notifies the owner and then sends the box's command. It shares the push button's press
// tracking and button drawing.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/ZTResourceKey.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTFont;
class ZTGraphicContext;

extern ZTIdentifier kNotifyCheckBoxClicked;
extern ZTIdentifier kNotifyCheckBoxStateChanged;

// The check box's own bits of its state word (bits 0 to 4 are the button's).
inline constexpr uint32_t kCheckBoxCuesShown = 1u << 5;
inline constexpr uint32_t kCheckBoxCuesHidden = 1u << 6;

class ZTCheckBox : public ZTView {
public:
    ZTCheckBox();
    ~ZTCheckBox() override;

    static std::shared_ptr<ZTCheckBox> Create();
    static const char* GetClassName() noexcept { return "ZTCheckBox"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    bool TakeFocus() override;
    void OnCreated() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouse(ZTEvent& event) override;
    uint32_t HandleKey(ZTEvent& event) override;
    void StyleChanged() override;
    void UpdatePreferredSize() override;

    void SetTitle(const ZTString& title);
    const ZTString& GetTitle() const noexcept { return m_title; }
    const ZTString& GetDisplayTitle() const noexcept { return m_displayTitle; }
    void SetPicture(const ZTPiece& picture);
    void SetBoxStyle(int32_t style);
    int32_t GetBoxStyle() const noexcept { return m_boxStyle; }
    void SetManual(int32_t manual) noexcept { m_manual = manual; }
    int32_t GetManual() const noexcept { return m_manual; }
    void SetCommand(uint32_t command);
    uint32_t GetCommand();
    // 0 off, 1 on, 2 mixed.
    void SetState(int32_t state);
    int32_t GetState() const noexcept { return m_state; }
    const SRect& GetFittingRect();

private:
    void Click();

    ZTString m_title;
    ZTString m_displayTitle;
    ZTPiece m_picture;
    int32_t m_boxStyle = 1;
    int32_t m_manual = 0;
    ZTResourceKey m_command;
    int32_t m_state = 2;
    bool m_fittingValid = false;
    SRect m_fitting{0, 0, 0, 0};
};

// Class-checked accessors: false for an empty pointer or another class.
bool SetCheckBoxTitle(const std::shared_ptr<ZTView>& view, const ZTString& title);
bool SetCheckBoxPicture(const std::shared_ptr<ZTView>& view, const ZTPiece& picture);
bool SetCheckBoxStyle(const std::shared_ptr<ZTView>& view, int32_t style);
bool SetCheckBoxManual(const std::shared_ptr<ZTView>& view, int32_t manual);
int32_t GetCheckBoxManual(const std::shared_ptr<ZTView>& view);
bool SetCheckBoxCommand(const std::shared_ptr<ZTView>& view, uint32_t command);
uint32_t GetCheckBoxCommand(const std::shared_ptr<ZTView>& view);
bool SetCheckBoxState(const std::shared_ptr<ZTView>& view, int32_t state);
// 2 when the view is not a check box.
int32_t GetCheckBoxState(const std::shared_ptr<ZTView>& view);
bool SetCheckBoxChecked(const std::shared_ptr<ZTView>& view, bool checked);
bool IsCheckBoxChecked(const std::shared_ptr<ZTView>& view);
bool GetCheckBoxFittingRect(const std::shared_ptr<ZTView>& view, SRect& out);

// Draws a check box of a style with a check state (0, 1, 2); answers whether the title fitted.
bool DrawCheckBox(ZTGraphicContext& context, const SRect& rect, const ZTPiece& picture, const ZTString& title,
                  int32_t style, uint32_t state, int32_t check, const ZTRGBColor& face, const ZTRGBColor& glow,
                  const ZTRGBColor& focus, const ZTRGBColor& text, const ZTFont& font);

} // namespace Zantor

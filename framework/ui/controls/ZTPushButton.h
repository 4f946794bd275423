#pragma once
// A button to click, showing a title and/or a picture, in one of four looks. A click is reported as a control
// notification and, when no handler takes it, as the button's command. The press tracking and the button
// drawing are shared with the other button-like controls; the press state is stored with the view's
// properties, so any view may hold one.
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

extern ZTIdentifier kPropertyButtonPressState;
extern ZTIdentifier kNotifyPushButtonClicked;
// Unsigned 64-bit parameters of a click notification.
extern ZTIdentifier kParamPushButtonModifiers;
extern ZTIdentifier kParamPushButtonInputSource;

// hover: pointer over the view; pressed: a left press started inside and is still down; key: framework
// code of the key acting as a press, or 0.
struct SButtonPressState {
    int32_t hover = 0;
    int32_t pressed = 0;
    int32_t key = 0;
    friend bool operator==(const SButtonPressState&, const SButtonPressState&) = default;
};

// Bits of the state word the button drawing takes.
inline constexpr uint32_t kButtonEnabled = 1u << 0;
inline constexpr uint32_t kButtonActive = 1u << 1;
inline constexpr uint32_t kButtonHover = 1u << 2;
inline constexpr uint32_t kButtonFocused = 1u << 3;
inline constexpr uint32_t kButtonPressed = 1u << 4;
inline constexpr uint32_t kButtonDefault = 1u << 5;
inline constexpr uint32_t kButtonOn = 1u << 6;
inline constexpr uint32_t kButtonCuesShown = 1u << 7;
inline constexpr uint32_t kButtonCuesHidden = 1u << 8;

// The modifier keys and input source of the left press a click began with.
struct SPressOrigin {
    uint32_t modifiers = 0;
    uint32_t inputSource = 0;
    // Answers the origin held before the event. Then a left press (single or double) records its own; a
    // release or a capture loss clears it.
    SPressOrigin Track(const ZTEvent& event);
};

class ZTPushButton : public ZTView {
public:
    ZTPushButton();
    ~ZTPushButton() override;

    static std::shared_ptr<ZTPushButton> Create();
    static const char* GetClassName() noexcept { return "ZTPushButton"; }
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
    const ZTPiece& GetPicture() const noexcept { return m_picture; }
    void SetButtonStyle(int32_t style);
    int32_t GetButtonStyle() const noexcept { return m_buttonStyle; }
    void SetRole(int32_t role);
    int32_t GetRole() const noexcept { return m_role; }
    void SetTitleFlags(int32_t flags);
    int32_t GetTitleFlags() const noexcept { return m_titleFlags; }
    void SetCommand(uint32_t command);
    uint32_t GetCommand();
    const SRect& GetFittingRect();

protected:
    // Sends the click's notification, then the command if no one handled it.
    uint32_t ReportClick(ZTEvent& notification);

private:
    void RebuildTitle();
    void ClearFitting();

    ZTString m_title;
    ZTString m_displayTitle;
    ZTPiece m_picture;
    int32_t m_buttonStyle = 1;
    int32_t m_role = 1;
    int32_t m_titleFlags = 0;
    ZTResourceKey m_command;
    bool m_fittingValid = false;
    SRect m_fitting{0, 0, 0, 0};
    SPressOrigin m_pressOrigin;
};

// Class-checked accessors: false (getters clear their output) if the pointer is null or the class differs.
bool SetPushButtonTitle(const std::shared_ptr<ZTView>& view, const ZTString& title);
bool GetPushButtonTitle(const std::shared_ptr<ZTView>& view, ZTString& out);
bool SetPushButtonPicture(const std::shared_ptr<ZTView>& view, const ZTPiece& picture);
bool GetPushButtonPicture(const std::shared_ptr<ZTView>& view, ZTPiece& out);
bool SetPushButtonStyle(const std::shared_ptr<ZTView>& view, int32_t style);
int32_t GetPushButtonStyle(const std::shared_ptr<ZTView>& view);
bool SetPushButtonRole(const std::shared_ptr<ZTView>& view, int32_t role);
int32_t GetPushButtonRole(const std::shared_ptr<ZTView>& view);
bool SetPushButtonTitleFlags(const std::shared_ptr<ZTView>& view, int32_t flags);
bool SetPushButtonCommand(const std::shared_ptr<ZTView>& view, uint32_t command);
uint32_t GetPushButtonCommand(const std::shared_ptr<ZTView>& view);
bool GetPushButtonFittingRect(const std::shared_ptr<ZTView>& view, SRect& out);

// Enables the button exactly when its command is enabled.
bool UpdatePushButtonEnabled(const std::shared_ptr<ZTView>& view);
// Depth first from the view itself; children only of views visible and enabled by their own flags unless
// includeHidden. A visible, enabled match wins at once, else the last other match.
std::shared_ptr<ZTView> FindPushButtonByCommand(const std::shared_ptr<ZTView>& view, uint32_t command,
                                                bool includeHidden);

// Press state of any view (all zero when absent). The setters store and redraw only on a change.
SButtonPressState GetButtonPressState(const std::shared_ptr<ZTView>& view);
void SetButtonPressState(const std::shared_ptr<ZTView>& view, const SButtonPressState& state);
void SetButtonHover(const std::shared_ptr<ZTView>& view, bool hover);
void SetButtonPressed(const std::shared_ptr<ZTView>& view, bool pressed);
void SetButtonPressedKey(const std::shared_ptr<ZTView>& view, int32_t key);
bool IsButtonHover(const std::shared_ptr<ZTView>& view);
bool IsButtonPressed(const std::shared_ptr<ZTView>& view);
bool IsButtonKeyPressed(const std::shared_ptr<ZTView>& view);
int32_t GetButtonPressedKey(const std::shared_ptr<ZTView>& view);

// Runs the press tracker on a mouse or keyboard event; answers whether it used the event and sets clicked
// when the press ended in a click.
bool TrackButtonEvent(bool& clicked, const std::shared_ptr<ZTView>& view, ZTEvent& event);

// The state bits 0 to 4 and the mnemonic cue bits of a button-like view for a draw payload's flags.
uint32_t MakeButtonStateWord(ZTView& view, int32_t drawFlags);

// Draws a button; answers whether the title fitted (true without title). Nothing for an empty rectangle.
bool DrawButton(ZTGraphicContext& context, const SRect& rect, const ZTPiece& picture, const ZTString& title,
                int32_t style, uint32_t state, const ZTRGBColor& face, const ZTRGBColor& glow,
                const ZTRGBColor& focus, const ZTRGBColor& text, const ZTFont& font);

// The preferred size of a button of that look, as a rectangle at (0, 0); mnemonic: the title's marker is
// hidden when measured. A zero rectangle without the interface font.
SRect ComputeButtonFittingRect(const ZTString& title, const ZTPiece& picture, int32_t style, bool mnemonic);

} // namespace Zantor

#pragma once
// Panel for entering a number: an edit box surrounded by an on-screen keypad, two arrows stepping the number by
// one (hold one to repeat), and a slider that sweeps it from the minimum to the maximum. The keypad comes from
// the framework's layout 0x40001 and is scaled with the panel's frame. Every change of the number reaches
// the panel's value-popup handlers as an exact rational.
#include <cstdint>
#include <map>
#include <memory>

#include <boost/rational.hpp>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTEditBox;
class ZTSliderBar;

extern ZTIdentifier kNotifyNumberEditArrowStep;
extern ZTIdentifier kTimerNumberEditArrowRepeat;

// One arrow of the panel: a press steps once on release when short, else at 500 ms and every 100 ms after.
class ZTNumberEditInnerArrowView : public ZTView {
public:
    // Direction code: up is 0, right 1, down 2, left 3.
    explicit ZTNumberEditInnerArrowView(int32_t direction);
    ~ZTNumberEditInnerArrowView() override;
    static std::shared_ptr<ZTNumberEditInnerArrowView> Create(int32_t direction);

    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleCaptureLost(ZTEvent& event) override;
    uint32_t HandleTimer(ZTEvent& event) override;

    int32_t GetDirection() const noexcept { return m_direction; }
    bool IsPressed() const noexcept { return m_pressed != 0; }
    bool IsRepeating() const noexcept { return m_repeating != 0; }

private:
    int32_t m_direction = 0;
    int32_t m_pressed = 0;
    int32_t m_hovered = 0;
    int32_t m_repeating = 0;
};

class ZTNumberEditView : public ZTView {
public:
    // The layout and the identifiers of its parts.
    enum : uint32_t {
        kLayoutId = 0x40001,
        kRootId = 0x40002,
        kDisplayId = 0x40003,
        kDecrementId = 0x40004,
        kIncrementId = 0x40006,
        kSliderId = 0x40008,
        kClearId = 0x40009,
        kBackspaceId = 0x4000B,
        kPointId = 0x40023,
        kMinusId = 0x40025,
    };
    static constexpr int32_t kSliderMaximum = 100000;

    ZTNumberEditView();
    ~ZTNumberEditView() override;
    static std::shared_ptr<ZTNumberEditView> Create();

    void SetFrame(const SRect& frame) override;
    void OnCreated() override;

    virtual uint32_t HandleKeypadNotification(ZTEvent& event);
    virtual uint32_t HandleSliderNotification(ZTEvent& event);

    void Increment();
    void Decrement();
    void Clear();
    void Backspace();
    void TypeCharacter(char16_t c);
    void SyncSlider();
    void TakeValueFromSlider();
    void AnnounceValue();

    const std::shared_ptr<ZTEditBox>& GetEditBox() const noexcept { return m_editBox; }
    const std::shared_ptr<ZTSliderBar>& GetSlider() const noexcept { return m_slider; }
    bool IsFresh() const noexcept { return m_fresh != 0; }
    const std::map<uint32_t, SRect>& GetLayoutFrames() const noexcept { return m_layoutFrames; }

    // Accessors: given a view other than a panel, they do nothing and return false.
    static bool SetNumberType(const std::shared_ptr<ZTView>& view, int32_t kind);
    static bool SetMinimum(const std::shared_ptr<ZTView>& view, const ZTRational& value);
    static bool SetMaximum(const std::shared_ptr<ZTView>& view, const ZTRational& value);
    static bool SetValue(const std::shared_ptr<ZTView>& view, const ZTRational& value);
    static bool SetValueAndNotify(const std::shared_ptr<ZTView>& view, const ZTRational& value);
    // False for text that is not a valid number.
    static bool GetValue(const std::shared_ptr<ZTView>& view, ZTRational& out);
    static bool SetDefaultValue(const std::shared_ptr<ZTView>& view, const ZTRational& value);
    static bool GetDefaultValue(const std::shared_ptr<ZTView>& view, ZTRational& out);

private:
    // The displayed number, or the default value if the text is not a valid number.
    ZTRational CurrentValue() const;
    // Steps by one toward the limit, shown as an undoable replacement.
    void StepBy(int64_t direction);
    void PlaceArrow(const std::shared_ptr<ZTView>& root, uint32_t placeholderId, int32_t direction);

    std::map<uint32_t, SRect> m_layoutFrames;
    std::shared_ptr<ZTEditBox> m_editBox;
    std::shared_ptr<ZTSliderBar> m_slider;
    int32_t m_fresh = 1;
    ZTRational m_defaultValue{0};
};

} // namespace Zantor

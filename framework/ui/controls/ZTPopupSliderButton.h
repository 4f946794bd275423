#pragma once
// A small button next to a number field that pops up a vertical slider: a click opens it at the
// release point, a press held for half a second opens it at the press point already dragging, and a touch
// press opens the number-entry panel instead. The button keeps only a copy of the range and value it offers;
// what the popups report is passed on as the button's own notifications and value-popup events.
#include <cstdint>
#include <memory>

#include <boost/rational.hpp>

#include "framework/app/ZTEventSignalFwd.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/color/ZTPopupSliderView.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

extern ZTIdentifier kNotifyPopupSliderOpening;
extern ZTIdentifier kNotifyPopupSliderClosed;
// The slider popup's own value notification and its value, forwarded by the button.
inline ZTIdentifier& kNotifyPopupSliderValue = ZTPopupSliderView::ValueChangingId;
inline ZTIdentifier& kParamPopupSliderValue = ZTPopupSliderView::ValueKey;
extern ZTIdentifier kTimerPopupSliderHold;

// The number-entry exchange: prepared before the popup opens, a value for each entry, finished after.
extern ZTIdentifier kEventValuePopup;
extern ZTIdentifier kValuePopupPrepare;
extern ZTIdentifier kValuePopupValue;
extern ZTIdentifier kValuePopupFinished;
extern ZTIdentifier kParamValuePopupValue;

void SetValuePopupValue(ZTEvent& event, const ZTRational& value);
bool GetValuePopupValue(const ZTEvent& event, ZTRational& out);

class ZTPopupSliderButton : public ZTView {
public:
    static constexpr int32_t kHoldMs = 500;
    // Farther than this on either axis from the press, the hold no longer opens the popup.
    static constexpr int32_t kHoldSlack = 5;

    ZTPopupSliderButton();
    ~ZTPopupSliderButton() override;
    static std::shared_ptr<ZTPopupSliderButton> Create();
    static const char* GetClassName() noexcept { return "ZTPopupSliderButton"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleTimer(ZTEvent& event) override;

    // Passes a popup's notification on as the button's own, and its value-popup events to the button.
    uint32_t ForwardPopupEvent(ZTEvent& event);

    static bool SetMinimum(const std::shared_ptr<ZTView>& view, int32_t value);
    static bool SetMaximum(const std::shared_ptr<ZTView>& view, int32_t value);
    static bool SetValue(const std::shared_ptr<ZTView>& view, int32_t value);
    static bool SetRationalMinimum(const std::shared_ptr<ZTView>& view, const ZTRational& value);
    static bool SetRationalMaximum(const std::shared_ptr<ZTView>& view, const ZTRational& value);
    static bool SetRationalValue(const std::shared_ptr<ZTView>& view, const ZTRational& value);
    static bool SetInputKind(const std::shared_ptr<ZTView>& view, int32_t kind);

    bool IsPressed() const noexcept { return m_pressed != 0; }
    bool IsHovered() const noexcept { return m_hover != 0; }
    int32_t GetMinimum() const noexcept { return m_minimum; }
    int32_t GetMaximum() const noexcept { return m_maximum; }
    int32_t GetValue() const noexcept { return m_value; }
    int32_t GetPageStep() const noexcept { return m_pageStep; }
    int32_t GetStep() const noexcept { return m_step; }

private:
    void OpenSlider(const SPoint& viewPoint, int32_t mode);
    void OpenNumberEntry(const SPoint& viewPoint);
    void DispatchValuePopup(uint32_t senderId);
    ZTEventSlot MakeForwarder();

    int32_t m_pressed = 0;
    int32_t m_touchPress = 0;
    int32_t m_hover = 0;
    SPoint m_pressPoint{0, 0};
    int32_t m_maximum = 0;
    int32_t m_minimum = 0;
    int32_t m_value = 0;
    int32_t m_pageStep = 10;
    int32_t m_step = 1;
    ZTRational m_rationalMaximum{0};
    ZTRational m_rationalMinimum{0};
    ZTRational m_rationalValue{0};
    int32_t m_inputKind = 0;
};

} // namespace Zantor

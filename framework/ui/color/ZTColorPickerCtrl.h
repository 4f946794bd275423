#pragma once
// The colour picker view: a slider and a two-dimensional area whose kind follows the mode. Everything
// about colours, geometry and drawing is its Impl's; the view turns input into calls on it.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTColor.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTColorSet;
class ZTCursor;

class ZTColorPickerCtrl : public ZTView {
public:
    class Impl;

    static ZTIdentifier ColorChangedId;
    static ZTIdentifier AreaCursorId;
    // The cursor over a colour area, registered under AreaCursorId on first use.
    static std::shared_ptr<ZTCursor> GetAreaCursor();

    static std::shared_ptr<ZTColorPickerCtrl> Create();
    ZTColorPickerCtrl();
    ~ZTColorPickerCtrl() override;

    void SetFrame(const SRect& frame) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleMouseWheel(ZTEvent& event) override;
    uint32_t HandlePanGesture(ZTEvent& event) override;
    uint32_t HandleBackingPropertyChange(ZTEvent& event) override;

    // Switches kinds when the mode needs another, keeping the colour through the old mode's model.
    void SetMode(int32_t mode);
    std::shared_ptr<Impl> GetImpl() const { return m_impl; }

private:
    void Relayout();
    void ApplyCursor(int32_t part);

    std::shared_ptr<Impl> m_impl;
};

std::shared_ptr<ZTColorPickerCtrl> CastToColorPicker(const std::shared_ptr<ZTView>& view);
std::shared_ptr<ZTColorPickerCtrl::Impl> GetColorPickerImpl(const std::shared_ptr<ZTView>& view);
// Neutral answers (mode 0, black, all zero) for a view that is no picker; the setters send no notice.
int32_t GetColorPickerMode(const std::shared_ptr<ZTView>& view);
ZTRGBColor GetColorPickerRGBColor(const std::shared_ptr<ZTView>& view);
ZTHSVColor GetColorPickerHSVColor(const std::shared_ptr<ZTView>& view);
ZTHLSColor GetColorPickerHLSColor(const std::shared_ptr<ZTView>& view);
void SetColorPickerRGBColor(const std::shared_ptr<ZTView>& view, const ZTRGBColor& color);
void SetColorPickerHSVColor(const std::shared_ptr<ZTView>& view, const ZTHSVColor& color);
void SetColorPickerHLSColor(const std::shared_ptr<ZTView>& view, const ZTHLSColor& color);
void SetColorPickerColorSet(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTColorSet>& set);
void SetColorPickerMode(const std::shared_ptr<ZTView>& view, int32_t mode);
bool CallColorPicker(const std::shared_ptr<ZTView>& view, void (ZTColorPickerCtrl::*member)(int32_t), int32_t argument);

} // namespace Zantor

#pragma once
// One border piece of a window that draws its own frame: it paints its side of the border ring and
// answers hit tests with the window hit codes, from which the window tells the platform where the user
// may move or resize it. The title bar answers the same codes.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTColor.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

// Window hit codes: zones of the window border ("arm" zones are the parts of a corner along one side).
extern ZTIdentifier HitCaption;
extern ZTIdentifier HitTopEdge;
extern ZTIdentifier HitTopLeftCorner;
extern ZTIdentifier HitTopLeftTopArm;
extern ZTIdentifier HitTopLeftSideArm;
extern ZTIdentifier HitTopRightCorner;
extern ZTIdentifier HitTopRightTopArm;
extern ZTIdentifier HitTopRightSideArm;
extern ZTIdentifier HitLeftEdge;
extern ZTIdentifier HitRightEdge;
extern ZTIdentifier HitBottomEdge;
extern ZTIdentifier HitBottomLeftCorner;
extern ZTIdentifier HitBottomLeftBottomArm;
extern ZTIdentifier HitBottomLeftSideArm;
extern ZTIdentifier HitBottomRightCorner;
extern ZTIdentifier HitBottomRightBottomArm;
extern ZTIdentifier HitBottomRightSideArm;

// The inactive shades of the chrome's two colours, as the frame and the title bar both draw them.
void GetChromeColors(const ZTEvent& drawEvent, int32_t first, int32_t second, ZTRGBColor& outFirst,
                     ZTRGBColor& outSecond);

class ZTWindowFrame : public ZTView {
public:
    // Modes: 1 fixed, 2 resizable. Sides: 1 left, 2 top, 3 right, 4 bottom. Corner modes: 1 none, 2 the
    // start (top or left end), 3 the end, 4 both.
    ZTWindowFrame(int32_t mode, int32_t side, int32_t cornerMode);
    ~ZTWindowFrame() override;
    static std::shared_ptr<ZTWindowFrame> Create(int32_t mode, int32_t side, int32_t cornerMode);

    void GetClassName(ZTString& out) const override;
    bool HitTest(int32_t& code, const SPoint& point) override;
    void OnCreated() override;
    uint32_t Draw(ZTEvent& event) override;

    int32_t GetMode() const noexcept { return m_mode; }
    int32_t GetSide() const noexcept { return m_side; }
    int32_t GetCornerMode() const noexcept { return m_cornerMode; }
    void SetThickness(int32_t thickness) noexcept { m_thickness = thickness; }
    int32_t GetThickness() const noexcept { return m_thickness; }
    void SetTitleHeight(int32_t height) noexcept { m_titleHeight = height; }
    int32_t GetTitleHeight() const noexcept { return m_titleHeight; }

private:
    int32_t m_mode;
    int32_t m_side;
    int32_t m_cornerMode;
    int32_t m_thickness = 0;
    int32_t m_titleHeight = 0;
};

// Store the value when the view is a frame piece (1), else do nothing (0); neither redraws.
int32_t SetThickness(const std::shared_ptr<ZTView>& view, int32_t thickness);
int32_t SetTitleHeight(const std::shared_ptr<ZTView>& view, int32_t height);

} // namespace Zantor

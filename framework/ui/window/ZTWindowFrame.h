#pragma once
// A border view of a window that draws its own frame: its kind (1 fixed, 2 resizable), its side (1 left,
// 2 top, 3 right, 4 bottom), its thickness and the title bar height it treats as top resize edge.
#include <cstdint>
#include <memory>

#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTWindowFrame : public ZTView {
public:
    ZTWindowFrame(int32_t kind, int32_t side, int32_t value);
    static std::shared_ptr<ZTWindowFrame> Create(int32_t kind, int32_t side, int32_t value);

    void GetClassName(ZTString& out) const override;
    int32_t GetKind() const noexcept { return m_kind; }
    int32_t GetSide() const noexcept { return m_side; }
    int32_t GetValue() const noexcept { return m_value; }
    void SetThickness(int32_t thickness) noexcept { m_thickness = thickness; }
    int32_t GetThickness() const noexcept { return m_thickness; }
    void SetTitleBarHeight(int32_t height) noexcept { m_titleBarHeight = height; }
    int32_t GetTitleBarHeight() const noexcept { return m_titleBarHeight; }

private:
    int32_t m_kind;
    int32_t m_side;
    int32_t m_value;
    int32_t m_thickness = 0;
    int32_t m_titleBarHeight = 0;
};

} // namespace Zantor

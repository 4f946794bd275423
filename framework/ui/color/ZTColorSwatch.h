#pragma once
// The picker kind of mode 18: a colour set as a grid of cells with an overview bar that scrolls it.
#include "framework/ui/color/ZTColorPickerImpl.h"

namespace Zantor {

struct SRectF;

class ZTColorSwatch : public ZTColorPickerCtrl::Impl {
public:
    static std::shared_ptr<ZTColorSwatch> Create(ZTColorPickerCtrl* owner);
    explicit ZTColorSwatch(ZTColorPickerCtrl* owner);
    ~ZTColorSwatch() override;

    // The overview bar V and the grid G.
    void GetLayout(SRectF& bar, SRectF& grid);
    void GetCellSize(float& width, float& height);
    // Columns and rows; zero columns (a grid narrower than one cell) give zero rows.
    void GetGridSize(int32_t& columns, int32_t& rows);
    void GetContentSize(float& width, float& height);
    float GetScrollOffset();
    float GetSelectedColumn() const noexcept { return m_selectedColumn; }
    float GetSelectedRow() const noexcept { return m_selectedRow; }
    int32_t GetHoveredEntry() const noexcept { return m_hovered; }
    const std::shared_ptr<ZTColorSet>& GetColorSet() const noexcept { return m_set; }

    float GetSliderPosition() override { return m_scroll; }
    float GetSliderLength() override;
    SliderPart HitTest(const SPointF& p) override;
    SliderPart HitTestAt(const SPoint& viewPoint, double scale) override;
    void SetColorSet(const std::shared_ptr<ZTColorSet>& set) override;
    bool IsModeSupported(int32_t mode) override { return mode == 18; }
    std::vector<SPointF> GetSliderMarkerPolygon() override;
    void SetValueFromPoint(const SPointF& p, SliderPart part, bool reRender) override;
    SPointF GetMarkerPosition(SliderPart part) override;
    SPointF GetSliderPoint(float value) override;
    float GetSliderValue(const SPointF& p) override;
    SPointF GetAreaPoint(const SPointF& cell) override;
    SPointF GetAreaValues(const SPointF& p) override;
    void DragArea(const SPointF& p, bool begin) override;
    void RenderSlider() override;
    void RenderArea() override;
    void DrawAreaMarker(ZTGraphicContext& gc) override;

private:
    float m_scroll = 0;
    float m_selectedColumn = -1;
    float m_selectedRow = -1;
    float m_cellWidth = 22;
    float m_cellHeight = 22;
    std::shared_ptr<ZTColorSet> m_set;
    float m_panStart = 0;
    int32_t m_hovered = -1;
};

} // namespace Zantor

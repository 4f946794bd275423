#pragma once
// The dark rim watercolour leaves where the colour stops: stroke pixels near the stroke's boundary get
// extra alpha, most at the boundary and fading inward, and may be darkened; the rim can be rendered into
// an 8-bit edge layer and blurred so that it spreads a little outside the stroke. One per draw unit; the
// compositor asks it pixel by pixel. No lock.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreen;
class ZTVOffscreenAccessor;

class ZTBrushWaterEdge {
public:
    ZTBrushWaterEdge();
    virtual ~ZTBrushWaterEdge();

    void SetParameters(double radius, double alphaPower, double valuePower, double blur);
    void SetEnabled(int32_t flag);
    void Reset();
    // The amount map is 16-bit 1.15 (0 outside the stroke); the colour image and the edge layer may be null.
    void SetImages(const std::shared_ptr<ZTVOffscreen>& amount, const std::shared_ptr<ZTVOffscreen>& color,
                   const std::shared_ptr<ZTVOffscreen>& edge, const SRect& limit);

    // The blurred rim of a rectangle; grows it and answers by how much (0 without blur).
    int32_t Apply(SRect& rect);
    void BeginRect(const SRect& rect);
    // Channels at full scale of the depth (1, 2 or 4 bytes); alpha in 1.15.
    void ApplyToColorPixel(int32_t x, int32_t y, uint32_t& red, uint32_t& green, uint32_t& blue, int32_t& alpha,
                           int32_t bytes);
    void ApplyToGrayPixel(int32_t x, int32_t y, uint32_t& channel, int32_t& alpha, int32_t bytes);
    void ApplyToAlpha(int32_t x, int32_t y, int32_t& alpha);
    void EndRect();

    // The distance from (x, y) to the nearest empty pixel of the window and the largest amount in it;
    // false when there is none within the reach. Inside the rectangle begun (or rendered) the answers come
    // from its distance field; elsewhere pixels of one row asked left to right slide the window.
    bool EdgeDistance(int32_t x, int32_t y, double& distance, int32_t& largest);
    // The rim a stroke pixel gets, in 1.15 units; false when it gets none.
    bool RimValue(int32_t x, int32_t y, double& e);

    bool IsEnabled() const { return m_enabled != 0; }
    int32_t GetRadius() const { return m_R; }
    int32_t GetValueReduction() const { return m_valueReduction; }

private:
    void ScanColumn(int32_t x, int32_t y, int32_t& distance, uint16_t& largest);
    void RenderEdgeAlpha(const SRect& rect);
    void RenderEdgeAlphaAndColor(ZTVOffscreen& color, const SRect& rect);
    void RenderEdge(const SRect& rect, ZTVOffscreen* color);
    void MarkCoverage(const SRect& rect);
    uint16_t Amount(int32_t x, int32_t y);
    // The edge layer's alpha and the address of its colour at (x, y); 0 where it has no data.
    int32_t EdgeAlpha(int32_t x, int32_t y, const uint8_t** color);
    void ClearQueues();
    // Within one call area the amount map does not change, so the distances and maxima of the whole area
    // are taken at once, at a cost that does not follow the radius.
    void ArmField(const SRect& area);
    void BuildField();
    // Steps shared by the colour and gray pixels: the rim's alpha added, its share of the new alpha, and the
    // rim's colour from the edge layer when it has one.
    bool AddRim(int32_t x, int32_t y, int32_t& alpha, double& share, const uint8_t*& rim);

    std::unique_ptr<ZTVOffscreenAccessor> m_map;
    std::unique_ptr<ZTVOffscreenAccessor> m_edgeAccessor;
    int32_t m_enabled = 0;
    double m_reach = 0;
    int32_t m_R = 0;
    double m_innerSlope = 0;
    double m_rimStrength = 0;
    int32_t m_valueReduction = 0;
    SRect m_limit{0, 0, 0, 0};
    int32_t m_blurOn = 0;
    double m_blur = 0;
    int32_t m_colorFlag = 0;
    std::shared_ptr<ZTVOffscreen> m_edge;
    std::shared_ptr<ZTVOffscreen> m_color;
    std::shared_ptr<ZTVOffscreen> m_amount;
    std::deque<int32_t> m_distances;
    std::deque<uint16_t> m_maxima;
    int32_t m_lastX = 0, m_lastY = 0;
    int32_t m_windowFlag = 0;
    SRect m_fieldArea{0, 0, 0, 0};
    bool m_fieldArmed = false;
    bool m_fieldBuilt = false;
    std::vector<uint32_t> m_fieldSquares;
    std::vector<uint16_t> m_fieldLargest;
};

} // namespace Zantor

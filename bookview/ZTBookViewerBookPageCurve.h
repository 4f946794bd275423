#pragma once
// The cross-section of one bendable sheet of the 3D book (a cover, a page, the top sheet of a page block):
// a cubic curve in the x-y plane sampled into at most 100 points with a unit normal and a texture
// coordinate (u in x: 0 at the spine end, 1 at the free edge) each. A build is skipped when its arguments
// equal the last ones. Single precision throughout, in the order of the formulas.
#include <array>
#include <cstdint>
#include <vector>

#include "bookview/BookViewerGeometry.h"

namespace Zantor {

class ZTBookViewerBookPageCurve {
public:
    static constexpr int32_t kSamples = 100;
    static constexpr int32_t kHinged = 0;
    static constexpr int32_t kHingedBack = 1;
    static constexpr int32_t kTurning = 2;

    ZTBookViewerBookPageCurve();
    virtual ~ZTBookViewerBookPageCurve();

    // Kinds 0 and 1: hinge is the distance of the sheet's spine end from x = 0, turn the opening (0
    // upright, 1 flat). Any other kind: hinge is the paper on the positive side, turn the position from -1
    // to 1. A width that is not positive gives no points. Always true.
    bool Build(int32_t kind, float width, float total, float hinge, float turn, const SBookViewerVector3& offset,
               int32_t mirror, int32_t ease);
    const std::vector<SBookViewerVector3>& Positions() const noexcept { return m_positions; }
    const std::vector<SBookViewerVector3>& Normals() const noexcept { return m_normals; }
    const std::vector<SBookViewerVector3>& TexCoords() const noexcept { return m_texcoords; }
    // The key as constructed, the arrays emptied (their storage kept).
    void Reset();

    float GetLiftLimit() const noexcept { return m_liftLimit; }
    // The rest curve's control points as x, y pairs.
    const std::array<float, 8>& GetRestCurve() const noexcept { return m_rest; }

private:
    struct SPoint2 {
        float x, y;
    };
    using ControlPoints = std::array<SPoint2, 4>;

    void SetRestCurve(float width);
    int32_t Sample(const ControlPoints& p, float thickness);
    int32_t BuildHinged(float hinge, float turn, int32_t mirror);
    int32_t BuildHingedBack(float hinge, float turn, int32_t mirror);
    int32_t BuildTurning(float total, float nearSide, float position, int32_t ease);
    SPoint2 Rest(int i) const { return {m_rest[size_t(2 * i)], m_rest[size_t(2 * i + 1)]}; }

    float m_width = 0;
    float m_total = 0;
    float m_hinge = 0;
    float m_turn = 0;
    SBookViewerVector3 m_offset;
    int32_t m_kind = 0;
    int32_t m_mirror = 0;
    int32_t m_ease = 1;
    std::vector<SBookViewerVector3> m_positions;
    std::vector<SBookViewerVector3> m_normals;
    std::vector<SBookViewerVector3> m_texcoords;
    std::array<float, 8> m_rest{};
    float m_restWidth = 0;
    float m_liftLimit = 0;
};

} // namespace Zantor

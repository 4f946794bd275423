#pragma once
// Line extraction from the coverage of a layer image: directional 3 x 3 kernels over the alpha, a solid
// area step and thickening or thinning, into an alpha-only line image. Large rectangles are cut into up
// to four pieces that run in parallel on copies of the images.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreen;

struct SLineKernel {
    int32_t weights[9];
    int32_t divisor;
};

struct SLineKernelSettings {
    std::shared_ptr<ZTVOffscreen> target;
    std::shared_ptr<ZTVOffscreen> source;
    SRect rect{0, 0, 0, 0};
    // Responses and thicknesses are divided by 2 to this power (0 to 31).
    int32_t reduction = 0;
    // In the caller's order: rising to the right, downwards, to the left, upwards.
    int32_t enable[4] = {0, 0, 0, 0};
    int32_t threshold = 0;
    int32_t areaFlag = 0;
    // Full-scale channel value; its high byte is the coverage a solid area needs.
    uint32_t areaLevel = 0;
    int32_t thickness = 0;
};

struct SLineEdgeSettings {
    std::shared_ptr<ZTVOffscreen> target;
    std::shared_ptr<ZTVOffscreen> source;
    SRect rect{0, 0, 0, 0};
    int32_t reduction = 0;
    // Shares of the magnitudes: 0..1.
    double lowRatio = 0;
    double highRatio = 0;
    int32_t passThrough = 0;
    int32_t areaFlag = 0;
    uint32_t areaLevel = 0;
    int32_t postPass = 0;
    int32_t thickness = 0;
};

// The edge-following steps over one work area of w x h pixels, outside the image's own objects.
struct SLineEdgeWork {
    int32_t w = 0, h = 0;
    // Coverage, then the suppression result (128 candidate, 0 none; the outer ring keeps the coverage).
    std::vector<uint8_t> i0;
    std::vector<int32_t> gx, gy, m;

    void ComputeGradients();
    void ComputeMagnitude();
    void SuppressNonMaxima();
    // i1 becomes 255 where it differs from the candidates and 0 where it equals them: after the hysteresis,
    // exactly the accepted edges.
    void MarkDifferences(std::vector<uint8_t>& i1) const;
};

class ZT2DLT {
public:
    ZT2DLT();
    virtual ~ZT2DLT();

    // 1 when done or refused by the planning; a piece run directly gives its own result.
    int32_t ExtractLinesByKernels(const SLineKernelSettings& settings);
    // 0 when a work image cannot be made.
    int32_t RunKernelPiece(const std::shared_ptr<ZTVOffscreen>& target, const std::shared_ptr<ZTVOffscreen>& source,
                           const SRect& rect, int32_t reduction, const int32_t enable[4], int32_t threshold,
                           int32_t areaFlag, uint32_t areaLevel, int32_t thickness);

    // Builds the magnitude histogram over the whole source, a strip of rows at a time. Returns 1.
    int32_t PrepareEdgeHistogram(const std::shared_ptr<ZTVOffscreen>& source, double lowRatio, double highRatio,
                                 int32_t passThrough);
    int32_t ExtractEdges(const SLineEdgeSettings& settings);
    // work: the working rectangle; out: where the result lands (work less the margin).
    int32_t RunEdgePiece(int32_t histogramMode, const std::shared_ptr<ZTVOffscreen>& target,
                         const std::shared_ptr<ZTVOffscreen>& source, const SRect& work, int32_t reduction,
                         const SRect& out, double lowRatio, double highRatio, int32_t passThrough, int32_t areaFlag,
                         uint32_t areaLevel, int32_t postPass, int32_t thickness);
    // The two thresholds the histogram gives.
    void EdgeThresholds(double lowRatio, double highRatio, int32_t& low, int32_t& high) const;
    bool IsHistogramValid() const { return m_histogramValid != 0; }
    const std::vector<uint32_t>& GetHistogram() const { return m_histogram; }
    void InvalidateHistogram() { m_histogramValid = 0; }

    // Kernels 1 to 4: rising downwards, upwards, to the right, to the left.
    static const SLineKernel& Kernel(int32_t pass);
    // padded is (w + 2) x (h + 2); out (w x h) keeps the larger of its value and each response above the
    // threshold.
    static void ApplyKernelPass(const SLineKernel& kernel, const uint8_t* padded, int32_t w, int32_t h,
                                int32_t threshold, int32_t reduction, uint8_t* out);
    // Grows (t > 0) or thins (t < 0) the alpha-only image by |t| / 2^s pixels, one direction per pass.
    static void ApplyThickness(const std::shared_ptr<ZTVOffscreen>& image, int32_t thickness, int32_t reduction);

private:
    // i1 starts as the candidates; afterwards 0 on accepted edges.
    void TraceHysteresis(int32_t histogramMode, std::vector<uint8_t>& i1, const SLineEdgeWork& work, double lowRatio,
                         double highRatio);
    void CountCandidates(const SLineEdgeWork& work, int32_t firstRow, int32_t endRow);
    // From an accepted pixel (already 255), every 8-connected candidate above low joins, depth first.
    static void FollowEdges(std::vector<uint8_t>& i1, const SLineEdgeWork& work, int32_t x, int32_t y, int32_t low);

    std::vector<uint32_t> m_histogram = std::vector<uint32_t>(32768, 0);
    int32_t m_histogramValid = 0;
};

// Writes the line image's alpha into the grey target over the rectangle, its colour white there, then the
// overlay (when given) over it.
void ComposeLineImage(const std::shared_ptr<ZTVOffscreen>& target, const std::shared_ptr<ZTVOffscreen>& overlay,
                      const std::shared_ptr<ZTVOffscreen>& lines, const SRect& rect);

} // namespace Zantor

#pragma once
// The colour under the dabs of a stroke, gathered by the span kernels and handed out averaged as the
// pick-up colour of colour-mixing brushes; consecutive averages are linked so that colour is dragged
// along the stroke. One per draw unit, used by one thread at a time.
#include <cstdint>

namespace Zantor {

class ZTBrushColorAverage {
public:
    virtual ~ZTBrushColorAverage();

    void Reset();
    // 0 when nothing was gathered (nothing changes then); else 1 and full-scale 32-bit values.
    int32_t TakeAverage(double colorExtension, int32_t channelOrder, uint32_t& alpha, uint32_t& red, uint32_t& green,
                        uint32_t& blue);

    // Added to by the span kernels over 16-bit samples; a gray image's channel goes into the green sum.
    uint64_t sumAlpha = 0;
    uint64_t sumRed = 0;
    uint64_t sumGreen = 0;
    uint64_t sumBlue = 0;
    uint32_t count = 0;

private:
    int32_t m_first = 1;
    uint32_t m_alpha = 0, m_red = 0, m_green = 0, m_blue = 0;
};

} // namespace Zantor

/*
 * Turns the sums the span kernels collect into one averaged colour and links it to the earlier
 * ones. Each successful TakeAverage empties the sums, so the next covers only samples added since;
 * after Reset the first average is taken unmixed.
 */
#include "framework/document/brush/ZTBrushColorAverage.h"

#include <algorithm>

#include "framework/document/brush/BrushFixedPoint.h"

namespace Zantor {

ZTBrushColorAverage::~ZTBrushColorAverage() = default;

void ZTBrushColorAverage::Reset() {
    m_first = 1;
    sumAlpha = sumRed = sumGreen = sumBlue = 0;
    count = 0;
}

int32_t ZTBrushColorAverage::TakeAverage(double c, int32_t order, uint32_t& alpha, uint32_t& red, uint32_t& green,
                                         uint32_t& blue) {
    if (count == 0) return 0;
    const uint32_t a = uint32_t(sumAlpha * 65537 / count);
    uint32_t r = 0xFFFFFFFF, g = 0xFFFFFFFF, b = 0xFFFFFFFF;
    if (sumAlpha != 0 && order != 1) {
        // Dividing by the alpha sum undoes the alpha weight, and 65537 widens 16 bits to 32: 65535
        // becomes 0xFFFFFFFF. Dividing first keeps large sums from overflowing the product.
        g = uint32_t(sumGreen / sumAlpha * 65537);
        if (order & 0x20) {
            r = uint32_t(sumRed / sumAlpha * 65537);
            b = uint32_t(sumBlue / sumAlpha * 65537);
        } else {
            r = b = g;
        }
    }
    sumAlpha = sumRed = sumGreen = sumBlue = 0;
    count = 0;
    if (m_first) {
        m_first = 0;
        m_alpha = a;
        m_red = r;
        m_green = g;
        m_blue = b;
    } else {
        // The weight of the fresh average: c = 0.05 gives 0.5 and c = 0.45 gives 0.1, so a larger
        // c drags old colour further.
        const double k = c == 0 ? 1.0 : 0.05 / (c + 0.05);
        auto mix = [k](uint32_t old, uint32_t fresh) {
            return uint32_t(std::clamp<int64_t>(BrushTruncToInt64((1 - k) * double(old) + k * double(fresh)), 0, 0xFFFFFFFF));
        };
        // A side whose alpha is 0 brings no colour: only alpha is mixed and the other side's
        // colour stands.
        if (m_alpha != 0 && a != 0) {
            m_alpha = mix(m_alpha, a);
            m_red = mix(m_red, r);
            m_green = mix(m_green, g);
            m_blue = mix(m_blue, b);
        } else if (m_alpha != 0) {
            m_alpha = mix(m_alpha, 0);
        } else {
            m_alpha = mix(0, a);
            m_red = r;
            m_green = g;
            m_blue = b;
        }
    }
    alpha = m_alpha;
    red = m_red;
    green = m_green;
    blue = m_blue;
    return 1;
}

} // namespace Zantor

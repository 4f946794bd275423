/*
 * Builds a square table of fall-off values for a hardness and maps pixels onto it with integers
 * that carry 8 fractional bits. SetHardness selects, restores or builds the table; Place then
 * fixes the centre and radius of a dab. For each row a SetRow call stores m_row, and the lookups
 * combine it with the column. The circular and elliptic calls keep different things in m_row, so
 * each lookup needs the row call of its own kind.
 */
#include "framework/document/brush/ZTBrushHardnessEffect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/document/brush/BrushFixedPoint.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
// Scales beyond these would let the per-pixel products leave 64 bits; no dab that small draws a pixel.
constexpr int64_t kMaxScale = int64_t(1) << 31;
// With a positive radius, scale times a 32-bit coordinate stays within 2^62 in size, and
// subtracting a centre term of at most 2^62 still fits in 64 bits.
constexpr int64_t kMaxScaled = int64_t(1) << 62;
} // namespace

ZTBrushHardnessEffect::ZTBrushHardnessEffect(int32_t shift)
    : m_side(1 << std::clamp(shift, 0, 30)), m_shift(std::clamp(shift, 0, 30)) {}

ZTBrushHardnessEffect::~ZTBrushHardnessEffect() = default;

void ZTBrushHardnessEffect::SetHardness(double hardness, int32_t kind) {
    // Written as a negation so that NaN, which fails every comparison, also lands here. The table
    // and m_tableHardness stay as they are, so going back to the earlier hardness needs no
    // rebuild.
    if (!(hardness < 0.99999999)) {
        m_hardness = 1.0;
        return;
    }
    kind = kind ? kUnclamped : kClamped;
    if (kind == m_kind && HasTable() && std::fabs(hardness - m_tableHardness) <= 1e-8) {
        m_hardness = m_tableHardness;
        return;
    }
    // The current table goes to the recent ones; one of those may be the table asked for.
    if (HasTable()) {
        SCached current{m_tableHardness, m_kind, {}, {}};
        // Swapping moves the entries without copying and leaves both member tables empty. Hence
        // HasTable is false if a later step throws, and the next call tries again.
        current.clamped.swap(m_clamped);
        current.unclamped.swap(m_unclamped);
        if (m_cache.size() >= kCacheSize) m_cache.erase(m_cache.begin());
        m_cache.push_back(std::move(current));
    }
    m_hardness = m_tableHardness = hardness;
    m_kind = kind;
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->kind != kind || std::fabs(it->hardness - hardness) > 1e-8) continue;
        // Takes the exact hardness the table was built for, so that small differences do not add
        // up over repeated reuse.
        m_hardness = m_tableHardness = it->hardness;
        m_clamped.swap(it->clamped);
        m_unclamped.swap(it->unclamped);
        m_cache.erase(it);
        return;
    }
    // A table this large is not asked for by any brush; refused like a failed allocation.
    const size_t n = size_t(m_side) * size_t(m_side);
    if (n > (size_t(1) << 26)) throw ZTException(400, "", 0, "");
    try {
        m_clamped.clear();
        m_unclamped.clear();
        if (kind) m_unclamped.resize(n);
        else m_clamped.resize(n);
    } catch (const std::bad_alloc&) {
        throw ZTException(400, "", 0, "");
    }
    Fill();
}

bool ZTBrushHardnessEffect::HasTable() const { return m_kind ? !m_unclamped.empty() : !m_clamped.empty(); }

void ZTBrushHardnessEffect::Fill() {
    // Inner edge of the ramp as a fraction of the radius. Hardness 0.5 gives 0.35. Since
    // SetHardness lets only values below 0.99999999 through, 1 - a stays above zero for the
    // divisions below.
    const double a = 1.3 * m_hardness - 0.3;
    const double N2 = double(m_side) * double(m_side);
    if (m_kind == kClamped) {
        // Squared so that the full-strength core is found without a square root. When a is not
        // positive there is no core, and even the centre lies on the ramp: hardness 0 gives about
        // 0.89 of 0x8000 there.
        const double b = a > 0 ? a * a : 0.0;
        uint16_t* out = m_clamped.data();
        for (int32_t j = 0; j < m_side; ++j) {
            for (int32_t k = 0; k < m_side; ++k) {
                // The size limit in SetHardness keeps the side at 8192 or less, so this integer
                // sum cannot overflow.
                const double D = double(j * j + k * k) / N2;
                int32_t v;
                if (D >= 1) {
                    v = 0;
                } else if (D < b) {
                    v = 0x8000;
                } else {
                    const double e = std::sqrt(D);
                    const double f = (e - a) / (1 - a);
                    // Two parabolas that meet halfway along the ramp. With a = 0.35 they join at e
                    // = 0.675, where f is 0.5 and both give 16384.
                    v = e < 1 - (1 - a) / 2 ? BrushTruncToInt32(32768 * (1 - 2 * f * f))
                                            : BrushTruncToInt32(32768 * (2 * (1 - f) * (1 - f)));
                }
                *out++ = uint16_t(std::clamp(v, 0, 0x8000));
            }
        }
        return;
    }
    // Hardness raises the height of the bell instead of widening a core. At 0.5 the centre gets
    // 32768 / 0.65, about 50412. Near hardness 1 the gain exceeds 32 bits, hence the cap below.
    const double g = a > 0 ? 32768 / (1 - a) : 32768.0;
    int32_t* out = m_unclamped.data();
    for (int32_t j = 0; j < m_side; ++j) {
        for (int32_t k = 0; k < m_side; ++k) {
            const double D = double(j * j + k * k) / N2;
            if (D >= 1) {
                *out++ = 0;
                continue;
            }
            const double e = std::sqrt(D);
            const double S = e < 0.5 ? 1 - 2 * e * e : 2 * (1 - e) * (1 - e);
            *out++ = std::max(0, BrushTruncToInt32(std::min(g * S, 2147483647.0)));
        }
    }
}

void ZTBrushHardnessEffect::Place(double centerX, double centerY, double radius) {
    // Table steps per pixel, times 256. With side 1024 and radius 100 this is 2621, so a pixel 50
    // from the centre maps to 131050 >> 8 = 511, about half the side.
    m_scale = std::clamp<int64_t>(BrushRoundToInt64(double(m_side) * 256.0 / radius), -kMaxScale, kMaxScale);
    m_scaledX = std::clamp<int64_t>(BrushRoundToInt64(double(m_scale) * centerX), -kMaxScaled, kMaxScaled);
    m_scaledY = std::clamp<int64_t>(BrushRoundToInt64(double(m_scale) * centerY), -kMaxScaled, kMaxScaled);
}

void ZTBrushHardnessEffect::SetOrientation(double thickness, double sine, double cosine) {
    m_k1 = BrushRoundToInt32(cosine * 256 / thickness);
    m_k2 = BrushRoundToInt32(sine * 256 / thickness);
    m_k3 = BrushRoundToInt32(-sine * 256);
    m_k4 = BrushRoundToInt32(cosine * 256);
}

bool ZTBrushHardnessEffect::SetRowCircular(int32_t y) {
    const int64_t r = (m_scale * y - m_scaledY) >> 8;
    // On false m_row still belongs to an earlier row, so the caller must skip this one.
    if (r >= m_side || r <= -m_side) return false;
    // An offset to the start of the table row: distance 3 with shift 10 gives 3072. The sign can
    // go because the quarter table is symmetric.
    m_row = (r < 0 ? -r : r) << m_shift;
    return true;
}

// Keeps the signed distance, not an offset, because the turn in LookupElliptic needs the sign.
void ZTBrushHardnessEffect::SetRowElliptic(int32_t y) { m_row = (m_scale * y - m_scaledY) >> 8; }

int32_t ZTBrushHardnessEffect::LookupElliptic(int32_t x) const {
    const int64_t q = (m_scale * x - m_scaledX) >> 8;
    // Beyond four sides on either axis no turn brings the pixel back onto the table.
    const int64_t far = int64_t(m_side) * 4;
    if (q >= far || q <= -far || m_row >= far || m_row <= -far) return 0;
    // Turns the pixel into the axes of the ellipse and stretches one of them. With thickness 0.5
    // and no turn, k1 is 512, so a column distance of 600 becomes 1200 and falls outside a side of
    // 1024. The sign is dropped only after the turn.
    int64_t a = m_row * m_k2 + q * m_k1;
    int64_t b = m_row * m_k4 + q * m_k3;
    a = (a < 0 ? -a : a) >> 8;
    b = (b < 0 ? -b : b) >> 8;
    if (a >= m_side || b >= m_side) return 0;
    return Entry(a + (b << m_shift));
}

} // namespace Zantor

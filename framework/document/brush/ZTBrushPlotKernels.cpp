// The span kernels of the dab plot: per row piece of one block, the density of every pixel (coverage or
// tip sample, hardness, selection, texture) and its blend into the stroke mask or the work image.
#include <algorithm>

#include "framework/document/brush/ZTBrushBlur.h"
#include "framework/document/brush/ZTBrushColorAverage.h"
#include "framework/document/brush/ZTBrushHardnessEffect.h"
#include "framework/document/brush/ZTBrushPlot.h"
#include "framework/document/brush/ZTDrawBrushTexture.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// The value 1.0 for coverage, flow, opacity and density. The product of two such values is shifted
// right by 15 to return to the same scale: 0x4000 * 0x4000 >> 15 is 0x2000, half of a half.
constexpr int32_t kFull = 0x8000;

// Layouts of the work image that have a kernel.
enum class EWork { Color, Gray, Alpha, None };

// Bit 0x20 is tested before 0x10, so an order with both bits counts as Color; 33 (0x21) is Color
// too. Without either bit just the exact value 1 has a kernel. In the colour modes None makes
// SpanTargets refuse the span.
EWork WorkKind(int32_t order) {
    if (order & 0x20) return order == 65 ? EWork::None : EWork::Color;
    if (order & 0x10) return EWork::Gray;
    return order == 1 ? EWork::Alpha : EWork::None;
}

// k is the share of a: kFull gives a, 0 gives b, and 0x4000 between 1000 and 2000 gives 1500. The
// products are 64-bit because the sum of two weighted 16-bit values comes close to the int32
// limit.
int32_t Mix15(int32_t k, int32_t a, int32_t b) { return int32_t((int64_t(k) * a + int64_t(kFull - k) * b) >> 15); }

} // namespace

// Without a selection every pixel passes. With one, pixels beyond its bitmap count as unselected,
// so the bounds test has to come before GetPixel.
bool ZTBrushPlot::Selected(int32_t x, int32_t y) const {
    if (!m_selection) return true;
    const int32_t col = x - m_selectionX, row = y - m_selectionY;
    if (col < 0 || row < 0 || col >= m_selection->GetWidth() || row >= m_selection->GetHeight()) return false;
    return m_selection->GetPixel(col, row);
}

// The hardness lookups take just the column, because FillShapeSpan has already set the row in the
// hardness effect; calling this for another row without that step would use the wrong table row.
int32_t ZTBrushPlot::Finish(int32_t d, int32_t x, int32_t y) const {
    int64_t v = d;
    if (m_hardnessOn) {
        const int64_t t = m_elliptic ? m_hardnessEffect->LookupElliptic(x) : m_hardnessEffect->LookupCircular(x);
        // A nonzero table kind keeps the low 32 bits as unsigned. A result of -1 then becomes
        // 4294967295, which without selection or texture ends as INT32_MAX and is cut to kFull in
        // BlendPixel; with kind 0 the same -1 ends as 0.
        v = m_tableKind ? int64_t(uint32_t((v * t) >> 15)) : (v * t) >> 15;
    }
    if (m_selection && !Selected(x, y)) v = 0;
    // A texture modulates what the dab covers; where it covers nothing there is nothing to modulate.
    if (m_textureOn && m_texture && v != 0) v = m_texture->Apply(int32_t(std::min<int64_t>(v, INT32_MAX)), x, y);
    return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX));
}

// Colour is summed weighted by alpha, so nearly transparent pixels hardly tint the average. The
// single gray channel goes into the green sum, and an alpha-only layer adds to the alpha sum
// alone.
void ZTBrushPlot::Gather(const uint16_t* alpha, const uint16_t* color) {
    if (!m_average) return;
    const uint64_t a = alpha[0];
    if (a != 0) {
        m_average->sumAlpha += a;
        const int32_t order = m_work->GetChannelOrder();
        if (order & 0x20) {
            m_average->sumBlue += a * color[0];
            m_average->sumGreen += a * color[1];
            m_average->sumRed += a * color[2];
        } else if (order & 0x10) {
            m_average->sumGreen += a * color[0];
        }
    }
    // Transparent pixels are counted as well, so they lower the mean alpha without touching the
    // colour sums.
    ++m_average->count;
}

void ZTBrushPlot::BlendPixel(int32_t x, int32_t y, int32_t d, uint16_t* mask, uint8_t* alpha, uint8_t* color, bool tip,
                             int32_t tb, int32_t tg, int32_t tr) {
    // Keeps kFull - d from going below zero in the blends that follow, since Finish may return as
    // much as INT32_MAX.
    d = std::min(d, kFull);
    const int32_t O = m_opacity;
    if (!m_colorMode) {
        if (!mask) return;
        int32_t M = *mask;
        // Without maximum the mask moves the fraction d of the way to the opacity and can't pass
        // it: M = 16384, O = 32768 and d = 16384 give 24576, and the next such dab 28672. With
        // maximum, repeated dabs don't build up.
        if (!color) {
            if (m_maximum) M = std::max<int32_t>(M, (d * O) >> 15);
            else if (M < O) M += ((O - M) * d) >> 15;
            *mask = uint16_t(M);
            return;
        }
        // The mask with the colour of each of its pixels, 8 bits a channel.
        const int32_t cn[3] = {tip ? tb : m_color[0], tip ? tg : m_color[1], tip ? tr : m_color[2]};
        // f is the dab's own strength with 30 fraction bits, g the same with 15. Below kFull g
        // would be 0, so the pixel and its colour stay as they are.
        const int64_t f = std::min<int64_t>(int64_t(d) * O, 0x40000000);
        if (f < kFull) return;
        const int32_t g = int32_t(f >> 15);
        if (m_maximum) {
            if (M >= g) return;
            *mask = uint16_t(g);
            for (int32_t i = 0; i < 3; ++i) color[i] = uint8_t(cn[i]);
            return;
        }
        int32_t h;
        // On an untouched or fully covered pixel the new mask equals g, so the branch below
        // replaces the colour outright instead of mixing it with a value that has no weight.
        if (M == 0 || g == kFull) h = g;
        else h = M < O ? M + (((O - M) * d) >> 15) : M;
        *mask = uint16_t(h);
        if (g != h && h != 0) {
            // k is the dab's share of the new mask. With O = 32768, M = 16384 and d = 16384, g is
            // 16384 and h is 24576, so k is 21845 and the dab supplies two thirds of the colour.
            const int64_t k = f / h;
            for (int32_t i = 0; i < 3; ++i)
                color[i] = uint8_t(std::clamp<int64_t>((k * cn[i] - (k - kFull) * color[i] + 0x4000) >> 15, 0, 255));
        } else {
            for (int32_t i = 0; i < 3; ++i) color[i] = uint8_t(cn[i]);
        }
        return;
    }

    auto* A = reinterpret_cast<uint16_t*>(alpha);
    auto* C = reinterpret_cast<uint16_t*>(color);
    const EWork kind = WorkKind(m_work->GetChannelOrder());
    const int32_t channels = kind == EWork::Color ? 3 : kind == EWork::Gray ? 1 : 0;
    const int32_t Ab = m_colorAlpha;
    int32_t target[3] = {m_color[0], m_color[1], m_color[2]};
    int32_t At = Ab;
    int32_t X = Ab;
    if (m_mixingMode) {
        // The smudged sample holds its colour channels first and its alpha right after them, so
        // the alpha index equals the channel count of the work layout.
        const uint16_t* s = m_blur ? m_blur->PixelAt(x, y) : nullptr;
        int32_t Cs[3] = {0, 0, 0}, As;
        if (s) {
            for (int32_t i = 0; i < channels; ++i) Cs[i] = s[i];
            As = s[channels];
        } else {
            // Outside the smudged sample the pixel mixes with itself.
            for (int32_t i = 0; i < channels; ++i) Cs[i] = C[i];
            As = A[0];
        }
        const int32_t kc = m_mixColor, ka = m_mixAlpha;
        const int32_t mixedAlpha = Mix15(ka, Ab, As);
        auto mixed = [&](int32_t i) { return kc >= kFull ? m_color[i] : Mix15(kc, m_color[i], Cs[i]); };
        if (kind == EWork::Alpha) {
            At = mixedAlpha;
        } else if (kind == EWork::Color && !tip) {
            // A transparent sample has no usable colour, so the brush colour stays in target and
            // just the alpha is scaled. With kc or the brush alpha at 0 the last branch takes the
            // sample's colour instead.
            if (As == 0 && ka != 0) {
                At = (ka * Ab) >> 15;
            } else if (Ab != 0 && kc != 0) {
                for (int32_t i = 0; i < 3; ++i) target[i] = mixed(i);
                At = mixedAlpha;
            } else {
                for (int32_t i = 0; i < 3; ++i) target[i] = Cs[i];
                At = As == 0 ? 0 : mixedAlpha;
            }
        } else if (kind == EWork::Color) {
            // A tip dab tests the brush share first. Over a transparent sample with kc = 0 it
            // therefore gets alpha 0, where a generated dab with ka above 0 gets ka times the
            // brush alpha.
            if (Ab != 0 && kc != 0) {
                for (int32_t i = 0; i < 3; ++i) target[i] = (As != 0 && kc < kFull) ? mixed(i) : m_color[i];
                At = mixedAlpha;
            } else {
                for (int32_t i = 0; i < 3; ++i) target[i] = Cs[i];
                At = As == 0 ? 0 : mixedAlpha;
            }
        } else {
            if (Ab != 0 && kc != 0) {
                target[0] = (As == 0 || kc >= kFull) ? m_color[0] : mixed(0);
                At = mixedAlpha;
            } else {
                target[0] = Cs[0];
                At = As == 0 ? 0 : mixedAlpha;
            }
            // Gray weighs the new colour by the mixed alpha; the colour layout keeps the brush
            // alpha in X for that weight.
            X = At;
        }
    } else {
        // Has to run before the writes below, so that the average sees the layer as it was before
        // this dab reached the pixel.
        Gather(A, C);
    }
    const int32_t a = A[0];
    if (channels) {
        if (a != 0) {
            // w is the old colour's share by alpha. With a = 65535, X = 65535 and d = 0x4000 the
            // denominator is 98302 and w is 21845, so two thirds of the old colour remain. Where a
            // is 0 the old colour means nothing and is replaced.
            const int64_t denominator = a + ((int64_t(d) * X) >> 15);
            const int64_t w = denominator > 0 ? int64_t(a) * kFull / denominator : kFull;
            for (int32_t i = 0; i < channels; ++i)
                C[i] = uint16_t((w * C[i] + (kFull - w) * target[i] + 0x4000) >> 15);
        } else {
            for (int32_t i = 0; i < channels; ++i) C[i] = uint16_t(target[i]);
        }
    }
    // Alpha moves from a towards At by d, rounded, and a full d lands exactly on At. From a = 0 to
    // At = 65535 with d = 0x4000 it becomes 32768.
    const int32_t fresh = int32_t((int64_t(kFull - d) * a + int64_t(d) * At + 0x4000) >> 15);
    A[0] = uint16_t(std::clamp(fresh, 0, 0xFFFF));
    if (mask) *mask = uint16_t(std::max<int32_t>(*mask, int32_t((int64_t(d) * A[0]) >> 16)));
}

bool ZTBrushPlot::SpanTargets(int32_t first, int32_t y, uint16_t*& mask, uint8_t*& alpha, uint8_t*& color,
                              int32_t& alphaStep, int32_t& colorStep) {
    mask = nullptr;
    alpha = color = nullptr;
    alphaStep = colorStep = 0;
    if (m_maskAccessor && m_maskAccessor->PixelAddress(first, y))
        mask = reinterpret_cast<uint16_t*>(m_maskAccessor->AlphaAddress());
    if (m_workAccessor && m_workAccessor->PixelAddress(first, y)) {
        alpha = m_workAccessor->AlphaAddress();
        color = m_workAccessor->ColorAddress();
        alphaStep = m_workAccessor->GetAlphaPixelBytes();
        colorStep = m_workAccessor->GetImagePixelBytes();
    }
    // The colour modes need a 16-bit work image with a known layout but can do without a mask.
    // alpha is tested first so that m_work isn't read when the work image gave no address.
    if (m_colorMode)
        return alpha && m_work->GetChannelDepth() == 2 && WorkKind(m_work->GetChannelOrder()) != EWork::None;
    // Mask mode: the work image, when there is one, carries the colour of each mask pixel at 8 bits.
    if (alpha && (m_work->GetChannelDepth() != 1 || m_work->GetChannelOrder() != 33)) alpha = color = nullptr;
    return mask != nullptr;
}

// A shorter path for the mask rule of BlendPixel. The caller must have ruled out a selection, a
// texture, a work image and a nonzero table kind, because none of them is looked at here.
void ZTBrushPlot::MaskSpan(uint16_t* mask, int32_t first, int32_t last, int32_t d0, const int32_t* coverages) {
    const int32_t O = m_opacity, F = m_flow;
    const int32_t n = last - first + 1;
    auto density = [&](int32_t i) { return coverages ? std::min((coverages[i] * F) >> 15, kFull) : d0; };
    // The plain, circle-table and ellipse-table members of the mask rule.
    auto blend = [&](uint16_t& m, int32_t d) {
        const int32_t M = m;
        if (m_maximum) m = uint16_t(std::max(M, (d * O) >> 15));
        else if (M < O) m = uint16_t(M + (((O - M) * d) >> 15));
    };
    if (!m_hardnessOn) {
        for (int32_t i = 0; i < n; ++i) blend(mask[i], density(i));
        return;
    }
    if (!m_elliptic) {
        const uint16_t* row = m_hardnessEffect->ClampedRow();
        const int64_t s = m_hardnessEffect->GetScale(), side = m_hardnessEffect->GetSide();
        int64_t at = s * first - m_hardnessEffect->GetScaledX();
        for (int32_t i = 0; i < n; ++i, at += s) {
            // The index has 8 fraction bits and is mirrored around the centre. The shift rounds
            // down, so 300 gives column 1 but -300 gives -2 and then 2. Columns at or past side
            // lie outside the table and leave the mask alone.
            int64_t q = at >> 8;
            if (q < 0) q = -q;
            if (q >= side) continue;
            const int32_t d = (density(i) * row[q]) >> 15;
            if (d) blend(mask[i], d);
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t d = (density(i) * m_hardnessEffect->LookupElliptic(first + i)) >> 15;
        if (d) blend(mask[i], d);
    }
}

void ZTBrushPlot::FillShapeSpan(int32_t first, int32_t last, int32_t y, int32_t coverage, const int32_t* coverages) {
    const int32_t d0 = int32_t((int64_t(coverage) * m_flow) >> 15);
    // The hardness row must be set before any lookup in MaskSpan or Finish. When the circular
    // table has no row for y, the whole span is left out.
    if (m_hardnessOn) {
        if (m_elliptic) m_hardnessEffect->SetRowElliptic(y);
        else if (!m_hardnessEffect->SetRowCircular(y)) return;
    }
    uint16_t* mask;
    uint8_t *wa, *wc;
    int32_t aStep, cStep;
    if (!SpanTargets(first, y, mask, wa, wc, aStep, cStep)) return;
    if (m_colorMode && m_sampleOnly) {
        // Every covered pixel the selection allows is counted, whatever its coverage.
        if (m_mixingMode) return;
        for (int32_t x = first; x <= last; ++x, wa += aStep, wc += cStep)
            if ((!coverages || coverages[x - first] > 0) && Selected(x, y))
                Gather(reinterpret_cast<uint16_t*>(wa), reinterpret_cast<uint16_t*>(wc));
        return;
    }
    if (!m_colorMode && !wc && !m_selection && !(m_textureOn && m_texture) && (!m_hardnessOn || !m_tableKind)) {
        MaskSpan(mask, first, last, std::min(d0, kFull), coverages);
        return;
    }
    // Once a plain mask pixel has reached the opacity, the build-up rule can't change it, so the
    // table and texture lookups are skipped. With a colour image that doesn't hold, since the
    // colour still mixes at a full mask.
    const bool overMask = !m_colorMode && !wc && !m_maximum;
    for (int32_t x = first; x <= last; ++x) {
        const int32_t c = coverages ? coverages[x - first] : coverage;
        if (c > 0 && !(overMask && *mask >= m_opacity)) {
            const int32_t d = Finish(coverages ? int32_t((int64_t(c) * m_flow) >> 15) : d0, x, y);
            if (d != 0) BlendPixel(x, y, d, mask, wa, wc, false, 0, 0, 0);
        }
        if (mask) ++mask;
        wa += aStep;
        wc += cStep;
    }
}

// Each call also moves the tip cursor one destination pixel on, so it has to run once per pixel,
// in column order. With 2 x 2 sampling that is two steps on each of the two sample rows.
int32_t ZTBrushPlot::SampleTip(int32_t d, int32_t& b, int32_t& g, int32_t& r) {
    STexel s[4];
    bool ok[4] = {false, false, false, false};
    int32_t n;
    if (m_twoByTwo) {
        ok[0] = FetchTip(m_u, m_v, s[0]);
        ok[1] = FetchTip(m_u + m_du, m_v + m_dv, s[1]);
        ok[2] = FetchTip(m_u2, m_v2, s[2]);
        ok[3] = FetchTip(m_u2 + m_du2, m_v2 + m_dv2, s[3]);
        m_u += 2 * m_du;
        m_v += 2 * m_dv;
        m_u2 += 2 * m_du2;
        m_v2 += 2 * m_dv2;
        n = 4;
    } else {
        ok[0] = FetchTip(m_u, m_v, s[0]);
        m_u += m_du;
        m_v += m_dv;
        n = 1;
    }
    int64_t sumA = 0;
    int32_t lit = 0;
    int64_t sum[3] = {0, 0, 0};
    for (int32_t i = 0; i < n; ++i) {
        if (!ok[i]) continue;
        sumA += s[i].alpha;
        if (s[i].alpha == 0) continue;
        ++lit;
        sum[0] += s[i].c0;
        sum[1] += s[i].c1;
        sum[2] += s[i].c2;
    }
    // A failed fetch counts as alpha 0, so dabs fade at the tip's border. 1020 is 4 * 255: with d
    // = 32768 and alphas 255, 255, 0 and 0 the result is 16384.
    int64_t v = n == 4 ? int64_t(d) * sumA / 1020 : int64_t(d) * sumA / 255;
    b = g = r = 255;
    const int32_t layout = m_tipLayout;
    if (m_colorMode) return int32_t(v);
    // Also keeps the divisions by lit below from dividing by zero.
    if (lit == 0) return 0;
    const bool colorTip = (layout & 0x20) != 0, grayTip = !colorTip && (layout & 0x10);
    const int32_t divisor = (n == 4 && lit == 4) ? 4 : lit;
    if (m_workAccessor && m_work && m_work->GetChannelDepth() == 1) {
        // Colour sampler: the dab takes the tip's colours.
        if (colorTip) {
            b = int32_t(sum[0] / divisor);
            g = int32_t(sum[1] / divisor);
            r = int32_t(sum[2] / divisor);
        } else if (grayTip) {
            const int32_t gray = int32_t(sum[0] / lit);
            // Maps gray 0 to 255 onto 0 to kFull exactly: 255 * 257 + 1 is 65536, halved 32768.
            // Black gives the dab colour, white the stroke colour.
            const int32_t k = (gray * 257 + 1) >> 1;
            b = (m_color[0] * (kFull - k) + m_strokeColor[0] * k + 0x4000) >> 15;
            g = (m_color[1] * (kFull - k) + m_strokeColor[1] * k + 0x4000) >> 15;
            r = (m_color[2] * (kFull - k) + m_strokeColor[2] * k + 0x4000) >> 15;
        } else {
            b = m_color[0];
            g = m_color[1];
            r = m_color[2];
        }
        return int32_t(v);
    }
    // Density sampler: dark tip pixels are dense.
    if (grayTip) {
        // 65025 is 255 * 255, one factor for alpha and one for the inverted gray. With d = 32768,
        // alpha 255 and gray 55 the density is 25700.
        if (n == 1) return int32_t(int64_t(d) * s[0].alpha * (255 - s[0].c0) / 65025);
        return int32_t((255 - sum[0] / lit) * v / 255);
    }
    if (colorTip) {
        // The three weights add up to 16514, and 16514 * 255 is 4211070. White therefore gives
        // density 0 and black keeps all of v.
        const int64_t R = sum[2] / lit, G = sum[1] / lit, B = sum[0] / lit;
        return int32_t(v * (4211070 - 4936 * R - 9687 * G - 1891 * B) / 4211070);
    }
    return int32_t(v);
}

// The caller must have put the cursor on the sample of the first pixel. When SpanTargets refuses
// the span, the cursor stays where it was.
void ZTBrushPlot::FillTipSpan(int32_t first, int32_t last, int32_t y) {
    uint16_t* mask;
    uint8_t *wa, *wc;
    int32_t aStep, cStep;
    if (!SpanTargets(first, y, mask, wa, wc, aStep, cStep)) return;
    const bool overMask = !m_colorMode && !wc && !m_maximum;
    for (int32_t x = first; x <= last; ++x) {
        if (overMask && *mask >= m_opacity) {
            // The cursor moves on all the same.
            const int32_t steps = m_twoByTwo ? 2 : 1;
            m_u += steps * m_du;
            m_v += steps * m_dv;
            m_u2 += steps * m_du2;
            m_v2 += steps * m_dv2;
        } else {
            int32_t tb, tg, tr;
            int32_t d = SampleTip(m_flow, tb, tg, tr);
            if (m_selection && !Selected(x, y)) d = 0;
            // The sampling pass needs to know just whether the tip covers the pixel, so the
            // texture isn't applied there.
            if (d != 0 && m_textureOn && m_texture && !(m_colorMode && m_sampleOnly)) d = m_texture->Apply(d, x, y);
            if (d != 0) {
                if (m_colorMode && m_sampleOnly) {
                    if (!m_mixingMode) Gather(reinterpret_cast<uint16_t*>(wa), reinterpret_cast<uint16_t*>(wc));
                } else {
                    BlendPixel(x, y, d, mask, wa, wc, true, tb, tg, tr);
                }
            }
        }
        if (mask) ++mask;
        wa += aStep;
        wc += cStep;
    }
}

} // namespace Zantor

// The per-dab numbers the stroke drawer and the vector strokes ask a brush style for: dab size, reach,
// thickness, rotation, edge offsets, end factors, colour mixing, and the tests that pick faster paths.
#include <algorithm>
#include <cmath>

#include "framework/document/brush/BrushFixedPoint.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTVectorDraw.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor {

namespace {

using Effector = ZTBrushParameterEffector;

bool IsOn(const Effector& e) { return e.IsEnabled(); }
bool IsPlain(const Effector& e) { return e.IsPlain(); }
// Either way the value is the same for every dab, which is what CanDrawAsSolidStroke needs.
bool IsOffOrPlain(const Effector& e) { return !IsOn(e) || IsPlain(e); }

// Off value when off, the base when plain, else through the effector.
double EffectorValue(const Effector& e, double base, double off, int32_t allowRandom, const ZTBrushDabInput& input,
                     uint32_t& seed) {
    // Off and plain effectors return before the seed is passed on, so they leave the caller's
    // random sequence where it was.
    if (!IsOn(e)) return off;
    if (IsPlain(e)) return base;
    return e.ApplyEffectors(base, allowRandom, input, seed);
}

// Passes 0 for allowRandom and a throwaway seed, so asking for a size or an offset does not move a
// stroke's random state.
double Unrandom(const Effector& e, double base, const ZTBrushDabInput& input) {
    uint32_t seed = 0;
    return e.ApplyEffectors(base, 0, input, seed);
}

bool NearlyZero(double v) { return v >= -1e-8 && v <= 1e-8; }

double AntiAliasLimit(int32_t level) { return level == 1 ? 1.5 : level == 2 ? 2.5 : level == 3 ? 3.5 : 0.0; }

} // namespace

// Rotation bit 0x40 makes GetRotation add input.direction. The style bits count only when 0x10 and
// 0x20 are both set.
int32_t ZTBrushStyle::NeedsStrokeDirection() const {
    return ((rotationEffector & 0x40) || (rotationEffectorInSpray & 0x40) || (styleFlag & 0x30) == 0x30) ? 1 : 0;
}

// The last two results are masked bits, not 0 or 1: rotationFollowsInputAngle can be 0x10, 0x20 or
// 0x30, so test them against zero.
void ZTBrushStyle::GetShapeSummary(double& rotation, double& thickness, int32_t& antiAliasLevel,
                                   uint32_t& sizeEffectorOn, uint32_t& thicknessSource20,
                                   uint32_t& rotationFollowsInputAngle) const {
    rotation = rotationBase;
    thickness = thicknessBase;
    antiAliasLevel = antiAlias;
    sizeEffectorOn = sizeEffector.GetFlags() & Effector::kEnabled;
    thicknessSource20 = thicknessEffector.GetFlags() & Effector::kCurve2;
    rotationFollowsInputAngle = rotationEffector & 0x30;
}

double ZTBrushStyle::GetEffectiveHardness() const { return (styleFlag & 0x10) ? 1.0 : hardness; }

// A spray ignores the caller's size and answers with its own base size. Below 1 the answer is 1.
double ZTBrushStyle::GetStrokeSize(double size) const {
    const double s = (sprayFlag & 1) ? spraySizeBase : size;
    return s < 1.0 ? 1.0 : s;
}

// Hardness splits the effect between the two factors. With values[5] at 1, hardness 0.5 gives a
// sizeFactor of 0.2 * 0.5 = 0.1. Style bit 0x10 counts as hardness 0, so flowFactor becomes 0 and
// sizeFactor 0.2 * values[5].
void ZTBrushStyle::GetEndFactors(const ZTBrushDabInput& input, double& sizeFactor, double& flowFactor) const {
    const double h = (styleFlag & 0x10) ? 0.0 : hardness;
    double d = 1.0;
    if (IsOn(flowEffector)) {
        d = (IsPlain(flowEffector) || (input.flags & SStrokePoint::kFlowRandomOnly)) ? flowBase
                                                                                      : Unrandom(flowEffector, flowBase, input);
        d *= input.values[6];
    }
    sizeFactor = 0.2 * (1 - h) * input.values[5];
    flowFactor = h * d * input.values[6];
}

// With bound set, the extent is widened for soft edges and turned corners; without it, the extent
// is drawn in, as GetEdgeOffset uses it. The dab part q and the spray part g are worked out apart
// and joined at the end.
double ZTBrushStyle::GetDabExtent(const ZTBrushDabInput& input, double size, int32_t bound) const {
    double q;
    if (IsPlain(sizeEffector) || (input.flags & SStrokePoint::kSizeRandomOnly)) {
        q = size;
    } else if (bound) {
        // For a bound, the effector is trusted only when it is monotonic with a single source;
        // otherwise the full size stands in.
        q = sizeEffector.IsMonotonicSingleSource() ? Unrandom(sizeEffector, size, input) : size;
    } else {
        q = Unrandom(sizeEffector, size, input);
        // Random size takes off up to 30 percent: a source value of 0 gives a factor of 0.7, 0.5
        // gives 0.85, and 1 leaves q alone.
        if (sizeEffector.GetFlags() & Effector::kRandom)
            q *= 1 - 0.3 * (1 - sizeEffector.GetSourceValue(Effector::kRandom));
    }
    q *= input.values[5];
    // The floor comes after the input scale but before the factors below, so without bound the
    // final extent can still fall under 1.
    if (q < 1.0) q = 1.0;

    const bool spray = (sprayFlag & 1) != 0;
    double g = 0.0;
    if (spray) {
        const double h = IsPlain(spraySizeEffector) ? spraySizeBase : Unrandom(spraySizeEffector, spraySizeBase, input);
        if (!bound) q *= 0.7;
        else if ((sprayFlag & 2) && (rotationEffector & 1)) q *= 1.415;
        g = h * input.values[5];
    }

    if (bound) {
        if (!(styleFlag & 0x10)) {
            // Softer brushes reach further: k is 1.5 at hardness 0 and 1 at hardness 1. At
            // hardness 0.5, a q of 40 gives 50. With a spray only g is widened.
            const double k = 1.5 - 0.5 * hardness;
            return spray ? q + k * g : k * q;
        }
        if (spray) {
            if (!(rotationEffectorInSpray & 1)) return q + g;
            // With a base angle of zero and none of these bits set, nothing turns the dab, so the
            // corner allowance of 1.415, just over the square root of 2, is not needed.
            if (NearlyZero(rotationInSprayBase) && !(rotationEffectorInSpray & 0x3F0)) return q + g;
            return q + 1.415 * g;
        }
        if ((styleFlag & 0x20) || !(rotationEffector & 1)) return q;
        if (NearlyZero(rotationBase) && !(rotationEffector & 0xF0)) return q;
        return 1.415 * q;
    }
    if (antiAlias == 0) return q + g;
    if (styleFlag & 0x10) {
        if (spray) g *= 0.7;
        else q *= 0.7;
    }
    // Trims a quarter of the level's limit, and never more than a quarter of q. At level 3 a q of
    // 10 loses 0.875, while a q of 2 loses 0.5.
    return g + q - 0.25 * std::min(AntiAliasLimit(antiAlias), q);
}

double ZTBrushStyle::GetDabSize(const ZTBrushDabInput& input, double size) const {
    double w = (sizeEffector.GetFlags() == Effector::kEnabled || (input.flags & SStrokePoint::kSizeRandomOnly))
                   ? size
                   : Unrandom(sizeEffector, size, input);
    w *= input.values[5];
    // The two floors differ by style bit 0x8: a w of 0.3 becomes 0.51 with it and stays 0.3
    // without it.
    if ((styleFlag & 0x8) && w < 0.51) return 0.51;
    if (w < 0.1) return 0.1;
    return w;
}

double ZTBrushStyle::GetThickness(const ZTBrushDabInput& input) const {
    uint32_t seed = 0;
    return EffectorValue(thicknessEffector, thicknessBase, 1.0, 0, input, seed);
}

double ZTBrushStyle::GetRotation(const ZTBrushDabInput& input) const {
    if (!(rotationEffector & 1)) return 0.0;
    double a;
    // The input angle wins when both it and the stroke direction are asked for. Only these two
    // sums are normalized; a plain base angle is returned as stored.
    if (rotationEffector & 0x30) a = rotationBase + input.values[3];
    else if (rotationEffector & 0x40) a = rotationBase + input.direction;
    else return rotationBase;
    NormalizeDegrees(a);
    return a;
}

// Finds the point on the dab's outline where the tangent runs along (dx, dy). A thin dab is an
// ellipse with half axes t * w and w: with t 0.5, w 10 and no rotation, direction (1, 0) gives (0,
// -10) and (0, 1) gives (5, 0). Pass a unit vector: the round case scales with its length, the
// ellipse case divides it out.
SPointD ZTBrushStyle::GetEdgeOffset(const ZTBrushDabInput& input, double size, double dx, double dy,
                                    int32_t useDabSize) const {
    const double w = useDabSize ? GetDabSize(input, size) : GetDabExtent(input, size, 0);
    if (!IsOn(thicknessEffector)) return SPointD{w * dy, -w * dx};
    const double t = IsPlain(thicknessEffector) ? thicknessBase : Unrandom(thicknessEffector, thicknessBase, input);
    // Written as a negation so that a thickness that is not a number also takes the round path.
    if (!(t < 1.0)) return SPointD{w * dy, -w * dx};
    // A zero direction would make the square root below zero and divide by it.
    if (NearlyZero(dx) && NearlyZero(dy)) return SPointD{0.0, 0.0};
    // A stored rotation may lie outside the circle or not be a number at all; the table is read unchecked.
    double a = BrushTableDegrees(GetRotation(input));
    if (styleFlag & 0x40) {
        a += 90.0;
        if (a >= 360.0) a -= 360.0;
    }
    double S, C;
    SinCosFromTable(a, S, C);
    const double T = C * dx + S * dy;
    double m, u;
    // A very thin dab is treated as a line, so the offset is one of its ends. This also avoids 0 /
    // 0 when t and T are both zero.
    if (t > 0.01) {
        const double V = t * (C * dy - S * dx);
        const double k = w / std::sqrt(V * V + T * T);
        m = t * k * V;
        u = -k * T;
    } else {
        m = 0.0;
        u = T > 0 ? -w : w;
    }
    return SPointD{m * C - u * S, m * S + u * C};
}

int32_t ZTBrushStyle::HasDenseDabs() const {
    return (!(sprayFlag & 1) && !(styleFlag & 0x10) && (autoIntervalType != 0 || intervalBase <= 0.25)) ? 1 : 0;
}

// The size limit depends on the kind of brush, and the test is strict: a water colour brush of
// type 0 without bit 0x10 and with hardness 0.8 has limit 400, so 400 answers 0 and 401 answers 1.
// A nonzero plainTarget skips the water colour limits.
int32_t ZTBrushStyle::IsLargeDab(double size, int32_t plainTarget) const {
    const Effector& watched = (sprayFlag & 1) ? spraySizeEffector : sizeEffector;
    if ((watched.GetFlags() & Effector::kCurve1) && watched.GetSourceValue(Effector::kCurve1) < double(0.2f)) return 0;
    double L;
    if (useWaterColor && !plainTarget) {
        if (waterColorType) return 0;
        if (styleFlag & 0x10) {
            if (styleFlag & 0x20) return 0;
            L = 300;
        } else {
            L = hardness < 1.0 ? 400 : 600;
        }
    } else if (styleFlag & 0x10) {
        if (styleFlag & 0x20) return 0;
        L = 400;
    } else {
        if (!(hardness < 1.0)) return 0;
        L = 600;
    }
    return size > L ? 1 : 0;
}

// A nonzero plainTarget waives only the tests on its own line; the rest apply to both kinds of
// target.
int32_t ZTBrushStyle::CanDrawAsSolidStroke(int32_t plainTarget) const {
    if (!(styleFlag & 0x4000) || (styleFlag & 0x12)) return 0;
    if (!plainTarget && ((styleFlag & 0x4) || antiAlias != 0 || useWaterColor != 0 || (waterEdgeFlag & 1))) return 0;
    if (!IsOffOrPlain(opacityEffector)) return 0;
    // The negated comparison also rejects a value that is not a number, and the tolerance admits
    // values a rounding step short of 1.
    if (!(flowBase >= 0.99999999) || !IsOffOrPlain(flowEffector)) return 0;
    if (!(hardness >= 0.99999999)) return 0;
    if (autoIntervalType == 0) return 0;
    if ((texture.flag & 1) || (sprayFlag & 1)) return 0;
    // Random size, thickness or rotation rules the stroke out. Other sources for them are allowed.
    if ((sizeEffector.GetFlags() & Effector::kRandom) || (thicknessEffector.GetFlags() & Effector::kRandom) ||
        (rotationEffector & 0x80))
        return 0;
    if (!(subColorBase <= 1e-8) || !IsOffOrPlain(subColorEffector)) return 0;
    return 1;
}

// The effectors share state.seed and run in a fixed order: sub colour, mix colour, mix alpha,
// blur. Reordering them would hand each a different seed and change the colours of random brushes.
void ZTBrushStyle::GetColorMixValues(const ZTBrushDabInput& input, int32_t plainTarget, ZTBrushColorMix& mix,
                                     SBrushRandomState& state) const {
    mix.subColor = EffectorValue(subColorEffector, subColorBase, 0.0, 1, input, state.seed);
    if (useWaterColor && !plainTarget) {
        mix.mixColor = EffectorValue(mixColorEffector, mixColorBase, 1.0, 1, input, state.seed);
        mix.mixAlpha = EffectorValue(mixAlphaEffector, mixAlphaBase, 1.0, 1, input, state.seed);
        mix.colorExtension = colorExtension;
    } else {
        mix.mixColor = 1.0;
        mix.mixAlpha = 1.0;
        mix.colorExtension = 0.0;
    }
    mix.styleBlur = 0;
    mix.blur = 0.0;
    if (IsOn(blurEffector) && !plainTarget && waterColorType == 1) {
        // With bit 0x2000 only the flag is set: blur stays 0 and its effector does not run, so it
        // takes nothing from the seed.
        if (styleFlag & 0x2000) mix.styleBlur = 1;
        else mix.blur = EffectorValue(blurEffector, blurBase, 0.0, 1, input, state.seed);
    }
}

} // namespace Zantor

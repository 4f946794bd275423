// The dab computations of a brush style: how its parameters, effectors and the stroke point's values
// combine into each dab, spray particle and connected dab.
#include <algorithm>

#include "framework/document/brush/BrushFixedPoint.h"
#include "framework/document/brush/ZTBrushFixedSpray.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushPatternStyle.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTVectorDraw.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// A spray never plots more particles per dab than this, whatever density a file gives.
constexpr int32_t kMaxSprayParticles = 65535;

bool IsOn(const ZTBrushParameterEffector& e) { return e.IsEnabled(); }
bool IsPlain(const ZTBrushParameterEffector& e) { return e.IsPlain(); }
bool HasRandom(const ZTBrushParameterEffector& e) { return e.HasRandom(); }

// The line width through the size effector, or its random part alone where the point asks for that.
double SizeThrough(const ZTBrushParameterEffector& e, double width, const SStrokePoint& point, uint32_t& seed) {
    // A plain effector returns before touching the seed, so it leaves the random sequence of later
    // values as it was.
    if (e.IsPlain()) return width;
    if (point.flags & SStrokePoint::kSizeRandomOnly) return e.ApplyRandom(width, seed);
    return e.ApplyEffectors(width, 1, point, seed);
}

// The flow before the point's flow factor; random: whether the effector may draw.
double FlowThrough(const ZTBrushParameterEffector& e, double base, int32_t random, const SStrokePoint& point,
                   uint32_t& seed) {
    // A disabled effector gives full flow and base is ignored; an enabled but plain one gives base
    // unchanged.
    if (!e.IsEnabled()) return 1.0;
    if (e.IsPlain()) return base;
    if (point.flags & SStrokePoint::kFlowRandomOnly) return random ? e.ApplyRandom(base, seed) : base;
    return e.ApplyEffectors(base, random, point, seed);
}

// An effector's base value, through it unless it is plain.
double ValueThrough(const ZTBrushParameterEffector& e, double base, int32_t random, const SStrokePoint& point,
                    uint32_t& seed) {
    return e.IsPlain() ? base : e.ApplyEffectors(base, random, point, seed);
}

// NormalizeDegrees works in place, so the angle is taken by value and the caller's variable stays
// as it was.
double Wrapped(double a) {
    NormalizeDegrees(a);
    return a;
}

} // namespace

// The random draws all advance the one state.seed, in the order size, tip, rotation, thickness,
// interval, opacity, flow, density. Moving a step past another changes the look of strokes that
// use randomness, even with the same starting seed.
void ZTBrushStyle::ComputeDab(const SStrokePoint& point, double lineWidth, int32_t twoLevel, int32_t samplingAllowed,
                              SBrushDab& dab, SBrushRandomState& state) const {
    const bool spray = (sprayFlag & 1) != 0;
    // In a spray the dab is a template shared by its particles, so the effectors are told not to
    // draw here; ComputeSprayParticle applies their random part to each particle.
    const int32_t random = spray ? 0 : 1;
    const bool sampling = samplingAllowed != 0 || !(styleFlag & 0x8000);

    double r;
    if (spray) {
        // In a spray this radius is that of one particle; lineWidth and sizeEffector set the
        // extent of the whole spray in ComputeSpray.
        r = spraySizeBase;
        r = ValueThrough(spraySizeEffector, r, 0, point, state.seed);
    } else {
        r = SizeThrough(sizeEffector, lineWidth, point, state.seed);
    }
    r *= point.values[5];

    int32_t aa = twoLevel ? 0 : antiAlias;

    double h = 1.0;
    bool soft = false;
    int32_t turn = 0;
    dab.tip.reset();
    dab.mirror = 0;
    dab.skip = 0;
    if (!(styleFlag & 0x10)) {
        if (hardness < 0.99999999) {
            h = hardness;
            soft = true;
            // A wide soft rim needs no anti-aliasing: radius 60 at hardness 0.5 has a rim of 30,
            // over 25, and turns it off. That also raises the minimum step below to 1.
            if (r > 3 && (1 - h) * r > 25) aa = 0;
        }
    } else if (!spray && patternStyle) {
        // Sprays skip this branch because ComputeSprayParticle selects a tip for each particle.
        int32_t mirror = 0, end = 0;
        dab.tip = patternStyle->SelectImage(state, sampling, mirror, turn, end);
        dab.mirror = mirror;
        dab.skip = end;
    }

    double angle = 0.0;
    if (rotationEffector & 1) {
        angle = rotationBase;
        if (rotationEffector & 0x30) angle += point.values[3];
        else if (rotationEffector & 0x40) angle += point.direction;
        // Subtracting 0.5 centres the spread on the angle so far: with rotationRandom 1, a draw of
        // 0.75 adds 90 degrees and one of 0.25 takes 90 away.
        if (rotationEffector & 0x80) angle += (NextRandom(&state.seed) - 0.5) * rotationRandom * 360.0;
        if (turn) angle += 180.0;
        NormalizeDegrees(angle);
    }

    double t = 1.0;
    if (IsOn(thicknessEffector)) {
        t = ValueThrough(thicknessEffector, thicknessBase, random, point, state.seed);
        // Keeps the thin radius t * r from falling below 1: with r = 4, a thickness of 0.1 becomes
        // 0.25. A dab already smaller than 1 is not flattened at all.
        if (t * r < 1) t = r >= 1 ? 1 / r : 1;
    }

    double i;
    if (autoIntervalType == 0) {
        i = ValueThrough(intervalEffector, intervalBase, random, point, state.seed);
    } else {
        // The interval is a fraction of the dab's diameter. Softer tips are spaced wider, by a
        // factor from 1 at hardness 1 up to 3 at 0.2 and below; flattened ones closer. A hard
        // round dab of radius 50 with type 2 steps 2 * 50 * 0.08 = 8.
        i = autoIntervalType == 1 ? 0.12 : autoIntervalType == 3 ? 0.04 : 0.08;
        i *= 3.5 - 2.5 * std::max(0.2, h);
        if (t < 1) i *= std::max(0.01, t);
    }
    if (!samplingAllowed && (styleFlag & 0x8000)) i = std::min(i, 0.25);

    // The floor keeps the division by s below finite when the size comes out as zero.
    const double s = std::max(r, 0.1);
    double step = 2 * s * i;
    const double minimum = aa ? std::max(t, 0.5) : 1.0;
    // Also a step that is not a number: the walk must move on.
    if (!(step >= minimum)) {
        step = minimum;
        // The interval is recomputed from the raised step because the flow correction below reads
        // it. With s = 2 and i = 0.08 the step of 0.32 becomes 1, and i becomes 0.25.
        i = minimum * 0.5 / s;
    }
    state.stepDistance = step;

    double opacity = 1.0;
    if (IsOn(opacityEffector) && !IsPlain(opacityEffector))
        opacity = opacityEffector.ApplyEffectors(1.0, random, point, state.seed);

    double flow = FlowThrough(flowEffector, flowBase, random, point, state.seed) * point.values[6];

    if (r < 1) {
        if ((styleFlag & 0x8) && r < 0.51) r = 0.51;
        // A dab under one unit is drawn at radius 1 with its flow reduced in proportion, so 0.6
        // gives radius 1 and 0.6 of the flow. With neither anti-aliasing nor softness the small
        // radius is kept.
        if (aa || soft) {
            flow *= r;
            r = 1;
        }
    }
    // Evens out the build-up of overlapping dabs: an interval of 0.08 leaves 0.24 of the flow,
    // while a flattened dab gets more. Skipped in maximum mode (0x1000). A zero thickness was
    // already replaced above, so the division holds, and the result is capped at 1 afterwards.
    if ((styleFlag & 0x4) && !(styleFlag & 0x1000)) {
        if (i < 0.33) flow *= 3 * i;
        if (t < 1) flow /= t;
    }
    flow = std::min(flow, 1.0);
    // Grows the radius to make room for the soft rim, by 1.25 at hardness 0.5. It comes after the
    // step and flow were computed, so neither is affected by the growth.
    if (soft) r *= 1.5 - 0.5 * h;

    double density = 0.0;
    // A texture without 0x10 has one density for the whole stroke, which QueryStrokeModes hands
    // out instead.
    if ((texture.flag & 1) && (texture.flag & 0x10)) {
        density = ValueThrough(textureDensityEffector, textureDensityBase, random, point, state.seed);
    }

    dab.radius = r;
    dab.opacity = opacity;
    dab.flow = flow;
    dab.thickness = t;
    dab.angle = angle;
    // Holds 0 or 0x40, not 0 or 1, so test it for non-zero.
    dab.direction = int32_t(styleFlag & 0x40);
    dab.antiAlias = aa;
    dab.textureDensity = density;
}

void ZTBrushStyle::ComputeSpray(const SStrokePoint& point, double lineWidth, double dabAngle,
                                SBrushSprayParameters& spray, SBrushRandomState& state) const {
    spray.size = SizeThrough(sizeEffector, lineWidth, point, state.seed) * point.values[5];
    spray.flags = 1;
    spray.fixedSpray.reset();
    // With a fixed spray the point list sets the count, and a missing one gives 0 particles.
    // Density and bias are not evaluated, and spray.bias keeps its previous value.
    if (sprayFlag & 2) {
        spray.flags = 3;
        spray.fixedSpray = fixedSpray;
        spray.count = fixedSpray ? int32_t(std::min<size_t>(fixedSpray->GetPoints().size(), INT32_MAX)) : 0;
    } else {
        double d = sprayDensityBase;
        d = ValueThrough(sprayDensityEffector, d, 1, point, state.seed);
        // At least one particle is plotted, however low the density falls.
        spray.count = std::clamp(BrushRoundToInt32(d), 1, kMaxSprayParticles);
        spray.bias = sprayBias;
    }
    spray.rotation = (rotationEffector & 1) ? dabAngle : 0.0;
}

void ZTBrushStyle::ComputeSprayParticle(const SStrokePoint& point, SBrushDab& dab, const SPointD& position,
                                        double sprayRotation, int32_t samplingAllowed, SBrushRandomState& state) const {
    const bool sampling = samplingAllowed != 0 || !(styleFlag & 0x8000);
    // Replaces the angle copied from the dab instead of adding to it. Of the three direction
    // sources the first that matches wins: spray rotation, stroke direction, then the direction
    // from the spray centre to the particle.
    if (rotationEffector & 1) {
        double a = rotationInSprayBase;
        if (rotationEffectorInSpray & 0x100) a += sprayRotation;
        else if (rotationEffectorInSpray & 0x40) a += point.direction;
        else if (rotationEffectorInSpray & 0x200) a += SPointD::Angle(SPointD{point.x, point.y}, position);
        // Unlike the draw in ComputeDab this one is not centred: a draw of 0.75 at full strength
        // adds 270 degrees.
        if (rotationEffectorInSpray & 0x80) a += NextRandom(&state.seed) * rotationRandomInSpray * 360.0;
        dab.angle = Wrapped(a);
    }
    // Randomness acts on the finished radius of the copied record, after ComputeDab's size limits
    // and softness growth.
    if (HasRandom(spraySizeEffector)) dab.radius = spraySizeEffector.ApplyRandom(dab.radius, state.seed);
    dab.skip = 0;
    if ((styleFlag & 0x10) && patternStyle) {
        int32_t mirror = 0, turn = 0, end = 0;
        dab.tip = patternStyle->SelectImage(state, sampling, mirror, turn, end);
        dab.mirror = mirror;
        if (turn) {
            dab.angle += 180.0;
            if (dab.angle > 360.0) dab.angle -= 360.0;
        }
        dab.skip = end;
    }
    if (HasRandom(opacityEffector)) dab.opacity = opacityEffector.ApplyRandom(dab.opacity, state.seed);
    if (HasRandom(flowEffector)) dab.flow = flowEffector.ApplyRandom(dab.flow, state.seed);
    if (HasRandom(thicknessEffector)) dab.thickness = thicknessEffector.ApplyRandom(dab.thickness, state.seed);
    if (HasRandom(textureDensityEffector))
        dab.textureDensity = textureDensityEffector.ApplyRandom(dab.textureDensity, state.seed);
}

// Walks along a tip image while the stroke advances. The caller must keep tip, mirror, turn and
// carry between calls: carry says that the last call used the image up, so this one selects
// another and starts at its beginning.
void ZTBrushStyle::ComputeConnectedDab(const SStrokePoint& point, double lineWidth, int32_t dabCounter,
                                       int32_t twoLevel, SBrushDab& dab, int32_t& mirror, int32_t& turn,
                                       SBrushRandomState& state, std::shared_ptr<ZTBrushPatternImage>& tip,
                                       int32_t& carry, double& alongEnd) const {
    double w = SizeThrough(sizeEffector, lineWidth, point, state.seed) * point.values[5];
    w = std::max(w, 0.1);

    const int32_t aa = twoLevel ? 0 : antiAlias;

    int32_t ended = 0;
    auto select = [&] {
        if (!patternStyle) {
            tip.reset();
            ended = 1;
            return;
        }
        int32_t end = 0;
        tip = patternStyle->SelectImage(state, true, mirror, turn, end);
        ended = end;
    };
    if (!tip) select();

    double t = 1.0;
    if (IsOn(thicknessEffector)) {
        t = ValueThrough(thicknessEffector, thicknessBase, 1, point, state.seed);
        if (t * w < 1) t = w >= 1 ? 1 / w : 1;
    }
    // Flag 0x40 decides what thickness squeezes: the length of image laid along the stroke if set,
    // the stroke's width otherwise.
    const double widthScale = (styleFlag & 0x40) ? 1.0 : t;
    const double lengthScale = (styleFlag & 0x40) ? t : 1.0;

    double a = BrushTableDegrees(rotationBase);
    if (turn) {
        a += 180.0;
        if (a > 360.0) a -= 360.0;
    }
    // Rounds the angle to the nearest quarter turn, so 100 gives 1 and 350 gives 0. Odd quadrants
    // swap the image's width and height below.
    const int32_t quadrant = (a >= 45 && a < 135) ? 1 : (a >= 135 && a < 225) ? 2 : (a >= 225 && a < 315) ? 3 : 0;

    double opacity = 1.0;
    if (IsOn(opacityEffector) && !IsPlain(opacityEffector))
        opacity = opacityEffector.ApplyEffectors(1.0, 1, point, state.seed);
    double flow = FlowThrough(flowEffector, flowBase, 1, point, state.seed) * point.values[6];
    if (w < 1) {
        if ((styleFlag & 0x8) && w < 0.51) w = 0.51;
        if (aa) {
            flow *= w;
            w = 1;
        }
    }
    double density = 0.0;
    if ((texture.flag & 1) && (texture.flag & 0x10)) {
        density = ValueThrough(textureDensityEffector, textureDensityBase, 1, point, state.seed);
    }

    double start = 0.0;
    if (!carry) {
        // Within one image the start comes from the ribbon record; this method reads alongStart
        // but does not advance it.
        start = dab.ribbon ? dab.ribbon->alongStart : 0.0;
    } else {
        select();
    }
    carry = 0;

    double step;
    const ZTVOffscreen* image = tip ? tip->GetImage().get() : nullptr;
    if (ended) {
        alongEnd = 0.0;
        step = 1000000.0;
    } else if (dabCounter == 0) {
        // The first dab has nothing before it to stretch from, so it covers no image length and
        // asks for the next dab at zero distance.
        alongEnd = 0.0;
        step = 0.0;
    } else if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) {
        // A tip without pixels stretches nothing; the stroke draws no more connected dabs.
        ended = 1;
        alongEnd = 0.0;
        step = 1000000.0;
    } else {
        const bool across = quadrant == 1 || quadrant == 3;
        const double L = across ? image->GetWidth() : image->GetHeight();
        const double B = across ? image->GetHeight() : image->GetWidth();
        // The image breadth B spans the stroke width 2 * w, which fixes the scale along the
        // stroke. With B = 100, w = 50 and no squeeze, a step of 4 uses 4 image pixels. From start
        // 198 in an image 200 long, the end is cut to 200, the step shortens to 2 and carry is
        // set.
        double end = B * 4 / (w * 2 * lengthScale) + start;
        if (end > L) {
            step = (L - start) * w * 2 * lengthScale / B;
            end = L;
            carry = 1;
        } else {
            step = 4.0;
        }
        alongEnd = end;
    }
    state.stepDistance = step;

    dab.radius = widthScale * w;
    dab.opacity = opacity;
    dab.flow = flow;
    // Thickness is already in the radius or the step, and rotation is passed on as the ribbon's
    // quadrant and direction.
    dab.thickness = 0.0;
    dab.angle = 0.0;
    dab.direction = int32_t(styleFlag & 0x40);
    dab.antiAlias = aa;
    dab.tip = tip;
    dab.mirror = mirror;
    dab.textureDensity = density;
    dab.skip = ended;
    if (dab.ribbon) {
        dab.ribbon->angle2 = point.direction;
        dab.ribbon->quadrant = quadrant;
    }
}

void ZTBrushStyle::QueryStrokeModes(int32_t twoLevel, SBrushStrokeModes& modes) const {
    modes.compositeMode = compositeMode;
    modes.maximumMode = int32_t(styleFlag & 0x1000);
    modes.lock = int32_t(styleFlag & 0x1);
    modes.mixing = twoLevel ? 0 : int32_t(useWaterColor);
    modes.mixingKind = waterColorType;
    // The order matters: colour mixing needs a colour image whatever else is set, then the listed
    // composite modes and 0x100 rule it out, and then a sub colour or a tip with more than alpha
    // asks for it.
    if (modes.mixing) modes.needsColorImage = 1;
    else if (compositeMode == 27 || compositeMode == 35 || (styleFlag & 0x100)) modes.needsColorImage = 0;
    else if (subColorBase > 1e-8) modes.needsColorImage = 1;
    else if ((styleFlag & 0x10) && patternStyle) modes.needsColorImage = patternStyle->IsAlphaOnly() ? 0 : 1;
    else modes.needsColorImage = 0;
    // Zero here also covers a texture whose density varies by dab; that value travels in
    // dab.textureDensity.
    modes.textureDensity = ((texture.flag & 1) && !(texture.flag & 0x10)) ? textureDensityBase : 0.0;
    modes.waterEdgeFlags = twoLevel ? 0 : waterEdgeFlag;
    modes.waterEdgeRadius = waterEdgeRadius;
    modes.waterEdgeAlphaPower = waterEdgeAlphaPower;
    modes.waterEdgeValuePower = waterEdgeValuePower;
    modes.waterEdgeBlur = waterEdgeBlur;
}

bool ZTBrushStyle::HasMultipleTips() const {
    return (styleFlag & 0x10) && patternStyle && patternStyle->GetImageCount() > 1;
}

void ZTBrushStyle::CopyTextureSetting(SBrushTextureSetting& target) const {
    if (texture.flag & 1) target = texture;
}

void ZTBrushStyle::PrepareTipSequence(SBrushRandomState& state) const {
    // Does not look at flag 0x10; without a pattern style the state is left as it was.
    if (patternStyle) patternStyle->MakeShuffledOrder(state);
}

} // namespace Zantor

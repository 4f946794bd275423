/*
 * Turns a slider into the editor of one colour component, with the colours, channel kind and bit
 * depth kept as view properties behind the static accessors. A pointer drag goes through
 * TrackToPoint, which writes the colour, reads the slider value back from it and then notifies.
 * Steps that have changed the value alone reach OnUserChanged, which writes it into the colour.
 * SetComponent and GetComponent are the two directions of that mapping and must cover the same
 * kinds. DrawTrack paints its ramp from the same properties.
 */
#include "framework/ui/color/ZTColorSlider.h"

#include <algorithm>

#include <boost/bind/bind.hpp>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/graphics/ZTColorRamp.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor {

// Each colour model has a key of its own, and no setter here converts between them: after
// SetRGBColor the CMYK, HSV and HLS properties still hold what they held.
ZTIdentifier kPropertyColorSliderChannel;
ZTIdentifier kPropertyColorSliderUseHLS;
ZTIdentifier kPropertyColorSliderBitDepth;
ZTIdentifier kPropertyColorSliderAlpha;
ZTIdentifier kPropertyColorSliderRGB;
ZTIdentifier kPropertyColorSliderCMYK;
ZTIdentifier kPropertyColorSliderHSV;
ZTIdentifier kPropertyColorSliderHLS;
ZTIdentifier kPropertyColorSliderGray;

namespace {

constexpr int32_t kDefaultDepth = 16;
constexpr int32_t kMinDepth = 1, kMaxDepth = 31;

// Clamps in 64 bits before narrowing, since a stored depth is an int64: 2^32 + 8 becomes 31, where
// narrowing first would let it through as 8.
int32_t ClampDepth(int64_t depth) { return int32_t(std::clamp<int64_t>(depth, kMinDepth, kMaxDepth)); }

// The shift is unsigned because depth 31 passes through 2^31, one more than an int32_t holds; the
// result, 2147483647, fits again. Depth 8 gives 255. The depth must already be clamped, as a shift
// by 32 is undefined.
uint32_t MaxAtDepth(int32_t depth) { return (uint32_t(1) << depth) - 1; }

template <class T>
T ReadOr(const std::shared_ptr<ZTView>& view, uint32_t id, const T& fallback) {
    T out = fallback;
    if (view) view->GetVault().GetTyped(id, out);
    return out;
}

// The other components keep only the depth's bits.
uint32_t Bits(const ZTChannel& c, int32_t depth) { return c.GetBits(depth); }

} // namespace

ZTColorSlider::ZTColorSlider() = default;

ZTColorSlider::~ZTColorSlider() { m_colorManagement.reset(); }

std::shared_ptr<ZTColorSlider> ZTColorSlider::Create() { return CreateControl<ZTColorSlider>(); }

void ZTColorSlider::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

// Accepts two layouts: a section under this class's name that wraps the slider bar's data, or the
// slider bar's data directly. The channel kind, depth and colours are not read from the record
// here.
void ZTColorSlider::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (record.IsSection(ZTString(GetClassName()))) {
        ZTImportResourceStream nested(record, 1);
        ZTSliderBar::LoadFromResource(nested, package);
    } else {
        ZTSliderBar::LoadFromResource(record, package);
    }
}

// Setting the depth also sets the range, so the slider counts from 0 to 65535 until another depth
// is set. The handler is bound to a plain this, so the connection must not outlast the object.
void ZTColorSlider::OnCreated() {
    SetBitDepth(GetSelf(), kDefaultDepth);
    ConnectSenderHandler(boost::bind(&ZTColorSlider::OnUserChanged, this, boost::placeholders::_1),
                         kNotifySliderUserChanged);
}

// After a pointer drag on a known channel the component already equals the value and nothing
// happens. After a key step from 100 to 101 the colour still says 100, so it is written and the
// slider repainted. With an unknown kind SetComponent ignores the write.
uint32_t ZTColorSlider::OnUserChanged(ZTEvent&) {
    const auto self = GetSelf();
    const int32_t value = GetValue(self);
    if (GetComponent(self) != value) {
        SetComponent(self, value);
        Invalidate();
    }
    return 0;
}

// ---- properties ----

void ZTColorSlider::SetChannelKind(const std::shared_ptr<ZTView>& view, int32_t kind) {
    SetViewInt64(view, kPropertyColorSliderChannel, kind);
}

int32_t ZTColorSlider::GetChannelKind(const std::shared_ptr<ZTView>& view) {
    return int32_t(ReadOr<int64_t>(view, kPropertyColorSliderChannel, 0));
}

void ZTColorSlider::SetUsesHLS(const std::shared_ptr<ZTView>& view, bool on) {
    SetViewUInt(view, kPropertyColorSliderUseHLS, on ? 1 : 0);
}

bool ZTColorSlider::UsesHLS(const std::shared_ptr<ZTView>& view) {
    return ReadOr<uint32_t>(view, kPropertyColorSliderUseHLS, 0) != 0;
}

// Keeps the depth and the slider's range in step: 8 gives 0 to 255. The stored colours are not
// touched, so call SyncValueFromColor afterwards to bring the value to the new scale.
void ZTColorSlider::SetBitDepth(const std::shared_ptr<ZTView>& view, int32_t depth) {
    if (!view) return;
    const int32_t d = ClampDepth(depth);
    SetViewInt64(view, kPropertyColorSliderBitDepth, d);
    SetRange(view, 0, int32_t(MaxAtDepth(d)));
}

// Clamped again on reading, because the property can also be set without SetBitDepth and the shift
// in MaxAtDepth relies on the limits.
int32_t ZTColorSlider::GetBitDepth(const std::shared_ptr<ZTView>& view) {
    return ClampDepth(ReadOr<int64_t>(view, kPropertyColorSliderBitDepth, kDefaultDepth));
}

void ZTColorSlider::SetAlpha(const std::shared_ptr<ZTView>& view, const ZTChannel& alpha) {
    SetViewChannel(view, kPropertyColorSliderAlpha, alpha);
}

ZTChannel ZTColorSlider::GetAlpha(const std::shared_ptr<ZTView>& view) {
    ZTChannel out;
    GetViewChannelOrZero(view, kPropertyColorSliderAlpha, out);
    return out;
}

void ZTColorSlider::SetRGBColor(const std::shared_ptr<ZTView>& view, const ZTRGBColor& color) {
    SetViewRGBColor(view, kPropertyColorSliderRGB, color);
}

ZTRGBColor ZTColorSlider::GetRGBColor(const std::shared_ptr<ZTView>& view) {
    return ReadOr(view, kPropertyColorSliderRGB, ZTRGBColor());
}

void ZTColorSlider::SetCMYKColor(const std::shared_ptr<ZTView>& view, const ZTCMYKColor& color) {
    SetViewCMYKColor(view, kPropertyColorSliderCMYK, color);
}

ZTCMYKColor ZTColorSlider::GetCMYKColor(const std::shared_ptr<ZTView>& view) {
    return ReadOr(view, kPropertyColorSliderCMYK, ZTCMYKColor());
}

void ZTColorSlider::SetHSVColor(const std::shared_ptr<ZTView>& view, const ZTHSVColor& color) {
    SetViewHSVColor(view, kPropertyColorSliderHSV, color);
}

ZTHSVColor ZTColorSlider::GetHSVColor(const std::shared_ptr<ZTView>& view) {
    return ReadOr(view, kPropertyColorSliderHSV, ZTHSVColor());
}

void ZTColorSlider::SetHLSColor(const std::shared_ptr<ZTView>& view, const ZTHLSColor& color) {
    SetViewHLSColor(view, kPropertyColorSliderHLS, color);
}

ZTHLSColor ZTColorSlider::GetHLSColor(const std::shared_ptr<ZTView>& view) {
    ZTHLSColor out;
    GetViewHLSColorOrZero(view, kPropertyColorSliderHLS, out);
    return out;
}

void ZTColorSlider::SetGray(const std::shared_ptr<ZTView>& view, const ZTChannel& gray) {
    SetViewChannel(view, kPropertyColorSliderGray, gray);
}

ZTChannel ZTColorSlider::GetGray(const std::shared_ptr<ZTView>& view) {
    ZTChannel out;
    GetViewChannelOrZero(view, kPropertyColorSliderGray, out);
    return out;
}

// ---- components ----

void ZTColorSlider::SetComponent(const std::shared_ptr<ZTView>& view, int32_t value) {
    if (!view) return;
    const int32_t d = GetBitDepth(view);
    const uint32_t v = uint32_t(std::clamp<int64_t>(value, 0, MaxAtDepth(d)));
    const int32_t kind = GetChannelKind(view);
    const auto channel = [&] {
        ZTChannel c;
        c.SetBits(v, d);
        return c;
    };
    switch (kind) {
    case kOpacity: SetAlpha(view, channel()); break;
    case kRed:
    case kGreen:
    case kBlue: {
        const ZTRGBColor c = GetRGBColor(view);
        const uint32_t r = kind == kRed ? v : Bits(ZTChannel(c.GetRed()), d);
        const uint32_t g = kind == kGreen ? v : Bits(ZTChannel(c.GetGreen()), d);
        const uint32_t b = kind == kBlue ? v : Bits(ZTChannel(c.GetBlue()), d);
        SetRGBColor(view, ZTRGBColor(r, g, b, d));
        break;
    }
    case kHue:
    case kSaturation: {
        // Hue and saturation go into both models whatever UsesHLS says, so switching that flag
        // later finds the edited setting in either one.
        const ZTHSVColor hsv = GetHSVColor(view);
        const ZTHLSColor hls = GetHLSColor(view);
        const bool hue = kind == kHue;
        SetHSVColor(view, ZTHSVColor(hue ? v : hsv.GetHueBits(d), hue ? hsv.GetSaturationBits(d) : v,
                                     hsv.GetValueBits(d), d));
        // Lightness is the middle argument here, whereas the HSV call above ends with value;
        // following that order would exchange lightness and saturation.
        SetHLSColor(view, ZTHLSColor(hue ? v : hls.GetHueBits(d), hls.GetLightnessBits(d),
                                     hue ? hls.GetSaturationBits(d) : v, d));
        break;
    }
    // Just the model in use is written, because value and lightness are different quantities: pure
    // red has full value but half lightness, so one number cannot serve both.
    case kLightness:
        if (UsesHLS(view)) {
            const ZTHLSColor hls = GetHLSColor(view);
            SetHLSColor(view, ZTHLSColor(hls.GetHueBits(d), v, hls.GetSaturationBits(d), d));
        } else {
            const ZTHSVColor hsv = GetHSVColor(view);
            SetHSVColor(view, ZTHSVColor(hsv.GetHueBits(d), hsv.GetSaturationBits(d), v, d));
        }
        break;
    case kCyan:
    case kMagenta:
    case kYellow:
    case kBlack: {
        const ZTCMYKColor c = GetCMYKColor(view);
        SetCMYKColor(view, ZTCMYKColor(kind == kCyan ? v : c.GetCyanBits(d), kind == kMagenta ? v : c.GetMagentaBits(d),
                                       kind == kYellow ? v : c.GetYellowBits(d), kind == kBlack ? v : c.GetBlackBits(d),
                                       d));
        break;
    }
    case kGray: SetGray(view, channel()); break;
    default: break;
    }
}

int32_t ZTColorSlider::GetComponent(const std::shared_ptr<ZTView>& view) {
    const int32_t d = GetBitDepth(view);
    const bool hls = UsesHLS(view);
    switch (GetChannelKind(view)) {
    case kOpacity: return int32_t(GetAlpha(view).GetBits(d));
    case kRed: return int32_t(GetRGBColor(view).GetRedBits(d));
    case kGreen: return int32_t(GetRGBColor(view).GetGreenBits(d));
    case kBlue: return int32_t(GetRGBColor(view).GetBlueBits(d));
    case kHue: return int32_t(hls ? GetHLSColor(view).GetHueBits(d) : GetHSVColor(view).GetHueBits(d));
    case kSaturation:
        return int32_t(hls ? GetHLSColor(view).GetSaturationBits(d) : GetHSVColor(view).GetSaturationBits(d));
    case kLightness: return int32_t(hls ? GetHLSColor(view).GetLightnessBits(d) : GetHSVColor(view).GetValueBits(d));
    case kCyan: return int32_t(GetCMYKColor(view).GetCyanBits(d));
    case kMagenta: return int32_t(GetCMYKColor(view).GetMagentaBits(d));
    case kYellow: return int32_t(GetCMYKColor(view).GetYellowBits(d));
    case kBlack: return int32_t(GetCMYKColor(view).GetBlackBits(d));
    case kGray: return int32_t(GetGray(view).GetBits(d));
    default: return 0;
    }
}

// Call this after a colour, the channel kind or the UsesHLS flag has been set from outside, as
// those setters leave the thumb where it was. An equal value is not set again.
void ZTColorSlider::SyncValueFromColor(const std::shared_ptr<ZTView>& view) {
    const int32_t component = GetComponent(view);
    if (component != GetValue(view)) SetValue(view, component);
}

// ---- pointer and drawing ----

void ZTColorSlider::TrackToPoint(int32_t x, int32_t y) {
    const auto self = GetSelf();
    const int32_t v = ValueAtPoint(x, y);
    // Moves that stay on the same value end here, so a drag notifies when the value changes and
    // not at each pointer move.
    if (v == GetValue(self)) return;
    const int32_t kind = GetChannelKind(self);
    if (kind >= kOpacity && kind <= kGray) {
        // The value is taken from the stored colour and not from v, so the thumb shows what the
        // colour holds after conversion.
        SetComponent(self, v);
        SyncValueFromColor(self);
    } else {
        // No colour behind an unknown kind: the thumb still follows the pointer.
        SetValue(self, v);
    }
    Invalidate();
    // Comes last, so that listeners find colour and value both updated; for a known kind
    // OnUserChanged then has nothing left to do.
    Notify(kNotifySliderUserChanged);
}

void ZTColorSlider::DrawTrack(ZTGraphicContext& context, const SRect& r, bool) {
    const auto self = GetSelf();
    const int32_t d = GetBitDepth(self);
    // Two scales are in use: max goes with components taken at depth d, full with the raw 32-bit
    // ones that the constructors without a depth receive. Mixing them would put a ramp's end far
    // from its maximum.
    const uint32_t max = MaxAtDepth(d), full = 0xFFFFFFFFu;
    const bool vertical = IsVertical(self), hls = UsesHLS(self);
    const ZTRGBColor rgb = GetRGBColor(self);
    const ZTCMYKColor cmyk = GetCMYKColor(self);
    const ZTHSVColor hsv = GetHSVColor(self);
    const ZTHLSColor hl = GetHLSColor(self);
    const uint32_t R = rgb.GetRed(), G = rgb.GetGreen(), B = rgb.GetBlue();
    const uint32_t C = cmyk.GetCyan(), M = cmyk.GetMagenta(), Y = cmyk.GetYellow(), K = cmyk.GetBlack();
    switch (GetChannelKind(self)) {
    case kOpacity: DrawOpacityRamp(context, r, rgb, 5, 3, vertical); break;
    case kRed: DrawRGBRamp(context, r, ZTRGBColor(0u, G, B), ZTRGBColor(full, G, B), vertical); break;
    case kGreen: DrawRGBRamp(context, r, ZTRGBColor(R, 0u, B), ZTRGBColor(R, full, B), vertical); break;
    case kBlue: DrawRGBRamp(context, r, ZTRGBColor(R, G, 0u), ZTRGBColor(R, G, full), vertical); break;
    case kGray: DrawRGBRamp(context, r, ZTRGBColor(0u, 0u, 0u), ZTRGBColor(full, full, full), vertical); break;
    // Runs through the hues at full saturation and value instead of the current ones, since a gray
    // colour would otherwise give one flat shade. HLS sliders use this ramp as well.
    case kHue: DrawHSVRamp(context, r, ZTHSVColor(0, max, max, d), ZTHSVColor(max, max, max, d), vertical); break;
    case kSaturation:
        if (hls)
            DrawHLSRamp(context, r, ZTHLSColor(hl.GetHueBits(d), hl.GetLightnessBits(d), 0, d),
                        ZTHLSColor(hl.GetHueBits(d), hl.GetLightnessBits(d), max, d), vertical);
        else
            DrawHSVRamp(context, r, ZTHSVColor(hsv.GetHueBits(d), 0, hsv.GetValueBits(d), d),
                        ZTHSVColor(hsv.GetHueBits(d), max, hsv.GetValueBits(d), d), vertical);
        break;
    case kLightness:
        if (hls)
            DrawHLSRamp(context, r, ZTHLSColor(hl.GetHueBits(d), 0, hl.GetSaturationBits(d), d),
                        ZTHLSColor(hl.GetHueBits(d), max, hl.GetSaturationBits(d), d), vertical);
        else
            DrawHSVRamp(context, r, ZTHSVColor(hsv.GetHueBits(d), hsv.GetSaturationBits(d), 0, d),
                        ZTHSVColor(hsv.GetHueBits(d), hsv.GetSaturationBits(d), max, d), vertical);
        break;
    case kCyan:
        DrawCMYKRamp(context, r, ZTCMYKColor(0, M, Y, K), ZTCMYKColor(full, M, Y, K), m_colorManagement, vertical);
        break;
    case kMagenta:
        DrawCMYKRamp(context, r, ZTCMYKColor(C, 0, Y, K), ZTCMYKColor(C, full, Y, K), m_colorManagement, vertical);
        break;
    case kYellow:
        DrawCMYKRamp(context, r, ZTCMYKColor(C, M, 0, K), ZTCMYKColor(C, M, full, K), m_colorManagement, vertical);
        break;
    case kBlack:
        DrawCMYKRamp(context, r, ZTCMYKColor(C, M, Y, 0), ZTCMYKColor(C, M, Y, full), m_colorManagement, vertical);
        break;
    default: break;
    }
    // Drawn after the ramp so that the line stays on top; with an unknown kind it is all that
    // appears. Hovering picks another base colour for it.
    ZTShadeColors shades;
    ZTShadeColors::Make(shades, ZTApplicationColor::GetColor(IsHovered() ? 15 : 5), 1, 0);
    context.FrameRect(r.left, r.top, r.right, r.bottom, 1, shades.shadow, ZTChannel(uint8_t(255)));
}

} // namespace Zantor

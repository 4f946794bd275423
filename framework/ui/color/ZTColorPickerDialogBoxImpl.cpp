/*
 * Keeps one colour in step across RGB, HSV, HLS, Lab and CMYK and shows it in a dialog's picker,
 * chip, number fields and hex field. A change notice enters through an On handler, which reads the
 * control into its group's ratios; the matching Apply function stores them in m_color, recomputes
 * other groups and calls UpdateViews, which passes over the source. The chip goes through SetColor
 * instead, which refills the groups from the new colour. While m_updating is set, notices caused
 * by the dialog's own writes are not read as input. Sampler type, hue model and axis together
 * choose the picker's mode, and the mode decides which model is exchanged with it.
 */
#include "framework/ui/color/ZTColorPickerDialogBoxImpl.h"

#include <algorithm>
#include <cstdio>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/graphics/ZTColorConversion.h"
#include "framework/ui/app/ZTIntegerSettings.h"
#include "framework/ui/color/ZTColorChipCtrl.h"
#include "framework/ui/color/ZTColorPickerCtrl.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {

// Full scale of a 32-bit colour channel: a channel holding this value has the ratio 1.
constexpr uint32_t kFull = 4294967295u;
constexpr uint32_t kPickerViewId = 0xE0013;
// Indexed by the stored radio choice: 0 to 2 are the hue model's channels, 3 to 5 the RGB
// channels. Each triple must stay consecutive, because GetPickerMode subtracts its first code to
// get a table row or a mode offset.
constexpr uint32_t kAxisCodes[6] = {0x48787831, 0x48787832, 0x48787833, 0x52474231, 0x52474232, 0x52474233};
const char* const kSettingsCategory = "colorpickerdialogbox";
// Position links key and value: LoadSettings and SaveSettings list the members of SSettings in
// this same order, so moving a key here alone would mix up the stored choices.
const char* const kSettingKeys[4] = {"samplertype", "huewheel", "colorset", "radiobutton"};

ZTColorRatio ChannelRatio(uint32_t channel) { return ZTColorRatio(int64_t(channel), int64_t(kFull)); }

// A ratio outside 0 to 1 is cut to the nearer end before narrowing; unclamped, a result of -1
// would wrap to full scale. A ratio made by ChannelRatio comes back as exactly the same channel.
uint32_t RatioChannel(const ZTColorRatio& ratio) {
    return uint32_t(std::clamp<int64_t>(ScaleColorRatio(kFull, ratio), 0, kFull));
}

int32_t HexDigit(char16_t u) {
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= 0xFF10 && u <= 0xFF19) return u - 0xFF10;
    if (u >= 0xFF21 && u <= 0xFF26) return u - 0xFF21 + 10;
    if (u >= 0xFF41 && u <= 0xFF46) return u - 0xFF41 + 10;
    return -1;
}

} // namespace

int64_t ScaleColorRatio(int64_t scale, const ZTColorRatio& ratio) {
    // The product of a full-scale channel and a numerator near it passes 64 bits.
    __int128 product = __int128(scale) * ratio.numerator();
    const __int128 denominator = ratio.denominator();
    // Half the denominator, added in the direction of the quotient's sign, turns the truncating
    // division into rounding: 255 x 1/2 gives (255 + 1) / 2 = 128, and 255 x -1/2 gives -128.
    const __int128 half = denominator / 2;
    if ((product < 0) == (denominator < 0)) product += half;
    else product -= half;
    const __int128 q = product / denominator;
    // A quotient beyond 64 bits stops at the end of the range instead of losing its high bits.
    return int64_t(std::clamp<__int128>(q, INT64_MIN, INT64_MAX));
}

// Distance from the minimum over the whole span, so a signed channel also lands in 0 to 1: on -128
// to 127, the number 0 becomes 128/255. Nothing is clamped here; ReadFields does that before
// calling.
ZTColorRatio SColorChannelInfo::ToRatio(int64_t n) const { return ZTColorRatio(n - mapMinimum, mapMaximum - mapMinimum); }

// The inverse of ToRatio, rounded to a whole number: 128/255 on -128 to 127 gives -128 + 128 = 0.
int64_t SColorChannelInfo::ToNumber(const ZTColorRatio& ratio) const {
    return mapMinimum + ScaleColorRatio(mapMaximum - mapMinimum, ratio);
}

// Rows must follow the order of ColorChannelRecord: WriteFields and ReadFields walk consecutive
// rows from a group's first channel. The first three rows serve whichever hue model is chosen.
const std::array<SColorChannelInfo, ColorChannelCount>& GetColorChannelInfos() {
    static const std::array<SColorChannelInfo, ColorChannelCount> infos = {{
        {0xE0016, 0xE0017, 0xE0019, 0xE001A, 0, 360, 0, 360, kFull},
        {0xE001B, 0xE001C, 0xE001E, 0xE001F, 0, 100, 0, 100, kFull},
        {0xE0020, 0xE0021, 0xE0023, 0xE0024, 0, 100, 0, 100, kFull},
        {0, 0, 0xE0028, 0, 0, 255, 0, 255, kFull},
        {0, 0, 0xE002D, 0, 0, 255, 0, 255, kFull},
        {0, 0, 0xE0032, 0, 0, 255, 0, 255, kFull},
        {0, 0, 0xE0039, 0, 0, 100, 0, 100, kFull},
        {0, 0, 0xE003D, 0, -128, 127, -128, 127, kFull},
        {0, 0, 0xE0041, 0, -128, 127, -128, 127, kFull},
        {0, 0, 0xE0046, 0, 0, 100, 0, 100, kFull},
        {0, 0, 0xE004A, 0, 0, 100, 0, 100, kFull},
        {0, 0, 0xE004E, 0, 0, 100, 0, 100, kFull},
        {0, 0, 0xE0052, 0, 0, 100, 0, 100, kFull},
    }};
    return infos;
}

// Writes rgb only on success, so the caller's value survives a rejected entry. Characters after
// the sixth are not even checked. Four or five digits are read as a plain number, so 12345 gives
// 0x012345, and an empty entry succeeds with 0.
bool ParseColorHexEntry(const ZTString& text, uint32_t& rgb) {
    const int32_t length = text.GetLength();
    const int32_t n = std::min(length, 6);
    const char16_t* units = text.GetBuffer();
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t digit = HexDigit(units[i]);
        if (digit < 0) return false;
        // A short entry puts each digit in the low half of its own byte, and the step after the
        // loop copies it into the high half: F80 becomes 0x0F0800, then 0xFF8800. Longer entries
        // pack four bits per digit.
        v = length > 3 ? (v << 4) | uint32_t(digit) : (v << 8) | uint32_t(digit);
    }
    if (length <= 3) v |= v << 4;
    rgb = v & 0xFFFFFF;
    return true;
}

ZTIdentifier ZTColorPickerDialogBoxImpl::ConfigureQueryId;
ZTIdentifier ZTColorPickerDialogBoxImpl::ColorSetsKey;
ZTIdentifier ZTColorPickerDialogBoxImpl::ExtendedKey;
ZTIdentifier ZTColorPickerDialogBoxImpl::PreferenceKey;
ZTIdentifier ZTColorPickerDialogBoxImpl::PlacementKey;

// An answered query replaces both the set list and the flag. The store and the placement key are
// handed to the caller and not kept in the dialog.
ZTColorPickerDialogBoxImpl::SConfiguration ZTColorPickerDialogBoxImpl::Configure() {
    SConfiguration out;
    ZTEvent query(ConfigureQueryId.Get());
    if (!m_eventSender->Send(query)) return out;
    const ZTEncyclopedia& answer = query.GetParameters();
    std::vector<std::shared_ptr<ZTColorSet>> sets;
    answer.GetValue(ColorSetsKey.Get(), sets);
    SetColorSets(sets);
    uint32_t extended = 0;
    answer.GetUIntValue(ExtendedKey.Get(), extended);
    m_extended = extended;
    answer.GetValue(PreferenceKey.Get(), out.store);
    answer.GetStringValue(PlacementKey.Get(), out.placementKey);
    return out;
}

// Ratio 0 is the low end of a channel, not a neutral value: Lab a and b would show as -128 until a
// colour is set.
ZTColorPickerDialogBoxImpl::ZTColorPickerDialogBoxImpl() : m_eventSender(std::make_shared<ZTEventSender>()) {
    m_rgbRatios.fill(ZTColorRatio(0));
    m_hsvRatios.fill(ZTColorRatio(0));
    m_hlsRatios.fill(ZTColorRatio(0));
    m_labRatios.fill(ZTColorRatio(0));
    m_lchRatios.fill(ZTColorRatio(0));
    m_cmykRatios.fill(ZTColorRatio(0));
}

ZTColorPickerDialogBoxImpl::~ZTColorPickerDialogBoxImpl() = default;

std::array<ZTColorRatio, 3> ZTColorPickerDialogBoxImpl::ToRatios(const ZTRGBColor& c) {
    return {ChannelRatio(c.GetRed()), ChannelRatio(c.GetGreen()), ChannelRatio(c.GetBlue())};
}
std::array<ZTColorRatio, 3> ZTColorPickerDialogBoxImpl::ToRatios(const ZTHSVColor& c) {
    return {ChannelRatio(c.GetHue()), ChannelRatio(c.GetSaturation()), ChannelRatio(c.GetValue())};
}
// Lightness comes before saturation because these ratios go into the shared hue fields by
// position: under HLS the second field holds lightness and the third saturation.
std::array<ZTColorRatio, 3> ZTColorPickerDialogBoxImpl::ToRatios(const ZTHLSColor& c) {
    return {ChannelRatio(c.GetHue()), ChannelRatio(c.GetLightness()), ChannelRatio(c.GetSaturation())};
}
std::array<ZTColorRatio, 3> ZTColorPickerDialogBoxImpl::ToRatios(const ZTLabColor& c) {
    return {ChannelRatio(c.GetL()), ChannelRatio(c.GetA()), ChannelRatio(c.GetB())};
}
std::array<ZTColorRatio, 4> ZTColorPickerDialogBoxImpl::ToRatios(const ZTCMYKColor& c) {
    return {ChannelRatio(c.GetCyan()), ChannelRatio(c.GetMagenta()), ChannelRatio(c.GetYellow()),
            ChannelRatio(c.GetBlack())};
}

// A typed byte spreads over the full 32-bit scale: 128/255 becomes 128 x 16843009 = 0x80808080.
ZTRGBColor ZTColorPickerDialogBoxImpl::GetRGBValue() const {
    return ZTRGBColor(RatioChannel(m_rgbRatios[0]), RatioChannel(m_rgbRatios[1]), RatioChannel(m_rgbRatios[2]));
}
ZTHSVColor ZTColorPickerDialogBoxImpl::GetHSVValue() const {
    return ZTHSVColor(RatioChannel(m_hsvRatios[0]), RatioChannel(m_hsvRatios[1]), RatioChannel(m_hsvRatios[2]));
}
ZTHLSColor ZTColorPickerDialogBoxImpl::GetHLSValue() const {
    return ZTHLSColor(RatioChannel(m_hlsRatios[0]), RatioChannel(m_hlsRatios[1]), RatioChannel(m_hlsRatios[2]));
}
ZTLabColor ZTColorPickerDialogBoxImpl::GetLabValue() const {
    return ZTLabColor(RatioChannel(m_labRatios[0]), RatioChannel(m_labRatios[1]), RatioChannel(m_labRatios[2]));
}
ZTCMYKColor ZTColorPickerDialogBoxImpl::GetCMYKValue() const {
    return ZTCMYKColor(RatioChannel(m_cmykRatios[0]), RatioChannel(m_cmykRatios[1]), RatioChannel(m_cmykRatios[2]),
                       RatioChannel(m_cmykRatios[3]));
}

// Refills the flagged groups from m_color, so the caller must store the new colour there first.
// The entered group's flag stays false, which keeps its ratios as entered instead of passing them
// through a conversion and back. LCh has no flag and is not refilled.
void ZTColorPickerDialogBoxImpl::RecomputeFromColor(bool rgb, bool hsv, bool hls, bool cmyk, bool lab) {
    ZTRGBColor r;
    m_color.GetRGB(r);
    if (rgb) m_rgbRatios = ToRatios(r);
    if (hsv) {
        ZTHSVColor c;
        m_color.GetHSV(c);
        m_hsvRatios = ToRatios(c);
    }
    if (hls) {
        ZTHLSColor c;
        m_color.GetHLS(c);
        m_hlsRatios = ToRatios(c);
    }
    if (cmyk) {
        ZTCMYKColor c;
        m_color.GetCMYK(c);
        m_cmykRatios = ToRatios(c);
    }
    // Lab is derived from the RGB form, which is why r is fetched whatever the flags say.
    if (lab) m_labRatios = ToRatios(RGBToLab(r));
}

void ZTColorPickerDialogBoxImpl::SetColor(const ZTColorSaver& color, int32_t source) {
    m_color = color;
    RecomputeFromColor(true, true, true, true, true);
    UpdateViews(source);
}

// Expects m_rgbRatios to be filled already. As with the other Apply functions, the colour and the
// ratios are updated even without a root view; only the display step is then skipped.
void ZTColorPickerDialogBoxImpl::ApplyRGBRatios(int32_t source) {
    m_color.SetRGB(GetRGBValue());
    RecomputeFromColor(false, true, true, true, true);
    UpdateViews(source);
}

void ZTColorPickerDialogBoxImpl::ApplyHSVRatios(int32_t source) {
    const ZTHSVColor hsv = GetHSVValue();
    m_color.SetHSV(hsv);
    // Between the hue models directly: a grey keeps its hue.
    m_hlsRatios = ToRatios(HSVToHLS(hsv));
    // The hls flag is false although HSV was the entry: true would overwrite the HLS ratios just
    // converted directly from it.
    RecomputeFromColor(true, false, false, true, true);
    UpdateViews(source);
}

void ZTColorPickerDialogBoxImpl::ApplyHLSRatios(int32_t source) {
    const ZTHLSColor hls = GetHLSValue();
    m_color.SetHLS(hls);
    m_hsvRatios = ToRatios(HLSToHSV(hls));
    RecomputeFromColor(true, false, false, true, true);
    UpdateViews(source);
}

void ZTColorPickerDialogBoxImpl::ApplyLabRatios(int32_t source) {
    // The colour is stored as RGB, while the Lab ratios stay as entered even where converting back
    // would give other numbers.
    m_color.SetRGB(LabToRGB(GetLabValue()));
    RecomputeFromColor(true, true, true, true, false);
    UpdateViews(source);
}

void ZTColorPickerDialogBoxImpl::ApplyLChRatios(int32_t source) {
    // No conversion from LCh exists here: the colour becomes black and Lab is left as it was.
    ZTColorSaver black;
    // The assignment below replaces the saver whole, so its colour management is carried over
    // first.
    black.SetColorManagement(m_color.GetColorManagement());
    m_color = black;
    RecomputeFromColor(true, true, true, true, false);
    UpdateViews(source);
}

void ZTColorPickerDialogBoxImpl::ApplyCMYKRatios(int32_t source) {
    m_color.SetCMYK(GetCMYKValue());
    RecomputeFromColor(true, true, true, false, true);
    UpdateViews(source);
}

void ZTColorPickerDialogBoxImpl::UpdateViews(int32_t source) {
    const auto root = GetRootView();
    if (!root) return;
    if (source != SourcePicker) UpdatePicker();
    if (source != SourceChip) {
        // A notice raised by this write finds the flag set, and OnChipColorChanged drops it.
        Updating guard(m_updating);
        const auto chip = root->FindViewById(ColorChipViewId);
        SetColorChipColor(chip, m_color);
    }
    if (source != SourceHue) UpdateHueFields();
    // The hex field counts as part of the RGB group, so a change from SourceRGB leaves both alone.
    // OnRGBFieldChanged therefore refreshes the hex text itself.
    if (source != SourceRGB) {
        UpdateRGBFields();
        UpdateHexField();
    }
    if (source != SourceLab) UpdateLabFields();
    if (source != SourceCMYK) UpdateCMYKFields();
}

// An unknown hue model gives -1 before the sampler type is looked at, even for the types and axes
// whose mode does not depend on the model.
int32_t ZTColorPickerDialogBoxImpl::GetPickerMode() const {
    const int32_t model = m_hueModel == HueModelHSV ? 0 : m_hueModel == HueModelHLS ? 1 : m_hueModel == HueModelLCh ? 2 : -1;
    if (model < 0) return -1;
    switch (m_samplerType) {
    case 0: {
        // Rows are the axis, columns the model in the order HSV, HLS, LCh: the second hue axis
        // under HLS is hue[1][1] = 8. An RGB axis ignores the model and gives 12 to 14.
        static const int32_t hue[3][3] = {{3, 6, 11}, {4, 8, 10}, {5, 7, 9}};
        if (m_axis >= 0x48787831 && m_axis <= 0x48787833) return hue[m_axis - 0x48787831][model];
        if (m_axis >= 0x52474231 && m_axis <= 0x52474233) return 12 + int32_t(m_axis - 0x52474231);
        return -1;
    }
    case 1: { static const int32_t ring[3] = {1, 0, 2}; return ring[model]; }
    case 2: return 15 + model;
    case 3: case 4: return 18;
    default: return -1;
    }
}

// Five sets leave four in the list, and a single set leaves the list empty. An empty argument
// clears the list but keeps the previous fifth set. Call this before ApplySettings, which checks
// the stored index against the shortened list.
void ZTColorPickerDialogBoxImpl::SetColorSets(const std::vector<std::shared_ptr<ZTColorSet>>& sets) {
    m_colorSets = sets;
    if (m_colorSets.empty()) return;
    m_fifthSet = m_colorSets.back();
    m_colorSets.pop_back();
}

void ZTColorPickerDialogBoxImpl::SetSamplerType(int32_t type) {
    if (type >= 0 && type <= 4) m_samplerType = type;
}

void ZTColorPickerDialogBoxImpl::SetAxisChannel(int64_t index) {
    if (index >= 0 && index <= 5) m_axis = kAxisCodes[index];
}

ZTColorPickerDialogBoxImpl::SSettings ZTColorPickerDialogBoxImpl::LoadSettings(ZTIntegerSettings& store) {
    SSettings s;
    int64_t* const values[4] = {&s.samplerType, &s.hueWheel, &s.colorSet, &s.radioButton};
    for (int i = 0; i < 4; ++i) {
        int64_t v = 0;
        // Copied only when the store reports a value, so a key it lacks leaves the member at its
        // default.
        if (store.GetInteger(ZTString(kSettingsCategory), ZTString(kSettingKeys[i]), v)) *values[i] = v;
    }
    return s;
}

void ZTColorPickerDialogBoxImpl::SaveSettings(ZTIntegerSettings& store, const SSettings& s) {
    const int64_t values[4] = {s.samplerType, s.hueWheel, s.colorSet, s.radioButton};
    for (int i = 0; i < 4; ++i) store.SetInteger(ZTString(kSettingsCategory), ZTString(kSettingKeys[i]), values[i]);
}

void ZTColorPickerDialogBoxImpl::ApplySettings(const SSettings& s) {
    // The range is tested on the 64-bit value before narrowing: 4294967297 would otherwise turn
    // into a valid-looking 1.
    m_samplerType = s.samplerType >= 0 && s.samplerType <= 4 ? int32_t(s.samplerType) : 0;
    static const uint32_t models[3] = {HueModelHSV, HueModelHLS, HueModelLCh};
    if (s.hueWheel >= 0 && s.hueWheel <= 2) m_hueModel = models[s.hueWheel];
    m_colorSetIndex = s.colorSet >= 0 && s.colorSet < int64_t(m_colorSets.size()) ? s.colorSet : 0;
    SetAxisChannel(s.radioButton);
}

// The mode decides the model sent: one list of modes takes HLS, one HSV, one RGB. The LCh modes 2,
// 9, 10, 11 and 17, and -1, send no colour, but the picker is still redrawn.
void ZTColorPickerDialogBoxImpl::UpdatePicker() {
    const auto root = GetRootView();
    if (!root) return;
    Updating guard(m_updating);
    const auto picker = root->FindViewById(kPickerViewId);
    switch (GetPickerMode()) {
    case 0: case 6: case 7: case 8: case 16: SetColorPickerHLSColor(picker, GetHLSValue()); break;
    case 1: case 3: case 4: case 5: case 15: SetColorPickerHSVColor(picker, GetHSVValue()); break;
    case 12: case 13: case 14: case 18: SetColorPickerRGBColor(picker, GetRGBValue()); break;
    default: break;
    }
    if (picker) picker->Invalidate();
}

// N is the size of the group and first its first row in the channel table. The guard keeps the
// handlers from reading the group back while only some of its fields are written.
template <size_t N>
void ZTColorPickerDialogBoxImpl::WriteFields(const std::shared_ptr<ZTView>& root,
                                             const std::array<ZTColorRatio, N>& ratios, int32_t first) {
    Updating guard(m_updating);
    const auto& infos = GetColorChannelInfos();
    for (size_t i = 0; i < N; ++i) {
        const SColorChannelInfo& info = infos[size_t(first) + i];
        const auto field = root->FindViewById(info.fieldId);
        SetEditBoxInteger(field, info.ToNumber(ratios[i]));
        if (field) field->Invalidate();
    }
}

// Every field of the group is read, not just the edited one, so the others drop to the precision
// shown: a green of 0x80000000 displays as 128 and is read back as 128/255, which is 0x80808080.
// The result is true in all cases.
template <size_t N>
bool ZTColorPickerDialogBoxImpl::ReadFields(const std::shared_ptr<ZTView>& root, std::array<ZTColorRatio, N>& ratios,
                                            int32_t first) {
    const auto& infos = GetColorChannelInfos();
    std::array<ZTColorRatio, N> read;
    for (size_t i = 0; i < N; ++i) {
        const SColorChannelInfo& info = infos[size_t(first) + i];
        int64_t n = 0;
        GetEditBoxInteger(root->FindViewById(info.fieldId), n);
        // Out-of-range numbers are clamped, not refused: 300 for red counts as 255, ratio 1.
        read[i] = info.ToRatio(std::clamp(n, info.mapMinimum, info.mapMaximum));
    }
    ratios = read;
    return true;
}

// The three models share the same fields, and an unknown model shows the HSV ratios.
void ZTColorPickerDialogBoxImpl::UpdateHueFields() {
    const auto root = GetRootView();
    if (!root) return;
    WriteFields(root, m_hueModel == HueModelHLS ? m_hlsRatios : m_hueModel == HueModelLCh ? m_lchRatios : m_hsvRatios,
                ChannelH);
}

void ZTColorPickerDialogBoxImpl::UpdateRGBFields() {
    if (const auto root = GetRootView()) WriteFields(root, m_rgbRatios, ChannelR);
}

void ZTColorPickerDialogBoxImpl::UpdateLabFields() {
    if (const auto root = GetRootView()) WriteFields(root, m_labRatios, ChannelL);
}

void ZTColorPickerDialogBoxImpl::UpdateCMYKFields() {
    if (const auto root = GetRootView()) WriteFields(root, m_cmykRatios, ChannelC);
}

void ZTColorPickerDialogBoxImpl::UpdateHexField() {
    const auto root = GetRootView();
    if (!root) return;
    Updating guard(m_updating);
    const ZTRGBColor rgb = GetRGBValue();
    char text[8];
    // Six digits and the terminator need seven of the eight bytes; the zero padding keeps a dark
    // colour such as 0000FF at full length.
    std::snprintf(text, sizeof text, "%06X", (rgb.GetRed8() << 16) | (rgb.GetGreen8() << 8) | rgb.GetBlue8());
    const auto field = root->FindViewById(ColorHexFieldId);
    SetEditBoxText(field, ZTString(text));
    if (field) field->Invalidate();
}

// The guard spans both the reading and the Apply call. Guards taken further down restore the value
// they found, so the flag stays set until this outermost one ends.
void ZTColorPickerDialogBoxImpl::OnHueFieldChanged() {
    const auto root = GetRootView();
    if (!root || m_updating) return;
    Updating guard(m_updating);
    if (m_hueModel == HueModelHLS) {
        ReadFields(root, m_hlsRatios, ChannelH);
        ApplyHLSRatios(SourceHue);
    } else if (m_hueModel == HueModelHSV) {
        ReadFields(root, m_hsvRatios, ChannelH);
        ApplyHSVRatios(SourceHue);
    } else if (m_hueModel == HueModelLCh) {
        ReadFields(root, m_lchRatios, ChannelH);
        ApplyLChRatios(SourceHue);
    }
}

// Unlike the other field handlers, this one goes on while m_updating is set: the fields are then
// not read, but the hex text is still brought in line with m_rgbRatios.
void ZTColorPickerDialogBoxImpl::OnRGBFieldChanged() {
    const auto root = GetRootView();
    if (!root) return;
    if (!m_updating) {
        Updating guard(m_updating);
        ReadFields(root, m_rgbRatios, ChannelR);
        ApplyRGBRatios(SourceRGB);
    }
    // The hex entry writes the RGB fields itself and keeps its text as typed.
    if (!m_hexEntry) UpdateHexField();
}

void ZTColorPickerDialogBoxImpl::OnLabFieldChanged() {
    const auto root = GetRootView();
    if (!root || m_updating) return;
    Updating guard(m_updating);
    ReadFields(root, m_labRatios, ChannelL);
    ApplyLabRatios(SourceLab);
}

void ZTColorPickerDialogBoxImpl::OnCMYKFieldChanged() {
    const auto root = GetRootView();
    if (!root || m_updating) return;
    Updating guard(m_updating);
    ReadFields(root, m_cmykRatios, ChannelC);
    ApplyCMYKRatios(SourceCMYK);
}

// An entry that does not parse changes nothing, so the colour stays as it was while the user is
// still typing.
void ZTColorPickerDialogBoxImpl::OnHexFieldChanged() {
    const auto root = GetRootView();
    if (!root || m_updating) return;
    ZTString text;
    GetEditBoxText(root->FindViewById(ColorHexFieldId), text);
    uint32_t v = 0;
    if (!ParseColorHexEntry(text, v)) return;
    Updating guard(m_updating);
    // Needed beside m_updating, because OnRGBFieldChanged refreshes the hex text even during an
    // update and would replace a half-typed entry.
    Updating entry(m_hexEntry);
    const uint32_t bytes[3] = {(v >> 16) & 255, (v >> 8) & 255, v & 255};
    const auto& infos = GetColorChannelInfos();
    for (int32_t i = 0; i < 3; ++i) {
        const SColorChannelInfo& info = infos[size_t(ChannelR + i)];
        const auto field = root->FindViewById(info.fieldId);
        // The RGB fields are written here because ApplyRGBRatios is called with SourceRGB below,
        // and UpdateViews then skips them.
        SetEditBoxInteger(field, int64_t(bytes[i]));
        if (field) field->Invalidate();
        m_rgbRatios[size_t(i)] = info.ToRatio(int64_t(bytes[i]));
    }
    ApplyRGBRatios(SourceRGB);
}

// Puts the six digits of the current colour back into the field, replacing a shortened or rejected
// entry.
void ZTColorPickerDialogBoxImpl::OnHexFieldEdited() { UpdateHexField(); }

void ZTColorPickerDialogBoxImpl::OnPickerColorChanged() {
    const auto root = GetRootView();
    if (!root || m_updating) return;
    Updating guard(m_updating);
    const auto picker = root->FindViewById(kPickerViewId);
    // The mode is asked of the control itself, not of GetPickerMode, so the colour is read in the
    // model the picker is actually using. The case lists must match those in UpdatePicker; a mode
    // in none of them leaves the colour unchanged.
    switch (GetColorPickerMode(picker)) {
    case 0: case 6: case 7: case 8: case 16:
        m_hlsRatios = ToRatios(GetColorPickerHLSColor(picker));
        ApplyHLSRatios(SourcePicker);
        break;
    case 1: case 3: case 4: case 5: case 15:
        m_hsvRatios = ToRatios(GetColorPickerHSVColor(picker));
        ApplyHSVRatios(SourcePicker);
        break;
    case 12: case 13: case 14: case 18:
        m_rgbRatios = ToRatios(GetColorPickerRGBColor(picker));
        ApplyRGBRatios(SourcePicker);
        break;
    default: break;
    }
}

void ZTColorPickerDialogBoxImpl::OnChipColorChanged() {
    const auto root = GetRootView();
    if (!root || m_updating) return;
    Updating guard(m_updating);
    // The chip supplies a whole colour, not one model's channels, so no group counts as entered
    // and all but LCh are recomputed.
    SetColor(GetColorChipColor(root->FindViewById(ColorChipViewId)), SourceChip);
}

} // namespace Zantor

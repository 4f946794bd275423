#pragma once
// The colour picker dialog's state: one colour kept as exact ratios of every channel's range in each model,
// and the writing of it into the dialog's picker, chip and number fields. A value entered in one group
// reaches every other group; the group being typed in is never rewritten.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <boost/rational.hpp>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/color/ZTColorSaver.h"

namespace Zantor {

class ZTColorSet;
class ZTEventSender;
class ZTIntegerSettings;
class ZTView;

// The position of a channel in its range, 0 to 1, exactly.
using ZTColorRatio = ZTRational;

constexpr uint32_t HueModelHSV = 0x48535620;    // "HSV "
constexpr uint32_t HueModelHLS = 0x484C5320;    // "HLS "
constexpr uint32_t HueModelLCh = 0x4C436820;    // "LCh "

constexpr uint32_t ColorChipViewId = 0xE0014;
constexpr uint32_t ColorHexFieldId = 0xE0035;

struct SColorChannelInfo {
    uint32_t radioId;
    uint32_t captionId;
    uint32_t fieldId;
    uint32_t unitId;
    int64_t fieldMinimum, fieldMaximum;
    int64_t mapMinimum, mapMaximum;
    uint32_t fullScale;

    ZTColorRatio ToRatio(int64_t n) const;
    int64_t ToNumber(const ZTColorRatio& ratio) const;
    // The field under root as a number entry of this channel's range, starting at 0, with the handler on
    // its value notification.
    void SetUpField(const std::shared_ptr<ZTView>& root, const std::function<void()>& handler) const;
};

// H, S, V (the hue fields, whatever the model), R, G, B, L, a, b, C, M, Y, K.
enum ColorChannelRecord { ChannelH, ChannelS, ChannelV, ChannelR, ChannelG, ChannelB, ChannelL, ChannelLabA,
                          ChannelLabB, ChannelC, ChannelM, ChannelY, ChannelK, ColorChannelCount };
const std::array<SColorChannelInfo, ColorChannelCount>& GetColorChannelInfos();

// round(scale x ratio), halves away from zero, without overflow for any ratio of 64-bit terms.
int64_t ScaleColorRatio(int64_t scale, const ZTColorRatio& ratio);
// The value of a hexadecimal entry: three or fewer digits double each digit, more than six are cut; false
// (nothing to change) on a character that is no digit. Full-width digits count.
bool ParseColorHexEntry(const ZTString& text, uint32_t& rgb);

// Which group a write comes from, so that group is left alone; 0 writes all.
enum ColorViewSource { SourceAll = 0, SourcePicker = 1, SourceChip = 2, SourceHue = 3, SourceRGB = 4,
                       SourceLab = 5, SourceCMYK = 6 };

class ZTColorPickerDialogBoxImpl {
public:
    // The query an application answers to configure the dialog, and what it puts in the event: a
    // std::vector of shared ZTColorSet, a uint32 flag, a shared ZTIntegerSettings and a ZTString.
    static ZTIdentifier ConfigureQueryId;
    static ZTIdentifier ColorSetsKey;
    static ZTIdentifier ExtendedKey;
    static ZTIdentifier PreferenceKey;
    static ZTIdentifier PlacementKey;

    ZTColorPickerDialogBoxImpl();
    ~ZTColorPickerDialogBoxImpl();

    const std::shared_ptr<ZTEventSender>& GetEventSender() const noexcept { return m_eventSender; }
    // What the run needs beside the colour; without an answer the sets and the flag keep their values.
    struct SConfiguration {
        std::shared_ptr<ZTIntegerSettings> store;
        ZTString placementKey;
    };
    SConfiguration Configure();

    // Builds the window and runs it modally; true when it ended with "ok". The store may be empty (nothing
    // loaded or saved), as may the placement key (the position is not remembered).
    bool Run(const ZTColorSaver& color, const std::shared_ptr<ZTIntegerSettings>& store, const ZTString& placementKey);

    // Ratios of 32-bit channels.
    static std::array<ZTColorRatio, 3> ToRatios(const ZTRGBColor& c);
    static std::array<ZTColorRatio, 3> ToRatios(const ZTHSVColor& c);
    static std::array<ZTColorRatio, 3> ToRatios(const ZTHLSColor& c);
    static std::array<ZTColorRatio, 3> ToRatios(const ZTLabColor& c);
    static std::array<ZTColorRatio, 4> ToRatios(const ZTCMYKColor& c);

    ZTRGBColor GetRGBValue() const;
    ZTHSVColor GetHSVValue() const;
    ZTHLSColor GetHLSValue() const;
    ZTLabColor GetLabValue() const;
    ZTCMYKColor GetCMYKValue() const;

    void SetColor(const ZTColorSaver& color, int32_t source);
    void ApplyRGBRatios(int32_t source);
    void ApplyHSVRatios(int32_t source);
    void ApplyHLSRatios(int32_t source);
    void ApplyLabRatios(int32_t source);
    void ApplyLChRatios(int32_t source);
    void ApplyCMYKRatios(int32_t source);
    void UpdateViews(int32_t source);

    void UpdatePicker();
    void UpdateHueFields();
    void UpdateRGBFields();
    void UpdateLabFields();
    void UpdateCMYKFields();
    void UpdateHexField();

    void OnHueFieldChanged();
    void OnRGBFieldChanged();
    void OnLabFieldChanged();
    void OnCMYKFieldChanged();
    void OnHexFieldChanged();
    void OnHexFieldEdited();
    // The picker's notice, taken in the model its mode works in.
    void OnPickerColorChanged();
    // The chip's notice: applied only when the dialog is not writing to it.
    void OnChipColorChanged();
    // Answer 0 (not handled) except where the colour-set choice reached the picker.
    uint32_t OnSamplerTypeChanged();
    uint32_t OnHueModelChanged();
    uint32_t OnColorSetChanged();
    uint32_t OnAxisRadioChanged(const std::shared_ptr<ZTView>& sender);
    uint32_t OnScreenPickClicked();

    // -1 for a combination the dialog does not offer.
    int32_t GetPickerMode() const;

    // The last set of a non-empty list is the fifth sampler type's and leaves the list.
    void SetColorSets(const std::vector<std::shared_ptr<ZTColorSet>>& sets);
    const std::vector<std::shared_ptr<ZTColorSet>>& GetColorSets() const noexcept { return m_colorSets; }
    const std::shared_ptr<ZTColorSet>& GetFifthSet() const noexcept { return m_fifthSet; }
    // Values outside 0..4 and 0..5 are ignored.
    void SetSamplerType(int32_t type);
    void SetAxisChannel(int64_t index);

    // The four stored choices as read; a missing key reads 0.
    struct SSettings {
        int64_t samplerType = 0, hueWheel = 0, colorSet = 0, radioButton = 0;
    };
    static SSettings LoadSettings(ZTIntegerSettings& store);
    static void SaveSettings(ZTIntegerSettings& store, const SSettings& settings);
    // The stored choices made safe to use: a sampler type outside 0..4 is 0, a hue wheel outside 0..2 keeps
    // the model, a set index outside the list is 0, an axis outside 0..5 keeps the axis.
    void ApplySettings(const SSettings& settings);

    void SetRootView(const std::shared_ptr<ZTView>& root) { m_rootView = root; }
    std::shared_ptr<ZTView> GetRootView() const { return m_rootView.lock(); }

    ZTColorSaver& GetColor() noexcept { return m_color; }
    const std::array<ZTColorRatio, 3>& GetRGBRatios() const noexcept { return m_rgbRatios; }
    const std::array<ZTColorRatio, 3>& GetHSVRatios() const noexcept { return m_hsvRatios; }
    const std::array<ZTColorRatio, 3>& GetHLSRatios() const noexcept { return m_hlsRatios; }
    const std::array<ZTColorRatio, 3>& GetLabRatios() const noexcept { return m_labRatios; }
    const std::array<ZTColorRatio, 3>& GetLChRatios() const noexcept { return m_lchRatios; }
    const std::array<ZTColorRatio, 4>& GetCMYKRatios() const noexcept { return m_cmykRatios; }
    void SetRGBRatios(const std::array<ZTColorRatio, 3>& r) { m_rgbRatios = r; }
    void SetHSVRatios(const std::array<ZTColorRatio, 3>& r) { m_hsvRatios = r; }
    void SetHLSRatios(const std::array<ZTColorRatio, 3>& r) { m_hlsRatios = r; }
    void SetLabRatios(const std::array<ZTColorRatio, 3>& r) { m_labRatios = r; }
    void SetLChRatios(const std::array<ZTColorRatio, 3>& r) { m_lchRatios = r; }
    void SetCMYKRatios(const std::array<ZTColorRatio, 4>& r) { m_cmykRatios = r; }

    uint32_t GetHueModel() const noexcept { return m_hueModel; }
    void SetHueModel(uint32_t model) noexcept { m_hueModel = model; }
    int32_t GetSamplerType() const noexcept { return m_samplerType; }
    uint32_t GetAxis() const noexcept { return m_axis; }
    void SetAxis(uint32_t axis) noexcept { m_axis = axis; }
    bool IsUpdating() const noexcept { return m_updating != 0; }
    uint32_t GetExtended() const noexcept { return m_extended; }
    void SetExtended(uint32_t flag) noexcept { m_extended = flag; }
    int64_t GetColorSetIndex() const noexcept { return m_colorSetIndex; }

private:
    // Sets the flag for a scope and puts back what it was.
    class Updating {
    public:
        explicit Updating(int32_t& flag) : m_flag(flag), m_saved(flag) { m_flag = 1; }
        ~Updating() { m_flag = m_saved; }
        Updating(const Updating&) = delete;
        Updating& operator=(const Updating&) = delete;

    private:
        int32_t& m_flag;
        int32_t m_saved;
    };

    // Captions and their style words for the hue model a popup index shows.
    void SetHueCaptions(const std::shared_ptr<ZTView>& root, int32_t shownModel);
    void FillSamplerTypeItems(const std::shared_ptr<ZTView>& root);
    void ShowSamplerTypeViews(const std::shared_ptr<ZTView>& root, int32_t type);

    template <size_t N>
    void WriteFields(const std::shared_ptr<ZTView>& root, const std::array<ZTColorRatio, N>& ratios, int32_t first);
    template <size_t N>
    bool ReadFields(const std::shared_ptr<ZTView>& root, std::array<ZTColorRatio, N>& ratios, int32_t first);
    // Every group but the one entered, from the colour as it now stands.
    void RecomputeFromColor(bool rgb, bool hsv, bool hls, bool cmyk, bool lab);

    std::shared_ptr<ZTEventSender> m_eventSender;
    std::vector<std::shared_ptr<ZTColorSet>> m_colorSets;
    std::shared_ptr<ZTColorSet> m_fifthSet;
    uint32_t m_extended = 0;
    int64_t m_colorSetIndex = 0;

    ZTColorSaver m_color;
    std::array<ZTColorRatio, 3> m_rgbRatios;
    std::array<ZTColorRatio, 3> m_hsvRatios;
    std::array<ZTColorRatio, 3> m_hlsRatios;
    std::array<ZTColorRatio, 3> m_labRatios;
    std::array<ZTColorRatio, 3> m_lchRatios;
    std::array<ZTColorRatio, 4> m_cmykRatios;
    int32_t m_samplerType = 0;
    uint32_t m_hueModel = HueModelHSV;
    uint32_t m_axis = 0x48787831;    // "Hxx1"
    int32_t m_updating = 0;
    int32_t m_hexEntry = 0;
    std::weak_ptr<ZTView> m_rootView;
};

// The one dialog of the process, made on first use; an application answers its configuration query
// through its event sender.
ZTColorPickerDialogBoxImpl& GetColorPickerDialogBox();
// The colour the user chose, or nothing when the dialog was cancelled or could not be built. Throws
// ZTException code 1 when no colour-view manager is installed.
std::optional<ZTRGBColor> RunColorPickerDialogBox(const ZTRGBColor& color);

} // namespace Zantor

#pragma once
// A slider editing a single colour component: the track shows the colour with that component running
// from 0 to its maximum, and its value is the component at a bit depth. Twelve channel kinds: opacity, red,
// green, blue, hue, saturation, value or lightness, the four inks and gray. The colours and options are
// properties of the slider; pointer, wheel and key steps write the component back into its colour.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTColor.h"
#include "framework/ui/controls/ZTSliderBar.h"

namespace Zantor {

class ZTColorManagement;

extern ZTIdentifier kPropertyColorSliderChannel;
extern ZTIdentifier kPropertyColorSliderUseHLS;
extern ZTIdentifier kPropertyColorSliderBitDepth;
extern ZTIdentifier kPropertyColorSliderAlpha;
extern ZTIdentifier kPropertyColorSliderRGB;
extern ZTIdentifier kPropertyColorSliderCMYK;
extern ZTIdentifier kPropertyColorSliderHSV;
extern ZTIdentifier kPropertyColorSliderHLS;
extern ZTIdentifier kPropertyColorSliderGray;

class ZTColorSlider : public ZTSliderBar {
public:
    enum : int32_t {
        kOpacity = 0,
        kRed = 1,
        kGreen = 2,
        kBlue = 3,
        kHue = 4,
        kSaturation = 5,
        kLightness = 6,
        kCyan = 7,
        kMagenta = 8,
        kYellow = 9,
        kBlack = 10,
        kGray = 11,
    };

    ZTColorSlider();
    ~ZTColorSlider() override;

    static std::shared_ptr<ZTColorSlider> Create();
    static const char* GetClassName() noexcept { return "ZTColorSlider"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    void OnCreated() override;
    void DrawTrack(ZTGraphicContext& context, const SRect& rect, bool enabled) override;
    void TrackToPoint(int32_t x, int32_t y) override;

    std::shared_ptr<ZTColorManagement> GetColorManagement() const { return m_colorManagement; }

    static void SetChannelKind(const std::shared_ptr<ZTView>& view, int32_t kind);
    static int32_t GetChannelKind(const std::shared_ptr<ZTView>& view);
    static void SetUsesHLS(const std::shared_ptr<ZTView>& view, bool on);
    static bool UsesHLS(const std::shared_ptr<ZTView>& view);
    // Depths outside 1 to 31 are clamped, so that 2^depth - 1 fits the slider's range.
    static void SetBitDepth(const std::shared_ptr<ZTView>& view, int32_t depth);
    static int32_t GetBitDepth(const std::shared_ptr<ZTView>& view);
    static void SetAlpha(const std::shared_ptr<ZTView>& view, const ZTChannel& alpha);
    static ZTChannel GetAlpha(const std::shared_ptr<ZTView>& view);
    static void SetRGBColor(const std::shared_ptr<ZTView>& view, const ZTRGBColor& color);
    static ZTRGBColor GetRGBColor(const std::shared_ptr<ZTView>& view);
    static void SetCMYKColor(const std::shared_ptr<ZTView>& view, const ZTCMYKColor& color);
    static ZTCMYKColor GetCMYKColor(const std::shared_ptr<ZTView>& view);
    static void SetHSVColor(const std::shared_ptr<ZTView>& view, const ZTHSVColor& color);
    static ZTHSVColor GetHSVColor(const std::shared_ptr<ZTView>& view);
    static void SetHLSColor(const std::shared_ptr<ZTView>& view, const ZTHLSColor& color);
    static ZTHLSColor GetHLSColor(const std::shared_ptr<ZTView>& view);
    static void SetGray(const std::shared_ptr<ZTView>& view, const ZTChannel& gray);
    static ZTChannel GetGray(const std::shared_ptr<ZTView>& view);

    // The value (clamped to 0 .. 2^depth - 1) written into the colour of the channel kind.
    static void SetComponent(const std::shared_ptr<ZTView>& view, int32_t value);
    static int32_t GetComponent(const std::shared_ptr<ZTView>& view);
    static void SyncValueFromColor(const std::shared_ptr<ZTView>& view);

private:
    // Key, wheel and pan steps change the value only: they are written into the colour here.
    uint32_t OnUserChanged(ZTEvent& event);

    std::shared_ptr<ZTColorManagement> m_colorManagement;
};

} // namespace Zantor

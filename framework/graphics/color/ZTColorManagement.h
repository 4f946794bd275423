#pragma once
// Colour conversion between two ICC profiles (the first and the second), and between RGB and CMYK, with
// optional tone curves and levels applied to the results. Set-up is lazy: setters record and mark dirty,
// Prepare (or a conversion that prepares itself) rebuilds. One thread at a time uses an object.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/color/ZTToneCurves.h"

namespace Zantor {

class ZTColorManagementModule;
class ZTColorTranslationTable;

class ZTColorManagementInfoset {
public:
    ZTColorManagementInfoset() = default;
    virtual ~ZTColorManagementInfoset() = default;
    void GetCMYKProfile(ZTString& out) const { out = m_cmykProfile; }
    void GetRGBProfile(ZTString& out) const { out = m_rgbProfile; }

    int32_t m_moduleKind = 2;
    int32_t m_renderingIntent = 1;
    ZTString m_rgbProfile;
    ZTString m_cmykProfile;
};

class ZTColorManagement {
public:
    ZTColorManagement();
    virtual ~ZTColorManagement();
    ZTColorManagement(const ZTColorManagement&) = delete;
    ZTColorManagement& operator=(const ZTColorManagement&) = delete;

    // 1 system modules, 2 ICC modules.
    void SetModuleKind(int32_t kind);
    int32_t GetModuleKind() const noexcept { return m_moduleKind; }
    // 1 perceptual, 2 saturation, 3 relative, 4 absolute colorimetric.
    void SetRenderingIntent(int32_t intent);
    int32_t GetRenderingIntent() const noexcept { return m_renderingIntent; }
    void SetFirstProfile(const ZTString& path);
    void SetSecondProfile(const ZTString& path);
    void GetFirstProfile(ZTString& out) const { out = m_firstProfile; }
    void GetSecondProfile(ZTString& out) const { out = m_secondProfile; }
    // True when Update put a default profile (the display's, the default CMYK one) in place of a missing
    // one; setting the profile clears it.
    bool IsFirstProfileFallback() const noexcept { return m_firstFallback; }
    bool IsSecondProfileFallback() const noexcept { return m_secondFallback; }
    int32_t GetFirstColorSpace() const noexcept { return m_firstColorSpace; }
    int32_t GetSecondColorSpace() const noexcept { return m_secondColorSpace; }
    void SetToneSettings(int32_t flag, const SToneCurves& curves, const SToneLevels& levels);
    void GetToneSettings(int32_t& flag, SToneCurves& curves, SToneLevels& levels) const;
    bool IsRGBCMYKPair() const noexcept;
    void Assign(const std::shared_ptr<ZTColorManagement>& source);
    static void ApplyInfoset(const std::shared_ptr<ZTColorManagement>& target,
                             const std::shared_ptr<ZTColorManagementInfoset>& infoset, int32_t documentColorSpace);

    void Update();
    void UpdateToneTables();
    bool Prepare();
    bool IsReady() const noexcept { return m_ready != 0; }
    bool IsModulesDirty() const noexcept { return m_modulesDirty != 0; }
    bool IsToneDirty() const noexcept { return m_toneDirty != 0; }

    bool ConvertRGBToCMYK(ZTCMYKColor& out, const ZTRGBColor& in);
    bool ConvertCMYKToRGB(ZTRGBColor& out, const ZTCMYKColor& in);
    bool TranslateForward(ZTChannel* out, const ZTChannel* in);

    // 8-bit byte conversions; they neither prepare nor report a missing module (outputs stay unchanged).
    void TranslateForward8(uint8_t& red, uint8_t& green, uint8_t& blue);
    void TranslateForward8Direct(uint8_t& b0, uint8_t& b1, uint8_t& b2);
    void TranslateForwardCMYK8(uint8_t& out0, uint8_t& out1, uint8_t& out2, uint8_t cyan, uint8_t magenta,
                               uint8_t yellow, uint8_t black);
    void TranslateRGBToCMYK8(uint8_t& cyan, uint8_t& magenta, uint8_t& yellow, uint8_t& black, uint8_t red,
                             uint8_t green, uint8_t blue);
    void TranslateRGBToCMYK8Direct(uint8_t& cyan, uint8_t& magenta, uint8_t& yellow, uint8_t& black, uint8_t red,
                                   uint8_t green, uint8_t blue);
    void ApplyToneTables8(uint8_t* bytes);
    // False when ApplyToneTables8 leaves every byte as it is.
    bool HasToneTables() const noexcept { return m_toneFlag != 0 && m_toneTables; }

    // The cached conversions over many colours at once, with the results the one-colour forms give: keys
    // are in0 << 16 | in1 << 8 | in2; RGB results out0 << 16 | out1 << 8 | out2, CMYK results
    // c << 24 | m << 16 | y << 8 | k. Results keep what they held where the module is missing.
    void TranslateForward8Many(uint32_t* results, const uint32_t* keys, size_t count);
    void TranslateRGBToCMYK8Many(uint32_t* results, const uint32_t* keys, size_t count);
    // TranslateForward8Direct over many colours packed as above, in place.
    void TranslateForward8DirectMany(uint32_t* colors, size_t count);

    const std::shared_ptr<ZTColorTranslationTable>& GetTranslationTable() const noexcept { return m_table; }

    // Fallback modules over the default profiles; null when a profile is missing or the kind is unknown.
    std::shared_ptr<ZTColorManagementModule> MakeDefaultModule(int32_t inputSpace, int32_t outputSpace);
    std::shared_ptr<ZTColorManagementModule> MakeDefaultRGBToCMYKModule();
    std::shared_ptr<ZTColorManagementModule> MakeDefaultCMYKToRGBModule();
    std::shared_ptr<ZTColorManagementModule> MakeDefaultSameSpaceModule();

private:
    std::shared_ptr<ZTColorManagementModule> MakeModule(int32_t outputSpace, int32_t inputSpace) const;
    // Display profile and default CMYK profile, in the direction asked.
    std::shared_ptr<ZTColorManagementModule> MakeDefaultPairModule(bool toCMYK);
    void EnsureTable(int32_t kind, bool clearBlackCache);
    void ManyThroughTable(uint32_t* results, const uint32_t* keys, size_t count, int32_t kind);

    int32_t m_moduleKind = 2;
    int32_t m_renderingIntent = 1;
    ZTString m_firstProfile;
    int32_t m_firstColorSpace = 0;
    ZTString m_secondProfile;
    int32_t m_secondColorSpace = 0;
    bool m_firstFallback = false;
    bool m_secondFallback = false;
    int32_t m_toneFlag = 0;
    SToneCurves m_toneCurves;
    SToneLevels m_toneLevels;
    std::shared_ptr<ZTLookupTable[]> m_toneTables;
    int32_t m_ready = 0;
    int32_t m_modulesDirty = 1;
    int32_t m_toneDirty = 1;
    std::shared_ptr<ZTColorManagementModule> m_forward;
    std::shared_ptr<ZTColorManagementModule> m_backward;
    std::shared_ptr<ZTColorManagementModule> m_rgbToCmyk;
    std::shared_ptr<ZTColorManagementModule> m_cmykToRgb;
    std::shared_ptr<ZTColorTranslationTable> m_table;
    uint32_t m_blackKeys[256];
    uint8_t m_blackResults[256][4];
};

ZTCMYKColor RGBToCMYK(const ZTRGBColor& color, const std::shared_ptr<ZTColorManagement>& colorManagement);
ZTRGBColor CMYKToRGB(const ZTCMYKColor& color, const std::shared_ptr<ZTColorManagement>& colorManagement);

// Space 2: three bytes blue, green, red from channels 2, 1, 0; space 6: four bytes from channels 0 to 3;
// other spaces touch nothing.
void PackColorChannels8(uint8_t* bytes, const ZTChannel* channels, int32_t colorSpace);
void UnpackColorChannels8(ZTChannel* channels, const uint8_t* bytes, int32_t colorSpace);
void CMYKColorToChannels(ZTChannel* channels, const ZTCMYKColor& color);

// The colour-choosing views' manager: the one colour management they share.
struct ZTColorViewManager {
    std::shared_ptr<ZTColorManagement> colorManagement;
};
// The process-wide slot (empty at start); the manager is not owned.
void SetColorViewManager(ZTColorViewManager* manager) noexcept;
// A share of the manager's colour management; ZTException code 1 when the slot is empty.
std::shared_ptr<ZTColorManagement> GetColorViewColorManagement();

} // namespace Zantor

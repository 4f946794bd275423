#pragma once
// A colour that keeps the form it was last set in exactly (RGB, CMYK, HSV or HLS) and answers in every
// form, computing the others from it on demand and caching them.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTColorManagement;

constexpr int32_t ColorFormRGB = 1;
constexpr int32_t ColorFormCMYK = 2;
constexpr int32_t ColorFormHSV = 3;
constexpr int32_t ColorFormHLS = 4;

class ZTColorSaver {
public:
    ZTColorSaver();
    ZTColorSaver(const ZTColorSaver& other) = default;
    ZTColorSaver& operator=(const ZTColorSaver& other) = default;
    virtual ~ZTColorSaver();

    void Assign(const ZTColorSaver& other) { *this = other; }

    // Not const: a form whose cache is stale is computed first.
    void GetRGB(ZTRGBColor& out);
    void GetCMYK(ZTCMYKColor& out);
    void GetHSV(ZTHSVColor& out);
    void GetHLS(ZTHLSColor& out);

    // A value equal to what the form already answers changes nothing, not even the primary form.
    void SetRGB(const ZTRGBColor& color);
    void SetCMYK(const ZTCMYKColor& color);
    void SetHSV(const ZTHSVColor& color);
    void SetHLS(const ZTHLSColor& color);

    void SetColorManagement(const std::shared_ptr<ZTColorManagement>& colorManagement);
    const std::shared_ptr<ZTColorManagement>& GetColorManagement() const noexcept { return m_colorManagement; }

    int32_t GetPrimaryForm() const noexcept { return m_primaryForm; }
    uint32_t GetValidForms() const noexcept { return m_validForms; }

private:
    bool HasUsableColorManagement() const;

    int32_t m_primaryForm = ColorFormRGB;
    uint32_t m_validForms = 1;
    ZTRGBColor m_rgb;
    ZTCMYKColor m_cmyk;
    ZTHSVColor m_hsv;
    ZTHLSColor m_hls;
    std::shared_ptr<ZTColorManagement> m_colorManagement;
};

} // namespace Zantor

/*
 * Keeps one colour in up to four forms, with the form last changed as the primary one and the
 * others derived on request. RGB is the hub: it is computed straight from the primary form, and
 * the remaining forms are computed from RGB. m_validForms marks the stored values that are
 * current.
 */
#include "framework/ui/color/ZTColorSaver.h"

#include "framework/graphics/ZTColorConversion.h"
#include "framework/graphics/color/ZTColorManagement.h"

namespace Zantor {

namespace {

// These are mask bits, not the ColorForm numbers: HSV is form 3 but bit 4.
constexpr uint32_t kBitRGB = 1, kBitCMYK = 2, kBitHSV = 4, kBitHLS = 8;

// One setter for the four forms: the value becomes primary unless the form already answers it.
template <class Color>
void SetForm(ZTColorSaver& saver, void (ZTColorSaver::*get)(Color&), Color& stored, const Color& value, int32_t form,
             uint32_t bit, int32_t& primaryForm, uint32_t& validForms) {
    Color current;
    (saver.*get)(current);
    // Writing back a derived value that was just read therefore keeps the exact primary and loses
    // nothing to rounding.
    if (current == value) return;
    // The mask is replaced, not extended, so the other forms are recomputed from the new value.
    validForms = bit;
    primaryForm = form;
    stored = value;
}

} // namespace

ZTColorSaver::ZTColorSaver() { m_rgb.SetRGB8(0, 0, 0); }

ZTColorSaver::~ZTColorSaver() = default;

bool ZTColorSaver::HasUsableColorManagement() const { return m_colorManagement && m_colorManagement->Prepare(); }

void ZTColorSaver::GetRGB(ZTRGBColor& out) {
    if (!(m_validForms & kBitRGB)) {
        if (m_primaryForm == ColorFormCMYK && HasUsableColorManagement())
            m_rgb = CMYKToRGB(m_cmyk, m_colorManagement);
        else if (m_primaryForm == ColorFormHSV)
            m_rgb = HSVToRGB(m_hsv);
        else if (m_primaryForm == ColorFormHLS)
            m_rgb = HLSToRGB(m_hls);
        else
            m_rgb.SetRGB8(0, 0, 0);
        // The black fallback is cached too. For a CMYK primary, SetColorManagement drops it again.
        m_validForms |= kBitRGB;
    }
    out = m_rgb;
}

void ZTColorSaver::GetCMYK(ZTCMYKColor& out) {
    if (!(m_validForms & kBitCMYK)) {
        if (HasUsableColorManagement()) {
            ZTRGBColor rgb;
            GetRGB(rgb);
            m_cmyk = RGBToCMYK(rgb, m_colorManagement);
        } else {
            m_cmyk = ZTCMYKColor(0u, 0u, 0u, 0u);
        }
        m_validForms |= kBitCMYK;
    }
    out = m_cmyk;
}

void ZTColorSaver::GetHSV(ZTHSVColor& out) {
    if (!(m_validForms & kBitHSV)) {
        ZTRGBColor rgb;
        // This cannot recurse further, since GetRGB reads the stored primary directly.
        GetRGB(rgb);
        m_hsv = RGBToHSV(rgb);
        m_validForms |= kBitHSV;
    }
    out = m_hsv;
}

void ZTColorSaver::GetHLS(ZTHLSColor& out) {
    if (!(m_validForms & kBitHLS)) {
        ZTRGBColor rgb;
        GetRGB(rgb);
        m_hls = RGBToHLS(rgb);
        m_validForms |= kBitHLS;
    }
    out = m_hls;
}

void ZTColorSaver::SetRGB(const ZTRGBColor& color) {
    SetForm(*this, &ZTColorSaver::GetRGB, m_rgb, color, ColorFormRGB, kBitRGB, m_primaryForm, m_validForms);
}

void ZTColorSaver::SetCMYK(const ZTCMYKColor& color) {
    SetForm(*this, &ZTColorSaver::GetCMYK, m_cmyk, color, ColorFormCMYK, kBitCMYK, m_primaryForm, m_validForms);
}

void ZTColorSaver::SetHSV(const ZTHSVColor& color) {
    SetForm(*this, &ZTColorSaver::GetHSV, m_hsv, color, ColorFormHSV, kBitHSV, m_primaryForm, m_validForms);
}

void ZTColorSaver::SetHLS(const ZTHLSColor& color) {
    SetForm(*this, &ZTColorSaver::GetHLS, m_hls, color, ColorFormHLS, kBitHLS, m_primaryForm, m_validForms);
}

void ZTColorSaver::SetColorManagement(const std::shared_ptr<ZTColorManagement>& colorManagement) {
    m_colorManagement = colorManagement;
    // With a CMYK primary the other forms came through the old conversion, so they all go stale.
    // Otherwise only CMYK did: a mask of 7 becomes 5.
    if (m_primaryForm == ColorFormCMYK)
        m_validForms = kBitCMYK;
    else
        m_validForms &= ~kBitCMYK;
}

} // namespace Zantor

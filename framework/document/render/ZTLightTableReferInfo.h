#pragma once
// A layer used as a tracing reference, possibly of another canvas: the key that recognises the same
// reference twice, and the values the canvas keeps of it.
#include <array>
#include <cstdint>
#include <optional>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTLightTableReferIdentifier {
public:
    ZTLightTableReferIdentifier() = default;
    ZTLightTableReferIdentifier(const ZTLightTableReferIdentifier&) = default;
    ZTLightTableReferIdentifier& operator=(const ZTLightTableReferIdentifier&) = default;
    virtual ~ZTLightTableReferIdentifier() = default;

    void SetText(const std::optional<ZTString>& text) { m_text = text; }
    void SetFirstUuid(const std::optional<ZTUuid>& uuid) { m_first = uuid; }
    void SetSecondUuid(const std::optional<ZTUuid>& uuid) { m_second = uuid; }
    const std::optional<ZTString>& GetText() const { return m_text; }
    const std::optional<ZTUuid>& GetFirstUuid() const { return m_first; }
    const std::optional<ZTUuid>& GetSecondUuid() const { return m_second; }

    // 1 when each part is absent in both or present in both with equal values.
    int32_t IsEqual(const ZTLightTableReferIdentifier& other) const;

private:
    std::optional<ZTString> m_text;
    std::optional<ZTUuid> m_first;
    std::optional<ZTUuid> m_second;
};

class ZTLightTableReferInfo {
public:
    ZTLightTableReferInfo() = default;
    virtual ~ZTLightTableReferInfo() = default;

    ZTLightTableReferIdentifier GetIdentifier() const { return m_identifier; }
    void SetIdentifier(const std::optional<ZTString>& text, const std::optional<ZTUuid>& first,
                       const std::optional<ZTUuid>& second);
    void SetColors(const std::optional<ZTRGBColor>& main, const std::optional<ZTRGBColor>& second) {
        mainColor = main;
        secondColor = second;
    }
    void SetReferenceUuid(const ZTUuid& uuid) { referenceUuid = uuid; }
    void SetSourceNumber(int32_t value) { sourceNumber = value; }
    void SetPending(int32_t value) { pending = value; }
    void SetValues(double a, double b, double c) { values[0] = a, values[1] = b, values[2] = c; }
    void SetPlacement(const SPointD& handle, const SPointD& at) { handlePosition = handle, position = at; }
    void SetArea(const SRect& rect) { area = rect; }
    void SetVisible(int32_t value) { visible = value; }
    void SetOpacity(int32_t value) { opacity = value; }
    void SetParameterValue(int32_t value) { parameterValue = value; }
    void SetSpecialMode(int32_t value) { specialMode = value; }

    // Non-zero on the entry that stands for the layer it was made from.
    int32_t sourceNumber = 0;
    // 1 while the placement holds the defaults; 0 once it was taken from the layer's image placement.
    int32_t pending = 1;
    // Angle in degrees, horizontal and vertical scale in percent.
    double values[3] = {0, 0, 0};
    // The placement's pivot in image pixels and its canvas position.
    SPointD handlePosition{0, 0};
    SPointD position{0, 0};
    // Nil until set; the UUID type alone would make a fresh one.
    ZTUuid referenceUuid{std::array<uint8_t, 16>{}.data(), 16};
    SRect area{0, 0, 0, 0};
    int32_t visible = 1;
    int32_t opacity = 256;
    // The layer's draw-colour switch.
    int32_t parameterValue = 0;
    // 1 when the layer composites with the tint mode (37).
    int32_t specialMode = 0;
    std::optional<ZTRGBColor> mainColor;
    std::optional<ZTRGBColor> secondColor;

private:
    ZTLightTableReferIdentifier m_identifier;
};

} // namespace Zantor

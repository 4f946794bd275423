#pragma once
// A speech balloon: an outline and an area. Balloons form groups: a member (bit 0x1) takes its colours,
// opacity, width and styles from the group's root, the nearest earlier balloon without that bit.
#include "framework/document/vector/ZTVectorObject.h"

namespace Zantor {

class ZTVectorBalloon : public ZTVectorObject {
public:
    // Balloon flags.
    static constexpr uint32_t kMember = 0x1;
    static constexpr uint32_t kTied = 0x2;
    static constexpr uint32_t kOutline = 0x10;
    static constexpr uint32_t kNoFill = 0x40;
    static constexpr uint32_t kOverlapRule = 0x100;
    static constexpr uint32_t kOwnFill = 0x200;
    static constexpr uint32_t kCuts = 0x400;
    static constexpr uint32_t kSwitchOff = 0x1000;

    ZTVectorBalloon();
    ~ZTVectorBalloon() override;

    void Select() override;
    void Deselect() override;
    bool IsLinkedToPrevious() const override { return (balloonFlags & kMember) != 0; }
    bool IsSwitchOn() const override { return !(balloonFlags & kSwitchOff); }
    void SetSwitch(bool on) override { balloonFlags = on ? balloonFlags & ~kSwitchOff : balloonFlags | kSwitchOff; }
    bool IsSelected() const override;
    bool IsSelectedForEdit() const override;
    ZTRGBColor GetMainColor() const override;
    void SetMainColor(const ZTRGBColor& color) override;
    ZTRGBColor GetSubColor() const override;
    void SetSubColor(const ZTRGBColor& color) override;
    ZTRGBColor GetDrawColor() const override;
    double GetOpacity() const override;
    double GetOwnOpacity() const override { return 1.0; }
    void SetOpacity(double opacity) override;
    double GetWidth() const override;
    void SetWidth(double width) override;
    std::shared_ptr<ZTBrushStyle> GetBrushStyle() const override;
    void SetBrushStyle(const std::shared_ptr<ZTBrushStyle>& style) override;
    std::shared_ptr<ZTFillStyle> GetFillStyle() const override;
    void SetFillStyle(const std::shared_ptr<ZTFillStyle>& style) override;
    bool HitTest(double x, double y, double tolerance) const override;
    void Draw(ZTVectorDraw& drawer, const SRect& region) override;
    void DrawInRect(ZTVectorDraw& drawer, const SRect& rect) override;
    void AddToFillPath(ZTVectorPathSink& sink) override;
    bool IsPointDrawable(double x, double y) const override;
    void CopyKindData(const ZTVectorObject& other) override;
    void ReadKindData(ZTVectorDataReader& reader) override;
    void WriteKindData(ZTVectorDataWriter& writer) const override;

    // The group's root; null when the walk meets something other than a balloon or the list's start.
    ZTVectorBalloon* FindRoot() const;

    uint32_t balloonFlags = kOutline;
    uint32_t GetSeed() const { return m_seed; }

private:
    // The root, or this balloon when there is none: where readers look.
    const ZTVectorBalloon& Source() const;
    void ForTiedGroup(void (ZTVectorBalloon::*operation)());
    void SelectOne();
    void DeselectOne();
    bool HasOutline() const;

    std::shared_ptr<ZTBrushStyle> m_brushStyle;
    std::shared_ptr<ZTFillStyle> m_fillStyle;
    double m_width = 0.0;
    uint32_t m_seed;
};

} // namespace Zantor

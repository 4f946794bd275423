#pragma once
// A line drawn with a brush style: walked into dabs, hit by its distance to the line.
#include "framework/document/vector/ZTVectorObject.h"

namespace Zantor {

class ZTVectorStroke : public ZTVectorObject {
public:
    ZTVectorStroke();
    ~ZTVectorStroke() override;

    double GetWidth() const override { return m_width; }
    void SetWidth(double width) override { m_width = width; }
    std::shared_ptr<ZTBrushStyle> GetBrushStyle() const override { return m_brushStyle; }
    // Keeps the brush-style manager's listed style equal to the given one.
    void SetBrushStyle(const std::shared_ptr<ZTBrushStyle>& style) override;
    void GetBrushParameters(SVectorPoint& record) const override;
    bool HitTest(double x, double y, double tolerance) const override;
    void Draw(ZTVectorDraw& drawer, const SRect& region) override;
    void DrawInRect(ZTVectorDraw& drawer, const SRect& rect) override;
    int32_t Render(ZTVectorDraw& drawer) override;
    void AddToPath(ZTVectorPathSink& sink) override;
    void CopyKindData(const ZTVectorObject& other) override;
    void ReadKindData(ZTVectorDataReader& reader) override;
    void WriteKindData(ZTVectorDataWriter& writer) const override;

    uint32_t GetSeed() const { return m_seed; }
    void SetSeed(uint32_t seed) { m_seed = seed; }

private:
    std::shared_ptr<ZTBrushStyle> m_brushStyle;
    double m_width = 0.0;
    uint32_t m_seed;
};

} // namespace Zantor

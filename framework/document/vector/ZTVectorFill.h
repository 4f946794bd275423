/*
 * An object kind whose overrides supply the fill-specific part of hit testing, path output,
 * copying and storing, all working on one shared style pointer while the outline comes from the
 * base class.
 */
#pragma once
// A closed area filled with a fill style.
#include "framework/document/vector/ZTVectorObject.h"

namespace Zantor {

class ZTVectorFill : public ZTVectorObject {
public:
    ~ZTVectorFill() override;

    std::shared_ptr<ZTFillStyle> GetFillStyle() const override { return m_fillStyle; }
    void SetFillStyle(const std::shared_ptr<ZTFillStyle>& style) override;
    bool HitTest(double x, double y, double tolerance) const override;
    void AddToFillPath(ZTVectorPathSink& sink) override;
    void AddToPath(ZTVectorPathSink& sink) override;
    void CopyKindData(const ZTVectorObject& other) override;
    void ReadKindData(ZTVectorDataReader& reader) override;
    void WriteKindData(ZTVectorDataWriter& writer) const override;

private:
    // Shared ownership keeps the style alive while this object refers to it.
    std::shared_ptr<ZTFillStyle> m_fillStyle;
};

} // namespace Zantor

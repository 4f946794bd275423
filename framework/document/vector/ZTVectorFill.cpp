/*
 * Ties one shared fill style to an outline object. The style goes through RegisterFillStyle when
 * set and AdoptFillStyle when copied, and is stored as its 32-bit id, which FindFillStyle turns
 * back into a style on reading.
 */
#include "framework/document/vector/ZTVectorFill.h"

#include "framework/document/vector/ZTFillStyle.h"
#include "framework/document/vector/ZTVectorDataReader.h"
#include "framework/document/vector/ZTVectorDataWriter.h"

namespace Zantor {

ZTVectorFill::~ZTVectorFill() = default;

void ZTVectorFill::SetFillStyle(const std::shared_ptr<ZTFillStyle>& style) { m_fillStyle = RegisterFillStyle(style); }

// The tolerance is ignored.
bool ZTVectorFill::HitTest(double x, double y, double) const { return ContainsPoint(x, y); }

// Feeds the same outline as AddToPath, but also clears the render-pending state.
void ZTVectorFill::AddToFillPath(ZTVectorPathSink& sink) {
    FeedOutlineOf(sink);
    SetRenderPending(0);
}

void ZTVectorFill::AddToPath(ZTVectorPathSink& sink) { FeedOutlineOf(sink); }

void ZTVectorFill::CopyKindData(const ZTVectorObject& other) {
    if (const auto* fill = dynamic_cast<const ZTVectorFill*>(&other)) m_fillStyle = AdoptFillStyle(other, fill->m_fillStyle);
}

void ZTVectorFill::ReadKindData(ZTVectorDataReader& reader) { m_fillStyle = FindFillStyle(reader.ReadUInt32()); }

void ZTVectorFill::WriteKindData(ZTVectorDataWriter& writer) const { writer.WriteUInt32(IdOf(m_fillStyle)); }

} // namespace Zantor

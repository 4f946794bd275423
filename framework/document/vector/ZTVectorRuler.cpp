/*
 * Gives a ruler its hit test, its outline and its own part of the stream, a flag word that tells
 * whether two values follow.
 */
#include "framework/document/vector/ZTVectorRuler.h"

#include "framework/document/vector/ZTVectorDataReader.h"
#include "framework/document/vector/ZTVectorDataWriter.h"

namespace Zantor {

ZTVectorRuler::~ZTVectorRuler() = default;

bool ZTVectorRuler::HitTest(double x, double y, double tolerance) const {
    return HitTestByDistance(x, y, tolerance, nullptr);
}

void ZTVectorRuler::AddToPath(ZTVectorPathSink& sink) { FeedOutlineOf(sink); }

void ZTVectorRuler::CopyKindData(const ZTVectorObject& other) {
    const auto* ruler = dynamic_cast<const ZTVectorRuler*>(&other);
    // An object of another kind leaves this ruler unchanged.
    if (!ruler) return;
    rulerFlags = ruler->rulerFlags & kStoredFlags;
    rulerValueA = ruler->rulerValueA;
    rulerValueB = ruler->rulerValueB;
}

void ZTVectorRuler::ReadKindData(ZTVectorDataReader& reader) {
    rulerFlags = reader.ReadUInt32();
    // Without the bit nothing more is read, and a new ruler keeps its defaults 0 and 4.
    if (!(rulerFlags & kHasValues)) return;
    rulerValueA = reader.ReadInt32();
    rulerValueB = reader.ReadInt32();
}

void ZTVectorRuler::WriteKindData(ZTVectorDataWriter& writer) const {
    // The mask includes kHasValues, so the reader takes the same branch as this writer.
    writer.WriteUInt32(rulerFlags & kStoredFlags);
    if (!(rulerFlags & kHasValues)) return;
    writer.WriteInt32(rulerValueA);
    writer.WriteInt32(rulerValueB);
}

} // namespace Zantor

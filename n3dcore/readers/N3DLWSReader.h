#pragma once
// The 3D core's own reader of LightWave scenes, for a static preview: which LWO2 object files and layers
// the scene loads, where each stands (the first value of its position, rotation and scale channels) and
// which object is the parent of which. Everything else in the scene text is skipped.
#include <cstdint>
#include <map>
#include <vector>

#include <Imath/ImathMatrix.h>

#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTString.h"
#include "n3dcore/readers/N3DLWO2Reader.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"

namespace N3DCore {

class N3DMesh;
class N3DNode;

// Entry index to the meshes that stand for that entry.
using N3DLWSMeshesByEntry = std::map<int32_t, std::vector<N3DMesh*>>;

// Channel counts above this end the whole read, as a negative one does.
constexpr int32_t kMaxLWSChannels = 1024;

// Reads the scene text from the holder's position to its end into the context's entries.
void ParseLWSSceneText(N3DLWSReadContext& context, const Zantor::ZTString& scenePath, N3DImportStreamHolder& holder);
// Appends an entry for a "LoadObjectLayer" line; false, nothing appended, for a path that begins with ".."
// or would reach outside the scene's folder.
bool AddLWSObjectEntry(N3DLWSReadContext& context, const Zantor::ZTString& scenePath, const Zantor::ZTString& layerText,
                       const Zantor::ZTString& pathText);
// The parent of the last entry from a hexadecimal item ID (kind in bits 28-31, index in bits 0-15).
bool SetLWSParentItem(N3DLWSReadContext& context, const Zantor::ZTString& idText);
// Channel blocks into the last entry, from the reader's position; the reader stands behind the last line
// read. A count below 0 or above kMaxLWSChannels throws std::length_error.
bool ParseLWSChannel(N3DLWSReadContext& context, const Zantor::ZTString& countText, Zantor::ZTImportStream& reader);
// T(x, y, -z) S(sx, sy, sz) Ry(-h) Rx(-p) Rz(b) of the entry's first channel values, in the row-vector form
// of the core's matrices; a part whose channels are missing is left out.
Imath::M44f GetLWSChannelMatrix(const N3DLWSObjectEntry& entry);
// Poses the node from that matrix and makes the pose its initial one.
void ApplyLWSChannels(N3DLWSReadContext& context, N3DNode* node, const N3DLWSObjectEntry& entry);
N3DMesh* FindLWSEntryMesh(const N3DLWSObjectEntry& entry, const N3DLWSMeshesByEntry& meshes,
                          const N3DLWO2LayerInfoMap& layers);
N3DMesh* FindLWSParentMesh(const N3DLWSObjectEntry& entry, const N3DLWSMeshesByEntry& meshes,
                           const N3DLWO2LayerInfoMap& layers);
// The number a token starts with, as atof reads it in every locale; 0 when it starts with none.
double TextToDouble(const Zantor::ZTString& text);
// The next line of the reader, decoded; false at the end of the data.
bool ReadLWSLine(Zantor::ZTImportStream& reader, Zantor::ZTString& out);

} // namespace N3DCore

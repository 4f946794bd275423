#pragma once
// The 3D core's reader of LightWave objects of the first format: one mesh with a material per surface.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTString.h"
#include "n3dcore/readers/N3DLWO2Reader.h"

namespace N3DCore {

class N3DMesh;
class N3DObjectLayer;

N3DObjectLayer* ReadLWOBObject(const Zantor::ZTString& path, std::shared_ptr<Zantor::ZTStream> stream,
                               Zantor::ZTImportStream* reader);
// One chunk each, from its data start.
void ReadLWOBPoints(N3DMesh* mesh, Zantor::ZTImportStream& reader, int64_t length);
void ReadLWOBSurfaceNames(N3DMesh* mesh, Zantor::ZTImportStream& reader, int64_t length);
void ReadLWOBPolygons(N3DMesh* mesh, Zantor::ZTImportStream& reader, int64_t length);
// False when the object must fail.
bool ReadLWOBSurface(N3DMesh* mesh, Zantor::ZTImportStream& reader, int64_t length, N3DTextureMappingMap& mappings);
// Per-point coordinates from the first textured, projected material.
void ProjectLWOBTextureCoordinates(N3DMesh* mesh, N3DTextureMappingMap& mappings);

} // namespace N3DCore

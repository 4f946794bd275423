/*
 * Turns a LightWave object of the first format into an object layer holding a single mesh.
 * ReadLWOBObject walks the chunks and hands each known one to a reader that appends to the shared
 * mesh, then projects texture coordinates, builds normals and finalizes the layer. The chunk order
 * in the file matters: surface names create the materials that polygons refer to by number and
 * surface chunks by name, and polygons of more than four corners need their points already read.
 * Texture placement is gathered per material in the mappings and used after the last chunk.
 */
#include "n3dcore/readers/N3DLWOBReader.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <Imath/ImathBox.h>

#include "n3dcore/readers/N3DLayerFinalize.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/mesh/N3DTriangulation.h"

namespace N3DCore {

using Imath::V3f;
using Zantor::ZTData;
using Zantor::ZTImportStream;
using Zantor::ZTStream;
using Zantor::ZTString;

namespace {

constexpr float kSmoothingAngle = 59.5f;

// The factor of a quantity and whether its float form was read in this surface chunk.
struct SFactor {
    float* value;
    // Starts false for every surface chunk, so a second chunk for the same surface can set the
    // factor from an integer again.
    bool floatSeen = false;
};

} // namespace

void ReadLWOBPoints(N3DMesh* mesh, ZTImportStream& in, int64_t length) {
    // A point is three 4-byte floats; the division drops a shorter tail, so 30 bytes give 2
    // points.
    const int64_t count = length / 12;
    for (int64_t i = 0; i < count; ++i) {
        const float x = in.ReadFloatBE(), y = in.ReadFloatBE(), z = in.ReadFloatBE();
        // Negating x mirrors the shape and flips the winding of its faces. ReadLWOBPolygons stores
        // corners in reverse order, so the two must change together.
        mesh->positions.emplace_back(-x, y, z);
    }
}

void ReadLWOBSurfaceNames(N3DMesh* mesh, ZTImportStream& in, int64_t length) {
    const int64_t start = in.GetPosition(), end = start + length;
    ZTData buffer;
    while (in.GetPosition() - start < length) {
        ZTString name;
        if (!ReadLWOString(name, buffer, in, end)) continue;
        auto* material = new N3DMaterial;
        material->name = N3DString(name);
        // Polygons name a surface by its place in this list, counted from 1: surface 1 is looked
        // up as materials[0].
        mesh->AddMaterial(material);
    }
    in.Seek(end);
}

void ReadLWOBPolygons(N3DMesh* mesh, ZTImportStream& in, int64_t length) {
    if (in.GetPosition() > in.GetStreamSize()) return;
    int64_t remaining = length;
    std::vector<int32_t> v;
    std::vector<N3DTriangle> pieces;
    while (remaining > 0) {
        const uint16_t n = in.ReadUInt16BE();
        v.clear();
        for (uint16_t k = 0; k < n; ++k) v.push_back(in.ReadUInt16BE());
        const uint16_t surface = in.ReadUInt16BE();
        // Two bytes for the count, two for the surface and two per corner: a triangle takes 10, a
        // pentagon 14. Subtracted before the corner count is tested, so skipped polygons are
        // counted too.
        remaining -= 4 + 2 * int64_t(n);
        // Zero or a number above the material count gives null; the triangles are then kept, but
        // belong to no material.
        N3DMaterial* material = surface >= 1 && surface <= mesh->materials.size() ? mesh->materials[surface - 1u]
                                                                                 : nullptr;
        // Triangle numbers run on across chunks: every chunk appends to the one mesh.
        const auto add = [&](int32_t a, int32_t b, int32_t c) {
            // Taken before the insert: with 12 indices stored, the new triangle is number 4.
            const int32_t number = int32_t(mesh->indices.size() / 3);
            mesh->indices.insert(mesh->indices.end(), {a, b, c});
            if (material) material->triangles.push_back(number);
        };
        if (n < 3) continue;
        if (n <= 4) {
            // A fan around the first corner, wound backwards: a quad 0 1 2 3 gives (2, 1, 0) and
            // (3, 2, 0).
            for (size_t j = 2; j < n; ++j) add(v[j], v[j - 1], v[0]);
            continue;
        }
        Imath::Box3f box;
        // at() throws std::out_of_range for a corner that names no point read so far.
        for (const int32_t c : v) box.extendBy(mesh->positions.at(size_t(c)));
        pieces.clear();
        TriangulatePolygons(pieces, mesh->positions, v, GetBoxLargestAxis(box));
        for (const N3DTriangle& t : pieces) add(t[2], t[1], t[0]);
    }
}

// Finds the material by the name at the chunk's start, then reads sub-chunks into it while a
// 6-byte header still fits. A false return leaves the stream where it stood, which is enough
// because ReadLWOBObject then gives up the whole object.
bool ReadLWOBSurface(N3DMesh* mesh, ZTImportStream& in, int64_t length, N3DTextureMappingMap& mappings) {
    const int64_t start = in.GetPosition(), end = start + length;
    ZTData buffer;
    ZTString name;
    if (!ReadLWOString(name, buffer, in, end)) return false;
    N3DMaterial* material = nullptr;
    const N3DString wanted(name);
    for (N3DMaterial* m : mesh->materials) {
        // The loop does not stop at a match: of several materials with the same name, the last is
        // used.
        if (m && m->name.Equals(wanted)) material = m;
    }
    if (!material) return false;
    N3DTextureMapping& mapping = mappings[material];
    SFactor diffuse{&material->intensities[0]}, specular{&material->intensities[1]},
        luminosity{&material->intensities[3]}, transparency{&material->intensities[4]};
    // The five texture kinds below share this slot and one mapping, so a later image name or
    // placement replaces an earlier one.
    N3DTextureInfo& slot = material->slots[0];
    while (in.GetPosition() - start < length && in.GetPosition() + 6 <= end) {
        const uint32_t id = in.ReadUInt32BE();
        const uint16_t size = in.ReadUInt16BE();
        const int64_t data = in.GetPosition();
        const auto readFloat = [&](SFactor& f) {
            *f.value = in.ReadFloatBE();
            f.floatSeen = true;
        };
        const auto readInteger = [&](SFactor& f) {
            // The integer is read in either case but stored only while no float was seen, so the
            // float form wins in both orders: VDIF 0.5 then DIFF 255 stays 0.5, and DIFF 255 then
            // VDIF 0.5 goes from 1.0 to 0.5.
            const uint16_t value = in.ReadUInt16BE();
            if (!f.floatSeen) *f.value = float(value) / 255.0f;
        };
        if (IsChunkID(id, "COLR")) {
            const float r = in.ReadUInt8() / 255.0f, g = in.ReadUInt8() / 255.0f, b = in.ReadUInt8() / 255.0f;
            material->colors[N3DMaterial::kDiffuse] = {r, g, b};
        } else if (IsChunkID(id, "VDIF")) {
            readFloat(diffuse);
        } else if (IsChunkID(id, "VSPC")) {
            readFloat(specular);
        } else if (IsChunkID(id, "VLUM")) {
            readFloat(luminosity);
        } else if (IsChunkID(id, "VTRN")) {
            readFloat(transparency);
        } else if (IsChunkID(id, "VRFL")) {
            material->intensities[5] = in.ReadFloatBE();
        } else if (IsChunkID(id, "DIFF")) {
            readInteger(diffuse);
        } else if (IsChunkID(id, "SPEC")) {
            readInteger(specular);
        } else if (IsChunkID(id, "LUMI")) {
            readInteger(luminosity);
        } else if (IsChunkID(id, "TRAN")) {
            readInteger(transparency);
        } else if (IsChunkID(id, "CTEX") || IsChunkID(id, "DTEX") || IsChunkID(id, "STEX") ||
                   IsChunkID(id, "BTEX") || IsChunkID(id, "TTEX")) {
            ZTString type;
            if (ReadLWOString(type, buffer, in, end)) {
                // These three types fail the whole object. Any other type text becomes projection
                // 0, which ProjectLWOBTextureCoordinates does not skip.
                if (ZTString::IsEqual(type, ZTString("Cylindrical Image Map"), 0) || ZTString::IsEqual(type, ZTString("Spherical Image Map"), 0) ||
                    ZTString::IsEqual(type, ZTString("Cubic Image Map"), 0))
                    return false;
                mapping.projection = 0;
            }
        } else if (IsChunkID(id, "TIMG")) {
            ZTString image;
            if (ReadLWOString(image, buffer, in, end)) {
                slot.fileName = N3DString(image);
                slot.fileNameAsRead = slot.fileName;
                slot.inUse = 1;
                slot.kind = 1;
            }
        } else if (IsChunkID(id, "TFLG")) {
            // Only the low four bits count, and just one of the three axis bits may be set: 0x21
            // gives 1 and so axis 0, while 3 leaves the axis as it was.
            const uint16_t flags = in.ReadUInt16BE() & 0xF;
            if (flags == 1) mapping.axis = 0;
            else if (flags == 2) mapping.axis = 1;
            else if (flags == 4) mapping.axis = 2;
        } else if (IsChunkID(id, "TSIZ")) {
            const float x = in.ReadFloatBE(), y = in.ReadFloatBE(), z = in.ReadFloatBE();
            mapping.size = V3f(x, y, z);
        } else if (IsChunkID(id, "TCTR")) {
            const float x = in.ReadFloatBE(), y = in.ReadFloatBE(), z = in.ReadFloatBE();
            mapping.centre = V3f(x, y, z);
        }
        // Goes by the declared size, not by what was read, which passes over unknown sub-chunks
        // and whatever a branch left unread.
        in.Seek(data + size);
    }
    in.Seek(end);
    return true;
}

void ProjectLWOBTextureCoordinates(N3DMesh* mesh, N3DTextureMappingMap& mappings) {
    for (N3DMaterial* material : mesh->materials) {
        // Coordinates are stored per point for the whole mesh, so once one material has filled
        // them the others get none of their own.
        if (!mesh->texCoords.empty()) return;
        if (!material || !material->slots[0].inUse) continue;
        N3DTextureMapping& mapping = mappings[material];
        if (mapping.projection == 4) continue;
        // Marks the points this material's triangles touch. The others get a zero coordinate,
        // which keeps texCoords parallel to positions.
        std::vector<uint8_t> used(mesh->positions.size(), 0);
        for (const int32_t t : material->triangles) {
            // Triangle t uses indices 3t to 3t + 2: with 6 indices, triangle 1 passes (5 < 6) and
            // triangle 2 throws (8).
            if (t < 0 || size_t(t) * 3 + 2 >= mesh->indices.size()) throw std::out_of_range("triangle outside the mesh");
            for (size_t k = 0; k < 3; ++k) used.at(size_t(mesh->indices[size_t(t) * 3 + k])) = 1;
        }
        mesh->texCoordsPerVertex = 1;
        for (size_t p = 0; p < mesh->positions.size(); ++p) {
            const V3f& q = mesh->positions[p];
            mesh->texCoords.push_back(used[p] ? ProjectTexturePoint(q.x, q.y, q.z, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                                    mapping)
                                              : V3f(0.0f));
        }
    }
}

N3DObjectLayer* ReadLWOBObject(const ZTString& path, std::shared_ptr<ZTStream> stream, ZTImportStream* in) {
    if (!stream || !in) return nullptr;
    std::unique_ptr<N3DObjectLayer> layer(GetObjectLayerFactory()->Create());
    if (!layer) return nullptr;
    auto mesh = std::make_unique<N3DMesh>();
    N3DTextureMappingMap mappings;
    const int64_t size = in->GetStreamSize();
    while (in->GetPosition() < size) {
        const uint32_t id = in->ReadUInt32BE();
        const uint32_t length = in->ReadUInt32BE();
        const int64_t start = in->GetPosition();
        // A zero length ends the walk, and the object is built from the chunks read so far.
        if (length == 0) break;
        if (IsChunkID(id, "PNTS")) {
            ReadLWOBPoints(mesh.get(), *in, length);
        } else if (IsChunkID(id, "SRFS")) {
            ReadLWOBSurfaceNames(mesh.get(), *in, length);
        } else if (IsChunkID(id, "POLS")) {
            ReadLWOBPolygons(mesh.get(), *in, length);
        } else if (IsChunkID(id, "SURF")) {
            if (!ReadLWOBSurface(mesh.get(), *in, length, mappings)) return nullptr;
        }
        // Sets the stream to the next chunk wherever the reader stopped; unknown chunks are
        // skipped by the same step.
        in->Seek(start + length);
    }
    mesh->normalsPerVertex = 1;
    mesh->BuildFlatNormals(true);
    // Projects the points as ReadLWOBPoints stored them, so it has to stay ahead of
    // MirrorPointsXZ, which works on the same mesh.
    ProjectLWOBTextureCoordinates(mesh.get(), mappings);
    MirrorPointsXZ(mesh.get());
    mesh->BuildNormals(true, kSmoothingAngle);
    // The unique_ptr is empty after release(), so the mesh is reached through this pointer from
    // here on.
    N3DMesh* raw = mesh.get();
    N3DNode* node = layer->AddMeshNode(mesh.release());
    if (node) node->SetName(N3DString("lwofile"));
    raw->boundNodeName = N3DString("lwofile");
    raw->AssignDominantNodes();
    for (N3DMaterial* m : raw->materials) {
        if (m && !m->slots[0].fileName.IsEmpty()) m->slots[0].baseFolder = N3DString(path);
    }
    // Multiplies the points of a mesh bound to a node by 100 and by that node's world scale: 0.5
    // becomes 50 under a scale of 1. On failure the unique_ptr frees the layer.
    if (!FinalizeObjectLayer(layer.get(), 100.0f, 100.0f, 100.0f)) return nullptr;
    layer->sourcePath = N3DString(path);
    layer->CollectTexturePaths(N3DString());
    return layer.release();
}

} // namespace N3DCore

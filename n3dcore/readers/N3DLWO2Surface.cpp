// Surfaces, image clips and texture coordinates of the second-format LightWave reader.
#include <cmath>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "framework/foundation/ZTHashMix.h"
#include "n3dcore/readers/N3DLWO2Reader.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"

namespace N3DCore {

using Imath::V3f;
using Zantor::ZTImportStream;
using Zantor::ZTString;

namespace {

// Each component is read in its own declarator, so the reads run x, y, z in stream order. As
// constructor arguments their order would be unspecified.
V3f ReadVector(ZTImportStream& in) {
    const float x = in.ReadFloatBE(), y = in.ReadFloatBE(), z = in.ReadFloatBE();
    return V3f(x, y, z);
}

// Setting inUse is what makes HasImage true, and so lets the material take part in ApplyUVMaps and
// ProjectTextureCoordinates.
void SetImage(N3DTextureInfo& slot, const N3DString& path) {
    slot.fileName = path;
    slot.fileNameAsRead = path;
    slot.inUse = 1;
    slot.kind = 1;
}

// Gives the place in indices of a triangle's first corner. Triangle 4 starts at 12 and needs at
// least 15 indices. A negative number or an incomplete last triple throws out_of_range, which the
// callers here let through.
size_t TriangleStart(const N3DMesh* mesh, int64_t t) {
    if (t < 0 || size_t(t) * 3 + 2 >= mesh->indices.size()) throw std::out_of_range("triangle outside the mesh");
    return size_t(t) * 3;
}

// Null counts as no image, so the result of FindMaterial can be passed in unchecked.
bool HasImage(const N3DMaterial* m) { return m && m->slots[0].inUse != 0; }

} // namespace

// The added 0.5 puts the mapping's centre in the middle of the image. With px -2, centre 0, offset
// 0 and size.x 4, dx is 2 and the first coordinate is 2 / 4 + 0.5 = 1.
V3f ProjectTexturePoint(float px, float py, float pz, float nx, float ny, float nz, float ox, float oy, float oz,
                        N3DTextureMapping& m) {
    // The point's x is negated back: the points reader stored it negated.
    const float dx = -px - m.centre.x + ox, dy = py - m.centre.y + oy, dz = pz - m.centre.z + oz;
    if (m.size.x == 0.0f) m.size.x = 1.0f;
    if (m.size.y == 0.0f) m.size.y = 1.0f;
    const V3f& s = m.size;
    // The planar axis names the coordinate left out: 0 drops x, 1 drops y and other values drop z.
    // The normal plays no part here.
    if (m.projection == 0) {
        if (m.axis == 0) return V3f(dz / s.x + 0.5f, dy / s.y + 0.5f, 0.0f);
        if (m.axis == 1) return V3f(dx / s.x + 0.5f, dz / s.y + 0.5f, 0.0f);
        return V3f(dx / s.x + 0.5f, dy / s.y + 0.5f, 0.0f);
    }
    if (m.projection != 1) return V3f(0.0f);
    // Comparisons with NaN are false, so without this test a NaN normal could still pick an axis
    // below.
    if (std::isnan(nx) || std::isnan(ny) || std::isnan(nz)) return V3f(0.0f);
    const float ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    // Cubic mapping projects along the normal's largest component. The comparisons are strict, so
    // a tie goes to x before y and y before z. Normal (0.2, -0.9, 0.4) gives axis 1 and takes the
    // coordinates from x and z.
    int axis = 0;
    float largest = ax;
    if (ay > largest) axis = 1, largest = ay;
    if (az > largest) axis = 2;
    if (axis == 0) return V3f(dz / s.z + 0.5f, dy / s.y + 0.5f, 0.0f);
    if (axis == 1) return V3f(dx / s.x + 0.5f, dz / s.z + 0.5f, 0.0f);
    return V3f(dx / s.x + 0.5f, dy / s.y + 0.5f, 0.0f);
}

// Writes straight into the tag's material; PropagateSurface carries the values on to materials
// that meshes already list. Only success leaves the stream at end. When no tag of that name holds
// a material, the result is false and the stream stands after the two strings.
bool N3DLWO2Reader::ReadSurface(N3DLWO2TagMaterials& tags, N3DMesh* current, ZTImportStream& in, int64_t end,
                                N3DTextureMappingMap& mappings, N3DString* surfaceName) {
    if (in.GetPosition() > in.GetStreamSize()) return false;
    ZTString name, source;
    ReadLWOString(name, m_text, in, end);
    // Read only to move the stream past it.
    ReadLWOString(source, m_text, in, end);
    // The first tag of that name.
    N3DMaterial* material = nullptr;
    if (const auto named = m_tagsByName.find(std::u16string(name.GetView())); named != m_tagsByName.end()) {
        // The set is ordered, so the lowest tag number that has a material wins.
        for (const uint32_t number : named->second) {
            const auto entry = tags.find(number);
            if (entry != tags.end() && entry->second.material) {
                material = entry->second.material;
                m_mappedSinceLayer.push_back(number);
                break;
            }
        }
    }
    if (!material) return false;
    if (surfaceName) *surfaceName = N3DString(name);
    // An existing mapping is kept. A new one starts with projection 4, which
    // ProjectTextureCoordinates skips, until a texture block sets planar or cubic.
    mappings.try_emplace(material);
    // A sub-chunk header takes six bytes, four of id and two of length, so the walk stops when
    // fewer are left.
    while (in.GetPosition() < end && in.GetPosition() + 6 <= end) {
        const uint32_t id = in.ReadUInt32BE();
        const uint16_t length = in.ReadUInt16BE();
        const int64_t start = in.GetPosition();
        if (IsChunkID(id, "COLR")) {
            const V3f c = ReadVector(in);
            material->colors[N3DMaterial::kDiffuse] = {c.x, c.y, c.z};
        } else if (IsChunkID(id, "DIFF")) {
            material->intensities[0] = in.ReadFloatBE();
        } else if (IsChunkID(id, "LUMI")) {
            material->intensities[3] = in.ReadFloatBE();
        } else if (IsChunkID(id, "SPEC")) {
            material->intensities[1] = in.ReadFloatBE();
        } else if (IsChunkID(id, "REFL")) {
            material->intensities[5] = in.ReadFloatBE();
        } else if (IsChunkID(id, "TRAN")) {
            // One number fills all three channels. A value of 0 equals the empty colour that
            // PropagateSurface takes as not set.
            const float t = in.ReadFloatBE();
            material->colors[N3DMaterial::kColor5] = {t, t, t};
        } else if (IsChunkID(id, "GLOS")) {
            material->shininess = in.ReadFloatBE();
        } else if (IsChunkID(id, "BLOK")) {
            if (!ReadTextureBlock(current, in, start + length, mappings, material)) return false;
        }
        // Counted from the start of the data, not from where the branch stopped, so unknown ids
        // and bytes a branch left unread are passed over.
        in.Seek(start + length);
    }
    in.Seek(end);
    return true;
}

// A block whose second sub-chunk is not TMAP is no error: it returns true partway through, and
// ReadSurface then seeks past the block.
bool N3DLWO2Reader::ReadTextureBlock(N3DMesh* /*current*/, ZTImportStream& in, int64_t end,
                                     N3DTextureMappingMap& mappings, N3DMaterial* material) {
    if (in.GetPosition() > in.GetStreamSize()) return false;
    // The header's ordinal and its own sub-chunks are passed over as a whole.
    in.ReadUInt32BE();
    const uint16_t headerLength = in.ReadUInt16BE();
    in.Seek(in.GetPosition() + headerLength);
    if (!IsChunkID(in.ReadUInt32BE(), "TMAP")) return true;
    // The TMAP length is dropped on purpose of the walk: the loop enters TMAP's contents and runs
    // on to the block's end, so the sub-chunks inside it and those after it go through the same
    // branches.
    in.ReadUInt16BE();
    // All blocks of a surface share this one mapping and slot 0, so a later block overwrites what
    // an earlier one set.
    N3DTextureMapping& mapping = mappings[material];
    N3DTextureInfo& slot = material->slots[0];
    while (in.GetPosition() + 6 <= end) {
        const uint32_t id = in.ReadUInt32BE();
        const uint16_t length = in.ReadUInt16BE();
        const int64_t start = in.GetPosition();
        if (IsChunkID(id, "CNTR")) {
            mapping.centre = ReadVector(in);
        } else if (IsChunkID(id, "SIZE")) {
            mapping.size = ReadVector(in);
        } else if (IsChunkID(id, "ROTA")) {
            mapping.rotation = ReadVector(in);
        } else if (IsChunkID(id, "PROJ")) {
            // The file's codes 0, 3 and 5 become 0, 1 and 4. Other codes leave the projection as
            // it was.
            const uint16_t p = in.ReadUInt16BE();
            if (p == 0) mapping.projection = 0;
            else if (p == 3) mapping.projection = 1;
            else if (p == 5) mapping.projection = 4;
        } else if (IsChunkID(id, "AXIS")) {
            const uint16_t a = in.ReadUInt16BE();
            if (a <= 2) mapping.axis = a;
        } else if (IsChunkID(id, "IMAG")) {
            int32_t size = 0;
            // The lookup finds only clips that ReadClip has already stored. An unknown index or an
            // empty path leaves the slot unchanged.
            const auto clip = clipPaths.find(ReadLWOIndex(in, size));
            if (clip != clipPaths.end() && clip->second.GetLength() > 0) SetImage(slot, N3DString(clip->second));
        } else if (IsChunkID(id, "WRAP")) {
            const uint16_t w = in.ReadUInt16BE(), h = in.ReadUInt16BE();
            if (w == 0) slot.clampS = 1;
            if (h == 0) slot.clampT = 1;
        } else if (IsChunkID(id, "WRPW")) {
            mapping.wrapWidth = in.ReadFloatBE();
        } else if (IsChunkID(id, "WRPH")) {
            mapping.wrapHeight = in.ReadFloatBE();
        } else if (IsChunkID(id, "VMAP")) {
            ZTString uvName;
            ReadLWOString(uvName, m_text, in, end);
            // Keyed by the material's name, which ApplyUVMaps later gives to FindMaterial to pair
            // a surface with its map.
            surfaceUVNames[material->name] = uvName;
        }
        in.Seek(start + length);
    }
    return true;
}

bool N3DLWO2Reader::ReadClip(N3DMesh* /*current*/, ZTImportStream& in, int64_t end) {
    if (in.GetPosition() > in.GetStreamSize()) return false;
    const uint32_t index = in.ReadUInt32BE();
    while (in.GetPosition() + 6 <= end) {
        const uint32_t id = in.ReadUInt32BE();
        const uint16_t length = in.ReadUInt16BE();
        const int64_t start = in.GetPosition();
        ZTString path;
        if (IsChunkID(id, "STIL") && ReadLWOString(path, m_text, in, end)) {
            // A volume or drive name before the first colon is dropped.
            Zantor::SRange colon;
            // In "Disk:images/a.png" the colon is at 4 and the length is 17, so 12 characters from
            // 5 on remain: "images/a.png". A path ending at its first colon is stored empty, and
            // ReadTextureBlock passes over it.
            if (ZTString::FindInWhole(colon, path, ZTString(":")))
                path = ZTString(path, Zantor::SRange{colon.start + 1, path.GetLength() - colon.start - 1});
            clipPaths[index] = path;
        }
        in.Seek(start + length);
    }
    in.Seek(end);
    return true;
}

// A value counts as set only when it differs from the default, so a surface that sets a default
// value leaves the listed materials' own value in place. Tags are taken in rising number, so where
// several set the same value the highest number wins.
void N3DLWO2Reader::PropagateSurface(N3DLWO2TagMaterials& tags, std::vector<N3DMesh*>& /*meshes*/,
                                     const N3DString& name) {
    const std::u16string key(name.GetString().GetView());
    const auto named = m_tagsByName.find(key);
    const auto listed = m_listedByName.find(key);
    if (named == m_tagsByName.end() || listed == m_listedByName.end()) return;
    // Supplies the default colours to compare with.
    const N3DMaterial fresh;
    for (const uint32_t number : named->second) {
        const auto entry = tags.find(number);
        if (entry == tags.end() || !entry->second.material) continue;
        const N3DMaterial* t = entry->second.material;
        const bool image = !t->slots[0].fileName.IsEmpty();
        const bool diffuse = !(t->colors[N3DMaterial::kDiffuse] == fresh.colors[N3DMaterial::kDiffuse]);
        const bool specular = !(t->colors[N3DMaterial::kSpecular] == fresh.colors[N3DMaterial::kSpecular]);
        const bool diffuseFactor = t->intensities[0] != 1.0f;
        const bool specularFactor = t->intensities[1] != 1.0f;
        const bool transparency = !(t->colors[N3DMaterial::kColor5] == N3DColorRGB{});
        for (N3DMaterial* m : listed->second) {
            // The tag's own material may itself be listed by a mesh.
            if (m == t) continue;
            if (image) SetImage(m->slots[0], t->slots[0].fileName);
            if (diffuse) m->colors[N3DMaterial::kDiffuse] = t->colors[N3DMaterial::kDiffuse];
            if (specular) m->colors[N3DMaterial::kSpecular] = t->colors[N3DMaterial::kSpecular];
            if (diffuseFactor) m->intensities[0] = t->intensities[0];
            if (specularFactor) m->intensities[1] = t->intensities[1];
            if (transparency) m->colors[N3DMaterial::kColor5] = t->colors[N3DMaterial::kColor5];
        }
    }
}

void N3DLWO2Reader::ApplyUVMaps(N3DMesh* mesh) {
    const auto found = meshData.find(mesh);
    if (!mesh || found == meshData.end()) return;
    N3DLWO2MeshData& data = found->second;
    // texCoordsPerVertex is 1 for one coordinate per position and 0 for one per triangle corner. A
    // mesh already switched to corners is left alone here, so a second call cannot expand it
    // again.
    if (mesh->texCoordsPerVertex != 1 || data.vmaps.empty() || data.polygons.empty()) return;
    std::vector<V3f>& uv = mesh->texCoords;
    // A single map is used whatever its name and surface. Points it does not list keep (0, 0, 0),
    // and a point number beyond the positions throws.
    if (data.vmaps.size() == 1) {
        const N3DLWO2UVMap& map = data.vmaps[0];
        uv.assign(mesh->positions.size(), V3f(0.0f));
        for (size_t i = 0; i < map.points.size(); ++i) uv.at(map.points[i]) = map.uvs[i];
    } else {
        // With several maps, surfaces that share a point may take it from different maps, so
        // coordinates are held per corner. Corners that no map reaches stay (0, 0, 0).
        uv.assign(mesh->indices.size(), V3f(0.0f));
        mesh->texCoordsPerVertex = 0;
        for (const auto& [surface, uvName] : surfaceUVNames) {
            const N3DMaterial* material = mesh->FindMaterial(surface);
            if (!HasImage(material)) continue;
            for (const N3DLWO2UVMap& map : data.vmaps) {
                if (!ZTString::IsEqual(map.name, uvName, 0)) continue;
                std::unordered_map<uint32_t, size_t, Zantor::ZTMixedHash> firstHit;  // points the file chose
                // emplace keeps the first entry when a map lists a point twice.
                for (size_t i = 0; i < map.points.size(); ++i) firstHit.emplace(map.points[i], i);
                for (const int32_t t : material->triangles) {
                    const size_t c = TriangleStart(mesh, t);
                    for (size_t k = 0; k < 3; ++k) {
                        const auto hit = firstHit.find(uint32_t(mesh->indices[c + k]));
                        if (hit != firstHit.end()) uv[c + k] = map.uvs[hit->second];
                    }
                }
            }
        }
    }
    if (data.vmads.empty()) return;
    // The discontinuous maps give one point different coordinates in different polygons, which
    // needs an entry per corner. For a quad of two triangles, 4 entries become 6, with the two
    // shared points doubled.
    if (mesh->texCoordsPerVertex == 1) {
        std::vector<V3f> corners(mesh->indices.size());
        for (size_t i = 0; i < corners.size(); ++i) corners[i] = uv.at(size_t(mesh->indices[i]));
        uv = std::move(corners);
        mesh->texCoordsPerVertex = 0;
    }
    for (const auto& [surface, uvName] : surfaceUVNames) {
        const N3DMaterial* material = mesh->FindMaterial(surface);
        if (!HasImage(material)) continue;
        // A map may also cover polygons of other surfaces; only triangles of this material may
        // take its values.
        const std::set<int32_t> listed(material->triangles.begin(), material->triangles.end());
        for (const N3DLWO2UVMap& map : data.vmads) {
            if (!ZTString::IsEqual(map.name, uvName, 0)) continue;
            for (size_t i = 0; i < map.points.size(); ++i) {
                if (map.polygons[i] >= data.polygons.size()) continue;
                const N3DLWO2PolygonRecord& record = data.polygons[map.polygons[i]];
                std::vector<int32_t> triangles;
                // A record names its triangles directly in first and second, and further ones
                // through an index into largePolygons; -1 means none.
                if (record.first != -1) triangles.push_back(record.first);
                if (record.second != -1) triangles.push_back(record.second);
                if (record.list != -1) {
                    const auto& list = data.largePolygons.at(size_t(record.list));
                    triangles.insert(triangles.end(), list.begin(), list.end());
                }
                for (const int32_t t : triangles) {
                    if (!listed.count(t)) continue;
                    const size_t c = TriangleStart(mesh, t);
                    // At most one corner per triangle is set, searching from the last. With
                    // corners 5, 8, 5 and point 5, only the third changes.
                    for (int k = 2; k >= 0; --k) {
                        if (uint32_t(mesh->indices[c + size_t(k)]) == map.points[i]) {
                            uv.at(c + size_t(k)) = map.uvs[i];
                            break;
                        }
                    }
                }
            }
        }
    }
}

// Needs normals stored per triangle corner before the call; a shorter array throws.
void N3DLWO2Reader::ProjectTextureCoordinates(N3DMesh* mesh, N3DTextureMappingMap& mappings) {
    for (N3DMaterial* material : mesh->materials) {
        if (!HasImage(material)) continue;
        N3DTextureMapping fallback;
        const auto found = mappings.find(material);
        // A reference, because ProjectTexturePoint may correct a zero size in the mapping. The
        // fallback has projection 4, so a material without a mapping is skipped.
        N3DTextureMapping& mapping = found != mappings.end() ? found->second : fallback;
        if (mapping.projection != 0 && mapping.projection != 1) continue;
        if (mapping.projection == 0 && mesh->indices.empty()) {
            mesh->texCoords.assign(mesh->positions.size(), V3f(0.0f));
            mesh->texCoordsPerVertex = 1;
            continue;
        }
        // Resized rather than assigned, so that corners written for an earlier material of this
        // mesh survive.
        mesh->texCoords.resize(mesh->indices.size(), V3f(0.0f));
        mesh->texCoordsPerVertex = 0;
        for (const int32_t t : material->triangles) {
            const size_t c = TriangleStart(mesh, t);
            // One normal for the whole triangle makes its three corners use the same cubic axis;
            // separate normals could split them across two projections. If the three cancel out,
            // normalized gives a zero vector and the x axis is used.
            const V3f n = (mesh->normals.at(c) + mesh->normals.at(c + 1) + mesh->normals.at(c + 2)).normalized();
            for (size_t k = 0; k < 3; ++k) {
                const V3f& p = mesh->positions.at(size_t(mesh->indices[c + k]));
                mesh->texCoords[c + k] = ProjectTexturePoint(p.x, p.y, p.z, n.x, n.y, n.z, 0.0f, 0.0f, 0.0f, mapping);
            }
        }
    }
}

} // namespace N3DCore

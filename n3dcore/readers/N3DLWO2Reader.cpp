/*
 * Turns the chunk stream of a LightWave LWO2 object into an object layer of triangle meshes with
 * materials, names and nodes. ReadLWO2Object drives the work: ReadLWO2Chunks walks the chunks in
 * file order and fills meshes, tag materials, layer data and texture mappings, then BuildMesh
 * finishes each mesh and hands it to the layer. Between chunks the reader keeps per-mesh polygon
 * records, through which surface tags find the triangles a polygon became. A tag material belongs
 * to the tag map until a mesh lists it, and to that mesh afterwards. Texture mappings are keyed by
 * material address, so an entry is dropped before its material is freed.
 */
#include "n3dcore/readers/N3DLWO2Reader.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

#include <Imath/ImathBox.h>

#include "n3dcore/readers/N3DLayerFinalize.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/mesh/N3DTriangulation.h"

namespace N3DCore {

using Imath::V3f;
using Zantor::ZTImportStream;
using Zantor::ZTStream;
using Zantor::ZTString;

namespace {

// BuildMesh and AddLWSMeshCopy share this angle, so a copied mesh is smoothed exactly like the one
// it was copied from.
constexpr float kMeshSmoothingAngle = 59.5f;

// A position equal to the stream size does not count as past the end; only one beyond it does.
bool PastEnd(ZTImportStream& in) { return in.GetPosition() > in.GetStreamSize(); }

// Pads to at least three digits and never shortens: 7 gives "007", 1234 stays "1234".
N3DString ZeroFilled(int32_t number) {
    std::string text = std::to_string(number);
    if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
    return N3DString(text.c_str());
}

N3DString Joined(std::initializer_list<N3DString> parts) {
    N3DString result;
    for (const N3DString& p : parts) result.Append(p);
    return result;
}

// Compares addresses, not names, so two materials of the same name count as different. A null mesh
// lists nothing.
bool Lists(const N3DMesh* mesh, const N3DMaterial* material) {
    return mesh && std::find(mesh->materials.begin(), mesh->materials.end(), material) != mesh->materials.end();
}

} // namespace

// The settings are borrowed and not deleted here. They may be null, in which case ReadLWO2Object
// works with default settings of its own.
N3DLWO2Reader::N3DLWO2Reader(N3DLightWaveLoadSettings* s) : settings(s) {}

N3DLWO2Reader::~N3DLWO2Reader() {
    clipPaths.clear();
    surfaceUVNames.clear();
    meshData.clear();
}

// Must run before the material is freed: a later material allocated at the same address would
// otherwise inherit the old mapping. Does nothing until ReadLWO2Chunks has set the map.
void N3DLWO2Reader::Forget(N3DMaterial* material) {
    if (m_mappings) m_mappings->erase(material);
}

N3DMesh* N3DLWO2Reader::BeginMesh(N3DLWO2TagMaterials& tags, std::vector<N3DMesh*>& meshes, N3DMesh* /*current*/) {
    // Each mesh gets material objects of its own; an old one stays only where its mesh lists it. A tag
    // material no mesh took is already such a fresh object: it stays, without the mapping a surface gave
    // it. So only the tags touched since the last layer are visited, not every tag for every layer.
    for (const uint32_t number : m_mappedSinceLayer) {
        // The tag may have been taken by a mesh since it was mapped. Then it is no longer owned
        // here, and its mapping stays because that mesh's projection still needs it.
        const auto entry = tags.find(number);
        if (entry != tags.end() && entry->second.owned) Forget(entry->second.owned.get());
    }
    for (const uint32_t number : m_takenSinceLayer) {
        const auto found = tags.find(number);
        // A number can be in the list although its tag was read anew meanwhile; such a tag already
        // owns a fresh material and needs no copy.
        if (found == tags.end() || found->second.owned || !found->second.material) continue;
        N3DLWO2TagMaterial& entry = found->second;
        auto copy = std::make_unique<N3DMaterial>();
        copy->CopyFrom(*entry.material);
        // The triangle numbers refer to the mesh that took the original and would mean nothing in
        // the next one.
        copy->triangles.clear();
        entry.material = copy.get();
        entry.owned = std::move(copy);
    }
    m_mappedSinceLayer.clear();
    m_takenSinceLayer.clear();
    auto* mesh = new N3DMesh;
    meshes.push_back(mesh);
    // Fresh polygon records make polygon numbers count from 0 again for this mesh.
    meshData[mesh] = N3DLWO2MeshData();
    return mesh;
}

// Stores the layer's data under the mesh and gives the mesh the layer's name. The fields are read
// in file order, so none of these reads can be moved.
bool N3DLWO2Reader::ReadLayer(N3DMesh* mesh, ZTImportStream& in, int64_t end, N3DLWO2LayerInfoMap& layers) {
    if (PastEnd(in)) return false;
    N3DLWO2LayerInfo info;
    info.number = in.ReadUInt16BE();
    info.flags = in.ReadUInt16BE();
    info.pivot.x = in.ReadFloatBE();
    info.pivot.y = in.ReadFloatBE();
    info.pivot.z = in.ReadFloatBE();
    ZTString name;
    if (ReadLWOString(name, m_text, in, end)) info.name = N3DString(name);
    // The parent number is optional at the end of the chunk: it is read only when two bytes are
    // left, and -1 stands for no parent.
    info.parent = end - in.GetPosition() >= 2 ? int32_t(in.ReadUInt16BE()) : -1;
    layers[mesh] = info;
    mesh->name = info.name;
    return true;
}

bool N3DLWO2Reader::ReadPoints(N3DMesh* mesh, ZTImportStream& in, int64_t end) {
    if (PastEnd(in)) return false;
    // Read one by one: a length beyond the file allocates nothing, the read past the end throws.
    const int64_t count = (end - in.GetPosition()) / 12;
    for (int64_t i = 0; i < count; ++i) {
        const float x = in.ReadFloatBE(), y = in.ReadFloatBE(), z = in.ReadFloatBE();
        // Negating x changes the handedness of the model, which is why ReadPolygons stores the
        // corners in reverse order.
        mesh->positions.emplace_back(-x, y, z);
    }
    return true;
}

// Converts polygons to triangles and notes for each polygon which triangles it became. False,
// given for patches, makes ReadLWO2Chunks drop the whole object; other types besides FACE are
// skipped with true.
bool N3DLWO2Reader::ReadPolygons(N3DMesh* mesh, ZTImportStream& in, int64_t end) {
    if (PastEnd(in)) return false;
    const uint32_t type = in.ReadUInt32BE();
    if (IsChunkID(type, "PTCH")) return false;
    if (!IsChunkID(type, "FACE")) {
        in.Seek(end);
        return true;
    }
    N3DLWO2MeshData& data = meshData[mesh];
    // Number of the next triangle, continuing after those the mesh already has. It must advance
    // with each triple added to the indices, since the polygon records store these numbers.
    int32_t counter = int32_t(mesh->indices.size() / 3);
    std::vector<int32_t> v;
    std::vector<N3DTriangle> pieces;
    while (in.GetPosition() < end) {
        const uint16_t head = in.ReadUInt16BE();
        // The low 10 bits hold the corner count, the upper 6 bits flags. For example 0x0404 is 4
        // corners with a flag set, and such a polygon gets no triangles.
        const int32_t n = head & 0x3FF;
        int32_t size = 0;
        v.clear();
        // The corners are read even for polygons that are then left out, because the next polygon
        // starts right after them.
        for (int32_t k = 0; k < n; ++k) v.push_back(int32_t(ReadLWOIndex(in, size)));
        N3DLWO2PolygonRecord record;
        if ((head >> 10) == 0 && n >= 3) {
            if (n <= 4) {
                record.first = counter;
                // A fan around the first corner, with the winding reversed to match the negated x.
                // Corners 0 1 2 3 give the triangles (2, 1, 0) and (3, 2, 0); with the counter at
                // 10 the record's first is 10 and its second 11.
                for (int32_t j = 2; j < n; ++j) {
                    mesh->indices.insert(mesh->indices.end(), {v[size_t(j)], v[size_t(j) - 1], v[0]});
                    ++counter;
                }
                if (n == 4) record.second = record.first + 1;
            } else {
                // Five or more corners can give a varying number of triangles, so the record
                // points to a list of numbers instead of holding them itself.
                record.list = int32_t(data.largePolygons.size());
                data.largePolygons.emplace_back();
                Imath::Box3f box;
                for (const int32_t c : v) {
                    // The box needs the position of each corner, so an index outside the points
                    // ends the read with an exception.
                    if (size_t(c) >= mesh->positions.size()) throw std::out_of_range("polygon corner outside the points");
                    box.extendBy(mesh->positions[size_t(c)]);
                }
                pieces.clear();
                // The largest axis of the polygon's bounding box is handed to the triangulation,
                // which works on the corners' positions.
                TriangulatePolygons(pieces, mesh->positions, v, GetBoxLargestAxis(box));
                for (const N3DTriangle& t : pieces) {
                    mesh->indices.insert(mesh->indices.end(), {t[2], t[1], t[0]});
                    data.largePolygons.back().push_back(counter++);
                }
            }
        }
        // Pushed for skipped polygons too: surface tags address polygons by their position in the
        // file, and a missing record would shift all later ones.
        data.polygons.push_back(record);
    }
    in.Seek(end);
    return true;
}

// Creates one material for each tag string, numbered by its position in the chunk from 0.
// Numbering restarts with each TAGS chunk, so a later one replaces the entries of the same
// numbers.
bool N3DLWO2Reader::ReadTags(N3DLWO2TagMaterials& tags, N3DMesh* /*current*/, ZTImportStream& in, int64_t end) {
    if (PastEnd(in)) return false;
    uint32_t number = 0;
    while (in.GetPosition() < end) {
        ZTString text;
        if (ReadLWOString(text, m_text, in, end)) {
            auto material = std::make_unique<N3DMaterial>();
            material->name = N3DString(text);
            // An earlier material of this number goes unless a mesh has taken it.
            N3DLWO2TagMaterial& entry = tags[number];
            if (entry.owned) Forget(entry.owned.get());
            // The old name is read from the old material, so this has to come before the new one
            // is assigned to the entry, which frees an old one still owned here.
            if (entry.material) m_tagsByName[std::u16string(entry.material->name.GetString().GetView())].erase(number);
            m_tagsByName[std::u16string(text.GetView())].insert(number);
            entry.material = material.get();
            entry.owned = std::move(material);
        }
        // Counts even when no string was read, so the tags that follow keep their numbers.
        ++number;
    }
    in.Seek(end);
    return true;
}

// Adds each polygon's triangles to the material of its surface tag, then lists the materials used
// with the mesh. Needs the polygon records of ReadPolygons and the materials of ReadTags, so both
// chunks must have come first.
bool N3DLWO2Reader::ReadPolygonTags(N3DLWO2TagMaterials& tags, N3DMesh* mesh, ZTImportStream& in, int64_t end) {
    if (PastEnd(in)) return false;
    // Other kinds of polygon tags are ignored; the chunk loop moves on to the next chunk.
    if (!IsChunkID(in.ReadUInt32BE(), "SURF")) return true;
    N3DLWO2MeshData& data = meshData[mesh];
    std::set<uint32_t> used;
    while (in.GetPosition() < end) {
        int32_t size = 0;
        const uint32_t polygon = ReadLWOIndex(in, size);
        const uint32_t tag = in.ReadUInt16BE();
        // Both numbers have been read by now, so skipping an unknown polygon or tag keeps the
        // stream in step.
        if (polygon >= data.polygons.size()) continue;
        const auto entry = tags.find(tag);
        if (entry == tags.end() || !entry->second.material) continue;
        N3DMaterial* material = entry->second.material;
        used.insert(tag);
        const N3DLWO2PolygonRecord& record = data.polygons[polygon];
        // A quad recorded as first 10 and second 11 adds both numbers, a triangle only its first.
        // A large polygon adds its whole list, and a polygon without triangles adds nothing.
        if (record.first != -1) material->triangles.push_back(record.first);
        if (record.second != -1) material->triangles.push_back(record.second);
        if (record.list != -1) {
            const auto& list = data.largePolygons[size_t(record.list)];
            material->triangles.insert(material->triangles.end(), list.begin(), list.end());
        }
    }
    for (const uint32_t tag : used) {
        N3DLWO2TagMaterial& entry = tags[tag];
        // Listed once: the mesh owns its materials and frees each one.
        if (entry.owned) {
            // From here the mesh owns the material. Noting the tag lets BeginMesh put a copy in
            // its place for the next mesh, so two meshes never free the same object.
            entry.owned.release();
            m_takenSinceLayer.push_back(tag);
            ListMaterial(mesh, entry.material);
        } else if (!Lists(mesh, entry.material)) {
            ListMaterial(mesh, entry.material);
        }
    }
    return true;
}

namespace {

// Appends one texture coordinate map. Maps of other types are passed over with true; a TXUV map
// that does not have two dimensions gives false and adds nothing. The caller seeks to the chunk's
// end, so stopping early is harmless.
bool ReadUVMap(ZTImportStream& in, int64_t end, Zantor::ZTData& text, bool discontinuous,
               std::vector<N3DLWO2UVMap>& into) {
    const uint32_t type = in.ReadUInt32BE();
    const uint16_t dimension = in.ReadUInt16BE();
    ZTString name;
    ReadLWOString(name, text, in, end);
    if (!IsChunkID(type, "TXUV")) return true;
    if (dimension != 2) return false;
    N3DLWO2UVMap map;
    map.name = name;
    while (in.GetPosition() < end) {
        int32_t size = 0;
        map.points.push_back(ReadLWOIndex(in, size));
        // A discontinuous map names a polygon with each point, so the polygons list runs parallel
        // to points and uvs. In a plain map it stays empty.
        if (discontinuous) map.polygons.push_back(ReadLWOIndex(in, size));
        const float u = in.ReadFloatBE();
        const float v = in.ReadFloatBE();
        map.uvs.emplace_back(u, v, 0.0f);
    }
    into.push_back(std::move(map));
    return true;
}

} // namespace

bool N3DLWO2Reader::ReadVertexMap(N3DMesh* mesh, ZTImportStream& in, int64_t end) {
    if (PastEnd(in)) return false;
    return ReadUVMap(in, end, m_text, false, meshData[mesh].vmaps);
}

bool N3DLWO2Reader::ReadDiscontinuousVertexMap(N3DMesh* mesh, ZTImportStream& in, int64_t end) {
    if (PastEnd(in)) return false;
    return ReadUVMap(in, end, m_text, true, meshData[mesh].vmads);
}

// Keeps the mesh's own list and the index by name together; adding to the mesh directly would
// leave the material out of the index.
void N3DLWO2Reader::ListMaterial(N3DMesh* mesh, N3DMaterial* material) {
    mesh->AddMaterial(material);
    m_listedByName[std::u16string(material->name.GetString().GetView())].push_back(material);
}

// Discards everything read so far, the meshes and their materials included, when the object is
// refused. The indexes go first because they hold pointers to the materials freed below.
void N3DLWO2Reader::DeleteUnusedMaterials(N3DLWO2TagMaterials& tags, std::vector<N3DMesh*>& meshes,
                                          N3DMesh* /*current*/) {
    m_tagsByName.clear();
    m_listedByName.clear();
    m_takenSinceLayer.clear();
    m_mappedSinceLayer.clear();
    for (auto& [tag, entry] : tags) {
        if (entry.owned) Forget(entry.owned.get());
    }
    tags.clear();
    for (N3DMesh* mesh : meshes) {
        meshData.erase(mesh);
        if (mesh)
            for (N3DMaterial* m : mesh->materials) Forget(m);
        delete mesh;
    }
    // Leaves no dangling pointers for the cleanup in ReadLWO2Object, which would delete the meshes
    // a second time.
    meshes.clear();
}

namespace {

// Gives a finished mesh its node, its name and its materials' base path; false when it got no node.
bool BindMesh(const ZTString& path, const N3DString& prefix, N3DObjectLayer* layer, N3DMesh* mesh, int32_t group,
              int32_t index, const N3DLWO2LayerInfoMap* layers, bool prefixed, N3DLightWaveLoadSettings* s) {
    N3DNode* node = layer->AddMeshNode(mesh);
    if (!node) return false;
    // Built before the name is overwritten. A mesh "Body" with a layer count of 2 becomes
    // "Body_002".
    const N3DString countName = Joined({mesh->name, N3DString("_"), ZeroFilled(layer->GetMeshCount())});
    if (!s || !s->groupByLayer) {
        mesh->name = countName;
    } else {
        if (!prefixed) {
            N3DString layerName;
            if (layers)
                if (const auto info = layers->find(mesh); info != layers->end()) layerName = info->second.name;
            // Layer name, group counted from 1 and place in the group counted from 1: "Arm" with
            // group 0 and index 1 gives "Arm_001_2".
            mesh->name = Joined({SanitizeName(layerName), N3DString("_"), ZeroFilled(group + 1), N3DString("_"),
                                 N3DString(std::to_string(index + 1).c_str())});
        } else {
            mesh->name = Joined({SanitizeName(prefix), N3DString("_"), ZeroFilled(group + 1)});
        }
        // Lets the holder of the settings get from the grouped name to the name the mesh would
        // have had without grouping.
        s->meshNameMap[mesh->name] = countName;
    }
    node->SetName(mesh->name);
    mesh->boundNodeName = mesh->name;
    mesh->AssignDominantNodes();
    for (N3DMaterial* m : mesh->materials) {
        if (m && !m->slots[0].fileName.IsEmpty()) m->slots[0].baseFolder = N3DString(path);
    }
    return true;
}

} // namespace

// Finishes one mesh and binds it to the layer. The smooth normals come last, computed from the
// points as they finally stand after the optional half turn. False means the layer gave no node.
bool N3DLWO2Reader::BuildMesh(const ZTString& path, const N3DString& prefix, N3DObjectLayer* layer, N3DMesh* mesh,
                              int32_t group, int32_t index, N3DTextureMappingMap& mappings,
                              N3DLWO2LayerInfoMap& layers, bool prefixed, bool halfTurnY,
                              N3DLightWaveLoadSettings* s) {
    mesh->normalsPerVertex = 1;
    mesh->BuildFlatNormals(true);
    if (halfTurnY) MirrorPointsXZ(mesh);
    ProjectTextureCoordinates(mesh, mappings);
    mesh->BuildNormals(true, kMeshSmoothingAngle);
    return BindMesh(path, prefix, layer, mesh, group, index, &layers, prefixed, s);
}

bool AddLWSMeshCopy(const ZTString& resolvedPath, const N3DString& fileName, N3DObjectLayer* layer, N3DMesh* mesh,
                    N3DLightWaveLoadSettings* settings) {
    // The copy already carries the mirroring and the texture projection of the mesh it was copied from.
    mesh->normalsPerVertex = 1;
    mesh->BuildFlatNormals(true);
    mesh->BuildNormals(true, kMeshSmoothingAngle);
    return BindMesh(resolvedPath, fileName, layer, mesh, -1, -1, nullptr, true, settings);
}

// Removes and frees the meshes without points, also from the caller's list, which would otherwise
// free them again.
void RemoveEmptyMeshes(N3DObjectLayer* layer, std::vector<N3DMesh*>& made) {
    // Backwards, so that a removal does not shift the meshes still to be visited.
    for (int32_t i = layer->GetMeshCount() - 1; i >= 0; --i) {
        N3DMesh* mesh = layer->GetMesh(i);
        if (!mesh || !mesh->positions.empty()) continue;
        N3DNode* node = mesh->boundNode;
        // An empty mesh stays when its node has children, because the subtree hangs from that
        // node.
        if (node && !node->GetChildren().empty()) continue;
        // Asked before the removal, which can change what the layer tracks.
        const bool tracked = layer->nodesByMesh.count(mesh) != 0;
        layer->RemoveMesh(mesh, -1, -1, -1, true);
        // A node the layer does not track for the mesh is taken out here.
        if (node && !tracked && node->GetParent()) {
            node->GetParent()->RemoveChild(node);
            delete node;
        }
        made.erase(std::remove(made.begin(), made.end(), mesh), made.end());
        delete mesh;
    }
}

void FormatIndexedName(ZTString& out, const ZTString& name, int32_t number) {
    out = name;
    out.Append(ZTString(("_" + std::to_string(number)).c_str()));
}

// Gives every mesh a numbered suffix, even one whose name is already unique. The names "Leg",
// "Leg", "Arm" become "Leg_1", "Leg_2", "Arm_1". Nodes are not renamed here; ReadLWO2Object does
// that afterwards.
void MakeMeshNamesUnique(N3DObjectLayer* layer) {
    if (!layer) return;
    const int32_t count = layer->GetMeshCount();
    std::vector<N3DString> names;
    std::set<N3DString> given;
    for (int32_t i = 0; i < count; ++i) {
        N3DMesh* mesh = layer->GetMesh(i);
        const N3DString base = mesh ? mesh->name : N3DString();
        ZTString candidate;
        for (int32_t k = 1;; ++k) {
            FormatIndexedName(candidate, base.GetString(), k);
            if (!given.count(N3DString(candidate))) break;
        }
        given.insert(N3DString(candidate));
        names.emplace_back(candidate);
    }
    for (int32_t i = 0; i < count; ++i) {
        if (N3DMesh* mesh = layer->GetMesh(i)) mesh->name = names[size_t(i)];
    }
}

// Reads from the stream's current position, which must be at the first chunk and not at the file's
// form header. False means the object was refused and the meshes are already freed. Only polygons
// and surfaces can refuse it; the results of the other handlers are ignored.
bool ReadLWO2Chunks(N3DLWO2Reader& reader, ZTImportStream& in, N3DLWO2LayerInfoMap& layers,
                    std::vector<N3DMesh*>& meshes, N3DTextureMappingMap& mappings) {
    const int64_t size = in.GetStreamSize();
    // The reader's methods reach the caller's map through this pointer, so it must be set before a
    // chunk is handled.
    reader.m_mappings = &mappings;
    reader.m_tagsByName.clear();
    reader.m_listedByName.clear();
    reader.m_takenSinceLayer.clear();
    reader.m_mappedSinceLayer.clear();
    N3DLWO2TagMaterials tags;
    N3DMesh* current = nullptr;
    bool freshLayer = true;
    while (in.GetPosition() < size) {
        const uint32_t id = in.ReadUInt32BE();
        const uint32_t length = in.ReadUInt32BE();
        const int64_t start = in.GetPosition();
        // A chunk of length zero ends the reading, and what was read until then is kept.
        if (length == 0) break;
        const int64_t end = start + length;
        if (IsChunkID(id, "LAYR")) {
            current = reader.BeginMesh(tags, meshes, current);
            reader.ReadLayer(current, in, end, layers);
            freshLayer = true;
        } else if (IsChunkID(id, "PNTS") && current) {
            reader.ReadPoints(current, in, end);
        } else if (IsChunkID(id, "VMAP") && current) {
            reader.ReadVertexMap(current, in, end);
        } else if (IsChunkID(id, "POLS") && current) {
            // A further POLS chunk before the next LAYR starts another mesh under the same name,
            // so its tags count polygons from 0 again.
            if (!freshLayer) {
                const N3DString name = current->name;
                current = reader.BeginMesh(tags, meshes, current);
                current->name = name;
            }
            if (!reader.ReadPolygons(current, in, end)) {
                reader.DeleteUnusedMaterials(tags, meshes, current);
                return false;
            }
            freshLayer = false;
        } else if (IsChunkID(id, "TAGS")) {
            reader.ReadTags(tags, current, in, end);
        } else if (IsChunkID(id, "PTAG") && current) {
            reader.ReadPolygonTags(tags, current, in, end);
        } else if (IsChunkID(id, "VMAD") && current) {
            reader.ReadDiscontinuousVertexMap(current, in, end);
        } else if (IsChunkID(id, "CLIP")) {
            reader.ReadClip(current, in, end);
        } else if (IsChunkID(id, "SURF") && current) {
            N3DString surface;
            if (!reader.ReadSurface(tags, current, in, end, mappings, &surface)) {
                reader.DeleteUnusedMaterials(tags, meshes, current);
                return false;
            }
            reader.PropagateSurface(tags, meshes, surface);
        }
        // The seek is absolute, so a handler may stop anywhere in its chunk, and unknown chunks
        // are skipped. Odd lengths are followed by a padding byte: start 20 with length 5
        // continues at 26.
        in.Seek(end + (length & 1));
    }
    reader.m_tagsByName.clear();
    reader.m_listedByName.clear();
    // Done after the last chunk, since surfaces and discontinuous maps can follow the polygons
    // they belong to.
    for (N3DMesh* mesh : meshes) reader.ApplyUVMaps(mesh);
    // The tag materials no mesh took go with the map.
    for (auto& [tag, entry] : tags) {
        // The mappings outlive the tag map, so entries of materials about to be freed have to go.
        if (entry.owned) reader.Forget(entry.owned.get());
    }
    return true;
}

// Returns a new layer the caller owns, or null when there is no stream, no layer could be created,
// the object was refused or finalizing failed.
N3DObjectLayer* ReadLWO2Object(N3DLWO2Reader& reader, const ZTString& path, std::shared_ptr<ZTStream> stream,
                               ZTImportStream& in) {
    if (!stream) return nullptr;
    std::unique_ptr<N3DObjectLayer> layer(GetObjectLayerFactory()->Create());
    if (!layer) return nullptr;
    N3DLightWaveLoadSettings fallback;
    N3DLightWaveLoadSettings* settings = reader.settings ? reader.settings : &fallback;
    std::vector<N3DMesh*> meshes;
    N3DLWO2LayerInfoMap layers;
    N3DTextureMappingMap mappings;
    // Meshes the layer has not taken are freed on every way out.
    struct Strays {
        std::vector<N3DMesh*>& meshes;
        // A reference to the pointer, so that setting raw to null further down is seen by the
        // destructor.
        N3DObjectLayer*& layer;
        ~Strays() {
            for (N3DMesh* m : meshes)
                if (!layer || !layer->ContainsMesh(m)) delete m;
        }
    };
    N3DObjectLayer* raw = layer.get();
    // Declared after the layer and therefore destroyed before it, while the layer can still be
    // asked which meshes it holds.
    Strays strays{meshes, raw};
    if (!ReadLWO2Chunks(reader, in, layers, meshes, mappings)) return nullptr;

    if (!settings->groupByLayer) {
        for (N3DMesh* mesh : meshes) {
            if (mesh)
                reader.BuildMesh(path, N3DString(), raw, mesh, -1, -1, mappings, layers, false, settings->halfTurnY,
                                 settings);
        }
    } else {
        std::map<int32_t, std::vector<N3DMesh*>> byLayer;
        for (const auto& [mesh, info] : layers) byLayer[info.number].push_back(mesh);
        // Groups are counted in ascending order of layer number without gaps: layers 0 and 3
        // become groups 0 and 1.
        int32_t group = 0;
        for (const auto& [number, list] : byLayer) {
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i])
                    reader.BuildMesh(path, N3DString(), raw, list[i], group, int32_t(i), mappings, layers, false,
                                     settings->halfTurnY, settings);
            }
            ++group;
        }
    }

    // Before the renaming, so that removed meshes use up no suffix.
    RemoveEmptyMeshes(raw, meshes);
    // Grouped names stay as they are because they are the keys of the settings' name map.
    if (!settings->groupByLayer) MakeMeshNamesUnique(raw);
    for (int32_t i = 0; i < raw->GetMeshCount(); ++i) {
        N3DMesh* mesh = raw->GetMesh(i);
        if (!mesh) continue;
        // Nodes got their names in BindMesh and have to follow when the meshes were renamed.
        if (mesh->boundNode) mesh->boundNode->SetName(mesh->name);
        mesh->boundNodeName = mesh->name;
    }
    if (!FinalizeObjectLayer(raw, 100.0f, 100.0f, 100.0f)) return nullptr;
    raw->sourcePath = N3DString(path);
    raw->CollectTexturePaths(N3DString());
    raw = nullptr;  // the caller owns it now; strays are the meshes it does not hold
    N3DObjectLayer* result = layer.release();
    // With raw null the cleanup deletes each mesh left in the list, so those the layer holds are
    // taken out; otherwise the caller would receive freed meshes.
    for (N3DMesh*& m : meshes)
        if (result->ContainsMesh(m)) m = nullptr;
    return result;
}

} // namespace N3DCore

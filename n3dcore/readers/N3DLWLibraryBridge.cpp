/*
 * Turns LightWave object and scene files into core layers. A CLWManager owns the library context
 * for one load. An object load prepares normals and then builds a mesh for each layer and polygon
 * kind that has triangles; a scene load first gives the item records their objects, then makes
 * posed nodes, binds meshes to them and links parents. The library's point and polygon queries
 * answer for the layer and kind selected in the context, so the builders select both first and
 * afterwards put back a remembered kind. Points, normals and matrices pass into the core frame by
 * negating z.
 */
#include "n3dcore/readers/N3DLWLibraryBridge.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWObjectModel.h"
#include "lightwave/LWSceneContext.h"
#include "lightwave/LWText.h"
#include "n3dcore/N3DCommonOperator.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/readers/N3DLWLibraryAccess.h"
#include "n3dcore/readers/N3DLayerFinalize.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

using Zantor::ZTString;

// Ends with 0, where the loops over it stop. The place of a kind, counted from 1, is the last part
// of the mesh names BuildLayerFromLWObject makes.
const uint32_t LWObjectPolygonTypes[3] = {LWID_FACE, LWID_PTCH, 0};

namespace {

// What the options ask of the library: triangulate (bit 1) and texture coordinates (bit 2) of the first
// texture layer of the colour and diffuse channels, per corner.
constexpr uint32_t kBridgeReadFlags = 6;
constexpr uint32_t kBridgeUVFlags = 14;
constexpr uint16_t kBridgeUVChannels = LW_CHANNEL_COLOUR | LW_CHANNEL_DIFFUSE;
constexpr uint16_t kBridgeUVLayers = 1;
constexpr int16_t kEdgeWrap = 3;
// Pi in single precision, widened: the degree conversion in PrepareLWObjectNormals runs in double
// but with this slightly larger value.
constexpr double kSinglePi = double(3.1415927f);

std::string CodePageText(const ZTString& text) {
    std::string out;
    Zantor::StringToStdString(out, text);
    return out;
}

// A null pointer gives an empty string, so callers can pass the library's name pointers without a
// test.
ZTString TextOf(const char* bytes) {
    ZTString out;
    Zantor::StdStringToString(out, bytes ? std::string(bytes) : std::string());
    return out;
}

// 7 becomes "007" and 1234 stays as it is. A negative number gets no zeros, since they would stand
// before its sign.
std::string ZeroFilled3(int32_t n) {
    std::string text = std::to_string(n);
    if (text.size() < 3 && n >= 0) text.insert(0, 3 - text.size(), '0');
    return text;
}

// Removes a temporary copy; an error there changes nothing of the load.
void RemoveCopy(const ZTString& path) {
    try {
        if (Zantor::PathExists(path) && !Zantor::IsFolder(path)) Zantor::DeleteFile(path);
    } catch (const Zantor::ZTException&) {
    }
}

Imath::V3f Mirrored(const double v[3]) { return Imath::V3f(float(v[0]), float(v[1]), float(-v[2])); }

LWSceneObject* ObjectRecordOf(LWSceneContext* scene, LWSceneItem* item) {
    return scene && item ? scene->ops.ObjectOf(scene, item) : nullptr;
}

} // namespace

// ---- the holder ----------------------------------------------------------------------------------------

CLWManager::~CLWManager() { Release(); }

// Runs before each open, after a failed one and on destruction, so pointers into either context
// must not be used past the manager's next open or its end.
void CLWManager::Release() {
    if (objectContext) LWObjectContextDestroy(&objectContext);
    if (sceneContext) LWSceneContextDestroy(&sceneContext);
    path = N3DString();
    openedFromCopy = false;
}

// Clears the whole structure first, so a field not set below is 0. OpenObject passes an empty
// folder, OpenScene the folder of the scene asked for.
void FillLWLoadOptions(LWReadSettings& options, const char* contentDirectory) {
    std::memset(&options, 0, sizeof options);
    options.flags = kBridgeReadFlags;
    LWTextCopy(options.searchFolder, sizeof options.searchFolder, contentDirectory);
    options.uvOption = kBridgeUVFlags;
    // The pair carries a channel mask and kBridgeUVLayers here, unlike the 1 and 1 that
    // ReadLWObjectWithLibrary fills in when it gets no settings.
    options.uvChannelA = kBridgeUVChannels;
    options.uvChannelB = kBridgeUVLayers;
    options.triangulateFlags = 0;
}

// Runs open on the path in code page text; open must leave its result in objectContext or
// sceneContext. Converting that text back and comparing it with the path shows whether the code
// page lost characters, and only then is a copy under a generated name opened. Success is judged
// by the contexts, not by what the second open returned, and a failure leaves the manager empty.
template <class Open>
bool CLWManager::OpenWith(const N3DString& asked, const char* suffix, Open&& open) {
    Release();
    path = asked;
    const std::string spelled = CodePageText(asked.GetString());
    // Only a name the code page cannot spell is read from a plain copy: any other file the library refuses
    // would be refused again after a needless copy of it.
    if (!open(spelled) && TextOf(spelled.c_str()).GetView() != asked.GetString().GetView()) {
        openedFromCopy = true;
        const ZTString copy = MakeUniqueFileName(ZTString(), ZTString("lwcopy"), ZTString(suffix));
        if (copy.GetLength() > 0) {
            if (CopyFileTo(asked.GetString(), copy, true)) open(CodePageText(copy));
            // Runs after a failed copy as well as after open, so a partly written file is cleaned
            // up too.
            RemoveCopy(copy);
        }
    }
    if (objectContext || sceneContext) return true;
    Release();
    return false;
}

bool CLWManager::OpenObject(const N3DString& asked) {
    return OpenWith(asked, ".lwo", [this](const std::string& file) {
        LWReadSettings options;
        FillLWLoadOptions(options, "");
        objectContext = ReadLWObjectWithLibrary(&options, file.c_str());
        return objectContext != nullptr;
    });
}

bool CLWManager::OpenScene(const N3DString& asked) {
    // Object names resolve against the folder of the scene asked for, also when a copy is read.
    ZTString folder, name;
    std::string content;
    if (SplitPath(asked.GetString(), folder, name)) content = CodePageText(folder);
    // One byte less than the library's path size leaves room for the terminating zero.
    if (content.size() > LW_PATH_SIZE - 1) content.resize(LW_PATH_SIZE - 1);
    return OpenWith(asked, ".lws", [this, content](const std::string& file) {
        LWReadSettings options;
        FillLWLoadOptions(options, content.c_str());
        sceneContext = LWSceneContextCreate(file.c_str(), 0, &options);
        // Creation can return a context that carries an error. The return below relies on the
        // destroy call clearing the pointer through its address, which makes such a scene count as
        // not opened.
        if (sceneContext && sceneContext->error != 0) LWSceneContextDestroy(&sceneContext);
        return sceneContext != nullptr;
    });
}

// ---- objects ----------------------------------------------------------------------------------------------

void PrepareLWObjectNormals(LWObjectContext* context, float degrees) {
    if (!context) return;
    for (int32_t id = 0; id < context->ops.SurfaceCount(context); ++id) {
        LWMaterial* surface = context->ops.SurfaceMaterial(context, id);
        // A surface that already smooths keeps its own angle; only the others take the caller's.
        if (!surface || (surface->flags & LW_MATERIAL_SMOOTHING)) continue;
        surface->flags |= LW_MATERIAL_SMOOTHING;
        // Degrees become radians: 60 gives about 1.0472.
        surface->smoothingAngle = float(double(degrees) * kSinglePi / 180.0);
    }
    // The surfaces come first so that their flags and angles are in place when NormalCompute runs.
    for (LWLayer* layer = context->ops.LayerNext(context, nullptr); layer; layer = context->ops.LayerNext(context, layer)) {
        context->ops.LayerSelect(context, layer->index);
        const uint32_t remembered = layer->polygonKind;
        for (const uint32_t* type = LWObjectPolygonTypes; *type; ++type) {
            context->ops.LayerSelectPolygonKind(context, *type);
            // Normals already present for the kind are kept, so a further call for the same object
            // does not compute them again.
            if (context->ops.NormalCount(context) == 0) context->ops.NormalCompute(context, 0);
        }
        // A remembered kind of 0 is not selected back; the layer then stays on the last kind of
        // the list.
        if (remembered) context->ops.LayerSelectPolygonKind(context, remembered);
    }
}

// Cuts each polygon into a fan about corner 0 and appends one index, one normal and, when the
// layer has texture coordinates, one of those per corner, so the arrays stay in step. A polygon of
// n corners gives n - 2 triangles: five corners give (2, 1, 0), (3, 2, 0) and (4, 3, 0). The
// corners run backwards because negating z reverses the winding. triangles collects the running
// triangle numbers under each surface number.
void BuildLWTriangles(LWObjectContext* context, N3DMesh* mesh, N3DLWSurfaceTriangles& triangles) {
    const bool texCoords = context->ops.UVCount(context) > 0;
    const int32_t points = context->ops.PointCount(context);
    int32_t number = 0;
    for (int32_t i = 0; i < context->ops.PolygonCount(context); ++i) {
        const LWPolygon* polygon = context->ops.PolygonGet(context, i);
        if (!polygon || !polygon->points || polygon->vertexCount <= 2) continue;
        for (int32_t k = 2; k < polygon->vertexCount; ++k) {
            triangles[polygon->surface].push_back(number++);
            for (const int32_t corner : {k, k - 1, 0}) {
                const int32_t point = polygon->points[corner];
                // A corner naming no point of the layer would index past the mesh's points.
                mesh->indices.push_back(point >= 0 && point < points ? point : 0);
                // A corner without a normal of its own takes the polygon's, so normals still grows
                // by one for each index.
                const LWNormal* normal = polygon->normals ? context->ops.NormalGet(context, polygon->normals[corner]) : nullptr;
                mesh->normals.push_back(Mirrored(normal ? normal->vector : polygon->normal));
                if (texCoords) {
                    const LWTexCoord* uv =
                        polygon->selectedTexCoords ? context->ops.UVGet(context, polygon->selectedTexCoords[corner]) : nullptr;
                    // A corner without a coordinate still gets (0, 0, 0); leaving it out would
                    // shift the coordinates of all later corners.
                    mesh->texCoords.push_back(uv ? Imath::V3f(float(uv->u), float(uv->v), float(uv->w)) : Imath::V3f(0.0f));
                }
            }
        }
    }
    // Both arrays hold an entry per triangle corner, three to a triangle, not one per point.
    mesh->normalsPerVertex = 0;
    mesh->texCoordsPerVertex = 0;
}

// Builds a mesh from the layer and polygon kind now selected in the context; the caller must
// select them first and owns the result. Each surface number in use becomes a material that lists
// its triangles. Null means the selection gave no triangle or no point, which callers treat as
// nothing to add.
N3DMesh* BuildMeshFromLWLayer(LWObjectContext* context) {
    auto mesh = std::make_unique<N3DMesh>();
    for (int32_t i = 0; i < context->ops.PointCount(context); ++i)
        if (const LWPoint* point = context->ops.PointGet(context, i)) mesh->positions.push_back(Mirrored(point->position));
    N3DLWSurfaceTriangles triangles;
    BuildLWTriangles(context, mesh.get(), triangles);
    if (mesh->indices.empty() || mesh->positions.empty()) return nullptr;
    for (auto& [surfaceIndex, list] : triangles) {
        auto* material = new N3DMaterial;
        mesh->AddMaterial(material);
        const LWMaterial* surface = context->ops.SurfaceMaterial(context, surfaceIndex);
        material->triangles = list;
        // A surface number without a surface still gets its material with the triangles, so no
        // triangle is left without one; it only lacks name, colours and texture.
        if (!surface) continue;
        auto rgb = [](const float c[4]) { return N3DColorRGB{c[0], c[1], c[2]}; };
        material->name = N3DString(TextOf(surface->name));
        material->colors[N3DMaterial::kDiffuse] = rgb(surface->diffuseColour);
        material->intensities[N3DMaterial::kDiffuse] = surface->diffuse;
        material->colors[N3DMaterial::kSpecular] = rgb(surface->specularColour);
        material->intensities[N3DMaterial::kSpecular] = surface->specular;
        material->colors[N3DMaterial::kEmission] = rgb(surface->luminousColour);
        material->shininess = surface->glossiness;
        // Reflection and transparency are single numbers, so each is written to all three
        // channels: 0.25 becomes (0.25, 0.25, 0.25).
        material->colors[N3DMaterial::kColor6] = {surface->reflection, surface->reflection, surface->reflection};
        material->colors[N3DMaterial::kColor5] = {surface->transparency, surface->transparency, surface->transparency};
        // The first colour or diffuse image among the leading image textures.
        for (const LWTextureLayer* t = surface->textures; t && (t->flags & LW_TEXTURE_IMAGE); t = t->next) {
            if (t->channel != LW_CHANNEL_COLOUR && t->channel != LW_CHANNEL_DIFFUSE) continue;
            N3DTextureInfo& slot = material->slots[0];
            slot.clampS = t->widthWrap == kEdgeWrap ? 1 : 0;
            slot.clampT = t->heightWrap == kEdgeWrap ? 1 : 0;
            slot.fileName = N3DString(TextOf(t->imageName));
            slot.fileNameAsRead = slot.fileName;
            // Taken from the context's name; LoadLWOFileWithLibrary replaces it with the path
            // asked for when the object was read from a copy.
            slot.baseFolder = N3DString(TextOf(context->name));
            slot.inUse = 1;
            slot.kind = 1;
            break;
        }
    }
    return mesh.release();
}

// Each path separator becomes an underscore of its own, so "C:\a/b.lwo" gives "C__a_b.lwo".
std::string SanitizeLWName(const std::string& text) {
    std::string out = text;
    for (const char* separator : {"\\", "/", ":"}) ReplaceAllInStdString(out, separator, "_");
    return out;
}

void ReplaceAllInStdString(std::string& text, const std::string& search, const std::string& replacement) {
    // Empty text is found at every position, so the loop below would not end.
    if (search.empty()) return;
    // The search goes on behind the inserted text, so a replacement that contains the search text
    // is not replaced again: "a" by "aa" turns "a" into "aa" and stops.
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + replacement.size()))
        text.replace(at, search.size(), replacement);
}

// Gives each mesh a node of the same name, built from a base, the layer's place from 1 and the
// kind's place from 1. When the context's kind is 1 the base is "layer", so the second layer's
// first kind is "layer_002_1"; otherwise the layer's cleaned name is the base. Null when no mesh
// was added. The first layer is left selected either way.
N3DObjectLayer* BuildLayerFromLWObject(LWObjectContext* context) {
    if (!context) return nullptr;
    auto layer = std::make_unique<N3DObjectLayer>();
    for (int32_t i = 0; i < context->ops.LayerCount(context); ++i) {
        context->ops.LayerSelect(context, i);
        const LWLayer* selected = context->ops.LayerGet(context, i);
        const uint32_t remembered = selected ? selected->polygonKind : 0;
        for (int32_t t = 1; LWObjectPolygonTypes[t - 1]; ++t) {
            context->ops.LayerSelectPolygonKind(context, LWObjectPolygonTypes[t - 1]);
            N3DMesh* mesh = BuildMeshFromLWLayer(context);
            if (!mesh) continue;
            const std::string base = context->kind == 1 ? std::string("layer") : SanitizeLWName(selected ? selected->name : "");
            mesh->name = N3DString(TextOf((base + "_" + ZeroFilled3(i + 1) + "_" + std::to_string(t)).c_str()));
            N3DNode* node = layer->AddMeshNode(mesh);
            // Without a node the layer has not taken the mesh over, so it is deleted here.
            if (!node) {
                delete mesh;
                continue;
            }
            node->SetName(mesh->name);
            mesh->AssignDominantNodes();
        }
        if (remembered) context->ops.LayerSelectPolygonKind(context, remembered);
    }
    context->ops.LayerSelect(context, 0);
    if (layer->GetMeshCount() == 0) return nullptr;
    return layer.release();
}

// Only positions change. Factors that differ from each other would leave the normals no longer
// square to their faces; FinishLWLibraryLayer passes three equal ones.
void ScaleLayerPoints(N3DObjectLayer* layer, float sx, float sy, float sz) {
    for (int32_t i = 0; i < layer->GetMeshCount(); ++i)
        if (N3DMesh* mesh = layer->GetMesh(i))
            for (Imath::V3f& p : mesh->positions) p = Imath::V3f(p.x * sx, p.y * sy, p.z * sz);
}

// The factor goes into the node tree and the points alike, so meshes and nodes keep their places
// relative to each other: with s = 0.01 a point at x = 200 moves to 2. The bounds come last
// because they must see the scaled points.
void FinishLWLibraryLayer(N3DObjectLayer* layer, float s) {
    if (layer->root) BakeNodeTreeScale(layer->root, Imath::V3f(s, s, s));
    ScaleLayerPoints(layer, s, s, s);
    layer->UpdateBounds();
}

// Null settings mean the defaults of N3DModelScaleSettings. Normals have to be prepared before the
// build, which copies them into the meshes. The manager destroys the object context on return, so
// the layer may not keep pointers into it.
N3DObjectLayer* LoadLWOFileWithLibrary(const N3DString& path, const N3DModelScaleSettings* settings) {
    const N3DModelScaleSettings values = settings ? *settings : N3DModelScaleSettings{};
    CLWManager manager;
    if (!manager.OpenObject(path)) return nullptr;
    PrepareLWObjectNormals(manager.objectContext, values.smoothingAngle);
    std::unique_ptr<N3DObjectLayer> layer(BuildLayerFromLWObject(manager.objectContext));
    if (!layer) return nullptr;
    if (manager.openedFromCopy) {
        // Textures are looked for beside the file asked for, not beside the copy.
        for (int32_t i = 0; i < layer->GetMeshCount(); ++i)
            for (N3DMaterial* material : layer->GetMesh(i)->materials)
                for (N3DTextureInfo& slot : material->slots)
                    if (!slot.baseFolder.IsEmpty()) slot.baseFolder = path;
    }
    layer->sourcePath = path;
    FinishLWLibraryLayer(layer.get(), values.scale);
    layer->CollectTexturePaths(N3DString());
    return layer.release();
}

// ---- scenes -------------------------------------------------------------------------------------------

void LoadLWSceneItemObject(LWSceneContext* scene, LWSceneItem* item, N3DString& path) {
    // This form indexes the whole scene for a single item; a loop over items should build the
    // index once and call the other form.
    LWLoadedObjects loaded(scene);
    LoadLWSceneItemObject(scene, item, path, loaded);
}

// Gives the item's record a context of its own with the record's layer selected. A file name
// already loaded is cloned, so items sharing a file do not share a layer selection; any other name
// is resolved, read and added to loaded. path is set only when a file was read, not for a clone.
// On failure the record's object is left as it was and loadStatus becomes 2; a record without a
// file name returns early with its status untouched.
void LoadLWSceneItemObject(LWSceneContext* scene, LWSceneItem* item, N3DString& path, LWLoadedObjects& loaded) {
    LWSceneObject* record = ObjectRecordOf(scene, item);
    if (!record || !record->FileName[0]) return;
    // The layer of the record (from 1) selected in the context; false when the context has none.
    auto selectLayer = [record](LWObjectContext* context) {
        // The record counts layers from 1 and number counts from 0, so a record with Layer 2
        // matches number 1.
        for (LWLayer* layer = context->ops.LayerNext(context, nullptr); layer; layer = context->ops.LayerNext(context, layer))
            if (layer->number + 1 == record->Layer) {
                context->ops.LayerSelect(context, layer->index);
                return true;
            }
        return false;
    };
    if (LWObjectContext* earlier = loaded.Find(record->FileName)) {
        LWObjectContext* copy = LWObjectContextClone(earlier);
        if (copy && selectLayer(copy)) {
            record->object = copy;
            return;
        }
        // A clone that lacks the layer is dropped and the file is not read afresh for it.
        if (copy) LWObjectContextDestroy(&copy);
    } else {
        N3DString found;
        if (ResolveLWScenePath(scene, record->FileName, found)) {
            LWObjectContext* context =
                ReadLWObjectWithLibrary(scene->settings, CodePageText(found.GetString()).c_str());
            if (context && selectLayer(context)) {
                record->object = context;
                // Entered only once the record has taken the context, so the index does not point
                // at one destroyed below.
                loaded.Add(record->FileName, context);
                path = found;
                return;
            }
            if (context) LWObjectContextDestroy(&context);
        }
    }
    item->loadStatus = 2;
}

// Builds the item's pose for row vectors, so a factor multiplied on the right acts after those
// already in m. With zero rotations and pivot, scale (2, 2, 2) and position (1, 0, 3), the point
// (1, 0, 0) is scaled to (2, 0, 0) and moved to (3, 0, -3).
Imath::M44f ComputeLWItemMatrix(LWSceneContext* scene, LWSceneItem* item) {
    double pivot[3], scale[3], rotation[3], pivotRotation[3], position[3];
    // The results need no test: a vector that is not finite comes back as 1s for scale and 0s for
    // the rest, which change nothing in the matrix.
    GetLWChannelVector(scene, item, 7, pivot);
    GetLWChannelVector(scene, item, 6, scale);
    GetLWChannelVector(scene, item, 5, rotation);
    GetLWChannelVector(scene, item, 12, pivotRotation);
    GetLWChannelVector(scene, item, 1, position);
    // Takes the first of three consecutive channel numbers, which are not the vector groups read
    // above: position is group 1 but channels 0 to 2, rotation group 5 but channels 3 to 5. If one
    // of the three is missing, the whole step is left out.
    auto hasChannels = [&](int32_t first) {
        for (int32_t c = first; c < first + 3; ++c)
            if (!scene->ops.ChannelOf(scene, item, c)) return false;
        return true;
    };
    Imath::M44f m = LWRotationMatrix(pivotRotation[0], pivotRotation[1], pivotRotation[2]);
    if (hasChannels(3)) m = m * LWRotationMatrix(rotation[0], rotation[1], rotation[2]);
    if (hasChannels(6)) {
        Imath::M44f s;
        s[0][0] = float(scale[0]), s[1][1] = float(scale[1]), s[2][2] = float(scale[2]);
        m = m * s;
    }
    Imath::M44f toPivot;
    // The shift is minus the pivot, and z is negated once more for the core frame, which leaves it
    // positive: pivot (1, 2, 3) gives (-1, -2, 3).
    toPivot[3][0] = float(-pivot[0]), toPivot[3][1] = float(-pivot[1]), toPivot[3][2] = float(pivot[2]);
    m = m * toPivot;
    if (hasChannels(0)) {
        Imath::M44f move;
        move[3][0] = float(position[0]), move[3][1] = float(position[1]), move[3][2] = float(-position[2]);
        m = m * move;
    }
    return m;
}

// n is the count of earlier nodes with the same name, and 0 adds nothing: "ship.lwo" on layer 2
// gives "ship.lwo_002", with n = 1 "ship.lwo_002_1".
N3DString MakeLWItemNodeName(const LWSceneObject* record, int32_t n) {
    std::string text = SanitizeLWName(record->FileName) + "_" + ZeroFilled3(record->Layer);
    if (n > 0) text += "_" + std::to_string(n);
    return N3DString(TextOf(text.c_str()));
}

// Leaves out the layer, so items on different layers of one file get the same name for the same n.
N3DString MakeLWItemName(const LWSceneObject* record, int32_t n) {
    std::string text = SanitizeLWName(record->FileName);
    if (n > 0) text += "_" + std::to_string(n);
    return N3DString(TextOf(text.c_str()));
}

// position counts from 0, so callers pass the record's Layer less 1. A Layer of 0 becomes -1 and
// gives an empty name, as does a null object or a layer without a name.
N3DString MakeLWLayerName(LWObjectContext* object, int32_t position, int32_t n) {
    if (!object || position < 0 || position >= object->ops.LayerCount(object)) return N3DString();
    const LWLayer* layer = object->ops.LayerGet(object, position);
    if (!layer || !layer->name[0]) return N3DString();
    std::string text = layer->name;
    if (n > 0) text += "_" + std::to_string(n);
    ZTString name = TextOf(text.c_str());
    const ZTString title = GetFileTitle(name);
    // An empty title would lose the name, so the full text stands in that case.
    if (title.GetLength() > 0) name = title;
    return N3DString(name);
}

// Each result tells how many earlier nodes have the same name: "a", "b", "a", "a" gives 0, 0, 1,
// 2. Both vectors are resized to match nodes.
void CountDuplicateNodeNames(const std::vector<N3DNode*>& nodes, std::vector<int32_t>& names,
                             std::vector<int32_t>& objectNames) {
    names.assign(nodes.size(), 0);
    objectNames.assign(nodes.size(), 0);
    // Counted as they come, by the names' code units (what the names' equality compares): comparing each
    // node with every earlier one made a scene of many items cost their square.
    std::unordered_map<std::u16string_view, int32_t> seenNames, seenObjectNames;
    // The keys are views of the nodes' names and do not own the text, so no node may be renamed
    // while this loop runs.
    for (size_t i = 0; i < nodes.size(); ++i) {
        names[i] = seenNames[nodes[i]->name.GetString().GetView()]++;
        objectNames[i] = seenObjectNames[nodes[i]->GetUniqueName().GetString().GetView()]++;
    }
}

// Takes all counts before the first rename, so the first node of a name keeps it and later ones
// get a numbered name. The three vectors run in parallel by node. Kind 2 rebuilds the unique name
// from the file name and kind 3 from the layer's name; kind 1 leaves it alone.
void MakeSceneNodeNamesUnique(const std::vector<N3DNode*>& nodes, const std::vector<LWSceneObject*>& records,
                              const std::vector<int32_t>& nameKinds) {
    std::vector<int32_t> d1, d2;
    CountDuplicateNodeNames(nodes, d1, d2);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const LWSceneObject* record = i < records.size() ? records[i] : nullptr;
        if (!record) continue;
        if (d1[i] > 0) nodes[i]->SetName(MakeLWItemName(record, d1[i]));
        if (d2[i] <= 0) continue;
        const int32_t kind = i < nameKinds.size() ? nameKinds[i] : 1;
        if (kind == 2) nodes[i]->SetUniqueName(MakeLWItemName(record, d2[i]));
        if (kind == 3) nodes[i]->SetUniqueName(MakeLWLayerName(record->object, record->Layer - 1, d2[i]));
    }
}

// Makes nodes and meshes in one pass over the items and links parents in a second, because a
// parent can come after its child in the scene. The items' objects must be loaded and their
// normals prepared beforehand. An item without an object still gets a node, so its children keep
// their parent's pose. Null when no mesh was built.
N3DObjectLayer* BuildLayerFromLWScene(LWSceneContext* scene) {
    if (!scene) return nullptr;
    auto layer = std::make_unique<N3DObjectLayer>();
    std::vector<N3DNode*> nodes;
    std::vector<LWSceneObject*> records;
    std::vector<int32_t> nameKinds;
    std::vector<std::pair<LWSceneItem*, N3DNode*>> pairs;
    std::map<LWSceneItem*, N3DNode*> nodeOf;
    // Nodes not yet in the layer's tree go with the call.
    struct Loose {
        // A reference to the list, so nodes made after this point are covered on an early return
        // too.
        std::vector<N3DNode*>& nodes;
        bool attached = false;
        ~Loose() {
            if (!attached)
                for (N3DNode* n : nodes) delete n;
        }
    } loose{nodes};

    for (LWSceneItem* item = scene->ops.FirstItem(scene, LW_SCENE_OBJECT, nullptr); item; item = scene->ops.NextItem(scene, item)) {
        LWSceneObject* record = ObjectRecordOf(scene, item);
        if (!record) continue;
        layer->sceneObjectNames.push_back(N3DString(TextOf(record->FileName)));
        auto* node = new N3DNode;
        nodes.push_back(node);
        records.push_back(record);
        nameKinds.push_back(1);
        pairs.emplace_back(item, node);
        nodeOf[item] = node;
        PoseNodeFromMatrix(node, ComputeLWItemMatrix(scene, item));
        node->SetName(MakeLWItemNodeName(record));
        // Other types get no unique name here and keep kind 1, so MakeSceneNodeNamesUnique does
        // not renumber one for them.
        if (record->Type == 0) {
            const N3DString layerName = record->object ? MakeLWLayerName(record->object, record->Layer - 1) : N3DString();
            if (!layerName.IsEmpty()) {
                node->SetUniqueName(layerName);
                nameKinds.back() = 3;
            } else {
                node->SetUniqueName(MakeLWItemName(record));
                nameKinds.back() = 2;
            }
        }
        LWObjectContext* object = record->object;
        if (!object) continue;
        const int32_t position = record->Layer - 1;
        // A Layer of 0 or one beyond the object's layers leaves the node without meshes.
        if (position >= 0 && position < object->ops.LayerCount(object)) {
            object->ops.LayerSelect(object, position);
            const LWLayer* selected = object->ops.LayerGet(object, position);
            const uint32_t remembered = selected ? selected->polygonKind : 0;
            for (const uint32_t* type = LWObjectPolygonTypes; *type; ++type) {
                object->ops.LayerSelectPolygonKind(object, *type);
                N3DMesh* mesh = BuildMeshFromLWLayer(object);
                if (!mesh) continue;
                mesh->name = node->name;
                mesh->boundNodeName = node->name;
                mesh->boundNode = node;
                layer->AddMeshToPart(mesh, -1, -1);
                mesh->AssignDominantNodes();
            }
            if (remembered) object->ops.LayerSelectPolygonKind(object, remembered);
        }
        object->ops.LayerSelect(object, 0);
    }
    if (layer->GetMeshCount() == 0) return nullptr;
    // The linking below needs a root to hang nodes without a parent on.
    if (!layer->root) {
        auto* root = new N3DNode;
        root->SetName(N3DString("__GroupRoot"));
        layer->SetRoot(root);
    }
    MakeSceneNodeNamesUnique(nodes, records, nameKinds);
    for (const auto& [item, node] : pairs) {
        LWSceneItem* parentItem = scene->ops.ParentOf(scene, item);
        // A parent item that got no node, such as one without an object record, is not found and
        // counts as no parent.
        const auto found = parentItem ? nodeOf.find(parentItem) : nodeOf.end();
        N3DNode* parent = found != nodeOf.end() ? found->second : layer->root;
        // A parent chain that comes back to the node hangs it under the root instead; a childless node is no
        // one's ancestor, so a chain linked in file order is not walked up at each link.
        if (parent == node || (!node->GetChildren().empty() && node->IsAncestorOf(parent, true))) parent = layer->root;
        parent->AddChild(node);
    }
    // All nodes now hang below the layer's root, so Loose must no longer delete them.
    loose.attached = true;
    return layer.release();
}

// Loads every item's object and prepares its normals before building, since the builder only reads
// what the records hold. An item whose object fails to load does not stop the load; the result is
// null only when the scene does not open or no mesh comes out of it.
N3DObjectLayer* LoadLWSFileWithLibrary(const N3DString& path, const N3DModelScaleSettings* settings) {
    const N3DModelScaleSettings values = settings ? *settings : N3DModelScaleSettings{};
    CLWManager manager;
    if (!manager.OpenScene(path)) return nullptr;
    LWSceneContext* scene = manager.sceneContext;
    std::vector<N3DString> objectFiles;
    // Indexed once for the load: looking each item's file up among the items walked the whole scene.
    LWLoadedObjects loaded(scene);
    for (LWSceneItem* item = scene->ops.FirstItem(scene, LW_SCENE_OBJECT, nullptr); item; item = scene->ops.NextItem(scene, item)) {
        N3DString found;
        LoadLWSceneItemObject(scene, item, found, loaded);
        if (LWSceneObject* record = ObjectRecordOf(scene, item); record && record->object)
            PrepareLWObjectNormals(record->object, values.smoothingAngle);
        // found stays empty for a clone and for a failed item, so a file name shared by several
        // items is listed once.
        if (!found.IsEmpty()) objectFiles.push_back(found);
    }
    std::unique_ptr<N3DObjectLayer> layer(BuildLayerFromLWScene(scene));
    if (!layer) return nullptr;
    layer->sourcePath = path;
    FinishLWLibraryLayer(layer.get(), values.scale);
    // Holds the object files this load read, and is filled before CollectTexturePaths runs.
    layer->existingTexturePaths = objectFiles;
    layer->CollectTexturePaths(N3DString());
    return layer.release();
}

} // namespace N3DCore

/*
 * Builds a posed object layer from a LightWave scene in two stages. ParseLWSSceneText turns the
 * text into context entries, each with a resolved file, a layer number, a parent and motion
 * channels; parent and channel lines go to the entry added last. ReadLWSScene then loads an object
 * file at its first use, copies its meshes when a later entry starts again at layer 1, and poses
 * and links the nodes in a second pass, since a parent may be listed after its child. Until the
 * layer holds a mesh, a local guard is responsible for freeing it.
 */
#include "n3dcore/readers/N3DLWSReader.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>

#include <boost/rational.hpp>

#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "lightwave/LWText.h"
#include "n3dcore/N3DCommonOperator.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/readers/N3DLWLibraryAccess.h"
#include "n3dcore/readers/N3DLayerFinalize.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

using Imath::M44f;
using Zantor::ZTImportStream;
using Zantor::ZTString;

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;

// Matches case-sensitively anywhere in the line, so a longer keyword must be tested before one it
// contains: "NumChannels" before "Channel".
bool Has(const ZTString& line, std::u16string_view keyword) { return line.GetView().find(keyword) != std::u16string_view::npos; }

// Pieces between single spaces: consecutive spaces give empty pieces.
std::vector<ZTString> Tokens(std::u16string_view text) {
    std::vector<ZTString> tokens;
    size_t start = 0;
    for (;;) {
        const size_t space = text.find(u' ', start);
        // Text without a space comes back as one piece, and empty text as one empty piece, so the
        // result always has an element.
        tokens.emplace_back(text.substr(start, space == std::u16string_view::npos ? std::u16string_view::npos : space - start));
        if (space == std::u16string_view::npos) return tokens;
        start = space + 1;
    }
}

std::vector<ZTString> Tokens(const ZTString& line) { return Tokens(line.GetView()); }

bool HasThree(const std::vector<std::vector<double>>& channels, size_t first) {
    // Guards the later front() calls: all three channels must exist and hold a value. For first =
    // 6 that takes at least 9 channels.
    return channels.size() > first + 2 && !channels[first].empty() && !channels[first + 1].empty() &&
           !channels[first + 2].empty();
}

// The mesh among the entry's whose file layer (from 0) is number, or null.
N3DMesh* MeshOfLayer(const std::vector<N3DMesh*>& meshes, const N3DLWO2LayerInfoMap& layers, int32_t number) {
    for (N3DMesh* mesh : meshes) {
        const auto info = layers.find(mesh);
        if (info != layers.end() && info->second.number == number) return mesh;
    }
    return nullptr;
}

// The scene's folder with its trailing separator, or empty.
ZTString SceneFolder(const ZTString& scenePath) {
    ZTString folder, name;
    return SplitPath(ToNativePath(scenePath), folder, name) ? folder : ZTString();
}

} // namespace

bool ReadLWSLine(ZTImportStream& reader, ZTString& out) {
    out.Clear();
    const int64_t size = reader.GetStreamSize();
    // False means only that no byte was left; an empty line returns true with empty text.
    if (reader.GetPosition() >= size) return false;
    Zantor::ZTData bytes;
    std::string line;
    // Running out of data ends a line too, so the last line needs no line end.
    while (reader.GetPosition() < size) {
        const uint8_t c = reader.ReadUInt8();
        if (c == kLineFeed) break;
        if (c == kCarriageReturn) {
            // Only the line feed of a CR LF pair goes with it; a bare CR keeps the next line's first byte.
            if (reader.GetPosition() < size) {
                const int64_t next = reader.GetPosition();
                if (reader.ReadUInt8() != kLineFeed) reader.Seek(next);
            }
            break;
        }
        line.push_back(char(c));
    }
    bytes.Append(line.data(), int32_t(line.size()));
    Zantor::DecodeTextBytes(out, bytes);
    return true;
}

bool N3DImportStreamHolder::ReadLine(ZTString& out) {
    // Without a reader the holder behaves as if at the end of the data, so a reading loop simply
    // stops.
    if (!reader) {
        out.Clear();
        return false;
    }
    return ReadLWSLine(*reader, out);
}

double TextToDouble(const ZTString& text) {
    std::string narrow;
    for (char16_t unit : text.GetView()) {
        // Cuts the text at the first NUL or non-ASCII unit: "2.5" followed by a degree sign is
        // read as 2.5.
        if (unit == 0 || unit > 0x7F) break;
        narrow.push_back(char(unit));
    }
    return LWParseReal(narrow.c_str());
}

bool AddLWSObjectEntry(N3DLWSReadContext& context, const ZTString& scenePath, const ZTString& layerText,
                       const ZTString& pathText) {
    const std::u16string_view path = pathText.GetView();
    // Looks only at the start of the text; a ".." further in is left to the inside checks on the
    // resolved path.
    if (path.size() >= 2 && path[0] == u'.' && path[1] == u'.') return false;
    const ZTString folder = SceneFolder(scenePath);
    if (folder.GetLength() == 0) return false;
    ZTString resolved;
    if (path.find(u':') != std::u16string_view::npos) {
        // Looked for beside the scene: a relative or bare path as written, any other by its file name.
        resolved = ResolveReferencedPath(scenePath, pathText);
        if (resolved.GetLength() <= folder.GetLength()) return false;
        // The colons of what the scene wrote separate folders; the scene folder's drive stays.
        ZTString tail(resolved, Zantor::SRange{folder.GetLength(), resolved.GetLength() - folder.GetLength()});
        ZTString::ReplaceAll(tail, ZTString(":"), ZTString("\\"));
        resolved = folder;
        resolved.Append(tail);
        if (!Zantor::IsPathTextInside(resolved, folder)) return false;
    } else {
        ZTString relative(".\\");
        relative.Append(ToNativePath(pathText));
        try {
            Zantor::ResolveRelativePathInside(resolved, relative, folder);
        } catch (const Zantor::ZTException&) {
            return false;  // it reaches outside the scene's folder: skipped like a ".." line
        }
    }
    N3DLWSObjectEntry entry;
    // The entry's place in entries. The meshes are later stored under this number, and parentIndex
    // is looked up among the same numbers.
    entry.index = int32_t(context.entries.size());
    // Stays counted from 1 as in the scene. FindLWSEntryMesh subtracts one to match layer numbers
    // counted from 0, which would overflow for the lowest int32_t.
    entry.layerNumber = Zantor::StringToInt(layerText);
    // Layers are counted from 1: the lowest number has no layer before it.
    if (entry.layerNumber == std::numeric_limits<int32_t>::min()) return false;
    entry.fileName = pathText;
    entry.resolvedPath = resolved;
    // Both lists grow only after the last check, so a refused line leaves them in step.
    context.entries.push_back(std::move(entry));
    context.resolvedPaths.push_back(resolved);
    return true;
}

bool SetLWSParentItem(N3DLWSReadContext& context, const ZTString& idText) {
    if (context.entries.empty() || idText.GetLength() == 0) return false;
    // A fraction, a negative number or text that does not parse leaves the entry's parent
    // unchanged.
    Zantor::ZTRational value;
    if (!Zantor::ParseRationalInBase(value, 16, idText) || value.denominator() != 1 || value.numerator() < 0)
        return false;
    const uint64_t id = uint64_t(value.numerator());
    N3DLWSObjectEntry& entry = context.entries.back();
    // For example, 20000003 gives kind 2 and index 3. Bits 16 to 27 and anything above bit 31 are
    // ignored.
    entry.parentKind = int32_t((id >> 28) & 0xF);
    entry.parentIndex = int32_t(id & 0xFFFF);
    return true;
}

bool ParseLWSChannel(N3DLWSReadContext& context, const ZTString& countText, ZTImportStream& reader) {
    if (context.entries.empty() || countText.GetLength() == 0) return false;
    const int32_t n = Zantor::StringToInt(countText);
    if (n < 0 || n > kMaxLWSChannels) throw std::length_error("scene channel count out of range");
    // The reference stays valid because nothing in this function adds an entry. Old values survive
    // the resize, so a second block for the same entry replaces only the channels it gives values
    // for.
    auto& channels = context.entries.back().channels;
    channels.resize(size_t(n));
    // c is the channel being filled, or -1 between blocks; keys is how many numbers to take from a
    // Key line.
    int32_t c = -1, keys = 0;
    bool countExpected = false;
    ZTString line;
    while (ReadLWSLine(reader, line)) {
        if (countExpected) {
            keys = Zantor::StringToInt(line);
            countExpected = false;
        }
        const std::u16string_view text = line.GetView();
        if (Has(line, u"Channel")) {
            // A Channel line inside a block that was not closed ends the parse, and that line is
            // already consumed.
            if (c >= 0) break;
            const std::vector<ZTString> tokens = Tokens(line);
            if (tokens.size() >= 2) c = Zantor::StringToInt(tokens[1]);
        } else if (Has(line, u"{")) {
            keys = 0;
            // The count stands alone on the line after the brace, so it is picked up at the top of
            // the next pass.
            countExpected = true;
        } else if (const size_t key = text.find(u"Key"); key != std::u16string_view::npos && c >= 0) {
            // Steps over "Key" and the space behind it. With a count of 1, "Key 0.5 0 0" splits
            // into three pieces and stores 0.5. A line with fewer pieces than the count is passed
            // over, and a later Key line of the same channel replaces the values.
            const size_t from = key + 4;
            if (c >= n || keys <= 0 || from > text.size()) continue;
            const std::vector<ZTString> tokens = Tokens(text.substr(from));
            if (tokens.size() < size_t(keys)) continue;
            std::vector<double> values;
            for (int32_t k = 0; k < keys; ++k) values.push_back(TextToDouble(tokens[size_t(k)]));
            channels[size_t(c)] = std::move(values);
        } else if (Has(line, u"}")) {
            // With 9 channels, the brace that closes channel 8 ends the parse. After any other
            // brace c is cleared, so the next Channel line opens a block instead of ending the
            // parse.
            if (c + 1 == n) break;
            c = -1;
        }
    }
    return true;
}

void ParseLWSSceneText(N3DLWSReadContext& context, const ZTString& scenePath, N3DImportStreamHolder& holder) {
    if (!holder.reader) return;
    ZTImportStream& reader = *holder.reader;
    bool objectLineJustRead = false;
    bool refused = false;
    ZTString previous, line;
    int64_t lineStart = reader.GetPosition();
    while (holder.ReadLine(line)) {
        bool objectLine = false;
        if (Has(line, u"LoadObjectLayer")) {
            objectLine = objectLineJustRead = true;
            const std::vector<ZTString> tokens = Tokens(line);
            // Holds until the next object line. Without it, the lines of a refused object would
            // overwrite the parent and channels of the entry before it, because both parsers write
            // to the last entry.
            refused = !(tokens.size() >= 3 && AddLWSObjectEntry(context, scenePath, tokens[1], tokens[2]));
        } else if (refused) {
            // The parent and motion lines after a refused object line are its own: they go with it.
        } else if (Has(line, u"ParentItem")) {
            const std::vector<ZTString> tokens = Tokens(line);
            if (tokens.size() >= 2) SetLWSParentItem(context, tokens[1]);
        } else if (Has(line, u"NumChannels")) {
            // Only a count directly below an ObjectMotion line is used; the motion of another kind
            // of item would otherwise land in the last object's entry.
            if (Has(previous, u"ObjectMotion")) {
                const std::vector<ZTString> tokens = Tokens(line);
                if (tokens.size() >= 2) ParseLWSChannel(context, tokens[1], reader);
            }
        } else if (Has(line, u"Channel") && objectLineJustRead) {
            // A channel block right after the object line is its motion of nine channels.
            reader.Seek(lineStart);
            ParseLWSChannel(context, ZTString("9"), reader);
        }
        // Blank lines keep the flag, so they may stand between the object line and its first
        // channel.
        if (line.GetLength() > 0 && !objectLine) objectLineJustRead = false;
        previous = line;
        // Taken after the branches, because ParseLWSChannel may have moved the reader past whole
        // blocks.
        lineStart = reader.GetPosition();
    }
}

// Points are row vectors, so a factor multiplied on the right acts later: rotate, then scale, then
// move. The position is therefore not affected by the entry's own scale.
M44f GetLWSChannelMatrix(const N3DLWSObjectEntry& entry) {
    const auto& ch = entry.channels;
    // Call it only behind HasThree: front() on an empty channel is undefined.
    auto first = [&](size_t i) { return float(ch[i].front()); };
    M44f m;  // identity
    if (HasThree(ch, 3)) m = LWRotationMatrix(ch[3].front(), ch[4].front(), ch[5].front());
    if (HasThree(ch, 6)) {
        M44f scale;
        scale[0][0] = first(6), scale[1][1] = first(7), scale[2][2] = first(8);
        m = m * scale;
    }
    if (HasThree(ch, 0)) {
        M44f move;
        // A position of 1, 2, 3 gives the bottom row 1, 2, -3.
        move[3][0] = first(0), move[3][1] = first(1), move[3][2] = -first(2);
        m = m * move;
    }
    return m;
}

void ApplyLWSChannels(N3DLWSReadContext& /*context*/, N3DNode* node, const N3DLWSObjectEntry& entry) {
    // An entry without channels leaves the node's pose alone, while one whose channels are all
    // empty is posed with the identity.
    if (!node || entry.channels.empty()) return;
    PoseNodeFromMatrix(node, GetLWSChannelMatrix(entry));
}

N3DMesh* FindLWSEntryMesh(const N3DLWSObjectEntry& entry, const N3DLWSMeshesByEntry& meshes,
                          const N3DLWO2LayerInfoMap& layers) {
    const auto found = meshes.find(entry.index);
    return found == meshes.end() ? nullptr : MeshOfLayer(found->second, layers, entry.layerNumber - 1);
}

N3DMesh* FindLWSParentMesh(const N3DLWSObjectEntry& entry, const N3DLWSMeshesByEntry& meshes,
                           const N3DLWO2LayerInfoMap& layers) {
    // Kind 0 means no parent. Otherwise the entry at parentIndex is searched twice: first for the
    // layer numbered parentIndex, then for layer kind - 1. Kind 1 with index 2 tries layer 2 of
    // entry 2, then its layer 0.
    if (entry.parentKind - 1 < 0) return nullptr;
    const auto found = meshes.find(entry.parentIndex);
    if (found == meshes.end()) return nullptr;
    if (N3DMesh* mesh = MeshOfLayer(found->second, layers, entry.parentIndex)) return mesh;
    return MeshOfLayer(found->second, layers, entry.parentKind - 1);
}

N3DObjectLayer* ReadLWSScene(N3DLWSReadContext& context, const ZTString& path, N3DImportStreamHolder& holder) {
    ParseLWSSceneText(context, path, holder);
    std::unique_ptr<N3DObjectLayer> layer(GetObjectLayerFactory()->Create());
    if (!layer) return nullptr;
    N3DLightWaveLoadSettings fallback;
    N3DLightWaveLoadSettings* settings = context.settings ? context.settings : &fallback;

    // Keyed by resolved path and filled at a file's first use; copies are not entered here, so
    // they are made from the meshes first read.
    std::map<ZTString, std::vector<N3DMesh*>, bool (*)(const ZTString&, const ZTString&)> loaded(
        [](const ZTString& a, const ZTString& b) { return ZTString::Compare(a, b) < 0; });
    N3DLWSMeshesByEntry byEntry;
    N3DLWO2LayerInfoMap layers;
    N3DTextureMappingMap mappings;
    // Meshes the layer has not taken are freed on every way out.
    std::vector<N3DMesh*> made;
    // Declared after made and layer, so it is destroyed before them and can still ask the layer
    // which meshes it holds. Those are left for the layer to free.
    struct Strays {
        std::vector<N3DMesh*>& made;
        std::unique_ptr<N3DObjectLayer>& layer;
        ~Strays() {
            for (N3DMesh* m : made)
                if (!layer || !layer->ContainsMesh(m)) delete m;
        }
    } strays{made, layer};

    for (const N3DLWSObjectEntry& entry : context.entries) {
        const ZTString& resolved = entry.resolvedPath;
        const auto file = loaded.find(resolved);
        if (file == loaded.end()) {
            // Open an existing file, reading, others may read too; a missing file ends the read.
            std::shared_ptr<Zantor::ZTStream> stream = std::make_shared<Zantor::ZTFileStream>(resolved, 2, 1, 0);
            ZTImportStream in(stream);
            // A file of another kind leaves its entry without meshes, and the second pass then
            // skips that entry; the rest of the scene still loads.
            if (DetectLightWaveFileKind(resolved, stream, &in) != kLightWaveLWO2) continue;
            N3DLWO2Reader reader(settings);
            std::vector<N3DMesh*> meshes;
            const bool read = ReadLWO2Chunks(reader, in, layers, meshes, mappings);
            // Recorded before the result is tested, so the meshes of a failed read are freed as
            // well.
            made.insert(made.end(), meshes.begin(), meshes.end());
            if (!read) continue;
            loaded[resolved] = meshes;
            byEntry[entry.index] = meshes;
            layer->existingTexturePaths.push_back(N3DString(resolved));
            for (N3DMesh* mesh : meshes)
                if (mesh)
                    reader.BuildMesh(resolved, N3DString(entry.fileName), layer.get(), mesh, -1, -1, mappings, layers,
                                     true, settings->halfTurnY, settings);
        } else if (entry.layerNumber == 1) {
            // Layer 1 of a file already loaded starts a new instance. For entries with layers 1, 2
            // and 1 of one file, the first reads it, the second shares those meshes and the third
            // copies them all.
            std::vector<N3DMesh*> copies;
            for (N3DMesh* source : file->second) {
                if (!source) continue;
                N3DMesh* copy = N3DMesh::CopyConstruct(*source).release();
                made.push_back(copy);
                // MeshOfLayer finds a mesh only through this map; a copy without its layer info
                // would be neither posed nor linked.
                if (const auto info = layers.find(source); info != layers.end()) layers[copy] = info->second;
                copies.push_back(copy);
                AddLWSMeshCopy(resolved, N3DString(entry.fileName), layer.get(), copy, settings);
            }
            byEntry[entry.index] = copies;
        } else {
            byEntry[entry.index] = file->second;
        }
    }

    // Has to come before the loop below, which passes the mesh names on to the nodes.
    MakeMeshNamesUnique(layer.get());
    for (int32_t i = 0; i < layer->GetMeshCount(); ++i) {
        N3DMesh* mesh = layer->GetMesh(i);
        if (!mesh) continue;
        if (mesh->boundNode) mesh->boundNode->SetName(mesh->name);
        mesh->boundNodeName = mesh->name;
    }

    for (const N3DLWSObjectEntry& entry : context.entries) {
        N3DMesh* mesh = FindLWSEntryMesh(entry, byEntry, layers);
        if (!mesh || !mesh->boundNode) continue;
        N3DNode* node = mesh->boundNode;
        ApplyLWSChannels(context, node, entry);
        N3DMesh* parent = FindLWSParentMesh(entry, byEntry, layers);
        if (!parent || parent == mesh || !parent->boundNode) continue;
        // A parent chain that comes back to the node would make the tree a loop; a childless node is no one's
        // ancestor, so a chain linked in file order is not walked up at each link.
        if (parent->boundNode == node || (!node->GetChildren().empty() && node->IsAncestorOf(parent->boundNode, true)))
            continue;
        // Taken from its old parent first, so the node does not end up in two child lists.
        if (N3DNode* up = node->GetParent()) up->RemoveChild(node);
        parent->boundNode->AddChild(node);
    }

    RemoveEmptyMeshes(layer.get(), made);
    // Runs after the linking because each node's world scale is worked out down the finished tree.
    // On failure the guard frees the meshes outside the layer, and the unique_ptr then frees the
    // layer.
    if (!FinalizeObjectLayer(layer.get(), 100.0f, 100.0f, 100.0f)) return nullptr;
    layer->sourcePath = N3DString(path);
    layer->CollectTexturePaths(N3DString());
    N3DObjectLayer* result = layer.release();
    // The layer's meshes gathered once: a scene of many objects is not searched once per copy made.
    std::unordered_set<const N3DMesh*> kept;
    for (int32_t i = 0; i < result->GetMeshCount(); ++i) kept.insert(result->GetMesh(i));
    // After release() the guard sees no layer and would delete every mesh still listed. Setting
    // those in the result to null spares them, as deleting null does nothing, and the leftovers
    // are freed on return.
    for (N3DMesh*& m : made)
        if (kept.count(m)) m = nullptr;
    return result;
}

} // namespace N3DCore

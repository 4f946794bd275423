#pragma once
// The front door of the 3D core's own LightWave readers: the three entry points, the recognition of a
// file's kind from its first bytes, and the chunk primitives the object readers share.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTStream.h"
#include "framework/foundation/ZTString.h"
#include "n3dcore/N3DString.h"

namespace N3DCore {

class N3DMesh;
class N3DObjectLayer;

struct N3DLightWaveLoadSettings {
    float smoothingAngle = 59.5f;
    bool groupByLayer = false;
    bool halfTurnY = true;
    // Under groupByLayer: the layer-based mesh name to the count-based one.
    std::map<N3DString, N3DString> meshNameMap;
};

// What the scene reader reads through: the opened stream and a fresh buffered reader over it.
class N3DImportStreamHolder {
public:
    explicit N3DImportStreamHolder(std::shared_ptr<Zantor::ZTStream> stream);
    ~N3DImportStreamHolder();

    // The next line, decoded, without its line end (a line feed, a carriage return, or both in that
    // order); a last line without a line end is a line too. False, out empty, at the end of the data.
    bool ReadLine(Zantor::ZTString& out);

    std::shared_ptr<Zantor::ZTStream> stream;
    std::shared_ptr<Zantor::ZTImportStream> reader;
};

// One accepted "LoadObjectLayer" line of a scene.
struct N3DLWSObjectEntry {
    int32_t index = 0;        // position in the entry list
    int32_t layerNumber = 0;  // 1-based, 0 when the text does not parse
    Zantor::ZTString fileName;      // as the scene writes it
    Zantor::ZTString resolvedPath;  // what the file is opened with
    int32_t parentKind = -1;        // 1 object, 2 light, 3 camera, 4 bone
    int32_t parentIndex = -1;       // among the items of its kind, from 0
    // Channels in LightWave order (position x y z, heading pitch bank, scale x y z): the numbers kept
    // from the last "Key" line of each channel block.
    std::vector<std::vector<double>> channels;
};

// The state of one scene read.
class N3DLWSReadContext {
public:
    explicit N3DLWSReadContext(N3DLightWaveLoadSettings* s) : settings(s) {}

    std::vector<N3DLWSObjectEntry> entries;
    std::vector<Zantor::ZTString> resolvedPaths;  // entry i's resolved path at position i
    N3DLightWaveLoadSettings* settings = nullptr;  // not owned
};

enum ELightWaveFileKind : int32_t {
    kLightWaveNone = 0,
    kLightWaveLWOB = 1,
    kLightWaveLWO2 = 2,
    kLightWaveLWLO = 3,
    kLightWaveScene = 4,
};

// Each opens the file and reads it when it is of the entry point's kind; a new layer or null.
N3DObjectLayer* LoadLWOBFile(const N3DString& path, N3DLightWaveLoadSettings* settings);
N3DObjectLayer* LoadLWO2File(const N3DString& path, N3DLightWaveLoadSettings* settings);
N3DObjectLayer* LoadLWSFile(const N3DString& path, N3DLightWaveLoadSettings* settings);

N3DObjectLayer* LoadLightWaveFile(const Zantor::ZTString& path, std::shared_ptr<Zantor::ZTStream> stream,
                                  Zantor::ZTImportStream* reader, int32_t expectedKind,
                                  N3DLightWaveLoadSettings* settings);
// Leaves the reader behind the bytes it looked at (byte 4 for a scene, 12 for a form).
int32_t DetectLightWaveFileKind(const Zantor::ZTString& path, const std::shared_ptr<Zantor::ZTStream>& stream,
                                Zantor::ZTImportStream* reader);
// The scene's LWO2 objects, each with a node posed from its channels under its parent's node; a new layer
// or null.
N3DObjectLayer* ReadLWSScene(N3DLWSReadContext& context, const Zantor::ZTString& path,
                             N3DImportStreamHolder& holder);

// The four characters read big-endian, the first the most significant byte.
bool IsChunkID(uint32_t id, const char* text);
constexpr uint32_t ChunkID(const char (&t)[5]) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
           uint32_t(uint8_t(t[3]));
}

// A zero-terminated text padded to an even length, never read past end (the stream's end when negative):
// a text without its terminator there ends at end. Read whole into the buffer, which is cut back to the
// text. False, out unchanged, for an empty text.
bool ReadLWOString(Zantor::ZTString& out, Zantor::ZTData& buffer, Zantor::ZTImportStream& reader,
                   int64_t end = -1);
// A 2-byte index, or below 0xFF00 a 4-byte one whose low 24 bits are the index.
uint32_t ReadLWOIndex(Zantor::ZTImportStream& reader, int32_t& size);
// x and z of every point negated.
void MirrorPointsXZ(N3DMesh* mesh);
Zantor::ZTString ReplaceAll(const Zantor::ZTString& text, const Zantor::ZTString& search,
                            const Zantor::ZTString& replacement);
// Backslashes, slashes and colons become "_".
N3DString SanitizeName(const N3DString& name);

} // namespace N3DCore

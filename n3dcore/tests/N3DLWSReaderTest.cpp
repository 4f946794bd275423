/*
 * Checks how LightWave scene text becomes an object layer, from single object lines up to whole
 * files. SetUp writes a folder of small object files. Parse then runs the text stage alone and
 * returns its context, while Load writes the text to scene.lws and runs the complete reader.
 * Expected results come from sources independent of the scene reader: hand-written tables, a numpy
 * model of the channel matrix, the LWO2 reader on its own and assimp's face count. The last two
 * tests also need the scenes installed under /usr/share/assimp.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <set>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/readers/N3DLWSReader.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tests/N3DReaderTestKit.h"
#include "testkit/AssimpTool.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

using namespace N3DCore;
using Zantor::ZTString;

namespace {

const char* const kAssimpScenes = "/usr/share/assimp/models/LWS";

// LWO2 objects of one layer (a triangle) and of two layers (a triangle each), and an LWOB object.
const std::map<std::string, std::string>& Objects() {
    // The static local builds the fixtures on the first call and keeps them, so the SetUp of later
    // tests only reads bytes from the map. The first argument of each out() is the key that SetUp
    // looks up.
    static const auto fixtures = readertest::MakeFixtures(R"PY(
out('box', form('LWO2', [layr(0, 'A'), pnts([(0, 0, 0), (1, 0, 0), (0, 1, 0)]), pols([[0, 1, 2]])]))
out('two', form('LWO2', [layr(0, 'A'), pnts([(0, 0, 0), (1, 0, 0), (0, 1, 0)]), pols([[0, 1, 2]]),
                         layr(1, 'B'), pnts([(0, 0, 1), (2, 0, 1), (0, 2, 1), (2, 2, 1)]), pols([[0, 1, 2], [1, 3, 2]])]))
out('old', form('LWOB', [pnts([(0, 0, 0), (1, 0, 0), (0, 1, 0)]), chunk('POLS', u2(3, 0, 1, 2, 0))]))
)PY");
    return fixtures;
}

// The stream is a temporary, destroyed at the end of the statement. The file is therefore flushed
// and closed before a reader opens it. Binary mode keeps carriage returns and line feeds as given.
void WriteHost(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A scene folder of the test: box.lwo, two.lwo, old.lwo and Objects/box.lwo.
class N3DLWSReaderTest : public ::testing::Test {
protected:
    // Object paths in a scene are resolved against the scene's folder, so the objects have to lie
    // beside scene.lws. The results of mkdir are not looked at, and the object files are written
    // anew for each test.
    void SetUp() override {
        folder = testkit::CurrentPrefix() + "/scene";
        mkdir(folder.c_str(), 0700);
        mkdir((folder + "/Objects").c_str(), 0700);
        for (const char* name : {"box", "two", "old"}) WriteHost(folder + "/" + name + ".lwo", Objects().at(name));
        WriteHost(folder + "/Objects/box.lwo", Objects().at("box"));
    }

    // Parse passes this path without writing the file: the text stage takes the scene's folder
    // from it, and the scene text comes from the stream.
    ZTString ScenePath() const { return readertest::HostPath(folder + "/scene.lws").GetString(); }
    // Sends an expected path through the same HostPath conversion as the scene path, so both sides
    // of a comparison are spelled alike.
    std::string Native(const std::string& relative) const {
        return filetest::U8(readertest::HostPath(folder + "/" + relative).GetString());
    }

    // Returns an empty pointer when the reader gives up, which the tests compare with nullptr. The
    // local settings hide the fixture's member, so each load starts from default settings.
    std::unique_ptr<N3DObjectLayer> Load(const std::string& text) {
        WriteHost(folder + "/scene.lws", text);
        N3DLightWaveLoadSettings settings;
        return std::unique_ptr<N3DObjectLayer>(LoadLWSFile(readertest::HostPath(folder + "/scene.lws"), &settings));
    }

    // The context after parsing the text as the reader parses a scene file.
    N3DLWSReadContext Parse(const std::string& text) {
        auto stream = std::make_shared<Zantor::ZTDataStream>();
        stream->Write(text.data(), int32_t(text.size()));
        // Writing leaves the position at the end of the data; without going back to 0 the parser
        // would start behind the text.
        stream->Seek(0);
        N3DLWSReadContext context(&settings);
        N3DImportStreamHolder holder(stream);
        ParseLWSSceneText(context, ScenePath(), holder);
        return context;
    }

    std::string folder;
    // Contexts are built with the address of this object. Parse returns its context by value, so
    // the settings must live in the fixture and not in Parse.
    N3DLightWaveLoadSettings settings;
};

// Paths are judged as text: Vol/Objects/box.lwo is accepted although SetUp makes no such file.
// Going up is allowed while the result stays inside the folder. Objects/../box.lwo goes one down
// and one up and gives box.lwo, while Objects/../../x.lwo goes up once more than down and is
// refused.
TEST_F(N3DLWSReaderTest, ObjectPathsAreLookedForInsideTheScenesFolder) {
    struct Case {
        const char* path;
        std::string expected;  // empty: the line is skipped
    };
    const Case cases[] = {
        {"Objects/box.lwo", Native("Objects/box.lwo")},
        {"Objects\\box.lwo", Native("Objects/box.lwo")},
        {"C:\\Models\\box.lwo", Native("box.lwo")},  // an absolute path is looked for beside the scene
        {"Vol:Objects:box.lwo", Native("Vol/Objects/box.lwo")},
        {"Objects/../box.lwo", Native("box.lwo")},
        {"../box.lwo", ""},
        {"Objects/../../x.lwo", ""},  // would leave the scene's folder
        {"./../x.lwo", ""},
    };
    for (const Case& k : cases) {
        // A new context for each path keeps the entry and path counts below at exactly one.
        N3DLWSReadContext context(&settings);
        const bool added = AddLWSObjectEntry(context, ScenePath(), ZTString("1"), filetest::P(k.path));
        EXPECT_EQ(added, !k.expected.empty()) << k.path;
        if (!added) {
            // A refused line must leave no half-filled entry behind, because later lines attach to
            // the newest entry.
            EXPECT_TRUE(context.entries.empty()) << k.path;
            continue;
        }
        ASSERT_EQ(context.entries.size(), 1u);
        // The entry keeps both forms: resolvedPath is the path inside the scene's folder, fileName
        // the spelling from the scene line, backslashes included.
        EXPECT_EQ(filetest::U8(context.entries[0].resolvedPath), k.expected) << k.path;
        EXPECT_EQ(filetest::U8(context.entries[0].fileName), k.path);
        ASSERT_EQ(context.resolvedPaths.size(), 1u);
        EXPECT_EQ(filetest::U8(context.resolvedPaths[0]), k.expected);
    }
    N3DLWSReadContext context(&settings);
    // Blanks around the layer number are ignored, so " 2 " gives 2. Text that is no number gives
    // layer 0 and the line is still accepted. Naming the same file three times makes three
    // entries, whose index counts from 0.
    for (const char* layer : {" 2 ", "x", "3"}) AddLWSObjectEntry(context, ScenePath(), ZTString(layer), ZTString("box.lwo"));
    ASSERT_EQ(context.entries.size(), 3u);
    EXPECT_EQ(context.entries[0].layerNumber, 2);
    EXPECT_EQ(context.entries[1].layerNumber, 0);
    EXPECT_EQ(context.entries[2].index, 2);
}

// The first digit of an item id is its kind and the low digits are its index: 10000002 is kind 1,
// index 2. In 4ABC0003 the digits ABC reach neither value, which leaves kind 4 and index 3.
TEST_F(N3DLWSReaderTest, ParentItemsKeepKindAndIndex) {
    struct Case {
        const char* id;
        bool accepted;
        int32_t kind, index;
    };
    const Case cases[] = {
        {"10000002", true, 1, 2}, {"20000000", true, 2, 0}, {"4ABC0003", true, 4, 3},
        {"", false, -1, -1},      {"xyz", false, -1, -1},
    };
    for (const Case& k : cases) {
        N3DLWSReadContext context(&settings);
        // A parent belongs to the newest object entry, so even a well-formed id is refused while
        // there is none.
        EXPECT_FALSE(SetLWSParentItem(context, ZTString(k.id))) << "no entry yet";
        AddLWSObjectEntry(context, ScenePath(), ZTString("1"), ZTString("box.lwo"));
        EXPECT_EQ(SetLWSParentItem(context, ZTString(k.id)), k.accepted) << k.id;
        // For a refused id the table expects -1 in both fields, the state of an entry without a
        // parent.
        EXPECT_EQ(context.entries[0].parentKind, k.kind) << k.id;
        EXPECT_EQ(context.entries[0].parentIndex, k.index) << k.id;
    }
}

// Writes one channel the way a scene file does. Block(0, {"3"}) gives "Channel 0", "{ Envelope",
// the key count 1, "Key 3", a Behaviors line and the closing brace. The count is taken from the
// list, so it agrees with the number of Key lines.
std::string Block(int channel, const std::vector<std::string>& keys) {
    std::string text = "Channel " + std::to_string(channel) + "\n{ Envelope\n  " + std::to_string(keys.size()) + "\n";
    for (const std::string& k : keys) text += "  Key " + k + "\n";
    return text + "  Behaviors 1 1\n}\n";
}

std::string NineChannels(const double v[9]) {
    std::string text;
    for (int c = 0; c < 9; ++c) {
        std::ostringstream key;
        // Seventeen significant digits bring a double back unchanged from its text, so tests can
        // compare parsed channel values exactly.
        key.precision(17);
        // The channel's value is the first number of the key. With a single key only that number
        // is kept, so a parsed channel holds one element.
        key << v[c] << " 0 0 0 0 0 0 0 0";
        text += Block(c, {key.str()});
    }
    return text;
}

// Channel blocks belong to an object when they stand under its ObjectMotion or directly after its
// object line. Under LightMotion, or after another line such as ShowObject, they are read past and
// the object stays without channels.
TEST_F(N3DLWSReaderTest, ChannelBlocksFollowTheirRules) {
    // The order is position x, y, z, then three rotation angles, then three scales.
    const double pose[9] = {1, 2, 3, 0.5, 0.25, 0.125, 2, 2, 2};
    struct Case {
        const char* name;
        std::string text;
        size_t channels;     // of entry 0
        // The 0 in the cases without channels is a filler; the check below runs only when the
        // entry has channels.
        double position0;    // first number of channel 0 when there is one
    };
    const Case cases[] = {
        {"after ObjectMotion", "LoadObjectLayer 1 box.lwo\nObjectMotion\nNumChannels 9\n" + NineChannels(pose), 9, 1},
        {"after LightMotion", "LoadObjectLayer 1 box.lwo\nAddLight\nLightMotion\nNumChannels 9\n" + NineChannels(pose), 0, 0},
        {"right after the object line", "LoadObjectLayer 1 box.lwo\n" + NineChannels(pose), 9, 1},
        {"after another line", "LoadObjectLayer 1 box.lwo\nShowObject 7\n" + NineChannels(pose), 0, 0},
        // Two keys: the first two numbers of the last "Key" line.
        {"two keys", "LoadObjectLayer 1 box.lwo\nObjectMotion\nNumChannels 1\n" + Block(0, {"4 0 0", "5 1 0"}), 1, 5},
        {"bare carriage returns", "LoadObjectLayer 1 box.lwo\rObjectMotion\rNumChannels 1\r" + [] {
             // Block writes line feeds, so they are replaced here. The whole case text then holds
             // carriage returns only, and the parser has to end lines at those.
             std::string b = Block(0, {"7 0"});
             for (char& c : b)
                 if (c == '\n') c = '\r';
             return b;
         }(), 1, 7},
    };
    for (const Case& k : cases) {
        N3DLWSReadContext context = Parse(k.text);
        // AddLight makes no entry, so the count stays at one in the light case too.
        ASSERT_EQ(context.entries.size(), 1u) << k.name;
        EXPECT_EQ(filetest::U8(context.entries[0].fileName), "box.lwo") << k.name;
        const auto& channels = context.entries[0].channels;
        EXPECT_EQ(channels.size(), k.channels) << k.name;
        if (!channels.empty()) {
            // Stops before channels[0][0] is read from an empty channel.
            ASSERT_FALSE(channels[0].empty()) << k.name;
            EXPECT_EQ(channels[0][0], k.position0) << k.name;
        }
    }
    // Lines after the blocks are read on: a second object and its parent.
    N3DLWSReadContext context = Parse("LoadObjectLayer 1 box.lwo\nObjectMotion\nNumChannels 9\n" + NineChannels(pose) +
                                      "LoadObjectLayer 1 two.lwo\nParentItem 10000000");
    ASSERT_EQ(context.entries.size(), 2u);
    // The ninth channel is the last scale of the pose. Its single key gives a list of one number.
    EXPECT_EQ(context.entries[0].channels[8], (std::vector<double>{2}));
    EXPECT_EQ(context.entries[1].parentKind, 1);  // read from a last line without a line end
}

// The accepted range ends at 1024: that count is read and 1025 is refused, as is a negative one.
// The check comes from the declared number alone, since no blocks follow the refused counts.
TEST_F(N3DLWSReaderTest, ChannelCountsOutOfRangeEndTheRead) {
    for (const char* count : {"-1", "1025", "99999999"}) {
        EXPECT_THROW(Parse(std::string("LoadObjectLayer 1 box.lwo\nObjectMotion\nNumChannels ") + count + "\n"), std::length_error)
            << count;
        // The text stage reports the bad count by throwing, but the complete reader does not let
        // the exception out: its caller gets a null layer.
        EXPECT_EQ(Load(std::string("LWSC\n3\nLoadObjectLayer 1 box.lwo\nObjectMotion\nNumChannels ") + count + "\n"), nullptr)
            << count;
    }
    // One block follows a declared count of 1024, and the list still has 1024 places. Its size
    // comes from NumChannels and not from the blocks found, so channels can be empty and code
    // using them must check.
    N3DLWSReadContext context = Parse("LoadObjectLayer 1 box.lwo\nObjectMotion\nNumChannels 1024\n" + Block(0, {"3"}));
    EXPECT_EQ(context.entries[0].channels.size(), 1024u);
}

// Computes each pose twice, with GetLWSChannelMatrix and with a numpy model, and compares all
// sixteen numbers. The shorter poses show that missing scale or rotation channels simply leave out
// that part.
TEST_F(N3DLWSReaderTest, ChannelMatricesEqualTheModel) {
    // Entries of 9, 6 and 3 channels, and one with an empty rotation channel.
    const std::vector<std::vector<double>> poses = {
        {1, 2, 3, 1.5707963, 0, 0, 1, 1, 1},
        {0.5, -1, 2, 0.3, -0.7, 1.1, 2, 0.5, 1.5},
        {0.5, -1, 2, 0.3, -0.7, 1.1},
        {4, 5, 6},
    };
    std::vector<std::string> lines;
    std::vector<Imath::M44f> matrices;
    for (const auto& pose : poses) {
        N3DLWSObjectEntry entry;
        for (double v : pose) entry.channels.push_back({v});
        matrices.push_back(GetLWSChannelMatrix(entry));
        std::ostringstream line;
        line.precision(17);
        // Each pose is one line of the script's input, and the script prints one line of matrix
        // numbers for it, so matrices[i] and model[i] belong together.
        for (double v : pose) line << v << ' ';
        lines.push_back(line.str());
    }
    // The model uses column vectors, so its product reads from right to left: rotate, then scale,
    // then move. Position z changes its sign, as do the first two angles; the third angle keeps
    // it. The printed transpose has the translation in row 3, as the matrices under test do.
    const std::vector<std::string> model = testkit::RunPython(R"PY(
import sys, numpy as np
def rx(a): c, s = np.cos(a), np.sin(a); return np.array([[1,0,0,0],[0,c,-s,0],[0,s,c,0],[0,0,0,1]])
def ry(a): c, s = np.cos(a), np.sin(a); return np.array([[c,0,s,0],[0,1,0,0],[-s,0,c,0],[0,0,0,1]])
def rz(a): c, s = np.cos(a), np.sin(a); return np.array([[c,-s,0,0],[s,c,0,0],[0,0,1,0],[0,0,0,1]])
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    m = np.eye(4)
    if len(v) >= 3:
        t = np.eye(4); t[:3, 3] = [v[0], v[1], -v[2]]; m = m @ t
    if len(v) >= 9: m = m @ np.diag([v[6], v[7], v[8], 1])
    if len(v) >= 6: m = m @ ry(-v[3]) @ rx(-v[4]) @ rz(v[5])
    # the core's matrices are the row-vector form: the transpose
    print(' '.join('%.9g' % x for x in m.T.flatten()))
)PY", lines);
    // Must hold before the loop indexes model; a failed script would give fewer lines.
    ASSERT_EQ(model.size(), poses.size());
    for (size_t i = 0; i < poses.size(); ++i) {
        std::istringstream in(model[i]);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                double expected = 0;
                in >> expected;
                EXPECT_NEAR(matrices[i][r][c], expected, 1e-5) << "pose " << i << " [" << r << "][" << c << "]";
            }
    }
    // A heading of a quarter turn turns the object by -90 degrees about y: x goes to +z.
    const Imath::V3f turned = Imath::V3f(1, 0, 0) * matrices[0];
    // The point (1, 0, 0) is first turned to (0, 0, 1). The position 1, 2, 3 then moves it by (1,
    // 2, -3), which gives x = 1 and z = 1 - 3 = -2.
    EXPECT_NEAR(turned.x, 1, 1e-5);
    EXPECT_NEAR(turned.z, -3 + 1, 1e-5);
    N3DLWSObjectEntry partial;
    // Channel 3 is empty, so the rotation is left out as a whole although channels 4 and 5 have
    // values. The position still applies: z = 3 arrives as -3 in row 3.
    partial.channels = {{1}, {2}, {3}, {}, {0.5}, {0.5}};
    const Imath::M44f moveOnly = GetLWSChannelMatrix(partial);
    EXPECT_EQ(moveOnly[0][0], 1.0f);
    EXPECT_EQ(moveOnly[3][2], -3.0f);
}

// World points of every mesh of the layer, in mesh order.
std::vector<Imath::V3f> WorldPoints(N3DObjectLayer& layer) {
    // Points come mesh after mesh without separators. A caller that knows the points per mesh
    // finds point i of mesh m at m * count + i.
    std::vector<Imath::V3f> points;
    for (int32_t i = 0; i < layer.GetMeshCount(); ++i) {
        N3DMesh* mesh = layer.GetMesh(i);
        const Imath::M44f world = mesh->GetWorldMatrix();
        for (const Imath::V3f& p : mesh->positions) points.push_back(p * world);
    }
    return points;
}

// Counts meshes to show when a repeated file is copied and when it is not. Two lines for layer 1
// of two.lwo give both of its layers twice, so 4 meshes. Lines for layers 1 and 2 share one
// reading of the file and give 2.
TEST_F(N3DLWSReaderTest, FilesAreReadOnceAndReferencedAgainByCopiesOrLayers) {
    struct Case {
        const char* name;
        std::string lines;
        int32_t meshes;  // null layer when -1
    };
    const Case cases[] = {
        {"one", "LoadObjectLayer 1 box.lwo\n", 1},
        {"same file twice", "LoadObjectLayer 1 box.lwo\nLoadObjectLayer 1 box.lwo\n", 2},
        {"every layer copied", "LoadObjectLayer 1 two.lwo\nLoadObjectLayer 1 two.lwo\n", 4},
        {"second layer named", "LoadObjectLayer 1 two.lwo\nLoadObjectLayer 2 two.lwo\n", 2},
        {"a subfolder", "LoadObjectLayer 1 Objects/box.lwo\n", 1},
        {"an escaping line is skipped", "LoadObjectLayer 1 box.lwo\nLoadObjectLayer 1 Objects/../../box.lwo\n", 1},
        {"LWOB objects give nothing", "LoadObjectLayer 1 old.lwo\n", -1},
        {"a missing object ends the scene", "LoadObjectLayer 1 box.lwo\nLoadObjectLayer 1 My Box.lwo\n", -1},
        {"the newer line names an item id", "LoadObjectLayer 1 10000000 box.lwo\n", -1},
        {"no objects", "AddLight\n", -1},
    };
    for (const Case& k : cases) {
        std::unique_ptr<N3DObjectLayer> layer = Load("LWSC\n3\n\n" + k.lines);
        // A bad object path has two outcomes: a path that leaves the folder only loses its own
        // line, while an accepted path whose file is missing ends the scene with null, even if an
        // earlier object was fine.
        if (k.meshes < 0) {
            EXPECT_EQ(layer, nullptr) << k.name;
            continue;
        }
        ASSERT_NE(layer, nullptr) << k.name;
        EXPECT_EQ(layer->GetMeshCount(), k.meshes) << k.name;
        // The layer reports the scene file as its source, not the object files its meshes came
        // from.
        EXPECT_EQ(filetest::U8(layer->sourcePath.GetString()), Native("scene.lws")) << k.name;
        std::set<std::string> names;
        for (int32_t i = 0; i < layer->GetMeshCount(); ++i) {
            N3DMesh* mesh = layer->GetMesh(i);
            ASSERT_NE(mesh->boundNode, nullptr) << k.name;
            names.insert(filetest::U8(mesh->name.GetString()));
        }
        // The set drops duplicates, so its size equals the mesh count only if copies of one object
        // were given different names.
        EXPECT_EQ(names.size(), size_t(k.meshes)) << k.name << ": mesh names are unique";
    }
}

TEST_F(N3DLWSReaderTest, ObjectsStandWhereTheirChannelsSayUnderTheirParents) {
    const double first[9] = {1, 0, 0, 0, 0, 0, 1, 1, 1};
    // Only the child is turned, with three different angles, so a wrong angle order or sign would
    // move its points. Parent id 10000000 is kind 1, index 0: the first object line.
    const double second[9] = {0, 2, 3, 1.5707963267948966, 0.25, -0.5, 1, 1, 1};
    std::unique_ptr<N3DObjectLayer> layer = Load("LWSC\n3\n\nLoadObjectLayer 1 box.lwo\nObjectMotion\nNumChannels 9\n" +
                                                 NineChannels(first) + "LoadObjectLayer 1 Objects/box.lwo\nObjectMotion\n"
                                                 "NumChannels 9\n" + NineChannels(second) + "ParentItem 10000000\n");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetMeshCount(), 2);
    N3DNode* parent = layer->GetMesh(0)->boundNode;
    N3DNode* child = layer->GetMesh(1)->boundNode;
    // The parent link is made between the nodes themselves, so the child's world matrix contains
    // the parent's motion.
    EXPECT_EQ(child->GetParent(), parent);
    // The object as the LWO2 reader alone gives it (points converted, scaled by 100), then moved by the
    // child's channels and by its parent's, at the layer's scale.
    N3DLightWaveLoadSettings alone;
    std::unique_ptr<N3DObjectLayer> object(LoadLWO2File(readertest::HostPath(folder + "/box.lwo"), &alone));
    ASSERT_NE(object, nullptr);
    const std::vector<Imath::V3f> base = WorldPoints(*object);
    N3DLWSObjectEntry a, b;
    // One-element channels have the same shape the parser gives for blocks with a single key.
    for (int c = 0; c < 9; ++c) a.channels.push_back({first[c]}), b.channels.push_back({second[c]});
    const Imath::M44f parentMatrix = GetLWSChannelMatrix(a), childMatrix = GetLWSChannelMatrix(b);
    const std::vector<Imath::V3f> points = WorldPoints(*layer);
    ASSERT_EQ(points.size(), 2 * base.size());
    for (size_t i = 0; i < base.size(); ++i) {
        // Mesh points are at 100 times the scene's scale but channel positions are not. Dividing
        // first and multiplying after the matrices moves a position of 1 by 100 in the layer.
        const Imath::V3f p = base[i] / 100.0f;
        // Vectors stand on the left, so the child's own matrix comes first and the parent's after
        // it.
        const Imath::V3f expected[2] = {p * parentMatrix * 100.0f, p * childMatrix * parentMatrix * 100.0f};
        for (int m = 0; m < 2; ++m) {
            const Imath::V3f got = points[size_t(m) * base.size() + i];
            EXPECT_NEAR(got.x, expected[m].x, 1e-2) << "mesh " << m << " point " << i;
            EXPECT_NEAR(got.y, expected[m].y, 1e-2) << "mesh " << m << " point " << i;
            EXPECT_NEAR(got.z, expected[m].z, 1e-2) << "mesh " << m << " point " << i;
        }
    }
}

// Object 0 names object 1 as its parent, object 1 names object 0, and object 2 names itself. The
// mesh count is 1 + 1 + 2, as two.lwo has two layers.
TEST_F(N3DLWSReaderTest, ParentsThatNameEachOtherLeaveATree) {
    std::unique_ptr<N3DObjectLayer> layer =
        Load("LWSC\n3\n\nLoadObjectLayer 1 box.lwo\nParentItem 10000001\nLoadObjectLayer 1 Objects/box.lwo\n"
             "ParentItem 10000000\nLoadObjectLayer 1 two.lwo\nParentItem 10000002\n");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetMeshCount(), 4);
    for (int32_t i = 0; i < layer->GetMeshCount(); ++i) {
        int depth = 0;
        // On a loop GetParent would never reach null. The limit of 100 ends the walk and lets the
        // test fail instead of hang.
        for (N3DNode* n = layer->GetMesh(i)->boundNode; n && depth < 100; n = n->GetParent()) ++depth;
        EXPECT_LT(depth, 100) << "mesh " << i << " sits on a loop";
    }
    // The first link is made, the one that would close the loop is not.
    EXPECT_EQ(layer->GetMesh(0)->boundNode->GetParent(), layer->GetMesh(1)->boundNode);
}

TEST_F(N3DLWSReaderTest, TheAssimpSceneStandsAsTheModelSays) {
    const std::string scene = std::string(kAssimpScenes) + "/move_x_oldformat_6.lws";
    struct stat info;
    // Tells a missing package apart from a reader error before anything is loaded.
    ASSERT_EQ(stat(scene.c_str(), &info), 0) << scene << " is missing (scripts/install-deps installs it)";
    N3DLightWaveLoadSettings loadSettings;
    std::unique_ptr<N3DObjectLayer> layer(LoadLWSFile(readertest::HostPath(scene), &loadSettings));
    ASSERT_NE(layer, nullptr);
    // The triangles are added up over all meshes because assimp reports one total for the scene.
    int32_t triangles = 0;
    for (int32_t i = 0; i < layer->GetMeshCount(); ++i) triangles += layer->GetMesh(i)->GetTriangleCount();
    const std::string report = testkit::AssimpInfo(scene);
    const int64_t faces = testkit::AssimpInfoCount(report, "Faces");
    EXPECT_EQ(triangles, faces) << "assimp says:\n" << report;
    // The newer form of the same scene names an item id where the path stands: the bridge reads it.
    std::unique_ptr<N3DObjectLayer> newer(LoadLWSFile(readertest::HostPath(std::string(kAssimpScenes) + "/move_x.lws"), &loadSettings));
    EXPECT_EQ(newer, nullptr);

    // The node stands at the first numbers of the channels: the last key's value of channel 0.
    N3DLWSReadContext context(&loadSettings);
    std::ifstream file(scene, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string bytes = text.str();
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    stream->Write(bytes.data(), int32_t(bytes.size()));
    stream->Seek(0);
    N3DImportStreamHolder holder(stream);
    // Does the work of Parse by hand, because the path given here must be the installed scene and
    // not the fixture's scene.lws.
    ParseLWSSceneText(context, readertest::HostPath(scene).GetString(), holder);
    ASSERT_EQ(context.entries.size(), 1u);
    ASSERT_EQ(context.entries[0].channels.size(), 9u);
    EXPECT_EQ(context.entries[0].channels[0], (std::vector<double>{-2.3748657703399658, 1.3333333333333333, 0}));
    // The node takes the pose from those numbers: x and y of the position, the three scales.
    N3DNode node;
    // Works on a node of its own outside any layer, so the matrix shows the channels alone,
    // without a parent or the layer's scale.
    ApplyLWSChannels(context, &node, context.entries[0]);
    const Imath::M44f local = node.GetInitialLocalMatrix();
    // Each triple is row, column and value. Row 3 holds the position and the diagonal the scales;
    // the 0 at [0][1] shows no turn between x and y.
    const double expected[][3] = {{3, 0, -2.3748657703399658}, {3, 1, -0.040000002831220634}, {3, 2, 0},
                                  {0, 0, 0.97975808382034302},  {1, 1, 0.88587331771850575},  {2, 2, 0.95491594076156605},
                                  {0, 1, 0}};
    for (const auto& e : expected) EXPECT_NEAR(local[int(e[0])][int(e[1])], e[2], 1e-6) << e[0] << " " << e[1];
}

// After a refused object line, the motion and parent lines that follow must not fall through to
// the object before it. Each case appends such lines to the public scene and expects the cube to
// be exactly as without them.
TEST_F(N3DLWSReaderTest, TheBlocksAfterARefusedObjectLineGoNowhere) {
    // Debian's public scene: its cube with its own motion, and after it lines the reader refuses, each
    // followed by a motion and a parent of its own.
    std::ifstream file(std::string(kAssimpScenes) + "/move_x_oldformat_6.lws", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string whole = text.str();
    // Everything before this line is kept, without the line feed, which is why each appended text
    // starts with one. A file that could not be opened gives empty text, so find fails and the
    // assertion below reports it.
    const size_t end = whole.find("\nPathAlignLookAhead");
    ASSERT_NE(end, std::string::npos) << "the public scene is missing (scripts/install-deps installs it)";
    {
        std::ifstream cube(std::string(kAssimpScenes) + "/simple_cube.lwo", std::ios::binary);
        std::stringstream bytes;
        bytes << cube.rdbuf();
        // The shortened scene is loaded from the test's folder, so the object it names has to be
        // there too.
        WriteHost(folder + "/simple_cube.lwo", bytes.str());
    }
    const std::string own = whole.substr(0, end);
    // Values far from the cube's own, so that any of them reaching its entry would show.
    const double other[9] = {40, 50, 60, 1, 1, 1, 3, 3, 3};
    const std::string motion = NineChannels(other);
    struct Case {
        const char* name;
        std::string after;
    };
    // The three reasons for refusal are a path that leaves the folder, the lowest 32-bit layer
    // number and a missing path. The first is tried with and without an ObjectMotion line, as the
    // two forms attach blocks in different ways.
    const Case cases[] = {
        {"channel block", "\nLoadObjectLayer 1 ../evil.lwo\n" + motion + "ParentItem 10000000\n"},
        {"motion block", "\nLoadObjectLayer 1 ../evil.lwo\nObjectMotion\nNumChannels 9\n" + motion + "ParentItem 10000000\n"},
        {"lowest layer number", "\nLoadObjectLayer -2147483648 simple_cube.lwo\n" + motion + "ParentItem 10000001\n"},
        {"no path", "\nLoadObjectLayer 1\n" + motion},
    };
    // Two references from the scene without extra lines: this context for the parsed values, and
    // the layer below for the node's final matrix.
    const N3DLWSReadContext alone = Parse(own + "\n");
    ASSERT_EQ(alone.entries.size(), 1u);
    ASSERT_EQ(alone.entries[0].channels.size(), 9u);
    std::unique_ptr<N3DObjectLayer> reference = Load(own + "\n");
    ASSERT_NE(reference, nullptr);
    ASSERT_GE(reference->GetMeshCount(), 1);
    const Imath::M44f placed = reference->GetMesh(0)->boundNode->GetInitialLocalMatrix();
    for (const Case& c : cases) {
        const N3DLWSReadContext context = Parse(own + c.after);
        ASSERT_EQ(context.entries.size(), 1u) << c.name;
        EXPECT_EQ(context.entries[0].channels, alone.entries[0].channels) << c.name;
        EXPECT_EQ(context.entries[0].parentKind, alone.entries[0].parentKind) << c.name;
        EXPECT_EQ(context.entries[0].parentIndex, alone.entries[0].parentIndex) << c.name;
        std::unique_ptr<N3DObjectLayer> layer = Load(own + c.after);
        ASSERT_NE(layer, nullptr) << c.name;
        ASSERT_EQ(layer->GetMeshCount(), reference->GetMeshCount()) << c.name;
        // Exact equality is right here: the same channels go through the same arithmetic in both
        // loads.
        EXPECT_EQ(layer->GetMesh(0)->boundNode->GetInitialLocalMatrix(), placed) << c.name;
    }
    // An object line after the refused one takes its own blocks again.
    const N3DLWSReadContext next = Parse(own + cases[0].after + "\nLoadObjectLayer 1 simple_cube.lwo\n" + motion);
    ASSERT_EQ(next.entries.size(), 2u);
    // Ignoring blocks lasts only until the next accepted object line. The second entry gets all
    // nine channels, starting with 40 from the motion text.
    ASSERT_EQ(next.entries[1].channels.size(), 9u);
    EXPECT_EQ(next.entries[1].channels[0], std::vector<double>{40});
    N3DLWSReadContext direct(&settings);
    // The path is a good one, so the refusal can only come from the layer number.
    EXPECT_FALSE(AddLWSObjectEntry(direct, ScenePath(), ZTString("-2147483648"), ZTString("box.lwo")));
    EXPECT_TRUE(direct.entries.empty());
}

} // namespace

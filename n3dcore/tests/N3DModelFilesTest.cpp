// Debian's test models read by the 3D core's own readers, checked against assimp's raw reading and, for
// OBJ files, against pywavefront.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/readers/N3DOBJReader.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/tests/N3DReaderTestKit.h"
#include "testkit/AssimpTool.h"
#include "testkit/TestModels.h"

using namespace N3DCore;
using Imath::V3f;

namespace {

// Counts and box of what a reader made, in the file's units and assimp's axes.
struct Summary {
    // Stays false when the reader returned null. The counts are then zero and the box is empty, so
    // the tests look at this flag before they compare anything else.
    bool loaded = false;
    size_t points = 0;     // distinct positions that triangles use
    size_t triangles = 0;
    Imath::Box3f box;
};

// Walks the triangle corners rather than the position list, so positions that no triangle uses
// affect neither the count nor the box. The Python walkers for assimp and first-format files do
// the same, which is what makes the numbers comparable.
Summary Summarise(N3DObjectLayer* layer, float scale) {
    Summary s;
    if (!layer) return s;
    s.loaded = true;
    std::set<std::tuple<long, long, long>> seen;
    for (int32_t i = 0; i < layer->GetMeshCount(); ++i) {
        const N3DMesh* mesh = layer->GetMesh(i);
        s.triangles += mesh->indices.size() / 3;
        // The checked at() turns a corner index outside the positions into an exception, and so
        // into a failed test. A negative index becomes a huge size_t and is caught as well.
        for (const int32_t c : mesh->indices) {
            // Division undoes the reader's scale: with a scale of 100 a coordinate of 250 becomes
            // 2.5, the value in the file.
            const V3f p = mesh->positions.at(size_t(c)) / scale;
            // Positions are compared as whole ten-thousandths, because equal points may differ in
            // their last bits after scaling. 0.12341 and 0.12344 both become 1234 and count as one
            // point. The oracle uses the same factor of 1e4, and changing it on one side only
            // would shift the counts.
            seen.emplace(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
            s.box.extendBy(p);
        }
    }
    s.points = seen.size();
    return s;
}

// One line per model: "null", or "<points> <triangles> <min x y z> <max x y z>"; "skip" when the oracle
// could not read the file.
constexpr const char* kOracle = R"PY(
import struct, subprocess, sys, os, re, tempfile
def assimp(path):
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, 'dump.xml')
        if subprocess.run(['/usr/bin/assimp', 'dump', path, out, '-r'], capture_output=True).returncode != 0:
            return None
        text = open(out, encoding='utf-8', errors='replace').read()
    tris, used, lo, hi = 0, set(), [1e30] * 3, [-1e30] * 3
    for mesh in re.findall(r'<Mesh .*?</Mesh>', text, re.S):
        m = re.search(r'<Positions num="\d+"[^>]*>(.*?)</Positions>', mesh, re.S)
        v = [float(x) for x in m.group(1).split()] if m else []
        for f in re.findall(r'<Face num="(\d+)">(.*?)</Face>', mesh, re.S):
            n = int(f[0])
            if n < 3: continue
            tris += n - 2
            for i in f[1].split():
                p = v[3 * int(i):3 * int(i) + 3]
                used.add(tuple(round(x * 1e4) for x in p))
                for k in range(3):
                    lo[k] = min(lo[k], p[k]); hi[k] = max(hi[k], p[k])
    return '%d %d %r %r %r %r %r %r' % (len(used), tris, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2])
def wavefront(path):
    import pywavefront, logging
    logging.getLogger('pywavefront').setLevel(logging.CRITICAL)
    try:
        scene = pywavefront.Wavefront(path, collect_faces=True, create_materials=True, parse=True)
    except Exception:
        return None
    tris = sum(len(m.faces) for m in scene.mesh_list)
    v = scene.vertices
    if not v: return '%d %d' % (0, tris)
    return '%d %d %r %r %r %r %r %r' % (len(v), tris, min(p[0] for p in v), min(p[1] for p in v), min(p[2] for p in v),
                                        max(p[0] for p in v), max(p[1] for p in v), max(p[2] for p in v))
def iff(path):
    # What the readers refuse, and for first-format objects (which assimp cannot read) the counts.
    d = open(path, 'rb').read()
    kind, i, pts, tris, used = d[8:12], 12, [], 0, set()
    names, surfaces, layer = set(), [], False
    while i + 8 <= len(d):
        cid, n = d[i:i + 4], struct.unpack('>I', d[i + 4:i + 8])[0]
        body = d[i + 8:i + 8 + n]
        if n == 0: break
        if cid == b'LAYR': layer = True
        if cid == b'PNTS':
            pts += [struct.unpack('>3f', body[k:k + 12]) for k in range(0, len(body) - 11, 12)]
        if cid in (b'SRFS', b'TAGS'):
            names |= set(t for t in body.split(b'\0') if t)
        if cid == b'SURF' and (kind == b'LWOB' or layer):
            surfaces.append(body)
        if cid == b'POLS' and kind == b'LWO2' and body[:4] == b'PTCH': return 'null'
        if cid == b'POLS' and kind == b'LWOB':
            k = 0
            while k < len(body):
                m = struct.unpack('>H', body[k:k + 2])[0]
                c = struct.unpack('>%dH' % m, body[k + 2:k + 2 + 2 * m])
                k += 4 + 2 * m
                if m >= 3:
                    tris += m - 2
                    for j in c: used.add(tuple(round(x * 1e4) for x in (pts[j][0], pts[j][1], -pts[j][2])))
        i += 8 + n + (n & 1 if kind == b'LWO2' else 0)
    for body in surfaces:
        if body.split(b'\0')[0] not in names: return 'null'
        for t in (b'Cylindrical Image Map', b'Spherical Image Map', b'Cubic Image Map'):
            if kind == b'LWOB' and t + b'\0' in body: return 'null'
    if kind != b'LWOB': return 'read'
    u = [(x / 1e4, y / 1e4, z / 1e4) for x, y, z in used]
    return '%d %d %r %r %r %r %r %r' % (len(used), tris, min(p[0] for p in u), min(p[1] for p in u), min(p[2] for p in u),
                                        max(p[0] for p in u), max(p[1] for p in u), max(p[2] for p in u))
for line in sys.stdin:
    kind, path = line.rstrip('\n').split(' ', 1)
    r = assimp(path) if kind == 'assimp' else wavefront(path) if kind == 'wavefront' else iff(path)
    print(r if r else 'skip')
)PY";

std::vector<double> Numbers(const std::string& text) {
    std::istringstream s(text);
    // The classic locale keeps the dot as decimal separator whatever the global locale is,
    // matching what Python prints.
    s.imbue(std::locale::classic());
    std::vector<double> v;
    // Reading stops at the first word that is no number, so "skip" and "null" give an empty
    // vector. Callers check the size before they index the result.
    for (double d; s >> d;) v.push_back(d);
    return v;
}

// A line holding the keyword followed by white space only.
bool HasBlankKeywordLine(const std::string& path, const std::string& keyword) {
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // The keyword must start the line and be followed by a space: "usemtl " matches, while
        // "usemtl" alone and "usemtl Red" do not. The carriage return is in the set because
        // getline removes only the line feed, so it remains on lines with Windows endings.
        if (line.compare(0, keyword.size() + 1, keyword + " ") == 0 &&
            line.find_first_not_of(" \t\r", keyword.size()) == std::string::npos)
            return true;
    }
    return false;
}

// Expects the smallest x, y, z from index "at" on and the largest x, y, z right after them, so the
// caller must make sure that at + 6 numbers exist. With two counts in front, "at" is 2 and the box
// fills places 2 to 7. The tolerance grows with the value: 0.0001 at zero, about 0.0026 at 250.
void ExpectBox(const Summary& ours, const std::vector<double>& oracle, size_t at, const std::string& label) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(ours.box.min[k], oracle[at + size_t(k)], 1e-4 + 1e-5 * std::fabs(oracle[at + size_t(k)])) << label;
        EXPECT_NEAR(ours.box.max[k], oracle[at + 3 + size_t(k)], 1e-4 + 1e-5 * std::fabs(oracle[at + 3 + size_t(k)]))
            << label;
    }
}

} // namespace

TEST(N3DModelFiles, LightWaveObjectsAgreeWithAssimp) {
    if (!testkit::AssimpAvailable()) GTEST_SKIP() << "assimp is not installed";
    std::vector<std::string> paths;
    testkit::FindModelFiles(std::string(testkit::kAssimpModels) + "/LWO", ".lwo", paths);
    ASSERT_FALSE(paths.empty());
    std::vector<std::string> lines;
    // Two questions per file, so the answers for file i stand at 2 * i and 2 * i + 1. The order of
    // the two pushes fixes which is which.
    for (const std::string& p : paths) {
        lines.push_back("iff " + p);
        lines.push_back("assimp " + p);
    }
    const std::vector<std::string> answers = testkit::RunPython(kOracle, lines);
    ASSERT_EQ(answers.size(), 2 * paths.size());
    size_t compared = 0, refused = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        N3DLightWaveLoadSettings settings;
        const N3DString path = readertest::HostPath(paths[i]);
        std::unique_ptr<N3DObjectLayer> layer(LoadLWOBFile(path, &settings));
        // The second reader is tried only when the first returns null, so a file counts as refused
        // only if both turn it down.
        if (!layer) layer.reset(LoadLWO2File(path, &settings));
        const Summary ours = Summarise(layer.get(), 100.0f);
        // First-format objects are counted by the walker, the others by assimp.
        const std::string& rules = answers[2 * i];
        // The walker's answer is one of three things: "null" for a file that must be refused,
        // "read" for a second-format file whose numbers come from assimp, or the numbers
        // themselves for a first-format file.
        const std::string& oracleText = rules == "read" ? answers[2 * i + 1] : rules;
        if (rules == "null") {
            EXPECT_FALSE(ours.loaded) << paths[i];
            ++refused;
            continue;
        }
        ASSERT_TRUE(ours.loaded) << paths[i];
        const std::vector<double> oracle = Numbers(oracleText);
        // Two counts and six box values. If assimp could not read a second-format file the text is
        // "skip", which gives no numbers and stops the test here.
        ASSERT_EQ(oracle.size(), 8u) << paths[i] << ": " << oracleText;
        EXPECT_EQ(ours.triangles, size_t(oracle[1])) << paths[i];
        EXPECT_EQ(ours.points, size_t(oracle[0])) << paths[i];
        ExpectBox(ours, oracle, 2, paths[i]);
        ++compared;
    }
    // Lower bounds on both outcomes, so that the test cannot pass by comparing hardly any files or
    // by never meeting one that has to be refused.
    EXPECT_GE(compared, 30u);
    EXPECT_GE(refused, 2u);
}

TEST(N3DModelFiles, ObjFilesAgreeWithAssimpAndPywavefront) {
    if (!testkit::AssimpAvailable()) GTEST_SKIP() << "assimp is not installed";
    std::vector<std::string> paths;
    testkit::FindModelFiles(std::string(testkit::kAssimpModels) + "/OBJ", ".obj", paths);
    ASSERT_FALSE(paths.empty());
    std::vector<std::string> lines;
    for (const std::string& p : paths) {
        lines.push_back("assimp " + p);
        lines.push_back("wavefront " + p);
    }
    const std::vector<std::string> answers = testkit::RunPython(kOracle, lines);
    ASSERT_EQ(answers.size(), 2 * paths.size());
    size_t compared = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        // The leading 1.0 goes with the scale of 1 given to Summarise below: positions are
        // compared in the file's own units.
        const N3DModelScaleSettings settings{1.0f, 59.5f};
        std::unique_ptr<N3DObjectLayer> layer(LoadOBJFile(readertest::HostPath(paths[i]), &settings));
        const Summary ours = Summarise(layer.get(), 1.0f);
        const std::string& viaAssimp = answers[2 * i];
        const std::string& viaWavefront = answers[2 * i + 1];
        const std::vector<double> a = Numbers(viaAssimp);
        // assimp has to answer for every file, whereas a "skip" from pywavefront further down only
        // leaves out the second comparison.
        ASSERT_FALSE(viaAssimp == "skip") << paths[i];
        ASSERT_GE(a.size(), 2u) << paths[i];
        if (!ours.loaded) {
            // Refused: no triangles (or text that is no OBJ), or a material selection naming nothing.
            EXPECT_TRUE(a[1] == 0 || HasBlankKeywordLine(paths[i], "usemtl")) << paths[i];
            continue;
        }
        EXPECT_EQ(ours.triangles, size_t(a[1])) << paths[i];
        EXPECT_EQ(ours.points, size_t(a[0])) << paths[i];
        ExpectBox(ours, a, 2, paths[i]);
        if (viaWavefront == "skip") continue;
        // pywavefront counts every position line and fans faces as the reader does.
        const std::vector<double> w = Numbers(viaWavefront);
        ASSERT_EQ(w.size(), 8u) << paths[i];
        // This takes the whole position list of the first mesh instead of ours.points, which holds
        // distinct used positions only. With ten "v" lines of which eight are used and distinct,
        // ours.points is 8 and this list must hold 10.
        EXPECT_EQ(layer->GetMesh(0)->positions.size(), size_t(w[0])) << paths[i];
        EXPECT_EQ(ours.triangles, size_t(w[1])) << paths[i];
        ++compared;
    }
    // Counts only the files that went through both comparisons. Files the reader refused or
    // pywavefront skipped do not help to reach the bound.
    EXPECT_GE(compared, 12u);
}

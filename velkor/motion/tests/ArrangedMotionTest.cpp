// Documents placed by an arrangement other than the identity: the writer's document with its "Arrange"
// changed by python3 (in the binary form, and turned into the older XML form) loads with the rig targets'
// curves baked as numpy and scipy predict; the writer's own documents stay unbaked and still decode.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

#include <Imath/ImathEuler.h>

#include "framework/document/animation/ZTActionMixer.h"
#include "testkit/PythonOracle.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKChannelMotionClip.h"
#include "velkor/motion/N3DMotionData.h"
#include "velkor/motion/tests/MotionDocumentDecoder.h"
#include "velkor/motion/tests/MotionTreeTestKit.h"

using namespace Velkor;
using namespace motiontest;
using Imath::M44d;
using Imath::V3d;
using Zantor::ZTString;

namespace {

// Reads the writer's binary form, sets the "Arrange" rotation and translation, and answers the document
// again in the binary form (its checksum renewed) or as the older XML form.
constexpr const char* kArrangePatcher = R"PY(
import struct, sys, zlib

SIZES = {'Byte': 1, 'SByte': 1, 'UInt16': 2, 'Int16': 2, 'UInt32': 4, 'Int32': 4, 'Single': 4, 'Double': 8,
         'String': 4, 'Float2': 8, 'Float3': 12, 'Quat': 16, 'Matrix44': 64}

def parse(data):
    body, at = data[16:], [0]
    def take(n):
        r = body[at[0]:at[0] + n]
        at[0] += n
        return r
    def i32():
        return struct.unpack('<i', take(4))[0]
    def leb():
        value, shift = 0, 0
        while True:
            c = take(1)[0]
            value |= (c & 0x7F) << shift
            shift += 7
            if not c & 0x80:
                return value
    table = [take(leb()).decode('utf-8') for _ in range(i32())]
    text = lambda i: '' if i == -1 else table[i]
    def node():
        name, kind = table[i32()], table[i32()]
        where, value = 16 + at[0], None
        if kind.endswith('[]'):
            value = [take(SIZES[kind[:-2]]) for _ in range(max(i32(), 0))]
        elif kind != 'null':
            value = take(SIZES[kind])
        attrs = dict((text(i32()), text(i32())) for _ in range(i32()))
        kids = [node() for _ in range(i32())]
        return {'name': name, 'kind': kind, 'value': value, 'at': where, 'attrs': attrs, 'kids': kids}
    return node()

def child(n, name):
    return [k for k in n['kids'] if k['name'] == name]

def g(x):
    return repr(float(x))

def xml(n, arrange):
    out = []
    def floats(raw):
        return struct.unpack('<%df' % (len(raw) // 4), raw)
    def clip(c):
        out.append('<ActionNodeClip Name="%s">' % c['attrs'].get('Name', ''))
        for part in ('TimeClip', 'MotionClip'):
            for p in child(c, part):
                out.append('<%s>' % part)
                for e in ('Start', 'End'):
                    for v in child(p, e):
                        out.append('<%s>%s</%s>' % (e, g(floats(v['value'])[0]), e))
                out.append('</%s>' % part)
        for b in child(c, 'Node'):
            extra = ' IsExtension="1"' if 'IsExtension' in b['attrs'] else ''
            out.append('<Node Name="%s"%s>' % (b['attrs']['Name'], extra))
            for e in ('Rotation', 'Translation'):
                for v in child(b, e):
                    x, y, z = floats(v['value'])
                    out.append('<%s X="%s" Y="%s" Z="%s"/>' % (e, g(x), g(y), g(z)))
            for f in child(b, 'FCurve'):
                frames = [floats(r)[0] for r in child(f, 'Frame')[0]['value']]
                values = [floats(r)[0] for r in child(f, 'Value')[0]['value']]
                out.append('<Fcurve Type="%s" Axis="%s">' % (f['attrs']['Type'], f['attrs']['Axis']))
                for t, v in zip(frames, values):
                    out.append('<Fcurve-Key Value="%s">%s</Fcurve-Key>' % (g(v), g(t)))
                out.append('</Fcurve>')
            out.append('</Node>')
        out.append('</ActionNodeClip>')
    out.append('<dorudidurizidaz version="1.0.0"><Actor Version="2.0.0"><Arrange>')
    out.append('<Rotation X="%s" Y="%s" Z="%s"/><Translation X="%s" Y="%s" Z="%s"/></Arrange>' %
               tuple(g(v) for v in arrange))
    for c in child(child(n, 'Actor')[0], 'ActionNodeClip'):
        clip(c)
    out.append('</Actor></dorudidurizidaz>')
    return ''.join(out)

for line in sys.stdin:
    form, numbers, hexdata = line.split(' ', 2)
    arrange = [float(v) for v in numbers.split(',')]
    data = bytearray(bytes.fromhex(hexdata.strip()))
    tree = parse(bytes(data))
    if form == 'xml':
        print(xml(tree, arrange).encode('utf-8').hex())
        continue
    a = child(child(tree, 'Actor')[0], 'Arrange')[0]
    for name, values in (('Rotation', arrange[:3]), ('Translation', arrange[3:])):
        at = child(a, name)[0]['at']
        data[at:at + 12] = struct.pack('<3f', *values)
    data[12:16] = struct.pack('<I', zlib.crc32(bytes(data[16:])) & 0xFFFFFFFF)
    print(bytes(data).hex())
)PY";

// numpy and scipy: the arrangement matrix of a rotation (degrees) and translation, then each input point
// as the point p K and each input rotation (XYZ degrees) as the matrix R K, row vectors.
constexpr const char* kArrangeModel = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation

def turn(angles):
    m = np.identity(4)
    m[:3, :3] = Rotation.from_euler('xyz', angles).as_matrix().T
    return m

first = sys.stdin.readline().split()
rx, ry, rz, tx, ty, tz = [float(v) for v in first]
k = turn(np.array([rx, ry, rz]) * (6.283185307179586 / 360.0)) @ turn([0.0, 180.0 * 0.017453292519943295, 0.0])
k[3, :3] = [tx * -0.1, ty * 0.1, tz * -0.1]
for line in sys.stdin:
    w = line.split()
    v = np.array([float(x) for x in w[1:4]])
    if w[0] == 'P':
        p = np.append(v, 1.0) @ k
        print(' '.join('%.17g' % x for x in p[:3] / p[3]))
    else:
        r = Rotation.from_euler('xyz', v, degrees=True).as_matrix().T @ k[:3, :3]
        print(' '.join('%.17g' % x for x in r.flatten()))
)PY";

// The result goes to the Python scripts as one field of an input line, so it must hold no spaces.
// setw lasts for one output only and is set again for each byte, and int(b) keeps the stream from
// writing the byte as a character: 10 becomes "0a".
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::ostringstream s;
    for (uint8_t b : bytes) s << std::hex << std::setw(2) << std::setfill('0') << int(b);
    return s.str();
}

// Two digits make a byte, so "0a1f" gives 10 and 31; a digit left over at the end is dropped.
// Testing i + 1 against the size, rather than i against size - 1, keeps an empty string from
// wrapping round to a huge bound.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Seven keys, at frames 0, 5 and so on up to 30. The value is the base plus a sine of the time, so
// the first key is exactly the base, and Curve(0.5, 2) gives about 1.555 at frame 5. Dividing by
// 9.0 keeps the fraction that whole numbers would lose.
std::shared_ptr<Zantor::ZTAnimationFCurve> Curve(double base, double step) {
    std::vector<Zantor::ZTFCurveKey> keys;
    for (int t = 0; t <= 30; t += 5) {
        Zantor::ZTFCurveKey k;
        k.time = t;
        k.value = base + step * std::sin(t / 9.0);
        keys.push_back(k);
    }
    auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
    curve->SetKeys(keys);
    curve->GetKeyList()->UpdateAllAutoSlopes();
    return curve;
}

// A character clip over 30 frames: the hips move in all three axes, the right hand along x, the hips turn
// in all three; every channel the capture would make is there.
std::vector<uint8_t> WrittenDocument() {
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    auto values = std::make_shared<Zantor::ZTNamedValueMap>();
    values->Add(std::make_shared<Zantor::ZTNamedDoubleValue>(ZTString("RY-t_hara-POS-X"), 0.0));
    Zantor::STimeRange range;
    range.Set(0, 30);
    const auto clip = CreateChannelMotionClip(mixer, ZTString("walk"), range, values);
    auto* motion = dynamic_cast<VKCCharacterMotion*>(clip->GetMotionData()->GetExtension().get());
    auto hips = motion->FindSlotByName(ZTString("t_hara"));
    // Channels 0 to 2 hold the scaling, 3 to 5 the rotation and 6 to 8 the translation, X first in
    // each group. So the hips move by 6, 7 and 8, and n_hara_a turns by 3, 4 and 5; the tests read
    // the positions back by the same numbers.
    hips->SetCurve(6, Curve(0.5, 2));
    hips->SetCurve(7, Curve(9, 0.5));
    hips->SetCurve(8, Curve(-1, 3));
    motion->FindSlotByName(ZTString("t_te_r"))->SetCurve(6, Curve(-4, 1));
    auto turn = motion->FindSlotByName(ZTString("n_hara_a"));
    turn->SetCurve(3, Curve(5, 10));
    turn->SetCurve(4, Curve(10, 20));
    turn->SetCurve(5, Curve(-3, 8));
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    EXPECT_TRUE(N3DMotionData::Save(stream, mixer, std::make_shared<VKDPoseCorrectionInfoTable>(), nullptr,
                                    ZTString("2.0.0")));
    return StreamBytes(stream);
}

// motion is a plain pointer into the clip that the mixer beside it owns, so it is good for as long
// as this object lives and the mixer keeps that clip. It stays null unless the load gave exactly
// one clip with a character motion, which is why the tests assert it before use.
struct Loaded {
    std::shared_ptr<Zantor::ZTActionMixer> mixer = std::make_shared<Zantor::ZTActionMixer>();
    VKCCharacterMotion* motion = nullptr;

    explicit Loaded(const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(N3DMotionData::Load(StreamOf(bytes), mixer, std::make_shared<VKDPoseCorrectionInfoTable>(),
                                        std::make_shared<VKDPoseCorrectionConfig>()));
        if (mixer->GetClips().size() == 1)
            motion = dynamic_cast<VKCCharacterMotion*>(mixer->GetClips()[0]->GetMotionData()->GetExtension().get());
    }
};

// The slot must exist, as the pointer found is used unchecked. A channel without a curve, or with
// one that is no FCurve, gives an empty list, so a count of zero tells that case apart.
std::vector<double> KeyValues(const VKCCharacterMotion& motion, const char* name, int32_t channel) {
    std::vector<double> values;
    const auto curve = motion.FindSlotByName(ZTString(name))->GetCurve(channel);
    if (curve && curve->AsFCurve())
        for (const auto& k : curve->AsFCurve()->GetKeyList()->GetKeys()) values.push_back(k.value);
    return values;
}

} // namespace

TEST(VelkorArrangedMotion, WrittenDocumentsStayUnbakedAndDecode) {
    const std::vector<uint8_t> written = WrittenDocument();
    const auto decoded = testkit::RunPython(kMotionDocumentDecoder, {Hex(written)});
    ASSERT_EQ(decoded.size(), 1u);
    // rfind with position 0 matches at the very start only, so this asks whether the answer begins
    // with "ERROR". The first 80 characters are enough to show which check of the decoder failed.
    EXPECT_EQ(decoded[0].rfind("ERROR", 0), std::string::npos) << decoded[0].substr(0, 80);
    // The writer stores a half turn about Y. The arrangement matrix adds a fixed half turn of its
    // own, 180 + 180 = 360 degrees, and with no translation the result is the identity, so the
    // curves of this document must not be baked.
    EXPECT_NE(decoded[0].find("Rotation : Float3 0 180 0"), std::string::npos);
    // Read back by the identity: the curves are as written, save for single precision.
    Loaded loaded(written);
    ASSERT_TRUE(loaded.motion);
    const auto keys = KeyValues(*loaded.motion, "t_hara", 6);
    ASSERT_EQ(keys.size(), 7u);
    // The document stores values in single precision, so the expected number takes the same
    // rounding to float and back and can be compared exactly. Index i stands for frame 5 * i: for
    // i = 1 both sides come from sin(5 / 9).
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], double(float(0.5 + 2 * std::sin(5.0 * i / 9.0))));
    // A second save of what was read gives the same bytes.
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    ASSERT_TRUE(N3DMotionData::Save(stream, loaded.mixer, std::make_shared<VKDPoseCorrectionInfoTable>(), nullptr,
                                    ZTString("2.0.0")));
    EXPECT_EQ(StreamBytes(stream), written);
}

TEST(VelkorArrangedMotion, ArrangedDocumentsLoadBakedAsTheModelPredicts) {
    const std::vector<uint8_t> written = WrittenDocument();
    const Loaded reference(written);
    ASSERT_TRUE(reference.motion);
    // Rotation 0, 90, 0 and translation 10, 0, 0. With the fixed half turn this is 270 degrees
    // about Y and a shift of 10 * -0.1 = -1 along X, so a point (x, y, z) goes to (-z - 1, y, x).
    // The hips at frame 0 move from (0.5, 9, -1) to (0, 9, 0.5).
    const std::string arrange = "0,90,0,10,0,0";
    // The patcher splits a line at its first two spaces into form, numbers and document, so the
    // six numbers are joined by commas. The answers keep the order of the lines: patched[0] is the
    // binary document and patched[1] the XML one.
    const auto patched = testkit::RunPython(kArrangePatcher, {"bin " + arrange + " " + Hex(written),
                                                              "xml " + arrange + " " + Hex(written)});
    ASSERT_EQ(patched.size(), 2u);
    // Every patched binary document still decodes.
    const auto decoded = testkit::RunPython(kMotionDocumentDecoder, {patched[0]});
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_NE(decoded[0].find("Rotation : Float3 0 90 0"), std::string::npos);

    // The model's input: the samples the bake records, the reference's values at the key frames.
    std::vector<std::string> lines = {"0 90 0 10 0 0"};
    // These are the keys' own times, so the reference is sampled where its curves hold keys, and
    // the way slopes shape the curve between them does not matter.
    const auto frames = {0.0, 5.0, 10.0, 15.0, 20.0, 25.0, 30.0};
    for (double f : frames) {
        // Three lines a frame, in the order hips, hand, turn. The loop that compares takes the
        // answers in that same order, so a change here must be made there too.
        for (const char* name : {"t_hara", "t_te_r"}) {
            const V3d p = reference.motion->FindSlotByName(ZTString(name))->EvaluateTranslation(f);
            std::ostringstream l;
            // Seventeen significant digits carry a double through text unchanged; with the
            // stream's default of six the 1e-9 tolerance below could not hold.
            l.precision(17);
            l << "P " << p.x << ' ' << p.y << ' ' << p.z;
            lines.push_back(l.str());
        }
        const V3d r = reference.motion->FindSlotByName(ZTString("n_hara_a"))->EvaluateRotation(f);
        std::ostringstream l;
        l.precision(17);
        l << "R " << r.x << ' ' << r.y << ' ' << r.z;
        lines.push_back(l.str());
    }
    const auto model = testkit::RunPython(kArrangeModel, lines);
    // The first line gives the arrangement and gets no answer: 1 + 7 * 3 = 22 lines go in and 21
    // come back.
    ASSERT_EQ(model.size(), lines.size() - 1);

    for (size_t form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "binary" : "XML");
        const Loaded arranged(FromHex(patched[form]));
        ASSERT_TRUE(arranged.motion);
        const auto hipsX = KeyValues(*arranged.motion, "t_hara", 6), hipsY = KeyValues(*arranged.motion, "t_hara", 7);
        const auto hipsZ = KeyValues(*arranged.motion, "t_hara", 8), hand = KeyValues(*arranged.motion, "t_te_r", 6);
        ASSERT_EQ(hipsX.size(), 7u);
        // WrittenDocument gives the hand a curve on X, and the turn feeds the new X from the old
        // Z. Seven keys are expected there all the same, because the bake writes its keys at the
        // frames of the old curves.
        ASSERT_EQ(hand.size(), 7u);
        auto turn = arranged.motion->FindSlotByName(ZTString("n_hara_a"));
        size_t at = 0, key = 0;
        for (double f : frames) {
            std::istringstream hips(model[at++]), right(model[at++]), rotation(model[at++]);
            V3d h, r;
            hips >> h.x >> h.y >> h.z;
            right >> r.x >> r.y >> r.z;
            EXPECT_NEAR(hipsX[key], h.x, 1e-9) << f;
            EXPECT_NEAR(hipsY[key], h.y, 1e-9) << f;
            EXPECT_NEAR(hipsZ[key], h.z, 1e-9) << f;
            EXPECT_NEAR(hand[key], r.x, 1e-9) << f;
            // The turn as a rotation: whichever equivalent angles the bake keeps.
            M44d expected;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) rotation >> expected[i][j];
            // EvaluateRotation answers degrees and Imath's Eulerd takes radians, hence the factor
            // pi / 180. The matrix built from the angles is for row vectors, as is the model's,
            // which transposes scipy's matrices; without that the two would be inverse to each
            // other.
            const V3d angles = turn->EvaluateRotation(f) * 0.017453292519943295;
            const M44d played = Imath::Eulerd(angles, Imath::Eulerd::XYZ).toMatrix44();
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(played[i][j], expected[i][j], 1e-9) << f;
            ++key;
        }
        // Bones that are no rig target keep their curves.
        EXPECT_EQ(KeyValues(*arranged.motion, "t_eye", 6), KeyValues(*reference.motion, "t_eye", 6));
    }
}

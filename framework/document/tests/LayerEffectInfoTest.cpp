// The layer effect record: its stored form against an independent Python writer and reader, hostile
// sizes and counts, the level tables, the setters' stale marks and the margins the effects need.
#include <gtest/gtest.h>

#include <limits>

#include <bit>
#include <functional>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <algorithm>
#include <vector>

#include "framework/document/render/ZT2DLT.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/raster/ZTTone.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// Formats a double as the sixteen hex digits of its bit pattern, so two values compare equal in a
// dump just when their bits agree. Decimal text could round a difference away, and -0.0 would pass
// for 0.0 under ==. The oracle prints the same pattern with '%016x', and the 24-byte buffer leaves
// room for the terminator.
std::string Bits(double v) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, std::bit_cast<uint64_t>(v));
    return text;
}

// Every stored field in the stored order, doubles as their bit patterns.
std::string Dump(const ZTLayerEffectInfo& i) {
    // The fields go into one string, each followed by a space, and are compared as text with the
    // oracle's dump(). The two lists must therefore stay in step: a field added here needs the
    // same place there, or every comparison from that field on shifts.
    std::string s;
    // Widening to 64 bits keeps signs apart: a signed -3 prints as -3, while an unsigned
    // 0xFFFFFFFF prints as 4294967295, as the oracle's unsigned read gives it.
    auto put = [&](int64_t v) { s += std::to_string(v) + " "; };
    auto putD = [&](double v) { s += Bits(v) + " "; };
    // The count comes before the pairs, so lists of different lengths cannot run into the
    // neighbouring fields and look alike.
    auto levels = [&](const ZTLayerEffectInfo::LevelList& l) {
        put(int64_t(l.size()));
        for (auto [a, b] : l) put(a), put(b);
    };
    // The calls are joined by the comma operator, which evaluates left to right, so one statement
    // still appends its values in the order written. As arguments of a single function they would
    // have no such guaranteed order.
    put(i.edgeEnabled), putD(i.edgeWidth), put(i.edgeColor.GetRed()), put(i.edgeColor.GetGreen()),
        put(i.edgeColor.GetBlue());
    put(i.toneEnabled), putD(i.toneResolution), put(i.toneDotKind), put(i.toneAreaKind), put(i.toneDensity);
    // The stored tone block holds one more integer between the output mode and the angle. The
    // oracle reads and drops it, so neither dump shows it.
    putD(i.toneLine), put(i.toneOutputMode), put(i.toneAngle), put(i.toneSettingA), put(i.toneSettingB);
    put(i.toneOffsetX), put(i.toneOffsetY), putD(i.toneAdjustX), putD(i.toneAdjustY);
    put(i.textureEnabled), put(i.textureStrength), put(i.textureBase.Get32()), put(i.applyOpacity);
    put(i.tonePosterizeEnabled), levels(i.tonePosterizeLevels);
    put(i.waterEdge), putD(i.waterEdgeRadius), putD(i.waterEdgeAlphaPower), putD(i.waterEdgeValuePower),
        putD(i.waterEdgeBlur);
    put(i.lineEnabled), put(i.lineMode), put(i.lineBaseLevel), put(i.lineUseLevelTable), put(i.lineFlag);
    put(i.lineWideMargin), put(i.lineUseImageTable), put(i.lineThreshold), putD(i.lineTableWeightA),
        putD(i.lineTableWeightB);
    // The oracle prints the switches by sorted key, so the texts match only while this container
    // iterates in ascending key order.
    put(int64_t(i.lineLevelSwitches.size()));
    for (auto [k, v] : i.lineLevelSwitches) put(k), put(v);
    levels(i.lineLevels);
    // This value is stored after the last section rather than inside one, so the oracle reads it
    // only when the sections before it did not end early. It stands last in both dumps for that
    // reason.
    put(i.edgePreviewColor);
    // Drops the space after the last value, since the oracle's ' '.join leaves none and the texts
    // are compared whole.
    s.pop_back();
    return s;
}

// Writer: "write <case>" gives the case's blob in hex. Reader: "read <hex>" gives the record as Dump
// prints it, then "|" and the sizes of the sized sections seen, or "short" when the fixed fields do not fit.
// The reader follows the record's rules on its own: sizes below 4, negative, past the blob or below the
// section's fields end the sections; counts are checked against the bytes left; non-finite doubles read as
// the field's missing value.
const char* const kOracle = R"PY(
import math, struct, sys

FULL = 0xFFFFFFFF
def name(s):
    return struct.pack('>I', len(s)) + s.encode('utf-16-be')
def i32(*v): return b''.join(struct.pack('>i', x) for x in v)
def u32(*v): return b''.join(struct.pack('>I', x) for x in v)
def dbl(*v): return b''.join(struct.pack('>d', x) for x in v)
def sized(nm, body, size=None):
    return name(nm) + u32((4 + len(body)) if size is None else size & FULL) + body
def frame(version, body, total=None):
    return u32(8 + len(body) if total is None else total) + i32(version) + body

EDGE = name('EffectEdge') + i32(1) + dbl(2.5) + u32(0x11111111, 0x22222222, 0x33333333)
def tone(version):
    b = name('EffectTone') + i32(1) + dbl(600.0) + i32(2, 1, 35) + dbl(70.0) + i32(1, 0, 30, 40, 5)
    if version >= 1: b += i32(-7, 9)
    if version >= 2: b += dbl(1.5, -2.25)
    return b
TEX = sized('EffectTextureMap', i32(1, 55) + u32(0x40404040))
OPA = sized('EffectApplyOpacity', i32(1))
AREA = sized('EffectToneAreaColor', i32(111, 215, 241))
POST = sized('EffectTonePosterize', i32(1, 3, 10, 20, 30, 40, 50, 60))
WATER = sized('EffectWaterEdge', i32(1) + dbl(7.0, 60.0, 25.0, 12.0))
LINE = sized('EffectLine', i32(1, 2) + u32(0x80808080) + i32(1, 3, 1, 1, 99) + dbl(4.0, 6.0) +
             i32(2, 1, 0, 7, 1) + i32(2, 100, 10, 200, 90))
ALL = TEX + OPA + AREA + POST + WATER + LINE + i32(1)

cases = {
    'v0': frame(0, EDGE + tone(0) + ALL),
    'v1': frame(1, EDGE + tone(1) + ALL),
    'v2': frame(2, EDGE + tone(2) + ALL),
    'v3': frame(3, EDGE + tone(2) + ALL),
    'no_tone': frame(2, EDGE + name('EffectToon') + ALL),
    'no_edge': frame(2, name('EffectEdgf') + tone(2) + ALL),
    'bad_posterize': frame(2, EDGE + tone(2) + TEX + OPA + AREA +
                       sized('EffectTonePosterize', i32(1, 2, 10, 20, 30, 40, 0)) + WATER + LINE + i32(1)),
    'huge_posterize': frame(2, EDGE + tone(2) + TEX + OPA + AREA +
                        sized('EffectTonePosterize', i32(1, 0x7FFFFFFF, 1, 2)) + WATER + i32(1)),
    'tiny_size': frame(2, EDGE + tone(2) + sized('EffectTextureMap', i32(1, 55, 9), 2) + OPA + WATER + i32(1)),
    'negative_size': frame(2, EDGE + tone(2) + TEX + sized('EffectApplyOpacity', i32(1), -16) + AREA + i32(1)),
    'past_end': frame(2, EDGE + tone(2) + TEX + OPA + AREA + POST +
                  sized('EffectWaterEdge', i32(1) + dbl(7.0), 4000) + i32(1)),
    'short_section': frame(2, EDGE + tone(2) + sized('EffectTextureMap', i32(1)) + OPA + AREA + i32(1)),
    'huge_switches': frame(2, EDGE + tone(2) + TEX + OPA + AREA + POST + WATER +
                       sized('EffectLine', i32(1, 2) + u32(0x80808080) + i32(1, 3, 1, 1, 99) + dbl(4.0, 6.0) +
                             i32(0x40000000, 1, 0) + i32(0)) + i32(1)),
    'huge_levels': frame(2, EDGE + tone(2) + TEX + OPA + AREA + POST + WATER +
                     sized('EffectLine', i32(1, 2) + u32(0x80808080) + i32(1, 3, 1, 1, 99) + dbl(4.0, 6.0) +
                           i32(0) + i32(-3, 1, 2)) + i32(1)),
    'not_finite': frame(2, name('EffectEdge') + i32(1) + dbl(float('nan')) + u32(1, 2, 3) +
                    name('EffectTone') + i32(1) + dbl(float('inf')) + i32(2, 1, 35) + dbl(float('-inf')) +
                    i32(1, 0, 30, 40, 5, 0, 0) + dbl(float('nan'), 3.0) + TEX + OPA + AREA + POST +
                    sized('EffectWaterEdge', i32(1) + dbl(float('nan'), 1.0, float('inf'), 2.0)) + LINE + i32(1)),
    'no_trailing': frame(2, EDGE + tone(2) + TEX + OPA + AREA + POST + WATER + LINE),
    'huge_total': frame(2, EDGE + tone(2) + TEX, total=0x7FFFFFF0),
    'short_total': frame(2, EDGE + tone(2) + ALL, total=12),
    'header_only': frame(2, b''),
    'cut_edge': frame(2, name('EffectEdge') + i32(1) + b'\x40'),
    'cut_tone': frame(2, EDGE + name('EffectTone') + i32(1) + dbl(600.0)),
    'cut_name': frame(2, EDGE + struct.pack('>I', 10) + b'\x00E'),
}

class Short(Exception): pass

def default():
    return dict(edgeEnabled=0, edgeWidth=3.0, edgeColor=[FULL] * 3, toneEnabled=0, toneResolution=300.0,
                toneDotKind=1, toneAreaKind=0, toneDensity=20, toneLine=60.0, toneOutputMode=0, toneAngle=45,
                toneSettingA=30, toneSettingB=0, toneOffsetX=0, toneOffsetY=0, toneAdjustX=0.0, toneAdjustY=0.0,
                textureEnabled=0, textureStrength=30, textureBase=0x80808080, applyOpacity=1,
                tonePosterizeEnabled=0, tonePosterizeLevels=[(60, 50), (120, 30)], waterEdge=0,
                waterEdgeRadius=5.0, waterEdgeAlphaPower=50.0, waterEdgeValuePower=20.0, waterEdgeBlur=10.0,
                lineEnabled=0, lineMode=1, lineBaseLevel=0xF0F0F0F0, lineUseLevelTable=0, lineFlag=0,
                lineWideMargin=0, lineUseImageTable=0, lineThreshold=15, lineTableWeightA=5.0,
                lineTableWeightB=5.0, lineLevelSwitches={0: 1, 1: 1, 2: 1, 3: 1},
                lineLevels=[(64, 75), (128, 50), (192, 25)], edgePreviewColor=0)

def read(b):
    n = len(b)
    p = [0]
    def take(k):
        if p[0] + k > n: raise Short()
        v = b[p[0]:p[0] + k]; p[0] += k; return v
    I = lambda: struct.unpack('>i', take(4))[0]
    U = lambda: struct.unpack('>I', take(4))[0]
    def D(missing):
        v = struct.unpack('>d', take(8))[0]
        return v if math.isfinite(v) else missing
    def strict_name(s):
        if I() & FULL != len(s): return False
        for ch in s:
            if take(2) != ch.encode('utf-16-be'): return False
        return True
    def soft_name(s):
        if n - p[0] < 4: return False
        if U() != len(s): return False
        for i in range(len(s)):
            if n - p[0] < 2: return False
            if take(2) != s[i].encode('utf-16-be'): return False
        return True
    r = default()
    sizes = []
    total = U(); version = I()
    seen = set()
    if version <= 2:
        if strict_name('EffectEdge'):
            r['edgeEnabled'] = I(); r['edgeWidth'] = D(1.0); r['edgeColor'] = [U(), U(), U()]
            seen.add('edge')
        if strict_name('EffectTone'):
            r['toneEnabled'] = I(); r['toneResolution'] = D(300.0); r['toneDotKind'] = I()
            r['toneAreaKind'] = I(); r['toneDensity'] = I(); r['toneLine'] = D(50.0); r['toneOutputMode'] = I()
            I(); r['toneAngle'] = I(); r['toneSettingA'] = I(); r['toneSettingB'] = I()
            r['toneAdjustX'] = r['toneAdjustY'] = 0.0
            r['applyOpacity'] = r['toneOffsetX'] = r['toneOffsetY'] = 0
            if version >= 1: r['toneOffsetX'] = I(); r['toneOffsetY'] = I()
            if version >= 2: r['toneAdjustX'] = D(0.0); r['toneAdjustY'] = D(0.0)
            going = True
            def section(nm, fixed, body):
                nonlocal going
                if not going or p[0] >= n or not soft_name(nm): return
                at = p[0]
                if n - at < 4: going = False; return
                size = I()
                if size < 4 or size > n - at or size < fixed: going = False; return
                end = at + size
                sizes.append(size)
                if body(at, end): p[0] = end
                else: going = False
            def tex(at, end):
                r['textureEnabled'] = I(); r['textureStrength'] = I(); r['textureBase'] = U(); seen.add('tex'); return True
            def opa(at, end):
                r['applyOpacity'] = I(); seen.add('opa'); return True
            def area(at, end):
                I(); I(); I(); return True
            def post(at, end):
                en = I(); k = I()
                if k < 0 or 8 * k > end - p[0] or end - at != 12 + 8 * k: return True
                r['tonePosterizeLevels'] = [(I(), I()) for _ in range(k)]
                r['tonePosterizeEnabled'] = en; seen.add('post'); return True
            def water(at, end):
                r['waterEdge'] = I()
                for f, d in (('waterEdgeRadius', 5.0), ('waterEdgeAlphaPower', 50.0), ('waterEdgeValuePower', 20.0),
                             ('waterEdgeBlur', 10.0)):
                    r[f] = D(d)
                seen.add('water'); return True
            def line(at, end):
                for f in ('lineEnabled', 'lineMode'): r[f] = I()
                r['lineBaseLevel'] = U()
                for f in ('lineUseLevelTable', 'lineFlag', 'lineWideMargin', 'lineUseImageTable', 'lineThreshold'):
                    r[f] = I()
                r['lineTableWeightA'] = D(5.0); r['lineTableWeightB'] = D(5.0)
                k = I()
                if k < 0 or 8 * k > end - p[0]: return False
                for _ in range(k):
                    key = I(); r['lineLevelSwitches'][key] = I()
                if end - p[0] < 4: return False
                m = I()
                if m < 0 or 8 * m > end - p[0]: return False
                r['lineLevels'] = [(I(), I()) for _ in range(m)]
                seen.add('line'); return True
            section('EffectTextureMap', 16, tex)
            section('EffectApplyOpacity', 8, opa)
            section('EffectToneAreaColor', 16, area)
            section('EffectTonePosterize', 12, post)
            section('EffectWaterEdge', 40, water)
            section('EffectLine', 56, line)
            seen.add('tone')
            if going and p[0] + 4 <= min(total, n): r['edgePreviewColor'] = I()
    d = default()
    if 'edge' not in seen:
        r['edgeWidth'] = 1.0; r['edgeEnabled'] = 0; r['edgeColor'] = [FULL] * 3
    if 'tone' not in seen:
        for f, v in dict(toneEnabled=0, toneResolution=300.0, toneDotKind=1, toneAreaKind=0, toneDensity=60,
                         toneLine=50.0, toneOutputMode=0, toneAngle=45, toneAdjustX=0.0, toneAdjustY=0.0,
                         toneSettingA=30, toneSettingB=0, toneOffsetX=0, toneOffsetY=0, applyOpacity=0).items():
            r[f] = v
    if 'tex' not in seen: r['textureEnabled'] = 0; r['textureStrength'] = 0; r['textureBase'] = 0
    if 'opa' not in seen: r['applyOpacity'] = 0
    if 'post' not in seen: r['tonePosterizeEnabled'] = 0; r['tonePosterizeLevels'] = d['tonePosterizeLevels']
    if 'water' not in seen:
        for f in ('waterEdge', 'waterEdgeRadius', 'waterEdgeAlphaPower', 'waterEdgeValuePower', 'waterEdgeBlur'):
            r[f] = d[f]
    if 'line' not in seen:
        for f in ('lineEnabled', 'lineMode', 'lineBaseLevel', 'lineUseLevelTable', 'lineFlag', 'lineWideMargin',
                  'lineUseImageTable', 'lineTableWeightA', 'lineTableWeightB', 'lineLevels', 'lineLevelSwitches'):
            r[f] = d[f]
        r['lineThreshold'] = 128
    for k in range(4): r['lineLevelSwitches'].setdefault(k, 1)
    return r, sizes

def dump(r):
    out = []
    P = lambda v: out.append(str(v))
    PD = lambda v: out.append('%016x' % struct.unpack('>Q', struct.pack('>d', v))[0])
    def levels(l):
        P(len(l))
        for a, b in l: P(a); P(b)
    P(r['edgeEnabled']); PD(r['edgeWidth']); [P(c) for c in r['edgeColor']]
    P(r['toneEnabled']); PD(r['toneResolution']); P(r['toneDotKind']); P(r['toneAreaKind']); P(r['toneDensity'])
    PD(r['toneLine']); P(r['toneOutputMode']); P(r['toneAngle']); P(r['toneSettingA']); P(r['toneSettingB'])
    P(r['toneOffsetX']); P(r['toneOffsetY']); PD(r['toneAdjustX']); PD(r['toneAdjustY'])
    P(r['textureEnabled']); P(r['textureStrength']); P(r['textureBase']); P(r['applyOpacity'])
    P(r['tonePosterizeEnabled']); levels(r['tonePosterizeLevels'])
    P(r['waterEdge']); [PD(r[f]) for f in ('waterEdgeRadius', 'waterEdgeAlphaPower', 'waterEdgeValuePower', 'waterEdgeBlur')]
    for f in ('lineEnabled', 'lineMode', 'lineBaseLevel', 'lineUseLevelTable', 'lineFlag', 'lineWideMargin',
              'lineUseImageTable', 'lineThreshold'):
        P(r[f])
    PD(r['lineTableWeightA']); PD(r['lineTableWeightB'])
    P(len(r['lineLevelSwitches']))
    for k in sorted(r['lineLevelSwitches']): P(k); P(r['lineLevelSwitches'][k])
    levels(r['lineLevels']); P(r['edgePreviewColor'])
    return ' '.join(out)

for line in sys.stdin:
    words = line.split()
    if words[0] == 'write':
        print(cases[words[1]].hex())
    else:
        try:
            r, sizes = read(bytes.fromhex(words[1] if len(words) > 1 else ''))
            print(dump(r) + '|' + ','.join(str(s) for s in sizes))
        except Short:
            print('short')
)PY";

// The order matters: the blobs come back in it, and the tests below pick some by position, such as
// 3 for v3, 8 for tiny_size and 19 and 20 for the cut ones. A new case belongs at the end, with an
// entry of the same name in the oracle's table; inserting one earlier would silently move those
// positions onto other blobs.
const char* const kCases[] = {"v0", "v1", "v2", "v3", "no_tone", "no_edge", "bad_posterize", "huge_posterize",
                              "tiny_size", "negative_size", "past_end", "short_section", "huge_switches",
                              "huge_levels", "not_finite", "no_trailing", "huge_total", "short_total",
                              "header_only", "cut_edge", "cut_tone", "cut_name"};

// Turns a written record into the hex word that the oracle's "read" command takes on one input
// line.
std::string Hex(const ZTData& data) { return testkit::Hex(data.GetBytes(), size_t(data.GetSize())); }

// The way back from Hex: the oracle's text becomes the byte object that the record's reader
// accepts.
ZTData Blob(const std::string& hex) {
    const auto bytes = testkit::FromHex(hex);
    return rendertest::DataOf(bytes);
}

// What ours reads, in the oracle's words.
std::string OursRead(const std::string& hex) {
    // A refused blob becomes the same word the oracle prints when the fixed fields do not fit, so
    // acceptance and refusal are compared by one string test. Other exception types are not caught
    // here and fail the test instead of passing for a refusal.
    try {
        return Dump(*ZTLayerEffectInfo::Read(Blob(hex)));
    } catch (const ZTException&) {
        return "short";
    }
}

// Builds a square cache whose base level is marked clean as the last step, so a later unclean area
// must come from the call under test. The mark has to follow ResetToBase, or whatever state that
// call leaves would count as the starting point.
std::shared_ptr<ZTMipmap> Cache(int32_t side = 64) {
    auto image = ZTVOffscreen::Create();
    image->InitKind(side, side, 1, 33);
    auto mipmap = ZTMipmap::Create(nullptr);
    mipmap->ResetToBase(image);
    image->MarkRectClean(0, 0, side, side);
    return mipmap;
}

// Asks about the whole base level, so one stale area anywhere makes the answer false. The coarser
// levels are not looked at.
bool Clean(const std::shared_ptr<ZTMipmap>& cache) {
    auto image = cache->GetBaseLevel();
    return image->IsRectClean(0, 0, image->GetWidth(), image->GetHeight());
}

// The fixture holds no state; the tests build their own records and depend on no order among
// themselves.
class LayerEffectInfoTest : public ::testing::Test {};

} // namespace

// Runs the oracle twice: first to write the blobs of the named cases, then to read them back
// together with two records written here. Both readers get the same bytes and must give the same
// dump, which covers the reader; the two added records cover the writer.
TEST_F(LayerEffectInfoTest, BlobsOfThePythonWriterReadAsItsReaderReadsThem) {
    std::vector<std::string> writes;
    for (const char* c : kCases) writes.push_back(std::string("write ") + c);
    const auto blobs = testkit::RunPython(kOracle, writes);
    // An assertion rather than an expectation, because the loops and fixed positions below index
    // these blobs and would run past the end if the oracle stopped early.
    ASSERT_EQ(blobs.size(), std::size(kCases));
    std::vector<std::string> reads;
    for (const auto& hex : blobs) reads.push_back("read " + hex);
    // Ours written back from a non-default record, for the oracle's reader.
    ZTLayerEffectInfo mine;
    // Goes through the setter, not the field, because the setter also turns edgePreviewColor to 1.
    // The value stored after the sections is then different from its default, and a writer that
    // left it out would show.
    mine.SetEdgeEnabled(1);
    mine.waterEdge = 1;
    mine.edgeWidth = 4.75;
    mine.toneEnabled = 1;
    mine.toneOffsetX = -3;
    mine.toneAdjustY = 12.5;
    mine.textureBase.Set32(0x12345678);
    mine.tonePosterizeEnabled = 1;
    // Key 2 already exists in a new record and is changed, while key 9 is new. The record then
    // stores five switches, which tests both an altered entry and a key outside the usual 0 to 3.
    mine.lineLevelSwitches[2] = 0;
    mine.lineLevelSwitches[9] = 5;
    // One level in place of three, so the stored count differs from the default and the line
    // section changes its size.
    mine.lineLevels = {{64, 75}};
    // Kept for two uses: the oracle reads it, and the record read back and written again must give
    // exactly these bytes.
    const std::string mineHex = Hex(*mine.Write());
    reads.push_back("read " + mineHex);
    // The untouched record goes last, so the answers are the cases in order, then mine, then the
    // default one.
    reads.push_back("read " + Hex(*ZTLayerEffectInfo().Write()));
    const auto answers = testkit::RunPython(kOracle, reads);
    ASSERT_EQ(answers.size(), reads.size());
    for (size_t i = 0; i < std::size(kCases); ++i) {
        // The oracle adds the section sizes after a bar, which the dump here does not have. For
        // "short" there is no bar, find gives npos and substr keeps the whole word, so refusals
        // compare as well.
        const std::string fields = answers[i].substr(0, answers[i].find('|'));
        EXPECT_EQ(OursRead(blobs[i]), fields) << kCases[i];
    }
    // The oracle reads ours field by field as written, with the sections' sizes.
    EXPECT_EQ(answers[std::size(kCases)], Dump(mine) + "|16,8,16,28,40,108");
    // A section's size counts its own four bytes. The line section has 56 bytes up to and
    // including the switch count, so the default record gives 56 + 4 x 8 switches + 4 for the
    // level count + 3 x 8 levels = 116. The record above has five switches and one level: 56 + 40
    // + 4 + 8 = 108. The posterize section is 12 + 2 x 8 = 28 in both.
    EXPECT_EQ(answers[std::size(kCases) + 1], Dump(ZTLayerEffectInfo()) + "|16,8,16,28,40,116");
    // The record's own reader and writer must agree with each other too: the same fields after one
    // trip, and the same bytes after a second write.
    auto again = ZTLayerEffectInfo::Read(*mine.Write());
    EXPECT_EQ(Dump(*again), Dump(mine));
    EXPECT_EQ(Hex(*again->Write()), mineHex);

    // The Part's readings of a few of them, spelled out.
    auto v3 = ZTLayerEffectInfo::Read(Blob(blobs[3]));
    // Stored version 3 is above the highest one read, so neither the edge nor the tone is taken,
    // nor the sections that follow the tone. The fields set here are those whose value for an
    // absent part differs from a new record's, such as a line threshold of 128 against 15. A new
    // record is therefore not the same as one read from a blob with nothing usable in it.
    ZTLayerEffectInfo expected;
    expected.edgeWidth = 1.0;
    expected.toneDensity = 60;
    expected.toneLine = 50.0;
    expected.applyOpacity = 0;
    expected.textureStrength = 0;
    expected.textureBase.Set32(0);
    expected.lineThreshold = 128;
    EXPECT_EQ(Dump(*v3), Dump(expected));
    // Version 0 stores neither the offsets nor the adjustments, which come with versions 1 and 2.
    // They must read as zero, and the sections must still be found right after the shorter tone
    // block; the three posterize levels show that they are.
    auto v0 = ZTLayerEffectInfo::Read(Blob(blobs[0]));
    EXPECT_EQ(v0->toneOffsetX, 0);
    EXPECT_EQ(v0->toneAdjustX, 0.0);
    EXPECT_EQ(v0->tonePosterizeLevels.size(), 3u);
    // The posterize section claims two levels, which need 12 + 2 x 8 = 28 bytes, but its size is
    // 32. Its content is dropped and the default levels stay, yet the size itself is usable, so
    // reading goes on at the section's end.
    auto badPosterize = ZTLayerEffectInfo::Read(Blob(blobs[6]));
    EXPECT_EQ(badPosterize->tonePosterizeEnabled, 0);
    EXPECT_EQ(badPosterize->tonePosterizeLevels, (ZTLayerEffectInfo::LevelList{{60, 50}, {120, 30}}));
    EXPECT_EQ(badPosterize->waterEdge, 1) << "the sections after it are still read";
    EXPECT_EQ(badPosterize->lineEnabled, 1);
    // Here the name after the edge is not the tone's. The sections are read only as a continuation
    // of the tone, so they stay at their absent values although their bytes are in the blob.
    auto noTone = ZTLayerEffectInfo::Read(Blob(blobs[4]));
    EXPECT_EQ(noTone->textureEnabled, 0);
    EXPECT_EQ(noTone->waterEdge, 0);
    EXPECT_EQ(noTone->lineEnabled, 0);
    // The texture section gives its size as 2, less than the four bytes of the size field itself.
    // The reader cannot tell where the next section starts, so the watercolour section behind it
    // is not read either, unlike in the bad posterize case.
    auto tiny = ZTLayerEffectInfo::Read(Blob(blobs[8]));
    EXPECT_EQ(tiny->waterEdge, 0) << "a broken size ends the sections";
    EXPECT_EQ(tiny->textureStrength, 0);
    // A double that is no finite number is replaced field by field, and its neighbours keep their
    // stored values: the first adjustment was NaN and reads as 0, while the second stays 3. The
    // replacement for the edge width is 1, not the 3 of a new record.
    auto notFinite = ZTLayerEffectInfo::Read(Blob(blobs[14]));
    EXPECT_EQ(notFinite->edgeWidth, 1.0);
    EXPECT_EQ(notFinite->toneResolution, 300.0);
    EXPECT_EQ(notFinite->toneLine, 50.0);
    EXPECT_EQ(notFinite->toneAdjustX, 0.0);
    EXPECT_EQ(notFinite->toneAdjustY, 3.0);
    EXPECT_EQ(notFinite->waterEdgeRadius, 5.0);
    EXPECT_EQ(notFinite->waterEdgeValuePower, 20.0);
    // Both blobs stop inside the fixed fields: the first has one byte where the eight of the edge
    // width belong, the second ends after the tone resolution. Fixed fields that do not fit refuse
    // the record, whereas a broken section only ends the sections.
    for (size_t i : {19u, 20u}) EXPECT_THROW(ZTLayerEffectInfo::Read(Blob(blobs[i])), ZTException) << kCases[i];
    // Two bytes do not even hold the four-byte total at the start.
    EXPECT_THROW(ZTLayerEffectInfo::Read(Blob("0000")), ZTException);
}

// A stored texture strength is clamped on read to what the texture kernel's integer arithmetic holds.
TEST_F(LayerEffectInfoTest, AStoredTextureStrengthIsClampedOnRead) {
    // The bound is the same on both sides. 100000 and 100001 fix where it begins, and the two ends
    // of the integer range would show a clamp that negates or adds before it compares, since
    // -INT32_MIN does not fit in 32 bits.
    const struct {
        int32_t stored, read;
    } cases[] = {{30, 30}, {-40, -40}, {100000, 100000}, {100001, 100000}, {INT32_MAX, 100000},
                 {-100001, -100000}, {INT32_MIN, -100000}};
    for (const auto& c : cases) {
        ZTLayerEffectInfo info;
        // Assigned to the field directly, so the value out of range reaches the stored form
        // without passing a setter first.
        info.textureStrength = c.stored;
        EXPECT_EQ(ZTLayerEffectInfo::Read(*info.Write())->textureStrength, c.read) << c.stored;
    }
}

// A stored watercolour radius and blur, and line thickness, are bounded on read to what the settings offer,
// and a value set out of range is drawn as the bound: each sizes the work of one render.
TEST_F(LayerEffectInfoTest, StoredWaterEdgeSizesAndLineThicknessAreBounded) {
    // The largest finite double takes the bounding path, whereas an infinity would be replaced as
    // no number and tell nothing about the bound.
    const double most = std::numeric_limits<double>::max();
    // One number goes into both fields, whose upper bounds differ: 20 for the radius and 40 for
    // the blur. So 20.5 is cut in the radius and kept in the blur, and 40.5 is cut in both.
    // Negative values become 0. The comparison treats -0.0 and 0.0 as equal, so the sign of a zero
    // is not tested.
    const struct {
        double stored, radius, blur;
    } sizes[] = {{5.0, 5.0, 5.0},   {0.0, 0.0, 0.0},   {20.0, 20.0, 20.0}, {20.5, 20.0, 20.5},
                 {40.0, 20.0, 40.0}, {40.5, 20.0, 40.0}, {-1.0, 0.0, 0.0},   {1e6, 20.0, 40.0},
                 {most, 20.0, 40.0}, {-most, 0.0, 0.0},  {-0.0, 0.0, 0.0}};
    for (const auto& c : sizes) {
        ZTLayerEffectInfo info;
        info.waterEdgeRadius = c.stored;
        info.waterEdgeBlur = c.stored;
        const auto read = ZTLayerEffectInfo::Read(*info.Write());
        EXPECT_EQ(read->waterEdgeRadius, c.radius) << c.stored;
        EXPECT_EQ(read->waterEdgeBlur, c.blur) << c.stored;
    }
    // The thickness is carried by lineFlag and is signed, so it is bounded to -8 and 8 and not
    // raised to 0: -9 becomes -8.
    const struct {
        int32_t stored, read;
    } thickness[] = {{0, 0}, {3, 3}, {-3, -3}, {8, 8}, {-8, -8}, {9, 8}, {-9, -8}, {100000, 8}, {INT32_MAX, 8},
                     {INT32_MIN, -8}};
    for (const auto& c : thickness) {
        ZTLayerEffectInfo info;
        info.lineFlag = c.stored;
        EXPECT_EQ(ZTLayerEffectInfo::Read(*info.Write())->lineFlag, c.read) << c.stored;
        // The static function must give what reading gives, so that a value set directly out of
        // range and the same value stored and read come out alike.
        EXPECT_EQ(ZTLayerEffectInfo::BoundedLineThickness(c.stored), c.read) << c.stored;
    }
    // No number and infinity both give 0, although a large finite blur gives 40: the bounding
    // functions test for a finite value before they compare. Reading differs here, since the
    // reader puts the field's own missing value, 5 for the radius, in place of such a number.
    EXPECT_EQ(ZTLayerEffectInfo::BoundedWaterEdgeRadius(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(ZTLayerEffectInfo::BoundedWaterEdgeBlur(std::numeric_limits<double>::infinity()), 0.0);
}

namespace {

// A sized value of the record given, stored and read back (as `read`), and set (as `taken`).
struct SBoundCase {
    // The two results part only where the given value is not finite: an infinite edge width is
    // taken as 0 by the setter but reads as 1.
    double given, taken, read;
};
// Takes the field and its setter as member pointers, so one table of cases checks both ways into
// the record. Writing through the field pointer skips the setter, and the stored form then carries
// the given value; the bound on that side has to come from reading.
void ExpectStoredAndSetBound(double ZTLayerEffectInfo::*value, void (ZTLayerEffectInfo::*setter)(double),
                             const std::vector<SBoundCase>& cases) {
    for (const auto& c : cases) {
        ZTLayerEffectInfo stored;
        stored.*value = c.given;
        EXPECT_EQ((*ZTLayerEffectInfo::Read(*stored.Write())).*value, c.read) << c.given;
        // A new record for each case, so a setter that ignored the value would leave the starting
        // one and not an earlier case's result.
        ZTLayerEffectInfo set;
        (set.*setter)(c.given);
        EXPECT_EQ(set.*value, c.taken) << c.given;
    }
}

} // namespace

// A solid edge's width, stored or set, is bounded to the widest the settings offer: its kernel grows every
// block drawn by the width, so one stored width sized the work of a render without end. A stored value that
// is no number reads as the reader's default width of 1.
TEST_F(LayerEffectInfoTest, AStoredOrSetEdgeWidthIsBounded) {
    // The bound is used by name. The cases only require it to be at least 472, which must pass
    // unchanged, and below 4094, which must be cut; moving it within that range leaves the table
    // valid.
    const double most = ZTLayerEffectInfo::kMostEdgeWidth, inf = std::numeric_limits<double>::infinity();
    ExpectStoredAndSetBound(&ZTLayerEffectInfo::edgeWidth, &ZTLayerEffectInfo::SetEdgeWidth,
                            {{3.0, 3.0, 3.0}, {0.0, 0.0, 0.0}, {most, most, most}, {most + 0.5, most, most},
                             // 5 mm at 600 dpi, 3 and 5 mm at 1200 dpi, 10 mm at 1200 dpi: a heavy user's own.
                             {118.0, 118.0, 118.0}, {142.0, 142.0, 142.0}, {236.0, 236.0, 236.0},
                             {472.0, 472.0, 472.0},
                             {4094.0, most, most}, {-2.0, 0.0, 0.0}, {1e300, most, most}, {inf, 0.0, 1.0},
                             {std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0}});
}

// A value past its bound, read or set, is taken as the bound and told as cut; a heavy user's own edge widths,
// and values within the settings' range, are not.
TEST_F(LayerEffectInfoTest, AValuePastItsBoundIsToldReadOrSet) {
    using Info = ZTLayerEffectInfo;
    // The bound itself counts as within: at exactly this width no flag is set, and half a unit
    // above it one is.
    const double most = Info::kMostEdgeWidth;
    for (const auto& [given, told] : std::vector<std::pair<double, bool>>{
             {3.0, false}, {236.0, false}, {472.0, false}, {most, false}, {most + 0.5, true}, {4094.0, true}, {1e300, true}}) {
        Info stored;
        // Set through the field so that the flag checked next can come only from reading, since
        // the setter would already have cut the value before it was stored.
        stored.edgeWidth = given;
        EXPECT_EQ(Info::Read(*stored.Write())->cutValues, told ? Info::kCutEdgeWidth : 0u) << "read " << given;
        Info set;
        set.SetEdgeWidth(given);
        EXPECT_EQ(set.cutValues, told ? Info::kCutEdgeWidth : 0u) << "set " << given;
        // cutValues tells about the value now held, not about the past. After 4094 was cut and
        // flagged, a width of 3 clears the flag, so a caller has to look at it before the next
        // set.
        set.SetEdgeWidth(3.0);
        EXPECT_EQ(set.cutValues, 0u) << "a width within after " << given;
    }
    // The flags are bits joined by "or", one for each bounded field. The rows cut none, all three
    // and two different pairs, so a flag tied to the wrong field shows. The second row sits on the
    // bounds and sets none, and -9 sets the thickness flag just as 9 does.
    const struct {
        double radius, blur;
        int32_t thickness;
        uint32_t cut;
    } stored[] = {{5.0, 5.0, 3, 0},
                  {Info::kMostWaterEdgeRadius, Info::kMostWaterEdgeBlur, Info::kMostLineThickness, 0},
                  {20.5, 40.5, 9, Info::kCutWaterEdgeRadius | Info::kCutWaterEdgeBlur | Info::kCutLineThickness},
                  {1e6, 5.0, -9, Info::kCutWaterEdgeRadius | Info::kCutLineThickness},
                  {5.0, 1e6, INT32_MAX, Info::kCutWaterEdgeBlur | Info::kCutLineThickness}};
    for (const auto& c : stored) {
        Info info;
        info.waterEdgeRadius = c.radius;
        info.waterEdgeBlur = c.blur;
        info.lineFlag = c.thickness;
        // The whole word is compared, so a stray flag, such as one for the untouched edge width,
        // fails as well.
        EXPECT_EQ(Info::Read(*info.Write())->cutValues, c.cut) << c.radius << " " << c.blur << " " << c.thickness;
    }
}

// A value below its bound or no number, read or set, is taken as a bound too and told as cut alike.
TEST_F(LayerEffectInfoTest, AValueBelowItsBoundOrNoNumberIsToldAsCut) {
    using Info = ZTLayerEffectInfo;
    // NaN needs its own case: every ordered comparison with it is false, so a check written only
    // as "below 0 or above the bound" would let it through without cutting or telling.
    for (const double given : {-2.0, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
        Info set;
        set.SetEdgeWidth(given);
        EXPECT_EQ(set.edgeWidth, 0.0) << given;
        EXPECT_EQ(set.cutValues, Info::kCutEdgeWidth) << "set " << given;
    }
    // Three values below zero go into one record, to show that reading one does not overwrite the
    // flags of the others. The line thickness is left alone, because its range reaches below zero.
    Info stored;
    stored.edgeWidth = -2.0;
    stored.waterEdgeRadius = -1.0;
    stored.waterEdgeBlur = -0.5;
    EXPECT_EQ(Info::Read(*stored.Write())->cutValues,
              Info::kCutEdgeWidth | Info::kCutWaterEdgeRadius | Info::kCutWaterEdgeBlur);
}

// A tone resolution above the finest the screens are drawn at is taken as the finest, stored or set.
TEST_F(LayerEffectInfoTest, AToneResolutionAboveTheFinestIsTakenAsTheFinest) {
    // The limit is the tone code's own constant and not a member of the record, so the record and
    // the screens share one value. The cases need it to lie from 300 up to below 40000.
    const double finest = kToneMostResolution;
    ExpectStoredAndSetBound(&ZTLayerEffectInfo::toneResolution, &ZTLayerEffectInfo::SetToneResolution,
                            {{300.0, 300.0, 300.0}, {finest, finest, finest}, {40000.0, finest, finest},
                             {1e300, finest, finest}});
    // SetToneEnabled takes a resolution as well, a second way to set the same field. It must keep
    // the same bound as SetToneResolution, or switching the tone on would get round it.
    for (const double given : {300.0, finest, 40000.0, 1e300}) {
        ZTLayerEffectInfo set;
        set.SetToneEnabled(1, given);
        EXPECT_EQ(set.toneResolution, std::min(given, finest)) << given;
    }
}

// Fills one record with stored settings, caches and working state, then checks which of them a
// copy takes and which a stored and reread record takes. The two differ: the copy keeps the
// placement points, the deferral and the built table, while the stored form has no place for the
// points.
TEST_F(LayerEffectInfoTest, CopiesCarryTheSettingsButNoCaches) {
    auto source = std::make_shared<ZTLayerEffectInfo>();
    source->SetEdgeEnabled(1);
    source->edgeCache = Cache();
    source->lineImageTable = std::make_shared<ZT2DLT>();
    source->draftOutput = 1;
    source->edgeDeferred = 1;
    source->lineLevels = {{64, 75}};
    // Assigning lineLevels does not touch the table; it has to be built again before it matches.
    // Here the build also makes the table differ from a new record's, so the comparison below
    // would notice a copy that kept the default one.
    source->BuildLineLevelTable();
    source->SetPlacementPoints(SPoint{1, 2}, SPoint{3, 4}, SPoint{5, 6}, SPoint{7, 8});
    auto copy = CloneLayerEffectInfo(source);
    EXPECT_EQ(Dump(*copy), Dump(*source));
    EXPECT_FALSE(copy->edgeCache);
    EXPECT_FALSE(copy->lineImageTable);
    // Of the two state words set above, the draft output starts again at 0 in the copy while the
    // edge's deferral is carried over.
    EXPECT_EQ(copy->draftOutput, 0);
    EXPECT_EQ(copy->edgeDeferred, 1);
    EXPECT_EQ(copy->lineLevelTable, source->lineLevelTable);
    EXPECT_EQ(copy->placementPoints[3].y, 8);
    // The renderer must exist before the pointers are compared: the copy owns one of its own, and
    // a null pointer would also differ from the source's and pass the next check.
    ASSERT_TRUE(copy->toneRenderer);
    EXPECT_NE(copy->toneRenderer.get(), source->toneRenderer.get());
    // A null source gives a null copy, so callers may clone a layer's record without first asking
    // whether it has one.
    EXPECT_FALSE(CloneLayerEffectInfo(nullptr));
    // Read back: placement points start at zero, caches absent.
    auto read = ZTLayerEffectInfo::Read(*source->Write());
    // The same point was 8 in the source and in the copy.
    EXPECT_EQ(read->placementPoints[3].y, 0);
    EXPECT_FALSE(read->edgeCache);
    // The value comes from SetEdgeEnabled(1) on the source and shows that this one piece of state
    // is stored.
    EXPECT_EQ(read->edgePreviewColor, 1);
    // A non-zero state word never ends the deferral; 0 ends it once and answers so only that time.
    EXPECT_FALSE(source->SetStateWord(1));
    EXPECT_EQ(source->edgeDeferred, 1);
    // The answer reports the change and not the resulting state, so a caller can use it to do the
    // deferred work exactly once.
    EXPECT_TRUE(source->SetStateWord(0));
    EXPECT_EQ(source->edgeDeferred, 0);
    EXPECT_FALSE(source->SetStateWord(0));
}

// Checks the 256-entry table built from the levels. A level {n, p} gives p percent of the full
// 32-bit range to inputs from 256 - n upward, until a level with a smaller n takes over. The ends
// are fixed: input 0 gives 0 and input 255 gives the full value.
TEST_F(LayerEffectInfoTest, LevelTables) {
    ZTLayerEffectInfo info;
    // 25 x 4294967295 does not fit in 32 bits, so the product is formed in 64 and divided
    // afterwards. The quotient 1073741823.75 is truncated to 1073741823; rounding it would give a
    // table entry that differs by one.
    const uint32_t quarter = uint32_t((int64_t(25) * 0xFFFFFFFFll) / 100);
    // The default levels are {64, 75}, {128, 50} and {192, 25}. They begin at inputs 192, 128 and
    // 64, and the rows check both sides of each step: 63 still gives 0, and 64 gives a quarter.
    const struct {
        int32_t input;
        uint32_t value;
    } defaults[] = {{0, 0}, {63, 0}, {64, quarter}, {127, quarter}, {128, uint32_t((50 * 0xFFFFFFFFll) / 100)},
                    {191, uint32_t((50 * 0xFFFFFFFFll) / 100)}, {192, uint32_t((75 * 0xFFFFFFFFll) / 100)},
                    {254, uint32_t((75 * 0xFFFFFFFFll) / 100)}, {255, 0xFFFFFFFFu}};
    for (const auto& d : defaults) EXPECT_EQ(info.lineLevelTable[size_t(d.input)], d.value) << d.input;
    // With one level, everything below 256 - 64 = 192 falls to 0, also the inputs that had 25 and
    // 50 percent before. A build therefore replaces the earlier entries and does not leave them
    // standing.
    info.lineLevels = {{64, 75}};
    info.BuildLineLevelTable();
    EXPECT_EQ(info.lineLevelTable[1], 0u);
    EXPECT_EQ(info.lineLevelTable[191], 0u);
    EXPECT_EQ(info.lineLevelTable[192], uint32_t((75 * 0xFFFFFFFFll) / 100));
    EXPECT_EQ(info.lineLevelTable[254], uint32_t((75 * 0xFFFFFFFFll) / 100));
    // A copy of the table, since the next build works on the same member.
    const auto kept = info.lineLevelTable;
    info.lineLevels.clear();
    info.BuildLineLevelTable();
    EXPECT_EQ(info.lineLevelTable, kept) << "an empty list keeps the table";
    // A percentage past 100 keeps the low 32 bits of the product's quotient.
    ZTLayerEffectInfo::LevelTable table{};
    ZTLayerEffectInfo::BuildLevelTable({{256, 150}}, table);
    // 150 x 4294967295 / 100 is 6442450942 after truncation, which needs 33 bits. The low 32 of
    // them are 2147483646, so a percentage past 100 wraps round and is not held at full.
    EXPECT_EQ(table[1], uint32_t(uint64_t((150 * 0xFFFFFFFFll) / 100)));
    // A level of 256 would start at input 256 - 256 = 0, but input 0 stays at 0.
    EXPECT_EQ(table[0], 0u);
}

// Gives the record a clean cache for each effect, calls the setters one after another and looks at
// which caches became stale. A missing mark would leave an old picture on screen, and a needless
// one costs a new render.
TEST_F(LayerEffectInfoTest, SettersMarkTheirCachesOnlyOnRealChanges) {
    ZTLayerEffectInfo info;
    info.edgeCache = Cache();
    info.toneCache = Cache();
    info.lineCache = Cache();
    auto reset = [&] {
        // The braces copy the shared pointers, but the copies point to the same caches, so the
        // marks land on the record's own.
        for (auto& c : {info.edgeCache, info.toneCache, info.lineCache}) {
            auto image = c->GetBaseLevel();
            image->MarkRectClean(0, 0, image->GetWidth(), image->GetHeight());
        }
    };
    // A width that differs by 5e-9 counts as the same: the old value stays exactly and nothing is
    // marked. A difference of 2e-8 is taken as a change, so the tolerance lies between the two.
    info.SetEdgeWidth(3.0 + 5e-9);
    EXPECT_EQ(info.edgeWidth, 3.0);
    EXPECT_TRUE(Clean(info.edgeCache));
    info.SetEdgeWidth(3.0 + 2e-8);
    EXPECT_EQ(info.edgeWidth, 3.0 + 2e-8);
    EXPECT_FALSE(Clean(info.edgeCache));
    reset();
    info.SetEdgeColor(info.edgeColor);
    EXPECT_TRUE(Clean(info.edgeCache));
    // Equal colours were skipped just above; this one differs from the starting colour, so the
    // edge has to be drawn again.
    info.SetEdgeColor(ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    EXPECT_FALSE(Clean(info.edgeCache));
    reset();
    // Tone setters: each marks the tone cache once, and nothing when the value stays.
    const std::vector<std::pair<const char*, std::function<void(int32_t)>>> toneSetters = {
        {"dot", [&](int32_t v) { info.SetToneDotKind(v); }}, {"area", [&](int32_t v) { info.SetToneAreaKind(v); }},
        {"density", [&](int32_t v) { info.SetToneDensity(v); }},
        {"output", [&](int32_t v) { info.SetToneOutputMode(v); }}, {"angle", [&](int32_t v) { info.SetToneAngle(v); }},
        {"a", [&](int32_t v) { info.SetToneSettingA(v); }}, {"b", [&](int32_t v) { info.SetToneSettingB(v); }},
        {"opacity", [&](int32_t v) { info.SetApplyOpacity(v); }}, {"line", [&](int32_t v) { info.SetToneLine(v); }},
        {"offset", [&](int32_t v) { info.SetToneOffset(v, v); }}};
    // 77 differs from the starting value of each of these settings, so the first call is a real
    // change and the second is not. A new setter added to the table must start from some other
    // value too.
    for (const auto& [name, set] : toneSetters) {
        set(77);
        EXPECT_FALSE(Clean(info.toneCache)) << name;
        EXPECT_TRUE(Clean(info.edgeCache) && Clean(info.lineCache)) << name;
        // Needed between the two calls, or the mark left by the first would hide whether the
        // second made one.
        reset();
        set(77);
        EXPECT_TRUE(Clean(info.toneCache)) << name << " unchanged";
    }
    // These setters leave the three caches clean even though the values change, unlike the tone
    // setters above. Callers that need a new picture after them have to mark it in another way.
    // The tone also stays on from here, which the later steps rely on.
    info.SetToneEnabled(1, 150.0);
    info.SetToneResolution(72.0);
    info.SetTextureEnabled(1);
    info.SetTextureStrength(5);
    info.SetTextureBase(ZTChannel(uint8_t(3)));
    info.SetDraftOutput(1);
    EXPECT_TRUE(Clean(info.toneCache) && Clean(info.edgeCache) && Clean(info.lineCache));
    EXPECT_EQ(info.GetDraftOutput(), 1);
    EXPECT_EQ(info.GetTextureEnabled(), 1);
    // A watercolour edge switched while the tone is on marks the tone.
    info.waterEdge = 1;
    // edgeEnabled is 0 from the start, so the mark does not depend on the value changing; it
    // follows from the watercolour edge and the tone both being on.
    info.SetEdgeEnabled(0);
    EXPECT_FALSE(Clean(info.toneCache));
    EXPECT_EQ(info.edgePreviewColor, 0);
    // Leaves the edge switched on for the mask checks below, and shows that edgePreviewColor
    // follows the switch in both directions.
    info.SetEdgeEnabled(1);
    EXPECT_EQ(info.edgePreviewColor, 1);
    reset();
    // The mask flag marks the caches of the effects that are on.
    info.SetEffectUsesMask(1);
    EXPECT_FALSE(Clean(info.edgeCache));
    EXPECT_FALSE(Clean(info.toneCache));
    EXPECT_TRUE(Clean(info.lineCache)) << "the line effect is off";
    reset();
    info.InvalidateForMask();
    EXPECT_FALSE(Clean(info.edgeCache));
    reset();
    // The tone area marks all three, unless the tone is the area at full strength.
    info.InvalidateForToneArea();
    // The line effect is still off here, yet its cache is marked: a changed tone area does not ask
    // which effects are on, as the mask flag does.
    EXPECT_FALSE(Clean(info.lineCache));
    reset();
    // Both fields are written directly, since their setters would mark the tone cache and spoil
    // the clean start made by the reset.
    info.toneAreaKind = 2;
    info.applyOpacity = 0;
    info.InvalidateForToneArea();
    EXPECT_TRUE(Clean(info.lineCache) && Clean(info.edgeCache) && Clean(info.toneCache));
}

// Follows one rectangle through the effects. InvalidateRect marks each cache and returns the area
// grown step by step, while GetEffectMargin marks nothing and grows by the largest single need at
// a given level. The two can therefore answer differently for the same record.
TEST_F(LayerEffectInfoTest, InvalidatedAreasAndMargins) {
    ZTLayerEffectInfo info;
    info.edgeEnabled = 1;
    info.edgeWidth = 3.0;
    info.lineEnabled = 1;
    const SRect r{100, 100, 120, 130};
    EXPECT_EQ(info.InvalidateRect(r), r) << "no cache, no step";
    // The margin depends on the caches as well: both effects are switched on, but without a cache
    // neither adds anything.
    EXPECT_EQ(info.GetEffectMargin(r, 0), r);
    // Large enough to hold the rectangle with its growth; the default side of 64 would leave 100
    // to 130 outside the image.
    info.edgeCache = Cache(512);
    info.lineCache = Cache(512);
    // The edge grows the area by ceil(3) + 1 = 4, and the line, which works on the edge's result,
    // by 2 more: 100 - 6 = 94 and 120 + 6 = 126. The next two checks show the steps apart, 96 for
    // the edge cache and 94 for the line cache.
    EXPECT_EQ(info.InvalidateRect(r), (SRect{94, 94, 126, 136}));
    EXPECT_EQ(info.edgeCache->GetBaseLevel()->BlockUpdateRect(0), (SRect{96, 96, 124, 134}));
    EXPECT_EQ(info.lineCache->GetBaseLevel()->BlockUpdateRect(0), (SRect{94, 94, 126, 136}));
    // Here the needs are not added: the larger of the edge's 4 and the line's 2 gives 96, where
    // the invalidated area reached 94.
    EXPECT_EQ(info.GetEffectMargin(r, 0), (SRect{96, 96, 124, 134}));
    // At level 2 the edge needs ceil(0.75) + 1 = 2, which the line's minimum of 2 does not raise.
    EXPECT_EQ(info.GetEffectMargin(r, 2), (SRect{98, 98, 122, 132}));
    info.waterEdge = 1;  // max(2 x 5, 10) = 10, truncated at the level's scale
    // The watercolour reach of 10 gets the same one pixel on top, so 100 - 11 = 89.
    EXPECT_EQ(info.GetEffectMargin(r, 0), (SRect{89, 89, 131, 141}));
    // At level 3 the scale is 1/8: 10 / 8 = 1.25 is cut to 1, and with the extra pixel the margin
    // is 2. The solid edge above rounds up instead.
    EXPECT_EQ(info.GetEffectMargin(r, 3), (SRect{98, 98, 122, 132}));
    info.toneEnabled = 1;
    // A new cache, so the area read from it below comes from this one call; the edge and line
    // caches still carry the marks of the first.
    info.toneCache = Cache(512);
    info.waterEdge = 0;
    info.lineEnabled = 0;
    EXPECT_EQ(info.InvalidateRect(r), (SRect{96, 96, 124, 134}));
    // The tone marks the rectangle as it came in, without the edge's 4 pixels, while the returned
    // area includes them.
    EXPECT_EQ(info.toneCache->GetBaseLevel()->BlockUpdateRect(0), r);
}

// When the placement points move, the tone offset takes the opposite step. The last argument
// chooses which points count: 0 takes the second alone, 1 the sum of the first two.
TEST_F(LayerEffectInfoTest, PlacementPointsMoveTheTone) {
    ZTLayerEffectInfo info;
    info.SetPlacementPoints(SPoint{10, 10}, SPoint{5, 5}, SPoint{}, SPoint{});
    // Set after the points and directly, so the checks start from a round number whatever the
    // first placement did.
    info.toneOffsetX = 100;
    info.toneOffsetY = 100;
    info.MovePlacementPoints(SPoint{12, 10}, SPoint{8, 4}, SPoint{}, SPoint{}, 0);  // p2 moved (3, -1)
    // The second point went from (5, 5) to (8, 4), so the offset becomes 100 - 3 = 97 and 100 + 1
    // = 101. The first point moved by 2 as well, which does not count in this mode.
    EXPECT_EQ(info.toneOffsetX, 97);
    EXPECT_EQ(info.toneOffsetY, 101);
    info.MovePlacementPoints(SPoint{14, 11}, SPoint{9, 4}, SPoint{}, SPoint{}, 1);  // p1 + p2 moved (3, 1)
    // The moves are measured from the points of the previous call, not from the first ones: (12,
    // 10) to (14, 11) is (2, 1) and (8, 4) to (9, 4) is (1, 0), together (3, 1). That gives 97 - 3
    // = 94 and 101 - 1 = 100.
    EXPECT_EQ(info.toneOffsetX, 94);
    EXPECT_EQ(info.toneOffsetY, 100);
    // Each move stores the new points, which the next one needs as its starting place; without
    // this the same movement would be subtracted again.
    EXPECT_EQ(info.placementPoints[0].x, 14);
}

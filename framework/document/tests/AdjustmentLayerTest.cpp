/*
 * Checks the records behind adjustment layers: the bytes they are stored as, how malformed bytes
 * are refused, how copies stay separate, and what a record does to an image. A stored form is a
 * big-endian kind, a body length and the body, built here by Form, by a Python script or by the
 * writer itself. To change pixels, a record takes settings, is prepared, and then has its apply
 * function called once per block, because preparing builds the lookup tables that some kinds need.
 * Images supplies the source and a one-colour destination, whose 0x5A channels show which pixels
 * were left alone.
 */
#include <cstring>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/render/ZTGradation.h"
#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "RenderTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using rendertest::BytesOf;
using rendertest::DataOf;

namespace {

// The registry is created only when none exists and destroyed after each test, so the one made for
// a test does not outlive it.
class AdjustmentLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
    }
    void TearDown() override { ZTIdentifierRegistry::Destroy(); }
};

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    // Comparing i + 1 with the size keeps an empty string from underflowing and drops a lone last
    // digit: "0a1" gives the single byte 0x0A.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The stored forms, written by hand with struct, one hex line each in this order.
const char* const kFormsScript = R"(
import struct
def form(kind, body): return struct.pack('>Ii', kind, len(body)) + body
levels = b''
for i in range(32):
    e = (0, 0x7FFF, 0xFFFF, 0, 0xFFFF)
    if i == 1: e = (0x1000, 0x6000, 0xE000, 0x0100, 0xF000)
    levels += struct.pack('>5H', *e)
curves = b''
for i in range(32):
    pts = [(0, 0), (65535, 65535)] + [(0, 0)] * 30
    n = 2
    if i == 2: pts[1] = (40000, 60000); pts[2] = (65535, 65535); n = 3
    curves += struct.pack('>H', n) + b''.join(struct.pack('>HH', x, y) for x, y in pts)
forms = [
    form(1, struct.pack('>ii', 12, -30)),
    form(2, levels),
    form(3, curves),
    form(4, struct.pack('>iii', -45, 20, -10)),
    form(5, struct.pack('>10i', 0, 10, -20, 30, 0, 0, 5, -100, 100, 1)),
    form(6, b''),
    form(7, struct.pack('>i', 4)),
    form(8, struct.pack('>i', 200)),
    form(10, b''),
    form(11, b''),
    form(12, b''),
]
for line in __import__('sys').stdin: pass
for f in forms: print(f.hex())
)";

// Builds the C++ twin of each form in kFormsScript, so a value changed here has to change there
// too. Kinds that fall to the default branch keep the settings they were created with.
std::shared_ptr<ZTFilterLayerInfo> MadeRecord(int32_t kind) {
    auto info = CreateFilterLayerInfo(kind);
    switch (kind) {
    case 1: info->SetSettings(SAdjustmentBrightnessAndContrast{12, -30}); break;
    case 2: {
        SAdjustmentLevels levels;
        // The reset fills all the entries and must come first, since run later it would wipe entry
        // 1. The script likewise gives the other 31 entries one neutral set of five values.
        ResetToneLevels(levels);
        const uint16_t e[5] = {0x1000, 0x6000, 0xE000, 0x0100, 0xF000};
        std::memcpy(levels.entries[1], e, sizeof e);
        info->SetSettings(levels);
        break;
    }
    case 3: {
        SAdjustmentCurves curves;
        ResetToneCurves(curves);
        auto& c = curves.curves[2];
        // Point 0 keeps its reset value, which the script expects to be (0, 0). The old end point
        // in slot 1 becomes a middle point, so the end point is set again in slot 2 and the count
        // goes from 2 to 3.
        c.count = 3;
        c.points[1][0] = 40000, c.points[1][1] = 60000;
        c.points[2][0] = 65535, c.points[2][1] = 65535;
        info->SetSettings(curves);
        break;
    }
    case 4: info->SetSettings(SAdjustmentHSV{-45, 20, -10}); break;
    case 5: {
        // One leading integer and three triples make the ten integers that the script packs with
        // '>10i', in the same order.
        SAdjustmentColorBalance balance{0, {10, -20, 30}, {0, 0, 5}, {-100, 100, 1}};
        info->SetSettings(balance);
        break;
    }
    case 7: info->SetSettings(SAdjustmentPosterize{4}); break;
    case 8: info->SetSettings(SAdjustmentThreshold{200}); break;
    default: break;
    }
    return info;
}

TEST_F(AdjustmentLayerTest, StoredFormsMatchHandWrittenBytes) {
    const auto lines = testkit::RunPython(kFormsScript, {});
    // Same order as the forms list in the script, since the two are matched by index. Kind 9 is
    // left out because its body holds a serialized gradation, which has its own round-trip test.
    const int32_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12};
    // This has to stop the test on a mismatch, because the loop below runs over the lines and
    // indexes kinds with the same counter.
    ASSERT_EQ(std::size(kinds), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const int32_t kind = kinds[i];
        const auto want = FromHex(lines[i]);
        const auto written = WriteFilterLayerInfo(MadeRecord(kind));
        ASSERT_TRUE(written) << "kind " << kind;
        EXPECT_EQ(want, BytesOf(*written)) << "kind " << kind;
        // The hand-written form reads back to a record that writes the same bytes.
        const auto read = ReadFilterLayerInfo(DataOf(want));
        ASSERT_TRUE(read) << "kind " << kind;
        EXPECT_EQ(kind, read->kind);
        const auto again = WriteFilterLayerInfo(read);
        ASSERT_TRUE(again) << "kind " << kind;
        EXPECT_EQ(want, BytesOf(*again)) << "kind " << kind;
    }
    // Whatever the point counts, the bodies keep every slot.
    EXPECT_EQ(8u + 320u, FromHex(lines[1]).size());
    // Each of the 32 curves takes 2 bytes for its count and 32 points of 4 bytes, so 32 * 130 =
    // 4160, plus 8 for kind and length. The levels above take 32 * 10 = 320.
    EXPECT_EQ(8u + 4160u, FromHex(lines[2]).size());
}

TEST_F(AdjustmentLayerTest, GradientMapFormRoundTrips) {
    auto info = CreateFilterLayerInfo(9);
    SAdjustmentGradientMap map;
    ASSERT_EQ(1, info->GetSettings(map));
    ASSERT_EQ(2, map.gradation->GetNodeCount());
    // The third node makes this gradation differ from the two-node reset one, so the count of 3
    // read back below can't come from a default.
    map.gradation->AddNode(0.25)->color = ZTRGBColor(0xFFFFFFFFu, 0, 0);
    info->SetSettings(map);
    const auto written = WriteFilterLayerInfo(info);
    ASSERT_TRUE(written);
    // The expected bytes use the gradation's own writer, so this test pins down the framing around
    // it: the outer length counts the 4 bytes of the inner length as well as the gradation.
    const auto gradationBytes = BytesOf(*map.gradation->WriteData());
    std::vector<uint8_t> want;
    rendertest::PutU32(want, 9);
    rendertest::PutU32(want, uint32_t(4 + gradationBytes.size()));
    rendertest::PutU32(want, uint32_t(gradationBytes.size()));
    want.insert(want.end(), gradationBytes.begin(), gradationBytes.end());
    EXPECT_EQ(want, BytesOf(*written));
    const auto read = ReadFilterLayerInfo(*written);
    SAdjustmentGradientMap back;
    ASSERT_EQ(1, read->GetSettings(back));
    EXPECT_EQ(3, back.gradation->GetNodeCount());
    EXPECT_EQ(want, BytesOf(*WriteFilterLayerInfo(read)));
}

// The length is passed apart from the body so that a test can declare one that doesn't match. A
// negative length is stored as its unsigned bit pattern, so -8 becomes 0xFFFFFFF8.
std::vector<uint8_t> Form(uint32_t kind, int32_t length, std::vector<uint8_t> body) {
    std::vector<uint8_t> bytes;
    rendertest::PutU32(bytes, kind);
    rendertest::PutU32(bytes, uint32_t(length));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

TEST_F(AdjustmentLayerTest, ShortAndEmptyBodiesReadAsDefaults) {
    const auto threshold = ReadFilterLayerInfo(DataOf(Form(8, 0, {})));
    // Starts at 0 so that the 127 expected below must have come from the record.
    SAdjustmentThreshold t{0};
    ASSERT_EQ(1, threshold->GetSettings(t));
    EXPECT_EQ(127, t.threshold);

    // A single 0 is an empty gradation, not the reset one.
    const auto empty = ReadFilterLayerInfo(DataOf(Form(9, 4, {0, 0, 0, 0})));
    SAdjustmentGradientMap map;
    ASSERT_EQ(1, empty->GetSettings(map));
    ASSERT_TRUE(map.gradation);
    EXPECT_EQ(0, map.gradation->GetNodeCount());
    const auto reset = ReadFilterLayerInfo(DataOf(Form(9, 0, {})));
    ASSERT_EQ(1, reset->GetSettings(map));
    EXPECT_EQ(2, map.gradation->GetNodeCount());

    // A kind without functions still reads and keeps its number, but with no write function there
    // is nothing to store, so writing it gives an empty result. A null record and empty data also
    // give empty results rather than exceptions.
    const auto unknown = ReadFilterLayerInfo(DataOf(Form(13, 4, {1, 2, 3, 4})));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(13, unknown->kind);
    EXPECT_FALSE(unknown->applyFunction || unknown->prepareFunction || unknown->writeFunction ||
                 unknown->readFunction);
    EXPECT_FALSE(WriteFilterLayerInfo(unknown));
    EXPECT_FALSE(WriteFilterLayerInfo(nullptr));
    EXPECT_FALSE(ReadFilterLayerInfo(ZTData()));
}

TEST_F(AdjustmentLayerTest, HostileLengthsThrowEndOfStream) {
    // The first three forms are wrong in the outer length. The last three declare their true body
    // length and pass that check, so the error has to come from reading inside the body: a
    // gradation size that doesn't fit, or 10 bytes where the levels need 320.
    const std::vector<std::vector<uint8_t>> cases = {
        Form(1, -8, {0, 0, 0, 1, 0, 0, 0, 2}),                // negative body length
        Form(1, 9, {0, 0, 0, 1, 0, 0, 0, 2}),                 // longer than the bytes there
        Form(11, 0x7FFFFFFF, {}),                             // kept bodies are checked the same way
        Form(9, 8, {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}),     // gradation count past the end
        Form(9, 8, {0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0}),     // negative gradation count
        Form(2, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),          // levels body cut short
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        try {
            ReadFilterLayerInfo(DataOf(cases[i]));
            // Reached only when the read returns normally. It records a failure and lets the loop
            // go on to the remaining cases.
            ADD_FAILURE() << "case " << i << " read";
        } catch (const ZTException& e) {
            EXPECT_EQ(1, e.GetCode()) << "case " << i;
        }
    }
}

TEST_F(AdjustmentLayerTest, KindsWithoutLayoutKeepTheirBodies) {
    // A record read from a stored form writes its body back unchanged; a new one writes its kind alone.
    const auto stored = Form(11, 5, {9, 8, 7, 6, 5});
    const auto read = ReadFilterLayerInfo(DataOf(stored));
    SAdjustmentGrayscale grayscale;
    EXPECT_EQ(1, read->GetSettings(grayscale));
    EXPECT_EQ(stored, BytesOf(*WriteFilterLayerInfo(read)));
    EXPECT_EQ(stored, BytesOf(*WriteFilterLayerInfo(CloneFilterLayerInfo(read))));
    EXPECT_EQ(Form(12, 0, {}), BytesOf(*WriteFilterLayerInfo(CreateFilterLayerInfo(12))));
    SAdjustmentBinaryTrace trace;
    // Set to 1 beforehand so that the 0 checked below proves GetSettings overwrote it.
    trace.keepTransparency = 1;
    EXPECT_EQ(1, CreateFilterLayerInfo(12)->GetSettings(trace));
    EXPECT_EQ(0, trace.keepTransparency);
    EXPECT_TRUE(trace.channels.empty());
}

TEST_F(AdjustmentLayerTest, CloneCopiesSettingsAndOwnsItsGradation) {
    const auto source = MadeRecord(4);
    const auto copy = CloneFilterLayerInfo(source);
    SAdjustmentHSV hsv;
    ASSERT_EQ(1, copy->GetSettings(hsv));
    EXPECT_EQ(-45, hsv.hue);
    EXPECT_FALSE(CloneFilterLayerInfo(nullptr));

    const auto map = CreateFilterLayerInfo(9);
    const auto mapCopy = CloneFilterLayerInfo(map);
    SAdjustmentGradientMap a, b;
    ASSERT_EQ(1, map->GetSettings(a));
    ASSERT_EQ(1, mapCopy->GetSettings(b));
    // The edit goes into the copy's settings only. Reading position 0 from the original and 1234
    // from the copy then shows that the two records don't share one gradation object.
    b.gradation->GetNode(0)->position = 1234;
    mapCopy->SetSettings(b);
    SAdjustmentGradientMap again;
    map->GetSettings(again);
    EXPECT_EQ(0, again.gradation->GetNode(0)->position);
    mapCopy->GetSettings(again);
    EXPECT_EQ(1234, again.gradation->GetNode(0)->position);
    // A record of another type under the key counts as missing.
    const auto mixed = CreateFilterLayerInfo(1, source.get());
    // The source record holds the HSV settings of kind 4, which don't fit kind 1. Starting from 5
    // shows that the default brightness of 0 was really written over it.
    SAdjustmentBrightnessAndContrast bc{5, 5};
    ASSERT_EQ(1, mixed->GetSettings(bc));
    EXPECT_EQ(0, bc.brightness);
}

// Two colour images 300 x 260 (blocks cut at both edges): a random source with a quarter of its alpha 0,
// a destination of one colour.
struct Images {
    std::shared_ptr<ZTVOffscreen> source = rendertest::MakeImage(300, 260, 1, 33);
    std::shared_ptr<ZTVOffscreen> destination;
    explicit Images(int32_t destinationBytes = 1) : destination(rendertest::MakeImage(300, 260, destinationBytes, 33)) {
        // The fixed seed gives each Images the same source pixels. Tests rely on this when they
        // describe one instance to Python and apply to another, or compare a narrow destination
        // with a wide one.
        std::mt19937 random(11);
        ZTVOffscreenAccessor s(source.get()), d(destination.get());
        const SRect all{0, 0, 300, 260};
        EXPECT_EQ(1, s.Lock(1, all));
        EXPECT_EQ(1, d.Lock(1, all));
        for (int32_t y = 0; y < 260; ++y)
            for (int32_t x = 0; x < 300; ++x) {
                // Setting the low bit keeps a visible alpha from ever being 0, so alpha 0 comes
                // only from the one-in-four branch.
                const uint32_t alpha = random() % 4 ? (random() | 1) & 255 : 0;
                if (s.PixelAddress(x, y)) s.SetPixel(alpha, random() & 255, random() & 255, random() & 255);
                // Multiplying by 257 repeats a byte in both halves of a two-byte channel: 0x5A
                // becomes 0x5A5A.
                const uint32_t scale = destinationBytes == 2 ? 257 : 1;
                if (d.PixelAddress(x, y)) d.SetPixel(0x44 * scale, 0x5A * scale, 0x5A * scale, 0x5A * scale);
            }
    }
    // Apply over every block; false when any block fails.
    bool Apply(ZTFilterLayerInfo& info) {
        ZTVBlockGetter blocks(source.get(), SRect{0, 0, 300, 260}, 1);
        SRect block;
        bool all = true;
        while (blocks.NextBlock(block)) {
            ZTVOffscreenAccessor s(source.get()), d(destination.get());
            if (s.Lock(0, block) != 1 || d.Lock(1, block) != 1) return false;
            // The call stands to the left of && so that it still runs for later blocks after one
            // has failed. With the operands swapped, the first false would skip them.
            all = info.applyFunction(info, d, block, s) && all;
        }
        return all;
    }
};

// Writes a triple for each pixel, hidden ones included, row by row. The value for channel k of
// pixel (x, y) is therefore number (y * 300 + x) * 3 + k, which the comparison depends on.
std::string SourceLine(ZTVOffscreen& image) {
    std::ostringstream out;
    for (int32_t y = 0; y < 260; ++y)
        for (int32_t x = 0; x < 300; ++x) {
            const auto p = rendertest::ReadPixel(image, x, y);
            out << p.c[0] << ' ' << p.c[1] << ' ' << p.c[2] << ' ';
        }
    return out.str();
}

const char* const kApplyOracle = R"(
import sys
import numpy as np
W = (0.298912, 0.586611, 0.114478)
for line in sys.stdin:
    f = line.split()
    kind, a = f[0], np.array([int(x) for x in f[1:]], dtype=np.float64).reshape(-1, 3)
    b, g, r = a[:, 0], a[:, 1], a[:, 2]
    y = np.clip((W[0] * r + W[1] * g + W[2] * b) / 255, 0.0, 1.0)
    if kind == 'invert': out = np.stack([255 - b, 255 - g, 255 - r], axis=1)
    elif kind == 'threshold':
        w = np.where(np.trunc(y * 255) >= 200, 255, 0); out = np.stack([w, w, w], axis=1)
    elif kind == 'gray':
        v = np.trunc(y * 255 + 0.50000001); out = np.stack([v, v, v], axis=1)
    print(' '.join(str(int(x)) for x in out.ravel()))
)";

TEST_F(AdjustmentLayerTest, ApplyOverBlocksMatchesModels) {
    struct Case {
        int32_t kind;
        const char* model;  // numpy model; empty: the stored tables looked up per channel
    };
    // Cases with an empty model take their expected values from the tables that preparing stored.
    // They check the lookup and the block walk, not whether the tables themselves are right.
    const Case cases[] = {{1, ""}, {2, ""}, {3, ""}, {5, ""}, {7, ""}, {6, "invert"}, {8, "threshold"},
                          {11, "gray"}};
    std::vector<std::string> lines;
    std::string sourceLine;
    {
        Images images;
        sourceLine = SourceLine(*images.source);
    }
    for (const auto& c : cases)
        if (*c.model) lines.push_back(std::string(c.model) + ' ' + sourceLine);
    const auto answers = testkit::RunPython(kApplyOracle, lines);
    ASSERT_EQ(lines.size(), answers.size());
    // Counts answers apart from cases, because only the cases with a model sent a line to Python.
    size_t answer = 0;
    for (const auto& c : cases) {
        Images images;
        auto info = MadeRecord(c.kind);
        PrepareFilterLayerInfo(info);
        ASSERT_TRUE(images.Apply(*info)) << "kind " << c.kind;
        std::vector<uint32_t> want;
        if (*c.model) {
            std::istringstream in(answers[answer++]);
            for (uint32_t v; in >> v;) want.push_back(v);
        } else {
            ZTLookupTable single;
            std::vector<ZTLookupTable> list;
            const bool isSingle = GetLookupTableValue(*info->settingsVault, AdjustmentTableKey, single) == 1;
            ASSERT_TRUE(isSingle || GetLookupTableListValue(*info->settingsVault, AdjustmentTableListKey, list) == 1);
            std::istringstream in(sourceLine);
            // The list is indexed backwards against the channel order of the source line: values
            // 0, 1 and 2 of a triple use list[2], list[1] and list[0].
            for (uint32_t i = 0, v; in >> v; ++i)
                want.push_back(isSingle ? single.Get8()[v] : list[2 - i % 3].Get8()[v]);
        }
        ASSERT_EQ(size_t(300 * 260 * 3), want.size());
        int32_t wrong = 0;
        for (int32_t y = 0; y < 260; ++y)
            for (int32_t x = 0; x < 300; ++x) {
                const auto s = rendertest::ReadPixel(*images.source, x, y);
                const auto d = rendertest::ReadPixel(*images.destination, x, y);
                EXPECT_EQ(0x44u, d.alpha);
                const size_t at = size_t(y * 300 + x) * 3;
                for (int32_t k = 0; k < 3; ++k) {
                    // Pixels with source alpha 0 must keep the starting 0x5A, whatever the model
                    // or table says for them.
                    const uint32_t expected = s.alpha ? want[at + k] : 0x5A;
                    // The counter moves only on a mismatch, and only the first three are printed,
                    // so one broken kind can't flood the log with up to 234000 messages.
                    if (d.c[k] != expected && ++wrong <= 3)
                        ADD_FAILURE() << "kind " << c.kind << " at " << x << ',' << y << " channel " << k << ": "
                                      << d.c[k] << " want " << expected;
                }
            }
        if (wrong) return;
    }
}

TEST_F(AdjustmentLayerTest, ApplyRefusesWhatItCannotDo) {
    // Before any prepare the table kinds have no tables.
    for (int32_t kind : {1, 2, 3, 5, 7, 9}) {
        Images images;
        auto info = CreateFilterLayerInfo(kind);
        EXPECT_FALSE(images.Apply(*info)) << "kind " << kind;
        EXPECT_EQ(0x5Au, rendertest::ReadPixel(*images.destination, 5, 5).c[0]) << "kind " << kind;
    }
    // A destination of two bytes a channel takes what each kind writes at one byte, widened (the texture map
    // changes nothing at either depth).
    for (int32_t kind = 1; kind <= 12; ++kind) {
        Images narrow, wide(2);
        auto info = CreatePreparedFilterLayerInfo(kind);
        // The two results are compared with each other rather than required to be true, so a kind
        // that declines at both depths still passes.
        EXPECT_EQ(narrow.Apply(*info), wide.Apply(*info)) << "kind " << kind;
        int32_t wrong = 0;
        // Steps of 3 and 7 sample 87 rows of 43 pixels, which keeps twelve kinds at two depths
        // affordable.
        for (int32_t y = 0; y < 260; y += 3)
            for (int32_t x = 0; x < 300; x += 7) {
                const auto one = rendertest::ReadPixel(*narrow.destination, x, y);
                const auto two = rendertest::ReadPixel(*wide.destination, x, y);
                for (int32_t k = 0; k < 3; ++k) wrong += two.c[k] != one.c[k] * 257u;
                wrong += two.alpha != one.alpha * 257u;
            }
        EXPECT_EQ(wrong, 0) << "kind " << kind;
    }
    // A gradient map without a gradation keeps the tables it had.
    auto map = CreatePreparedFilterLayerInfo(9);
    std::vector<ZTLookupTable> tables;
    ASSERT_EQ(1, GetLookupTableListValue(*map->settingsVault, AdjustmentTableListKey, tables));
    const uint8_t before = tables[0].Get8()[100];
    map->SetSettings(SAdjustmentGradientMap{});
    PrepareFilterLayerInfo(map);
    ASSERT_EQ(1, GetLookupTableListValue(*map->settingsVault, AdjustmentTableListKey, tables));
    EXPECT_EQ(before, tables[0].Get8()[100]);
    // A record never stored still applies, through the identity table.
    auto plain = std::make_shared<ZTFilterLayerInfo>();
    plain->kind = 1;
    SetUpAdjustmentBrightnessAndContrast(*plain, nullptr);
    // Erasing comes after the set-up and before the prepare, so that the prepare finds no settings
    // under the key.
    plain->settingsVault->EraseDirect(AdjustmentSettingsKey);
    PrepareFilterLayerInfo(plain);
    Images images;
    ASSERT_TRUE(images.Apply(*plain));
    for (int32_t x = 0; x < 20; ++x) {
        const auto s = rendertest::ReadPixel(*images.source, x, 9);
        const auto d = rendertest::ReadPixel(*images.destination, x, 9);
        EXPECT_EQ(s.alpha ? s.c[1] : 0x5Au, d.c[1]) << x;
    }
}

TEST_F(AdjustmentLayerTest, BlockWithoutSourceDataStopsTheWalk) {
    Images images;
    // Kind 6 applies successfully to written blocks in the model test, so a false result here
    // points to the empty source.
    auto info = CreatePreparedFilterLayerInfo(6);
    auto blank = rendertest::MakeImage(300, 260, 1, 33);
    ZTVOffscreenAccessor s(blank.get()), d(images.destination.get());
    const SRect block{0, 0, 256, 256};
    ASSERT_EQ(1, s.Lock(0, block));
    ASSERT_EQ(1, d.Lock(1, block));
    // A source block never written holds no data: the walk stops there and writes nothing.
    EXPECT_FALSE(info->applyFunction(*info, d, block, s));
    d.Unlock();
    EXPECT_EQ(0x5Au, rendertest::ReadPixel(*images.destination, 10, 10).c[0]);
}

} // namespace

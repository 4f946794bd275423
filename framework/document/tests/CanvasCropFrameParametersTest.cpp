// The crop frame's canvas columns and layer record written to project files, read by the sqlite3 tool and
// Python's struct, and opened again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/foundation/ZTException.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;
using testkit::Sqlite3;

namespace {

// Writes two upper-case digits for each byte, high half first, the same form as Python's
// hex().upper(), so the two texts can be compared directly. Empty data gives an empty string.
std::string Hex(const ZTData& data) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string out;
    for (int32_t i = 0; i < data.GetSize(); ++i) {
        out += kDigits[data.GetBytes()[i] >> 4];
        out += kDigits[data.GetBytes()[i] & 15];
    }
    return out;
}

// The reverse of Hex: "B8" becomes the byte 184. The loop condition needs a full pair, so an odd
// last digit is dropped, and std::stoi throws when a pair does not begin with a hex digit.
ZTData FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return ZTData(bytes.data(), int32_t(bytes.size()));
}

// Every field a value of its own, every length a unit of its own.
std::shared_ptr<ZTCropFrame> SampleFrame() {
    // The argument is the frame's own unit, which the canvas row stores as CropFrameUnitKind.
    auto frame = std::make_shared<ZTCropFrame>(2);
    // In decimal this is 69653, the number the sqlite3 query and Python's output show.
    frame->SetOptionFlags(0x11015);
    SCropFrameSettings s;
    // The pointers stand in the order in which the layer record stores the lengths, so an index
    // here is also a position in the record.
    SLength* all[] = {&s.width,       &s.height,       &s.ditch,          &s.innerWidth,      &s.innerHeight,
                      &s.innerOffsetX, &s.innerOffsetY, &s.cropOffsetX,    &s.cropOffsetY,     &s.safeMarginLeft,
                      &s.safeMarginTop, &s.safeMarginRight, &s.safeMarginBottom};
    // Index 0 gives 1.5 with unit 0 and index 12 gives 124.5 with unit 3, since the units wrap
    // after 8. All the values are exact in binary, so they can be compared without a tolerance.
    for (int32_t i = 0; i < 13; ++i) *all[i] = SLength{1.5 + i * 10.25, i % 9};
    // Replaces the 73.25 with unit 7 that the loop gave this field. The column tests look for 2.5,
    // a value that an integer could not hold.
    s.cropOffsetX = SLength{2.5, 2};
    frame->SetSettings(s);
    // Unit 3 differs from the frame's unit 2, which shows whether a reader restored the length's
    // own unit or used the frame's.
    frame->SetMergeDitch(6.125, 3);
    frame->SetInnerOffsetBasePosition(7);
    // A negative number shows that the sign survives both ways of storing it.
    frame->SetDesignationType(-2);
    return frame;
}

// The order of the arguments matters when sameUnits is false: the units of a are then ignored, and
// each length of b must carry b's own frame unit. The unit of the merge ditch is not compared in
// either mode, so callers check it themselves.
void ExpectSameFrame(const ZTCropFrame& a, const ZTCropFrame& b, bool sameUnits) {
    EXPECT_EQ(a.GetOptionFlags(), b.GetOptionFlags());
    EXPECT_EQ(a.GetUnit(), b.GetUnit());
    EXPECT_EQ(a.GetInnerOffsetBasePosition(), b.GetInnerOffsetBasePosition());
    EXPECT_EQ(a.GetDesignationType(), b.GetDesignationType());
    EXPECT_EQ(a.GetMergeDitch().value, b.GetMergeDitch().value);
    const SCropFrameSettings &x = a.GetSettings(), &y = b.GetSettings();
    // This list and the next must keep the same order, because they are compared index by index
    // and a failure prints only the index.
    const SLength* xs[] = {&x.width, &x.height, &x.ditch, &x.innerWidth, &x.innerHeight, &x.innerOffsetX, &x.innerOffsetY,
                           &x.cropOffsetX, &x.cropOffsetY, &x.safeMarginLeft, &x.safeMarginTop, &x.safeMarginRight,
                           &x.safeMarginBottom};
    const SLength* ys[] = {&y.width, &y.height, &y.ditch, &y.innerWidth, &y.innerHeight, &y.innerOffsetX, &y.innerOffsetY,
                           &y.cropOffsetX, &y.cropOffsetY, &y.safeMarginLeft, &y.safeMarginTop, &y.safeMarginRight,
                           &y.safeMarginBottom};
    for (int32_t i = 0; i < 13; ++i) {
        EXPECT_EQ(xs[i]->value, ys[i]->value) << i;
        if (sameUnits) EXPECT_EQ(xs[i]->unit, ys[i]->unit) << i;
        else EXPECT_EQ(ys[i]->unit, b.GetUnit()) << i;
    }
}

class CanvasCropFrameParametersTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        RegisterFrameLineUtility();
    }
    // Reads or changes the file through the sqlite3 tool, outside the project code. Columns come
    // back parted by '|' and each row ends with a newline.
    std::string Ask(const std::string& sql) { return Sqlite3(file.host, sql); }
    // Stores equal but separate sample frames on the canvas and on layer A, which are saved in
    // different forms: a column for each value on the canvas, one binary record on the layer.
    // Layer B gets no frame and shows how an absent one is stored.
    void WriteSample() {
        Project project;
        auto canvas = NewCanvas(project, 300, 200);
        auto layer = AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "A");
        AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "B");
        canvas->SetParameter(CanvasParam::kCropFrame, SampleFrame());
        // The shown flag is a parameter apart from the frame, so it has to be set, and later
        // removed, by itself.
        canvas->SetParameterUInt(CanvasParam::kCropFrameShow, 1);
        layer->SetParameter(LayerParam::kCropFrame, SampleFrame());
        SaveCanvas(file, project, canvas);
    }
    // Index 0 is layer A and index 1 is layer B, in the order they were added.
    std::shared_ptr<ZTLayer> Layer(const std::shared_ptr<ZTCanvas>& canvas, int32_t index) {
        return canvas->GetLayerManager()->GetRoot()->GetChildAt(index);
    }

    DBFile file = FileInRoot("frame.clip");
};

} // namespace

TEST_F(CanvasCropFrameParametersTest, ColumnsAndEveryValueRoundTrip) {
    WriteSample();
    // Optional columns join the table on their first write, in writing order, typed by the value written.
    EXPECT_EQ(Ask("SELECT group_concat(name || ':' || type, ' ') FROM pragma_table_info('Canvas') WHERE name LIKE "
                  "'CropFrame%';\n"),
              "CropFrameOptionFlag:INTEGER CropFrameUnitKind:INTEGER CropFrameWidth:REAL CropFrameHeight:REAL "
              "CropFrameDitch:REAL CropFrameInnerWidth:REAL CropFrameInnerHeight:REAL CropFrameInnerOffsetX:REAL "
              "CropFrameInnerOffsetY:REAL CropFrameMergeDitch:REAL CropFrameCropOffsetX:REAL CropFrameCropOffsetY:REAL "
              "CropFrameSafeMarginLeft:REAL CropFrameSafeMarginTop:REAL CropFrameSafeMarginRight:REAL "
              "CropFrameSafeMarginBottom:REAL CropFrameInnerOffsetBasePosition:INTEGER CropFrameDesignationType:INTEGER "
              "CropFrameShow:INTEGER\n");
    EXPECT_EQ(Ask("SELECT type FROM pragma_table_info('Layer') WHERE name = 'CropFrame';\n"), "BLOB\n");
    // A half crop offset stays a real number in its INTEGER column.
    EXPECT_EQ(Ask("SELECT typeof(CropFrameCropOffsetX), CropFrameCropOffsetX, CropFrameOptionFlag, CropFrameUnitKind, "
                  "CropFrameMergeDitch, CropFrameShow, CropFrameDesignationType FROM Canvas;\n"),
              "real|2.5|69653|2|6.125|1|-2\n");
    // The record holds 28 bytes of leading fields (4+4+4+8+4+4) and 13 lengths of 12 bytes each, a
    // 4-byte unit and an 8-byte value: 28 + 156 = 184.
    EXPECT_EQ(Ask("SELECT length(CropFrame) FROM Layer WHERE LayerName = 'A';\n"), "184\n");
    EXPECT_EQ(Ask("SELECT CropFrame IS NULL FROM Layer WHERE LayerName = 'B';\n"), "1\n");

    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto frame = GetCanvasCropFrame(opened.canvas);
    ASSERT_TRUE(frame);
    EXPECT_EQ(IsCanvasCropFrameShown(opened.canvas), 1u);
    // The canvas row keeps one unit: every length comes back in the frame's.
    ExpectSameFrame(*SampleFrame(), *frame, false);
    // Written with unit 3, the merge ditch comes back with the frame's unit 2. Its number is still
    // 6.125, so the value is not converted.
    EXPECT_EQ(frame->GetMergeDitch().unit, 2);
    std::shared_ptr<ZTCropFrame> layerFrame;
    ASSERT_TRUE(Layer(opened.canvas, 0)->GetParameter(LayerParam::kCropFrame, layerFrame));
    ExpectSameFrame(*SampleFrame(), *layerFrame, true);
    // The layer record stores a unit beside each length, so the 3 survives here.
    EXPECT_EQ(layerFrame->GetMergeDitch().unit, 3);
    EXPECT_FALSE(Layer(opened.canvas, 1)->HasParameter(LayerParam::kCropFrame));
}

// Checks the record in both directions: Python packs our fields and unpacks our bytes, then packs
// a frame of its own for our reader. A mistake made alike in our writer and reader would pass a
// plain round trip but not this.
TEST_F(CanvasCropFrameParametersTest, TheLayerRecordAgainstPythonStruct) {
    const auto frame = SampleFrame();
    const std::string ours = Hex(*WriteCropFrameRecord(*frame));
    // Python writes the same fields in the same order, and reads ours back.
    std::ostringstream fields;
    // Seventeen significant digits are enough for a double to pass through text unchanged.
    fields.precision(17);
    const SCropFrameSettings& s = frame->GetSettings();
    // The order must match the leading part of the format, 'iIidii': unit, flags, merge unit,
    // merge value, base position, designation type.
    fields << frame->GetUnit() << ' ' << frame->GetOptionFlags() << ' ' << frame->GetMergeDitch().unit << ' '
           << frame->GetMergeDitch().value << ' ' << frame->GetInnerOffsetBasePosition() << ' '
           << frame->GetDesignationType();
    for (const SLength* l : {&s.width, &s.height, &s.ditch, &s.innerWidth, &s.innerHeight, &s.innerOffsetX,
                             &s.innerOffsetY, &s.cropOffsetX, &s.cropOffsetY, &s.safeMarginLeft, &s.safeMarginTop,
                             &s.safeMarginRight, &s.safeMarginBottom})
        fields << ' ' << l->unit << ' ' << l->value;
    // The '>' in the format means big-endian and also turns padding off; with native alignment the
    // doubles would be moved to other offsets and the size would not be 184. The script takes the
    // fields from its first input line and our hex from the second, and prints three lines.
    const char* const script = R"(
import struct, sys
fmt = '>iIidii' + 'id' * 13
lines = sys.stdin.read().split('\n')
f = lines[0].split()
values = [int(f[0]), int(f[1]), int(f[2]), float(f[3]), int(f[4]), int(f[5])]
for i in range(13):
    values += [int(f[6 + 2 * i]), float(f[7 + 2 * i])]
print(struct.calcsize(fmt), struct.pack(fmt, *values).hex().upper())
back = struct.unpack(fmt, bytes.fromhex(lines[1]))
print(' '.join(repr(v) for v in back))
# A frame of Python's own for our reader.
mine = [0, 0x10, 5, -1.25, 2, 3] + sum([[i % 9, i * -0.5] for i in range(13)], [])
print(struct.pack(fmt, *mine).hex().upper())
)";
    const auto answers = testkit::RunPython(script, {fields.str(), ours});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], "184 " + ours);
    std::ostringstream expected;
    expected << frame->GetUnit() << ' ' << frame->GetOptionFlags() << ' ' << frame->GetMergeDitch().unit << ' '
             << "6.125 7 -2";
    // Only the six leading values are compared as text. Further on the two languages print whole
    // doubles differently, such as 22 here and 22.0 in Python, and the byte comparison above
    // already covers those fields.
    EXPECT_EQ(answers[1].substr(0, expected.str().size()), expected.str());
    auto theirs = ReadCropFrameRecord(FromHex(answers[2]));
    EXPECT_EQ(theirs->GetOptionFlags(), 0x10u);
    EXPECT_EQ(theirs->GetMergeDitch().unit, 5);
    EXPECT_EQ(theirs->GetMergeDitch().value, -1.25);
    EXPECT_EQ(theirs->GetInnerOffsetBasePosition(), 2);
    EXPECT_EQ(theirs->GetDesignationType(), 3);
    // The last length has index 12, so its value is 12 * -0.5 = -6.0 and its unit 12 % 9 = 3. The
    // crop offset X below has index 7 and so unit 7.
    EXPECT_EQ(theirs->GetSettings().safeMarginBottom.value, -6.0);
    EXPECT_EQ(theirs->GetSettings().safeMarginBottom.unit, 3);
    EXPECT_EQ(theirs->GetSettings().cropOffsetX.unit, 7);
    // Round trip of ours exactly.
    ExpectSameFrame(*frame, *ReadCropFrameRecord(FromHex(ours)), true);
    // One byte short: refused.
    EXPECT_THROW(ReadCropFrameRecord(FromHex(ours.substr(0, ours.size() - 2))), ZTDBException);
}

TEST_F(CanvasCropFrameParametersTest, AShortLayerRecordFailsTheOpenAndLeavesTheFile) {
    WriteSample();
    // On a blob, substr counts bytes. The first 100 are the 28 leading bytes and six whole
    // lengths, so the record ends between two fields and only its length gives the damage away.
    Ask("UPDATE Layer SET CropFrame = substr(CropFrame, 1, 100) WHERE LayerName = 'A';\n");
    // Opens the file anew on each call and reads it in binary mode, so the two results can be
    // compared byte for byte.
    const auto read = [&] {
        std::ifstream in(file.host, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Taken after the tool's edit, so a later difference can only come from the attempt to open
    // the file.
    const std::string before = read();
    bool refused = false;
    try {
        OpenedProject opened(file, 3);
        // A refusal may show as a missing canvas or as a ZTDBException that names the crop frame.
        // An exception of that type with another message leaves the flag false and fails the test.
        refused = !opened.canvas;
    } catch (const ZTDBException& e) {
        refused = std::strstr(e.what(), "crop frame") != nullptr;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(read(), before);
}

TEST_F(CanvasCropFrameParametersTest, RemovedFrameWritesNullsAndReadsBackAbsent) {
    WriteSample();
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        opened.canvas->RemoveParameter(CanvasParam::kCropFrame);
        opened.canvas->RemoveParameter(CanvasParam::kCropFrameShow);
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    // The columns stay after the removal: 18 for the frame and one for the shown flag.
    EXPECT_EQ(Ask("SELECT count(*) FROM pragma_table_info('Canvas') WHERE name LIKE 'CropFrame%';\n"), "19\n");
    // The loop builds one long AND, which gives 1 only if every listed column is null; a single
    // leftover value turns the answer into 0.
    std::string nulls = "SELECT 1";
    for (const char* column :
         {"CropFrameOptionFlag", "CropFrameUnitKind", "CropFrameWidth", "CropFrameHeight", "CropFrameDitch",
          "CropFrameInnerWidth", "CropFrameInnerHeight", "CropFrameInnerOffsetX", "CropFrameInnerOffsetY",
          "CropFrameMergeDitch", "CropFrameShow", "CropFrameCropOffsetX", "CropFrameCropOffsetY",
          "CropFrameSafeMarginLeft", "CropFrameSafeMarginTop", "CropFrameSafeMarginRight", "CropFrameSafeMarginBottom",
          "CropFrameInnerOffsetBasePosition", "CropFrameDesignationType"})
        nulls += std::string(" AND ") + column + " IS NULL";
    EXPECT_EQ(Ask(nulls + " FROM Canvas;\n"), "1\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    EXPECT_FALSE(GetCanvasCropFrame(opened.canvas));
    // With the flag absent the helper answers 0, so the HasParameter check below is needed to tell
    // absent from a stored 0.
    EXPECT_EQ(IsCanvasCropFrameShown(opened.canvas), 0u);
    EXPECT_FALSE(opened.canvas->HasParameter(CanvasParam::kCropFrameShow));
}

// A duplicated canvas gets its own frame object with equal values, while its layers point to the
// same frame object as the originals. Changing a layer's frame in place would therefore show in
// both canvases.
TEST_F(CanvasCropFrameParametersTest, CopiesShareOnLayersAndOwnOnCanvases) {
    WriteSample();
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto copy = ZTCanvas::Duplicate(opened.canvas, opened.project->root, false);
    ASSERT_NE(GetCanvasCropFrame(copy), nullptr);
    EXPECT_NE(GetCanvasCropFrame(copy), GetCanvasCropFrame(opened.canvas));
    // Units can be compared strictly here, although the frame was read from the canvas row,
    // because both sides are in memory and the copy keeps them.
    ExpectSameFrame(*GetCanvasCropFrame(opened.canvas), *GetCanvasCropFrame(copy), true);
    EXPECT_EQ(IsCanvasCropFrameShown(copy), 1u);
    std::shared_ptr<ZTCropFrame> a, b;
    ASSERT_TRUE(Layer(opened.canvas, 0)->GetParameter(LayerParam::kCropFrame, a));
    ASSERT_TRUE(Layer(copy, 0)->GetParameter(LayerParam::kCropFrame, b));
    EXPECT_EQ(a, b);
}

TEST_F(CanvasCropFrameParametersTest, SetCropFrameComposesFlagsAndUnits) {
    Project project;
    auto canvas = NewCanvas(project, 300, 200);
    EXPECT_EQ(IsCanvasCropFrameShown(canvas), 0u);
    // A null canvas is accepted and gives no frame.
    EXPECT_FALSE(GetCanvasCropFrame(nullptr));
    // The first four fields are inputs and the rest are what the stored frame must show. The flags
    // add up from 0x1 for spread, 0x2 for finished 0 or 0x4 for finished 1, and 0x10 when spread
    // and merge are both set: the third case gives 0x1 + 0x2 + 0x10 = 0x13.
    struct Case {
        uint32_t spread;
        int32_t unit, finished, merge;
        uint32_t flags;
        int32_t frameUnit;
        double width, merged;
    } cases[] = {
        {0, 9, 0, 0, 0x2, 0, 100, 0},               // an unknown unit is pixels
        {0, 0, 1, 1, 0x4, 0, 100, 12},              // no spread: no merge flag, the bleed is kept
        {1, 0, 0, 1, 0x13, 0, 100, 12},
        {1, 0, 1, 0, 0x5, 0, 100, 0},               // merge 0: no merge bleed, no 0x10
        {0, 2, 0, 0, 0x2, 0, 100 / 25.4 * 72, 0},  // millimetres converted to the canvas's pixels
    };
    for (const Case& c : cases) {
        // All cases use the same canvas, so each call must replace the frame of the case before
        // it, flags included. The final 12 is the merge bleed, which comes back as 0 when merge is
        // 0.
        SetCanvasCropFrame(canvas, c.spread, c.unit, 100, 150, 3, 80, 120, 1, 2, c.finished, c.merge, 12);
        auto frame = GetCanvasCropFrame(canvas);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetOptionFlags(), c.flags) << c.unit << ' ' << c.merge;
        EXPECT_EQ(frame->GetUnit(), c.frameUnit);
        // The tolerance is for the millimetre case, where 100 / 25.4 * 72 is about 283.46 and has
        // no exact binary form.
        EXPECT_NEAR(frame->GetSettings().width.value, c.width, 1e-9);
        EXPECT_NEAR(frame->GetMergeDitch().value, c.merged, 1e-9);
        EXPECT_EQ(frame->GetSettings().cropOffsetX.value, 0.0);
        EXPECT_EQ(IsCanvasCropFrameShown(canvas), 1u);
    }
}

TEST_F(CanvasCropFrameParametersTest, AHalfCropOffsetSurvivesAnIntegerColumn) {
    {
        Project project;
        auto canvas = NewCanvas(project, 300, 200);
        // Saved without a frame, so the table has no crop frame columns yet and the ALTER TABLE
        // below can add one without a name clash.
        SaveCanvas(file, project, canvas);
    }
    // A file whose offset column has the declared INTEGER type.
    Ask("ALTER TABLE Canvas ADD COLUMN CropFrameCropOffsetX INTEGER;\n");
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        opened.canvas->SetParameter(CanvasParam::kCropFrame, SampleFrame());
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    // The type is still INTEGER after the save, so the writer used the column it found and did not
    // make a new one.
    EXPECT_EQ(Ask("SELECT type FROM pragma_table_info('Canvas') WHERE name = 'CropFrameCropOffsetX';\n"), "INTEGER\n");
    // SQLite turns a real into an integer in such a column only when nothing is lost: 2.0 would be
    // stored as 2, while 2.5 stays real.
    EXPECT_EQ(Ask("SELECT typeof(CropFrameCropOffsetX), CropFrameCropOffsetX FROM Canvas;\n"), "real|2.5\n");
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    auto frame = GetCanvasCropFrame(opened.canvas);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetSettings().cropOffsetX.value, 2.5);
}

// The "VectorData" value against an independent reader and writer in Python (struct, written from the
// record tables), round trips of every object and point kind, and damaged values refused with code 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTVectorData.h"
#include "framework/document/vector/ZTVectorDataReader.h"
#include "framework/document/vector/ZTVectorDataWriter.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "testkit/PythonOracle.h"

using namespace vectortest;

namespace {

// The stream is copied whole, so the script reaches Python unchanged. A file that cannot be opened
// shows up here only as an empty string, not as an error of its own.
std::string Oracle() {
    std::ifstream in(std::string(QV_DOCUMENT_TESTS_DIR) + "/vector_data_model.py");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Values are compared as hex text, so a mismatch prints the differing bytes and the same form can
// be sent to Python on one line.
std::string HexOf(const ZTData& d) { return testkit::Hex(d.GetBytes(), size_t(d.GetSize())); }

// Kind data lengths and record sizes from the record tables.
int32_t KindLength(int32_t list, const ZTVectorObject& o) {
    // A stroke's 16 bytes are a 4-byte value, the 8-byte width and another 4-byte value, which is
    // why the damaged-value test finds the width at 72 + 4 = 76. A ruler has 4 bytes of flags, and
    // 8 more for its two values when bit 0x1000000 is set. The cast in the default branch holds
    // only for a ruler, so list must be the slot that o came from.
    switch (list) {
    case ZTVectorManager::kStroke: return 16;
    case ZTVectorManager::kFill: return 4;
    case ZTVectorManager::kBalloon: return 24;
    default: return (static_cast<const ZTVectorRuler&>(o).rulerFlags & 0x1000000) ? 12 : 4;
    }
}
// The common part takes 88 bytes. Kind 0x20 adds one control point of two doubles (88 + 16 = 104)
// and 0x40 adds two (88 + 32 = 120); kinds 0 and 0x80 add nothing.
int32_t PointRecordSize(uint32_t flags) { return (flags & 0x20) ? 104 : (flags & 0x40) ? 120 : 88; }

// The order must follow the manager's slot numbers: a slot indexes this array to get its name, and
// the position of a name is turned back into a slot.
const char* const kKindNames[] = {"stroke", "fill", "balloon", "ruler"};

// An empty list of the given slot in the manager.
std::shared_ptr<ZTVectorObjectList> EmptyList(ZTVectorManager& m, int32_t list) {
    switch (list) {
    case ZTVectorManager::kStroke: m.CreateStrokeList(); break;
    case ZTVectorManager::kFill: m.CreateFillList(); break;
    case ZTVectorManager::kBalloon: m.CreateBalloonList(); break;
    default: m.CreateRulerList(); break;
    }
    return m.GetList(list);
}

// Each field gets a value that depends on the seed or the point index, so swapped fields or
// objects show up in a comparison. Callers pass a new seed for each object of a set.
void Fill(ZTVectorObject& o, int32_t seed, int32_t points) {
    o.SetBounds(SRect{seed, -seed, seed + 40, 50});
    o.mainColor.SetRGB32(0x10203040u * uint32_t(seed), 7, 0xFFFFFFFFu);
    o.subColor.SetRGB32(1, 2, 3);
    // From seed 5 on this goes above 1 (seed 9 gives 2.25), so a round trip also shows that the
    // stored opacity is not cut to the range 0 to 1.
    o.opacity = 0.25 * seed;
    for (int32_t i = 0; i < points; ++i) {
        ZTVectorCurve* p = o.AppendCurve();
        p->SetRawPosition(1.5 * i + seed, -0.1 * i);
        p->SetRect(SRect{i, i + 1, i + 2, i + 3});
        // The second point also gets the selection bits 0x3000000, which must be gone after a
        // read.
        p->SetFlags(0x13 | (i == 1 ? 0x3000000u : 0u));
        for (int32_t a = 0; a < 7; ++a) p->attributes[a] = 0.125f * float(a + i);
        p->handleLength = 2.5f;
        p->handleDirX = 0.6f;
        p->handleDirY = -0.8f;
        p->carryDistance = 0.75f;
        p->carryA = 11 + i;
        p->carryB = -i;
        // Both control points are set whatever the point kind, so SetControlHandle has to cope
        // with an index that the kind does not store.
        p->SetControlHandle({10.0 * i + 0.5, -3.25}, 0);
        p->SetControlHandle({-1e-7, 123456.789}, 1);
    }
}

// Every list kind with each point kind, a ruler with and without its two values, a selected object.
void FillLists(ZTVectorManager& m) {
    int32_t seed = 1;
    for (uint32_t pointKind : {0u, 0x20u, 0x40u, 0x80u}) {
        // seed is still 1 only in the first pass, because Fill advances it afterwards, so just the
        // stroke of kind 0 starts out selected.
        auto* s = m.NewStroke(pointKind | (seed == 1 ? 0x1000000u : 0u));
        Fill(*s, seed++, 3);
        s->SetWidth(4.5);
        s->SetSeed(0xCAFEBABE);
    }
    // An object without points is a case of its own: its header states 0 for the point record size
    // and for the point kind data offset.
    Fill(*m.NewStroke(0), seed++, 0);
    Fill(*m.NewFill(0x20), seed++, 2);
    auto* b = m.NewBalloon(0x40);
    Fill(*b, seed++, 2);
    b->balloonFlags = 0x310;
    b->SetWidth(3.0);
    auto* r = m.NewRuler(0);
    Fill(*r, seed++, 2);
    r->rulerFlags = 0x1000005;
    r->rulerValueA = -9;
    r->rulerValueB = 17;
    Fill(*m.NewRuler(0x80), seed++, 1);
}

// The manager must already have a stroke list, as the pointer is used unchecked. The list is
// emptied first, so a caller has to write out any object it still needs before the first call. An
// exception of another type is not caught here and fails the whole test.
void ExpectRefused(ZTVectorManager& manager, const uint8_t* bytes, int64_t size, const std::string& what) {
    auto list = manager.GetList(ZTVectorManager::kStroke);
    list->Clear();
    try {
        ReadVectorData(bytes, size, &manager, *list);
        ADD_FAILURE() << what << ": read without complaint";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1) << what;
    }
}

} // namespace

TEST(VectorDataTest, TheWriterMatchesThePythonReaderAndThePythonWriterReadsBack) {
    VectorFile file;
    auto manager = file.Manager(kScratch);
    FillLists(*manager);

    // The four read requests go first and the write requests after them. Answers are matched by
    // position, so answer kSlotCount + i belongs to written[i].
    std::vector<std::string> lines, expected;
    for (int32_t list = 0; list < ZTVectorManager::kSlotCount; ++list) {
        auto objects = manager->GetList(list);
        ASSERT_TRUE(objects);
        lines.push_back(std::string("R ") + kKindNames[list] + " " + HexOf(*WriteVectorData(*objects)));
        std::string want;
        for (const ZTVectorObject* o = objects->GetFirst(); o; o = o->GetNextLink()) {
            const int32_t n = o->GetCurveCount();
            if (!want.empty()) want += " | ";
            // The text starts with the five layout numbers of the header: header length, kind data
            // offset, point record size, point kind data offset and point count. A stroke of kind
            // 0x20 with three points gives "H 88 72 104 88 3", followed by its fields.
            want += "H " + std::to_string(72 + KindLength(list, *o)) + " 72 " +
                    std::to_string(n ? PointRecordSize(o->GetFlags()) : 0) + " " + std::to_string(n ? 88 : 0) + " " +
                    std::to_string(n) + " " + Describe(*o);
        }
        expected.push_back(want);
    }
    // Values the Python writer makes: this writer's offsets, and later writers' longer fixed parts.
    const std::vector<std::pair<std::string, std::string>> written = {
        {"stroke", "72 88 1 0 0 10 10 0 0 0 4294967295 4294967295 4294967295 1 K 0 2 7 P 3 "
                   "0 0 -1 -1 1 1 1 1 1 0 0 1 1 1 0 0 0 0 1 0 "
                   "88 0 87 -1 89 1 0 1 1 0 0 1 1 1 0 0 0 0 1 0 "
                   "176 0 175 -1 177 1 0 1 1 0 0 1 1 1 0 0 0 0 1 0"},
        {"stroke", "80 96 32 0 0 10 10 1 2 3 4 5 6 0.5 K 0 1.25 9 P 2 "
                   "1.5 2.5 0 0 3 3 2 1 1 0 0 1 1 1 3 0.5 0.75 0.25 5 6 7.5 8.5 "
                   "4 5 6 7 8 9 0 1 1 0 0 1 1 1 0 0 0 0 1 0 9.5 -10.5 | "
                   "72 88 64 0 0 1 1 0 0 0 0 0 0 1 K 0 0 0 P 0"},
        {"fill", "80 88 258 0 0 5 5 0 0 0 0 0 0 1 K 0 P 0"},
        {"balloon", "72 100 328 0 0 5 5 0 0 0 0 0 0 1 K 784 0 0 2 3 P 1 "
                    "1 1 0 0 2 2 0 1 1 0 0 1 1 1 0 0 0 0 1 0 1 2 3 4"},
        {"ruler", "72 88 4 0 0 1 1 0 0 0 0 0 0 1 K 16777217 5 -6 P 0 | 76 88 4 0 0 1 1 0 0 0 0 0 0 1 K 1 P 0"},
    };
    // Each record text opens with its two offsets, the kind data and the point kind data. "72 88"
    // is this writer's layout, while "80 96" makes both fixed parts 8 bytes longer, so the reader
    // has to go by the stated offsets and not by constants.
    for (const auto& w : written) lines.push_back("W " + w.first + " " + w.second);
    const auto answers = testkit::RunPython(Oracle(), lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (int32_t list = 0; list < ZTVectorManager::kSlotCount; ++list)
        EXPECT_EQ(answers[size_t(list)], expected[size_t(list)]) << kKindNames[list];

    for (size_t i = 0; i < written.size(); ++i) {
        const auto bytes = testkit::FromHex(answers[ZTVectorManager::kSlotCount + i]);
        // The searched value is a std::string, so the names are compared by their text and not by
        // pointer.
        const int32_t list = int32_t(std::find(std::begin(kKindNames), std::end(kKindNames), written[i].first) -
                                     std::begin(kKindNames));
        auto target = file.Manager(kScratch);
        auto objects = EmptyList(*target, list);
        ReadVectorData(bytes.data(), int64_t(bytes.size()), target.get(), *objects);
        // The reader's view: every field as stored, without the two offsets the record states.
        std::string got, want;
        std::istringstream records(written[i].second);
        for (const ZTVectorObject* o = objects->GetFirst(); o; o = o->GetNextLink()) {
            if (!got.empty()) got += " | ";
            got += Describe(*o);
        }
        // The wanted text is the request with the first two words of each record dropped: "72 88
        // 64 0 0 1 1" becomes "64 0 0 1 1". Spaces around the separator are trimmed because the
        // comparison below is exact.
        for (std::string record; std::getline(records, record, '|');) {
            std::istringstream words(record);
            std::string kdo, pkdo, rest;
            words >> kdo >> pkdo;
            std::getline(words, rest);
            while (!rest.empty() && rest.front() == ' ') rest.erase(rest.begin());
            while (!rest.empty() && rest.back() == ' ') rest.pop_back();
            if (!want.empty()) want += " | ";
            want += rest;
        }
        EXPECT_EQ(got, want) << written[i].second;
        EXPECT_EQ(objects->GetCount(), int32_t(std::count(written[i].second.begin(), written[i].second.end(), '|') + 1));
    }
    // Records at this writer's offsets come back byte for byte.
    const auto first = testkit::FromHex(answers[ZTVectorManager::kSlotCount]);
    // Only a value with the offsets 72 and 88 can come back unchanged, since the writer puts out
    // those two; one stated at 80 and 96 would be rewritten shorter.
    auto again = file.Manager(kPlain);
    auto strokes = EmptyList(*again, ZTVectorManager::kStroke);
    ReadVectorData(first.data(), int64_t(first.size()), again.get(), *strokes);
    EXPECT_EQ(HexOf(*WriteVectorData(*strokes)), answers[ZTVectorManager::kSlotCount]);
    EXPECT_EQ(first.size(), 352u) << "three plain points: 88 + 3 x 88";
}

TEST(VectorDataTest, EveryKindComesBackWithItsFieldsAndWithoutSelection) {
    VectorFile file;
    auto source = file.Manager(kScratch);
    FillLists(*source);
    auto target = file.Manager(kScratch);
    for (int32_t list = 0; list < ZTVectorManager::kSlotCount; ++list) {
        auto from = source->GetList(list);
        auto data = WriteVectorData(*from);
        auto to = EmptyList(*target, list);
        ReadVectorData(*data, target.get(), *to);
        ASSERT_EQ(to->GetCount(), from->GetCount());
        // The two lists are walked in step and only a is tested for the end. The count check above
        // keeps b from running out first.
        for (const ZTVectorObject *a = from->GetFirst(), *b = to->GetFirst(); a; a = a->GetNextLink(), b = b->GetNextLink()) {
            EXPECT_EQ(Describe(*b), Describe(*a));
            // The source has a selected stroke and selected points, yet the texts compare equal,
            // so Describe does not show these bits and they need checks of their own.
            EXPECT_EQ(b->GetFlags() & 0xFF000000u, 0u) << "selection is never stored";
            EXPECT_EQ(b->GetRenderPending(), 0);
            for (const ZTVectorCurve* p = b->GetFirstCurve(); p; p = p->GetNextLink())
                EXPECT_EQ(p->GetSelectionBits(), 0u);
        }
        // Writing the copy again also catches a stored field that Describe leaves out.
        EXPECT_EQ(HexOf(*WriteVectorData(*to)), HexOf(*data));
    }
    // A short handle reads with no direction; an empty value reads as no objects.
    auto* s = source->NewStroke(0);
    // The direction is set to 1 although the length is almost 0, so the 0 found after the read can
    // only come from dropping it.
    s->AppendCurve()->handleLength = 1e-9f;
    s->GetFirstCurve()->handleDirX = 1.0f;
    auto one = target->GetList(ZTVectorManager::kStroke);
    one->Clear();
    ReadVectorData(*WriteVectorData(*source->GetList(ZTVectorManager::kStroke)), target.get(), *one);
    // The new stroke was appended behind the ones from FillLists, so it is the last object read.
    EXPECT_EQ(one->GetLast()->GetFirstCurve()->handleDirX, 0.0f);
    one->Clear();
    ReadVectorData(ZTData(), target.get(), *one);
    EXPECT_EQ(one->GetCount(), 0);
    EXPECT_EQ(WriteVectorData(*one)->GetSize(), 0);
}

TEST(VectorDataTest, DamagedValuesAreRefusedWithCodeOne) {
    VectorFile file;
    auto manager = file.Manager(kPlain);
    auto* stroke = manager->NewStroke(0x20);
    Fill(*stroke, 1, 2);
    stroke->SetWidth(2.0);
    // The bytes are taken before the first ExpectRefused, which clears the list that holds the
    // stroke.
    const auto good = WriteVectorData(*manager->GetList(ZTVectorManager::kStroke));
    // The offsets in the table rely on this layout: 72 bytes fixed, 16 of stroke data, then point
    // records at 88 and 192, 296 bytes in all.
    ASSERT_EQ(good->GetSize(), 88 + 2 * 104);
    const uint64_t kNaN = 0x7FF8000000000000ull;
    // Several values sit just past a limit. The header is 88 long, so kind data at 89 lies outside
    // it; point kind data at 96 would end at 96 + 16 = 112, past the 104 of the record; three
    // points need 88 + 3 x 104 = 400 bytes where 296 exist.
    const struct {
        const char* what;
        int32_t offset;
        int32_t width;  // 4 or 8 bytes
        uint64_t value;
    } cases[] = {
        {"zero header length", 0, 4, 0},
        {"header beyond the value", 0, 4, 0xFFFFFFFF},
        {"kind data inside the fixed part", 4, 4, 8},
        {"kind data beyond the header", 4, 4, 89},
        {"zero point record size", 8, 4, 0},
        {"point record too short for its kind", 8, 4, 100},
        {"huge point record size", 8, 4, 0xFFFFFFFF},
        {"point kind data inside the fixed part", 12, 4, 4},
        {"point kind data past the record", 12, 4, 96},
        {"negative point count", 16, 4, 0xFFFFFFFF},
        {"overflowing point count", 16, 4, 0x7FFFFFFF},
        {"count larger than the data", 16, 4, 3},
        {"opacity not a number", 64, 8, kNaN},
        {"width not a number", 76, 8, kNaN},
        {"point x not a number", 88, 8, kNaN},
        {"point y infinite", 88 + 8, 8, 0x7FF0000000000000ull},
        {"handle length not a number", 88 + 64, 4, 0x7FC00000},
        {"carry not a number", 88 + 76, 4, 0x7FC00000},
        {"carry infinite", 88 + 104 + 76, 4, 0x7F800000},
        {"carry minus infinity", 88 + 76, 4, 0xFF800000},
        {"control point not a number", 88 + 88, 8, kNaN},
        {"second point's control", 88 + 104 + 96, 8, kNaN},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(good->GetBytes(), good->GetBytes() + good->GetSize());
        // Numbers are stored with the high byte first: 89 in 4 bytes becomes 00 00 00 59.
        for (int32_t i = 0; i < c.width; ++i) bytes[size_t(c.offset + i)] = uint8_t(c.value >> (8 * (c.width - 1 - i)));
        ExpectRefused(*manager, bytes.data(), int64_t(bytes.size()), c.what);
    }
    // Records that would not move the reader forward, or move it back: all zeros, and an advance whose
    // 32-bit product wraps to a negative value.
    const std::vector<uint8_t> zeros(72, 0);
    ExpectRefused(*manager, zeros.data(), int64_t(zeros.size()), "a record of zeros");
    std::vector<uint8_t> wrapping(good->GetBytes(), good->GetBytes() + good->GetSize());
    // The count is 0x02000000 and the record size stays 104. Their product is 0xD0000000, which as
    // a signed 32-bit number is -805306368, so the length check has to be done in a wider type.
    const uint8_t count[4] = {0x02, 0, 0, 0}, size[4] = {0, 0, 0, 0x68};
    std::memcpy(wrapping.data() + 16, count, 4);
    std::memcpy(wrapping.data() + 8, size, 4);
    ExpectRefused(*manager, wrapping.data(), int64_t(wrapping.size()), "an advance wrapping past 2^31");
    // Short values: a fixed part cut off, a point record cut off.
    for (int32_t size : {1, 40, 71, 88 + 104 + 50})
        ExpectRefused(*manager, good->GetBytes(), size, std::to_string(size) + " bytes");
    // A later writer's longer kind data offset still reads.
    auto list = manager->GetList(ZTVectorManager::kStroke);
    list->Clear();
    // The undamaged value is read with the same manager and list as the refused ones, which shows
    // that a refusal leaves both usable.
    ReadVectorData(*good, manager.get(), *list);
    EXPECT_EQ(list->GetCount(), 1);
}

// What the reader refuses the writer never stores: a value that is no finite number is written as the
// nearest finite one (not a number as 0), so the value always reads back.
TEST(VectorDataTest, ValuesTheReaderRefusesAreStoredAsFiniteNumbers) {
    VectorFile file;
    auto manager = file.Manager(kPlain);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    auto* stroke = manager->NewStroke(0x20);
    Fill(*stroke, 1, 2);
    // The width has no check of its own below. The reader refuses a width that is not a number, so
    // a read without an exception is the check.
    stroke->SetWidth(nan);
    stroke->opacity = -inf;
    ZTVectorCurve* first = stroke->GetFirstCurve();
    first->SetRawPosition(nan, inf);
    first->handleLength = std::numeric_limits<float>::infinity();
    first->handleDirX = std::numeric_limits<float>::quiet_NaN();
    first->SetControlHandle({inf, nan}, 0);
    first->carryDistance = -std::numeric_limits<float>::infinity();
    first->attributes[0] = std::numeric_limits<float>::quiet_NaN();  // a field the reader takes as stored
    const auto written = WriteVectorData(*manager->GetList(ZTVectorManager::kStroke));
    auto read = file.Manager(kPlain);
    read->CreateStrokeList();
    auto list = read->GetList(ZTVectorManager::kStroke);
    ASSERT_NO_THROW(ReadVectorData(*written, read.get(), *list));
    // This has to stop the test on failure, because the next lines use the first object without a
    // null check.
    ASSERT_EQ(list->GetCount(), 1);
    const ZTVectorObject* back = list->GetFirst();
    EXPECT_EQ(back->opacity, -std::numeric_limits<double>::max());
    const ZTVectorCurve* point = back->GetFirstCurve();
    EXPECT_EQ(point->GetX(), 0.0);
    EXPECT_EQ(point->GetY(), std::numeric_limits<double>::max());
    // Float fields are held at the largest float, not the largest double, which would not fit
    // their 4 bytes.
    EXPECT_EQ(point->handleLength, std::numeric_limits<float>::max());
    EXPECT_EQ(point->handleDirX, 0.0f);
    EXPECT_EQ(point->carryDistance, -std::numeric_limits<float>::max());
    SPointD control{};
    ASSERT_TRUE(point->GetControlHandle(control, 0));
    EXPECT_EQ(control.x, std::numeric_limits<double>::max());
    EXPECT_EQ(control.y, 0.0);
    // Not a number never equals itself, so EXPECT_EQ could not test this.
    EXPECT_TRUE(std::isnan(point->attributes[0])) << "a value the reader takes is stored as it is";
    // Finite values keep their bytes.
    auto plain = file.Manager(kPlain);
    Fill(*plain->NewStroke(0x20), 1, 2);
    const auto before = WriteVectorData(*plain->GetList(ZTVectorManager::kStroke));
    auto again = file.Manager(kPlain);
    again->CreateStrokeList();
    ReadVectorData(*before, again.get(), *again->GetList(ZTVectorManager::kStroke));
    EXPECT_EQ(HexOf(*WriteVectorData(*again->GetList(ZTVectorManager::kStroke))), HexOf(*before));
}

TEST(VectorDataTest, ARulerWithoutItsTwoValuesKeepsTheOnesItHad) {
    VectorFile file;
    auto manager = file.Manager(kRulers);
    // One ruler goes through all the steps, so their order matters. The first case has only flags
    // and must leave 7 and 8 alone; the second has bit 0x1000000 and replaces them with -2
    // (0xFFFFFFFE) and 3.
    ZTVectorRuler* ruler = manager->NewRuler(0);
    ruler->rulerValueA = 7;
    ruler->rulerValueB = 8;
    const struct {
        std::vector<uint8_t> bytes;
        uint32_t flags;
        int32_t a, b;
    } cases[] = {
        {{0, 0, 0, 5}, 5, 7, 8},
        {{1, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 3}, 0x1000001, -2, 3},
    };
    for (const auto& c : cases) {
        ZTVectorDataReader reader(c.bytes.data(), int64_t(c.bytes.size()));
        ruler->ReadKindData(reader);
        EXPECT_EQ(reader.GetPosition(), int64_t(c.bytes.size())) << "one value, or three";
        EXPECT_EQ(ruler->rulerFlags, c.flags);
        EXPECT_EQ(ruler->rulerValueA, c.a);
        EXPECT_EQ(ruler->rulerValueB, c.b);
    }
    // The mask keeps bit 0x1000000: 0xFF000001 & 0x1FFFFFF is 0x1000001, so the copy takes the two
    // values as well, among them the -2 left by the second case.
    ruler->rulerFlags = 0xFF000001;
    ZTVectorDataWriter writer;
    ruler->WriteKindData(writer);
    EXPECT_EQ(writer.GetPosition(), 12) << "bit 0x1000000 brings the two values";
    ZTVectorRuler* copy = manager->NewRuler(0);
    copy->CopyKindData(*ruler);
    EXPECT_EQ(copy->rulerFlags, 0x1000001u) << "copied masked with 0x1FFFFFF";
    EXPECT_EQ(copy->rulerValueA, -2);
}

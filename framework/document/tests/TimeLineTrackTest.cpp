// Time lines and their tracks in a document: the chains of rows, the compressed motion documents through an
// installed hook, the version and size checks of reading, what an unchanged or failing write leaves, the
// storage levels, frame defaults, ids past the scenarios' and the declared schemes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionDocumentHook.h"
#include "framework/document/animation/ZTTimeLine.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTLayerObject.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/tests/DamagedLinkTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace projecttest;
using testkit::Sqlite3;

// A stand-in motion document: its version text, the clip count, then each clip's range.
struct FakeMotionDocument {
    // What the installed version function reports. It is not part of the bytes, so a test can
    // change it after writing and have the same stored document read as one of another version.
    static inline std::string version = "2.0.0";
    static inline bool failSave = false;
    // Refuses every document, adding nothing, as the reader refuses one past its budget.
    static inline bool refuseLoad = false;
    // Counts calls of the hook's last function, which brings a mixer's transitions up to date.
    static inline int transitions = 0;

    // Resets the static fields before installing the four functions. The fields outlive a test, so
    // a refusal or count left by one test would otherwise reach the next.
    static void Install() {
        version = "2.0.0";
        failSave = false;
        refuseLoad = false;
        transitions = 0;
        ZTMotionDocumentHook::Install(
            [](const std::shared_ptr<ZTStream>& s, const std::shared_ptr<ZTActionMixer>& m,
               const std::shared_ptr<ZTActionMixer>&, const ZTString&) {
                // Fails before touching the stream, so a failing save produces no bytes at all.
                if (failSave) return false;
                const auto bytes = Bytes(*m);
                s->Write(bytes.data(), int32_t(bytes.size()));
                return true;
            },
            [](const std::shared_ptr<ZTStream>& s, const std::shared_ptr<ZTActionMixer>& m,
               const std::shared_ptr<ZTActionMixer>&) {
                if (refuseLoad) return false;
                int32_t count = 0;
                s->Seek(0);
                s->Read(&count, 4);
                // Each clip is found by its own offset: four bytes of count, then 16 bytes for
                // each clip. Clip 0 starts at byte 4 and clip 1 at byte 20.
                for (int32_t i = 0; i < count; ++i) {
                    double range[2];
                    s->Seek(4 + int64_t(i) * 16);
                    s->Read(range, 16);
                    STimeRange r;
                    r.Set(range[0], range[1]);
                    m->AddClip(S("clip"), r, nullptr);
                }
                return true;
            },
            [] { return ZTString(version.c_str()); }, [](const std::shared_ptr<ZTActionMixer>&) { ++transitions; });
    }

    // Builds the same layout that the load function reads, in the machine's byte order. Two clips
    // give 4 + 2 * 16 = 36 bytes. The tests also use it to know what the inflated column must
    // hold.
    static std::string Bytes(const ZTActionMixer& mixer) {
        const int32_t count = int32_t(mixer.GetClips().size());
        std::string out(reinterpret_cast<const char*>(&count), 4);
        for (const auto& clip : mixer.GetClips()) {
            const double range[2] = {clip->GetTimelineRange().start, clip->GetTimelineRange().end};
            out.append(reinterpret_cast<const char*>(range), 16);
        }
        return out;
    }
};

// An empty list gives a mixer without clips, not a null one. Ranges tells the two apart.
std::shared_ptr<ZTActionMixer> Mixer(std::initializer_list<std::pair<double, double>> ranges) {
    auto mixer = std::make_shared<ZTActionMixer>();
    for (const auto& [start, end] : ranges) {
        STimeRange r;
        r.Set(start, end);
        mixer->AddClip(S("clip"), r, nullptr);
    }
    return mixer;
}

// Returns "none" for a null mixer and an empty string for one without clips, so a test can see
// that a track whose document was not read still owns a mixer.
std::string Ranges(const std::shared_ptr<ZTActionMixer>& mixer) {
    std::string out;
    if (!mixer) return "none";
    for (const auto& clip : mixer->GetClips())
        out += std::to_string(clip->GetTimelineRange().start) + "-" + std::to_string(clip->GetTimelineRange().end) + ",";
    return out;
}

std::string Id(uint32_t id) { return std::to_string(id); }

// Holds one document file that a test writes with WriteDocument, changes or queries with Ask, and
// reads again through Opened. The motion document hook is global and is installed for the length
// of a test, so the tracks' mixers can be written and read without a real motion document. Tests
// that query after a save keep Opened in an inner scope, so the object holding the database is
// gone before the next Ask.
class TimeLineTrackTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        RegisterCommonParameterFactory(0);
        FakeMotionDocument::Install();
    }
    void TearDown() override {
        // Takes the fake functions out of the global hook before the base class tears down the
        // project's own set-up.
        ZTMotionDocumentHook::Install(nullptr, nullptr, nullptr);
        ProjectTest::TearDown();
    }
    std::string Ask(const std::string& sql) { return Sqlite3(file.host, sql); }

    // A canvas with layers A, B, C, A holding two objects; a time line with tracks on A's second object (two
    // clips), B (none) and C, and two labels.
    struct Written {
        // The ids come from the objects as they were created, so tests can address single rows
        // without assuming a numbering. The bytes in mixerA are the uncompressed document of the
        // first track.
        uint32_t timeLine = 0;
        std::vector<uint32_t> tracks;
        std::vector<uint32_t> labels;
        std::string mixerA;
    };
    // Builds the document that most tests start from and returns its ids. The values differ from
    // column to column and from track to track, so a swapped column or row shows in the
    // comparisons: the tracks have kinds 10, 11, 12, open flags 0, 1, 2 and option flags 100, 101,
    // 102.
    Written WriteDocument() {
        Written out;
        Project project;
        // The schemes have to be declared first: the Track scheme is looked up by name further
        // down, and each track is created from it.
        ZTTimeLine::DeclareTable(project.schemes);
        auto canvas = NewCanvas(project, 64, 64);
        auto root = canvas->GetLayerManager()->GetRoot();
        std::shared_ptr<ZTLayer> layers[3] = {AddRaster(canvas, root, "A"), AddRaster(canvas, root, "B"),
                                              AddRaster(canvas, root, "C")};
        auto objects = std::make_shared<ZTLayerObjectList>();
        for (int i = 0; i < 2; ++i) objects->push_back(ZTLayerObject::Create(layers[0], nullptr, false));
        layers[0]->SetParameter(LayerParam::kLayerObjectList, objects);
        // The first track is bound to the second object by UUID. With equal UUIDs, a lookup that
        // stopped at the first object could not be told from a right one.
        EXPECT_FALSE(*(*objects)[0]->GetObjectUuid() == *(*objects)[1]->GetObjectUuid());
        auto timeLine = ZTTimeLine::Create(project.root);
        // Without this level the tracks and labels would stay out of the file: a time line at its
        // own level writes no chains.
        timeLine->SetStorageLevel(ZTTimeLine::kLevelWhole);
        timeLine->SetName(S("cut 1"));
        timeLine->SetSceneIndex(3);
        timeLine->SetCutIndex(4);
        // In order: frame rate 24, start 1, end 48, current frame 12 and guideline rate 8. The
        // round trip test reads them back in the same order.
        timeLine->SetFrame(CreateTimeLineFrame(24.0, 1.0, 48.0, 12.0, 8, 0));
        auto trackScheme = project.schemes->Find(S("Track"));
        for (int i = 0; i < 3; ++i) {
            auto track = ZTTrack::Create(trackScheme, timeLine);
            track->SetLayer(layers[i]);
            // The other two tracks get no object UUID, so their rows hold NULL in that column and
            // bind no object when read.
            if (i == 0) track->SetLayerObjectUuid(*(*objects)[1]->GetObjectUuid());
            track->SetKind(10 + i);
            track->SetOpen(uint32_t(i));
            track->SetOptionFlags(100 + i);
            track->SetContentOpen(i == 0 ? 1u : 0u);
            track->SetActionMixer(i == 0 ? Mixer({{0.0, 10.0}, {10.0, 25.0}}) : Mixer({}));
            timeLine->GetTracks().push_back(track);
            out.tracks.push_back(track->GetMainId());
        }
        out.mixerA = FakeMotionDocument::Bytes(*timeLine->GetTracks()[0]->GetActionMixer());
        for (int i = 0; i < 2; ++i) {
            auto label = ZTTimeLineLabel::Create(timeLine);
            label->SetName(S(i == 0 ? "in" : "out"));
            label->SetFrame(5.0 + i);
            timeLine->GetLabels().push_back(label);
            out.labels.push_back(label->GetMainId());
        }
        out.timeLine = timeLine->GetMainId();
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        project.schemes->FlushRemovals(db, false);
        // The canvas has to be in the file as well. A track's row names its layer by UUID, and
        // reading looks for that layer in the loaded canvas.
        canvas->Save(db, false, false);
        EXPECT_TRUE(timeLine->WriteRecord(db, false, 0, 0));
        project.schemes->WriteSchemes(db, false);
        EXPECT_TRUE(db.Close());
        return out;
    }

    // The document opened for reading and a later save through the same database.
    struct Opened : OpenedProject {
        std::shared_ptr<ZTTimeLine> timeLine;
        Opened(const DBFile& file, uint32_t id, int32_t level) : OpenedProject(file, 3) {
            ZTTimeLine::DeclareTable(project->schemes);
            // Both start at 9 and must come back as 0, which shows that loading sets them. This
            // also holds for an id without a row, since the constructor makes the same check when
            // no time line is found.
            uint32_t nextTimeLine = 9, nextScenario = 9;
            // Takes the root of the loaded canvas, in which the tracks' layers are looked up, so
            // the canvas must be open before the time line is read.
            timeLine = ZTTimeLine::Load(project->root, db, id, level, canvas->GetLayerManager()->GetRoot(), nullptr,
                                        nextTimeLine, nextScenario);
            EXPECT_EQ(nextTimeLine + nextScenario, 0u);
        }
        // Puts layer name, kind, clip ranges and an M for a modified track into one string, with a
        // semicolon after each track. A track with kind 11 and no clips on layer B gives "B11:;".
        // The time line must have been loaded.
        std::string Tracks() const {
            std::string out;
            for (const auto& t : timeLine->GetTracks())
                out += dbtest::Narrow(t->GetLayer()->GetName()) + std::to_string(t->GetKind()) + ":" +
                       Ranges(t->GetActionMixer()) + (t->IsModified() ? "M" : "") + ";";
            return out;
        }
        // Writes one track's row without going through its time line, so the caller chooses the
        // next index and sees the result of that single write.
        bool WriteTrack(size_t index, uint32_t next) {
            ZTDBTable table;
            db.OpenTable(table, S("Track"));
            return timeLine->GetTracks()[index]->WriteRecord(db, table, false, next);
        }
    };

    DBFile file = FileInRoot("timeline.clip");
};

} // namespace

TEST_F(TimeLineTrackTest, ChainsAndCompressedMixersRoundTrip) {
    const auto w = WriteDocument();
    ASSERT_EQ(w.tracks.size(), 3u);
    EXPECT_EQ(Ask("SELECT FirstTrack, LabelFirstIndex, TimeLineName, SceneIndexForName, CutIndexForName, FrameRate, "
                  "StartFrame, EndFrame, CurrentFrame, GuidelineFrameRate FROM TimeLine;\n"
                  "SELECT MainId, TrackNextIndex, TrackKind, TrackOpen, TrackOptionFlag, TrackContentOpen, "
                  "TrackLayerObjectUuid IS NULL, length(TrackUuid), length(LayerUuidWithTrack) FROM Track ORDER BY rowid;\n"),
              Id(w.tracks[0]) + "|" + Id(w.labels[0]) + "|cut 1|3|4|24.0|1.0|48.0|12.0|8\n" + Id(w.tracks[0]) + "|" +
                  Id(w.tracks[1]) + "|10|0|100|1|0|16|16\n" + Id(w.tracks[1]) + "|" + Id(w.tracks[2]) +
                  "|11|1|101|0|1|16|16\n" + Id(w.tracks[2]) + "|0|12|2|102|0|1|16|16\n");
    // The stored mixer: a little-endian length, then a zlib stream that inflates to the document.
    const std::string hex = Ask("SELECT hex(TrackActionMixer), TrackActionMixerSize FROM Track WHERE MainId = " +
                                Id(w.tracks[0]) + ";\n");
    // Inflates the column with Python's zlib, independent of the code under test. The three
    // answers are the document's bytes, whether their number equals the stored size (36 for two
    // clips), and whether the blob ends exactly where its length prefix says.
    const auto answer = testkit::RunPython(
        "import sys, zlib, struct\n"
        "h, size = sys.stdin.readline().strip().split('|')\n"
        "b = bytes.fromhex(h)\n"
        "n = struct.unpack('<I', b[:4])[0]\n"
        "d = zlib.decompress(b[4:4 + n])\n"
        "print(d.hex(), len(d) == int(size), n + 4 == len(b))\n",
        {hex});
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0], testkit::Hex(w.mixerA.data(), w.mixerA.size()) + " True True");

    // Everything from here on is compared with a fresh read of the file, not with the objects that
    // were written.
    Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
    ASSERT_TRUE(opened.timeLine);
    EXPECT_EQ(opened.Tracks(), "A10:0.000000-10.000000,10.000000-25.000000,;B11:;C12:;");
    const auto& tracks = opened.timeLine->GetTracks();
    EXPECT_EQ(tracks[0]->GetContentOpen(), 1u) << "the content-open flag is read back";
    EXPECT_EQ(tracks[1]->GetOpen(), 1u);
    EXPECT_EQ(tracks[2]->GetOptionFlags(), 102);
    EXPECT_FALSE(tracks[1]->GetLayerObjectUuid()) << "a row without the object UUID binds no object";
    EXPECT_FALSE(tracks[1]->GetLayerObject());
    std::shared_ptr<ZTLayerObjectList> objects;
    ASSERT_TRUE(tracks[0]->GetLayer()->GetParameter(LayerParam::kLayerObjectList, objects) && objects &&
                objects->size() == 2);
    EXPECT_EQ(tracks[0]->GetLayerObject(), (*objects)[1]) << "the object of the stored UUID";
    EXPECT_EQ(tracks[0]->GetValueMap()->GetCount(), 0u) << "without an extension the value map stays empty";
    // The count was reset in SetUp and runs over the write as well, so three means that reading
    // adds one for each track and writing adds none.
    EXPECT_EQ(FakeMotionDocument::transitions, 3) << "each track brings its transitions up to date";
    ASSERT_EQ(opened.timeLine->GetLabels().size(), 2u);
    EXPECT_EQ(dbtest::Narrow(opened.timeLine->GetLabels()[1]->GetName()), "out");
    // The five values are joined without separators: 24.000000, 1.000000, 48.000000, 12.000000 and
    // 8.
    const auto& frame = *opened.timeLine->GetFrame();
    EXPECT_EQ(std::to_string(frame.GetFrameRate()) + std::to_string(frame.GetStartFrame()) +
                  std::to_string(frame.GetEndFrame()) + std::to_string(frame.GetCurrentFrame()) +
                  std::to_string(frame.GetGuidelineFrameRate()),
              "24.0000001.00000048.00000012.0000008");
    EXPECT_EQ(dbtest::Narrow(opened.timeLine->GetName()), "cut 1");
}

TEST_F(TimeLineTrackTest, ChainsEndAtCyclesAndSkipTracksWithoutTheirLayer) {
    const auto w = WriteDocument();
    // Links the last track back to the first. Reading must end at a row it has already read and
    // give each of the three tracks once.
    Ask("UPDATE Track SET TrackNextIndex = " + Id(w.tracks[0]) + " WHERE MainId = " + Id(w.tracks[2]) + ";\n");
    {
        Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
        EXPECT_EQ(opened.Tracks(), "A10:0.000000-10.000000,10.000000-25.000000,;B11:;C12:;");
    }
    // The middle track's layer is no longer in the canvas.
    Ask("UPDATE Track SET TrackNextIndex = 0 WHERE MainId = " + Id(w.tracks[2]) + ";\n"
        "UPDATE Track SET LayerUuidWithTrack = zeroblob(16) WHERE MainId = " + Id(w.tracks[1]) + ";\n");
    {
        // The changed UUID keeps its 16 bytes but matches no layer here. Such a row is passed over
        // while its link is still followed, so C is read after A.
        Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
        EXPECT_EQ(opened.Tracks(), "A10:0.000000-10.000000,10.000000-25.000000,;C12:;");
    }
    // FirstTrack still holds the deleted row's id. The chain has no other entry, so B and C are
    // not found although their rows remain.
    Ask("DELETE FROM Track WHERE MainId = " + Id(w.tracks[0]) + ";\n");
    Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
    EXPECT_EQ(opened.Tracks(), "") << "a missing first row ends the chain at once";
    Opened none(file, w.timeLine + 100, ZTTimeLine::kLevelWhole);
    EXPECT_FALSE(none.timeLine);
}

// A track or label link that finds no row (its row's keys or the link damaged with the sqlite3 tool, or its id
// also held by another, different row) is kept:
// the time line, changed and saved, writes it back, and every other row as the save of the undamaged file does.
TEST_F(TimeLineTrackTest, AChainLinkThatFindsNoRowIsWrittenBackAsItWas) {
    const auto w = WriteDocument();
    // Reads the document, marks the time line changed and saves it, then returns what had been
    // read. The mark matters: an unchanged time line writes its own columns and leaves the chains
    // alone, so the kept links would not be put to the test.
    const auto saveChanged = [&](bool* unread) {
        Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
        if (!opened.timeLine) return std::string("not opened");
        if (unread) *unread = opened.timeLine->HasUnreadLinks();
        const std::string read = opened.Tracks() + "labels " + std::to_string(opened.timeLine->GetLabels().size());
        opened.timeLine->NotifyChanged();
        EXPECT_TRUE(opened.timeLine->WriteRecord(opened.db, false, 0, 0));
        return read;
    };
    const std::string a = "A10:0.000000-10.000000,10.000000-25.000000,;", all = a + "B11:;C12:;";
    const std::string two = "labels 2";
    // A row given the id of another, different row of its chain: the link to that id names neither.
    const std::string secondTrack = Id(w.tracks[1]), firstLabel = Id(w.labels[0]), firstTrack = Id(w.tracks[0]),
                      secondLabel = Id(w.labels[1]);
    const auto keys = dbtest::DamagedKeys();
    // Time lines of writers before the labels hold NULL for no label.
    std::vector<const char*> labelLinks;
    for (const char* v : keys)
        if (std::string(v) != "NULL") labelLinks.push_back(v);
    // Each entry names a table, a column, the MainId of the row, the values to put there and what
    // reading must then give. The entries ending in true change a link column, the others a key.
    // Giving B's row another MainId leaves A's link without a row, so A alone is read and C is cut
    // off too. Giving C's row B's id makes that id ambiguous, with the same result. Giving the
    // second label the first one's id leaves no labels, as the time line's link then fits two
    // rows.
    dbtest::CheckDamagedLinksAreKept(file, {"TimeLine", "Track", "TimeLineLabel"},
                                     {
                                         {"Track", "MainId", Id(w.tracks[1]), keys, a + two},
                                         {"Track", "MainId", Id(w.tracks[2]), {secondTrack.c_str()}, a + two},
                                         {"Track", "MainId", Id(w.tracks[0]), keys, two},
                                         {"Track", "ItemId", Id(w.tracks[2]), keys, a + "B11:;" + two},
                                         {"Track", "TrackNextIndex", Id(w.tracks[0]), keys, a + two, true},
                                         {"TimeLine", "FirstTrack", Id(w.timeLine), keys, two, true},
                                         // The labels' chain: all tracks are read.
                                         {"TimeLineLabel", "MainId", Id(w.labels[1]), keys, all + "labels 1"},
                                         {"TimeLineLabel", "MainId", Id(w.labels[1]), {firstLabel.c_str()},
                                          all + "labels 0"},
                                         {"TimeLine", "LabelFirstIndex", Id(w.timeLine), labelLinks, all + "labels 0",
                                          true},
                                         // Links back to a row read: a ring, a self link.
                                         {"Track", "TrackNextIndex", Id(w.tracks[2]), {firstTrack.c_str()}, all + two,
                                          true},
                                         {"Track", "TrackNextIndex", Id(w.tracks[1]), {secondTrack.c_str()},
                                          a + "B11:;" + two, true},
                                         {"TimeLineLabel", "LabelNextIndex", Id(w.labels[1]), {firstLabel.c_str()},
                                          all + two, true},
                                         {"TimeLineLabel", "LabelNextIndex", Id(w.labels[0]), {firstLabel.c_str()},
                                          all + "labels 1", true},
                                     },
                                     saveChanged);
    // A track the user takes out is saved without it, the kept link after the last one that stays.
    Ask("UPDATE Track SET MainId = 999999 WHERE MainId = " + Id(w.tracks[2]) + ";\n");
    {
        Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
        ASSERT_EQ(opened.timeLine->GetTracks().size(), 2u);
        // A and B were read, and B held the link to C's old id, which finds no row. With B taken
        // out, A becomes the last track and has to carry that link, so its next index must be C's
        // old id and not 0.
        opened.timeLine->GetTracks().pop_back();
        opened.timeLine->NotifyChanged();
        EXPECT_TRUE(opened.timeLine->WriteRecord(opened.db, false, 0, 0));
    }
    EXPECT_EQ(Ask("SELECT TrackNextIndex FROM Track WHERE MainId = " + Id(w.tracks[0]) + ";\n"), Id(w.tracks[2]) + "\n");
}

TEST_F(TimeLineTrackTest, VersionsAboveTheNewestMarkTheTrackModified) {
    struct Case {
        const char* version;
        bool readable;
    } cases[] = {{"2.0.0", true},  {"1.0.0", true},   {"1.9.9", true}, {"2.0.1", false}, {"3.0.0", false},
                 {"2.0", false},   {"2.1", false},    {"a.b.c", false}, {"2.0.0.1", false}, {"", false},
                 {"1..0", false},  {"02.0.0", true},  {"2.0.-1", false}};
    // The text needs exactly three numeric parts and must not exceed 2.0.0. Parts are compared
    // from the left, so 1.9.9 passes despite its nines and 2.0.1 does not. Leading zeros are
    // accepted, as in 02.0.0, but two or four parts, an empty part or a negative one are not.
    for (const auto& c : cases) EXPECT_EQ(IsReadableMotionVersion(ZTString(c.version)), c.readable) << c.version;

    const auto w = WriteDocument();
    for (const char* version : {"2.0.0", "1.0.0", "2.0.1", "3.0.0", "2.0", "x.0.0"}) {
        // The file stays the same throughout; the hook alone reports another version. The three
        // tracks are read in each case, and the version decides whether the first one is marked
        // modified.
        FakeMotionDocument::version = version;
        Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
        ASSERT_EQ(opened.timeLine->GetTracks().size(), 3u);
        EXPECT_EQ(opened.timeLine->GetTracks()[0]->IsModified(), !IsReadableMotionVersion(ZTString(version)))
            << version;
    }
}

TEST_F(TimeLineTrackTest, ClipsWithoutLengthAreDroppedOnReading) {
    Project project;
    ZTTimeLine::DeclareTable(project.schemes);
    auto canvas = NewCanvas(project, 16, 16);
    auto track = ZTTrack::Create(project.schemes->Find(S("Track")), ZTTimeLine::Create(project.root));
    track->SetLayer(AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "A"));
    // The lengths are about 0.5e-8, 2e-8, 0 and 1. The first and third are dropped and the other
    // two stay, so the limit lies between 0.5e-8 and 2e-8, and a very short clip is not the same
    // as an empty one.
    track->SetActionMixer(Mixer({{1.0, 1.0 + 0.5e-8}, {2.0, 2.0 + 2e-8}, {3.0, 3.0}, {4.0, 5.0}}));
    ZTData compressed;
    int32_t size = 0;
    ASSERT_TRUE(track->SaveActionMixer(compressed, size));
    // 4 + 4 * 16 = 68 bytes: all four clips are still saved, so the dropping happens on reading.
    EXPECT_EQ(size, 4 + 4 * 16);
    track->LoadActionMixer(compressed, size);
    ASSERT_EQ(track->GetActionMixer()->GetClips().size(), 2u);
    EXPECT_EQ(track->GetActionMixer()->GetClips()[0]->GetTimelineRange().start, 2.0);
    EXPECT_EQ(track->GetActionMixer()->GetClips()[1]->GetTimelineRange().start, 4.0);
    // Dropping such clips does not count as a document that could not be read.
    EXPECT_FALSE(track->IsModified());
}

TEST_F(TimeLineTrackTest, DamagedSizesAndEmptyColumnsReadWithoutACrash) {
    const auto w = WriteDocument();
    // The first three cases damage the stored document: a negative size, the largest 32-bit size,
    // and a length prefix announcing one byte with none after it. They mark the track modified.
    // The last three are empty columns, which are an ordinary state and leave it unmarked.
    struct Case {
        const char* set;
        bool modified;
    } cases[] = {{"TrackActionMixerSize = -1", true},
                 {"TrackActionMixerSize = 2147483647", true},
                 {"TrackActionMixer = X'01000000'", true},
                 {"TrackActionMixer = NULL, TrackActionMixerSize = NULL", false},
                 {"TrackActionMixer = X'', TrackActionMixerSize = 0", false},
                 {"TrackValueMap = NULL", false}};
    for (const auto& c : cases) {
        // Quote mode prints the columns as SQL literals, X'...' for blobs and NULL for nulls, so
        // the saved text can be put back into an UPDATE statement unchanged.
        const std::string keep = Ask(".mode quote\nSELECT TrackActionMixer, TrackActionMixerSize, TrackValueMap FROM "
                                     "Track WHERE MainId = " + Id(w.tracks[0]) + ";\n");
        Ask(std::string("UPDATE Track SET ") + c.set + " WHERE MainId = " + Id(w.tracks[0]) + ";\n");
        {
            Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
            ASSERT_EQ(opened.timeLine->GetTracks().size(), 3u) << c.set;
            const auto& track = opened.timeLine->GetTracks()[0];
            EXPECT_EQ(track->IsModified(), c.modified) << c.set;
            if (c.modified) {
                // An empty string and not "none": the track still has a mixer, one without clips.
                EXPECT_EQ(Ranges(track->GetActionMixer()), "") << c.set;
            }
        }
        std::string mixer, size, values;
        {
            // Splits at the first and the last comma. Hex literals and numbers hold no commas, so
            // these are the two separators between the three columns.
            const auto comma = keep.find(','), last = keep.rfind(',');
            mixer = keep.substr(0, comma);
            size = keep.substr(comma + 1, last - comma - 1);
            values = keep.substr(last + 1);
            while (!values.empty() && values.back() == '\n') values.pop_back();
        }
        // Puts the row back after each case, so that the next case damages one thing alone. The
        // read after the loop confirms that the document is whole again.
        Ask("UPDATE Track SET TrackActionMixer = " + mixer + ", TrackActionMixerSize = " + size +
            ", TrackValueMap = " + values + " WHERE MainId = " + Id(w.tracks[0]) + ";\n");
    }
    Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
    EXPECT_EQ(opened.Tracks(), "A10:0.000000-10.000000,10.000000-25.000000,;B11:;C12:;");
}

TEST_F(TimeLineTrackTest, AnUnchangedTrackWritesOnlyItsEveryTimeColumns) {
    const auto w = WriteDocument();
    // Values that differ from what the loaded track holds or will be given, so any write to these
    // columns would show in the final query.
    Ask("UPDATE Track SET TrackActionMixer = X'AB', TrackKind = 77, TrackOptionFlag = 78 WHERE MainId = " +
        Id(w.tracks[1]) + ";\n");
    {
        Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
        ASSERT_EQ(opened.timeLine->GetTracks().size(), 3u);
        auto& track = opened.timeLine->GetTracks()[1];
        track->SetOpen(5);
        track->SetContentOpen(6);
        // NotifyChanged is not called, so this kind must not reach the file: the row keeps 77. The
        // open flag 5, the content-open flag 6 and the next index 4242 are written all the same,
        // and the count of 1 shows that the row was updated in place.
        track->SetKind(1);
        ASSERT_TRUE(opened.WriteTrack(1, 4242));
    }
    EXPECT_EQ(Ask("SELECT hex(TrackActionMixer), TrackKind, TrackOptionFlag, TrackOpen, TrackContentOpen, "
                  "TrackNextIndex, count(*) FROM Track WHERE MainId = " + Id(w.tracks[1]) + ";\n"),
              "AB|77|78|5|6|4242|1\n");
}

TEST_F(TimeLineTrackTest, AFailingSaveLeavesTheStoredMixerAndFails) {
    const auto w = WriteDocument();
    const std::string query = "SELECT hex(TrackActionMixer), TrackActionMixerSize, TrackOpen FROM Track WHERE MainId = " +
                              Id(w.tracks[0]) + ";\n";
    const std::string before = Ask(query);
    {
        Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
        auto& track = opened.timeLine->GetTracks()[0];
        // Differs from the stored document, as does the open flag below, so a partly written row
        // could not go unnoticed.
        track->SetActionMixer(Mixer({}));
        track->SetOpen(9);
        track->NotifyChanged();
        FakeMotionDocument::failSave = true;
        // The failing mixer stops the whole row. Even the open flag, which an unchanged track
        // writes too, has to keep its old value.
        EXPECT_FALSE(opened.WriteTrack(0, 0));
        // A time line whose tracks cannot all be written reports it.
        opened.timeLine->NotifyChanged();
        EXPECT_FALSE(opened.timeLine->WriteRecord(opened.db, false, 0, 0));
        FakeMotionDocument::failSave = false;
    }
    EXPECT_EQ(Ask(query), before);
    // Makes sure the stored open flag was 0. If it were already 9, the comparison above could not
    // show that the flag was left alone.
    EXPECT_NE(before.find("|0\n"), std::string::npos);
}

TEST_F(TimeLineTrackTest, LevelOneReadsAndWritesNoChains) {
    const auto w = WriteDocument();
    Ask("UPDATE TimeLine SET TimeLineName = 'renamed';\n");
    {
        // At this level the lists stay empty although the file holds both chains. The save below
        // must therefore leave FirstTrack, LabelFirstIndex and the rows as they are; writing the
        // empty lists would cut off three tracks and two labels.
        Opened opened(file, w.timeLine, ZTTimeLine::kLevelOwn);
        ASSERT_TRUE(opened.timeLine);
        EXPECT_TRUE(opened.timeLine->GetTracks().empty());
        EXPECT_TRUE(opened.timeLine->GetLabels().empty());
        opened.timeLine->SetName(S("again"));
        opened.timeLine->NotifyChanged();
        EXPECT_TRUE(opened.timeLine->WriteRecord(opened.db, false, 0, 0));
    }
    EXPECT_EQ(Ask("SELECT TimeLineName, FirstTrack, LabelFirstIndex FROM TimeLine;\nSELECT count(*) FROM Track;\n"
                  "SELECT count(*) FROM TimeLineLabel;\n"),
              "again|" + Id(w.tracks[0]) + "|" + Id(w.labels[0]) + "\n3\n2\n");
    // Unchanged at level 2 and written back to its own file: only its own columns.
    Ask("UPDATE Track SET TrackKind = 55;\n");
    {
        Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
        // Neither the track nor the time line is notified of a change. The name is one of the time
        // line's own columns and reaches the file, while the kind stays in memory and all three
        // rows keep 55.
        opened.timeLine->GetTracks()[0]->SetKind(1);
        opened.timeLine->SetName(S("third"));
        EXPECT_TRUE(opened.timeLine->WriteRecord(opened.db, false, 0, 0));
    }
    EXPECT_EQ(Ask("SELECT DISTINCT TrackKind FROM Track;\nSELECT TimeLineName FROM TimeLine;\n"), "55\nthird\n");
}

TEST_F(TimeLineTrackTest, ANullCurrentFrameKeepsTheDefaults) {
    const auto w = WriteDocument();
    // The other columns still hold values, a rate of 12 and an end of 7. A NULL current frame
    // makes reading ignore them all and keep the defaults, 30 and 100, as well as guideline rate 6
    // in place of the stored 8.
    Ask("UPDATE TimeLine SET CurrentFrame = NULL, FrameRate = 12.0, EndFrame = 7.0;\n");
    Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
    const auto& f = *opened.timeLine->GetFrame();
    EXPECT_EQ(f.GetFrameRate(), 30.0);
    EXPECT_EQ(f.GetStartFrame(), 0.0);
    EXPECT_EQ(f.GetEndFrame(), 100.0);
    EXPECT_EQ(f.GetCurrentFrame(), 0.0);
    EXPECT_EQ(f.GetGuidelineFrameRate(), 6);
}

TEST_F(TimeLineTrackTest, ANewTimeLinePassesTheScenariosIds) {
    Project project;
    ZTTimeLine::DeclareTable(project.schemes);
    auto timeLines = project.schemes->Find(S("TimeLine"));
    auto scenarios = project.schemes->Find(S("Scenario"));
    // Takes two ids from the time lines' counter and seven from the scenarios'. A new time line
    // must pass the higher of the two, so it gets 8 and not 3, and the one after it gets 9.
    timeLines->NextIndex();
    timeLines->NextIndex();
    for (int i = 0; i < 7; ++i) scenarios->NextIndex();
    EXPECT_EQ(ZTTimeLine::Create(project.root)->GetMainId(), 8u);
    EXPECT_EQ(ZTTimeLine::Create(project.root)->GetMainId(), 9u);
    EXPECT_EQ(ZTTimeLine::Create(project.root, 4)->GetMainId(), 4u) << "a given id is kept";
}

TEST_F(TimeLineTrackTest, TheSevenSchemesAsTheFileStoresThem) {
    Project project;
    const size_t before = project.schemes->GetSchemes().size();
    auto scheme = ZTTimeLine::DeclareTable(project.schemes);
    ASSERT_TRUE(scheme);
    EXPECT_EQ(ZTTimeLine::DeclareTable(project.schemes), scheme);
    std::string names;
    // The project brings schemes of its own, so the list is compared from the first one that the
    // declaration added.
    for (size_t i = before; i < project.schemes->GetSchemes().size(); ++i)
        names += dbtest::Narrow(project.schemes->GetSchemes()[i]->GetTableName()) + ",";
    EXPECT_EQ(names, "Track,TimeLineLabel,TimeLine,SpeechSynthesis,SituationCast,SituationSet,Scenario,");
    {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        project.schemes->WriteSchemes(db, false);
        ASSERT_TRUE(db.Close());
    }
    // Compares the declared columns as rows of the file, in the order of their rowid, so the order
    // of declaration is checked together with the numbers. The last query finds its column under
    // exactly this spelling, which is the name the file stores.
    EXPECT_EQ(Ask("SELECT TableName, ElemType FROM ElemScheme WHERE TableName IN ('Track', 'TimeLine') ORDER BY "
                  "TableName;\n"
                  "SELECT LabelName, DataType, Flag, LockType, LockSpecified, LinkTable FROM ParamScheme WHERE "
                  "TableName = 'TimeLine' AND LabelName <> 'BankId' ORDER BY rowid LIMIT 5;\n"
                  "SELECT LabelName, DataType, Flag, LockType, LockSpecified FROM ParamScheme WHERE TableName = 'Track' "
                  "AND LabelName LIKE 'Track%' ORDER BY rowid;\n"
                  "SELECT LabelName FROM ParamScheme WHERE LabelName = 'RenderingLightRecieved';\n"),
              "TimeLine|2048\nTrack|4096\n"
              "NextTimeLine|1|6|4|1024|TimeLine\nNextScenario|1|4|4|1024|Scenario\nFirstTrack|1|4|1|0|Track\n"
              "LabelFirstIndex|1|4|0|0|TimeLineLabel\nTimeLineUuid|4|0|0|0|\n"
              "TrackNextIndex|1|6|4|2048\nTrackActionMixer|4|0|1|0\nTrackActionMixerSize|1|0|1|0\n"
              "TrackValueMap|4|0|1|0\nTrackUuid|4|0|1|0\nTrackLayerObjectUuid|4|0|1|0\nTrackKind|1|0|1|0\n"
              "TrackOpen|1|0|0|0\nTrackOptionFlag|1|0|0|0\nTrackContentOpen|1|0|0|0\n"
              "RenderingLightRecieved\n");
}

TEST_F(TimeLineTrackTest, DamagedBytesAndUuidsLeaveTheReadWithTheirCodes) {
    const auto w = WriteDocument();
    // The first blob has a length prefix of 8 and eight bytes after it, so the length holds but
    // the bytes are no zlib stream. That throws, unlike a prefix that does not fit its blob, which
    // just marks the track modified. The second case is a UUID of two bytes instead of 16.
    struct Case {
        const char* set;
        int code;
    } cases[] = {{"TrackActionMixer = X'08000000' || zeroblob(8), TrackActionMixerSize = 16", 400},
                 {"LayerUuidWithTrack = X'0102'", 2}};
    for (const auto& c : cases) {
        const DBFile damaged = FileInRoot("damaged.clip");
        // Each case starts from a fresh copy. The old one has to go first, because copy_file fails
        // when the target exists.
        std::filesystem::remove(damaged.host);
        std::filesystem::copy_file(file.host, damaged.host);
        Sqlite3(damaged.host, std::string("UPDATE Track SET ") + c.set + " WHERE MainId = " + Id(w.tracks[1]) + ";\n");
        int code = 0;
        try {
            // The exception leaves the constructor while it loads the time line. If nothing is
            // thrown, the code stays 0 and matches neither case.
            Opened opened(damaged, w.timeLine, ZTTimeLine::kLevelWhole);
        } catch (const ZTException& e) {
            code = e.GetCode();
        }
        EXPECT_EQ(code, c.code) << c.set;
    }
}

namespace {

// Declares a column of its own, builds a value map holding "weight", and stores the track's open flag
// again in its column.
class WeightExtension : public ZTTrackExtension {
public:
    void WriteRecord(ZTTrack& track, ZTDB&, ZTDBTableRow& row, bool, bool changed) override {
        // Encodes two facts in one number: 1000 is added for a changed track, and the rest is its
        // open flag. A changed track with open flag 3 stores 1003, an unchanged one 0.
        row.SetValue(S("TrackWeightNote"), ZTDBVariant(int32_t(changed ? 1000 + track.GetOpen() : 0)));
        row.WriteValues();
    }
    void ReadRecord(ZTTrack&, ZTDB&, ZTDBTableRow& row) override {
        row.GetValue(S("TrackWeightNote"), &note);
        row.ReadValues();
    }
    void DeclareColumns(ZTElementScheme& scheme) override { scheme.AddParameter(S("TrackWeightNote"), 1, 0, 0, 0); }
    bool BuildContent(ZTTrack& track, const std::shared_ptr<ZTTrackBuildContentParameter>&) override {
        // The 0 is a starting value. Reading keeps stored values for the names found in this built
        // map, so a stored "weight" replaces the 0 and a name not built here is left out.
        track.GetValueMap()->AddInt(S("weight"), 0, ZTString());
        return true;
    }
    // The last value read from the column. It starts at -1, which differs from the 0 stored for an
    // unchanged track.
    int32_t note = -1;
};

} // namespace

TEST_F(TimeLineTrackTest, AnExtensionAddsColumnsAndTheNamesItsContentHolds) {
    auto extension = std::make_shared<WeightExtension>();
    // Registered before the schemes are declared, so that the extension's own column becomes part
    // of the Track scheme.
    ZTTrackExtension::Register(extension);
    // Unregisters on leaving the test, also when an ASSERT returns early, since the registration
    // is global. Declared ahead of the project and the opened document, it is destroyed after
    // both.
    struct Unregister {
        std::shared_ptr<WeightExtension> e;
        ~Unregister() { ZTTrackExtension::Unregister(e); }
    } unregister{extension};
    // Tracks of the document store "weight" 7 and "other" 9 among their values.
    Project project;
    ZTTimeLine::DeclareTable(project.schemes);
    auto canvas = NewCanvas(project, 16, 16);
    auto layer = AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "A");
    auto timeLine = ZTTimeLine::Create(project.root);
    timeLine->SetStorageLevel(ZTTimeLine::kLevelWhole);
    auto track = ZTTrack::Create(project.schemes->Find(S("Track")), timeLine);
    track->SetLayer(layer);
    // Gives the number expected in the extension's column: 1000 for the new, changed track plus
    // this 3.
    track->SetOpen(3);
    auto values = std::make_shared<ZTNamedValueMap>();
    values->AddInt(S("weight"), 7, ZTString());
    values->AddInt(S("other"), 9, ZTString());
    track->SetValueMap(values);
    timeLine->GetTracks().push_back(track);
    {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        canvas->Save(db, false, false);
        EXPECT_TRUE(timeLine->WriteRecord(db, false, 0, 0));
        project.schemes->WriteSchemes(db, false);
        ASSERT_TRUE(db.Close());
    }
    EXPECT_EQ(Ask("SELECT TrackWeightNote FROM Track;\n"), "1003\n");
    Opened opened(file, timeLine->GetMainId(), ZTTimeLine::kLevelWhole);
    ASSERT_EQ(opened.timeLine->GetTracks().size(), 1u);
    const auto& read = opened.timeLine->GetTracks()[0]->GetValueMap();
    // The file holds 7 for "weight" and 9 for "other". The built content names just the first, so
    // "other" is gone and "weight" has the stored 7.
    ASSERT_EQ(read->GetCount(), 1u) << "only the names the built content holds";
    ASSERT_TRUE(read->Find(S("weight")));
    auto weight = std::dynamic_pointer_cast<ZTNamedIntValue>(read->Find(S("weight")));
    ASSERT_TRUE(weight);
    EXPECT_EQ(weight->GetAsDouble(), 7.0);
    EXPECT_EQ(extension->note, 1003);
}

// A document the reader refuses leaves the track an empty mixer: saved before the user adds a clip, the track
// writes the stored document back, not one of nothing.
TEST_F(TimeLineTrackTest, ARefusedDocumentIsWrittenBackAsStored) {
    const auto w = WriteDocument();
    const std::string query =
        "SELECT hex(TrackActionMixer), TrackActionMixerSize FROM Track WHERE MainId = " + Id(w.tracks[0]) + ";\n";
    const std::string before = Ask(query);
    {
        // Stays on until the stored bytes have been saved, loaded and saved again, so the track
        // never gets to read the document in between.
        FakeMotionDocument::refuseLoad = true;
        Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
        auto& track = opened.timeLine->GetTracks()[0];
        EXPECT_TRUE(track->IsModified());
        EXPECT_EQ(Ranges(track->GetActionMixer()), "");
        track->SetOpen(9);
        track->NotifyChanged();
        // Passes the second track's id as the next index to keep the chain whole for the read at
        // the end. The row is written because of the changed mark, and its mixer columns must
        // still equal what was there before.
        ASSERT_TRUE(opened.WriteTrack(0, w.tracks[1]));
        // Into a new row too, as a save under another name writes it.
        ZTData compressed;
        int32_t size = 0;
        ASSERT_TRUE(track->SaveActionMixer(compressed, size));
        // Loads the bytes just saved, as opening the new file would. They are refused again, and
        // the second save must still give the same size and bytes, so the document survives
        // repeated saves.
        track->LoadActionMixer(compressed, size);
        EXPECT_TRUE(track->IsModified());
        ZTData again;
        int32_t againSize = 0;
        ASSERT_TRUE(track->SaveActionMixer(again, againSize));
        EXPECT_EQ(againSize, size);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetBytes()), size_t(again.GetSize())),
                  std::string(reinterpret_cast<const char*>(compressed.GetBytes()), size_t(compressed.GetSize())));
        // Turned off before the next load, which has to be read for the added clip to show.
        FakeMotionDocument::refuseLoad = false;
        // A clip the user adds is what the track holds now, and what it saves.
        STimeRange r;
        r.Set(3.0, 4.0);
        track->GetActionMixer()->AddClip(S("clip"), r, nullptr);
        // With a clip in the mixer the kept document no longer counts: the save gives the one clip
        // from 3 to 4, not the two that were stored.
        ASSERT_TRUE(track->SaveActionMixer(again, againSize));
        track->LoadActionMixer(again, againSize);
        EXPECT_EQ(Ranges(track->GetActionMixer()), "3.000000-4.000000,");
    }
    // The added clip was saved to memory alone, so the row still holds the first document, and the
    // final read finds both clips and no modified mark.
    EXPECT_EQ(Ask(query), before);
    Opened opened(file, w.timeLine, ZTTimeLine::kLevelWhole);
    EXPECT_EQ(opened.Tracks(), "A10:0.000000-10.000000,10.000000-25.000000,;B11:;C12:;");
}

// The canvas's display and proof colour settings saved into the project file, checked with the sqlite3
// tool and Python, and opened again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/db/ZTDBTable.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/color/ZTToneCurves.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceServices.h"
#include "testkit/ColorProfiles.h"
#include "testkit/IccTemporaryFolder.h"
#include "testkit/PythonOracle.h"

using namespace projecttest;
using testkit::Sqlite3;

namespace {

// Profiles installed on the host. They serve both as the source of the copies made in SetUp and as
// the reference bytes for what the project file returns; if one is missing, the copy throws and
// the test fails there.
const char* const kRgb = "/usr/share/color/icc/colord/sRGB.icc";
const char* const kAdobe = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
const char* const kCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// Reads in binary mode so that bytes compare exactly. A path that cannot be opened yields an empty
// string, not an error.
std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string HostOf(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), false); }
// Judges by the file name alone. It tells a profile unpacked from the project file from one the
// object fell back on, and says nothing about whether the file still exists.
bool IsTemporary(const ZTString& path) { return HostOf(path).find("tempIccProfile_") != std::string::npos; }
int32_t English() { return 3; }

// Each test gets its own project file, copies of the three profiles and a folder for temporary
// ones. WriteSample saves a project, the sqlite3 tool inspects or alters the row, and
// OpenedProject reads it back, so storing and reading are checked separately.
class CanvasColorProfileTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The framework's resources name the default profiles an object falls back on.
        SetResourceLanguage(&English);
        InstallResourceServices();
        ZTResourceManager::Create();
        testkit::ColorFolder();
        // The returned host path is kept because TemporaryFiles lists this folder, and tests that
        // register another one still look here.
        iccFolder = testkit::RegisterIccTemporaryFolder();
        // Copies in the data root, so the names the file keeps are this test's own.
        for (const char* source : {kRgb, kAdobe, kCmyk}) {
            // The bare file name, for example sRGB.icc, is what Make and Host expect later.
            const std::string name = std::filesystem::path(source).filename().string();
            // Overwriting lets SetUp succeed even when a copy from an earlier run is still there;
            // without the option copy_file would throw.
            std::filesystem::copy_file(source, Host(name), std::filesystem::copy_options::overwrite_existing);
        }
    }
    // Undone before the base class is torn down, the reverse of the order in SetUp.
    void TearDown() override {
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        ProjectTest::TearDown();
    }
    std::string Host(const std::string& name) const { return testkit::CurrentPrefix() + "/" + name; }
    // The colour settings take Windows paths while the test's own file access uses host paths, so
    // names pass through this conversion on the way in and through HostOf on the way back.
    ZTString Windows(const std::string& name) const {
        return ZTString(std::u16string_view(w32c::ToWindowsPath(Host(name))));
    }
    // Goes straight to the file with the sqlite3 tool, past the framework's own reader. The answer
    // keeps its closing line break, which is why expected strings end in one.
    std::string Ask(const std::string& sql) { return Sqlite3(file.host, sql); }
    // Matches the start of the name, without descending into subfolders. The order of a directory
    // listing is unspecified, so callers rely on the count or treat all entries alike.
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(iccFolder))
            if (entry.path().filename().string().rfind("tempIccProfile", 0) == 0) names.push_back(entry.path().string());
        return names;
    }
    // An empty name leaves that profile unset, which makes the object fall back on a default. The
    // module kind 2 set here is the value later expected in the library type columns.
    std::shared_ptr<ZTColorManagement> Make(const std::string& first, const std::string& second, int32_t intent) {
        auto cm = std::make_shared<ZTColorManagement>();
        cm->SetModuleKind(2);
        cm->SetRenderingIntent(intent);
        if (!first.empty()) cm->SetFirstProfile(Windows(first));
        if (!second.empty()) cm->SetSecondProfile(Windows(second));
        return cm;
    }
    // RGB display pair; CMYK proof with an adjustment in use.
    void WriteSample(bool withProof) {
        Project project;
        auto canvas = NewCanvas(project, 40, 30);
        // False means that no proof is derived from the display pair. Without it,
        // WriteSample(false) would not leave the proof columns empty.
        canvas->SetColorManagement(Make("sRGB.icc", "AdobeRGB1998.icc", 3), false);
        if (withProof) {
            // Intent 4 differs from the display pair's 3, so swapped columns would be noticed.
            auto proof = Make("sRGB.icc", "default_cmyk.icc", 4);
            // Resetting first gives the untouched entries definite values; the structures are
            // later compared whole.
            ResetToneCurves(*curves);
            ResetToneLevels(*levels);
            // The edits are spread over two curves and two level entries, so that a reader keeping
            // just the first of either would fail the comparison.
            curves->curves[0].count = 3;
            curves->curves[0].points[1][0] = 30000;
            curves->curves[0].points[1][1] = 41000;
            curves->curves[2].points[0][1] = 1234;
            levels->entries[0][1] = 25000;
            levels->entries[3][4] = 60000;
            proof->SetToneSettings(1, *curves, *levels);
            canvas->SetSimulateColorManagement(proof);
        }
        // Set whether or not there is a proof. The test without a proof depends on this to find a
        // stored 1 that reads back as 0.
        canvas->SetDoSimulateColor(1);
        SaveCanvas(file, project, canvas);
    }

    // Empty at first; the two tests that need a desktop profile to fall back on set it themselves.
    testkit::ScopedDisplayProfile display{u""};
    DBFile file = FileInRoot("p.clip");
    std::string iccFolder;
    // Members rather than locals of WriteSample, because a test compares them with what it reads
    // back after the sample project is gone.
    std::unique_ptr<SToneCurves> curves = std::make_unique<SToneCurves>();
    std::unique_ptr<SToneLevels> levels = std::make_unique<SToneLevels>();
};

// Description of an ICC profile: the 'desc' tag, as text or as the first multi-language record, and as
// Pillow's colour management reads it (tab separated).
const char* const kOracle = R"(
import hashlib, struct, sys
from PIL import ImageCms
def desc(data):
    count = struct.unpack('>I', data[128:132])[0]
    for i in range(count):
        sig, off, size = struct.unpack('>4sII', data[132 + 12 * i:144 + 12 * i])
        if sig != b'desc':
            continue
        tag = data[off:off + size]
        if tag[:4] == b'desc':
            n = struct.unpack('>I', tag[8:12])[0]
            return tag[12:12 + n].split(b'\0')[0].decode('latin-1')
        if tag[:4] == b'mluc':
            length, start = struct.unpack('>II', tag[20:28])
            return tag[start:start + length].decode('utf-16-be')
    return ''
for line in sys.stdin.read().split('\n'):
    if not line:
        continue
    path, stored = line.split(' ')
    data = open(path, 'rb').read()
    pillow = ImageCms.getProfileDescription(ImageCms.getOpenProfile(path)).rstrip('\n')
    print(hashlib.sha256(data).hexdigest() == hashlib.sha256(bytes.fromhex(stored)).hexdigest(),
          desc(data) + '\t' + pillow)
)";

} // namespace

// Follows the profiles through the whole circle: stored bytes against source files, stored names
// against two independent readers of the description, the reopened objects, and a second save.
TEST_F(CanvasColorProfileTest, ProfilesAndAdjustmentAreStoredWholeAndReopen) {
    WriteSample(true);
    // The four profiles as stored, beside their source files; names as Python reads the descriptions.
    const std::vector<std::pair<const char*, std::string>> stored = {
        {"CanvasSrcProfile", "sRGB.icc"},
        {"CanvasDstProfile", "AdobeRGB1998.icc"},
        {"CanvasSimulateSrcProfile", "sRGB.icc"},
        {"CanvasSimulateDstProfile", "default_cmyk.icc"}};
    std::vector<std::string> lines;
    for (const auto& [column, name] : stored) {
        // The sample has one canvas, so the query answers with one line of hex.
        std::string hex = Ask(std::string("SELECT hex(") + column + ") FROM Canvas;\n");
        ASSERT_FALSE(hex.empty()) << column;
        // Drops the line break after the hex digits, which would otherwise split the line sent to
        // Python.
        hex.pop_back();
        lines.push_back(Host(name) + " " + hex);
    }
    const auto answers = testkit::RunPython(kOracle, lines);
    ASSERT_EQ(answers.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const std::string column = std::string(stored[i].first) + "Name";
        // Cut at the first space only, since a description may contain spaces itself. An answer
        // has the form "True", a space, the parsed name, a tab and Pillow's name.
        const std::string names = answers[i].substr(answers[i].find(' ') + 1);
        const std::string name = names.substr(0, names.find('\t')), pillow = names.substr(names.find('\t') + 1);
        // The first four characters are enough, as a mismatch begins with "Fals".
        EXPECT_EQ(answers[i].substr(0, 4), "True") << stored[i].first;
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name, pillow) << stored[i].first << ": the tag parser and Pillow agree";
        // The name column holds the description inside the profile, not the name of the file it
        // came from.
        EXPECT_EQ(Ask("SELECT " + column + " FROM Canvas;\n"), pillow + "\n") << column;
    }
    // Read in order: display intent 3 and library 2, proof intent 4 and library 2, adjustment in
    // use, the curve and level blobs at 4160 and 320 bytes, and the simulation flag.
    EXPECT_EQ(Ask("SELECT CanvasRenderingIntent, CanvasUseLibraryType, CanvasSimulateRenderingIntent, "
                  "CanvasSimulateUseLibraryType, CanvasUseColorAdjustment, length(CanvasColorAdjustmentToneCurve), "
                  "length(CanvasColorAdjustmentLevel), CanvasDoSimulateColor FROM Canvas;\n"),
              "3|2|4|2|1|4160|320|1\n");

    OpenedProject opened(file, 1);
    ASSERT_TRUE(opened.canvas);
    auto display = opened.canvas->GetColorManagement();
    auto proof = opened.canvas->GetSimulateColorManagement();
    ASSERT_TRUE(display && proof);
    EXPECT_EQ(opened.canvas->GetDoSimulateColor(), 1u);
    EXPECT_EQ(display->GetRenderingIntent(), 3);
    EXPECT_EQ(display->GetModuleKind(), 2);
    // The RGB profile reports colour space 2, and the CMYK one below reports 6.
    EXPECT_EQ(display->GetFirstColorSpace(), 2);
    EXPECT_EQ(proof->GetRenderingIntent(), 4);
    EXPECT_EQ(proof->GetSecondColorSpace(), 6);
    ZTString path;
    display->GetFirstProfile(path);
    // The path now leads to an unpacked file, so contents are compared rather than names.
    EXPECT_EQ(ReadHost(HostOf(path)), ReadHost(kRgb));
    display->GetSecondProfile(path);
    EXPECT_EQ(ReadHost(HostOf(path)), ReadHost(kAdobe));
    proof->GetSecondProfile(path);
    EXPECT_EQ(ReadHost(HostOf(path)), ReadHost(kCmyk));
    EXPECT_TRUE(IsTemporary(path));
    int32_t flag = 0;
    auto readCurves = std::make_unique<SToneCurves>();
    auto readLevels = std::make_unique<SToneLevels>();
    proof->GetToneSettings(flag, *readCurves, *readLevels);
    EXPECT_EQ(flag, 1);
    // Compares all bytes, so the points left at their reset values have to return as well as the
    // edited ones.
    EXPECT_EQ(std::memcmp(readCurves.get(), curves.get(), sizeof(SToneCurves)), 0);
    EXPECT_EQ(std::memcmp(readLevels.get(), levels.get(), sizeof(SToneLevels)), 0);

    // Saved again from the temporary files: the same bytes.
    const std::string before = Ask("SELECT hex(CanvasSrcProfile), hex(CanvasSimulateDstProfile), "
                                   "hex(CanvasColorAdjustmentToneCurve), CanvasSrcProfileName FROM Canvas;\n");
    // Announces a change before saving; otherwise equal columns might only mean that the row was
    // not written again.
    opened.canvas->NotifyChanged();
    opened.Save();
    EXPECT_EQ(Ask("SELECT hex(CanvasSrcProfile), hex(CanvasSimulateDstProfile), hex(CanvasColorAdjustmentToneCurve), "
                  "CanvasSrcProfileName FROM Canvas;\n"),
              before);
}

// Counts files at each step to pin down ownership: two profiles per settings object, two settings
// objects per canvas, and removal once nothing uses them.
TEST_F(CanvasColorProfileTest, TemporaryFilesAreFreshPerReadAndGoWithTheirCanvas) {
    WriteSample(true);
    // Writing a project reads the source profiles directly and leaves nothing in the temporary
    // folder.
    ASSERT_TRUE(TemporaryFiles().empty());
    {
        OpenedProject first(file, 1);
        OpenedProject second(file, 1);
        ASSERT_TRUE(first.canvas && second.canvas);
        ZTString a, b;
        first.canvas->GetColorManagement()->GetFirstProfile(a);
        second.canvas->GetColorManagement()->GetFirstProfile(b);
        EXPECT_NE(HostOf(a), HostOf(b));
        // Two canvases with four profiles each. Sharing files between two openings of the same
        // project would give 4.
        EXPECT_EQ(TemporaryFiles().size(), 8u);
        // A copy shares the files: they stay while it lives, after the source canvas is gone.
        auto copy = ZTCanvas::Duplicate(first.canvas, first.project->root, false);
        // With the copy still holding the settings, the count must stay at 8; a smaller one would
        // mean the copy points at deleted files.
        first.canvas.reset();
        EXPECT_EQ(TemporaryFiles().size(), 8u);
        copy->GetColorManagement()->GetFirstProfile(a);
        EXPECT_EQ(ReadHost(HostOf(a)), ReadHost(kRgb));
        copy.reset();
        // The copy was the last user of the first four files; those left belong to the second
        // canvas.
        EXPECT_EQ(TemporaryFiles().size(), 4u);
        // Dropping the settings themselves removes their files too.
        second.canvas->SetSimulateColorManagement(nullptr);
        // The proof's pair is gone and the display pair remains.
        EXPECT_EQ(TemporaryFiles().size(), 2u);
    }
    // Leaving the block closes both projects, which has to clear the rest.
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(CanvasColorProfileTest, StoredColumnEdgeCases) {
    WriteSample(true);
    // For a changed row: whether a display settings object is expected at all, its intent and
    // library, and whether each profile was unpacked from the file instead of being a fallback.
    struct Case {
        const char* change;
        bool display;
        int32_t intent, library;
        bool source, destination;
    } cases[] = {
        // No name column beside the profile: no stored source profile (the object falls back on its default).
        {"UPDATE Canvas SET CanvasSrcProfileName = NULL;", true, 3, 2, false, true},
        // Intent and library missing: 1 and 2.
        {"UPDATE Canvas SET CanvasRenderingIntent = NULL, CanvasUseLibraryType = NULL;", true, 1, 2, true, true},
        {"UPDATE Canvas SET CanvasSrcProfileName = NULL, CanvasDstProfile = NULL;", false, 0, 0, false, false},
    };
    // Taken after the sample is written and closed, so it is a complete project file to start each
    // case from.
    const std::string original = ReadHost(file.host);
    for (const Case& c : cases) {
        {
            // Restores the untouched project. The stream is a temporary that closes at the end of
            // the statement, so the bytes are on disk before the sqlite3 tool opens the file.
            std::ofstream(file.host, std::ios::binary) << original;
        }
        Ask(std::string(c.change) + "\n");
        OpenedProject opened(file, 1);
        ASSERT_TRUE(opened.canvas) << c.change;
        auto cm = opened.canvas->GetColorManagement();
        // In the third case each profile has lost one half of its pair, the name or the data. With
        // neither usable, no settings object is made, and the remaining columns of that case are
        // not looked at.
        ASSERT_EQ(bool(cm), c.display) << c.change;
        if (!cm) continue;
        EXPECT_EQ(cm->GetRenderingIntent(), c.intent) << c.change;
        EXPECT_EQ(cm->GetModuleKind(), c.library) << c.change;
        ZTString path;
        cm->GetFirstProfile(path);
        EXPECT_EQ(IsTemporary(path), c.source) << c.change;
        cm->GetSecondProfile(path);
        EXPECT_EQ(IsTemporary(path), c.destination) << c.change;
    }
}

TEST_F(CanvasColorProfileTest, WithoutProofNineNullsAndNoSimulation) {
    WriteSample(false);
    // The condition joins all nine proof columns, so a count of 1 means the single row has NULL in
    // every one of them.
    EXPECT_EQ(Ask("SELECT count(*) FROM Canvas WHERE CanvasSimulateSrcProfileName IS NULL AND CanvasSimulateSrcProfile "
                  "IS NULL AND CanvasSimulateDstProfileName IS NULL AND CanvasSimulateDstProfile IS NULL AND "
                  "CanvasSimulateRenderingIntent IS NULL AND CanvasSimulateUseLibraryType IS NULL AND "
                  "CanvasUseColorAdjustment IS NULL AND CanvasColorAdjustmentToneCurve IS NULL AND "
                  "CanvasColorAdjustmentLevel IS NULL;\n"),
              "1\n");
    // The flag is stored as set, but the reopened canvas reports 0 because there is no proof to
    // simulate with.
    EXPECT_EQ(Ask("SELECT CanvasDoSimulateColor FROM Canvas;\n"), "1\n");
    OpenedProject opened(file, 1);
    ASSERT_TRUE(opened.canvas);
    EXPECT_TRUE(opened.canvas->GetColorManagement());
    EXPECT_FALSE(opened.canvas->GetSimulateColorManagement());
    EXPECT_EQ(opened.canvas->GetDoSimulateColor(), 0u);
}

// A folder that cannot be written costs the unpacked profiles, not the opening of the project or
// the other settings.
TEST_F(CanvasColorProfileTest, UnusableFolderReadsWithoutPaths) {
    WriteSample(true);
    testkit::RegisterIccTemporaryFolder(u"C:\\IccTemporary\\missing\\deeper");
    // Removed after registering, in case that created the folder; the path must be absent when the
    // project is opened.
    std::filesystem::remove_all(iccFolder + "/missing");
    OpenedProject opened(file, 1);
    ASSERT_TRUE(opened.canvas);
    auto cm = opened.canvas->GetColorManagement();
    ASSERT_TRUE(cm);
    // The intent comes from its own column and does not depend on the profile files.
    EXPECT_EQ(cm->GetRenderingIntent(), 3);
    ZTString path;
    cm->GetFirstProfile(path);
    EXPECT_FALSE(IsTemporary(path));
    cm->GetSecondProfile(path);
    EXPECT_FALSE(IsTemporary(path));
    // Nothing may be written to the usual folder instead.
    EXPECT_TRUE(TemporaryFiles().empty());
}

// The second argument of SetColorManagement decides whether the proof is rebuilt from the display
// settings. The cases are an RGB source, a CMYK source, and null settings with and without the
// flag.
TEST_F(CanvasColorProfileTest, DerivedProofFollowsTheSourceColourSpace) {
    Project project;
    auto canvas = NewCanvas(project, 10, 10);
    // RGB source: the proof is a plain copy.
    canvas->SetColorManagement(Make("sRGB.icc", "default_cmyk.icc", 2), true);
    auto proof = canvas->GetSimulateColorManagement();
    ASSERT_TRUE(proof);
    // A separate object is required, so that later changes to the proof do not reach the display
    // settings.
    EXPECT_NE(proof, canvas->GetColorManagement());
    ZTString first, second;
    proof->GetFirstProfile(first);
    proof->GetSecondProfile(second);
    EXPECT_EQ(HostOf(first), Host("sRGB.icc"));
    EXPECT_EQ(HostOf(second), Host("default_cmyk.icc"));
    EXPECT_EQ(proof->GetRenderingIntent(), 2);
    // CMYK source: the pair turned round.
    canvas->SetColorManagement(Make("default_cmyk.icc", "sRGB.icc", 2), true);
    // Fetched again, since the local pointer still holds the proof from the first call.
    proof = canvas->GetSimulateColorManagement();
    ASSERT_TRUE(proof);
    proof->GetFirstProfile(first);
    proof->GetSecondProfile(second);
    // First and second have changed places against the display pair, so the proof again runs from
    // RGB to CMYK, as in the first case.
    EXPECT_EQ(HostOf(first), Host("sRGB.icc"));
    EXPECT_EQ(HostOf(second), Host("default_cmyk.icc"));
    // Without the flag the proof stays; without display settings there is no proof.
    canvas->SetSimulateColorManagement(Make("sRGB.icc", "", 1));
    // Null with a false flag clears the display settings and leaves the proof just set in place.
    canvas->SetColorManagement(nullptr, false);
    EXPECT_FALSE(canvas->GetColorManagement());
    EXPECT_TRUE(canvas->GetSimulateColorManagement());
    // With the flag on, null has nothing to derive from, so the proof goes as well.
    canvas->SetColorManagement(nullptr, true);
    EXPECT_FALSE(canvas->GetSimulateColorManagement());
}

namespace {

// The twelve profile columns of both groups, as the sqlite3 tool shows them (blobs in hex, NULL spelt).
const char* const kAllProfileColumns =
    "SELECT quote(CanvasSrcProfileName), quote(CanvasSrcProfile), quote(CanvasDstProfileName), quote(CanvasDstProfile), "
    "quote(CanvasRenderingIntent), quote(CanvasUseLibraryType), quote(CanvasSimulateSrcProfileName), "
    "quote(CanvasSimulateSrcProfile), quote(CanvasSimulateDstProfileName), quote(CanvasSimulateDstProfile), "
    "quote(CanvasSimulateRenderingIntent), quote(CanvasSimulateUseLibraryType) FROM Canvas;\n";

// Upper-case digits match what SQLite's hex() prints, as the two are compared as text: byte 0xAB
// becomes "AB". Iterating as unsigned char keeps bytes from 0x80 upwards from giving a negative
// index.
std::string Hex(const std::string& bytes) {
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace

// A project opened and saved without touching its colour settings keeps every profile and name column
// byte for byte, whatever became of the temporary profile files and whatever the objects fell back on.
TEST_F(CanvasColorProfileTest, AnUnchangedSaveKeepsTheStoredProfilesAndNames) {
    // A display profile of the desktop, so that an object without its own first profile falls back on one.
    std::filesystem::copy_file(kRgb, testkit::ColorFolder() + "/desktop.icc",
                               std::filesystem::copy_options::overwrite_existing);
    // Gives the fallback a real profile, which a faulty save could then write into the row.
    display.Set(testkit::ProfilePath("desktop.icc"));
    struct Case {
        const char* what;
        const char* change;  // to the stored row before it is opened
        bool unusableFolder;
        bool removeFiles;    // the temporary files removed while the project is open
    } cases[] = {
        {"the temporary folder unusable", "", true, false},
        {"the temporary files removed while open", "", false, true},
        {"a source-only display row", "UPDATE Canvas SET CanvasDstProfileName = NULL, CanvasDstProfile = NULL;", false,
         false},
        {"names that are not the profiles' descriptions",
         "UPDATE Canvas SET CanvasSrcProfileName = 'Studio display', CanvasSimulateDstProfileName = 'Press';", false,
         false},
    };
    WriteSample(true);
    // The starting point for all four cases, so that one case's change does not carry over to the
    // next.
    const std::string original = ReadHost(file.host);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream(file.host, std::ios::binary) << original;
        }
        if (*c.change) Ask(std::string(c.change) + "\n");
        // Read after the change is applied, so the altered names and NULLs are themselves what the
        // save must preserve.
        const std::string before = Ask(kAllProfileColumns);
        if (c.unusableFolder) {
            testkit::RegisterIccTemporaryFolder(u"C:\\IccTemporary\\missing\\deeper");
            std::filesystem::remove_all(iccFolder + "/missing");
        }
        {
            // Confined to a block so that the project is closed before the row is read again.
            OpenedProject opened(file, 1);
            ASSERT_TRUE(opened.canvas);
            if (c.unusableFolder) {
                // Without files the object works with the defaults.
                EXPECT_TRUE(opened.canvas->GetColorManagement()->IsFirstProfileFallback());
                // Both profiles are now defaults, so writing the objects' current profiles would
                // replace the stored ones.
                EXPECT_TRUE(opened.canvas->GetColorManagement()->IsSecondProfileFallback());
            }
            // From here on the bytes cannot be read back from the files the objects were given.
            if (c.removeFiles)
                for (const std::string& path : TemporaryFiles()) std::filesystem::remove(path);
            opened.canvas->NotifyChanged();
            opened.Save();
        }
        // Later cases need a working folder again, as they run in the same fixture.
        if (c.unusableFolder) testkit::RegisterIccTemporaryFolder();
        // The query quotes its columns, so a NULL turned into an empty string would also show as a
        // difference.
        EXPECT_EQ(Ask(kAllProfileColumns), before);
    }
}

// Settings the user replaces are written from their files, and a profile the object only fell back on is
// never stored as the document's own.
TEST_F(CanvasColorProfileTest, ReplacedSettingsAreWrittenAndFallbacksAreNot) {
    std::filesystem::copy_file(kRgb, testkit::ColorFolder() + "/desktop.icc",
                               std::filesystem::copy_options::overwrite_existing);
    // With a desktop profile in place, the missing second profile of the proof has something to
    // fall back on, which makes the NULL checks below meaningful.
    display.Set(testkit::ProfilePath("desktop.icc"));
    WriteSample(true);
    {
        OpenedProject opened(file, 1);
        ASSERT_TRUE(opened.canvas);
        // The display pair's second profile replaced by the CMYK one; the first kept as read.
        opened.canvas->GetColorManagement()->SetSecondProfile(Windows("default_cmyk.icc"));
        // A proof set up fresh with only a first profile: its second is a fallback.
        opened.canvas->SetSimulateColorManagement(Make("AdobeRGB1998.icc", "", 2));
        opened.canvas->NotifyChanged();
        opened.Save();
    }
    // The comparisons run inside SQLite, so the answer is five ones: the replaced second profile,
    // the first as it was read, the new proof source, and NULL for both the name and the data of
    // the fallback.
    EXPECT_EQ(Ask("SELECT hex(CanvasDstProfile) = '" + Hex(ReadHost(kCmyk)) + "', hex(CanvasSrcProfile) = '" +
                  Hex(ReadHost(kRgb)) + "', hex(CanvasSimulateSrcProfile) = '" + Hex(ReadHost(kAdobe)) +
                  "', CanvasSimulateDstProfileName IS NULL, CanvasSimulateDstProfile IS NULL FROM Canvas;\n"),
              "1|1|1|1|1\n");
}

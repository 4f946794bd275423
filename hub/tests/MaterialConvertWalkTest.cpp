// The walk of a converter over a source folder: candidates by extension and by whole name, hidden files, the
// folders of 3D scene objects, the count as the progress total, the tag texts, one material per folder, the
// answers of the write that end or mark the run, damaged sources, and a cancel while counting and while walking.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/FolderTagTree.h"
#include "hub/import/RDMaterialConvert.h"
#include "hub/tests/BrowserTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"

namespace {

using namespace Zantor;
using namespace Zantor::Rhodane;
using browsertest::U;
using browsertest::WinPath;
using browsertest::Z;

// Writes a tone file (name from the file title) or an information file (kind 2) at each path read from stdin.
const char* const kWriter = R"PY(
import os, struct, sys
def ls(s):
    b = s.encode('cp932')
    return struct.pack('<H', len(b)) + b
def chunk(body):
    return struct.pack('<I', len(body)) + body
def tone(name):
    sub = chunk(struct.pack('<I', 7))
    return struct.pack('<IH', 0x00030001, 0) + chunk(struct.pack('<i', 1) + sub) + chunk(ls(name) + struct.pack('<II', 1, 2))
for line in sys.stdin:
    path = line.rstrip('\n')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    title = os.path.basename(path).split('.')[0]
    if path.lower().endswith('.tne'): data = tone(title)
    elif path.endswith('.bad'): data = b'\x01\x00'
    elif path.endswith('.second'): data = struct.pack('<I', 0x00050000)
    else: data = chunk(struct.pack('<HI', 2, 0) + ls(title) + ls('') + ls('') + ls('page.mpz'))
    open(path, 'wb').write(data)
print('ok')
)PY";

bool g_escape = false;

class RecordingConvert : public RDVandrelMaterialConvert {
public:
    explicit RecordingConvert(std::string root) : root_(std::move(root)) {}
    int32_t ConvertMaterial(const std::shared_ptr<ZTMaterialManager>&, const std::shared_ptr<void>&,
                            const SMaterialConvertInfo& info, const ZTString& sourcePath, const ZTString& tagText,
                            int32_t writeOption) override {
        const std::string path = U(sourcePath).substr(U(WinPath(root_)).size() + 1);
        calls.push_back(path + "|" + U(tagText) + "|" + U(info.name) + "|" + std::to_string(writeOption));
        if (after) after(int32_t(calls.size()));
        const auto answer = answers.find(path);
        return answer == answers.end() ? 1 : answer->second;
    }
    std::vector<std::string> calls;
    std::map<std::string, int32_t> answers;
    std::function<void(int32_t)> after;

private:
    std::string root_;
};

// A progress that asks for nothing on screen; a cancel is the escape hook's.
class QuietProgress : public ZTProgress {
public:
    QuietProgress() : ZTProgress(0, true) {}
};

RDConstStringListPtr List(std::initializer_list<const char*> texts) {
    auto list = std::make_shared<RDConstStringList>();
    for (const char* t : texts) list->push_back(std::make_shared<const ZTString>(Z(t)));
    return list;
}

class MaterialConvertWalk : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testkit::CurrentPrefix() + "/R";
        std::filesystem::create_directories(root_);
        w32c::clock::EnableTestClock();
        g_escape = false;
        SProgressHooks hooks;
        hooks.isEscapeDown = [] { return g_escape; };
        SetProgressHooks(hooks);
        manager_ = std::make_shared<ZTMaterialManager>();
        progress_ = std::make_shared<QuietProgress>();
    }
    void TearDown() override {
        SetProgressHooks(SProgressHooks{});
        w32c::clock::DisableTestClock();
    }
    void Files(std::initializer_list<const char*> relative) {
        std::vector<std::string> lines;
        for (const char* r : relative) lines.push_back(root_ + "/" + r);
        ASSERT_EQ(testkit::RunPython(kWriter, lines), std::vector<std::string>{"ok"});
    }
    void Hide(const char* relative) { SetFileHidden(WinPath(root_ + "/" + relative), true); }
    int32_t Run(RecordingConvert& c, const RDConstStringListPtr& filter, int32_t wholeNames, int32_t onePerFolder,
                const std::string& folder = "") {
        return c.Convert(manager_, nullptr, WinPath(folder.empty() ? root_ : folder), List({"A", "B"}), filter,
                         wholeNames, 1, onePerFolder, 7, 0, progress_);
    }
    std::string root_;
    std::shared_ptr<ZTMaterialManager> manager_;
    std::shared_ptr<ZTProgress> progress_;
};

TEST_F(MaterialConvertWalk, ExtensionsHiddenFilesObjectFoldersOrderAndTagTexts) {
    Files({"a.tne", "X.TNE", "hidden.tne", "x/b.tne", "x/y/f.tne", "Object/o.tne", "Objects/p.tne", "objects/q.tne",
           "x/page.mpz", "x/.h/in.tne"});
    Hide("hidden.tne");
    Hide("x/.h");
    RecordingConvert c(root_);
    ASSERT_EQ(Run(c, List({"tne"}), 0, 0), 1);
    EXPECT_EQ(c.calls, (std::vector<std::string>{"a.tne|A:B|a|7", "objects\\q.tne|A:B:objects|q|7", "x\\b.tne|A:B:x|b|7",
                                                 "x\\y\\f.tne|A:B:x:y|f|7", "X.TNE|A:B|X|7"}))
        << "listed by name, case folded";
    EXPECT_EQ(ProgressGetRange(progress_), 5) << "the count of candidates is the progress total";
    EXPECT_EQ(ProgressGetPosition(progress_), 5);
    EXPECT_EQ(c.GetHandledCount(), 5);
}

// Links are never followed: a folder link back into the source (a loop), one to an outside folder and a file
// link to an outside picture add nothing; a folder nested deeper than the folder tags can hold is not entered.
TEST_F(MaterialConvertWalk, LinksAreSkippedAndTheDepthIsCapped) {
    const std::string outside = testkit::CurrentPrefix() + "/Outside";
    Files({"a.tne", "x/b.tne"});
    std::string deep = "x";
    for (int i = 0; i < kFolderTagTreeDepthLimit + 2; ++i) deep += "/d";
    Files({(deep + "/deep.tne").c_str(), "x/d/shallow.tne"});
    const std::vector<std::string> outsideFile{outside + "/o.tne"};
    ASSERT_EQ(testkit::RunPython(kWriter, outsideFile), std::vector<std::string>{"ok"});
    std::filesystem::create_directory_symlink(root_, root_ + "/loop");
    std::filesystem::create_directory_symlink(outside, root_ + "/x/out");
    std::filesystem::create_symlink(outside + "/o.tne", root_ + "/pic.tne");
    RecordingConvert c(root_);
    EXPECT_EQ(Run(c, List({"tne"}), 0, 0), 1);
    EXPECT_EQ(c.calls, (std::vector<std::string>{"a.tne|A:B|a|7", "x\\b.tne|A:B:x|b|7", "x\\d\\shallow.tne|A:B:x:d|shallow|7"}))
        << "no link entered, no outside file taken, nothing below the depth cap";
    for (const auto& call : c.calls) EXPECT_EQ(call.find("o.tne"), std::string::npos) << call;
    EXPECT_EQ(ProgressGetRange(progress_), 3) << "the count skips the same entries";
}

TEST_F(MaterialConvertWalk, WholeNamesTakeHiddenFilesAndOneMaterialPerFolderEndsItsFolder) {
    Files({"g/a/info.mfd", "g/info.mfd", "g/other.mfd", "g/z/info.mfd", "h/INFO.MFD", "top/m/deep/info.mfd",
           "info.mfd"});
    Hide("h/INFO.MFD");
    RecordingConvert c(root_);
    ASSERT_EQ(Run(c, List({"info.mfd", "other.mfd"}), 1, 1), 1);
    // The root's own information file comes after its folders in the listing, and ends the root's walk.
    EXPECT_EQ(c.calls, (std::vector<std::string>{"g\\a\\info.mfd|A:B:g|info|7", "g\\info.mfd|A:B|info|7",
                                                 "h\\INFO.MFD|A:B|INFO|7", "info.mfd|A:B|info|7"}))
        << "later entries of g (other.mfd, z) are not walked; top sorts after info.mfd";
    EXPECT_EQ(ProgressGetRange(progress_), 4);
}

TEST_F(MaterialConvertWalk, AFolderAboveTheMaterialsOwnFolderNamesTheTag) {
    Files({"top/m/deep/info.mfd", "top/n/info.mfd"});
    RecordingConvert c(root_);
    ASSERT_EQ(Run(c, List({"info.mfd"}), 1, 1), 1);
    EXPECT_EQ(c.calls, (std::vector<std::string>{"top\\m\\deep\\info.mfd|A:B:top:m|info|7", "top\\n\\info.mfd|A:B:top|info|7"}));
}

TEST_F(MaterialConvertWalk, SkippedDamagedAndFailingSourcesDecideTheRunsAnswer) {
    Files({"a.tne", "b.tne", "c.tne", "d.tne"});
    {
        RecordingConvert c(root_);
        c.answers["b.tne"] = 3;
        EXPECT_EQ(Run(c, List({"tne"}), 0, 0), 3);
        EXPECT_EQ(c.calls.size(), 4u) << "a skipped source does not stop the walk";
    }
    {
        RecordingConvert c(root_);
        c.answers["b.tne"] = 0;
        EXPECT_EQ(Run(c, List({"tne"}), 0, 0), 0);
        EXPECT_EQ(c.calls.size(), 2u) << "a failure stops the walk";
    }
    {
        RecordingConvert c(root_);
        c.answers["b.tne"] = 5;
        EXPECT_EQ(Run(c, List({"tne"}), 0, 0), 5) << "any other answer ends the run with it";
    }
    // A tone of the second layout is refused without a word; a damaged one is counted as skipped.
    Files({"e.second", "f.bad"});
    std::filesystem::rename(root_ + "/e.second", root_ + "/e.tne");
    {
        RecordingConvert c(root_);
        EXPECT_EQ(Run(c, List({"tne"}), 0, 0), 1);
        EXPECT_EQ(c.calls.size(), 4u);
    }
    std::filesystem::rename(root_ + "/f.bad", root_ + "/f.tne");
    {
        RecordingConvert c(root_);
        EXPECT_EQ(Run(c, List({"tne"}), 0, 0), 3) << "a source that cannot be read makes the run report a skip";
        EXPECT_EQ(c.calls.size(), 4u);
        EXPECT_EQ(ProgressGetRange(progress_), 6) << "both are counted";
    }
}

TEST_F(MaterialConvertWalk, ACancelWhileCountingWritesNothingAndWhileWalkingKeepsWhatWasWritten) {
    Files({"a.tne", "b.tne", "c.tne"});
    {
        g_escape = true;
        w32c::clock::Advance(100);
        RecordingConvert c(root_);
        EXPECT_EQ(Run(c, List({"tne"}), 0, 0), 2);
        EXPECT_TRUE(c.calls.empty());
    }
    {
        g_escape = false;
        progress_ = std::make_shared<QuietProgress>();
        RecordingConvert c(root_);
        c.after = [](int32_t n) {
            if (n == 2) g_escape = true;
            w32c::clock::Advance(100);
        };
        EXPECT_EQ(Run(c, List({"tne"}), 0, 0), 2);
        EXPECT_EQ(c.calls.size(), 2u);
    }
}

TEST_F(MaterialConvertWalk, EmptyAndMissingFoldersAndAMissingManager) {
    std::filesystem::create_directories(root_ + "/empty");
    RecordingConvert c(root_);
    EXPECT_EQ(Run(c, List({"tne"}), 0, 0, root_ + "/empty"), 1);
    EXPECT_EQ(ProgressGetRange(progress_), 0);
    EXPECT_TRUE(c.calls.empty());
    EXPECT_EQ(Run(c, List({"tne"}), 0, 0, root_ + "/missing"), 0);
    Files({"a.tne"});
    EXPECT_EQ(c.Convert(nullptr, nullptr, WinPath(root_), List({"A"}), List({"tne"}), 0, 1, 0, 0, 0, progress_), 0);
    EXPECT_TRUE(c.calls.empty());
    // Without a progress the walk runs and counts nothing as handled.
    EXPECT_EQ(c.Convert(manager_, nullptr, WinPath(root_), List({"A"}), List({"tne"}), 0, 1, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(c.calls, std::vector<std::string>{"a.tne|A|a|0"});
    EXPECT_EQ(c.GetHandledCount(), 0);
}

TEST_F(MaterialConvertWalk, AnEmptyFilterTakesEveryFileAndHiddenOnesOnlyByWholeName) {
    Files({"a.tne", "h.tne"});
    Hide("h.tne");
    RecordingConvert byExtension(root_);
    ASSERT_EQ(Run(byExtension, List({}), 0, 0), 1);
    EXPECT_EQ(byExtension.calls, std::vector<std::string>{"a.tne|A:B|a|7"});
    RecordingConvert byName(root_);
    ASSERT_EQ(Run(byName, List({}), 1, 0), 1);
    EXPECT_EQ(byName.calls.size(), 2u);
}

struct STagCase {
    const char* file;
    int32_t onePerFolder;
    const char* tag;
};

TEST(MaterialConvertTags, TheFoldersBetweenTheRootAndTheFile) {
    const STagCase cases[] = {
        {"C:\\R\\x\\y\\f.tne", 0, "A:B:x:y"}, {"C:\\R\\x\\y\\info.mfd", 1, "A:B:x"},
        {"C:\\R\\f.tne", 0, "A:B"},           {"C:\\R\\info.mfd", 1, "A:B"},
        {"C:\\r\\X\\f.tne", 0, "A:B:X"},      {"C:\\Other\\f.tne", 0, "A:B:Other"},
    };
    const auto tags = List({"A", "B"});
    for (const auto& c : cases) {
        ZTString out;
        RDVandrelMaterialConvert::MakeTagText(out, tags.get(), Z(c.file), Z("C:\\R"), c.onePerFolder);
        EXPECT_EQ(U(out), c.tag) << c.file;
    }
    ZTString out;
    RDVandrelMaterialConvert::MakeTagText(out, nullptr, Z("C:\\R\\x\\f.tne"), Z("C:\\R"), 0);
    EXPECT_EQ(U(out), "x") << "no leading colon while the text is empty";
}

TEST(MaterialConvertSlots, TagPathsFiltersAndFlagsOfTheConverters) {
    RDTAMaterialConvert ta;
    RD3DCollectionConvert collection;
    const auto texts = [](const RDConstStringListPtr& list) {
        std::string out;
        for (const auto& t : *list) out += (out.empty() ? "" : ",") + U(*t);
        return out;
    };
    EXPECT_EQ(texts(ta.GetToneExtensions()), "tne");
    EXPECT_EQ(texts(ta.GetMaterialInfoNames()), "info.mfd");
    EXPECT_EQ(texts(ta.GetPageExtensions()), "mpz");
    EXPECT_EQ(texts(ta.GetFileMaterialExtensions()), "bmp,dib,jpg,jpeg,png,tga,tif,tiff,lwo,obj,6kt,6kh");
    EXPECT_EQ(texts(collection.GetFileMaterialExtensions()), "lwo,lws");
    EXPECT_EQ(ta.FirstFixedFlag(), 0);
    EXPECT_EQ(ta.SecondFixedFlag(), 1);
    EXPECT_EQ(ta.ThirdFixedFlag(), 0);
    EXPECT_EQ(ta.FourthFixedFlag(), 0);
    EXPECT_EQ(ta.GetNameId(), 0x180086u);
    EXPECT_EQ(RDMO4MaterialConvert().GetNameId(), 0x180087u);
    EXPECT_EQ(RDMO3MaterialConvert().GetNameId(), 0x180088u);
    EXPECT_EQ(RDToneCollectionConvert().GetNameId(), 0x180089u);
    EXPECT_EQ(collection.GetNameId(), 0x18008Au);
    EXPECT_EQ(RDVandrelMaterialConvert().GetNameId(), 0u);
}

} // namespace

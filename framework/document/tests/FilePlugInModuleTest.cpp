// File plug-ins as the host finds and drives them: copies of the scriptable test plug-in in a folder of the test's own
// below the program folder, each with its script and the record of the calls it received.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/items/ZTFilePlugInManager.h"
#include "framework/document/items/ZTMixedFontFunctions.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/ui/text/ZTMixedFont.h"
#include "testkit/ScriptedFilePlugIn.h"

using namespace projecttest;
namespace fs = std::filesystem;

namespace {

// Each code unit from 0x80 up becomes one '?', so a surrogate pair gives two. That is enough to
// compare ASCII names and to print others in messages.
std::string Narrow(const ZTString& s) {
    std::string out;
    for (char16_t c : s.GetView()) out += c < 0x80 ? char(c) : '?';
    return out;
}

// Needs an absolute Unix path, since the drive letter is simply put in front: "/tmp/a" becomes
// "Z:\tmp\a".
ZTString Windows(const std::string& unix) {
    std::string w = "Z:" + unix;
    for (char& c : w)
        if (c == '/') c = '\\';
    return ZTString(w.c_str());
}

// The Unix path of a path on drive C: (the data root's "drive_c").
std::string UnixOfDriveC(const ZTString& windows) {
    std::string w = Narrow(windows);
    std::string rest = w.substr(2);
    for (char& c : rest)
        if (c == '\\') c = '/';
    // QUILVANE_PREFIX has to be set, because std::string cannot be built from the null pointer
    // getenv gives for an unset variable.
    return std::string(std::getenv("QUILVANE_PREFIX")) + "/drive_c" + rest;
}

std::string ProgramFolder() { return testkit::TestProgramFolder(); }

// One line of a copy's record: its words as key=value pairs.
using Call = std::map<std::string, std::string>;

// Gives each test an empty folder of its own. Copy puts scripted plug-ins there, the host loads
// them by Windows path, and Calls reads back what each copy logged beside itself.
class FilePlugInModuleTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        static int serial = 0;
        // The process id keeps test programs running side by side apart, and the serial keeps
        // apart the tests of one process: its second test gets a name ending in "-2".
        folder = ProgramFolder() + "/qfpi-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The manager goes before the folder: destroying it sends the loaded modules their last
        // call, which they log inside that folder. It also runs after a test that has already
        // destroyed the manager itself.
        DestroyFilePlugInManager();
        DestroyImageProjectParameterManager();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not stop the base class's teardown.
        fs::remove_all(folder, ignored);
        ProjectTest::TearDown();
    }

    // A copy of the test plug-in at the relative path, with its script; only this process keeps it.
    void Copy(const std::string& relative, const std::vector<std::string>& script) {
        std::string lines;
        for (const auto& line : script) lines += line + "\n";
        testkit::PlaceScriptedFilePlugIn(fs::path(folder) / relative, lines);
    }
    // Reads the log afresh on each use, so the result is a snapshot and has to be taken again
    // after further calls. A copy without a log gives an empty list, which is how a file that was
    // not loaded is recognised.
    std::vector<Call> Calls(const std::string& relative) const {
        std::vector<Call> calls;
        std::ifstream in(fs::path(folder) / (relative + ".log"));
        for (std::string line; std::getline(in, line);) {
            Call call;
            size_t at = 0;
            while (at < line.size()) {
                // Words end at a space or at the end of the line. For "selector=0 kind=1" the
                // first word ends at 10 and the next starts at 11. A value therefore cannot
                // contain a space.
                const size_t end = line.find(' ', at) == std::string::npos ? line.size() : line.find(' ', at);
                const std::string word = line.substr(at, end - at);
                const size_t eq = word.find('=');
                // Only the first '=' splits a word, so a value may hold more of them. A word
                // without one is dropped.
                if (eq != std::string::npos) call[word.substr(0, eq)] = word.substr(eq + 1);
                at = end + 1;
            }
            calls.push_back(call);
        }
        return calls;
    }
    // Joins the selectors in call order without a separator, so "0567" reads as four calls with
    // one digit each. A record without a selector makes at() throw, which fails the test.
    static std::string Selectors(const std::vector<Call>& calls) {
        std::string s;
        for (const auto& c : calls) s += c.at("selector");
        return s;
    }
    // The expectation is not fatal and the module is returned even when loading was refused, so
    // callers always get a pointer. Zero stands for a successful load.
    std::shared_ptr<ZTFilePlugInModule> LoadOne(const std::string& relative, int32_t expected = 0) {
        auto module = std::make_shared<ZTFilePlugInModule>();
        EXPECT_EQ(module->Load(Windows(folder + "/" + relative)), expected) << relative;
        return module;
    }

    std::string folder;
};

} // namespace

// Six entries lead to three modules: c refuses its initialisation, d throws in it and e.txt has
// another extension. The numbers follow the walk, with a before f.qfpi/g before sub/B, and the
// lookups below depend on that order.
TEST_F(FilePlugInModuleTest, TheScanKeepsInitialisedModulesInOrderAndTheFirstModuleOfAnExtensionWins) {
    Copy("a.qfpi", {"kinds 1", "kind 0 Tiff tif", "kept 77", "id 00112233445566778899aabbccddeeff"});
    Copy("c.qfpi", {"init 5", "kinds 1", "kind 0 Gif gif"});
    Copy("d.qfpi", {"throw-init"});
    Copy("e.txt", {});
    // A folder that carries the plug-in extension has to be walked like any other folder and not
    // be loaded as a library.
    Copy("f.qfpi/g.qfpi", {"kinds 1", "kind 0 Bmp bmp"});
    // The upper-case file extension is accepted too. Its second kind claims tif again, which
    // a.qfpi already has.
    Copy("sub/B.QFPI", {"kinds 2", "kind 0 Png png", "kind 1 Tiff TIF,tiff"});
    // Following this link would find B a second time and make the count four.
    fs::create_directory_symlink(fs::path(folder) / "sub", fs::path(folder) / "zlink");
    CreateFilePlugInManager(Windows(folder), ZTString());
    ASSERT_EQ(GetFilePlugInModuleCount(), 3) << "a, the module inside the folder named f.qfpi, and B; the link is not "
                                                "walked";
    const auto name = [](const std::shared_ptr<ZTFilePlugInModule>& m) {
        ZTString file;
        GetFileName(file, m->GetPath());
        return Narrow(file);
    };
    EXPECT_EQ(name(GetFilePlugInModule(0)), "a.qfpi");
    EXPECT_EQ(name(GetFilePlugInModule(1)), "g.qfpi");
    EXPECT_EQ(name(GetFilePlugInModule(2)), "B.QFPI");
    EXPECT_FALSE(GetFilePlugInModule(3));
    // Only the initialisation was logged: no kind records were asked for and no ending call was
    // sent.
    EXPECT_EQ(Selectors(Calls("c.qfpi")), "0") << "a refused initialisation is asked nothing more";
    EXPECT_TRUE(Calls("e.txt").empty());

    const auto a = GetFilePlugInModule(0);
    EXPECT_EQ(a->GetKeptValue(), 77u);
    EXPECT_EQ(a->GetIdentifier()->GetBytes()[0], 0x00);
    EXPECT_EQ(a->GetIdentifier()->GetBytes()[15], 0xff);
    // The expected module number and kind for each extension. "tif" is claimed by modules 0 and 2
    // and goes to 0 in either letter case, "tiff" exists only as the second kind of module 2, and
    // "gif" belonged to the refused c.qfpi, so nobody answers.
    struct Find {
        const char* ext;
        int32_t module, kind;
    } finds[] = {{"tif", 0, 0}, {"TIF", 0, 0}, {"tiff", 2, 1}, {"png", 2, 0}, {"bmp", 1, 0}, {"gif", -1, -1}};
    for (const auto& f : finds) {
        // Reset for each lookup, so that a kind left by the previous one cannot satisfy the check.
        int32_t kind = -1;
        const auto found = FindFilePlugInModule(ZTString(f.ext), kind);
        if (f.module < 0) {
            EXPECT_FALSE(found) << f.ext;
            continue;
        }
        EXPECT_EQ(found, GetFilePlugInModule(f.module)) << f.ext;
        EXPECT_EQ(kind, f.kind) << f.ext;
    }

    // Every block: its own size, every table but the one not offered, the manager's lock, the filters at initialisation
    // only.
    const auto calls = Calls("a.qfpi");
    // Read after all the lookups, so a single "0" also shows that finding an extension calls no
    // plug-in: the filters gathered at initialisation answer it.
    ASSERT_EQ(Selectors(calls), "0");
    EXPECT_EQ(calls[0].at("size"), std::to_string(sizeof(SFilePlugInParameterBlock)));
    EXPECT_EQ(calls[0].at("unoffered"), "0");
    // The conversion test below sees 255 once the image-project manager exists. The difference,
    // 128, is that one table's mark.
    EXPECT_EQ(calls[0].at("tables"), "127") << "no image-project table without its manager";
    EXPECT_EQ(calls[0].at("lock"), "1");
    EXPECT_EQ(calls[0].at("filters"), "1");
    EXPECT_EQ(calls[0].at("alloc"), "1");

    // Destroyed here and not left to TearDown, so that the ending calls can be read while the logs
    // still exist.
    DestroyFilePlugInManager();
    EXPECT_EQ(GetFilePlugInModuleCount(), 0);
    for (const char* copy : {"a.qfpi", "f.qfpi/g.qfpi", "sub/B.QFPI"})
        EXPECT_EQ(Selectors(Calls(copy)).back(), '1') << copy;
    int32_t kind = 0;
    EXPECT_FALSE(FindFilePlugInModule(ZTString("tif"), kind));
}

// Three kinds of 8 bytes each make one buffer of 24, filled by one call with selector 2 per kind.
TEST_F(FilePlugInModuleTest, KindRecordsAreAskedForOncePerKindAndHostileSizesAreRefused) {
    Copy("r.qfpi", {"kinds 3", "records 8"});
    auto module = LoadOne("r.qfpi");
    ASSERT_TRUE(module->GetKindRecords());
    EXPECT_EQ(module->GetKindRecords()->GetSize(), 24);
    auto calls = Calls("r.qfpi");
    ASSERT_EQ(Selectors(calls), "0222");
    // Entry 0 is the initialisation, so kind i - 1 is found at index i.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(calls[size_t(i)].at("kind"), std::to_string(i - 1));
        EXPECT_EQ(calls[size_t(i)].at("records"), "1");
        EXPECT_EQ(calls[size_t(i)].at("filters"), "0");
    }

    Copy("none.qfpi", {"kinds 3", "records 0"});
    auto plain = LoadOne("none.qfpi");
    // With a record size of zero there is no buffer and selector 2 is skipped, but the begin and
    // end calls, 5 and 7, still reach the plug-in.
    EXPECT_FALSE(plain->GetKindRecords());
    plain->BeginFileKind(1);
    plain->EndFileKind(1);
    calls = Calls("none.qfpi");
    ASSERT_EQ(Selectors(calls), "057");
    for (const auto& c : calls) EXPECT_EQ(c.at("records"), "0");
    EXPECT_EQ(calls[1].at("kind"), "1");

    // One size is negative. The other asks for 100000 times 100000 bytes, 10000000000, which does
    // not fit in 32 bits, so the product must not be formed in an int32_t.
    for (const char* script : {"records -1", "records 100000"}) {
        Copy("hostile.qfpi", {"kinds 100000", script});
        // The returned module is dropped at once, before the next round puts another copy under
        // the same name.
        LoadOne("hostile.qfpi", 2);
    }
    // A file that does not exist gives the same code as a refused size.
    LoadOne("missing.qfpi", 2);
}

// A plug-in refused after it initialised is told to end before its library goes; one whose initialisation
// failed is not.
TEST_F(FilePlugInModuleTest, APlugInRefusedAfterItsInitialisationIsTerminatedFirst) {
    // The expected log tells the two failures apart: "01" is an initialisation followed by the
    // ending call, and "0" is an initialisation that failed and gets no ending call.
    struct Case {
        const char* name;
        std::vector<std::string> script;
        const char* selectors;
    };
    const Case cases[] = {
        {"negative.qfpi", {"kinds 3", "records -1"}, "01"},
        {"huge.qfpi", {"kinds 100000", "records 100000"}, "01"},
        {"failed.qfpi", {"init 5"}, "0"},
    };
    for (const Case& c : cases) {
        Copy(c.name, c.script);
        // A failing initialisation hands its own code through, here 5, while a refusal by the host
        // gives 2.
        LoadOne(c.name, c.script[0] == "init 5" ? 5 : 2);
        EXPECT_EQ(Selectors(Calls(c.name)), c.selectors) << c.name;
    }
}

// The plug-in reports its kind count and its filters separately, so the search has to stop at the
// smaller of the two: one for nine kinds with one filter, and one again for one kind with two
// filters.
TEST_F(FilePlugInModuleTest, FindingAKindStaysInsideTheFiltersAndTheKindCount) {
    Copy("twice.qfpi", {"kinds 2", "kind 0 First tif", "kind 1 Second tif"});
    Copy("more.qfpi", {"kinds 9", "kind 0 Only abc"});
    Copy("fewer.qfpi", {"kinds 1", "kind 0 One one", "kind 1 Two two"});
    int32_t kind = -1;
    EXPECT_TRUE(LoadOne("twice.qfpi")->FindFileKind(ZTString("tif"), kind));
    // Both kinds claim tif, and the lower index wins.
    EXPECT_EQ(kind, 0);
    const auto more = LoadOne("more.qfpi");
    EXPECT_EQ(more->GetKindCount(), 9);
    EXPECT_FALSE(more->FindFileKind(ZTString("xyz"), kind)) << "nine kinds reported, one described";
    EXPECT_TRUE(more->FindFileKind(ZTString("ABC"), kind));
    const auto fewer = LoadOne("fewer.qfpi");
    EXPECT_FALSE(fewer->FindFileKind(ZTString("two"), kind)) << "a filter past the kind count";
    EXPECT_TRUE(fewer->FindFileKind(ZTString("one"), kind));
}

TEST_F(FilePlugInModuleTest, AConversionGetsItsOwnFolderAndGivesBackItsTextAndPageFiles) {
    // Has to exist before the conversion: the image-project table and the page list are there only
    // with this manager, as the test of the outside work folder shows from the other side.
    CreateImageProjectParameterManager();
    Copy("conv.qfpi", {"kinds 1", "kind 0 Xyz xyz", "convert 7", "result done-text", "pages 2",
                       "workfolder work one.tmp two.tmp dir:inner"});
    auto module = LoadOne("conv.qfpi");
    Project project;
    auto canvas = ZTCanvas::Create(project.root);
    // Starts with a text of its own, so that a result that was not written back would be noticed.
    ZTString text("before");
    module->BeginFileKind(0);
    // The plug-in's own return value comes back unchanged, so 7 is the script's answer and not a
    // host error.
    EXPECT_EQ(module->Convert(0, ZTString("Z:\\some\\source.xyz"), canvas, text), 7);
    module->EndFileKind(0);
    EXPECT_EQ(Narrow(text), "done-text");

    // The pages are kept with the canvas, not with the module, and stay readable after the
    // conversion has ended.
    const auto pages = GetTempPageFiles(canvas);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 2u);
    EXPECT_EQ(Narrow((*pages)[0]->path), "page0.png");
    EXPECT_EQ(Narrow((*pages)[0]->name), "") << "a null name";
    EXPECT_EQ((*pages)[0]->value, 10);
    EXPECT_EQ(Narrow((*pages)[1]->name), "name1");
    EXPECT_EQ((*pages)[1]->value, 11);

    const auto calls = Calls("conv.qfpi");
    ASSERT_EQ(Selectors(calls), "0567");
    // Index 2 is selector 6 in "0567", the conversion between the begin and end calls.
    const Call& convert = calls[2];
    EXPECT_EQ(convert.at("canvas"), "1");
    EXPECT_EQ(convert.at("source"), "Z:\\some\\source.xyz");
    EXPECT_EQ(convert.at("tables"), "255");
    for (const auto& c : calls) EXPECT_EQ(c.at("unoffered"), "0");
    std::string temp = Narrow(module->GetTemporaryFolder());
    const std::string callFolder = convert.at("temp");
    EXPECT_EQ(calls[1].at("temp"), temp) << "other calls see the temporary folder";
    // The trailing separator goes, so that the prefix built below holds exactly one.
    if (!temp.empty() && temp.back() == '\\') temp.pop_back();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(callFolder.rfind(temp + "\\", 0), 0u) << callFolder << " lies in " << temp;
    // At least one character must follow the separator: the call gets a folder below the temporary
    // one, not that folder itself.
    EXPECT_GT(callFolder.size(), temp.size() + 1);
    EXPECT_FALSE(PathExists(ZTString(callFolder.c_str()))) << "the call's folder goes with the call";
}

// Works on real folders in the temporary folder, each known by a Windows path for the module and
// by a Unix path for the checks. Only direct files of a folder that really lies inside the call
// folder may disappear.
TEST_F(FilePlugInModuleTest, CleanUpTouchesOnlyTheWorkFolderInsideTheCallFolder) {
    ZTString temp;
    GetSpecialFolderPath(temp, kSpecialFolderTemporary);
    if (temp.GetView().ends_with(u'\\')) temp = ZTString(temp.GetView().substr(0, temp.GetView().size() - 1));
    const std::string tempUnix = UnixOfDriveC(temp);
    const std::string call = tempUnix + "/call-" + std::to_string(getpid());
    const std::string elsewhere = tempUnix + "/qvdata_tmp-" + std::to_string(getpid());
    fs::remove_all(call);
    fs::remove_all(elsewhere);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before any clean-up runs.
    const auto files = [](const std::string& dir, std::vector<std::string> names) {
        fs::create_directories(dir);
        for (const auto& n : names) std::ofstream(dir + "/" + n) << "x";
    };
    files(call + "/flat", {"a", "b"});
    files(call + "/nested", {"a"});
    files(call + "/nested/inner", {"kept"});
    files(elsewhere, {"document"});
    fs::create_directory_symlink(elsewhere, call + "/link");
    files(call + "/withlink", {"a"});
    fs::create_symlink(elsewhere + "/document", call + "/withlink/doc");
    const ZTString callFolder((Narrow(temp) + "\\call-" + std::to_string(getpid())).c_str());
    const auto inCall = [&](const std::string& rest) { return ZTString((Narrow(callFolder) + "\\" + rest).c_str()); };

    ZTFilePlugInModule::CleanUpWorkFolder(inCall("flat"), callFolder);
    EXPECT_FALSE(fs::exists(call + "/flat")) << "files only: the folder goes too";
    ZTFilePlugInModule::CleanUpWorkFolder(inCall("nested"), callFolder);
    // The direct file goes while the inner folder stays, and with it the outer one, since the
    // clean-up does not descend.
    EXPECT_FALSE(fs::exists(call + "/nested/a"));
    EXPECT_TRUE(fs::exists(call + "/nested/inner/kept")) << "a folder inside is kept with its files";
    ZTFilePlugInModule::CleanUpWorkFolder(ZTString((Narrow(temp) + "\\qvdata_tmp-" + std::to_string(getpid())).c_str()),
                                          callFolder);
    // This path begins with the call folder as text but leads out of it through "..", so comparing
    // prefixes alone would let it pass.
    ZTFilePlugInModule::CleanUpWorkFolder(inCall("..\\qvdata_tmp-" + std::to_string(getpid())), callFolder);
    // Here the name does lie inside the call folder and only the link's target is elsewhere, so
    // the link itself has to be noticed.
    ZTFilePlugInModule::CleanUpWorkFolder(inCall("link"), callFolder);
    EXPECT_TRUE(fs::exists(elsewhere + "/document")) << "outside the call folder, by name or through a link";
    EXPECT_TRUE(fs::is_symlink(call + "/link"));
    ZTFilePlugInModule::CleanUpWorkFolder(inCall("withlink"), callFolder);
    EXPECT_FALSE(fs::exists(call + "/withlink/a"));
    EXPECT_TRUE(fs::is_symlink(call + "/withlink/doc")) << "a link inside is left alone";
    EXPECT_TRUE(fs::exists(elsewhere + "/document"));
    // Both trees lie outside the fixture's folder, so TearDown would not remove them.
    fs::remove_all(call);
    fs::remove_all(elsewhere);
}

// The same rule seen through a whole conversion: a plug-in that names a foreign work folder,
// directly or by a link, must not get that folder emptied.
TEST_F(FilePlugInModuleTest, AWorkFolderOutsideTheCallOrThroughALinkSurvivesAConversion) {
    ZTString temp;
    GetSpecialFolderPath(temp, kSpecialFolderTemporary);
    if (temp.GetView().ends_with(u'\\')) temp = ZTString(temp.GetView().substr(0, temp.GetView().size() - 1));
    const std::string kept = UnixOfDriveC(temp) + "/qvdata_tmp-keep-" + std::to_string(getpid());
    fs::create_directories(kept);
    std::ofstream(kept + "/document") << "x";
    const std::string keptWindows = Narrow(temp) + "\\qvdata_tmp-keep-" + std::to_string(getpid());
    // The plug-in reports this path itself, so it is given in Windows form. The link in the next
    // script is given its target as a Unix path.
    Copy("outside.qfpi", {"workpath " + keptWindows});
    Copy("linked.qfpi", {"worklink into " + kept});
    Project project;
    auto canvas = ZTCanvas::Create(project.root);
    ZTString text;
    for (const char* copy : {"outside.qfpi", "linked.qfpi"}) {
        auto module = LoadOne(copy);
        // The conversion still succeeds, because an unusable work folder is left alone and not
        // answered as an error.
        EXPECT_EQ(module->Convert(0, ZTString("Z:\\x"), canvas, text), 0) << copy;
        EXPECT_TRUE(fs::exists(kept + "/document")) << copy;
    }
    EXPECT_FALSE(GetTempPageFiles(canvas)) << "no image-project manager, no table, no pages";
    fs::remove_all(kept);
}

TEST(FilePlugInTables, PageFilesNeedALiveCanvasHandleAndProvidersFillTheTableInOrder) {
    // Neither null nor the address of a plain int is a canvas handle, and both calls must return
    // without adding a page.
    AddTempPageFileData(nullptr, u"p", 1, 1, nullptr, 0);
    int notAHandle = 0;
    AddTempPageFileData(&notAHandle, u"p", 1, 1, nullptr, 0);
    Project project;
    auto canvas = ZTCanvas::Create(project.root);
    auto* handle = new ZTWrapCanvas(canvas);
    AddTempPageFileData(handle, u"first", 5, 1, u"n", 1);
    AddTempPageFileData(handle, u"second", 6, 2, nullptr, 3);
    ReleaseWrapper(handle);
    // The pointer is stale by now and is used only as a value to look up, which has to find no
    // live handle.
    AddTempPageFileData(handle, u"late", 4, 3, nullptr, 0);
    const auto pages = GetTempPageFiles(canvas);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 2u) << "the second appends; a released handle adds nothing";
    EXPECT_EQ(Narrow((*pages)[1]->path), "second");
    EXPECT_EQ(Narrow((*pages)[0]->name), "n");

    // Each provider notes when it was asked and writes an address that can be recognised by its
    // slot, such as 0x1003 for slot 3.
    struct Provider : ZTImageProjectParameterProvider {
        Provider(int slot, std::vector<int>& order) : slot(slot), order(order) {}
        void FillFunctionTable(SImageProjectFunctions& table) override {
            order.push_back(slot);
            table.providerEntries[slot] = reinterpret_cast<void*>(uintptr_t(0x1000 + slot));
        }
        int slot;
        std::vector<int>& order;
    };
    // Declared before the manager, so it outlives the providers that hold a reference to it.
    std::vector<int> order;
    ZTImageProjectParameterManager manager;
    manager.AddProvider(std::make_shared<Provider>(3, order));
    manager.AddProvider(std::make_shared<Provider>(0, order));
    SImageProjectFunctions table{};
    manager.FillFunctionTable(table);
    // The order is that of registration, not of the slot numbers.
    EXPECT_EQ(order, (std::vector<int>{3, 0}));
    EXPECT_EQ(table.providerEntries[3], reinterpret_cast<void*>(uintptr_t(0x1003)));
    // No provider fills slot 1, so it keeps the null of the zero-initialised table.
    EXPECT_EQ(table.providerEntries[1], nullptr);
    const SImageProjectFunctions* built = GetImageProjectFunctionTable();
    EXPECT_EQ(built->tableSize, sizeof(SImageProjectFunctions));
    EXPECT_EQ(built->AddTempPageFileData, &AddTempPageFileData);
    EXPECT_EQ(built, GetImageProjectFunctionTable());
}

TEST(FilePlugInTables, TheMixedFontEntrySetsOneCategoryOfTheHolder) {
    const ZTMixedFontFunctions* table = GetMixedFontFunctions();
    ASSERT_EQ(table->tableSize, sizeof(ZTMixedFontFunctions));
    ASSERT_EQ(table->SetMixedFont, &PlugInSetMixedFont);
    SMixedFontHandle handle{std::make_shared<ZTMixedFont>(nullptr, std::make_shared<ZTString>("Primary"))};
    // A null handle and, below, a handle without a holder have to be ignored without a crash.
    table->SetMixedFont(nullptr, 1, u"Face", 4, 80);
    SMixedFontHandle empty;
    table->SetMixedFont(&empty, 1, u"Face", 4, 80);
    table->SetMixedFont(&handle, 1, u"Face", -1, 80);
    EXPECT_FALSE(handle.holder->FindFontInfo(1)) << "a negative length sets nothing";
    // The length counts, not the terminator: 7 units of "Default face" give "Default". Category 11
    // lies past the last one and lands on 0, and a default alone does not make the font mixed.
    table->SetMixedFont(&handle, 11, u"Default face", 7, 90);
    ASSERT_TRUE(handle.holder->FindFontInfo(0)) << "a category past 10 is the default";
    EXPECT_EQ(Narrow(*handle.holder->FindFontInfo(0)->faceName), "Default");
    EXPECT_EQ(handle.holder->IsMixed(), 0);
    table->SetMixedFont(&handle, 2, u"Kanji face", 10, 75);
    const auto kanji = handle.holder->FindFontInfo(2);
    ASSERT_TRUE(kanji);
    EXPECT_EQ(Narrow(*kanji->faceName), "Kanji face");
    // The entry takes a single scale and stores it in both fields.
    EXPECT_EQ(kanji->firstScale, 75);
    EXPECT_EQ(kanji->secondScale, 75);
    EXPECT_EQ(handle.holder->IsMixed(), 1);
    EXPECT_NE(Narrow(*handle.holder->GetDisplayName()), "Primary") << "a mixed font gets a name of its own";
}

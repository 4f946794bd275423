// The local catalog list file: its bytes against Python's struct module, a load of what a save wrote,
// damaged files that load the entries before the damage without asking for more than the file holds, and
// a save that fails half-way leaving the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialFeatureController.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "hub/tests/LocalCatalogKit.h"
#include "testkit/FileSizeLimit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace infoareatest;

// The loop variable is unsigned on purpose: with a signed char a byte such as 0xE3 would shift to
// a negative index. It gives "e3".
std::string Hex(const std::string& bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// A big-endian 32-bit word.
std::string Word(uint32_t v) {
    // The top byte comes first, so Word(7) is 00 00 00 07. The braces build the string from four
    // characters and keep the zero bytes, where a C string would end at the first.
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
// The length counts bytes, not characters. Text("a") is 00 00 00 01 61, and an empty text is just
// four zero bytes.
std::string Text(const std::string& utf8) { return Word(uint32_t(utf8.size())) + utf8; }

// Gives each test a data root of its own, through which the list file is found. Tests either let a
// controller write the file or lay down bytes themselves, then compare the file or the window's
// entries.
class InfoAreaLocalCatalogList : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        root_ = std::make_unique<ConfiguredDataRoot>();
    }
    void TearDown() override {
        // The controller and the model go before the data root, so that they never outlive the
        // folders they work in.
        controller_.reset();
        model_.reset();
        root_.reset();
        InfoAreaTest::TearDown();
    }
    std::string ListPath() const { return ConfiguredDataRoot::Folder(MaterialDBFolder) + "/LocalCatalogList.dat"; }
    std::string ReadList() const {
        // Binary mode keeps the bytes as they are. A missing file gives an empty string, not an
        // error.
        std::ifstream in(ListPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next load. An older list is replaced whole.
    void WriteList(const std::string& bytes) const { std::ofstream(ListPath(), std::ios::binary) << bytes; }
    // A controller whose material window holds the entries.
    std::shared_ptr<RDMaterialFeatureController> Window(RDInfoAreaController& c,
                                                        const std::vector<SCatalogLocation>& entries) {
        auto feature = RDMaterialFeatureController::Create();
        auto material = RDMaterialController::Create();
        material->SetFeatureController(feature);
        // From here on the controller finds the window and works on its list; without this it
        // falls back on its own, as WithoutAWindowTheAreasListIsSaved shows.
        c.materialController = material;
        for (const auto& e : entries) feature->AddLocation(e);
        return feature;
    }
    static std::string Entries(const RDMaterialFeatureController& feature) { return LocalCatalogEntries(feature); }

    std::unique_ptr<ConfiguredDataRoot> root_;
};

TEST_F(InfoAreaLocalCatalogList, SavedBytesAgreeWithPythonStruct) {
    // Each case: the entries as uuid|id|label;... (empty for none).
    const std::vector<std::vector<SCatalogLocation>> cases = {
        {},
        {{Z("u-1"), -1, ZTString()}},
        {{Z("c0ffee"), 7, Z("coll(3)")}, {ZTString(u"\u00e4\u65e5"), 0, ZTString(u"\u672c(12)")},
         {Z("x"), 2147483647, Z("big")}},
        {{ZTString(), INT32_MIN, Z("min")}},
    };
    std::vector<std::string> lines, saved;
    for (const auto& entries : cases) {
        auto c = Controller();
        Window(*c, entries);
        // Removes the list of the case before, so a save that wrote nothing could not pass on old
        // bytes.
        std::filesystem::remove(ListPath());
        c->SaveLocalCatalogList();
        saved.push_back(Hex(ReadList()));
        std::string line;
        for (const auto& e : entries) {
            // Texts travel as hex, so no tab or blank inside them can be taken for a separator.
            // The entry u-1 with id -1 and no label becomes "752d31 -1 ", whose last field is
            // empty but still there.
            line += (line.empty() ? "" : "\t") + Hex(U(e.uuid)) + " " + std::to_string(e.contentId) + " " +
                    Hex(U(e.label));
        }
        lines.push_back(line);
    }
    // The script builds the expected bytes on its own. An empty line stands for the empty list,
    // and the mask turns -1 into 4294967295 before it is written as decimal digits.
    const auto expected = testkit::RunPython(R"(import struct, sys
for line in sys.stdin.read().split('\n')[:-1]:
    entries = [e.split(' ') for e in line.split('\t')] if line else []
    out = struct.pack('>II', 1, len(entries))
    for uuid, cid, label in entries:
        for text in (bytes.fromhex(uuid), ('%d' % (int(cid) & 0xffffffff)).encode(), bytes.fromhex(label)):
            out += struct.pack('>I', len(text)) + text
    print(out.hex())
)",
                                             lines);
    // The loop below indexes expected by case, so a different number of lines has to end the test
    // here.
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(saved[i], expected[i]) << "case " << i;
    // Two fixed checks beside the script, in case both sides share a mistake: version 1 with count
    // 0, and the id -1 written as unsigned digits.
    EXPECT_EQ(saved[0], "0000000100000000");
    EXPECT_NE(saved[1].find(Hex("4294967295")), std::string::npos);
}

TEST_F(InfoAreaLocalCatalogList, LoadAppendsWhatASaveWrote) {
    {
        auto c = Controller();
        // The two uuids differ only in case and must stay two entries.
        Window(*c, {{Z("u-1"), -1, ZTString()}, {Z("U-1"), 5, Z("five(5)")}});
        c->SaveLocalCatalogList();
    }
    auto c = Controller();
    auto feature = Window(*c, {{Z("kept"), 1, Z("first")}});
    c->LoadLocalCatalogList();
    EXPECT_EQ(Entries(*feature), "kept/1/first,u-1/-1/,U-1/5/five(5)");
    // The loader appends; the area's own copy follows the window's list.
    c->LoadLocalCatalogList();
    // One entry from the start and two from each load make five. The area's own copy holds four,
    // as "kept" was put straight into the window.
    EXPECT_EQ(feature->GetLocationCount(), 5);
    EXPECT_EQ(c->GetLocalCatalogs().size(), 4u);
    // Another version number loads the same; a missing file is an empty list.
    std::string bytes = ReadList();
    // Overwrites just the first word, the version; the count and the entries stay.
    bytes.replace(0, 4, Word(7));
    WriteList(bytes);
    auto other = Controller();
    auto otherFeature = Window(*other, {});
    other->LoadLocalCatalogList();
    EXPECT_EQ(Entries(*otherFeature), "u-1/-1/,U-1/5/five(5)");
    std::filesystem::remove(ListPath());
    other->LoadLocalCatalogList();
    // Still the two entries of the load before: the missing file neither adds nor clears.
    EXPECT_EQ(otherFeature->GetLocationCount(), 2);
}

TEST_F(InfoAreaLocalCatalogList, DamagedFilesLoadTheEntriesBeforeTheDamage) {
    const std::string one = Text("a") + Text("1") + Text("one");
    const std::string two = Text("b") + Text("2") + Text("two");
    struct Case {
        const char* what;
        std::string bytes;
        const char* entries;
    };
    // An entry counts only when its three texts are complete: the cut one has its uuid and id, but
    // its label claims three bytes where one is left, so it is dropped whole. A length of
    // 0xFFFFFFFF would wrap round if added to a 32-bit offset. Bytes after the counted entries are
    // ignored. The id 18446744073709551615 has all its low 32 bits set and loads as -1.
    const std::vector<Case> cases = {
        {"a count far beyond the file", Word(1) + Word(0xFFFFFFFFu) + one + two, "a/1/one,b/2/two"},
        {"a text longer than the bytes left", Word(1) + Word(3) + one + Word(0x7FFFFFFF) + "b", "a/1/one"},
        {"a length of 4 GB less one", Word(1) + Word(2) + one + Text("b") + Word(0xFFFFFFFFu), "a/1/one"},
        {"a cut entry", Word(1) + Word(2) + one + two.substr(0, two.size() - 2), "a/1/one"},
        {"a cut header", Word(1) + std::string("\0\0", 2), ""},
        {"no UTF-8", Word(1) + Word(2) + one + Text("\xff\xfe") + Text("2") + Text("x"), "a/1/one"},
        {"a count below the entries", Word(1) + Word(1) + one + two, "a/1/one"},
        {"a content id of many digits", Word(1) + Word(1) + Text("z") + Text("18446744073709551615") + Text(""),
         "z/-1/"},
    };
    for (const Case& k : cases) {
        WriteList(k.bytes);
        // A new controller and window for each case, because loading appends and entries would
        // otherwise pile up.
        auto c = Controller();
        auto feature = Window(*c, {});
        c->LoadLocalCatalogList();
        EXPECT_EQ(Entries(*feature), k.entries) << k.what;
    }
}

TEST_F(InfoAreaLocalCatalogList, AFailedSaveLeavesTheOldList) {
    auto c = Controller();
    auto feature = Window(*c, {{Z("old"), 1, Z("old(1)")}});
    c->SaveLocalCatalogList();
    const std::string before = ReadList();
    // The header takes 8 bytes, the uuid 4+3, the id 4+1 and the label 4+6: 30 in all, well below
    // the limit of 64 used next.
    ASSERT_EQ(before.size(), 8u + 7u + 5u + 10u);
    // One of these entries needs at least 36 bytes, so the list passes 64 bytes with the first of
    // them.
    for (int i = 0; i < 40; ++i) feature->AddLocation(SCatalogLocation{Z("new-entry"), i, Z("a longer label")});
    // Every write past 64 bytes fails, as on a full disk.
    const int answer = testkit::RunWithFileSizeLimit(64, [&c] {
        c->SaveLocalCatalogList();
        return 0;
    });
    // The 0 is the lambda's own return value and shows that the save came back after its write
    // failed.
    ASSERT_EQ(answer, 0);
    EXPECT_EQ(ReadList(), before);
    // The half-written file carries .saving in its name and must not be left behind.
    for (const auto& entry : std::filesystem::directory_iterator(ConfiguredDataRoot::Folder(MaterialDBFolder)))
        EXPECT_EQ(entry.path().filename().string().find(".saving"), std::string::npos) << entry.path();
    // Without the limit the new list replaces the old one.
    c->SaveLocalCatalogList();
    EXPECT_GT(ReadList().size(), before.size());
}

// Without a material window the area's own list is written (the rebuild's list reaches the file so).
TEST_F(InfoAreaLocalCatalogList, WithoutAWindowTheAreasListIsSaved) {
    auto c = ControllerWithModel();
    c->AddLocalCatalogEntry(SCatalogLocation{Z("x"), 1, Z("x")});
    c->SaveLocalCatalogList();
    // Without a window the added entry does not reach the area's list, so the file gets version 1
    // and count 0.
    EXPECT_EQ(ReadList(), Word(1) + Word(0));
    c->LoadLocalCatalogList();
    EXPECT_EQ(c->GetLocalCatalogs().size(), 0u);
    WriteList(Word(1) + Word(1) + Text("u") + Text("4") + Text("four(4)"));
    c->LoadLocalCatalogList();
    ASSERT_EQ(c->GetLocalCatalogs().size(), 1u);
    // The area's list now holds the entry just loaded. Had the save taken any other list, the file
    // would no longer match.
    c->SaveLocalCatalogList();
    EXPECT_EQ(ReadList(), Word(1) + Word(1) + Text("u") + Text("4") + Text("four(4)"));
}

} // namespace

namespace {

// The labels of the listed catalogs of the event's folders are read again and each one saved at once;
// the first missing folder answers 0 and leaves the later ones; without the model or the folders, 0.
TEST_F(InfoAreaLocalCatalogList, LabelsAreUpdatedFolderByFolderAndSavedEachTime) {
    auto c = ControllerWithModel();
    const std::string base = ConfiguredDataRoot::Folder(MaterialFolder);
    for (const char* name : {"one", "two"}) {
        SPackageSpec spec;
        spec.uuid = std::string("coll-") + name;
        spec.name = name;
        spec.typeCode = 1;
        spec.groupType = "material";
        MakePackage(base + "/" + name, spec);
    }
    auto feature = Window(*c, {});
    // The label "stale" marks an entry that has not been read again; the checks below look for
    // that word.
    for (const char* uuid : {"coll-one", "coll-two"}) c->AddLocalCatalogEntry(SCatalogLocation{Z(uuid), 0, Z("stale")});
    ZTEvent none;
    EXPECT_EQ(c->UpdateLocalCatalogLabels(none), 0) << "no folders in the event";
    auto folders = std::make_shared<ZTStringList>(
        Texts({(base + "/one").c_str(), (base + "/gone").c_str(), (base + "/two").c_str()}));
    // Turns the host paths into the Windows form in place, before the list goes into the event.
    for (auto& path : *folders) *path = browsertest::WinPath(U(*path));
    ZTEvent event;
    event.GetParameters().SetValue(ParamRemovedPaths.Get(), folders);
    EXPECT_EQ(c->UpdateLocalCatalogLabels(event), 0);
    const std::string labels = Entries(*feature);
    // Looks at the text before the first comma, which is the first entry. It was updated although
    // the call answered 0.
    EXPECT_EQ(labels.substr(0, labels.find(',')).find("stale"), std::string::npos) << labels;
    EXPECT_NE(labels.find("coll-two/0/stale"), std::string::npos) << "after the missing folder: " << labels;
    // The file holds what the window shows.
    auto reread = Controller();
    auto rereadFeature = Window(*reread, {});
    reread->LoadLocalCatalogList();
    // The new label of the first folder is already in the file, so it was saved before the missing
    // folder ended the call.
    EXPECT_EQ(Entries(*rereadFeature), labels);
    // Takes out the missing folder. The event shares this list, so the next call sees two folders
    // that both exist.
    folders->erase(folders->begin() + 1);
    EXPECT_EQ(c->UpdateLocalCatalogLabels(event), 1);
    EXPECT_EQ(Entries(*feature).find("stale"), std::string::npos) << Entries(*feature);
    // Without the material model nothing is read.
    auto bare = Controller();
    Window(*bare, {});
    EXPECT_EQ(bare->UpdateLocalCatalogLabels(event), 0);
}

} // namespace

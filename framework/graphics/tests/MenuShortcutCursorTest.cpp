// Menus, command-shortcut tables and cursors read from resource packages: hand-written byte fixtures,
// packages written by tools/respack, and the framework's own package.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "framework/app/ZTCursor.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceGroup.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/graphics/ZTCommandShortcut.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/tests/PngTestImages.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using exceptiontest::CodeOf;
using fixture::Bytes;

namespace Zantor {
// The view toolkit's view, opaque here; the test's creator makes plain ones.
class ZTView {
public:
    explicit ZTView(uint32_t tag) : tag(tag) {}
    virtual ~ZTView() = default;
    // Filled from field 1 of the layout record, so a test can tell which record a view came from:
    // 77 for the inline layout, 0x7001 for resource 0x40001.
    uint32_t tag;
};
} // namespace Zantor

namespace {

// The current scale as a fraction, read by Scale on every call. A test switches scale by writing
// these two values; the installed functions stay the same.
int32_t g_num = 1, g_den = 1;
// Half a denominator is added before the division, so nonnegative lengths round to the nearest
// pixel with halves going up. At 3/2, 32 gives (192 + 2) / 4 = 48 and 5 gives (30 + 2) / 4 = 8.
// The product is formed in 64 bits so that doubling a large length cannot overflow.
int32_t Scale(int32_t n) { return int32_t((2 * int64_t(g_num) * n + g_den) / (2 * int64_t(g_den))); }
int32_t English() { return 3; }

// Narrows a string for comparison with plain literals. Each UTF-16 unit from 0x80 up turns into
// one '?', so a surrogate pair gives two, and distinct non-ASCII texts can compare equal.
std::string Plain(const ZTString& s) {
    std::string out;
    for (char16_t c : s.GetView()) out += c < 0x80 ? char(c) : '?';
    return out;
}

// Views made from a layout record carry the record's field 1; views by resource id carry 0x7000 + id.
std::shared_ptr<ZTView> MakeView(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>&) {
    // The owning resource is ignored: views from an inline record and views by id both come
    // through here and differ only in the record they pass.
    return std::make_shared<ZTView>(record.ReadUInt32(1));
}

// A recording platform: cursors remember what they were made of.
struct MadeCursor {
    // Zero for a cursor built from an image, otherwise the standard kind that was asked for. Tests
    // use it to tell the two ways of creation apart.
    int32_t kind = 0;
    // Size of the whole image handed to the platform, or -1 when there was no image; both stay 0
    // for a standard cursor.
    int32_t width = 0, height = 0;
    SRect rect{};
    SPoint hot{};
};
// One record per platform cursor, in order of creation. A cursor's fake handle is its position
// here plus one, so entries must not be removed while a cursor that refers to them is still
// examined.
std::vector<MadeCursor> g_made;

// Clears the records and installs callbacks that only write down their arguments. Because the
// handles index g_made, cursors made before this call must not be looked up with MadeOf
// afterwards.
void InstallCursorRecording() {
    g_made.clear();
    SPlatformServices s;
    s.createStandardCursor = [](int32_t kind) {
        g_made.push_back(MadeCursor{kind, 0, 0, {}, {}});
        // The size after the push is the handle: the first cursor gets 1, so no created cursor
        // ever has a null handle. The pointer is a disguised number and must not be dereferenced.
        return reinterpret_cast<Legacy::SLegacyCursor*>(g_made.size());
    };
    s.createImageCursor = [](const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect, const SPoint& hot) {
        g_made.push_back(MadeCursor{0, image ? image->GetWidth() : -1, image ? image->GetHeight() : -1, rect, hot});
        return reinterpret_cast<Legacy::SLegacyCursor*>(g_made.size());
    };
    // Nothing was allocated, so there is nothing to release; the record stays readable after its
    // cursor has gone.
    s.destroyCursor = [](Legacy::SLegacyCursor*) {};
    SetPlatformServices(s);
}

// Turns the handle back into an index by taking one off. A null handle wraps to a huge index, and
// at() then throws instead of reading a wrong record. The result refers into g_made, so creating
// another cursor may move the records and leave it dangling.
const MadeCursor& MadeOf(const std::shared_ptr<ZTCursor>& cursor) {
    return g_made.at(reinterpret_cast<uintptr_t>(cursor->GetPlatformCursor()) - 1);
}

enum : uint32_t {
    // Ids for the string and image resources that Fixture adds. The colour and number in an
    // image's name match the solid square stored under it: kBlue64 is a blue image 64 pixels on a
    // side.
    kCaption1 = 0x10001,
    kCaption2 = 0x10002,
    kRed32 = 0x20001,
    kBlue64 = 0x20002,
    kGreen40 = 0x20003,
    kGreen48 = 0x20004,
    kRed48 = 0x20005,
};

// Builds a menu item record. The list position is the field number, hence the Empty at position 0:
// id is field 1, caption 2, access key 3, command 4, flags 5. The command is a one-based position
// in the package's identifier table, so 1 means "open", 3 means "close" and 0 means no command.
Bytes Item(uint32_t id, uint32_t caption, uint16_t key, uint32_t command, uint32_t flags,
           std::vector<fixture::Field> more = {}) {
    using namespace fixture;
    std::vector<Field> f{Empty(), UInt32(id), UInt32(caption), UInt16(key), UInt32(command), UInt32(flags)};
    // Extra fields continue at number 6: view id, inline view layout, submenu id, inline submenu.
    // A caller skips one with Empty, so {Empty(), Empty(), UInt32(x)} sets field 8 alone.
    for (auto& m : more) f.push_back(m);
    return Record("ZTMenuItem", f);
}

// A negative count means the real number of items; an explicit one lets a test store a count that
// disagrees with the list. The section name can be replaced to produce a record that is not a
// menu.
Bytes Menu(const std::vector<Bytes>& items, int32_t count = -1, const char* section = "ZTMenu") {
    using namespace fixture;
    return Record(section, {Empty(), Int32(count < 0 ? int32_t(items.size()) : count), Nested(List(items))});
}

// Fields 1 and 2 stay empty; the command is field 3, the key 4 and the flags 5. The low three flag
// bits become the modifiers and the bit of value 8 becomes firstPressOnly: 0x0F reads as modifiers
// 7 with first press, 0x10 as modifiers 0 without it.
Bytes ShortcutEntry(uint32_t command, uint32_t key, uint32_t flags) {
    using namespace fixture;
    return Record("", {Empty(), Empty(), Empty(), UInt32(command), UInt32(key), UInt32(flags)});
}

// Has the same first three fields as the cursor record itself: image id, rectangle within that
// image, hot spot.
Bytes CursorVariant(uint32_t image, fixture::Field rect, int32_t x, int32_t y) {
    using namespace fixture;
    return Record("", {Empty(), UInt32(image), rect, Pair(14, x, y)});
}

// The base image, rectangle and hot spot come first, then the variant count in field 4 and the
// variants in field 5. The order of the variants is kept, and the choice among them depends on it.
Bytes Cursor(uint32_t image, fixture::Field rect, int32_t x, int32_t y, const std::vector<Bytes>& variants) {
    using namespace fixture;
    return Record("ZTCursor",
                  {Empty(), UInt32(image), rect, Pair(14, x, y), Int32(int32_t(variants.size())), Nested(List(variants))});
}

// Lists the command names of a package. Their order matters, since items and shortcuts refer to a
// name by its one-based position; the namespace text has to agree with the one used in Id.
Bytes Identifiers(const std::vector<std::string>& names) {
    using namespace fixture;
    std::vector<Bytes> elements;
    for (const auto& n : names) elements.push_back(Record("", {Empty(), Empty(), Empty(), Text("ns-menu"), Text(n)}));
    return Record("ZTIdentifierTable", {Empty(), Int32(int32_t(names.size())), Nested(List(elements))});
}

// Assembles the package shared by the ResourceObjects tests. The second argument of Add is the
// resource type: 1 for strings, 2 menus, 4 view layouts, 6 images, 8 cursors, 9 shortcut tables.
// Several entries are malformed on purpose, and the tests count on their exact ids and contents.
fixture::Package Fixture() {
    using namespace fixture;
    Package p;
    p.Add(kCaption1, 1, StringItem("Open"));
    p.Add(kCaption2, 1, StringItem("Save"));
    // Gives "open" position 1, "save" 2 and "close" 3, the numbers used as commands by the menus
    // and shortcuts below.
    p.identifierTable = Identifiers({"open", "save", "close"});
    // 0x30001: a menu whose second item has both an inline submenu and one by id, and both views.
    const Bytes inlineSub = Menu({Item(20, kCaption2, 'S', 2, 1)});
    p.Add(0x30001, 2,
          Menu({Item(10, kCaption1, 'O', 1, 0x0F),
                Item(11, 0, 0, 0, 0,
                     {UInt32(0x40001), Nested(Record("layout", {Empty(), UInt32(77)})), UInt32(0x30002),
                      Nested(inlineSub)}),
                Record("NotAnItem", {Empty(), UInt32(99)}), Item(12, 0, 0, 3, 4)}));
    // 0x30002: a submenu whose first item has the id also found later at the top level of 0x30003.
    p.Add(0x30002, 2, Menu({Item(30, 0, 0, 0, 2), Item(31, kCaption1, 0, 1, 1)}));
    // The submenu's item 30 has no command while the top-level item 30 has "close", so a search by
    // id shows through the command which one it met first.
    p.Add(0x30003, 2, Menu({Item(1, 0, 0, 0, 0, {Empty(), Empty(), UInt32(0x30002)}), Item(30, 0, 0, 3, 0)}));
    p.Add(0x30004, 2, Menu({Item(1, 0, 0, 0, 0)}, 100000));  // a count far beyond the list
    p.Add(0x30005, 2, Menu({Item(1, 0, 0, 0, 0)}, 1, "ZTWindow"));
    p.Add(0x30006, 2, Menu({Item(1, 0, 0, 0, 0, {Empty(), Empty(), UInt32(0x30006)})}));  // names itself
    p.Add(0x40001, 4, Record("layout", {Empty(), UInt32(0x7001)}));
    p.Add(0x50001, 9,
          Record("ZTCommandShortcut", {Empty(), Int32(4),
                                       Nested(List({ShortcutEntry(1, 19, 0x0F), ShortcutEntry(2, 19, 0x10),
                                                    ShortcutEntry(3, 19, 6), ShortcutEntry(0, 0, 0)}))}));
    // The entry itself is well formed and only the section name is wrong, so an empty result shows
    // that the section decides.
    p.Add(0x50002, 9, Record("ZTMenu", {Empty(), Int32(1), Nested(List({ShortcutEntry(1, 1, 1)}))}));
    p.Add(kRed32, 6, ImageItem(pngtest::Solid(32, 32, 255, 0, 0)));
    p.Add(kBlue64, 6, ImageItem(pngtest::Solid(64, 64, 0, 0, 255)));
    p.Add(kGreen40, 6, ImageItem(pngtest::Solid(40, 40, 0, 255, 0)));
    p.Add(kGreen48, 6, ImageItem(pngtest::Solid(48, 48, 0, 255, 0)));
    p.Add(kRed48, 6, ImageItem(pngtest::Solid(48, 48, 255, 0, 0)));
    // The hot spot is odd in both coordinates, so scaling by 3/2 leaves halves and exposes how
    // they are rounded.
    p.Add(0x60001, 8, Cursor(kRed32, Rect(0, 0, 32, 32), 5, 7, {}));
    // The variant's own hot spot (1, 1) is unlike twice the base one, (10, 14), so the result
    // tells which of the two was used.
    p.Add(0x60002, 8, Cursor(kRed32, Rect(0, 0, 32, 32), 5, 7, {CursorVariant(kBlue64, Rect(0, 0, 64, 64), 1, 1)}));
    p.Add(0x60003, 8, Cursor(kRed32, Rect(0, 0, 32, 32), 5, 7, {CursorVariant(kGreen40, Rect(0, 0, 40, 40), 0, 0)}));
    p.Add(0x60004, 8, Cursor(kRed32, Rect(0, 0, 32, 32), 5, 7, {CursorVariant(kGreen48, Rect(0, 0, 48, 48), 0, 0)}));
    // A base rectangle off the image origin: the high-resolution hot spot is measured from its corner.
    p.Add(0x60005, 8, Cursor(kRed48, Rect(16, 16, 48, 48), 20, 22, {CursorVariant(kBlue64, Rect(0, 0, 64, 64), 0, 0)}));
    // Variants in stored order: the first that reaches the scaled width is taken, then a narrower one
    // that still reaches it.
    p.Add(0x60006, 8,
          Cursor(kRed32, Rect(0, 0, 32, 32), 8, 8,
                 {CursorVariant(kBlue64, Rect(0, 0, 64, 64), 16, 16), CursorVariant(kGreen48, Rect(0, 0, 48, 48), 12, 12)}));
    // A record of another section stored under the cursor type, for the failure test.
    p.Add(0x60007, 8, Record("ZTPiece", {Empty(), UInt32(kRed32)}));
    return p;
}

// Gives each test a freshly written package and a full set of services. Tests may remove or
// replace a service, because SetUp installs every one they touch again before the next test.
class ResourceObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry has to exist before a package is read, since command names are turned into
        // registered identifiers there.
        ZTIdentifierRegistry::Create();
        InstallResourceServices();
        InstallResourceImageServices();
        InstallResourceMenuReaders();
        SetResourceViewCreator(&MakeView);
        InstallCursorRecording();
        const std::string root = testkit::CurrentPrefix() + "/res";
        // The results are ignored, so a directory left by an earlier run does no harm; a real
        // failure shows when the package cannot be opened.
        mkdir(root.c_str(), 0755);
        mkdir((root + "/english").c_str(), 0755);
        // The package must be on disk before OpenPackage below. It sits in the language folder
        // under the bare name that is later passed to OpenPackage.
        fixture::WriteFile(root + "/english/OBJECTS", Fixture().Build());
        SetResourceLanguage(&English);
        SetResourceScale(&Scale, &Scale);
        // LoadCursor leaves its last scale behind in these globals, so each test starts by going
        // back to 1.
        g_num = g_den = 1;
        manager_ = std::make_unique<ZTResourceManager>(ZTString(std::u16string_view(w32c::ToWindowsPath(root))));
        package_ = manager_->OpenPackage(ZTString("OBJECTS"));
    }
    void TearDown() override {
        // Takes the test's callbacks out again so that later tests do not run with them. The
        // package and manager members are still alive here; they are destroyed after TearDown, the
        // package reference first because it is declared last.
        SetResourceScale(nullptr, nullptr);
        SetResourceLanguage(nullptr);
        SetResourceViewCreator(nullptr);
        SetResourceImageServices(SResourceImageServices{});
        SetPlatformServices(SPlatformServices{});
    }
    std::shared_ptr<ZTMenu> LoadMenu(uint32_t id) {
        std::shared_ptr<ZTMenu> menu;
        GetResourceMenu(menu, id, package_);
        return menu;
    }
    // Sets the scale before asking for the cursor. The scale matters only when the cursor is first
    // built: an id already loaded from this package comes back as it was, so a test of another
    // scale needs another id.
    std::shared_ptr<ZTCursor> LoadCursor(uint32_t id, int32_t num, int32_t den) {
        g_num = num;
        g_den = den;
        std::shared_ptr<ZTCursor> cursor;
        GetResourceCursor(cursor, id, package_);
        return cursor;
    }

    std::unique_ptr<ZTResourceManager> manager_;
    std::shared_ptr<ZTResource> package_;
};

// Registering a name again yields the identifier it already has, so this returns the same value
// that reading the package's identifier table produced.
uint32_t Id(const char* name) { return ZTIdentifierRegistry::Register("ns-menu", name, 1, 0); }

// Item 10 has the flags 0x0F, so its four switches all read as 1, while item 12 with flags 4 is a
// separator.
TEST_F(ResourceObjects, MenuItemsReadEveryField) {
    auto menu = LoadMenu(0x30001);
    ASSERT_EQ(menu->GetCount(), 4);
    auto open = menu->GetItem(0);
    EXPECT_EQ(open->GetItemId(), 10u);
    EXPECT_EQ(Plain(open->GetCaption()), "Open");
    EXPECT_EQ(open->GetAccessKey(), u'O');
    EXPECT_EQ(open->GetCommand(), Id("open"));
    EXPECT_EQ(open->GetEnabled(), 1);
    EXPECT_EQ(open->GetChecked(), 1);
    EXPECT_EQ(open->GetSeparator(), 1);
    EXPECT_EQ(open->GetNumber(), 1);

    // Field 6 wins over the inline layout of field 7, field 8 over the inline submenu of field 9.
    auto both = menu->GetItem(1);
    // The two sources were given different contents: resource 0x40001 carries 0x7001 and the
    // inline layout 77, submenu 0x30002 has two items and the inline one a single item.
    ASSERT_NE(both->GetView(), nullptr);
    EXPECT_EQ(both->GetView()->tag, 0x7001u);
    ASSERT_NE(both->GetSubmenu(), nullptr);
    EXPECT_EQ(both->GetSubmenu()->GetCount(), 2);
    EXPECT_EQ(both->GetSubmenu()->GetItem(0)->GetItemId(), 30u);
    EXPECT_EQ(both->GetCommand(), 0u);
    EXPECT_EQ(both->GetEnabled(), 0);  // flags 0: disabled until a command query enables it

    // An entry that is no item still adds a default item.
    auto plain = menu->GetItem(2);
    EXPECT_EQ(plain->GetItemId(), 0u);
    EXPECT_EQ(Plain(plain->GetCaption()), "");
    EXPECT_EQ(menu->GetItem(3)->GetSeparator(), 1);
    EXPECT_EQ(menu->GetItem(3)->GetCommand(), Id("close"));
}

// The counterpart of the case with both sources: fields 6 and 8 are empty here, so the reader
// falls back to the inline records in 7 and 9.
TEST_F(ResourceObjects, InlineViewAndSubmenuWhenNoIdsAreGiven) {
    using namespace fixture;
    Package p;
    p.Add(0x30001, 2,
          Menu({Item(5, 0, 0, 0, 0,
                     {Empty(), Nested(Record("layout", {Empty(), UInt32(77)})), Empty(),
                      Nested(Menu({Item(6, 0, 0, 0, 1)}))})}));
    const std::string root = testkit::CurrentPrefix() + "/res";
    // Written after SetUp under a name of its own, so the manager already in use opens it as a
    // second package.
    fixture::WriteFile(root + "/english/INLINE", p.Build());
    std::shared_ptr<ZTMenu> menu;
    GetResourceMenu(menu, 0x30001, manager_->OpenPackage(ZTString("INLINE")));
    auto item = menu->GetItem(0);
    ASSERT_NE(item->GetView(), nullptr);
    EXPECT_EQ(item->GetView()->tag, 77u);
    ASSERT_NE(item->GetSubmenu(), nullptr);
    EXPECT_EQ(item->GetSubmenu()->GetItem(0)->GetItemId(), 6u);
}

TEST_F(ResourceObjects, MenusAreBuiltAnewAndCopiedDeeply) {
    auto a = LoadMenu(0x30001);
    auto b = LoadMenu(0x30001);
    // Unlike cursors, menus are not kept and handed out again: two loads of one id give two
    // objects, so changing one cannot affect the other.
    EXPECT_NE(a, b);
    ZTMenu copy(*a);
    copy.GetItem(0)->SetCaption(ZTString("changed"));
    // Removing from the copy's submenu proves that the copy went below the top level; a shared
    // submenu would leave the original with one item as well.
    copy.GetItem(1)->GetSubmenu()->RemoveAt(0);
    EXPECT_EQ(Plain(a->GetItem(0)->GetCaption()), "Open");
    EXPECT_EQ(a->GetItem(1)->GetSubmenu()->GetCount(), 2);
    EXPECT_EQ(copy.GetItem(1)->GetView(), a->GetItem(1)->GetView());  // views are shared
}

TEST_F(ResourceObjects, FindsWalkDepthFirst) {
    auto menu = LoadMenu(0x30003);
    // Item 30 of the first item's submenu comes before the later top-level item 30.
    auto hit = menu->FindItemById(30);
    ASSERT_NE(hit, nullptr);
    // Command 0 identifies the nested item 30; the top-level one has "close".
    EXPECT_EQ(hit->GetCommand(), 0u);
    // Only nested item 31 carries "open", so the search has to enter the submenu to find it.
    EXPECT_EQ(menu->FindItemByCommand(Id("open"))->GetItemId(), 31u);
    EXPECT_EQ(menu->FindItemByCommand(Id("close"))->GetItemId(), 30u);
    EXPECT_EQ(menu->FindItemById(999), nullptr);
    int32_t index = -1;
    EXPECT_TRUE(menu->FindIndex(index, 30));
    EXPECT_EQ(index, 1);  // this menu only
    // Item 31 exists, but inside the submenu, which FindIndex does not enter.
    EXPECT_FALSE(menu->FindIndex(index, 31));
}

TEST_F(ResourceObjects, MalformedMenus) {
    EXPECT_EQ(LoadMenu(0x30004)->GetCount(), 1);  // the count is held to the list
    EXPECT_EQ(LoadMenu(0x30005)->GetCount(), 0);  // another section reads nothing
    EXPECT_EQ(CodeOf([&] { LoadMenu(0x30006); }), 1);  // a submenu chain without end
    // Code 2 stands for something that cannot be found, such as an absent id or a null package,
    // while code 1 is seen when a needed service is not installed.
    EXPECT_EQ(CodeOf([&] { LoadMenu(0x30099); }), 2);
    SetResourceMenuReader(nullptr);
    EXPECT_EQ(CodeOf([&] { LoadMenu(0x30001); }), 1);
    SetResourceViewCreator(nullptr);
    // The reader is put back before the next check, so the failure that follows can come only from
    // the missing view creator.
    InstallResourceMenuReaders();
    EXPECT_EQ(CodeOf([&] { LoadMenu(0x30001); }), 1);  // field 6 needs the view toolkit
    EXPECT_EQ(CodeOf([&] { std::shared_ptr<ZTView> v; CreateResourceView(v, 0x40001, package_); }), 1);
    EXPECT_EQ(CodeOf([&] { std::shared_ptr<ZTMenu> m; GetResourceMenu(m, 0x30001, nullptr); }), 2);
}

TEST_F(ResourceObjects, ViewsByResourceId) {
    std::shared_ptr<ZTView> view;
    CreateResourceView(view, 0x40001, package_);
    EXPECT_EQ(view->tag, 0x7001u);
    std::shared_ptr<ZTView> again;
    CreateResourceView(again, 0x40001, package_);
    // Views by id are made afresh on every request, although copies of a menu share theirs.
    EXPECT_NE(view, again);
    std::shared_ptr<ZTWindow> window;
    EXPECT_EQ(CodeOf([&] { CreateResourceWindow(window, 0x40001, package_); }), 1);  // no window creator
}

TEST_F(ResourceObjects, ShortcutTables) {
    std::shared_ptr<ZTCommandShortcut> table;
    GetResourceCommandShortcut(table, 0x50001, package_);
    ASSERT_EQ(table->GetEntries().size(), 4u);
    EXPECT_EQ(table->GetEntries()[0].modifiers, 7u);
    EXPECT_EQ(table->GetEntries()[0].firstPressOnly, 1);
    EXPECT_EQ(table->GetEntries()[1].modifiers, 0u);
    EXPECT_EQ(table->GetEntries()[1].firstPressOnly, 0);
    uint32_t command = 0, key = 0, modifiers = 0;
    int32_t first = -1;
    // Modifiers are compared as a whole. Key 19 occurs three times, and 7 and 6 pick the first and
    // third entries; 1 finds nothing, although its bit is contained in 7.
    EXPECT_TRUE(table->FindCommand(command, first, 19, 7));
    EXPECT_EQ(command, Id("open"));
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(table->FindCommand(command, first, 19, 6));
    EXPECT_EQ(command, Id("close"));
    EXPECT_FALSE(table->FindCommand(command, first, 19, 1));
    EXPECT_FALSE(table->FindCommand(command, first, 0, 0));  // the empty entry has no command
    EXPECT_TRUE(table->FindKey(key, modifiers, first, Id("save")));
    EXPECT_EQ(key, 19u);
    EXPECT_EQ(modifiers, 0u);
    // Command 0 means none, so it does not match the empty entry even though that entry stores 0.
    EXPECT_FALSE(table->FindKey(key, modifiers, first, 0));
    std::shared_ptr<ZTCommandShortcut> other;
    GetResourceCommandShortcut(other, 0x50002, package_);
    EXPECT_TRUE(other->GetEntries().empty());
}

// Both entries share key 5 and the default modifiers, so only their order in the table can decide
// between 100 and 200.
TEST_F(ResourceObjects, FirstOfTwoEqualShortcutsWins) {
    ZTCommandShortcut table;
    ZTCommandShortcut::SEntry a, b;
    a.command.SetId(100);
    a.key = b.key = 5;
    b.command.SetId(200);
    table.Append(a);
    table.Append(b);
    uint32_t command = 0;
    int32_t first = 0;
    EXPECT_TRUE(table.FindCommand(command, first, 5, 0));
    EXPECT_EQ(command, 100u);
}

TEST_F(ResourceObjects, CursorScaledWithoutVariants) {
    auto cursor = LoadCursor(0x60001, 3, 2);
    // This reference is used up before the next LoadCursor, which could move the records if it
    // made a cursor.
    const MadeCursor& made = MadeOf(cursor);
    EXPECT_EQ(made.width, 48);
    EXPECT_EQ(made.rect, (SRect{0, 0, 48, 48}));
    // Hot spots drop the fraction where lengths round it: 5 * 48 / 32 = 7.5 gives 7 and 7 * 48 /
    // 32 = 10.5 gives 10. Scale would have returned 8 and 11.
    EXPECT_EQ(made.hot, (SPoint{7, 10}));
    EXPECT_TRUE(cursor->GetVariants().empty());
    EXPECT_EQ(LoadCursor(0x60001, 1, 1), cursor);  // built once, for the first scale
}

TEST_F(ResourceObjects, HighResolutionVariantsAtScaleOne) {
    auto cursor = LoadCursor(0x60002, 1, 1);
    EXPECT_EQ(MadeOf(cursor).rect, (SRect{0, 0, 32, 32}));
    EXPECT_EQ(MadeOf(cursor).hot, (SPoint{5, 7}));
    ASSERT_EQ(cursor->GetVariants().size(), 1u);
    const SCursorImage& v = cursor->GetVariants()[0];
    EXPECT_EQ(v.rect, (SRect{0, 0, 64, 64}));
    EXPECT_EQ(v.hotSpot, (SPoint{10, 14}));  // twice the cursor's, not the variant's own
    EXPECT_EQ(v.image->GetWidth(), 64);

    EXPECT_TRUE(LoadCursor(0x60003, 1, 1)->GetVariants().empty());  // 40 / 32 rounds to 1
    auto from48 = LoadCursor(0x60004, 1, 1);
    // 48 / 32 = 1.5 rounds to 2, which is enough for a double-size entry, and the 48-pixel image
    // is stretched to 64 to fill it.
    ASSERT_EQ(from48->GetVariants().size(), 1u);
    EXPECT_EQ(from48->GetVariants()[0].rect, (SRect{0, 0, 64, 64}));
    EXPECT_EQ(from48->GetVariants()[0].image->GetWidth(), 64);
}

TEST_F(ResourceObjects, HighResolutionHotSpotOfAnOffsetBaseRectangle) {
    auto cursor = LoadCursor(0x60005, 1, 1);
    EXPECT_EQ(MadeOf(cursor).rect, (SRect{16, 16, 48, 48}));
    // At scale 1 the platform's hot spot stays in image coordinates, together with the rectangle
    // it lies in; only the high-resolution one is taken relative to the corner.
    EXPECT_EQ(MadeOf(cursor).hot, (SPoint{20, 22}));
    ASSERT_EQ(cursor->GetVariants().size(), 1u);
    EXPECT_EQ(cursor->GetVariants()[0].hotSpot, (SPoint{8, 12}));  // 2 * (20 - 16, 22 - 16)
}

TEST_F(ResourceObjects, VariantChosenInStoredOrderAndStretched) {
    // Scale 3/2: W = 48. The 64-wide variant reaches it first, then the 48-wide one is narrower and
    // still reaches it; its hot spot (12, 12) scales to (12, 12).
    auto cursor = LoadCursor(0x60006, 3, 2);
    EXPECT_EQ(MadeOf(cursor).rect, (SRect{0, 0, 48, 48}));
    EXPECT_EQ(MadeOf(cursor).hot, (SPoint{12, 12}));
    // At 48 the 64 variant is round(64/48) = 1: no high-resolution entry from it; 48 gives 1 too.
    EXPECT_TRUE(cursor->GetVariants().empty());
}

TEST_F(ResourceObjects, CursorFailures) {
    // A wrong section is an error for cursors, whereas a menu or shortcut table with a wrong
    // section just comes out empty.
    EXPECT_EQ(CodeOf([&] { LoadCursor(0x60007, 1, 1); }), 2);  // not a cursor record
    EXPECT_EQ(CodeOf([&] { LoadCursor(0x60099, 1, 1); }), 2);
    SetResourceCursorMaker(nullptr);
    EXPECT_EQ(CodeOf([&] { LoadCursor(0x60001, 1, 1); }), 1);
    // Installs the cursor maker again. The id that failed a moment ago now loads, so the failure
    // was not remembered.
    InstallResourceServices();
    EXPECT_NE(LoadCursor(0x60001, 1, 1), nullptr);
}

// A package written by the packer from readable sources.
TEST_F(ResourceObjects, PackagesOfThePacker) {
    const std::string source = testkit::CurrentPrefix() + "/src", target = testkit::CurrentPrefix() + "/packed";
    mkdir(source.c_str(), 0700);
    mkdir((source + "/common").c_str(), 0700);
    mkdir((source + "/other").c_str(), 0700);
    // The module identifier given here becomes the name under which the finished package is
    // opened. The unnamed stream closes at the end of the statement, so the text is on disk before
    // the packer runs.
    std::ofstream(source + "/package.txt") << "module 11111111-2222-3333-4444-555555555555\n";
    std::ofstream(source + "/other/strings.txt") << "0x10001 = File\n0x10002 = Quit\n";
    std::ofstream(source + "/common/images.txt") << "0x20001 = red.png\n";
    {
        // The block closes the stream, which writes out the last bytes of the image before the
        // packer reads it.
        const auto png = pngtest::Solid(16, 16, 255, 0, 0);
        std::ofstream f(source + "/common/red.png", std::ios::binary);
        f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    // The same kinds of records as the hand-written fixtures, in the packer's text form, where the
    // leading numbers are field numbers. Commands are again one-based positions in the root
    // identifier table: 1 is "open" and 2 is "quit".
    std::ofstream(source + "/common/records.txt") << R"(
root 2 "ZTIdentifierTable" {
    1 int32 2
    2 record { 1 record { 3 text "ns-menu" 4 text "open" } 2 record { 3 text "ns-menu" 4 text "quit" } }
}
record menu 0x30001 "ZTMenu" {
    1 int32 1
    2 record {
        1 record "ZTMenuItem" {
            1 uint32 1
            2 uint32 0x10001
            9 record "ZTMenu" {
                1 int32 2
                2 record {
                    1 record "ZTMenuItem" { 1 uint32 2 3 uint16 0x4F 4 uint32 1 5 uint32 1 }
                    2 record "ZTMenuItem" { 1 uint32 3 2 uint32 0x10002 4 uint32 2 5 uint32 3 }
                }
            }
        }
    }
}
record shortcuts 0x40001 "ZTCommandShortcut" {
    1 int32 2
    2 record { 1 record { 3 uint32 2 4 uint32 17 5 uint32 0x0C } 2 record { 3 uint32 1 4 uint32 15 5 uint32 4 } }
}
record cursor 0x50001 "ZTCursor" {
    1 uint32 0x20001
    2 rect 0 0 16 16
    3 point 3 4
    4 int32 0
}
)";
    // The folder with the built packer comes from the environment. Without it the test stops here
    // with a message, as there would be no package to read.
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
    ASSERT_TRUE(testkit::RunProgram({std::string(bin) + "/respack", source, target})) << "respack failed";
    ZTResourceManager manager(ZTString(std::u16string_view(w32c::ToWindowsPath(target))));
    auto package = manager.OpenPackage(ZTString("11111111-2222-3333-4444-555555555555"));

    std::shared_ptr<ZTMenu> menu;
    GetResourceMenu(menu, 0x30001, package);
    ASSERT_EQ(menu->GetCount(), 1);
    EXPECT_EQ(Plain(menu->GetItem(0)->GetCaption()), "File");
    auto sub = GetFirstItemSubmenu(menu);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->GetCount(), 2);
    EXPECT_EQ(sub->GetItem(0)->GetAccessKey(), u'O');
    EXPECT_EQ(sub->GetItem(0)->GetCommand(), Id("open"));
    EXPECT_EQ(Plain(sub->GetItem(1)->GetCaption()), "Quit");
    EXPECT_EQ(sub->GetItem(1)->GetChecked(), 1);

    std::shared_ptr<ZTCommandShortcut> table;
    GetResourceCommandShortcut(table, 0x40001, package);
    uint32_t command = 0;
    int32_t first = 0;
    // The flags 0x0C split into modifiers 4 and the first-press bit 8, hence the lookup with 4 and
    // the expected 1.
    EXPECT_TRUE(table->FindCommand(command, first, 17, 4));
    EXPECT_EQ(command, Id("quit"));
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(table->FindCommand(command, first, 15, 4));
    EXPECT_EQ(command, Id("open"));

    std::shared_ptr<ZTCursor> cursor;
    // LoadCursor reads from the fixture's package, so the scale is set by hand for this one. The
    // 16-pixel rectangle becomes 24, and the hot spot (3, 4) becomes (4.5, 6), cut to (4, 6).
    g_num = 3;
    g_den = 2;
    GetResourceCursor(cursor, 0x50001, package);
    EXPECT_EQ(MadeOf(cursor).rect, (SRect{0, 0, 24, 24}));
    EXPECT_EQ(MadeOf(cursor).hot, (SPoint{4, 6}));
}

// Works on menus built in memory, so it needs no package and no services. A role maps to an item
// id, which is looked up in the current menu when the submenu is asked for.
TEST(Menus, MainMenuRolesAndHelpers) {
    auto top = std::make_shared<ZTMenu>();
    auto file = std::make_shared<ZTMenuItem>();
    file->SetItemId(100);
    auto fileSub = std::make_shared<ZTMenu>();
    fileSub->Append(ZTMenuItem::CreateSeparator());
    file->SetSubmenu(fileSub);
    auto bare = std::make_shared<ZTMenuItem>();
    bare->SetItemId(200);
    top->Append(file);
    top->Append(bare);

    ZTMainMenu main;
    EXPECT_EQ(main.GetRoleSubmenu(1), nullptr);
    main.SetMenu(top);
    main.SetRoleItem(1, 100);
    main.SetRoleItem(2, 200);
    // No item has id 300, and role 4 below is never assigned; both must yield null and not an
    // error.
    main.SetRoleItem(3, 300);
    EXPECT_EQ(main.GetRoleSubmenu(1), fileSub);
    EXPECT_EQ(main.GetRoleSubmenu(2), nullptr);  // its item has no submenu
    EXPECT_EQ(main.GetRoleSubmenu(3), nullptr);
    EXPECT_EQ(main.GetRoleSubmenu(4), nullptr);
    // A role can be pointed at another item later, and two roles may share one.
    main.SetRoleItem(2, 100);
    EXPECT_EQ(main.GetRoleSubmenu(2), fileSub);
    ZTMainMenu copy(main);
    // Copying the main menu copies the menu tree as well, so the role finds a different submenu
    // object with equal contents.
    EXPECT_NE(copy.GetRoleSubmenu(1), fileSub);
    EXPECT_EQ(copy.GetRoleSubmenu(1)->GetCount(), 1);

    EXPECT_EQ(GetFirstItemSubmenu(top), fileSub);
    // The item holds the same submenu object as fileSub, so removing the separator here empties
    // the submenu seen through top.
    fileSub->RemoveAt(0);
    EXPECT_EQ(GetFirstItemSubmenu(top), nullptr);  // empty submenu
    EXPECT_EQ(GetFirstItemSubmenu(nullptr), nullptr);
    // Source and target are the same menu: its two items are added once, giving four. Reading the
    // count afresh while appending would never reach the end.
    AppendMenuItems(top, top);
    EXPECT_EQ(top->GetCount(), 4);
    EXPECT_EQ(top->GetItem(2), file);  // shared, not copied
    // Passing null for the first menu has to be harmless; the call only needs to return.
    AppendMenuItems(nullptr, top);

    ZTPiece picture;
    EXPECT_FALSE(file->GetPicture(picture));
}

// The framework's own package: every cursor and icon-kind entry read back, at 100% and 150%.
class FrameworkTables : public ::testing::TestWithParam<int> {
protected:
    // The scale is in place before the manager and the tables are created, because a cursor keeps
    // the size it was first built for. No menu readers are installed, as these tests read only
    // cursors and pictures.
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        InstallResourceServices();
        InstallResourceImageServices();
        InstallCursorRecording();
        SetResourceLanguage(&English);
        g_num = GetParam() == 150 ? 3 : 1;
        g_den = GetParam() == 150 ? 2 : 1;
        SetResourceScale(&Scale, &Scale);
        ZTResourceManager::Create();
    }
    void TearDown() override {
        // Both tables are dropped before the manager whose package they were read from. Each test
        // creates just one of them, and the cursor test has already destroyed its own, so these
        // calls must accept a table that does not exist.
        DestroyCursorTable();
        DestroyIconKindTable();
        DestroyResourceManager();
        SetResourceScale(nullptr, nullptr);
        SetResourceLanguage(nullptr);
        SetResourceImageServices(SResourceImageServices{});
        SetPlatformServices(SPlatformServices{});
    }
};

TEST_P(FrameworkTables, CursorTableReadsEveryEntry) {
    CreateCursorTable();
    // The expected side length of the image cursors: 32 at 100%, 48 at 150%.
    const int32_t scaled = Scale(32);
    for (int32_t kind = 1; kind <= 21; ++kind) {
        auto cursor = GetFrameworkCursor(GetCursorKeyOfKind(kind)->Get());
        ASSERT_NE(cursor, nullptr) << kind;
        const MadeCursor& made = MadeOf(cursor);
        // Standard kinds are requested from the platform by number, the rest are drawn from the
        // package's images; the recorded kind shows which way was taken.
        if (ZTCursor::IsStandardKind(kind)) {
            EXPECT_EQ(made.kind, kind);
        } else {
            EXPECT_EQ(made.kind, 0) << kind;
            EXPECT_EQ(made.rect, (SRect{0, 0, scaled, scaled})) << kind;
            EXPECT_EQ(made.width, scaled) << kind;
            // At 150% no variant doubles 48; at 100% the 64-pixel form doubles 32.
            EXPECT_EQ(cursor->GetVariants().size(), GetParam() == 150 ? 0u : 1u) << kind;
        }
    }
    auto platform = GetFrameworkCursor(PlatformCursorKey);
    EXPECT_EQ(MadeOf(platform).kind, 0);
    EXPECT_EQ(MadeOf(platform).width, scaled);
    // An unknown key gives code 2 while the table exists; after DestroyCursorTable even a known
    // key gives code 1.
    EXPECT_EQ(CodeOf([] { GetFrameworkCursor(12345); }), 2);

    // Replacing an entry: later gets see the new cursor, one obtained before is unchanged.
    auto before = GetFrameworkCursor(CursorKey1);
    auto replacement = std::make_shared<ZTCursor>(3);
    SetFrameworkCursor(CursorKey1, replacement);
    EXPECT_EQ(GetFrameworkCursor(CursorKey1), replacement);
    EXPECT_EQ(MadeOf(before).kind, 1);
    CreateCursorTable();  // a second creation keeps the table
    EXPECT_EQ(GetFrameworkCursor(CursorKey1), replacement);
    DestroyCursorTable();
    EXPECT_EQ(CodeOf([] { GetFrameworkCursor(CursorKey1); }), 1);
    EXPECT_EQ(CodeOf([&] { SetFrameworkCursor(CursorKey1, replacement); }), 1);
}

TEST_P(FrameworkTables, IconKindTableReadsEveryEntry) {
    // Asked before the table is created, so even a known key fails with code 1.
    EXPECT_EQ(CodeOf([] { ZTPiece p; GetIconKindPicture(IconKindWarning, p); }), 1);
    CreateIconKindTable();
    // Runs parallel to the resources array: the entry at a position here must show the picture of
    // the resource at the same position there. Add or move entries in both together, since the
    // loop takes its length from this one.
    const ZTIdentifier* ids[] = {&IconKindInformation, &IconKindQuestion, &IconKindQuestionSmall, &IconKindWarning,
                                 &IconKindError,       &TitleBarPicture1, &TitleBarPicture2,      &TitleBarPicture3,
                                 &TitleBarPicture4,    &TitleBarPicture5, &TitleBarPicture6,      &TitleBarPicture7,
                                 &TitleBarPicture8,    &TitleBarPicture9, &TitleBarSmallPicture1, &TitleBarSmallPicture2,
                                 &TitleBarSmallPicture3, &TitleBarMenuPicture};
    const uint32_t resources[] = {0x20009, 0x20007, 0x20008, 0x20006, 0x20005, 0x2000E, 0x2000A, 0x2000C, 0x20011,
                                  0x2000F, 0x20010, 0x2000B, 0x2000D, 0x20012, 0x20015, 0x20013, 0x20014, 0x20016};
    for (size_t i = 0; i < std::size(ids); ++i) {
        ZTPiece picture, expected;
        GetIconKindPicture(ids[i]->Get(), picture);
        GetResourcePiece(expected, resources[i], GetFrameworkResource());
        EXPECT_EQ(picture.GetImage(), expected.GetImage()) << i;
        EXPECT_EQ(picture.GetRect(), expected.GetRect()) << i;
        // Two empty pictures would pass the comparisons above, so this makes sure something was
        // really read.
        EXPECT_GT(picture.GetWidth(), 0) << i;
    }
    ZTPiece warning;
    GetIconKindPicture(IconKindWarning, warning);
    ZTPiece base;
    GetResourcePiece(base, 0x20006, GetFrameworkResource());
    EXPECT_EQ(warning.GetWidth(), base.GetWidth());
    EXPECT_EQ(CodeOf([] { ZTPiece p; GetIconKindPicture(12345, p); }), 2);
    // Replacing and adding.
    SetIconKindPicture(IconKindWarning, ZTPiece());
    GetIconKindPicture(IconKindWarning, warning);
    EXPECT_EQ(warning.GetWidth(), 0);
    // Setting a key that the table does not have adds it, whereas getting an unknown one is an
    // error.
    SetIconKindPicture(777, base);
    GetIconKindPicture(777, warning);
    EXPECT_EQ(warning.GetRect(), base.GetRect());
    CreateIconKindTable();  // a second creation changes nothing
    GetIconKindPicture(IconKindWarning, warning);
    EXPECT_EQ(warning.GetWidth(), 0);
}

// SetUp tests for 150 alone and runs any other value at 100%, so a further scale needs a change
// there too.
INSTANTIATE_TEST_SUITE_P(Scales, FrameworkTables, ::testing::Values(100, 150));

} // namespace

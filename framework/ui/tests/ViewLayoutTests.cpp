// Views, windows and attachments built from layout records (written out by hand, big-endian) through
// the factories, and the attachments' life with their owners.
#include <boost/rational.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "framework/ui/view/ZTAttachment.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowAttachment.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace viewtest;
using fixture::Bytes;

namespace {

// The default flags give a visible, enabled view that doesn't resize: 0x40 is visible, 0x20 is
// enabled and the low four bits are the resize flags, as the case table of the first test shows.
// Boards, tips and styles stay off unless a test sets them.
struct Properties {
    uint32_t id = 0;
    SRect frame{0, 0, 10, 10};
    // Without a value the record gets an empty entry instead of a number, and the view reads that
    // as 0: hidden, disabled and with no resize flags.
    std::optional<uint32_t> flags = 0x60;
    uint32_t boardKind = 0;
    uint32_t tip = 0;
    uint16_t style = 0;
};

// The entries are read by position, so their order here is the format itself. Entry 0 stays empty,
// and the frame is written unscaled, in layout units.
Bytes PropertiesRecord(const Properties& p) {
    using namespace fixture;
    return Record("", {Empty(), UInt32(p.id), Rect(p.frame.left, p.frame.top, p.frame.right, p.frame.bottom),
                       p.flags ? UInt32(*p.flags) : Empty(), UInt32(p.boardKind), UInt32(p.tip), UInt16(p.style)});
}

// The section a view reads itself: properties, the number of children and their whole records.
Bytes OwnRecord(const Properties& p, const std::vector<Bytes>& children = {}, const std::string& section = "ZTView") {
    using namespace fixture;
    // The count is taken from the same list that is written after it, so the two agree. The
    // section name is a parameter because a view reads these entries only when the section is its
    // own.
    return Record(section, {Empty(), Nested(PropertiesRecord(p)), Int32(int32_t(children.size())), Nested(List(children))});
}

// The class name picks the creator in the attachment factory, and the nested record is what the
// new attachment then loads. Another section name lets a test see which record reached it.
Bytes AttachmentRecord(const std::string& className, const std::string& section = "ZTViewAttachment") {
    using namespace fixture;
    return Record("", {Empty(), Text(className), Nested(Record(section, {Empty()}))});
}

// The attachment count normally follows the list. Passing a count writes that number and leaves
// the list as it is, so a record can claim 0 or -3 attachments while still holding one.
Bytes ViewRecord(const std::string& className, const Bytes& own, const std::vector<Bytes>& attachments = {},
                 std::optional<int32_t> count = std::nullopt) {
    using namespace fixture;
    return Record("", {Empty(), Text(className), Nested(own), Int32(count ? *count : int32_t(attachments.size())),
                       Nested(List(attachments))});
}

// Runs the bytes through the same streams and factory call for each record under test. With no
// package, a record that names a tooltip string can't be built, while a tip of 0 needs none.
std::shared_ptr<ZTView> Build(const Bytes& bytes, const std::shared_ptr<ZTResource>& package = nullptr) {
    auto data = std::make_shared<ZTDataStream>();
    data->Write(bytes.data(), int32_t(bytes.size()));
    ZTImportStream in(data);
    ZTImportResourceStream record(in);
    return CreateViewFromResource(record, package);
}

// Turns a failure into a number that can be compared; 0 stands for "nothing was thrown". Only a
// ZTException is caught, so an exception of another kind leaves the function and fails the test.
int16_t CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return 0;
}

// Notes when it was attached (with the number of children its view had then) and what it read.
class NotingAttachment : public ZTViewAttachment {
public:
    // Shared by all instances, because the factory creates them out of the test's reach. It is not
    // owned: whoever points it at a vector must set it back to null before that vector dies, since
    // destructors write here too.
    static std::vector<std::string>* journal;
    std::string name;
    ~NotingAttachment() override {
        // The entry is written on destruction, so the journal also shows in which order an owner
        // lets its attachments go.
        if (journal) journal->push_back("gone " + name);
    }
    void OnAttached() override {
        // The owner must already be set when this runs, as the number of its children is taken
        // here. That number tells whether the children were built before the attachment.
        if (journal) journal->push_back("attached " + name + " children " + std::to_string(GetOwner()->GetSubviewCount()));
    }
    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override {
        // The section is noted before the base class reads the record, so an attachment whose
        // section is a foreign one still leaves an entry.
        if (journal) journal->push_back("loaded " + name + " from " + (record.IsSection(ZTString("ZTViewAttachment")) ? "base" : "other"));
        ZTViewAttachment::LoadFromResource(record, package);
    }
    static std::shared_ptr<ZTViewAttachment> Create(const std::string& name, const std::shared_ptr<ZTView>& view) {
        auto a = std::make_shared<NotingAttachment>();
        // The name has to be set before Attach, because OnAttached runs inside it and already
        // writes the name to the journal.
        a->name = name;
        ZTViewAttachment::Attach(a, view);
        return a;
    }
};
std::vector<std::string>* NotingAttachment::journal = nullptr;

class StyleWatchingView : public ZTView {
public:
    int styleChanges = 0;
    // Counts the calls and does nothing else, so a test can tell a stored style from an announced
    // one.
    void StyleChanged() override { ++styleChanges; }
};

// Gives each test its own set of factories with the standard classes, a fresh journal and a screen
// scale of 1, so that frames come out as they were written unless the test picks other factors.
class LayoutTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        CreateViewAttachmentFactory();
        CreateViewFactory();
        CreateWindowAttachmentFactory();
        CreateWindowFactory();
        // Registration needs the factories: registering a class while its factory is absent fails
        // with code 1. So this comes after all four have been created.
        RegisterStandardViewClasses();
        NotingAttachment::journal = &journal;
        UseScreenScale(ScreenFactor(1), ScreenFactor(1));
    }
    void TearDown() override {
        // Cleared first, so that an attachment destroyed from here on doesn't write into the
        // journal, which goes away with the fixture.
        NotingAttachment::journal = nullptr;
        DestroyWindowFactory();
        DestroyWindowAttachmentFactory();
        DestroyViewFactory();
        DestroyViewAttachmentFactory();
        // The services and the scale go back to their empty state, or the factors of this test
        // would carry over into the next one.
        SetPlatformServices(SPlatformServices{});
        ResetScreenScaleForTesting();
    }
    static void UseScreenScale(ScreenFactor horizontal, ScreenFactor vertical) {
        // The factors are static because the lambda below captures nothing and must still find
        // them after this function has returned. A later call overwrites them for a lambda
        // installed earlier as well.
        static ScreenFactor h, v;
        h = horizontal;
        v = vertical;
        SPlatformServices s;
        s.getResolution = [](ScreenFactor& x, ScreenFactor& y) {
            x = h;
            y = v;
        };
        s.getSystemFontPoints = [](int32_t) { return 9.0; };
        SetPlatformServices(s);
        // Done after the new services are installed, so that the scale is worked out from them and
        // not kept from the call in SetUp.
        ResetScreenScaleForTesting();
    }
    std::vector<std::string> journal;
};

} // namespace

TEST_F(LayoutTest, PropertiesAreReadWithTheFrameScaledAndTheFlagsLast) {
    UseScreenScale(ScreenFactor(3, 2), ScreenFactor(5, 4));
    struct Case {
        std::optional<uint32_t> flags;
        bool visible, enabled;
        // Each row isolates a part of the flags. 0x20 | 0x05 is enabled, hidden and resize 5. In
        // 0x40 | 0x90 the bits 0x80 and 0x10 lie outside the resize mask 0x0F, so resize stays 0.
        // The row without a value writes an empty entry.
        uint32_t resize;
    } cases[] = {{0x60, true, true, 0}, {0x0F, false, false, 15}, {std::nullopt, false, false, 0},
                 {0x20 | 0x05, false, true, 5}, {0x40 | 0x90, true, false, 0}};
    for (const Case& c : cases) {
        Properties p;
        p.id = 77;
        p.frame = SRect{0, 0, 100, 20};
        p.flags = c.flags;
        p.style = 0x1234;
        auto view = Build(ViewRecord("ZTView", OwnRecord(p)));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetIdentifier(), 77u);
        // The width is 100 * 3/2 = 150 and the height 20 * 5/4 = 25. Different factors for the two
        // axes would reveal a swap.
        EXPECT_EQ(view->GetFrame(), (SRect{0, 0, 150, 25}));
        EXPECT_EQ(view->IsVisible(), c.visible);
        EXPECT_EQ(view->IsEnabled(), c.enabled);
        EXPECT_EQ(view->GetResizeFlags(), c.resize);
        EXPECT_EQ(view->GetStyle(), 0x1234);
        ZTString tip;
        view->GetToolTipText(tip);
        // A tip of 0 means no tooltip, so the view builds without a package and the text comes
        // back empty.
        EXPECT_EQ(tip.GetLength(), 0);
        EXPECT_FALSE(view->HostsBoard());
    }
}

// Coordinates are limited to 1 << 20 in either direction before they are scaled. Without the
// limit, doubling INT32_MAX would overflow.
TEST_F(LayoutTest, FramesOfDamagedRecordsAreKeptWithinAMillionUnits) {
    UseScreenScale(ScreenFactor(2), ScreenFactor(1));
    Properties p;
    p.frame = SRect{INT32_MIN, 7, INT32_MAX, 1 << 21};
    auto view = Build(ViewRecord("ZTView", OwnRecord(p)));
    SRect expected;
    ScaleRect(expected, SRect{-(1 << 20), 7, 1 << 20, 1 << 20});
    EXPECT_EQ(view->GetFrame(), expected);
    // The right edge is cut to 1 << 20 and then doubled, giving 1 << 21. It exceeds the limit,
    // which shows that limiting comes before scaling.
    EXPECT_EQ(view->GetFrame().right, 1 << 21);
    // The bottom of 1 << 21 is cut to 1 << 20 and the vertical factor is 1, so with a top of 7 the
    // height is (1 << 20) - 7.
    EXPECT_EQ(view->GetBounds().bottom, (1 << 20) - 7);
}

// Loading writes the style directly and never calls StyleChanged. SetStyle does call it, but only
// when the value differs: 9 over 9 is silent, 10 over 9 counts once.
TEST_F(LayoutTest, TheStyleWordIsStoredWithoutTellingTheView) {
    RegisterViewClass(ZTString("StyleWatching"), [] { return ZTView::MakeShared(new StyleWatchingView); });
    Properties p;
    p.style = 9;
    p.boardKind = 2;
    auto view = Build(ViewRecord("StyleWatching", OwnRecord(p)));
    auto* watching = dynamic_cast<StyleWatchingView*>(view.get());
    ASSERT_NE(watching, nullptr);
    EXPECT_EQ(view->GetStyle(), 9);
    EXPECT_EQ(watching->styleChanges, 0);
    EXPECT_EQ(view->GetBoardKind(), 2);
    view->SetStyle(9);
    EXPECT_EQ(watching->styleChanges, 0);
    view->SetStyle(10);
    EXPECT_EQ(watching->styleChanges, 1);
}

// A view skips a record whose section is not the one it reads. The id 5 in the record is therefore
// ignored, and the view keeps id 0 and its initial frame of one by one.
TEST_F(LayoutTest, ARecordOfAnotherSectionLeavesTheViewAsItIs) {
    Properties p;
    p.id = 5;
    auto view = Build(ViewRecord("ZTView", OwnRecord(p, {}, "ZTButton")));
    EXPECT_EQ(view->GetIdentifier(), 0u);
    EXPECT_EQ(view->GetFrame(), (SRect{0, 0, 1, 1}));
}

TEST_F(LayoutTest, ChildrenAreBuiltInResourceOrderThenAttachmentsSeeThem) {
    RegisterViewAttachmentClass(ZTString("Noting"), [](const std::shared_ptr<ZTView>& v) { return NotingAttachment::Create("a", v); });
    Properties parent, first, second, grandchild;
    parent.id = 1;
    parent.frame = SRect{0, 0, 100, 100};
    first.id = 2;
    second.id = 3;
    grandchild.id = 4;
    // The first child holds a grandchild, so the order and the parent links are checked over two
    // levels. The second attachment carries a foreign section to show that it is still created and
    // handed its record.
    const Bytes record = ViewRecord(
        "ZTView",
        OwnRecord(parent, {ViewRecord("ZTView", OwnRecord(first, {ViewRecord("ZTView", OwnRecord(grandchild))})),
                           ViewRecord("ZTView", OwnRecord(second))}),
        {AttachmentRecord("Noting"), AttachmentRecord("Noting", "Elsewhere")});
    auto view = Build(record);
    ZTViewList children;
    view->GetSubviews(children);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->GetIdentifier(), 2u);
    EXPECT_EQ(children[1]->GetIdentifier(), 3u);
    EXPECT_EQ(view->FindViewById(4)->GetParent(), children[0]);
    // Each attachment is attached and loaded before the next one is created. Both see 2 children,
    // since the grandchild belongs to the first child and isn't counted.
    EXPECT_EQ(journal, (std::vector<std::string>{"attached a children 2", "loaded a from base", "attached a children 2",
                                                 "loaded a from other"}));
    auto list = ZTAttachment::GetAttachments(view->GetVault());
    ASSERT_TRUE(list);
    // The attachment with the foreign section stays in the list; its section affects only what it
    // reads.
    EXPECT_EQ(list->size(), 2u);
}

TEST_F(LayoutTest, AttachmentCountsOfZeroOrLessOpenNoAttachmentRecord) {
    for (int32_t count : {0, -3}) {
        // Entry 4 names a class nobody registered: opening it would fail.
        auto view = Build(ViewRecord("ZTView", OwnRecord(Properties{}), {AttachmentRecord("Unknown")}, count));
        ASSERT_NE(view, nullptr);
        // A view without attachments has no list at all, so callers get null here and not an empty
        // list.
        EXPECT_EQ(ZTAttachment::GetAttachments(view->GetVault()), nullptr);
    }
}

// Code 1 means that something could not be found or made: an unknown class, a missing name, a
// creator that returns nothing, an absent factory. Code 2 means that the class name is already
// taken.
TEST_F(LayoutTest, FailuresOfTheFactoriesCarryTheirCodes) {
    EXPECT_EQ(CodeOf([&] { Build(ViewRecord("NoSuchView", OwnRecord(Properties{}))); }), 1);
    EXPECT_EQ(CodeOf([&] { Build(fixture::Record("", {fixture::Empty()})); }), 1) << "no class name";
    RegisterViewClass(ZTString("Empty"), [] { return std::shared_ptr<ZTView>(); });
    EXPECT_EQ(CodeOf([&] { Build(ViewRecord("Empty", OwnRecord(Properties{}))); }), 1);
    EXPECT_EQ(CodeOf([&] { RegisterViewClass(ZTString("ZTView"), [] { return MakeView(99); }); }), 2);
    auto view = Build(ViewRecord("ZTView", OwnRecord(Properties{})));
    // The refused registration must not replace the existing creator, which would have given a
    // view with id 99.
    EXPECT_NE(view->GetIdentifier(), 99u) << "the first creator keeps serving";
    EXPECT_EQ(CodeOf([&] { RegisterViewClass(ZTString("ztview"), [] { return MakeView(98); }); }), 0) << "names keep their case";
    // The name is already a view class, yet this registration throws nothing, because attachments
    // have a factory with names of their own.
    RegisterViewAttachmentClass(ZTString("ZTView"), [](const std::shared_ptr<ZTView>& v) { return NotingAttachment::Create("x", v); });
    RegisterViewAttachmentClass(ZTString("Nothing"), [](const std::shared_ptr<ZTView>&) { return std::shared_ptr<ZTViewAttachment>(); });
    EXPECT_EQ(CodeOf([&] { Build(ViewRecord("ZTView", OwnRecord(Properties{}), {AttachmentRecord("Nothing")})); }), 1);

    // From here on the failures come from the missing factories. TearDown destroys both again, so
    // destroying a factory that is already gone has to be harmless.
    DestroyViewFactory();
    EXPECT_EQ(CodeOf([&] { Build(ViewRecord("ZTView", OwnRecord(Properties{}))); }), 1);
    EXPECT_EQ(CodeOf([&] { RegisterViewClass(ZTString("A"), [] { return MakeView(1); }); }), 1);
    DestroyViewAttachmentFactory();
    EXPECT_EQ(CodeOf([&] { RegisterViewAttachmentClass(ZTString("A"), nullptr); }), 1);
}

TEST_F(LayoutTest, HostileRecordsAreRefusedOrBuiltWithinABound) {
    // The callback reports whether the record was built, and the helper does the bounding. Any
    // code besides 0 and 1 fails the test, as does an exception that CodeOf doesn't catch.
    viewtest::ExpectHostileLayoutRecordsBounded([](const Bytes& bytes) {
        const int16_t code = CodeOf([&] { Build(bytes); });
        EXPECT_TRUE(code == 0 || code == 1) << "code " << code;
        return code == 0;
    });
}

TEST_F(LayoutTest, ViewsNestedUpToTheLimitLoadAndOneLevelPastItIsRefused) {
    // A chain of views is as deep as the parents it holds: the innermost view nests no further.
    for (const int32_t depth : {1, 2, 63, 64, 65, 66, 67}) {
        SCOPED_TRACE(depth);
        const int16_t code = CodeOf([&] { Build(testkit::hostilelayout::NestedViews(depth)); });
        // A chain of depth views gives the innermost one depth - 1 parents, and up to 64 are
        // accepted. Depth 65 has 64 parents and loads; depth 66 has 65 and fails with code 1.
        EXPECT_EQ(code, depth - 1 <= 64 ? 0 : 1);
    }
    // A refusal leaves nothing counted: the deepest chain that loads still loads after it.
    EXPECT_EQ(CodeOf([&] { Build(testkit::hostilelayout::NestedViews(65)); }), 0);
}

TEST_F(LayoutTest, AChildThatCannotBeBuiltLeavesWhatWasBuiltBefore) {
    Properties parent;
    parent.id = 1;
    // The creator and the test share this holder, so the half-built view survives the exception
    // that ends Build and can be looked at afterwards.
    auto captured = std::make_shared<std::shared_ptr<ZTView>>();
    RegisterViewClass(ZTString("Keeper"), [captured] {
        *captured = ZTView::Create();
        return *captured;
    });
    Properties good;
    good.id = 2;
    const Bytes record = ViewRecord("Keeper", OwnRecord(parent, {ViewRecord("ZTView", OwnRecord(good)),
                                                                 ViewRecord("Missing", OwnRecord(Properties{}))}));
    EXPECT_EQ(CodeOf([&] { Build(record); }), 1);
    ASSERT_TRUE(*captured);
    EXPECT_EQ((*captured)->GetIdentifier(), 1u);
    // The properties and the first child were in place before the missing class threw. Nothing is
    // rolled back: the parent keeps id 1 and the child already added.
    EXPECT_EQ((*captured)->GetSubviewCount(), 1u);
}

// The four creation words of a window's description.
static std::array<uint32_t, 4> Words(const ZTWindow& window) {
    const SWindowDescription& d = window.GetDescription();
    // Kept in the order of the record's entries, so the result can be compared directly with the
    // numbers a test wrote.
    return {uint32_t(d.level), d.style, uint32_t(d.kind), d.options};
}

TEST_F(LayoutTest, WindowsAreMadeFromTheirFourWordsAndThenLoaded) {
    using namespace fixture;
    struct LoadingWindow : ZTWindow {
        using ZTWindow::ZTWindow;
        std::string section;
        // Replaces the normal loading altogether and only notes the section, which is enough to
        // show that the nested body record reaches the window after its creation.
        void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>&) override {
            section = record.IsSection(ZTString("Body")) ? "Body" : "other";
        }
    };
    RegisterWindowClass(ZTString("Loading"),
                        [](const SWindowDescription& r) { return std::make_shared<LoadingWindow>(r); });
    auto build = [](const Bytes& bytes) {
        auto data = std::make_shared<ZTDataStream>();
        data->Write(bytes.data(), int32_t(bytes.size()));
        ZTImportStream in(data);
        ZTImportResourceStream record(in);
        return CreateWindowFromResource(record, nullptr);
    };
    auto window = build(Record("", {Empty(), Text("Loading"), Nested(Record("", {Empty(), UInt32(1), UInt32(2), Empty(), UInt32(4)})),
                                    Nested(Record("Body", {Empty()}))}));
    // The third word was written as an empty entry and reads as 0, while the word after it keeps
    // its place.
    EXPECT_EQ(Words(*window), (std::array<uint32_t, 4>{1, 2, 0, 4}));
    EXPECT_EQ(dynamic_cast<LoadingWindow&>(*window).section, "Body");
    auto plain = build(Record("", {Empty(), Text("ZTWindow")}));
    // With no description record at all, the window is still made, with four words of 0.
    EXPECT_EQ(Words(*plain), (std::array<uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(CodeOf([&] { build(Record("", {Empty(), Text("Nope")})); }), 1);
    // The taken name is reported as code 2 even though the creator is null.
    EXPECT_EQ(CodeOf([&] { RegisterWindowClass(ZTString("ZTWindow"), nullptr); }), 2);
    // The same name in another factory is another class.
    RegisterViewClass(ZTString("Loading"), [] { return ZTView::MakeShared(new StyleWatchingView); });
    EXPECT_NE(dynamic_cast<StyleWatchingView*>(Build(ViewRecord("Loading", OwnRecord(Properties{}))).get()), nullptr);
    ASSERT_NE(GetWindowAttachmentFactory(), nullptr);
    // The window attachment factory exists but is empty, so registering the standard classes adds
    // nothing to it.
    EXPECT_EQ(GetWindowAttachmentFactory()->GetCount(), 0u);
}

TEST_F(LayoutTest, PackagesBuildViewsThroughTheFactoryWithTheirOwnStrings) {
    using namespace fixture;
    const std::string root = testkit::CurrentPrefix() + "/res";
    mkdir(root.c_str(), 0755);
    mkdir((root + "/english").c_str(), 0755);
    // Serves both as the file name inside the language folder and as the name given to
    // OpenPackage; the two must match for the package to be found.
    const char* module = "6B1C2D3E-4F50-4162-8394-A5B6C7D8E9FA";
    Properties p;
    p.id = 12;
    // Refers to the string item added to the package below. The view stores no text in its own
    // record, so the tip can only come from that package.
    p.tip = 0x00010005;
    Package package;
    package.Add(0x00010005, 1, StringItem("a tip"));
    package.Add(0x00010001, 4, ViewRecord("ZTView", OwnRecord(p)));
    package.Add(0x00010002, 5, Record("", {Empty(), Text("ZTWindow"), Nested(Record("", {Empty(), UInt32(8)}))}));
    WriteFile(root + "/english/" + module, package.Build());
    // Language 3 leads to the "english" folder created above. It is set before the package is
    // opened, since the folder depends on it.
    SetResourceLanguage([] { return int32_t(3); });
    ZTResourceManager manager(ZTString(std::u16string_view(w32c::ToWindowsPath(root))));
    auto resources = manager.OpenPackage(ZTString(module));
    ASSERT_TRUE(resources);
    std::shared_ptr<ZTView> view;
    CreateResourceView(view, 0x00010001, resources);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetIdentifier(), 12u);
    ZTString tip;
    view->GetToolTipText(tip);
    EXPECT_EQ(tip.GetView(), u"a tip");
    EXPECT_TRUE(view->IsToolTipRegistered());
    std::shared_ptr<ZTWindow> window;
    CreateResourceWindow(window, 0x00010002, resources);
    ASSERT_NE(window, nullptr);
    // The window's description holds just its first word, so the level is 8 and the remaining
    // words are left out of the record.
    EXPECT_EQ(window->GetDescription().level, 8);
    SetResourceLanguage(nullptr);
    // A tooltip string needs its package.
    EXPECT_EQ(CodeOf([&] { Build(ViewRecord("ZTView", OwnRecord(p))); }), 2);
}

TEST_F(ViewTest, AttachmentsLiveInTheirOwnersStoreInAttachmentOrder) {
    std::vector<std::string> journal;
    NotingAttachment::journal = &journal;
    auto view = MakeView(1);
    // Only weak pointers are kept, so whether the attachments live or die depends on the view
    // alone.
    std::weak_ptr<ZTViewAttachment> first = NotingAttachment::Create("first", view);
    std::weak_ptr<ZTViewAttachment> second = NotingAttachment::Create("second", view);
    EXPECT_FALSE(first.expired()) << "the owner's store keeps it";
    auto list = ZTAttachment::GetAttachments(view->GetVault());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->front(), first.lock());
    EXPECT_EQ(list->back(), second.lock());
    // The list holds the attachments too. Kept any longer, it would stop them from going when the
    // view goes.
    list.reset();
    std::weak_ptr<ZTView> weakView = view;
    view.reset();
    EXPECT_TRUE(weakView.expired()) << "attachments keep no owner alive";
    EXPECT_EQ(journal, (std::vector<std::string>{"attached first children 0", "attached second children 0", "gone first",
                                                 "gone second"}));
    // The journal is a local vector here, so the shared pointer must be cleared before the
    // function ends.
    NotingAttachment::journal = nullptr;
}

TEST_F(ViewTest, AttachingTwiceFailsAndKeepsTheFirstOwner) {
    auto a = MakeView(1);
    auto b = MakeView(2);
    auto attachment = std::make_shared<ZTViewAttachment>();
    ZTViewAttachment::Attach(attachment, a);
    // The second Attach has to fail before it changes anything: the owner stays a, and b doesn't
    // even get a list.
    EXPECT_EQ(CodeOf([&] { ZTViewAttachment::Attach(attachment, b); }), 1);
    EXPECT_EQ(attachment->GetOwner(), a);
    EXPECT_EQ(ZTAttachment::GetAttachments(b->GetVault()), nullptr);
    EXPECT_EQ(CodeOf([&] { ZTViewAttachment::Attach(nullptr, b); }), 1);
    EXPECT_EQ(CodeOf([&] { ZTViewAttachment::Attach(std::make_shared<ZTViewAttachment>(), nullptr); }), 1);
    EXPECT_EQ(CodeOf([&] { ZTAttachment::CompleteCreation(nullptr, a->GetVault()); }), 1);
    // Kept alive from outside, it outlives its owner and sees it gone.
    a.reset();
    // The attachment refers to its owner without keeping it alive, so GetOwner can return null and
    // callers must allow for that.
    EXPECT_EQ(attachment->GetOwner(), nullptr);
}

TEST_F(ViewTest, TheListIsStoredOnceThroughTheOwnersHooks) {
    struct Watching : ZTView {
        int sets = 0;
        // Counts and then forwards to ZTView; without the forwarding the list would never be
        // stored and the second Attach would find none to append to.
        void SetPropertyValue(uint32_t id, std::any& v) override {
            ++sets;
            ZTView::SetPropertyValue(id, v);
        }
    };
    // The raw pointer is only for reading the counter. The shared pointer made from it owns the
    // view.
    auto* raw = new Watching;
    auto view = ZTView::MakeShared(raw);
    ZTViewAttachment::Attach(std::make_shared<ZTViewAttachment>(), view);
    ZTViewAttachment::Attach(std::make_shared<ZTViewAttachment>(), view);
    EXPECT_EQ(raw->sets, 1) << "the list is stored once, then appended to";
    EXPECT_EQ(ZTAttachment::GetAttachments(view->GetVault())->size(), 2u);
}

TEST_F(ViewTest, WindowAttachmentsLiveInTheWindowsStore) {
    // A window scales its first frame with the screen factors.
    InstallPlatformServices();
    auto window = ZTWindow::Create(SWindowDescription{});
    auto attachment = std::make_shared<ZTWindowAttachment>();
    ZTWindowAttachment::Attach(attachment, window);
    EXPECT_EQ(attachment->GetOwner(), window);
    auto list = ZTAttachment::GetAttachments(window->GetVault());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 1u);
    std::weak_ptr<ZTWindowAttachment> weak = attachment;
    // The test's own references go first, so that the window's store is the last holder and the
    // attachment expires together with the window.
    attachment.reset();
    list.reset();
    window.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(LayoutTest, MousePositionsConvertBetweenTheWindowAndAnyTwoViews) {
    auto root = MakeView(1, SRect{0, 0, 200, 200});
    auto a = MakeView(2, SRect{10, 20, 100, 100});
    auto b = MakeView(3, SRect{50, 5, 150, 150});
    root->AddSubview(a);
    root->AddSubview(b);
    ZTMouseEventParameter mouse(MouseMovedEvent);
    mouse.SetWindowLocation(SPointD{60.5, 30});
    mouse.SetTrackingLocation(SPointD{1, 2});  // in a's coordinates
    ASSERT_EQ(mouse.ConvertToView(b, a), 1);
    // The view location comes from the window location: b starts at (50,5), so (60.5,30) becomes
    // (10.5,25). The half unit shows that nothing is rounded.
    EXPECT_EQ(mouse.GetViewLocation(), (SPointD{10.5, 25}));
    // The tracking location goes from a to b by way of the root: (1,2) plus a's origin (10,20) is
    // (11,22), and minus b's origin (50,5) that is (-39,17). Negative results are valid, as the
    // point may lie outside the view.
    EXPECT_EQ(mouse.GetTrackingLocation(), (SPointD{-39, 17}));
}

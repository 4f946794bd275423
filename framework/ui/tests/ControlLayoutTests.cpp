// The standard classes built from layout records written out by hand (big-endian) through the factories
// they register with: each control's own entries, the entries that are skipped when 0 or of another type,
// and sections of another class that give a plain view.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/ui/color/ZTColorBoxCtrl.h"
#include "framework/ui/color/ZTColorButton.h"
#include "framework/ui/color/ZTColorSlider.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTGroupBox.h"
#include "framework/ui/controls/ZTLayoutBox.h"
#include "framework/ui/controls/ZTListBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTScrollBar.h"
#include "framework/ui/controls/ZTScrollEditBoxAttachment.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/controls/ZTProgressBar.h"
#include "framework/ui/controls/ZTSliderBar.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/controls/ZTStaticIcon.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace controltest;
using fixture::Bytes;
using fixture::Field;

namespace {

// The base view's record: identifier, frame, flags (enabled and visible), mnemonic.
Bytes BaseSection(uint32_t id, uint16_t mnemonic = 0) {
    using namespace fixture;
    // The Empty is entry 0, which makes the identifier entry 1, the frame entry 2, the flags entry
    // 3 and the mnemonic entry 6. 0x60 sets two bits, 0x20 and 0x40.
    const Bytes properties = Record("", {Empty(), UInt32(id), Rect(0, 0, 120, 30), UInt32(0x60), UInt32(0), UInt32(0),
                                         UInt16(mnemonic)});
    // The properties are entry 1, followed by a count of 0 and the empty list that goes with it.
    return Record("ZTView", {Empty(), Nested(properties), Int32(0), Nested(List({}))});
}

// A control's section: entry 1 the base, then its own entries.
Bytes Section(const std::string& name, const Bytes& base, const std::vector<Field>& own) {
    // The Empty and the base take entries 0 and 1, so a control's own fields start at entry 2.
    // Where a test speaks of entry 8, it means the seventh field passed in own.
    std::vector<Field> fields{fixture::Empty(), fixture::Nested(base)};
    fields.insert(fields.end(), own.begin(), own.end());
    return fixture::Record(name, fields);
}

Bytes Layout(const std::string& className, const Bytes& section) {
    using namespace fixture;
    // The class name given here picks the factory and is separate from the name of the section.
    // Tests use the two independently, for example ZTPushButton with a ZTView section.
    return Record("", {Empty(), Text(className), Nested(section), Int32(0), Nested(List({}))});
}

// Builds views from bytes through the registered factories, with a small string package written to
// disk for the captions that records name by identifier.
class ControlLayoutTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        CreateViewAttachmentFactory();
        CreateViewFactory();
        CreateWindowFactory();
        // The three factories must exist before this call fills them; the first test shows that it
        // throws when the window factory is missing.
        RegisterStandardViewClasses();
        using namespace fixture;
        const std::string dir = testkit::CurrentPrefix() + "/res";
        // The result is not read, so a directory left by an earlier test does no harm. If the
        // package cannot be opened in the end, the assertion below stops the test.
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/english").c_str(), 0755);
        const char* module = "7C2D3E4F-5061-4273-94A5-B6C7D8E9FA0B";
        Package p;
        // Records refer to these strings by identifier. The first contains an ampersand so that
        // the tests can see it doubled in display titles, where a single one marks the mnemonic.
        p.Add(0x00010001, 1, StringItem("Save & Close"));
        p.Add(0x00010002, 1, StringItem("Group"));
        WriteFile(dir + "/english/" + module, p.Build());
        // Language 3 goes with the english directory the package was written to.
        SetResourceLanguage([] { return int32_t(3); });
        // The manager is given the Windows form of the directory, while the file above was written
        // through the host's own path.
        manager = std::make_unique<ZTResourceManager>(ZTString(std::u16string_view(w32c::ToWindowsPath(dir))));
        package = manager->OpenPackage(ZTString(module));
        ASSERT_TRUE(package);
    }
    // Undoes SetUp backwards: the package goes before the manager that opened it, and the
    // factories go in reverse order of creation.
    void TearDown() override {
        package.reset();
        manager.reset();
        SetResourceLanguage(nullptr);
        DestroyWindowFactory();
        DestroyViewFactory();
        DestroyViewAttachmentFactory();
        ControlTest::TearDown();
    }
    // Takes bytes the whole way to a view: data stream, import stream, resource record, then the
    // factory named in the layout, with captions read from the package. The streams last only for
    // this call.
    std::shared_ptr<ZTView> Build(const Bytes& bytes) {
        auto data = std::make_shared<ZTDataStream>();
        data->Write(bytes.data(), int32_t(bytes.size()));
        ZTImportStream in(data);
        ZTImportResourceStream record(in);
        return CreateViewFromResource(record, package);
    }
    std::unique_ptr<ZTResourceManager> manager;
    std::shared_ptr<ZTResource> package;
};

TEST_F(ControlLayoutTest, TheTableRegistersEveryStandardClassOnce) {
    // Each row pairs a registered name with a check of the object's real type. The lambdas capture
    // nothing, so they convert to the plain function pointer.
    const struct {
        const char* name;
        bool (*is)(ZTView*);
    } rows[] = {
        {"ZTView", [](ZTView* v) { return v != nullptr; }},
        {"ZTPushButton", [](ZTView* v) { return dynamic_cast<ZTPushButton*>(v) != nullptr; }},
        {"ZTScrollBar", [](ZTView* v) { return dynamic_cast<ZTScrollBar*>(v) != nullptr; }},
        {"ZTStaticText", [](ZTView* v) { return dynamic_cast<ZTStaticText*>(v) != nullptr; }},
        {"ZTStaticIcon", [](ZTView* v) { return dynamic_cast<ZTStaticIcon*>(v) != nullptr; }},
        {"ZTEditBox", [](ZTView* v) { return dynamic_cast<ZTEditBox*>(v) != nullptr; }},
        // A scroll edit box is made inside its scroll view, as a list box.
        {"ZTScrollEditBox",
         [](ZTView* v) { return dynamic_cast<ZTEditBox*>(ZTScrollView::GetContentView(v ? v->GetSelf() : nullptr).get()) != nullptr; }},
        {"ZTCheckBox", [](ZTView* v) { return dynamic_cast<ZTCheckBox*>(v) != nullptr; }},
        {"ZTGroupBox", [](ZTView* v) { return dynamic_cast<ZTGroupBox*>(v) != nullptr; }},
        {"ZTScrollView", [](ZTView* v) { return dynamic_cast<ZTScrollView*>(v) != nullptr; }},
        // A list box is made inside its scroll view, which the factory answers.
        {"ZTListBox",
         [](ZTView* v) { return dynamic_cast<ZTListBox*>(ZTScrollView::GetContentView(v ? v->GetSelf() : nullptr).get()) != nullptr; }},
        {"ZTPopupButton", [](ZTView* v) { return dynamic_cast<ZTPopupButton*>(v) != nullptr; }},
        {"ZTColorButton", [](ZTView* v) { return dynamic_cast<ZTColorButton*>(v) != nullptr; }},
        {"ZTProgressBar", [](ZTView* v) { return dynamic_cast<ZTProgressBar*>(v) != nullptr; }},
        {"ZTPopupSliderButton", [](ZTView* v) { return dynamic_cast<ZTPopupSliderButton*>(v) != nullptr; }},
        {"ZTColorBoxCtrl", [](ZTView* v) { return dynamic_cast<ZTColorBoxCtrl*>(v) != nullptr; }},
        {"ZTSliderBar", [](ZTView* v) { return dynamic_cast<ZTSliderBar*>(v) != nullptr; }},
        {"ZTColorSlider", [](ZTView* v) { return dynamic_cast<ZTColorSlider*>(v) != nullptr; }},
        {"ZTLayoutBox", [](ZTView* v) { return dynamic_cast<ZTLayoutBox*>(v) != nullptr; }},
    };
    // The count must match the table, so a class registered without a row here fails the test.
    EXPECT_EQ(GetViewFactory()->GetCount(), std::size(rows));
    for (const auto& row : rows) {
        // Every class gets the base class's section here, so the result depends on the class name
        // in the layout and not on a control's own entries.
        auto view = Build(Layout(row.name, BaseSection(4)));
        ASSERT_NE(view, nullptr) << row.name;
        EXPECT_TRUE(row.is(view.get())) << row.name;
        ZTString name;
        view->GetClassName(name);
        // These two answer the scroll view made around them, so the class name read back is the
        // scroll view's and the box itself is its content.
        const bool inScrollView = std::string(row.name) == "ZTListBox" || std::string(row.name) == "ZTScrollEditBox";
        EXPECT_EQ(testkit::Units(name), inScrollView ? "ZTScrollView" : row.name);
    }
    EXPECT_EQ(GetWindowFactory()->GetCount(), 1u);
    EXPECT_EQ(GetViewAttachmentFactory()->GetCount(), 4u) << "the radio group, the enabler and the two joints";
    // Registering twice is refused; without the window factory the view rows are made, then code 1.
    DestroyWindowFactory();
    // A new, empty view factory lets the view rows register again, which leaves the missing window
    // factory as the cause of the exception.
    DestroyViewFactory();
    CreateViewFactory();
    // Stays 0 if nothing is thrown, which the comparison with 1 then catches.
    int16_t code = 0;
    try {
        RegisterStandardViewClasses();
    } catch (const ZTException& e) {
        code = e.GetCode();
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(GetViewFactory()->GetCount(), std::size(rows));
    // TearDown destroys a window factory, so there has to be one again.
    CreateWindowFactory();
}

TEST_F(ControlLayoutTest, PushButtonSections) {
    using namespace fixture;
    // Entry 3 is the title's string, entry 6 the style, entry 7 the role and entry 8 the title
    // flags, here 1.
    auto view = Build(Layout("ZTPushButton", Section("ZTPushButton", BaseSection(7, u's'),
                                                     {UInt32(0), UInt32(0x00010001), UInt32(0), UInt32(0), UInt32(2),
                                                      UInt32(2), UInt32(1)})));
    auto button = std::dynamic_pointer_cast<ZTPushButton>(view);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetIdentifier(), 7u);
    // Built from Save & Close in three steps: the mnemonic s marks the capital S regardless of
    // case, the ampersand of the text is doubled so that it is not taken for a mark, and title
    // flag 1 adds the dots.
    EXPECT_EQ(std::u16string(button->GetDisplayTitle().GetView()), u"&Save && Close...");
    EXPECT_EQ(GetPushButtonStyle(button), 2);
    EXPECT_EQ(GetPushButtonRole(button), 2);
    EXPECT_EQ(GetPushButtonCommand(button), 0u);
    // Entry 8 absent keeps the title flags; present with 0 clears them; zeros keep style and role.
    ZTView& v = *button;
    const Bytes without = Section("ZTPushButton", BaseSection(7, u's'), {UInt32(0), UInt32(0), UInt32(0), UInt32(0), UInt32(0), UInt32(0)});
    // Loads further sections into the same button, so that an entry that is not applied shows by
    // the value left from the section before.
    auto load = [&](const Bytes& bytes) {
        auto data = std::make_shared<ZTDataStream>();
        data->Write(bytes.data(), int32_t(bytes.size()));
        ZTImportStream in(data);
        ZTImportResourceStream record(in);
        v.LoadFromResource(record, package);
    };
    load(without);
    EXPECT_EQ(button->GetTitleFlags(), 1);
    // The section has 0 in entries 6 and 7, and the style is still the 2 of the first load.
    EXPECT_EQ(GetPushButtonStyle(button), 2);
    load(Section("ZTPushButton", BaseSection(7, u's'), {UInt32(0), UInt32(0), UInt32(0), UInt32(0), UInt32(0), UInt32(0), UInt32(0)}));
    EXPECT_EQ(button->GetTitleFlags(), 0);
    // The flags are 0 from the load before, so a 1 here would mean that the signed entry had been
    // read.
    load(Section("ZTPushButton", BaseSection(7, u's'), {UInt32(0), UInt32(0), UInt32(0), UInt32(0), UInt32(0), UInt32(0), Int32(1)}));
    EXPECT_EQ(button->GetTitleFlags(), 0) << "an entry 8 of another type is not read";
    // A section of the base class: only the base properties.
    auto plain = Build(Layout("ZTPushButton", BaseSection(9)));
    // Starts as x so that the length of 0 below shows that the getter wrote an empty title.
    ZTString title("x");
    EXPECT_TRUE(GetPushButtonTitle(plain, title));
    EXPECT_EQ(title.GetLength(), 0);
    EXPECT_EQ(plain->GetIdentifier(), 9u);
}

TEST_F(ControlLayoutTest, CheckBoxSections) {
    using namespace fixture;
    auto off = Build(Layout("ZTCheckBox", Section("ZTCheckBox", BaseSection(3), {UInt32(0), UInt32(0x00010001)})));
    EXPECT_EQ(GetCheckBoxState(off), 0) << "no entry 7: off";
    // Entry 6 is the box style, entry 7 the state and entry 8 the manual flag. All are non-zero,
    // since a 0 could not be told from an entry that was not read.
    auto mixed = Build(Layout("ZTCheckBox", Section("ZTCheckBox", BaseSection(3), {UInt32(0), UInt32(0), UInt32(0),
                                                                                 UInt32(0), UInt32(2), UInt32(2),
                                                                                 UInt32(1)})));
    EXPECT_EQ(GetCheckBoxState(mixed), 2);
    EXPECT_EQ(GetCheckBoxManual(mixed), 1);
    EXPECT_EQ(static_cast<ZTCheckBox&>(*mixed).GetBoxStyle(), 2);
    ControlContext context;
    const auto calls = DrawCalls(*mixed, 1, &context);
    // The single call is the box itself; a mark would add a second one.
    EXPECT_EQ(calls.size(), 1u) << "a mixed round box shows no mark: " << calls[0];
}

TEST_F(ControlLayoutTest, StaticTextIconGroupAndProgressSections) {
    using namespace fixture;
    // Entry 2 is the text, 3 and 4 are the horizontal and vertical alignment, and the 1 in entry 5
    // adds the colon.
    auto label = Build(Layout("ZTStaticText", Section("ZTStaticText", BaseSection(5, u'c'),
                                                      {UInt32(0x00010001), UInt32(3), UInt32(0), UInt32(1)})));
    auto* text = dynamic_cast<ZTStaticText*>(label.get());
    ASSERT_TRUE(text);
    // As with the push button, the mnemonic c marks the C of Close and the ampersand of the text
    // is doubled.
    EXPECT_EQ(std::u16string(text->GetDisplayText().GetView()), u"Save && &Close:");
    EXPECT_EQ(text->GetHorizontalAlignment(), 3);
    EXPECT_EQ(text->GetVerticalAlignment(), 2) << "0 keeps the default";

    // Zeros name no picture, so the getter answers false, but the base properties must still be
    // applied: identifier 6 and a right edge of 120.
    auto icon = Build(Layout("ZTStaticIcon", Section("ZTStaticIcon", BaseSection(6), {UInt32(0), UInt32(0)})));
    ZTPiece picture;
    EXPECT_FALSE(GetStaticIconPicture(icon, picture));
    EXPECT_EQ(icon->GetIdentifier(), 6u);
    EXPECT_EQ(icon->GetFrame().right, 120);

    // The style 3 is written here as a signed number and the group box keeps its 1. The same 3 as
    // an unsigned number further down is accepted, so it is the type that decides and not the
    // value.
    auto group = Build(Layout("ZTGroupBox", Section("ZTGroupBox", BaseSection(8), {UInt32(0x00010002), Int32(3)})));
    ZTString title;
    ZTGroupBox::GetTitle(group, title);
    EXPECT_EQ(title.GetView(), u"Group");
    int64_t style = 0;
    ZTGroupBox::GetFrameStyle(group, style);
    EXPECT_EQ(style, 1) << "a style of another type is ignored";
    group = Build(Layout("ZTGroupBox", Section("ZTGroupBox", BaseSection(8), {UInt32(0), UInt32(3)})));
    ZTGroupBox::GetFrameStyle(group, style);
    EXPECT_EQ(style, 3);

    // With no entries the total is 0 and the bar is indeterminate. A total of 100 in entry 2 makes
    // it determinate, unless entry 5 is present and 1, as in the last row.
    const struct {
        std::vector<Field> entries;
        int32_t indeterminate;
        int64_t total;
    } bars[] = {
        {{}, 1, 0},
        {{UInt64(100), UInt64(40), UInt32(2)}, 0, 100},
        {{UInt64(100), UInt64(0), UInt32(0), UInt32(1)}, 1, 100},
    };
    for (const auto& b : bars) {
        auto view = Build(Layout("ZTProgressBar", Section("ZTProgressBar", BaseSection(9), b.entries)));
        auto* bar = dynamic_cast<ZTProgressBar*>(view.get());
        ASSERT_TRUE(bar);
        // The number of entries, 0, 3 or 4, tells which row failed.
        EXPECT_EQ(bar->GetIndeterminate(), b.indeterminate) << b.entries.size();
        EXPECT_EQ(bar->GetTotal(), b.total);
    }
}

} // namespace

namespace {

TEST_F(ControlLayoutTest, ScrollViewListBoxAndPopupButtonSections) {
    using namespace fixture;
    // A scroll view: the placement's low four bits; the fade bit cannot come from a layout.
    auto scroll = Build(Layout("ZTScrollView", Section("ZTScrollView", BaseSection(3), {Empty(), UInt32(0x15)})));
    // 0x15 & 0x0F is 5: the bit 0x10 is dropped.
    EXPECT_EQ(ZTScrollView::GetScrollBarPlacement(scroll), 5u);
    EXPECT_EQ(scroll->GetIdentifier(), 3u);
    scroll = Build(Layout("ZTScrollView", Section("ZTScrollView", BaseSection(3), {Empty(), UInt32(0x10)})));
    // Only the dropped bit was set, so nothing is left of the placement.
    EXPECT_EQ(ZTScrollView::GetScrollBarPlacement(scroll), 0u);
    // A list box is the content entry in the section of its scroll view: two captions, the second selected.
    const Bytes items = List({Record("", {Empty(), UInt32(0x00010001)}), Record("", {Empty(), UInt32(0x00010002)})});
    // Entry 1, the place of the base, is empty. Entry 2 is a record with the selection, entry 3
    // the number of items and entry 4 the items.
    const Bytes listSection = Record("ZTListBox", {Empty(), Empty(), Nested(Record("", {Empty(), Int32(2)})), Int32(2), Nested(items)});
    // The layout names ZTListBox, but the outer section is the scroll view's: the list's section
    // is its entry 2 and the placement its entry 3.
    auto list = Build(Layout("ZTListBox", Section("ZTScrollView", BaseSection(4), {Nested(listSection), UInt32(4)})));
    auto* box = dynamic_cast<ZTListBox*>(ZTScrollView::GetContentView(list).get());
    ASSERT_NE(box, nullptr);
    // Stops the test before GetRow if the rows were not made.
    ASSERT_EQ(box->GetRowCount(), 2u);
    EXPECT_EQ(testkit::Units(*box->GetRow(0).caption), "Save & Close");
    // The record says 2 and the control answers 1: selections are counted from 1 in a layout and
    // from 0 in the control.
    EXPECT_EQ(box->GetSelection(), 1);
    EXPECT_EQ(ZTScrollView::GetScrollBarPlacement(list), 4u);
    // A popup button: selection 2 of 2, a list limit of 90, arrow only.
    auto popup = Build(Layout("ZTPopupButton", Section("ZTPopupButton", BaseSection(5),
                                                       {Nested(Record("", {Empty(), Int32(2), Int32(90), Int32(1)})), Int32(2),
                                                        Nested(items)})));
    // The same shift as for the list box: 2 in the record becomes index 1.
    EXPECT_EQ(ZTPopupButton::GetSelectedIndex(popup), 1);
    EXPECT_EQ(ZTPopupButton::GetMaxListHeight(popup), 90);
    EXPECT_EQ(ZTPopupButton::GetArrowOnly(popup), 1u);
    ASSERT_TRUE(ZTPopupButton::GetItems(popup));
    EXPECT_EQ(testkit::Units(ZTPopupButton::GetItems(popup)->at(1).GetText()), "Group");
    popup = Build(Layout("ZTPopupButton", Section("ZTPopupButton", BaseSection(5), {Nested(Record("", {Empty()}))})));
    // A settings record without entries gives the limit 65535, and a section without an item list
    // leaves a null pointer, not an empty list.
    EXPECT_EQ(ZTPopupButton::GetMaxListHeight(popup), 65535);
    EXPECT_EQ(ZTPopupButton::GetItems(popup), nullptr);
    // A damaged count makes no more items than the list holds.
    list = Build(Layout("ZTListBox", Section("ZTScrollView", BaseSection(4),
                                              {Nested(Record("ZTListBox", {Empty(), Empty(), Empty(), Int32(1000000000), Nested(items)})),
                                               UInt32(4)})));
    // The count says 1000000000 but the list holds two records. The number of items must follow
    // the list, or a broken layout could ask for a huge amount of memory or read past the end.
    EXPECT_EQ(dynamic_cast<ZTListBox*>(ZTScrollView::GetContentView(list).get())->GetRowCount(), 2u);
    popup = Build(Layout("ZTPopupButton", Section("ZTPopupButton", BaseSection(5), {Empty(), Int32(1000000000), Nested(items)})));
    EXPECT_EQ(ZTPopupButton::GetItems(popup)->size(), 2u);
}

TEST_F(ControlLayoutTest, ScrollEditBoxAndEditBoxSections) {
    using namespace fixture;
    // The scroll view's entry 2 configures its content: here the edit box's section with its base view.
    auto scroll = Build(Layout("ZTScrollEditBox",
                               Section("ZTScrollView", BaseSection(6), {Nested(Section("ZTEditBox", BaseSection(7), {})),
                                                                        UInt32(8)})));
    ASSERT_NE(scroll, nullptr);
    // The identifiers 6 and 7 tell the two base views apart: 6 belongs to the scroll view and 7 to
    // the edit box inside it.
    EXPECT_EQ(scroll->GetIdentifier(), 6u);
    EXPECT_EQ(ZTScrollView::GetScrollBarPlacement(scroll), 8u);
    auto box = std::dynamic_pointer_cast<ZTEditBox>(ZTScrollView::GetContentView(scroll));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetIdentifier(), 7u);
    auto attachments = ZTAttachment::GetAttachments(scroll->GetVault());
    ASSERT_TRUE(attachments);
    // Nothing in the records asks for an attachment, so this one comes from making the scroll edit
    // box, and loading its section must not add a second.
    ASSERT_EQ(attachments->size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZTScrollEditBoxAttachment>(attachments->front()));
    // A plain edit box reads only its base view.
    auto plain = Build(Layout("ZTEditBox", Section("ZTEditBox", BaseSection(9), {UInt32(5)})));
    ASSERT_TRUE(std::dynamic_pointer_cast<ZTEditBox>(plain));
    // The extra 5 in entry 2 of the section leaves the identifier and the frame as the base view's
    // record gives them.
    EXPECT_EQ(plain->GetIdentifier(), 9u);
    EXPECT_EQ(viewtest::Rect(plain->GetFrame()), viewtest::Rect(SRect{0, 0, 120, 30}));
}

} // namespace

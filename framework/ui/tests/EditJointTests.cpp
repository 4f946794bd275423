// The edit joints with a real edit box, popup slider button and popup button: what the slider is given
// before it opens, what its values and the number entry write back, enabled states, and combo selections.
#include <gtest/gtest.h>

#include <limits>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTEditComboJoint.h"
#include "framework/ui/controls/ZTEditSliderJoint.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/view/ZTViewProperties.h"

using namespace Zantor;
using namespace controltest;
using fixture::Bytes;

namespace editjointtest {

// Builds the serialized bytes of a joint record by hand: an empty field, a nested attachment
// record, then a nameless record holding an empty field and the two control identifiers. The order
// of the fields is the format, so a new field must go where the loader reads it.
Bytes IdsSection(const std::string& name, uint32_t edit, uint32_t button, const std::vector<Bytes>& extra = {}) {
    using namespace fixture;
    std::vector<Field> fields{Empty(), Nested(Record("ZTViewAttachment", {Empty()})),
                              Nested(Record("", {Empty(), UInt32(edit), UInt32(button)}))};
    // With no extras the count and the list are left out altogether, not written as a zero count;
    // AComboWithoutTextsStoresNone depends on that shorter record.
    if (!extra.empty()) {
        fields.push_back(Int32(int32_t(extra.size())));
        fields.push_back(Nested(List(extra)));
    }
    return Record(name, fields);
}

// Wraps the bytes in the same chain of streams a resource goes through, so the joint is connected
// by its own LoadFromResource and not by setters.
void Load(ZTViewAttachment& attachment, const Bytes& bytes) {
    auto data = std::make_shared<ZTDataStream>();
    data->Write(bytes.data(), int32_t(bytes.size()));
    ZTImportStream in(data);
    ZTImportResourceStream record(in);
    attachment.LoadFromResource(record, nullptr);
}

// Supplies one edit box, one slider button and one popup button under a common holder. Their
// identifiers 1, 2 and 3 are what the records from IdsSection refer to.
class EditJointTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        Fresh();
    }
    // New controls in a new holder.
    void Fresh() {
        // The same identifiers are used again on each call, so the old holder leaves the tree
        // before its successor is placed. On the first call there is none to remove.
        if (holder) holder->RemoveFromParent();
        holder = Place(ZTView::Create(), SRect{0, 0, 300, 200}, 50);
        edit = ZTEditBox::Create();
        edit->SetIdentifier(1);
        edit->SetFrame(SRect{0, 0, 100, 24});
        holder->AddSubview(edit);
        slider = ZTPopupSliderButton::Create();
        slider->SetIdentifier(2);
        slider->SetFrame(SRect{100, 0, 120, 24});
        holder->AddSubview(slider);
        popup = ZTPopupButton::Create();
        popup->SetIdentifier(3);
        popup->SetFrame(SRect{0, 40, 100, 64});
        holder->AddSubview(popup);
    }
    // The text goes in last, when the kind and both bounds already apply to it.
    void Range(int32_t kind, const ZTRational& minimum, const ZTRational& maximum, const char* text) {
        SetEditBoxInputKind(edit, kind);
        SetEditBoxMinimum(edit, minimum);
        SetEditBoxMaximum(edit, maximum);
        SetEditBoxText(edit, ZTString(text));
    }
    std::string Text() const {
        ZTString t;
        GetEditBoxText(edit, t);
        return testkit::Units(t);
    }
    // Minimum, maximum and value in one string, so a row of the table can state all three as "5 50
    // 12".
    std::string SliderState() const {
        return std::to_string(slider->GetMinimum()) + " " + std::to_string(slider->GetMaximum()) + " " +
               std::to_string(slider->GetValue());
    }
    // Sends the notification a moved slider would send, with the value as its parameter. The
    // slider's own value is not touched, which is why SliderState reads the same afterwards.
    void SliderValue(int64_t v) {
        ZTEvent e;
        e.GetParameters().SetValue(uint32_t(kParamPopupSliderValue), v);
        slider->NotifyWith(kNotifyPopupSliderValue, e);
    }
    // Plays the number entry's part by dispatching its event to the slider button. A null value
    // leaves the parameter out of the event, which tests what the joint reads when there is none.
    void ValuePopup(uint32_t sender, const ZTRational* value) {
        ZTEvent e(kEventValuePopup);
        SetSenderId(e, sender);
        if (value) SetValuePopupValue(e, *value);
        slider->DispatchEvent(e);
    }
    std::shared_ptr<ZTView> holder;
    std::shared_ptr<ZTEditBox> edit;
    std::shared_ptr<ZTPopupSliderButton> slider;
    std::shared_ptr<ZTPopupButton> popup;
};

TEST_F(EditJointTest, TheSliderGetsTheRangeAndValueAndWritesBack) {
    struct Row {
        const char* name;
        int32_t kind;
        ZTRational minimum, maximum;
        const char* text;
        // The expected SliderState after opening; the next field is what the slider then reports,
        // and the last one the text this must leave in the edit box.
        const char* slider;
        int64_t written;
        const char* result;
    };
    const int64_t big = int64_t(1) << 40;
    // The slider works in whole numbers, so reals cross over in hundredths: 1/2, 9/4 and "1.00"
    // become 50, 225 and 100, and 133 comes back as "1.33". A bound of 0.005 is half a hundredth
    // and is cut to 0. What does not fit 32 bits stops at the limit: 30000000.00 would be
    // 3000000000 and becomes 2147483647, and the reported 2^33 is written back as 2147483647 too.
    const Row rows[] = {
        {"integers", 1, 5, 50, "12", "5 50 12", 40, "40"},
        {"reals", 3, ZTRational(1, 2), ZTRational(9, 4), "1.00", "50 225 100", 133, "1.33"},
        {"a bound of 0.005", 3, ZTRational(5, 1000), ZTRational(1), "0.50", "0 100 50", 7, "0.07"},
        {"integers near 2^31", 1, ZTRational(-big), ZTRational(big), "3000000000",
         "-2147483648 2147483647 2147483647", int64_t(1) << 33, "2147483647"},
        {"reals near 2^31", 4, 0, ZTRational(int64_t(1) << 31), "30000000.00", "0 2147483647 2147483647", 5, "0.05"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        auto joint = ZTEditSliderJoint::Create(holder);
        EXPECT_FALSE(joint->GetEditBox()) << "nothing to find before the record";
        Load(*joint, IdsSection("ZTEditSliderJoint", 1, 2));
        ASSERT_EQ(joint->GetEditBox(), edit);
        Range(row.kind, row.minimum, row.maximum, row.text);
        // The range was set after the joint was loaded, so the state checked next shows that
        // opening hands over the current values and not those of load time.
        slider->Notify(kNotifyPopupSliderOpening);
        EXPECT_EQ(SliderState(), row.slider);
        // Focus is demanded just of an edit box that is attached; a detached one passes.
        EXPECT_TRUE(edit->IsFocusView() || !edit->IsAttached());
        SliderValue(row.written);
        EXPECT_EQ(Text(), row.result);
        // The edit box never writes back on its own.
        EXPECT_EQ(SliderState(), row.slider);
    }
}

TEST_F(EditJointTest, EnabledStatesAndTheNumberEntry) {
    auto joint = ZTEditSliderJoint::Create(holder);
    Load(*joint, IdsSection("ZTEditSliderJoint", 1, 2));
    // The slider button is never enabled or disabled directly here: both changes have to reach it
    // from the edit box through the joint.
    edit->SetEnabled(false);
    EXPECT_FALSE(slider->IsEnabled());
    edit->SetEnabled(true);
    EXPECT_TRUE(slider->IsEnabled());
    Range(3, ZTRational(1, 2), ZTRational(9, 4), "1.50");
    const ZTRational above(5), inside(7, 4);
    // The entry is limited to the range 0.50 to 2.25 set above: 5 becomes 2.25, while 7/4 lies
    // inside and is written as "1.75".
    ValuePopup(kValuePopupValue, &above);
    EXPECT_EQ(Text(), "2.25") << "above the maximum writes the maximum";
    ValuePopup(kValuePopupValue, &inside);
    EXPECT_EQ(Text(), "1.75");
    ValuePopup(kValuePopupValue, nullptr);
    EXPECT_EQ(Text(), "0.50") << "no value reads as 0, clamped to the minimum";
    // The event carries 7/4 on purpose: had the joint read it, the text would have changed to
    // "1.75".
    ValuePopup(kValuePopupFinished, &inside);
    EXPECT_EQ(Text(), "0.50") << "other senders are ignored";
    // Nothing is compared after this one; it shows that a prepare event without a value can be
    // handled at all.
    ValuePopup(kValuePopupPrepare, nullptr);
    SUCCEED();
    // The joint holds the controls weakly: without the edit box it does nothing.
    edit->RemoveFromParent();
    // Leaving the parent drops the holder's reference and this drops the fixture's. The joint must
    // not keep the edit box alive, so the slider value sent next finds no target.
    edit.reset();
    SliderValue(3);
    EXPECT_FALSE(joint->GetEditBox());
}

TEST_F(EditJointTest, ComboSelectionsWriteTheirTextsAndMoveTheFocus) {
    auto joint = ZTEditComboJoint::Create(holder);
    using namespace fixture;
    // Module-string ids 0 give empty texts (no package here).
    Load(*joint, IdsSection("ZTEditComboJoint", 1, 3, {Record("", {Empty(), UInt32(0)}), Record("", {Empty(), UInt32(0)})}));
    ZTStringListPtr texts;
    // The joint has stored its texts on the popup as a view property. The list is shared, not
    // copied: the strings assigned below through this pointer are the ones a later selection
    // writes.
    ASSERT_TRUE(GetViewStringList(popup, kPropertyEditComboItems, texts));
    ASSERT_EQ(texts->size(), 2u);
    *(*texts)[0] = ZTString("first");
    *(*texts)[1] = ZTString("second");
    SetEditBoxText(edit, ZTString("typed"));
    // With two texts the valid indexes are 0 and 1, so these are the nearest ones outside on
    // either side. Both must leave the typed text alone.
    for (int32_t index : {-1, 2}) {
        ZTPopupButton::SetSelectedIndex(popup, index);
        popup->Notify(kNotifyPopupButtonSelected);
        EXPECT_EQ(Text(), "typed") << index;
    }
    ZTPopupButton::SetSelectedIndex(popup, 1);
    popup->Notify(kNotifyPopupButtonSelected);
    EXPECT_EQ(Text(), "second");
    edit->SetEnabled(false);
    EXPECT_FALSE(popup->IsEnabled());
    edit->SetEnabled(true);
    EXPECT_TRUE(popup->IsEnabled());
}

TEST_F(EditJointTest, AComboWithoutTextsStoresNone) {
    auto joint = ZTEditComboJoint::Create(holder);
    Load(*joint, IdsSection("ZTEditComboJoint", 1, 3));
    ZTStringListPtr texts;
    // Without a list in the record the property is not set at all, which differs from an empty
    // list.
    EXPECT_FALSE(GetViewStringList(popup, kPropertyEditComboItems, texts));
    SetEditBoxText(edit, ZTString("kept"));
    // Index 0 would be the first text if there were one; here the selection changes nothing.
    ZTPopupButton::SetSelectedIndex(popup, 0);
    popup->Notify(kNotifyPopupButtonSelected);
    EXPECT_EQ(Text(), "kept");
    // A joint whose identifiers find nothing stays unconnected.
    auto lost = ZTEditComboJoint::Create(holder);
    // No control in the holder has identifier 91 or 92, and loading such a record must still
    // succeed.
    Load(*lost, IdsSection("ZTEditComboJoint", 91, 92));
    EXPECT_FALSE(lost->GetEditBox());
}

} // namespace editjointtest

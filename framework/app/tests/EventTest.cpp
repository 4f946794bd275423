#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"

using namespace Zantor;

namespace {

ZTIdentifier KeyA;
ZTIdentifier KeyB;
ZTIdentifier MouseLikeEvent;

class EventTest : public ::testing::Test {
protected:
    void SetUp() override { ZTIdentifierRegistry::Create(); }
};

TEST_F(EventTest, DefaultEventHasNoKindAndNoParameters) {
    ZTEvent event;
    EXPECT_EQ(event.GetKind(), 0u);
    EXPECT_EQ(event.GetParameters().GetCount(), 0u);
    uint32_t out = 77;
    EXPECT_EQ(event.FindUnsignedParameter(KeyA, out), 0);
    EXPECT_EQ(out, 0u);
}

TEST_F(EventTest, TypedReadsAreExact) {
    ZTEvent event(MouseLikeEvent);
    event.SetUnsignedParameter(KeyA, 5u);
    int32_t asSigned = 9;
    int64_t as64 = 9;
    EXPECT_EQ(event.GetParameters().GetIntValue(KeyA, asSigned), 0);
    EXPECT_EQ(event.GetParameters().GetInt64Value(KeyA, as64), 0);
    EXPECT_EQ(asSigned, 9);  // a mismatch leaves the out value alone
    EXPECT_EQ(as64, 9);
    uint32_t asUnsigned = 0;
    EXPECT_EQ(event.FindUnsignedParameter(KeyA, asUnsigned), 1);
    EXPECT_EQ(asUnsigned, 5u);

    event.GetParameters().SetPointValue(KeyB, SPoint{3, -4});
    SPoint point{};
    EXPECT_EQ(event.GetParameters().GetPointValue(KeyB, point), 1);
    EXPECT_EQ(point, (SPoint{3, -4}));
}

TEST_F(EventTest, InsertReplacesAndEraseRemoves) {
    ZTEvent event;
    event.SetUnsignedParameter(KeyA, 1u);
    event.SetUnsignedParameter(KeyA, 2u);
    uint32_t out = 0;
    event.FindUnsignedParameter(KeyA, out);
    EXPECT_EQ(out, 2u);
    EXPECT_EQ(event.GetParameters().GetCount(), 1u);
    event.EraseParameter(KeyA);
    event.EraseParameter(KeyB);  // absent: nothing happens
    EXPECT_EQ(event.GetParameters().GetCount(), 0u);
}

TEST_F(EventTest, CopiesAreDeepExceptForSharedPointees) {
    ZTEvent first(MouseLikeEvent);
    first.GetParameters().SetStringValue(KeyA, ZTString("before"));
    auto list = std::make_shared<std::vector<int>>(1, 10);
    first.GetParameters().SetValue(KeyB, list);

    ZTEvent copy(first);
    copy.GetParameters().SetStringValue(KeyA, ZTString("after"));
    ZTString text;
    first.GetParameters().GetStringValue(KeyA, text);
    EXPECT_EQ(text.GetView(), u"before");
    EXPECT_EQ(copy.GetKind(), first.GetKind());

    std::shared_ptr<std::vector<int>> shared;
    ASSERT_EQ(copy.GetParameters().GetValue(KeyB, shared), 1);
    EXPECT_EQ(shared, list);

    ZTEncyclopedia bag;
    bag.SetUnsignedValue(KeyA, 3u);
    bag.Assign(bag);
    EXPECT_EQ(bag.GetCount(), 1u);
}

TEST_F(EventTest, CopyParameterOfAnAbsentIdReadsAsAbsent) {
    ZTEvent source;
    ZTEvent destination;
    destination.SetUnsignedParameter(KeyA, 8u);
    destination.CopyParameter(source, KeyA);
    uint32_t out = 1;
    EXPECT_EQ(destination.FindUnsignedParameter(KeyA, out), 0);
    EXPECT_TRUE(destination.GetParameters().Contains(KeyA));

    source.SetUnsignedParameter(KeyB, 4u);
    destination.CopyParameter(source, KeyB);
    EXPECT_EQ(destination.FindUnsignedParameter(KeyB, out), 1);
    EXPECT_EQ(out, 4u);
}

TEST_F(EventTest, CommandPayloadReadsDefaultsFromForeignEvents) {
    ZTCommandEventParameter written(CommandQueryEvent);
    written.SetCommand(42);
    written.SetEnabled(1);
    ZTEvent event;
    written.WriteTo(event);
    EXPECT_EQ(event.GetKind(), CommandQueryEvent.Get());

    // The same record under a mouse kind: the default payload with kind 0.
    event.SetKind(MouseLikeEvent);
    ZTCommandEventParameter read(event);
    EXPECT_EQ(read.GetKind(), 0u);
    EXPECT_EQ(read.GetCommand(), 0u);
    EXPECT_EQ(read.GetEnabledGiven(), 0);

    // A value of another type under the key reads as the default payload too.
    ZTEvent wrongType(CommandExecuteEvent);
    wrongType.SetUnsignedParameter(CommandEventKey, 42u);
    ZTCommandEventParameter fromWrongType(wrongType);
    EXPECT_EQ(fromWrongType.GetKind(), CommandExecuteEvent.Get());
    EXPECT_EQ(fromWrongType.GetCommand(), 0u);
}

TEST_F(EventTest, CommandPayloadKeepsOnlyCommandKindsAndGivenFlags) {
    EXPECT_EQ(ZTCommandEventParameter(MouseLikeEvent).GetKind(), 0u);
    ZTCommandEventParameter payload(CommandExecuteEvent);
    payload.SetKind(MouseLikeEvent);
    EXPECT_EQ(payload.GetKind(), CommandExecuteEvent.Get());
    EXPECT_FALSE(IsCommandEventKind(0));
    EXPECT_FALSE(IsCommandEventKind(MouseLikeEvent));

    const SCommandEventParameter& record = payload.GetRecord();
    EXPECT_EQ(record.enabledGiven + record.checkedGiven + record.textGiven + record.number16Given + record.numberGiven, 0);
    payload.SetChecked(1);
    payload.SetText(ZTString("Undo"));
    payload.SetNumber16(0xBEEF);
    payload.SetNumber(-3);
    EXPECT_EQ(payload.GetCheckedGiven(), 1);
    EXPECT_EQ(payload.GetTextGiven(), 1);
    EXPECT_EQ(payload.GetNumber16(), 0xBEEF);
    EXPECT_EQ(payload.GetNumberGiven(), 1);
    EXPECT_EQ(payload.GetEnabledGiven(), 0);

    ZTEvent event;
    payload.WriteTo(event);
    ZTCommandEventParameter back(event);
    EXPECT_EQ(back.GetText().GetView(), u"Undo");
    EXPECT_EQ(back.GetNumber(), -3);
}

} // namespace

/*
 * Checks how a description payload takes a kind and a dictionary into a ZTEvent and back out. A
 * payload is filled through SetDictionary, stored with WriteTo and recovered either by
 * constructing a new one from the event or by calling ReadFrom on one that already holds entries.
 * The fixture creates the identifier registry before each test body, since the bodies compare
 * identifiers by number.
 */
#include <gtest/gtest.h>

#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"

using namespace Zantor;

namespace {

// A kind outside the description set, used wherever the payload has to turn a kind down.
ZTIdentifier UnrelatedEvent;

class DescriptionEventParameterTest : public ::testing::Test {
protected:
    void SetUp() override { ZTIdentifierRegistry::Create(); }
};

TEST_F(DescriptionEventParameterTest, OnlyTheThreeDescriptionKindsAreKept) {
    const uint32_t kinds[] = {DescriptionResetEvent, DescriptionApplyEvent, DescriptionCollectEvent};
    for (uint32_t kind : kinds) {
        EXPECT_TRUE(ZTDescriptionEventParameter::IsDescriptionEventKind(kind));
        EXPECT_EQ(ZTDescriptionEventParameter(kind).GetKind(), kind);
    }
    EXPECT_FALSE(ZTDescriptionEventParameter::IsDescriptionEventKind(0));
    EXPECT_FALSE(ZTDescriptionEventParameter::IsDescriptionEventKind(UnrelatedEvent));
    // The key the payload is stored under is an identifier too, yet it does not count as a kind.
    EXPECT_FALSE(ZTDescriptionEventParameter::IsDescriptionEventKind(DescriptionParameterKey));

    // Another kind is kept as 0, and WriteTo then gives the event kind 0.
    ZTDescriptionEventParameter other(UnrelatedEvent.Get());
    EXPECT_EQ(other.GetKind(), 0u);
    // The event starts with a kind of its own, so the 0 afterwards shows that WriteTo overwrote
    // it.
    ZTEvent event(UnrelatedEvent);
    other.WriteTo(event);
    EXPECT_EQ(event.GetKind(), 0u);
}

TEST_F(DescriptionEventParameterTest, DictionaryTravelsThroughTheEvent) {
    ZTDescriptionEventParameter collect(DescriptionCollectEvent.Get());
    ZTDictionary layout;
    layout.SetTypeName(ZTString("split"));
    layout.SetInt64(ZTString("position"), 240);
    collect.SetDictionary(layout);

    ZTEvent event;
    collect.WriteTo(event);
    EXPECT_EQ(event.GetKind(), DescriptionCollectEvent.Get());

    // The event holds a copy: later changes to the payload do not reach it.
    layout.SetInt64(ZTString("position"), 1);
    collect.SetDictionary(layout);

    const ZTDescriptionEventParameter read(event);
    EXPECT_EQ(read.GetKind(), DescriptionCollectEvent.Get());
    ZTDictionary out;
    read.GetDictionary(out);
    EXPECT_TRUE(out.IsTypeName(ZTString("split")));
    int64_t position = 0;
    EXPECT_TRUE(out.GetInt64(position, ZTString("position")));
    EXPECT_EQ(position, 240);

    // A second WriteTo replaces the previous payload.
    collect.WriteTo(event);
    // out still holds 240 from the first read, so the 1 below also shows that GetDictionary
    // replaces what the caller passes in.
    ZTDescriptionEventParameter(event).GetDictionary(out);
    EXPECT_TRUE(out.GetInt64(position, ZTString("position")));
    EXPECT_EQ(position, 1);
}

TEST_F(DescriptionEventParameterTest, ReadFromDropsTheEntriesFirst) {
    ZTDescriptionEventParameter payload(DescriptionApplyEvent.Get());
    ZTDictionary old;
    old.SetInt64(ZTString("x"), 5);
    payload.SetDictionary(old);

    // Another kind: the entries go and the kind becomes 0.
    payload.ReadFrom(ZTEvent(UnrelatedEvent));
    EXPECT_EQ(payload.GetKind(), 0u);
    ZTDictionary out;
    payload.GetDictionary(out);
    int64_t x = 0;
    EXPECT_FALSE(out.GetInt64(x, ZTString("x")));

    // A description kind without a payload: the kind is kept, the dictionary stays empty.
    payload.SetDictionary(old);
    payload.ReadFrom(ZTEvent(DescriptionResetEvent));
    EXPECT_EQ(payload.GetKind(), DescriptionResetEvent.Get());
    payload.GetDictionary(out);
    EXPECT_FALSE(out.GetInt64(x, ZTString("x")));
}

} // namespace

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "framework/app/ZTEventSourceScope.h"
#include "framework/app/ZTIdentifier.h"

using namespace Zantor;

namespace {

ZTIdentifier ScopeTestKind;

struct Sender {
    int name;
};

std::shared_ptr<Sender> SourceOf(const ZTEvent& event) {
    std::shared_ptr<Sender> source;
    event.GetParameters().GetValue(ZTEvent::SourceObjectKey, source);
    return source;
}

// A send as the senders do it: scope, store self as the source, offer the event.
template <class Handler>
void SendAs(const std::shared_ptr<Sender>& self, ZTEvent& event, Handler handler) {
    ZTEventSourceScope scope(event);
    event.GetParameters().SetValue(ZTEvent::SourceObjectKey, self);
    handler(event);
}

class EventSourceScopeTest : public ::testing::Test {
protected:
    void SetUp() override { ZTIdentifierRegistry::Create(); }
};

TEST_F(EventSourceScopeTest, NestedSendLeavesTheOuterSender) {
    auto outer = std::make_shared<Sender>(Sender{1});
    auto inner = std::make_shared<Sender>(Sender{2});
    ZTEvent event(ScopeTestKind);
    int seenInside = 0;
    int seenAfterInner = 0;
    SendAs(outer, event, [&](ZTEvent& e) {
        SendAs(inner, e, [&](ZTEvent& nested) { seenInside = SourceOf(nested)->name; });
        seenAfterInner = SourceOf(e)->name;
    });
    EXPECT_EQ(seenInside, 2);
    EXPECT_EQ(seenAfterInner, 1);
}

TEST_F(EventSourceScopeTest, EventWithoutSourceHasAnEmptyOneAfterwards) {
    auto sender = std::make_shared<Sender>(Sender{1});
    ZTEvent event(ScopeTestKind);
    SendAs(sender, event, [](ZTEvent&) {});
    EXPECT_FALSE(SourceOf(event));
    EXPECT_FALSE(event.GetParameters().Find(ZTEvent::SourceObjectKey).has_value());
    EXPECT_EQ(sender.use_count(), 1);
}

TEST_F(EventSourceScopeTest, ScopeRestoresOnAThrownException) {
    auto outer = std::make_shared<Sender>(Sender{1});
    auto inner = std::make_shared<Sender>(Sender{2});
    ZTEvent event(ScopeTestKind);
    event.GetParameters().SetValue(ZTEvent::SourceObjectKey, outer);
    EXPECT_THROW(SendAs(inner, event, [](ZTEvent&) { throw std::runtime_error("handler failed"); }),
                 std::runtime_error);
    EXPECT_EQ(SourceOf(event), outer);
}

TEST_F(EventSourceScopeTest, ErasedSourceComesBack) {
    auto outer = std::make_shared<Sender>(Sender{1});
    ZTEvent event(ScopeTestKind);
    event.GetParameters().SetValue(ZTEvent::SourceObjectKey, outer);
    {
        ZTEventSourceScope scope(event);
        event.EraseParameter(ZTEvent::SourceObjectKey);  // as the application does
        EXPECT_FALSE(SourceOf(event));
    }
    EXPECT_EQ(SourceOf(event), outer);
}

} // namespace

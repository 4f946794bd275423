// The property store with its owner hooks, and the connection list.
#include <gtest/gtest.h>

#include "framework/app/ZTEventSignal.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "framework/ui/view/ZTVault.h"

using namespace Zantor;

namespace {

// Stands in for an object that owns a vault and watches its use. The hooks record the call and
// then use the Direct functions; calling Set, Get or Erase there would enter the same hook again
// without end.
struct Owner {
    std::vector<std::string> calls;
    std::shared_ptr<ZTVault> vault;
    // A member, because the Get hook returns a reference and a local value would be gone by the
    // time the caller reads it.
    std::any replaced = std::string("from the hook");
    bool replaceReads = false;

    // The vault receives a pointer to this object, so an Owner must stay where it is while its
    // hooks are set.
    Owner() : vault(std::make_shared<ZTVault>(this, &Owner::Set, &Owner::Get, &Owner::Erase)) {}
    void Set(uint32_t id, std::any& value) {
        calls.push_back("set " + std::to_string(id));
        vault->SetDirect(id, value);
    }
    const std::any& Get(uint32_t id) {
        calls.push_back("get " + std::to_string(id));
        return replaceReads ? replaced : vault->GetDirect(id);
    }
    void Erase(uint32_t id) {
        calls.push_back("erase " + std::to_string(id));
        vault->EraseDirect(id);
    }
};

} // namespace

TEST(Vault, DirectSetHandsBackThePreviousValue) {
    ZTVault vault;
    std::any first = 5;
    // The value is exchanged: the argument goes in and comes back holding what was stored before,
    // here nothing. The second call hands back 5 the same way.
    vault.SetDirect(3, first);
    EXPECT_FALSE(first.has_value());
    std::any second = std::string("x");
    vault.Set(3, second);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(std::any_cast<int>(second), 5);
    EXPECT_EQ(std::any_cast<std::string>(vault.Get(3)), "x");
    EXPECT_FALSE(vault.Get(4).has_value());
    vault.Erase(3);
    // Erasing an absent id is allowed and does nothing.
    vault.Erase(3);
    EXPECT_FALSE(vault.Get(3).has_value());
}

TEST(Vault, TypedGettersNeedTheExactType) {
    ZTVault vault;
    vault.SetTyped<int32_t>(1, -4);
    uint32_t u = 77;
    // There is no conversion between integer types: -4 stored as int32_t cannot be read as
    // unsigned, and u keeps its 77.
    EXPECT_EQ(vault.GetUIntValue(1, u), 0);
    EXPECT_EQ(u, 77u) << "a failed read leaves the output";
    int32_t i = 0;
    EXPECT_EQ(vault.GetIntValue(1, i), 1);
    EXPECT_EQ(i, -4);
    // Also reports failure, but sets the output to 0 instead of leaving it.
    EXPECT_EQ(vault.GetUIntOrZero(1, u), 0);
    EXPECT_EQ(u, 0u);
    vault.SetStringValue(2, ZTString("abc"));
    ZTString s;
    EXPECT_EQ(vault.GetStringValue(2, s), 1);
    EXPECT_EQ(s.GetView(), u"abc");
    auto list = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    list->push_back(std::make_shared<ZTString>("a"));
    vault.SetStringListValue(3, list);
    ZTStringListPtr back;
    EXPECT_EQ(vault.GetStringListValue(3, back), 1);
    // The same pointer comes back, so the list is shared and not copied.
    EXPECT_EQ(back, list);
    ZTConstStringListPtr constBack;
    // A list stored as mutable is not found as a const one, although the pointer would convert.
    EXPECT_EQ(vault.GetConstStringListValue(3, constBack), 0);
    std::weak_ptr<ZTView> view;
    EXPECT_EQ(vault.GetViewReferenceValue(3, view), 0);
}

TEST(Vault, FlagsCompareOnlyTheirTruth) {
    // A result of 1 means the value was written. Going from 1 to 2 stays true, so 1 is kept; going
    // from 0 to 9 stores 9 itself, not 1; an absent flag is written even when it is 0.
    struct Case {
        bool stored;
        uint32_t before;
        uint32_t value;
        int result;
        uint32_t after;
    } cases[] = {
        {false, 0, 0, 1, 0}, {false, 0, 3, 1, 3}, {true, 1, 2, 0, 1}, {true, 1, 0, 1, 0},
        {true, 0, 0, 0, 0},  {true, 0, 9, 1, 9},
    };
    for (const Case& c : cases) {
        ZTVault vault;
        if (c.stored) vault.SetUInt(1, c.before);
        EXPECT_EQ(vault.SetFlagIfChanged(1, c.value), c.result) << c.before << " -> " << c.value;
        // Starts at a value no case expects, so a read that leaves it alone is noticed.
        uint32_t after = 99;
        EXPECT_EQ(vault.GetUIntValue(1, after), 1);
        EXPECT_EQ(after, c.after);
    }
    ZTVault vault;
    vault.SetTyped<int32_t>(1, 1);
    EXPECT_EQ(vault.SetFlagIfChanged(1, 1), 1) << "a value of another type counts as absent";
}

TEST(Vault, HooksSeeEveryTypedCall) {
    Owner owner;
    owner.vault->SetUInt(4, 1);
    owner.vault->SetFlagIfChanged(4, 2);
    uint32_t value = 0;
    owner.vault->GetUIntValue(4, value);
    owner.vault->Erase(4);
    // Setting the flag from 1 to 2 shows up as a read without a write, since both are true.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"set 4", "get 4", "get 4", "erase 4"}));
    owner.replaceReads = true;
    std::string s;
    // Id 4 has just been erased, so this text can come from the hook alone.
    EXPECT_EQ(owner.vault->GetTyped(4, s), 1);
    EXPECT_EQ(s, "from the hook");
    owner.vault->ClearHooks();
    owner.calls.clear();
    owner.vault->SetUInt(4, 1);
    EXPECT_TRUE(owner.calls.empty());
}

namespace {

struct Signals {
    ZTEventSignal signal;
    int calls = 0;
    boost::signals2::connection Connect() {
        return signal.connect([this](ZTEvent&) -> uint32_t {
            ++calls;
            return 1;
        });
    }
    // Counts the handlers reached by one firing; blocked and disconnected ones do not add to it.
    int Fire() {
        calls = 0;
        ZTEvent event;
        signal(event);
        return calls;
    }
};

} // namespace

TEST(SignalConnectionList, BlocksNestAndDisconnectEndsAll) {
    Signals s;
    ZTSignalConnectionList list;
    list.Add(s.Connect());
    list.Add(s.Connect());
    EXPECT_EQ(s.Fire(), 2);
    list.Block();
    list.Block();
    EXPECT_EQ(s.Fire(), 0);
    list.Unblock();
    EXPECT_EQ(s.Fire(), 0) << "still blocked once";
    list.Add(s.Connect());
    // The two older connections are still blocked, so the one call comes from the new one.
    EXPECT_EQ(s.Fire(), 1) << "added while blocked: not blocked yet";
    list.Unblock();
    EXPECT_EQ(s.Fire(), 3);
    {
        ZTAutoSignalConnectionListBlocker blocker(list);
        EXPECT_EQ(s.Fire(), 0) << "the next outermost block takes the new one too";
    }
    EXPECT_EQ(s.Fire(), 3);
    list.Block();
    list.DisconnectAll();
    EXPECT_EQ(s.Fire(), 0);
    // Disconnecting does not reset the count, so a Block made earlier still needs its Unblock,
    // which must work on the emptied list.
    EXPECT_EQ(list.GetBlockCount(), 1);
    list.Unblock();
    EXPECT_EQ(list.GetBlockCount(), 0);
    EXPECT_EQ(s.Fire(), 0);
}

TEST(SignalConnectionList, SkipsConnectionsWhoseSignalIsGoneAndEndsTheRestOnDestruction) {
    Signals kept;
    // Created with new so that the test can end the list while the kept signal is still alive.
    ZTSignalConnectionList* list = new ZTSignalConnectionList;
    {
        Signals gone;
        list->Add(gone.Connect());
    }
    list->Add(kept.Connect());
    // The first connection's signal no longer exists, and blocking has to pass over it and still
    // reach the second.
    list->Block();
    EXPECT_EQ(kept.Fire(), 0);
    list->Unblock();
    delete list;
    // The connection was unblocked before the delete, so the 0 comes from the destructor
    // disconnecting it.
    EXPECT_EQ(kept.Fire(), 0);
}

// The 32-bit integer, string and list accessors of a view's store as one table: exact types (int against
// unsigned), the OrZero reader against the plain one, a shared list seen after an append, a copied string
// not, a value of another type replaced, erasing, and an empty view that nothing reaches. The view's own
// hooks see every store.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewProperties.h"

using namespace Zantor;
using namespace viewtest;

namespace {

// The table stores its various types under this one key, so a later store has to replace the
// earlier value together with its type.
constexpr uint32_t kKey = 0x7201;

// Counts the stores and erasures that reach the view's own operations.
class HookedView : public ZTView {
public:
    // Returns the derived type, so a test can read the counters without a cast. Completion comes
    // after make_shared because it needs the owning pointer.
    static std::shared_ptr<HookedView> Create() {
        auto view = std::make_shared<HookedView>();
        ZTView::CompleteCreation(view);
        return view;
    }
    // Counts and then forwards to the base class, which does the real storing. Without the
    // forward, the readers in the table test would find nothing.
    void SetPropertyValue(uint32_t id, std::any& value) override {
        ++stores;
        ZTView::SetPropertyValue(id, value);
    }
    void ErasePropertyValue(uint32_t id) override {
        ++erasures;
        ZTView::ErasePropertyValue(id);
    }
    int stores = 0;
    int erasures = 0;
};

// Starts the output at 77 so that the text tells three results apart: a value found, an output
// left alone ("absent 77") and an output cleared ("absent 0"). Returning text lets readers of
// different types share one column of the table.
std::string ReadUInt(const std::shared_ptr<ZTView>& view) {
    uint32_t out = 77;
    const bool found = GetViewUInt(view, kKey, out);
    return (found ? "found " : "absent ") + std::to_string(out);
}
// Differs from the plain reader when the value is missing or of another type: the output becomes
// 0. The start value of 77 is what makes this clearing visible.
std::string ReadUIntOrZero(const std::shared_ptr<ZTView>& view) {
    uint32_t out = 77;
    const bool found = GetViewUIntOrZero(view, kKey, out);
    return (found ? "found " : "absent ") + std::to_string(out);
}
std::string ReadInt(const std::shared_ptr<ZTView>& view) {
    int32_t out = -77;
    const bool found = GetViewInt(view, kKey, out);
    return (found ? "found " : "absent ") + std::to_string(out);
}
std::string ReadString(const std::shared_ptr<ZTView>& view) {
    ZTString out("keep");
    const bool found = GetViewString(view, kKey, out);
    // Narrows UTF-16 units to char one by one. That is enough for the plain ASCII texts used in
    // the table, but it would garble other characters.
    std::string text(out.GetView().begin(), out.GetView().end());
    return (found ? "found " : "absent ") + text;
}

class ViewTypedAccessors : public ViewTest {};

TEST_F(ViewTypedAccessors, EachReaderFindsOnlyItsOwnType) {
    // Both functions of a row run twice, first on a real view and then on an empty pointer.
    // Anything added to the table must therefore accept an empty pointer without throwing.
    struct Row {
        const char* what;
        std::function<void(const std::shared_ptr<ZTView>&)> store;
        std::function<std::string(const std::shared_ptr<ZTView>&)> read;
        std::string expected;
    };
    const auto uintValue = [](const std::shared_ptr<ZTView>& v) { SetViewUIntValue(v, kKey, 5); };
    // The largest 32-bit value shows that the reader keeps the full unsigned range: it must come
    // back as 4294967295, where a path through a signed type would print -1.
    const auto uintProperty = [](const std::shared_ptr<ZTView>& v) { SetViewUInt(v, kKey, 0xFFFFFFFFu); };
    const auto intValue = [](const std::shared_ptr<ZTView>& v) { SetViewInt(v, kKey, -3); };
    const auto text = [](const std::shared_ptr<ZTView>& v) { SetViewString(v, kKey, ZTString("t")); };
    const auto nothing = [](const std::shared_ptr<ZTView>&) {};
    const std::vector<Row> rows = {
        {"unsigned, unsigned reader", uintValue, ReadUInt, "found 5"},
        {"the property member stores the same unsigned", uintProperty, ReadUInt, "found 4294967295"},
        {"unsigned, int reader", uintValue, ReadInt, "absent -77"},
        {"int, int reader", intValue, ReadInt, "found -3"},
        {"int, unsigned reader", intValue, ReadUInt, "absent 77"},
        {"int, OrZero reader", intValue, ReadUIntOrZero, "absent 0"},
        {"nothing, plain reader keeps the output", nothing, ReadUInt, "absent 77"},
        {"nothing, OrZero reader clears it", nothing, ReadUIntOrZero, "absent 0"},
        {"unsigned, OrZero reader", uintValue, ReadUIntOrZero, "found 5"},
        {"a string replaces an unsigned", [&](const std::shared_ptr<ZTView>& v) { uintValue(v); text(v); }, ReadUInt,
         "absent 77"},
        {"an int replaces a string", [&](const std::shared_ptr<ZTView>& v) { text(v); intValue(v); }, ReadString,
         "absent keep"},
        {"erased", [&](const std::shared_ptr<ZTView>& v) { uintValue(v); EraseViewValue(v, kKey); }, ReadUIntOrZero,
         "absent 0"},
        {"string", text, ReadString, "found t"},
    };
    for (const Row& row : rows) {
        // A new view for each row, as all rows use the same key and a value left by the previous
        // row would turn an "absent" into a "found".
        auto view = HookedView::Create();
        row.store(view);
        EXPECT_EQ(row.read(view), row.expected) << row.what;
        // The same through an empty pointer: no store, the output untouched, also by the OrZero reader.
        const std::shared_ptr<ZTView> none;
        row.store(none);
        std::string untouched = row.read(none);
        EXPECT_EQ(untouched.substr(0, 7), "absent ") << row.what;
        EXPECT_TRUE(untouched == "absent 77" || untouched == "absent -77" || untouched == "absent keep") << row.what;
    }
}

TEST_F(ViewTypedAccessors, EveryStoreAndErasureGoesThroughTheViewsHooks) {
    auto view = HookedView::Create();
    EXPECT_TRUE(SetViewUIntValue(view, kKey, 1));
    EXPECT_TRUE(SetViewUInt(view, kKey, 2));
    EXPECT_TRUE(SetViewInt(view, kKey, 3));
    EXPECT_TRUE(SetViewString(view, kKey, ZTString("s")));
    EXPECT_TRUE(EraseViewValue(view, kKey));
    // Four successful stores of three types and one erasure must give exactly these counts. A
    // helper that wrote to the vault directly would still return true but would be missing here.
    EXPECT_EQ(view->stores, 4);
    EXPECT_EQ(view->erasures, 1);
    const std::shared_ptr<ZTView> none;
    EXPECT_FALSE(SetViewUIntValue(none, kKey, 1));
    EXPECT_FALSE(SetViewInt(none, kKey, 1));
    EXPECT_FALSE(EraseViewValue(none, kKey));
}

TEST_F(ViewTypedAccessors, AListIsSharedWithTheStoreAndAStringIsCopied) {
    auto view = ZTView::Create();
    auto list = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    // The store keeps a pointer to this list, not a copy of its elements. An append through the
    // first pointer read is therefore visible through the second, with no further store, and so
    // does not pass the view's hooks.
    SetViewStringList(view, kKey, list);
    ZTStringListPtr read;
    ASSERT_TRUE(GetViewStringList(view, kKey, read));
    read->push_back(std::make_shared<ZTString>("added"));
    ZTStringListPtr again;
    ASSERT_TRUE(GetViewStringList(view, kKey, again));
    ASSERT_EQ(again->size(), 1u) << "the appended element is seen at the next read";
    EXPECT_EQ(again->at(0)->GetView(), u"added");

    SetViewString(view, kKey + 1, ZTString("stored"));
    ZTString copy;
    ASSERT_TRUE(GetViewString(view, kKey + 1, copy));
    // Changes just the caller's copy. To change a stored string, it has to be stored again.
    copy.Append(ZTString(" changed"));
    ZTString stored;
    ASSERT_TRUE(GetViewString(view, kKey + 1, stored));
    EXPECT_EQ(stored.GetView(), u"stored");
}

TEST_F(ViewTypedAccessors, ThePropertyMembersRefuseAnEmptyPointer) {
    for (int member = 0; member < 2; ++member) {
        try {
            // These members throw code 2 for an empty pointer, while the free functions used above
            // return false. ADD_FAILURE does not leave the test, so the second member is still
            // tried if the first one fails.
            if (member == 0) ZTView::SetUIntProperty(nullptr, kKey, 1);
            else ZTView::SetIntProperty(nullptr, kKey, 1);
            ADD_FAILURE() << "no exception from member " << member;
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 2) << member;
        }
    }
}

} // namespace

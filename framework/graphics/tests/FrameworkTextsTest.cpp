// The framework text table filled from the framework's package as the build writes it, per language.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"

using namespace Zantor;

namespace {

// The resource code reads this through the callback, so a test switches language by assigning it.
// The value outlives a test, which is why a test that depends on it sets it first.
int32_t g_language = 3;
int32_t Language() { return g_language; }

// Leaves the resource manager and the text table to each test, because one of them needs the
// manager to be absent. TearDown destroys both regardless, so it also runs when a test has already
// destroyed the table or never made a manager. The registry goes last, after the table whose
// entries are found by its identifiers.
class FrameworkTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        SetResourceLanguage(&Language);
    }
    void TearDown() override {
        DestroyFrameworkTexts();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        ZTIdentifierRegistry::Destroy();
    }
    static std::u16string Text(uint32_t id) {
        ZTString s;
        EXPECT_TRUE(GetFrameworkText(id, s)) << id;
        return std::u16string(s.GetView());
    }
};

// Returns 0 when nothing was thrown, so a test can ask for any failure at all with "not 0".
int Code(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return 0;
}

// The order must match the columns of the expected texts below: entry i is compared with text i,
// so FrameworkTextId4 is "OK".
const ZTIdentifier* const kIds[] = {&FrameworkTextId1, &FrameworkTextId2,  &FrameworkTextId3,  &FrameworkTextId4,
                                    &FrameworkTextId5, &FrameworkTextId6,  &FrameworkTextId7,  &FrameworkTextId8,
                                    &FrameworkTextId9, &FrameworkTextId10, &FrameworkTextId11, &FrameworkTextId12};

} // namespace

TEST_F(FrameworkTexts, TwelveTextsInEachInterfaceLanguage) {
    struct Case {
        int32_t language;
        const char16_t* texts[12];
    };
    const Case cases[] = {
        {3, {u"Minimize", u"Maximize", u"Close", u"OK", u"Cancel", u"Yes", u"No", u"Save", u"Don't Save",
             u"Restore Down", u"Help", u"Don't show this message again"}},
        {2, {u"最小化", u"最大化", u"閉じる", u"OK", u"キャンセル", u"はい", u"いいえ", u"保存", u"保存しない",
             u"元に戻す (縮小)", u"ヘルプ", u"今後このメッセージを表示しない"}},
    };
    for (const Case& c : cases) {
        g_language = c.language;
        // Both are rebuilt for each language. The table has to be destroyed first, because
        // creating it over an existing one keeps the old texts, and the second round would then
        // still find the first language.
        DestroyResourceManager();
        ZTResourceManager::Create();
        DestroyFrameworkTexts();
        CreateFrameworkTexts();
        for (int i = 0; i < 12; ++i) EXPECT_EQ(Text(kIds[i]->Get()), c.texts[i]) << c.language << " " << i;
    }
    // Every entry has an id of its own, apart from the application name's.
    for (int i = 0; i < 12; ++i) {
        EXPECT_NE(kIds[i]->Get(), ApplicationNameTextId.Get());
        for (int j = i + 1; j < 12; ++j) EXPECT_NE(kIds[i]->Get(), kIds[j]->Get());
    }
}

TEST_F(FrameworkTexts, LifeCycle) {
    // Starts out filled so that the failed lookup further down can be seen to empty it.
    ZTString out(std::u16string_view(u"left over"));
    EXPECT_EQ(Code([&] { GetFrameworkText(ApplicationNameTextId, out); }), 1);
    EXPECT_EQ(Code([] { SetFrameworkText(ApplicationNameTextId, ZTString("x")); }), 1);

    g_language = 3;
    ZTResourceManager::Create();
    CreateFrameworkTexts();
    // The application name is not among the texts loaded from the package, so it is absent until
    // the program sets it; absence is reported as false, not as an exception.
    EXPECT_FALSE(GetFrameworkText(ApplicationNameTextId, out));
    EXPECT_EQ(out.GetLength(), 0);
    SetFrameworkText(ApplicationNameTextId, ZTString("First"));
    SetFrameworkText(ApplicationNameTextId, ZTString("Second"));
    EXPECT_EQ(Text(ApplicationNameTextId), u"Second");
    // A second creation keeps the table as it is.
    SetFrameworkText(FrameworkTextId4, ZTString("Fine"));
    CreateFrameworkTexts();
    EXPECT_EQ(Text(ApplicationNameTextId), u"Second");
    EXPECT_EQ(Text(FrameworkTextId4), u"Fine");

    DestroyFrameworkTexts();
    EXPECT_EQ(Code([&] { GetFrameworkText(ApplicationNameTextId, out); }), 1);
}

// A failed load throws but leaves a usable table behind. The lookup below answers false and not
// code 1, which shows the table exists, and texts can still be set by hand.
TEST_F(FrameworkTexts, WithoutThePackageTheTableStaysMadeAndEmpty) {
    // No resource manager: the first text cannot be read.
    EXPECT_NE(Code([] { CreateFrameworkTexts(); }), 0);
    ZTString out;
    EXPECT_FALSE(GetFrameworkText(FrameworkTextId1, out));
    SetFrameworkText(ApplicationNameTextId, ZTString("Hub"));
    EXPECT_EQ(Text(ApplicationNameTextId), u"Hub");
}

// The framework's package as the build writes it into the program folder, read back at run time.
#include <gtest/gtest.h>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"

using namespace Zantor;

namespace {

// The language callback takes no arguments, so the tests pass their choice to it through this
// variable.
int32_t g_language = 3;
int32_t Language() { return g_language; }

class FrameworkPackage : public ::testing::Test {
protected:
    void SetUp() override { SetResourceLanguage(&Language); }
    // The manager and the callback are global; both are reset so later tests don't inherit this
    // fixture's language.
    void TearDown() override {
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
    }
    // A fresh global manager, so that the package is looked up again for the language.
    std::shared_ptr<ZTResource> Open(int32_t language) {
        // The language must be set before the package is requested, because the lookup chooses the
        // folder by it.
        g_language = language;
        DestroyResourceManager();
        ZTResourceManager::Create();
        return GetFrameworkResource();
    }
    static std::u16string Text(uint32_t id, const std::shared_ptr<ZTResource>& package) {
        ZTString s;
        GetResourceString(s, id, package);
        return std::u16string(s.GetView());
    }
    static std::u16string Tail(const ZTString& path) {
        const std::u16string p(path.GetView());
        return p.substr(p.rfind(u"\\resource\\"));
    }
};

// The order follows the text ids from 0x60001 on, so entry 4, "Cancel", is id 0x60005. The
// Japanese list must keep the same order and length.
const char16_t* const kEnglish[] = {u"Minimize", u"Maximize", u"Close", u"OK", u"Cancel", u"Yes", u"No", u"Save",
                                    u"Don't Save", u"Restore Down", u"Help", u"Don't show this message again"};
const char16_t* const kJapanese[] = {u"最小化", u"最大化", u"閉じる", u"OK", u"キャンセル", u"はい", u"いいえ",
                                     u"保存", u"保存しない", u"元に戻す (縮小)", u"ヘルプ",
                                     u"今後このメッセージを表示しない"};

} // namespace

TEST_F(FrameworkPackage, EnglishTexts) {
    auto package = Open(3);
    EXPECT_EQ(Tail(package->GetPath()), u"\\resource\\english\\4464E9FC-976C-43FD-92F4-E5853D309A80");
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(Text(0x60001 + i, package), kEnglish[i]) << i;
    EXPECT_EQ(Text(0x60101, package), u"Zantor");
}

TEST_F(FrameworkPackage, JapaneseTexts) {
    auto package = Open(2);
    EXPECT_EQ(Tail(package->GetPath()), u"\\resource\\japanese\\4464E9FC-976C-43FD-92F4-E5853D309A80");
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(Text(0x60001 + i, package), kJapanese[i]) << i;
}

TEST_F(FrameworkPackage, OtherLanguagesFallBackToOther) {
    for (int32_t language : {1, 6, 9}) {
        auto package = Open(language);
        EXPECT_EQ(Tail(package->GetPath()), u"\\resource\\other\\4464E9FC-976C-43FD-92F4-E5853D309A80");
        EXPECT_EQ(Text(0x60005, package), u"Cancel");
    }
}

TEST_F(FrameworkPackage, UnknownIdsFail) {
    auto package = Open(3);
    // The first two ids lie directly outside the run of twelve, 0x60001 to 0x6000C; the third is
    // far from it.
    for (uint32_t id : {0x60000u, 0x6000Du, 0x9FFFFu}) {
        try {
            Text(id, package);
            // Reached only when the lookup didn't throw, which is the failure.
            ADD_FAILURE() << id;
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 2);
        }
    }
}

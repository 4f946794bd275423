// Finding the external e-book previewer via the current user's registry entries, using the stand-in's
// registry in a fresh data root.
#include <gtest/gtest.h>

#include <string>

#include "framework/platform/PreviewerLookupWin.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace previewerlookuptest {

// The two tools keep their folder in different places: the newer one in its key's unnamed default
// value, the older one in a value called InstallDir.
constexpr const char16_t* kNewer = u"Software\\Amazon\\Kindle Previewer 3";
constexpr const char16_t* kOlder = u"Software\\Amazon\\KindlePreviewer";

// Stores raw bytes as the value; a text gets its terminating zero unless told not to.
void Store(const char16_t* key, const char16_t* value, const std::u16string& text, bool terminated = true) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    // The size is in bytes, at two per unit: C:\Old with its terminator is (6 + 1) * 2 = 14.
    const DWORD bytes = DWORD((text.size() + (terminated ? 1 : 0)) * sizeof(char16_t));
    ASSERT_EQ(RegSetValueExW(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes), ERROR_SUCCESS);
    RegCloseKey(k);
}

bool KeyExists(const char16_t* key) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

std::u16string Found() {
    // Starts with text in the string, so an empty answer proves that the lookup cleared it.
    ZTString path("stale");
    FindKindlePreviewerPath(path);
    return std::u16string(path.GetView());
}

} // namespace previewerlookuptest

using namespace previewerlookuptest;

TEST(PreviewerLookupTest, NeitherInstalledGivesEmptyAndLeavesBothKeysEmpty) {
    EXPECT_EQ(Found(), u"");
    // The test stored nothing, so the keys can exist only because the lookup creates them when it
    // reads.
    EXPECT_TRUE(KeyExists(kNewer));
    EXPECT_TRUE(KeyExists(kOlder));
    ZTString path("x");
    EXPECT_FALSE(FindKindlePreviewer3Path(path));
    EXPECT_EQ(path.GetLength(), 0u);
    EXPECT_FALSE(FindKindlePreviewerLegacyPath(path));
}

TEST(PreviewerLookupTest, TheNewerVersionWinsOverTheOlderTool) {
    Store(kNewer, nullptr, u"C:\\Programs\\Previewer 3");
    Store(kOlder, u"InstallDir", u"C:\\Old\\Previewer");
    EXPECT_EQ(Found(), u"C:\\Programs\\Previewer 3\\Kindle Previewer 3.exe");
}

TEST(PreviewerLookupTest, TheOlderToolNeedsItsInstallFolderValue) {
    Store(kOlder, u"Other", u"C:\\Old");
    EXPECT_EQ(Found(), u"") << "a key without the value is not found";
    // The key is still there from the first Store, so only the missing value is added.
    Store(kOlder, u"InstallDir", u"C:\\Old\\Previewer\\");
    EXPECT_EQ(Found(), u"C:\\Old\\Previewer\\KindlePreviewer.exe") << "no doubled backslash";
}

TEST(PreviewerLookupTest, AnUnterminatedValueIsReadToItsEndAndNoFurther) {
    Store(kNewer, nullptr, u"C:\\Tools\\Prev", false);
    EXPECT_EQ(Found(), u"C:\\Tools\\Prev\\Kindle Previewer 3.exe");
    // A zero unit inside the value ends the folder there.
    Store(kNewer, nullptr, std::u16string(u"C:\\A\0junk", 9));
    // The nine units are C:\A, the zero and junk; without the explicit length the string would be
    // built only up to the zero.
    EXPECT_EQ(Found(), u"C:\\A\\Kindle Previewer 3.exe");
}

// The colour dialog's four choices written through a preference store and read back from the file by the
// sqlite3 tool, then read again through a new store.
#include <gtest/gtest.h>

#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTPreferenceIntegerSettings.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "framework/ui/color/ZTColorPickerDialogBoxImpl.h"
#include "testkit/SqliteTool.h"

using namespace Zantor;
using namespace settingstest;

namespace {

class PreferenceIntegerSettingsTest : public ::testing::Test {
protected:
    // The path as the sqlite3 tool sees it; the tests open the same file through InRoot.
    std::string HostFile() const { return testkit::CurrentPrefix() + "/Config.sqlite"; }
    WithDatabaseSources sources_;
};

} // namespace

TEST_F(PreferenceIntegerSettingsTest, TheDialogsChoicesReachTheFileAndComeBack) {
    {
        // The block ends this store's life before the tool reads the file.
        ZTPreferenceIntegerSettings settings(OpenPreference(InRoot("Config.sqlite")));
        const auto none = ZTColorPickerDialogBoxImpl::LoadSettings(settings);
        EXPECT_EQ(none.samplerType, 0) << "a store without the category reads 0";
        EXPECT_EQ(none.radioButton, 0);
        // The order is samplerType, hueWheel, colorSet, radioButton. Four different values make a
        // swapped pair visible.
        ZTColorPickerDialogBoxImpl::SaveSettings(settings, {3, 1, 2, 5});
    }
    // The typeof column shows that the number is stored as an integer, since the text '3' would
    // print the same.
    EXPECT_EQ(testkit::Sqlite3(HostFile(), ".mode list\nSELECT samplertype, huewheel, colorset, radiobutton, "
                                           "typeof(samplertype) FROM colorpickerdialogbox;"),
              "3|1|2|5|integer\n");
    ZTPreferenceIntegerSettings again(OpenPreference(InRoot("Config.sqlite")));
    const auto read = ZTColorPickerDialogBoxImpl::LoadSettings(again);
    EXPECT_EQ(read.samplerType, 3);
    EXPECT_EQ(read.hueWheel, 1);
    EXPECT_EQ(read.colorSet, 2);
    EXPECT_EQ(read.radioButton, 5);
    // A starting value no setting uses shows that a missing key leaves the output alone.
    int64_t v = 77;
    EXPECT_FALSE(again.GetInteger(ZTString("colorpickerdialogbox"), ZTString("missing"), v));
    EXPECT_EQ(v, 77);
    // Settings without a store answer false to reads and writes alike, and do not throw.
    ZTPreferenceIntegerSettings empty(nullptr);
    EXPECT_FALSE(empty.GetInteger(ZTString("a"), ZTString("b"), v));
    EXPECT_FALSE(empty.SetInteger(ZTString("a"), ZTString("b"), 1));
}

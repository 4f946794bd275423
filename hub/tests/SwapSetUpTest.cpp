// The swap set-up of start-up: the swap file in the configured volume, the renderer's core count, and a
// volume that cannot hold one refused with the module's message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/document/render/ZTRendererSettings.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"
#include "hub/tests/HubTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

// The swap segment files below a host folder.
int SegmentsBelow(const std::string& folder) {
    int count = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename().string().rfind("SWP_", 0) == 0) ++count;
    return count;
}

class SwapSetUp : public hubtest::HubServices {
protected:
    void SetUp() override {
        HubServices::SetUp();
        // An image of an earlier test made the process-wide swap memory, which an earlier set-up may have
        // given a swap file: each test sets up one of its own (live blocks keep their own owner).
        for (int i = 0; i < 64 && GetSwapMemory(); ++i) {
            TerminateSwapMemory();
            ++earlierHolds;
        }
        ASSERT_FALSE(GetSwapMemory()) << "the swap memory is held without a matching initialisation";
        ZTString common;
        GetSpecialFolderPath(common, kSpecialFolderCommonAppData);
        AppendPath(common, ZTString("VANDREL\\Quilvane\\InstallPath"));
        CreateFolderTree(common);
        CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
        RegisterDatabaseSources();
        CreatePreferenceManager();
        BuildUserFolderTree();
        if (const char* display = std::getenv("DISPLAY")) savedDisplay = display;
        // Without a display the refusal is said on stderr, never in an alert nobody answers.
        unsetenv("DISPLAY");
    }
    void TearDown() override {
        if (!savedDisplay.empty()) setenv("DISPLAY", savedDisplay.c_str(), 1);
        TerminateSwapMemory();
        for (int i = 0; i < earlierHolds; ++i) InitializeSwapMemory();
        DestroyAppRegistry();
        DestroyPreferenceManager();
        ReleaseDatabaseRegistries();
        HubServices::TearDown();
    }
    static void SetVolume(const ZTString& path) {
        auto store = OpenManagedPreferenceAt(PreferenceFolderId, ZTString("Config.sqlite"));
        ASSERT_TRUE(store);
        store->SetValue(ZTString("Performance"), ZTString("SwapfileVolume"), ZTDBVariant(path));
    }
    std::string savedDisplay;
    int earlierHolds = 0;
};

TEST_F(SwapSetUp, TheConfiguredVolumeHoldsTheSwapFileAndTheRendererTakesTheProcessorCount) {
    ZTString volume;
    GetSpecialFolderPath(volume, kSpecialFolderDocuments);
    AppendPath(volume, ZTString("swapvolume"));
    CreateFolderTree(volume);
    SetVolume(volume);
    ASSERT_TRUE(InitializeSwapMemory());
    SetRendererCoreCount(1);
    EXPECT_TRUE(SetUpSwapMemory());
    EXPECT_EQ(SegmentsBelow(settingstest::Host(volume)), 1);
    EXPECT_EQ(GetRendererCoreCount(), std::max(1, int(std::thread::hardware_concurrency())));
}

TEST_F(SwapSetUp, AVolumeThatCannotHoldASwapFileIsRefusedWithTheModulesMessage) {
    // An existing file is taken as the volume (it exists), and no swap folder can be made in it.
    ZTString file;
    GetSpecialFolderPath(file, kSpecialFolderDocuments);
    CreateFolderTree(file);
    AppendPath(file, ZTString("not-a-folder"));
    settingstest::WriteHostFile(settingstest::Host(file), "x");
    SetVolume(file);
    ASSERT_TRUE(InitializeSwapMemory());
    SetRendererCoreCount(1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SetUpSwapMemory());
    const std::string said = testing::internal::GetCapturedStderr();
    ZTString message;
    GetResourceString(message, 0x150001, GetHubModule());
    EXPECT_NE(said.find(settingstest::Narrow(message)), std::string::npos) << said;
    EXPECT_EQ(GetRendererCoreCount(), 1);
}

} // namespace

// Named notifications from another process of the family: the running hub leaves one marker however
// many messages came (the activation that replays it is the application's own state change).
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <string>
#include <thread>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "hub/tests/HubProcess.h"
#include "testkit/TempPrefix.h"

namespace {

using hubtest::HubProcess;

// The paths under the data root of the files with that name (links not followed).
void FindFiles(const std::string& dir, const std::string& name, std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        const std::string path = dir + "/" + entry;
        if (e->d_type == DT_DIR) FindFiles(path, name, out);
        else if (entry == name && e->d_type == DT_REG) out.push_back(path);
    }
    closedir(d);
}

std::vector<std::string> Markers(const std::string& name) {
    std::vector<std::string> out;
    FindFiles(testkit::CurrentPrefix() + "/drive_c", name, out);
    return out;
}

TEST(HubNotifications, ThreeMessagesLeaveOneMarker) {
    HubProcess hub({}, {"DISPLAY="});
    HWND window = hub.WaitForWindow();
    ASSERT_NE(window, nullptr) << hub.Stderr() << hub.DescribeWindows();
    // This process joins the family as another application and sends.
    Zantor::ZTIdentifierRegistry::Create();
    Zantor::ForgetInterProcessFolderForTests();
    Zantor::PrepareInterProcessFolder(Zantor::ZTString("QuilvaneFamily"));
    // The shared folder lies under this test's data root, which later tests do not share.
    struct ForgetFolder {
        ~ForgetFolder() { Zantor::ForgetInterProcessFolderForTests(); }
    } forgetFolder;
    Zantor::CreateProcessWindowRegistry(Zantor::ZTString("{0B7C2E90-5D41-4F3A-9C68-21E4A7B5D013}"));
    // The hub registers its window for family messages a little after its window is listed, and consumes
    // every marker on its first activation, which can come seconds late under load. A probe of another
    // kind is sent until its marker appears; if it is gone after the messages under test, that activation
    // came between and took their markers too, and the round is sent again.
    size_t materialMarkers = 0;
    bool strangerMarker = false;
    bool clean = false;
    for (int round = 0; round < 5 && !clean; ++round) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Markers("RDRefreshDocument").empty() && std::chrono::steady_clock::now() < deadline) {
            Zantor::SendToFamilyWindows(Zantor::ZTString("RefreshDocumentMessage"));
            if (Markers("RDRefreshDocument").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_FALSE(Markers("RDRefreshDocument").empty()) << "the hub never took a family message" << hub.Stderr();
        for (int i = 0; i < 3; ++i) Zantor::SendToFamilyWindows(Zantor::ZTString("RefreshMaterialMessage"));
        Zantor::SendToFamilyWindows(Zantor::ZTString("NotAFamilyMessage"));
        // Delivery is synchronous: the hub made its marker before the send returned.
        materialMarkers = Markers("RDRefreshMaterial").size();
        strangerMarker = !Markers("RDNotAFamilyMessage").empty();
        // A consumption between the sends takes the material marker as well: that round is sent again.
        clean = !Markers("RDRefreshDocument").empty() && materialMarkers != 0;
    }
    ASSERT_TRUE(clean) << "every round met a consumption of the markers";
    EXPECT_EQ(materialMarkers, 1u);
    EXPECT_FALSE(strangerMarker);

    Zantor::DestroyProcessWindowRegistry();
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
}

} // namespace

#pragma once
// The set-up of the tag views' tests: controls under a recording root, with the platform's services, the
// framework's package (pictures and cursors) and the cursor table.
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/tests/ControlsTestKit.h"

namespace tagviewtest {

using namespace Zantor;

class TagViewTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        InstallPlatformServices();
        ControlTest::SetUp();
        SetResourceLanguage([]() -> int32_t { return 3; });
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        CreateCursorTable();
    }
    void TearDown() override {
        DestroyCursorTable();
        DestroyResourceManager();
        SetResourceImageServices(SResourceImageServices{});
        SetResourceLanguage(nullptr);
        ControlTest::TearDown();
    }
};

inline std::string Text(const SRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

} // namespace tagviewtest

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

// Records the tag views' own fills and triangles with their colours.
class TagContext : public controltest::ControlContext {
public:
    void FillRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t radius, const ZTRGBColor& c,
                       const ZTChannel& a) override {
        Line("RoundFill", {l, t, r, b, radius}, {c}, a);
    }
    void FillTriangleDown(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Down", {l, t, r, b}, {c}, a);
    }
    void FillTriangleRight(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c,
                           const ZTChannel& a) override {
        Line("Right", {l, t, r, b}, {c}, a);
    }
};

inline std::string Text(const SRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

} // namespace tagviewtest

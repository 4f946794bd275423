#include <gtest/gtest.h>

#include <sys/stat.h>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/platform/ApplicationMenusWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using fixture::Bytes;

namespace {

int32_t English() { return 3; }

std::string Plain(const ZTString& s) {
    std::string out;
    for (char16_t c : s.GetView()) out += c < 0x80 ? char(c) : '?';
    return out;
}

struct Handed {
    std::shared_ptr<ZTMenu> application;
    std::shared_ptr<ZTMenu> second;
    int calls = 0;
};
Handed g_handed;

Bytes Item(uint32_t id, uint32_t caption, std::vector<fixture::Field> more = {}) {
    using namespace fixture;
    std::vector<Field> f{Empty(), UInt32(id), UInt32(caption), Empty(), Empty(), UInt32(1)};
    for (auto& m : more) f.push_back(m);
    return Record("ZTMenuItem", f);
}

Bytes Menu(const std::vector<Bytes>& items) {
    using namespace fixture;
    return Record("ZTMenu", {Empty(), Int32(int32_t(items.size())), Nested(List(items))});
}

Bytes WithSubmenu(uint32_t id, const std::vector<Bytes>& items) {
    using namespace fixture;
    return Item(id, 0, {Empty(), Empty(), Empty(), Nested(Menu(items))});
}

class ApplicationMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        InstallResourceServices();
        InstallResourceMenuReaders();
        SetResourceLanguage(&English);
        SetWindowMenusHook([](const std::shared_ptr<ZTMenu>& a, const std::shared_ptr<ZTMenu>& b) {
            g_handed.application = a;
            g_handed.second = b;
            ++g_handed.calls;
        });
        g_handed = Handed{};
        using namespace fixture;
        Package p;
        p.Add(0x10001, 1, StringItem("About"));
        p.Add(0x10002, 1, StringItem("Preferences"));
        p.Add(0x10003, 1, StringItem("Quit"));
        p.Add(0x10004, 1, StringItem("Window"));
        // The main menu: an application submenu (two groups by role) and a window submenu.
        p.Add(0x30001, 2,
              Menu({WithSubmenu(100, {Item(1, 0x10001)}), WithSubmenu(200, {Item(2, 0x10002), Item(3, 0x10003)}),
                    WithSubmenu(300, {}), WithSubmenu(400, {Item(4, 0x10004)})}));
        const std::string root = testkit::CurrentPrefix() + "/res";
        mkdir(root.c_str(), 0755);
        mkdir((root + "/english").c_str(), 0755);
        fixture::WriteFile(root + "/english/MENUS", p.Build());
        manager_ = std::make_unique<ZTResourceManager>(ZTString(std::u16string_view(w32c::ToWindowsPath(root))));
        package_ = manager_->OpenPackage(ZTString("MENUS"));
    }
    void TearDown() override {
        SetWindowMenusHook(nullptr);
        SetResourceLanguage(nullptr);
        g_handed = Handed{};
    }

    std::unique_ptr<ZTResourceManager> manager_;
    std::shared_ptr<ZTResource> package_;
};

TEST_F(ApplicationMenusTest, ApplicationMenuGathersTheRoleSubmenusOfAResourceMenu) {
    std::shared_ptr<ZTMenu> menu;
    GetResourceMenu(menu, 0x30001, package_);
    auto main = std::make_shared<ZTMainMenu>();
    main->SetMenu(menu);
    main->SetRoleItem(4, 400);  // set first, gathered in role order
    main->SetRoleItem(1, 100);
    main->SetRoleItem(2, 200);
    main->SetRoleItem(3, 300);   // an empty group adds nothing
    main->SetRoleItem(12, 200);  // beyond role 9: not gathered
    Legacy::SPlatformApplication record;
    Legacy::SetApplicationMenus(&record, main);
    ASSERT_NE(record.applicationMenu, nullptr);
    std::vector<std::string> captions;
    for (const auto& item : record.applicationMenu->GetItems())
        captions.push_back(item->GetSeparator() ? "-" : Plain(item->GetCaption()));
    EXPECT_EQ(captions, (std::vector<std::string>{"About", "-", "Preferences", "Quit", "-", "Window"}));
    // Items are the main menu's own, shared.
    EXPECT_EQ(record.applicationMenu->GetItem(0), menu->GetItem(0)->GetSubmenu()->GetItem(0));
    EXPECT_EQ(g_handed.calls, 1);
    EXPECT_EQ(g_handed.application, record.applicationMenu);
    EXPECT_EQ(g_handed.second, nullptr);

    auto second = std::make_shared<ZTMenu>();
    Legacy::SetSecondaryMenu(&record, second);
    EXPECT_EQ(record.secondMenu, second);
    EXPECT_EQ(g_handed.calls, 2);
    EXPECT_EQ(g_handed.application, record.applicationMenu);
    EXPECT_EQ(g_handed.second, second);

    Legacy::SetApplicationMenus(&record, nullptr);
    EXPECT_EQ(record.applicationMenu, nullptr);
    EXPECT_EQ(g_handed.calls, 3);
    EXPECT_EQ(g_handed.application, nullptr);
    EXPECT_EQ(g_handed.second, second);
}

} // namespace

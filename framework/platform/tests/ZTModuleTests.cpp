// The module object over run-time libraries, checked against the dynamic loader itself.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/platform/CompositionWin.h"
#include "framework/platform/ZTModule.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

std::u16string ProgramFolderWindows() {
    WCHAR self[1024] = {};
    const DWORD n = GetModuleFileNameW(nullptr, self, 1024);
    std::u16string path(self, n);
    return path.substr(0, path.rfind(u'\\') + 1);
}

// Whether the loader has the test library mapped, asked without loading it.
bool PluginMapped() {
    void* handle = dlopen((w32c::ProgramFolder() + "/QvTestPlugin.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

int CodeOfMaking(const std::u16string& path) {
    try {
        ZTModule module{ZTString(path)};
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return 0;
}

} // namespace

TEST(ZTModule, LoadsWhileItLivesAndFindsExportsByName) {
    ASSERT_FALSE(PluginMapped());
    const ZTString path(ProgramFolderWindows() + u"QvTestPlugin.dll");
    {
        auto module = std::make_shared<ZTModule>(path);
        EXPECT_TRUE(PluginMapped());
        EXPECT_EQ(module->GetPath().GetView(), path.GetView());
        auto add = w32c::ProcAs<int (*)(int, int)>(module->FindExport(ZTString("QvPluginAdd")));
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add(40, 2), 42);
        EXPECT_EQ(module->FindExport(ZTString("QvPluginMissing")), nullptr);
        EXPECT_NE(module->FindExport(ZTString(u"QvPlugin\u00E9t\u00E9")), nullptr);
        // A second holder keeps it loaded.
        std::shared_ptr<ZTModule> other = module;
        module.reset();
        EXPECT_TRUE(PluginMapped());
    }
    EXPECT_FALSE(PluginMapped());
}

TEST(ZTModule, UnloadableLibrariesThrowCodeOneAndLeaveNothingLoaded) {
    const std::u16string folder = ProgramFolderWindows();
    for (const std::u16string& path : {folder + u"NoSuchLibrary.dll", std::u16string(u"QvTestPlugin.dll"),
                                       folder + u"..\\QvTestPlugin.dll", std::u16string(u"C:\\QvTestPlugin.dll"),
                                       std::u16string()}) {
        EXPECT_EQ(CodeOfMaking(path), 1) << std::string(path.begin(), path.end());
        EXPECT_FALSE(PluginMapped());
    }
}

// The composition query: a library that cannot load, or one without the entry, answers false without
// throwing, and a failed load is not tried again.
TEST(Composition, WithoutTheLibraryOrItsEntryItIsOff) {
    Legacy::SCompositionQuery missing(ZTString("dwmapi"));
    EXPECT_FALSE(missing.HasTriedLoading());
    EXPECT_FALSE(missing.IsEnabled());
    EXPECT_TRUE(missing.HasTriedLoading());
    EXPECT_FALSE(missing.IsEnabled()) << "the failure is remembered";
    EXPECT_FALSE(missing.IsLoaded());

    // A library of the program folder that loads but has no such entry.
    Legacy::SCompositionQuery noEntry(ZTString(ProgramFolderWindows() + u"QvTestPlugin.dll"));
    EXPECT_FALSE(noEntry.IsEnabled());
    EXPECT_TRUE(noEntry.IsLoaded()) << "it loaded; the entry is what is missing";
    EXPECT_FALSE(Legacy::IsDwmCompositionEnabled());
}

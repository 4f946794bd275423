#pragma once
// The family's application registry of a test: exactly the given applications, each program with its
// version record ("" for none), in the given sort order.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/TempPrefix.h"

namespace hubtest {

inline void RegisterFamilyApps(const std::vector<std::pair<std::string, std::string>>& apps) {
    using namespace Zantor;
    DestroyAppRegistry();
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderCommonAppData);
    AppendPath(folder, ZTString("VANDREL\\Quilvane\\InstallPath"));
    std::filesystem::remove_all(settingstest::Host(folder));
    CreateFolderTree(folder);
    // Version records are found ignoring letter case: the programs of an earlier call go first.
    const std::string programs = testkit::CurrentPrefix() + "/registered_apps";
    std::filesystem::remove_all(programs);
    std::filesystem::create_directories(programs);
    int sort = 0;
    for (const auto& [id, version] : apps) {
        const std::string program = programs + "/" + id;
        settingstest::WriteHostFile(program + ".exe", "");
        if (!version.empty())
            settingstest::WriteHostFile(program + ".version", "ProductName=" + id + "\nProductVersion=" + version + "\n");
        settingstest::WriteHostFile(settingstest::Host(folder) + "/" + id + ".txt",
                                    "\"AppPath\"=\"" + settingstest::Narrow(settingstest::Drive(program + ".exe")) +
                                        "\";\"Sort\"=\"" + std::to_string(++sort) + "\";");
    }
    CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
}

} // namespace hubtest

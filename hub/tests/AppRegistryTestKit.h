#pragma once
// The family's application registry of a test: exactly the given applications, each program with its
// version record ("" for none) and its language ("" for none), in the given sort order.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "testkit/TempPrefix.h"

namespace hubtest {

struct SRegisteredApp {
    std::string id;
    std::string version;
    std::string language;
    // The program's host path; empty: one of the kit's own.
    std::string program;
};

inline void RegisterFamilyAppEntries(const std::vector<SRegisteredApp>& apps) {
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
    for (const auto& app : apps) {
        const std::string program = app.program.empty() ? programs + "/" + app.id + ".exe" : app.program;
        std::filesystem::create_directories(std::filesystem::path(program).parent_path());
        settingstest::WriteHostFile(program, "");
        const std::string record = program.substr(0, program.size() - 4) + ".version";
        std::filesystem::remove(record);
        if (!app.version.empty())
            settingstest::WriteHostFile(record, "ProductName=" + app.id + "\nProductVersion=" + app.version + "\n");
        std::string entry = "\"AppPath\"=\"" + settingstest::Narrow(settingstest::Drive(program)) + "\";\"Sort\"=\"" +
                            std::to_string(++sort) + "\";";
        if (!app.language.empty()) entry += "\"Language\"=\"" + app.language + "\";";
        settingstest::WriteHostFile(settingstest::Host(folder) + "/" + app.id + ".txt", entry);
    }
    CreateAppRegistry(ZTString(".:VANDREL:Quilvane:InstallPath"));
}

inline void RegisterFamilyApps(const std::vector<std::pair<std::string, std::string>>& apps) {
    std::vector<SRegisteredApp> entries;
    for (const auto& [id, version] : apps) entries.push_back({id, version, "", ""});
    RegisterFamilyAppEntries(entries);
}

} // namespace hubtest

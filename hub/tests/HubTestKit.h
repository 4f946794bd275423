#pragma once
// In-process fixture of the hub's services: the identifier registry, the resource manager with the
// hub's package from the program folder (English texts), and the named-string table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempPrefix.h"

namespace hubtest {

inline int32_t EnglishTexts() { return 3; }

// A copied package source's strings file with the given ids set to the given texts: a line that holds
// the id is replaced (the packer refuses an id given twice), a missing one added.
inline void SetSourceStrings(const std::string& file, std::map<uint32_t, std::string> texts) {
    std::ifstream in(file);
    std::string text, line;
    while (std::getline(in, line)) {
        const size_t eq = line.find(" = ");
        uint32_t id = 0;
        if (line.rfind("0x", 0) == 0 && eq != std::string::npos) id = uint32_t(std::stoul(line.substr(2, eq - 2), nullptr, 16));
        const auto given = texts.find(id);
        if (given == texts.end()) {
            text += line + "\n";
            continue;
        }
        text += line.substr(0, eq) + " = " + given->second + "\n";
        texts.erase(given);
    }
    in.close();
    char id[16];
    for (const auto& [k, v] : texts) {
        std::snprintf(id, sizeof id, "0x%X", k);
        text += std::string(id) + " = " + v + "\n";
    }
    std::ofstream(file) << text;
}

// The hub's package packed anew into target's language folders, its software-risk address (whose first
// request tells whether the service is reached) naming the given one; false when it cannot be packed.
inline bool PackHubWithRiskAddress(const std::string& address, const std::string& target) {
    namespace fs = std::filesystem;
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    const char* source = std::getenv("QV_SOURCE_DIR");
    if (!bin || !source) return false;
    const std::string hub = testkit::CurrentPrefix() + "/hub-src";
    fs::copy(std::string(source) + "/resources/hub", hub, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    SetSourceStrings(hub + "/common/strings.txt", {{0x220013, address}});
    return testkit::RunProgram({std::string(bin) + "/respack", hub, target});
}

// The program's packages copied, the framework's and the hub's re-packed to name the loopback service
// (the hub's software-risk list, whose first request tells whether the service is reached); the
// framework's strings given (service addresses) set too.
inline std::string LoopbackPackages(const testkit::LoopbackServer& server,
                                    std::map<uint32_t, std::string> frameworkStrings = {}) {
    namespace fs = std::filesystem;
    const char* bin = std::getenv("QV_TEST_BIN_DIR");
    const char* source = std::getenv("QV_SOURCE_DIR");
    if (!bin || !source) return {};
    const std::string root = testkit::CurrentPrefix(), target = root + "/resource", framework = root + "/fw-src";
    fs::copy(std::string(bin) + "/resource", target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(std::string(source) + "/resources/framework", framework,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    frameworkStrings[0x5A0011] = server.Url("https", "/base/%s.xml");
    frameworkStrings[0x5A0007] = server.Url("https", "/config/%s.xml");
    SetSourceStrings(framework + "/common/strings.txt", frameworkStrings);
    if (!testkit::RunProgram({std::string(bin) + "/respack", framework, target})) return {};
    if (!hubtest::PackHubWithRiskAddress(server.Url("https", "/svc/%s/risks.xml"), target)) return {};
    return target;
}

class HubServices : public ::testing::Test {
protected:
    void SetUp() override {
        Zantor::ZTIdentifierRegistry::Create();
        Zantor::SetResourceLanguage(&EnglishTexts);
        Zantor::InstallResourceServices();
        Zantor::ZTResourceManager::Create();
        Zantor::CreateNamedStrings();
    }
    void TearDown() override {
        Zantor::DestroyResourceManager();
        Zantor::SetResourceLanguage(nullptr);
    }
};

} // namespace hubtest

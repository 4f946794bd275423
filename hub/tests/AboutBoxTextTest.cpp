// The program's packages give the about box its version line: the hub's title, then the two texts its
// module record names for the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/settings/ZTStartupServices.h"
#include "hub/services/RDHubModule.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace aboutboxtexttest {

TEST(AboutBoxText, TheShippedModuleRecordGivesTheVersionLine) {
    ZTIdentifierRegistry::Create();
    SetResourceLanguage(+[]() -> int32_t { return 3; });
    InstallResourceServices();
    ZTResourceManager::Create();
    CreateFrameworkTexts();
    // As start-up does: the record's title becomes the application's.
    ZTModuleInfo info;
    GetResourceModuleInfo(info, GetHubModule());
    ZTString title, text;
    info.GetText0(title);
    SetFrameworkText(ApplicationNameTextId.Get(), title);
    MakeVersionText(text, GetHubModule());
    const std::u16string_view shown = text.GetView();
    EXPECT_EQ(std::string(shown.begin(), shown.end()), "Quilvane\nVersion 2.0.0 (64-bit)");
    DestroyFrameworkTexts();
    DestroyResourceManager();
    SetResourceLanguage(nullptr);
}

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The About box says the third-party licences lie in the application folder: the notices file there holds
// the Debian copyright file of each package whose library a shipped program links, as Debian ships it.
TEST(AboutBoxText, TheProgramFolderHoldsTheNoticesOfTheLinkedLibraries) {
    const char* folder = std::getenv("QV_TEST_BIN_DIR");
    ASSERT_NE(folder, nullptr);
    const std::string notices = ReadWhole(std::string(folder) + "/ThirdPartyNotices.txt");
    ASSERT_FALSE(notices.empty()) << "no notices in the program folder";
    // The program's database, XML, HTTP, TLS, image and compression libraries, the chooser's toolkit, the
    // page engine.
    for (const char* package : {"libsqlite3-0", "libxerces-c3.2", "libcurl4", "libssl3", "libpng16-16", "zlib1g",
                                "libgtk-3-0", "libwebkit2gtk-4.1-0"}) {
        SCOPED_TRACE(package);
        const std::string header = std::string("\nPackage: ") + package + "\n";
        const size_t at = notices.find(header);
        ASSERT_NE(at, std::string::npos) << "no notice for the package";
        const std::string copyright = ReadWhole(std::string("/usr/share/doc/") + package + "/copyright");
        ASSERT_FALSE(copyright.empty());
        const std::string opening = copyright.substr(0, std::min<size_t>(copyright.size(), 200));
        EXPECT_NE(notices.find(opening, at), std::string::npos) << "the notice is not the package's copyright file";
    }
}

} // namespace aboutboxtexttest

// The program's packages give the about box its version line: the hub's title, then the two texts its
// module record names for the box.
#include <gtest/gtest.h>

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

} // namespace aboutboxtexttest

#pragma once
// What an alert box needs in a test, after the window test's own set-up: the framework's package with
// English texts, the application's title, the test face as the interface font and the icon kinds.
#include <cstdint>

#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/ui/tests/TextInputTestKit.h"

namespace alerttest {

inline int32_t EnglishTexts() { return 3; }

inline void SetUpAlertServices() {
    using namespace Zantor;
    SetResourceLanguage(&EnglishTexts);
    InstallResourceServices();
    ZTResourceManager::Create();
    DestroyFrameworkTexts();
    CreateFrameworkTexts();
    SetFrameworkText(ApplicationNameTextId, ZTString("Quilvane"));
    texttest::EnsureTestFace();
    CreateFontManager();
    SetFont(FontIdInterface, texttest::TestFont());
    CreateIconKindTable();
}

inline void TearDownAlertServices() {
    using namespace Zantor;
    DestroyIconKindTable();
    DeleteFontManager();
    DestroyResourceManager();
    SetResourceLanguage(nullptr);
}

} // namespace alerttest

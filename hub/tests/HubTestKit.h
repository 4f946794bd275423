#pragma once
// In-process fixture of the hub's services: the identifier registry, the resource manager with the
// hub's package from the program folder (English texts), and the named-string table.
#include <gtest/gtest.h>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"

namespace hubtest {

inline int32_t EnglishTexts() { return 3; }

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

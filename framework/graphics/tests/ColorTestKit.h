#pragma once
// What the colour tests share: the framework's resources (for the preferred profile names), a registered
// ICC temporary folder, no display profile, and a few helpers over profile paths.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTString.h"
#include "testkit/ColorProfiles.h"
#include "testkit/IccTemporaryFolder.h"

namespace colortest {

inline int32_t English() { return 3; }

inline Zantor::ZTString Z(const std::u16string& s) { return Zantor::ZTString(std::u16string_view(s)); }
inline Zantor::ZTString Profile(const std::string& name) { return Z(testkit::ProfilePath(name)); }
inline std::string U8(const Zantor::ZTString& s) { return w32c::Utf16ToUtf8(s.GetView()); }
inline std::string Name(const Zantor::ZTString& path) {
    const std::string s = U8(path);
    return s.substr(s.find_last_of('\\') + 1);
}

class ColorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Zantor::SetResourceLanguage(&English);
        Zantor::InstallResourceServices();
        Zantor::ZTResourceManager::Create();
        m_iccFolder = testkit::RegisterIccTemporaryFolder();
        testkit::ColorFolder();
    }
    void TearDown() override {
        Zantor::DestroyResourceManager();
        Zantor::SetResourceLanguage(nullptr);
    }

    testkit::ScopedDisplayProfile m_display{u""};
    std::string m_iccFolder;
};

} // namespace colortest

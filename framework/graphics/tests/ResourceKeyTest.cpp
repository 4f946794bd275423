// Resource keys over a hand-written package with an identifier table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/graphics/ZTResourceKey.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;

namespace {

// Installed by SetUp as the language callback. The package is written to the english folder but
// opened by its bare name.
int32_t English() { return 3; }

// Gives each test a freshly written package and a new identifier registry. Language callback,
// registrar and registry are global state, so TearDown has to undo what SetUp installs or it would
// leak into later tests.
class ResourceKeys : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(&English);
        ZTIdentifierRegistry::Create();
        SetResourceIdentifierRegistrar(&ZTIdentifierRegistry::RegisterStringGlobal);
        const std::string root = testkit::CurrentPrefix() + "/res";
        // mkdir makes one level at a time, so the root comes before its language folder.
        mkdir(root.c_str(), 0755);
        mkdir((root + "/english").c_str(), 0755);
        fixture::Package p;
        p.Add(0x00010001, 1, fixture::StringItem("text"));
        std::vector<fixture::Bytes> elements;
        // The order here fixes the entry numbers used by the tests, which count from 1: OK is
        // entry 1 and Cancel entry 2.
        for (const auto& [ns, name] : {std::pair<std::string, std::string>{"Zantor", "OK"}, {"Zantor", "Cancel"}})
            elements.push_back(fixture::Record("", {fixture::Empty(), fixture::Empty(), fixture::Empty(),
                                                   fixture::Text(ns), fixture::Text(name)}));
        p.identifierTable = fixture::Record("ZTIdentifierTable",
                                            {fixture::Empty(), fixture::Int32(2), fixture::Nested(fixture::List(elements))});
        fixture::WriteFile(root + "/english/keys.pkg", p.Build());
        m_manager = std::make_unique<ZTResourceManager>(ZTString(std::u16string_view(w32c::ToWindowsPath(root))));
        m_package = m_manager->OpenPackage(ZTString("keys.pkg"));
    }
    void TearDown() override {
        // The package goes before the manager that opened it, and the registrar is cleared before
        // the registry it calls into is destroyed.
        m_package.reset();
        m_manager.reset();
        SetResourceIdentifierRegistrar(nullptr);
        ZTIdentifierRegistry::Destroy();
        SetResourceLanguage(nullptr);
    }

    std::unique_ptr<ZTResourceManager> m_manager;
    std::shared_ptr<ZTResource> m_package;
};

} // namespace

TEST_F(ResourceKeys, EntriesResolveToTheIdsRegisteredInCode) {
    // Registering the same namespace and name again yields the same id, which is why the table's
    // entry can be compared with this one.
    const uint32_t cancel = ZTIdentifierRegistry::RegisterStringGlobal(ZTString("Zantor"), ZTString("Cancel"));
    ZTResourceKey key;
    EXPECT_EQ(key.GetId(), 0u);
    EXPECT_TRUE(key.IsResolved());
    key.SetPackageEntry(m_package, 2);
    EXPECT_FALSE(key.IsResolved());
    // Both copies are taken while the entry is still pending. Each resolves by itself: GetId on
    // key settles key and drops its package, but leaves a unresolved.
    ZTResourceKey a(key), b;
    b = key;
    EXPECT_EQ(key.GetId(), cancel);
    EXPECT_TRUE(key.IsResolved());
    EXPECT_FALSE(key.GetPackage());
    EXPECT_FALSE(a.IsResolved());
    EXPECT_EQ(a.GetId(), cancel);
    EXPECT_EQ(b.GetId(), cancel);
    ZTResourceKey ok;
    ok.SetPackageEntry(m_package, 1);
    EXPECT_NE(ok.GetId(), cancel);
    EXPECT_NE(ok.GetId(), 0u);
}

TEST_F(ResourceKeys, EntriesBeyondTheTableAndDirectIds) {
    ZTResourceKey beyond;
    // The table ends at entry 2, so 9 finds nothing; GetId then settles on 0 instead of throwing.
    beyond.SetPackageEntry(m_package, 9);
    EXPECT_EQ(beyond.GetId(), 0u);
    EXPECT_TRUE(beyond.IsResolved());
    ZTResourceKey none;
    none.SetPackageEntry(m_package, 0);
    EXPECT_EQ(none.GetId(), 0u);
    EXPECT_EQ(none.GetPackage(), m_package);  // entry 0: the package is kept, never consulted
    ZTResourceKey direct;
    direct.SetPackageEntry(m_package, 1);
    // Setting an id directly discards the pending entry and its package, so 7 is returned and not
    // the id of OK.
    direct.SetId(7);
    EXPECT_FALSE(direct.GetPackage());
    EXPECT_EQ(direct.GetId(), 7u);
}

TEST_F(ResourceKeys, WithoutARegistryTheKeyStaysUnresolved) {
    ZTIdentifierRegistry::Destroy();
    ZTResourceKey key;
    key.SetPackageEntry(m_package, 1);
    // Opening the package in SetUp did not settle any key; the lookup happens in GetId and needs
    // the registry. A failed attempt keeps the package entry, so the same key resolves once a
    // registry exists again.
    EXPECT_THROW(key.GetId(), ZTException);
    EXPECT_FALSE(key.IsResolved());
    // The registrar set in SetUp is still installed, so creating the registry is enough.
    ZTIdentifierRegistry::Create();
    EXPECT_NE(key.GetId(), 0u);
}

/*
 * Prepares a test of the web service calls: it starts from reset sign-in and configuration state,
 * a test clock, and framework strings that point the service addresses at the loopback server.
 * Tests then script replies on server_ and look at the requests it captured. That state is global
 * to the process, so TearDown resets it again for the next test.
 */
#pragma once
#include <map>
#include <string>
#include <vector>

#include "framework/net/CloudContentInfo.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "win32compat/kernel/Clock.h"

// The web service on the loopback server: every service address of the framework package points at it.
class ServiceTest : public nettest::LoopbackTest {
protected:
    // The base fixture goes first because the addresses are made with its Url. Locale and language
    // are set after the resets; a test that calls ResetSignInState midway sets the locale again.
    void SetUp() override {
        LoopbackTest::SetUp();
        w32c::clock::EnableTestClock();
        Zantor::ResetSignInState();
        Zantor::ResetServerConfiguration();
        InstallAddresses(testkit::LoopbackServer::kHttps);
        Zantor::SetUILocale(nettest::Z("ja"));
        Zantor::SetLanguageCode(nettest::Z("jpn"));
    }
    void TearDown() override {
        Zantor::ResetSignInState();
        Zantor::ResetServerConfiguration();
        nettest::UninstallFrameworkStrings();
        w32c::clock::DisableTestClock();
        LoopbackTest::TearDown();
    }

    // Further strings a fixture installs with the addresses.
    virtual void AddStrings(std::map<uint32_t, std::string>&, const char*) {}

    // The listener decides between https and http, and a test may call this again to switch. The
    // %s is filled in later: with the language code for /config/jpn.xml, with the UI locale for
    // /base/ja.xml and /notice/ja.
    void InstallAddresses(const char* listener) {
        std::map<uint32_t, std::string> strings{{Zantor::kSignInAddressId, Url("/login", listener)},
                                 {Zantor::kSignOutAddressId, Url("/signout", listener)},
                                 {Zantor::kTokenAddressId, Url("/token", listener)},
                                 {Zantor::kSignOutNoticeAddressId, Url("/notice/%s", listener)},
                                 {Zantor::kWebAPIBaseAddressId, Url("/api/", listener)},
                                 {Zantor::kServerConfigurationAddressId, Url("/config/%s.xml", listener)},
                                 {Zantor::kServiceBaseDocumentAddressId, Url("/base/%s.xml", listener)},
                                 {Zantor::kNotificationAddressId, Url("/notify", listener)},
                                 {Zantor::kServiceUnavailableMessageId, "Unavailable"}};
        // Runs after the map is filled and before it is installed, so an override can add entries
        // or replace one.
        AddStrings(strings, listener);
        nettest::InstallFrameworkStrings(strings);
    }

    // Matches the whole path exactly and returns copies, so the size of the list is the number of
    // requests that reached that path.
    std::vector<testkit::LoopbackServer::Capture> CapturesOf(const std::string& path) const {
        std::vector<testkit::LoopbackServer::Capture> list;
        for (auto& c : server_->Captures())
            if (c.path == path) list.push_back(c);
        return list;
    }
};


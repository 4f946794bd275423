/*
 * Runs the fetches of configuration, address documents, settings, notification state and storage
 * usage against a loopback server, and checks what they return, what they store and what they
 * sent. A test scripts the replies of a path with SetRoutes, and the server hands them out in list
 * order, so the order of the fetch calls decides which reply a check belongs to. ServiceTest has
 * pointed the addresses at that server and set the locale "ja" and language "jpn", which show up
 * in the paths. One parser test feeds a stream directly and needs no server.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/net/tests/ServiceTest.h"
#include "framework/net/tests/WholeReaderKit.h"

using namespace Zantor;
using namespace nettest;
using testkit::LoopbackServer;

namespace {

// Puts the XML declaration in front and passes the whole through Json, whose result is spliced
// into the route text as a complete JSON string value. The declaration matters: the settings fetch
// refuses a reply that lacks it.
std::string Xml(const std::string& body) { return Json("<?xml version=\"1.0\"?>" + body); }

} // namespace

using ServerConfiguration = ServiceTest;

// Three replies answer the three fetches in turn. The second one has errno 5 and is still taken,
// so this document is not judged by errno as the settings are.
TEST_F(ServerConfiguration, TheConfigurationSetsBothBaseAddressesAndAMissingOneEmptiesIt) {
    server_->SetRoutes("{\"/config/jpn.xml\": {\"responses\": [{\"xml\": " +
                       Xml("<c><listBaseUrl>https://list/</listBaseUrl><cfileBaseUrl>https://files/</cfileBaseUrl></c>") +
                       "}, {\"xml\": " + Xml("<c errno=\"5\"><listBaseUrl>https://list2/</listBaseUrl></c>") +
                       "}, {\"status\": 500}]}}");
    EXPECT_EQ(FetchServerConfiguration(), 1);
    EXPECT_EQ(Stored(GetListBaseURL), "https://list/");
    EXPECT_EQ(Stored(GetCloudFileBaseURL), "https://files/");
    EXPECT_EQ(FetchServerConfiguration(), 1);
    EXPECT_EQ(Stored(GetListBaseURL), "https://list2/");
    EXPECT_EQ(Stored(GetCloudFileBaseURL), "");
    // A failed send keeps both.
    EXPECT_EQ(FetchServerConfiguration(), 0);
    EXPECT_EQ(Stored(GetListBaseURL), "https://list2/");
}

// The last argument is the highest number to look for. From 2 the search goes down: url2 is there
// but has no text, so url1 wins, and of the two url1 elements the first counts. The plain url
// stands for number 0.
TEST_F(ServerConfiguration, AddressDocumentsGiveTheHighestNumberedURLWithText) {
    server_->SetRoutes("{\"/doc\": {\"responses\": [{\"xml\": " +
                       Xml("<base><url>u0</url><url2/><url1>u1</url1><url1>later</url1></base>") + "}]},"
                       " \"/other\": {\"responses\": [{\"xml\": " + Xml("<other><url>u0</url></other>") + "}]},"
                       " \"/empty\": {\"responses\": [{\"body\": \"\"}]}}");
    ZTString out;
    EXPECT_EQ(FetchURLFromXML(out, ZUrl("/doc"), "base", 2), 1);
    EXPECT_EQ(U(out), "u1");
    // With 0 as the highest number, url1 and url2 are out of reach and only the plain url can
    // answer.
    EXPECT_EQ(FetchURLFromXML(out, ZUrl("/doc"), "base", 0), 1);
    EXPECT_EQ(U(out), "u0");
    // The root element must have the name asked for: this document has a url with text, but under
    // "other", so the fetch fails. An empty body and a path with no route fail as well.
    EXPECT_EQ(FetchURLFromXML(out, ZUrl("/other"), "base", 2), 0);
    EXPECT_EQ(FetchURLFromXML(out, ZUrl("/empty"), "base", 2), 0);
    EXPECT_EQ(FetchURLFromXML(out, ZUrl("/missing"), "base", 2), 0);
}

// Two requests lie behind the first fetch: /base/ja.xml gives the service base, and
// "/ja/getInterval.xml" added to it gives the settings' address. The base therefore has to be an
// address of the loopback server itself.
TEST_F(ServerConfiguration, SettingsComeFromTheServiceBaseAndKeepTheirValuesOnABadReply) {
    const std::string base = Url("/svc");
    server_->SetRoutes("{\"/base/ja.xml\": {\"responses\": [{\"xml\": " + Xml("<base><url>" + base + "</url></base>") +
                       "}]}, \"/svc/ja/getInterval.xml\": {\"responses\": [{\"xml\": " +
                       Xml("<r errno=\"0\"><getRisk><interval>900</interval><timeout>12</timeout></getRisk>"
                           "<getUpdates><interval>1800.5</interval><timeout>x</timeout></getUpdates>"
                           "<husk><size>512000</size></husk><other/></r>") +
                       "}, {\"xml\": " + Xml("<r errno=\"1\"><getRisk><interval>1</interval></getRisk></r>") +
                       "}, {\"body\": \"<r errno=\\\"0\\\"><husk><size>1</size></husk></r>\"}]}}");
    // Before a fetch the built-in 3600 holds, which makes the 1800 below a real change.
    EXPECT_EQ(GetUpdatesPollInterval(), 3600);
    EXPECT_EQ(FetchServiceSettings(), 1);
    EXPECT_EQ(GetRiskPollInterval(), 900);
    EXPECT_EQ(GetRiskTimeout(), 12);
    // The fraction of 1800.5 is dropped. The timeout "x" beside it is no number, so only that
    // setting stays at its built-in 6 while the rest of the reply is taken.
    EXPECT_EQ(GetUpdatesPollInterval(), 1800);
    EXPECT_EQ(GetUpdatesTimeout(), 6);
    EXPECT_EQ(GetHuskSizeLimit(), 512000);
    // errno not "0", then a reply without the XML declaration: nothing changes.
    EXPECT_EQ(FetchServiceSettings(), 0);
    EXPECT_EQ(FetchServiceSettings(), 0);
    EXPECT_EQ(GetRiskPollInterval(), 900);
    EXPECT_EQ(GetHuskSizeLimit(), 512000);
    // The base address was asked for once and is kept for the run.
    size_t baseRequests = 0;
    // The comparison adds 1 for a request to the base document and 0 for another, so three
    // settings fetches must sum to 1.
    for (const auto& c : server_->Captures()) baseRequests += c.path == "/base/ja.xml";
    EXPECT_EQ(baseRequests, 1u);
    ZTString url;
    // The address is built from the base already held and the UI locale, with the slash before
    // "ja" supplied here because the base has none at its end.
    EXPECT_EQ(GetServiceSettingsURL(url), 1);
    EXPECT_EQ(U(url), base + "/ja/getInterval.xml");
}

// The fetch gives up before its first step: not even the service base document, which it would
// need first, is requested.
TEST_F(ServerConfiguration, NothingIsRequestedWhileOffline) {
    SetOffline(1);
    EXPECT_EQ(FetchServiceSettings(), 0);
    EXPECT_TRUE(server_->Captures().empty());
}

TEST_F(ServerConfiguration, TheNotificationRequestIsAGetWithABody) {
    server_->SetRoutes("{\"/notify\": {\"responses\": [{\"json\": \"{}\"}, {\"json\": " +
                       Json("{\"has_notification\": true, \"has_direct_message\": false}") + "}, {\"json\": " +
                       Json("{\"error\": \"expired\", \"error_description\": \"Token expired\"}") + "}]}}");
    // Both start at 7, a value no reply gives, so an output left untouched would show. An empty
    // object counts as success and sets both to 0.
    int32_t notification = 7, message = 7;
    EXPECT_EQ(FetchNotificationState(notification, message, Z("tok")), 1);
    EXPECT_EQ(notification, 0);
    EXPECT_EQ(message, 0);
    const auto first = server_->Captures().at(0);
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.Body(), "ui_locales=ja");
    EXPECT_EQ(first.Header("X-QUIL-AUTH-TOKEN"), "tok");
    // Storage usage sends the language header too; this request names its language only through
    // ui_locales in the body.
    EXPECT_FALSE(first.HasHeader("X-ZEL-LANG"));
    EXPECT_EQ(FetchNotificationState(notification, message, Z("tok")), 1);
    EXPECT_EQ(notification, 1);
    EXPECT_EQ(message, 0);
    // The error reply fails the call, and it also clears the 1 left by the call before and keeps
    // the description for GetLastErrorDescription. The empty token travels as the word "none", not
    // as a missing header.
    EXPECT_EQ(FetchNotificationState(notification, message, ZTString()), 0);
    EXPECT_EQ(notification, 0);
    ZTString description;
    GetLastErrorDescription(description);
    EXPECT_EQ(U(description), "Token expired");
    EXPECT_EQ(server_->Captures().at(2).Header("X-QUIL-AUTH-TOKEN"), "none");
}

// The result is 1 for errno 0, the number itself for 9000, -1 for 1000 and 0 for 3. An HTTP 404
// comes back as 404, and a body that is not XML gives 0.
TEST_F(ServerConfiguration, StorageUsageFollowsTheErrnoRule) {
    server_->SetRoutes("{\"/api/storage\": {\"responses\": [{\"xml\": " +
                       Xml("<r errno=\"0\"><maxCapacity>100</maxCapacity></r>") + "}, {\"xml\": " +
                       Xml("<r errno=\"9000\"/>") + "}, {\"xml\": " + Xml("<r errno=\"1000\"/>") + "}, {\"xml\": " +
                       Xml("<r errno=\"3\"/>") + "}, {\"status\": 404}, {\"body\": \"garbage\"}]}}");
    // useCapacity starts with text because the first reply has no useCapacity element: the
    // successful fetch must empty it, not leave the old value standing.
    ZTString maxCapacity, useCapacity(Z("earlier"));
    EXPECT_EQ(FetchStorageUsage(maxCapacity, useCapacity, Z("tok")), 1);
    EXPECT_EQ(U(maxCapacity), "100");
    EXPECT_EQ(U(useCapacity), "");
    // The five calls use up the second to sixth reply, so this list must stay in the order of the
    // routes above.
    for (int32_t expected : {9000, -1, 0, 404, 0}) EXPECT_EQ(FetchStorageUsage(maxCapacity, useCapacity, Z("tok")), expected);
    const auto c = server_->Captures().at(0);
    EXPECT_EQ(c.method, "GET");
    EXPECT_EQ(c.Header("X-QUIL-AUTH-TOKEN"), "tok");
    EXPECT_EQ(c.Header("X-ZEL-LANG"), "jpn");
}

// An array is valid JSON but has no members to read, so the parser reports failure.
TEST(NotificationReply, ReadsOnlyAnObject) {
    int32_t n = 5, m = 5;
    auto stream = std::make_shared<ZTDataStream>();
    stream->Write("[true]", 6);
    EXPECT_EQ(ParseNotificationReply(stream, n, m), 0);
}

// Intervals and time-outs come only from 1 s to a day, sizes only above zero: anything else, a value
// that would wrap in 32 bits included, leaves the setting as it was.
TEST_F(ServerConfiguration, SettingsOutsideTheirRangeKeepTheOldValue) {
    const std::string base = Url("/svc");
    // 4294968196 is 2^32 + 900: cut to 32 bits it would pass as a good interval of 900. 86401 is
    // one second over the day. The second reply holds both ends of the range, 86400 and 1, which
    // are allowed, and fractions on either side of zero, which are not.
    server_->SetRoutes("{\"/base/ja.xml\": {\"responses\": [{\"xml\": " + Xml("<base><url>" + base + "</url></base>") +
                       "}]}, \"/svc/ja/getInterval.xml\": {\"responses\": [{\"xml\": " +
                       Xml("<r errno=\"0\"><getRisk><interval>0</interval><timeout>-5</timeout></getRisk>"
                           "<getUpdates><interval>4294968196</interval><timeout>86401</timeout></getUpdates>"
                           "<husk><size>0</size></husk></r>") +
                       "}, {\"xml\": " +
                       Xml("<r errno=\"0\"><getRisk><interval>86400</interval><timeout>1</timeout></getRisk>"
                           "<getUpdates><interval>0.5</interval><timeout>-0.5</timeout></getUpdates>"
                           "<husk><size>-1</size></husk></r>") +
                       "}]}}");
    // A value out of range does not fail the fetch. It still returns 1, and the settings are
    // judged one by one.
    EXPECT_EQ(FetchServiceSettings(), 1);
    EXPECT_EQ(GetRiskPollInterval(), 3600);
    EXPECT_EQ(GetRiskTimeout(), 6);
    EXPECT_EQ(GetUpdatesPollInterval(), 3600);
    EXPECT_EQ(GetUpdatesTimeout(), 6);
    EXPECT_EQ(GetHuskSizeLimit(), 256000);
    EXPECT_EQ(FetchServiceSettings(), 1);
    EXPECT_EQ(GetRiskPollInterval(), 86400);
    EXPECT_EQ(GetRiskTimeout(), 1);
    EXPECT_EQ(GetUpdatesPollInterval(), 3600);
    EXPECT_EQ(GetUpdatesTimeout(), 6);
    EXPECT_EQ(GetHuskSizeLimit(), 256000);
}

// Each fetch whole, given the test kit's long and cut replies and the hostile answers (tokens no request
// could carry, a token for no user): none takes a long or cut reply for its values, none signs anyone in or
// out, and none costs more than a small multiple of the reply and the tree cap.
TEST_F(ServerConfiguration, EveryFetchRefusesLongAndCutRepliesAndTouchesNoSignInWithinItsMemory) {
    // One row per fetch: its name for the trace, the path whose reply is varied, whether that
    // reply is JSON, and a call that runs the fetch and tells whether the reply was taken.
    const struct {
        const char* name;
        const char* path;
        bool json;
        // True when the fetch took the reply for its values.
        std::function<bool()> takes;
    } fetches[] = {
        {"the configuration", "/config/jpn.xml", false, [] { return FetchServerConfiguration() == 1; }},
        {"an address document", "/address.xml", false,
         [&] {
             ZTString out;
             return FetchURLFromXML(out, ZUrl("/address.xml"), "response", 0) == 1;
         }},
        {"the settings", "/svc/ja/getInterval.xml", false, [] { return FetchServiceSettings() == 1; }},
        {"the notice state", "/notify", true,
         [] {
             int32_t notice = 0, direct = 0;
             // Besides a return of 1, an output that became nonzero counts as taken, so a failed
             // call may not leave half a reply in its outputs. The storage row does the same with
             // its two strings.
             return FetchNotificationState(notice, direct, Z("held")) == 1 || notice != 0 || direct != 0;
         }},
        {"the storage usage", "/api/storage", false,
         [] {
             ZTString most, used;
             return FetchStorageUsage(most, used, Z("held")) == 1 || !IsEmpty(most) || !IsEmpty(used);
         }},
    };
    // The settings' address comes from the service base's document.
    const std::string base = "{\"/base/ja.xml\": {\"responses\": [{\"xml\": " +
                             Xml("<base><url>" + Url("/svc") + "</url></base>") + "}]}";
    for (const auto& fetch : fetches) {
        SCOPED_TRACE(fetch.name);
        RunReaderThroughServiceReplies(
            fetch.json,
            [&](const std::string& response) {
                // base is left without its closing brace on purpose: the entry for the varied path
                // is added to it, and the last brace here closes the whole object. Installing both
                // together keeps the service base document reachable for the settings row.
                server_->SetRoutes(base + ", \"" + fetch.path + "\": {\"responses\": [" + response + "]}}");
            },
            fetch.takes);
    }
}

// The fake web service's content state, point balance and sign-out routes, as the hub's requests read
// them: seeded contents and balances in, the clients' answers out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "hub/services/RDContentRequests.h"
#include "hub/tests/InfoAreaTestKit.h"
#include "testkit/LoopbackServer.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace infoareatest;

// Gives each test its own running server and clears the sign-in, server configuration and balance
// state around it. That state is reached through free functions rather than the fixture, so
// without the resets it would carry over from one test to the next.
class FakeServiceRoutes : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        server_ = std::make_unique<testkit::LoopbackServer>("fake_web_service.py");
        // Set before any request goes out, as the addresses from Url() are https and this server
        // brings its own CA file.
        setenv("QUILVANE_CA_FILE", server_->CAFile().c_str(), 1);
        ResetSignInState();
        ResetServerConfiguration();
        ResetPointBalanceCache();
        // The base document is seeded as /base/en-us.xml, so the %s in /base/%s.xml needs this
        // locale to reach it.
        SetUILocale(Z("en-us"));
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: state learnt from the server goes first, then the
        // server, then the base fixture.
        ResetPointBalanceCache();
        ResetServerConfiguration();
        ResetSignInState();
        unsetenv("QUILVANE_CA_FILE");
        server_.reset();
        InfoAreaTest::TearDown();
    }
    std::string Url(const std::string& path) const { return server_->Url(testkit::LoopbackServer::kHttps, path); }
    std::unique_ptr<testkit::LoopbackServer> server_;
};

TEST_F(FakeServiceRoutes, ContentStatesBalancesAndSignOutAnswerAsTheServiceDoes) {
    auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:1");
    strings[0x220008] = Url("/svc/%s/getmetadata.xml");
    // Unlike the metadata address above, this one names no host: the seeded base document supplies
    // one, its url being this server's /svc.
    strings[0x220015] = "%s/%s/getPoint.xml";
    browsertest::InstallPackages({{kServiceBaseDocumentAddressId, Url("/base/%s.xml")},
                                  {kSignOutAddressId, Url("/auth/signout")}},
                                 strings);
    // Three contents and the owner's balances seeded, and the service base document, in one call.
    const auto ids = testkit::RunPython(
        "import base64, json, ssl, sys, urllib.request\n"
        "root, base = sys.stdin.readline().strip(), sys.stdin.readline().strip()\n"
        "def post(path, spec):\n"
        "    r = urllib.request.Request(root + path, data=json.dumps(spec).encode(), method='POST')\n"
        "    return urllib.request.urlopen(r).read().decode()\n"
        "doc = '<?xml version=\"1.0\"?><base><url>%s</url></base>' % base\n"
        "post('/fake/static', {'path': '/base/en-us.xml', 'b64': base64.b64encode(doc.encode()).decode()})\n"
        "ids = json.loads(post('/fake/seed', {'owner': 'tok', 'points': {'tok': [120, 3400]}, 'contents': [\n"
        "    {'key': 'k1', 'content_type': 'material', 'status': 'versionup'},\n"
        "    {'key': 'k2', 'content_type': 'material'},\n"
        "    {'key': 'k3', 'content_type': 'tamvoro'}]}))\n"
        "print(' '.join(ids))\n",
        {server_->Url(testkit::LoopbackServer::kHttp, ""), Url("/svc")});
    // The script prints the ids on one line with blanks between, so one output line holds all
    // three.
    ASSERT_EQ(ids.size(), 1u);
    std::vector<std::string> id;
    // The last id has no blank after it, so its end is the text's length. For "7 8 9" the pieces
    // start at 0, 2 and 4; next is then 5, at becomes 6 and the loop ends.
    for (size_t at = 0, next; at <= ids[0].size(); at = next + 1) {
        next = ids[0].find(' ', at);
        if (next == std::string::npos) next = ids[0].size();
        id.push_back(ids[0].substr(at, next - at));
    }
    ASSERT_EQ(id.size(), 3u);
    // The ids come in the order of the seeded contents: k1 with status versionup, k2 with no
    // status given, k3 of another content type.
    EXPECT_EQ(RequestContentMetadata(Z(id[0])), 2) << "versionup";
    EXPECT_EQ(RequestContentMetadata(Z(id[1])), 1) << "ok";
    EXPECT_EQ(RequestContentMetadata(Z(id[2])), 5) << "not a material";
    EXPECT_EQ(RequestContentMetadata(Z("999")), 0) << "no such content: no usable state";
    ZTString gold, gp;
    // The seeded pair [120, 3400] is read as gold first, then gp.
    EXPECT_EQ(RequestPointBalances(gold, gp, Z("tok")), 1);
    EXPECT_EQ(U(gold), "120");
    EXPECT_EQ(U(gp), "3400");
    // Drops what was just read for "tok", so that the next answer has to come from the service.
    ResetPointBalanceCache();
    EXPECT_EQ(RequestPointBalances(gold, gp, Z("other")), 1);
    EXPECT_EQ(U(gold), "0") << "nothing seeded for another owner";
    // A token must be in place first, or the empty one read at the end would not show that SignOut
    // cleared it.
    SetAuthToken(Z("tok"));
    EXPECT_EQ(SignOut(Z("tok")), 1);
    ZTString token;
    GetAuthToken(token);
    EXPECT_EQ(U(token), "");
}

} // namespace

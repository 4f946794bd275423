/*
 * Checks sign-in, token renewal and sign-out: the stored token, user and lifetime, the form of the
 * requests, and where password and token may travel. Most tests script replies on the loopback
 * server of ServiceTest and call LoginWithPassword, RefreshAuthToken or SignOut; some hand a reply
 * straight to ParseLoginReply. The calls share one global state, so a test that goes round a loop
 * resets or overwrites it first. Token age is moved with the test clock, while the time-out test
 * measures real time.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "framework/foundation/ZTDataStream.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/net/tests/ServiceTest.h"
#include "testkit/PythonOracle.h"
#include "testkit/ServiceReplies.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace nettest;
using testkit::LoopbackServer;

namespace {

// expires_in is in seconds and the lifetime in milliseconds: 3600 s less 1200 s gives 2400000.
// quil_user_id becomes the user id and orn_user_id the account id.
const char* const kGoodReply = R"({"auth_token": "tok-123", "expires_in": 3600, "account_info":
    {"quil_user_id": 42, "orn_user_id": 7, "quil_user_handle": "hana", "quil_user_picture": "pic/42.png"}})";

// Puts a reply into a memory stream so that ParseLoginReply can be tested without a request.
std::shared_ptr<ZTStream> StreamOf(const std::string& text) {
    auto s = std::make_shared<ZTDataStream>();
    s->Write(text.data(), int32_t(text.size()));
    return s;
}

} // namespace

using SignIn = ServiceTest;

// 4294967338 is 2^32 + 42 and would read 42 if cut to 32 bits. 9007199254740993 is 2^53 + 1, which
// a double cannot hold: a parser going through one would give a last digit of 2.
TEST_F(SignIn, UserIdsPast32BitsAreKeptWhole) {
    const std::string reply = R"({"auth_token": "tok-9", "expires_in": 3600, "account_info":
        {"quil_user_id": 4294967338, "orn_user_id": 9007199254740993, "quil_user_handle": "big"}})";
    server_->SetRoutes("{\"/login\": {\"responses\": [{\"json\": " + Json(reply) + "}]}}");
    ZTString token;
    ASSERT_EQ(LoginWithPassword(token, Z("big@example.com"), Z("pw")), 1);
    ZTString handle, user, account;
    GetSignedInUser(handle, user, account);
    EXPECT_EQ(U(user), "4294967338") << "the id was cut to 32 bits";
    EXPECT_EQ(U(account), "9007199254740993");
}

TEST_F(SignIn, ASuccessfulSignInStoresTheTokenAndTheUser) {
    server_->SetRoutes("{\"/login\": {\"responses\": [{\"json\": " + Json(kGoodReply) + "}]}}");
    ZTString token;
    // The space, & and = would be changed or would split the field in a URL-encoded form. In the
    // multipart body they must arrive as typed.
    ASSERT_EQ(LoginWithPassword(token, Z("hana@example.com"), Z("pa ss&word=1")), 1);
    EXPECT_EQ(U(token), "tok-123");
    EXPECT_EQ(Stored(GetAuthToken), "tok-123");
    EXPECT_EQ(GetAuthTokenLifetime(), 2400000);
    ZTString handle, user, account;
    GetSignedInUser(handle, user, account);
    EXPECT_EQ(U(handle), "hana");
    EXPECT_EQ(U(user), "42");
    EXPECT_EQ(U(account), "7");
    EXPECT_EQ(Stored(GetUserPicture), "pic/42.png");
    EXPECT_FALSE(IsAcceptedErrorStatus(500));

    const auto login = CapturesOf("/login").at(0);
    EXPECT_EQ(login.method, "POST");
    // Python's mail parser reads the body as a second opinion on the multipart form. The request's
    // Content-Type is put in front as a header, since it names the boundary, and each part is
    // printed as name=value.
    const auto parts = testkit::RunPython(R"PY(
import sys, email, email.policy
ctype, path = sys.stdin.read().split("\n")[:2]
msg = email.message_from_bytes(b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + open(path, "rb").read(),
                               policy=email.policy.HTTP)
for part in msg.iter_parts():
    print("%s=%s" % (part.get_param("name", header="content-disposition"), part.get_payload(decode=True).decode()))
)PY",
                                          {login.Header("Content-Type"), login.bodyPath});
    EXPECT_EQ(parts, (std::vector<std::string>{"quil_login_id=hana@example.com", "quil_login_password=pa ss&word=1",
                                               "ui_locales=ja"}));
}

// 1200 s are taken off the expiry, and 1200000 ms is used where it is 600, 1200, missing or a
// string. The fraction is dropped first: 1800.9 counts as 1800, which leaves 600 s, or 600000 ms.
TEST_F(SignIn, TheLifetimeIsTheExpiryLessTwentyMinutesAndAtLeastTwentyMinutes) {
    const struct {
        const char* reply;
        int64_t lifetime;
    } cases[] = {
        {R"({"auth_token": "t", "expires_in": 3600, "account_info": {}})", 2400000},
        {R"({"auth_token": "t", "expires_in": 600, "account_info": {}})", 1200000},
        {R"({"auth_token": "t", "expires_in": 1200, "account_info": {}})", 1200000},
        {R"({"auth_token": "t", "expires_in": 1800.9, "account_info": {}})", 600000},
        {R"({"auth_token": "t", "account_info": {}})", 1200000},
        {R"({"auth_token": "t", "expires_in": "3600", "account_info": {}})", 1200000},
    };
    // No reset is needed between rounds, since a reply that is taken replaces the lifetime of the
    // one before.
    for (const auto& c : cases) {
        EXPECT_EQ(ParseLoginReply(StreamOf(c.reply)), 1) << c.reply;
        EXPECT_EQ(GetAuthTokenLifetime(), c.lifetime) << c.reply;
    }
}

TEST_F(SignIn, RepliesThatAreNotASignInFailAsTheirPartsSay) {
    // Known old values, so that the checks below can tell "left alone" from "emptied".
    SetAuthToken(Z("old"));
    SetUserId(Z("9"));
    // An error: its description kept, the token not touched.
    EXPECT_EQ(ParseLoginReply(StreamOf(R"({"error": "invalid_grant", "error_description": "Wrong password"})")), 0);
    EXPECT_EQ(Stored(GetLastErrorDescription), "Wrong password");
    EXPECT_EQ(Stored(GetAuthToken), "old");
    // Not an object, not JSON: nothing stored, the last error emptied.
    for (const char* reply : {"[1, 2]", "not json", ""}) {
        // The description "Wrong password" from the error above must be gone after the first of
        // these, so an old message is never shown for a new failure.
        EXPECT_EQ(ParseLoginReply(StreamOf(reply)), 0) << reply;
        EXPECT_EQ(Stored(GetLastErrorDescription), "");
        EXPECT_EQ(Stored(GetAuthToken), "old");
    }
    // Without account_info: token and lifetime stored, the reply fails; members of other types leave the user.
    EXPECT_EQ(ParseLoginReply(StreamOf(R"({"auth_token": "new", "expires_in": 7200})")), 0);
    EXPECT_EQ(Stored(GetAuthToken), "new");
    // 7200 s less 1200 s is 6000 s. The lifetime is stored although the parse reports failure;
    // what becomes of the token then is up to the caller.
    EXPECT_EQ(GetAuthTokenLifetime(), 6000000);
    EXPECT_EQ(ParseLoginReply(StreamOf(R"({"auth_token": "n2", "account_info": {"quil_user_id": "12"}})")), 1);
    // The id came as the string "12", not as a number, so it is passed over and the earlier 9
    // stays, while the sign-in itself succeeds.
    EXPECT_EQ(Stored(GetUserId), "9");
}

// LoginWithPassword returns 1 for a sign-in, 2 for one that was tried and failed, and 0 when
// offline. On failure the caller's token is emptied, but the stored one is left as it was.
TEST_F(SignIn, ARefusedSignInFailsAndKeepsTheErrorDescription) {
    server_->SetRoutes(R"({"/login": {"responses": [{"status": 400,
        "json": "{\"error\": \"invalid_grant\", \"error_description\": \"Wrong password\"}"}]}})");
    SetAuthToken(Z("earlier"));
    ZTString token(Z("stale"));
    EXPECT_EQ(LoginWithPassword(token, Z("hana"), Z("wrong")), 2);
    EXPECT_EQ(U(token), "");
    EXPECT_EQ(Stored(GetLastErrorDescription), "Wrong password");
    EXPECT_EQ(Stored(GetAuthToken), "earlier");
    EXPECT_FALSE(IsOffline());
}

// The single listed reply answers all three requests here. The lifetime is 2400000 ms, so the
// token is fresh up to 2399999 and is renewed at exactly 2400000.
TEST_F(SignIn, ATokenCountsAsFreshUntilItsLifetimeHasPassed) {
    server_->SetRoutes(R"({"/token": {"responses": [{"json":
        "{\"auth_token\": \"renewed\", \"expires_in\": 3600, \"account_info\": {}}"}]}})");
    ZTString token(Z("tok"));
    // No time of issue is known yet, so the first call sends a request whatever the token is. The
    // variable is both input and output: "tok" goes out and "renewed" comes back.
    ASSERT_EQ(RefreshAuthToken(token), 1);
    EXPECT_EQ(U(token), "renewed");
    EXPECT_EQ(CapturesOf("/token").size(), 1u);
    const std::string body = CapturesOf("/token")[0].Body();
    // Looks for the raw part: the name, the blank line that ends the part's headers, then the
    // value. The old token is a form field here, not a header.
    EXPECT_NE(body.find("name=\"auth_token\"\r\n\r\ntok\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("name=\"ui_locales\"\r\n\r\nja\r\n"), std::string::npos) << body;

    w32c::clock::Advance(2400000 - 1);
    EXPECT_EQ(RefreshAuthToken(token), 1);
    EXPECT_EQ(CapturesOf("/token").size(), 1u);
    w32c::clock::Advance(1);
    EXPECT_EQ(RefreshAuthToken(token), 1);
    EXPECT_EQ(CapturesOf("/token").size(), 2u);
    // Forgetting the time of issue makes the token stale at once, without moving the clock.
    ResetAuthTokenTime();
    EXPECT_EQ(RefreshAuthToken(token), 1);
    EXPECT_EQ(CapturesOf("/token").size(), 3u);
}

// The freshness holds its lifetime wherever the 32-bit tick count stands, the wrap included.
TEST_F(SignIn, ATokensFreshnessEndsAcrossTheTickCountsWrap) {
    server_->SetRoutes(R"({"/token": {"responses": [{"json":
        "{\"auth_token\": \"renewed\", \"expires_in\": 3600, \"account_info\": {}}"}]}})");
    // Counts over all rounds, because the routes are set once and the captured requests add up.
    size_t sent = 0;
    // An ordinary start; one where the 32-bit count wraps after a second, early in the lifetime;
    // and one where it is back at 0 at the very moment the lifetime ends.
    for (const uint64_t start : {uint64_t(1000000), uint64_t(0x100000000) - 1000, uint64_t(0x100000000) - 2400000}) {
        SCOPED_TRACE(start);
        w32c::clock::EnableTestClock(start);
        // Must follow the clock change: a time of issue from the last round would be measured
        // against the new start.
        ResetSignInState();
        ZTString token(Z("tok"));
        ASSERT_EQ(RefreshAuthToken(token), 1);
        EXPECT_EQ(CapturesOf("/token").size(), ++sent);
        w32c::clock::Advance(2400000 - 1);
        EXPECT_EQ(RefreshAuthToken(token), 1);
        EXPECT_EQ(CapturesOf("/token").size(), sent) << "still fresh";
        w32c::clock::Advance(1);
        EXPECT_EQ(RefreshAuthToken(token), 1);
        EXPECT_EQ(CapturesOf("/token").size(), ++sent) << "stale once its lifetime passed";
        // Takes the real count again, so that one failed check does not make those of the next
        // rounds fail too.
        sent = CapturesOf("/token").size();
    }
}

// A 502 says nothing about the token, so it is kept. A reply that was read but is no complete
// sign-in ends the session.
TEST_F(SignIn, ARenewalTheServerRefusesSignsOutButOneThatCannotReachItKeepsTheToken) {
    server_->SetRoutes(R"({"/token": {"responses": [{"status": 502}, {"json": "{\"auth_token\": \"x\"}"}]}})");
    SetAuthToken(Z("kept"));
    ZTString token(Z("kept"));
    EXPECT_EQ(RefreshAuthToken(token), 0);
    EXPECT_EQ(Stored(GetAuthToken), "kept");
    // A token reply without account_info: stored, then emptied because the renewal failed.
    EXPECT_EQ(RefreshAuthToken(token), 0);
    EXPECT_EQ(Stored(GetAuthToken), "");
    ZTString empty;
    // An empty token is refused before sending, which the unchanged count of two requests shows.
    EXPECT_EQ(RefreshAuthToken(empty), 0);
    EXPECT_EQ(CapturesOf("/token").size(), 2u);
}

// The 502 uses up the first token request, so the 504 after it changes nothing. The sign-in counts
// its own first request: its 504 goes offline although two token requests came before.
TEST_F(SignIn, OnlyTheFirstRequestOfARunFailingWith504GoesOffline) {
    server_->SetRoutes(R"({"/token": {"responses": [{"status": 502}, {"status": 504}]},
                          "/login": {"responses": [{"status": 504}]}})");
    ZTString token(Z("t"));
    EXPECT_EQ(RefreshAuthToken(token), 0);
    EXPECT_EQ(RefreshAuthToken(token), 0);
    EXPECT_FALSE(IsOffline());
    EXPECT_EQ(LoginWithPassword(token, Z("a"), Z("b")), 2);
    EXPECT_TRUE(IsOffline());
    // Offline: nothing is sent.
    const size_t sent = server_->Captures().size();
    // Returns 0, not 2, since nothing was tried.
    EXPECT_EQ(LoginWithPassword(token, Z("a"), Z("b")), 0);
    // A fresh copy is needed: the failed sign-in has emptied token, and an empty token would send
    // nothing even when online.
    ZTString t(Z("t"));
    EXPECT_EQ(RefreshAuthToken(t), 0);
    EXPECT_EQ(server_->Captures().size(), sent);
    // A first token request whose answer never comes (a multipart time-out, 1000) goes offline too.
    ResetSignInState();
    SetUILocale(Z("ja"));
    server_->SetRoutes(R"({"/token": {"responses": [{"delay_ms": 9000}]}})");
    EXPECT_EQ(RefreshAuthToken(t), 0);
    EXPECT_TRUE(IsOffline());
}

TEST_F(SignIn, PasswordAndTokenGoOnlyToHttps) {
    // Replaces the https addresses of the fixture. The routes below would answer, so an empty
    // capture list means the calls refused the address before sending anything.
    InstallAddresses(LoopbackServer::kHttp);
    server_->SetRoutes(R"({"/login": {"responses": [{}]}, "/token": {"responses": [{}]}, "/signout": {"responses": [{}]}})");
    ZTString token;
    EXPECT_EQ(LoginWithPassword(token, Z("user"), Z("secret")), 2);
    ZTString t(Z("tok"));
    EXPECT_EQ(RefreshAuthToken(t), 0);
    EXPECT_EQ(SignOut(Z("tok")), 0);
    EXPECT_TRUE(server_->Captures().empty());
}

// A redirect that keeps the body (307, 308) must not take the password or the token to another host.
TEST_F(SignIn, PasswordAndTokenAreNotResentToAnotherHostByARedirect) {
    // The same server under the name "localhost", which counts as another host. A password that
    // followed the redirect would therefore be captured under /stolen.
    const std::string elsewhere = server_->Url(LoopbackServer::kHttps, "/stolen", "localhost");
    const std::string away = "{\"responses\": [{\"redirect\": \"" + elsewhere + "\", \"status\": 307}]}";
    server_->SetRoutes("{\"/login\": " + away + ", \"/token\": " + away + ", \"/signout\": " + away +
                       ", \"/stolen\": {\"responses\": [{}]}}");
    ZTString token;
    EXPECT_EQ(LoginWithPassword(token, Z("user"), Z("secret")), 2);
    SetAuthToken(Z("tok"));
    // Makes sure the token is stale, or the renewal could succeed without sending a request and
    // prove nothing.
    ResetAuthTokenTime();
    ZTString t(Z("tok"));
    EXPECT_EQ(RefreshAuthToken(t), 0);
    EXPECT_EQ(SignOut(Z("tok")), 0);
    // The request did go out once, so it was the redirect that was refused and not the first
    // address.
    EXPECT_EQ(CapturesOf("/login").size(), 1u);
    EXPECT_TRUE(CapturesOf("/stolen").empty());
}

// The user is signed in by parsing a reply, so the server sees only the sign-out and its notice.
// The notice path is the address pattern /notice/%s filled with the UI locale.
TEST_F(SignIn, SignOutForgetsTheUserAndSendsTheNotice) {
    server_->SetRoutes(R"({"/signout": {"responses": [{}]}, "/notice/ja": {"responses": [{}]}})");
    ASSERT_EQ(ParseLoginReply(StreamOf(kGoodReply)), 1);
    EXPECT_EQ(SignOut(Z("tok-123")), 1);
    EXPECT_EQ(Stored(GetAuthToken), "");
    EXPECT_EQ(Stored(GetUserId), "");
    EXPECT_EQ(GetAuthTokenLifetime(), 0);
    EXPECT_EQ(CapturesOf("/notice/ja").size(), 1u);
    EXPECT_NE(CapturesOf("/signout").at(0).Body().find("tok-123"), std::string::npos);
}

// An empty token is sent as "none". The headers are appended without looking for one of the same
// name: two token calls and one language call make three entries.
TEST_F(SignIn, TokenAndLanguageHeaders) {
    SetLanguageCode(Z("eng"));
    ZTHTTPHeaderList headers;
    AddAuthTokenHeader(headers, ZTString());
    AddAuthTokenHeader(headers, Z("abc"));
    AddLanguageHeader(headers);
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(U(headers[0].name), "X-QUIL-AUTH-TOKEN");
    EXPECT_EQ(U(headers[0].value), "none");
    EXPECT_EQ(U(headers[1].value), "abc");
    EXPECT_EQ(U(headers[2].name), "X-ZEL-LANG");
    EXPECT_EQ(U(headers[2].value), "eng");
    ZTString name;
    GetAuthTokenHeaderName(name);
    EXPECT_EQ(U(name), "X-QUIL-AUTH-TOKEN");
}

// Letters, digits, "-", "_" and "/" stay, a space becomes "+", and the rest goes out as UTF-8
// bytes in lower-case hex. A surrogate pair is joined first: U+1F600 gives the four bytes f0 9f 98
// 80, not three for each half.
TEST(URLEncoding, KeepsTheSafeUnitsAndEncodesTheRestAsUTF8) {
    const struct {
        std::u16string text;
        const char* encoded;
    } cases[] = {
        {u"a b/\u00e4", "a+b/%c3%a4"},
        {u"AZaz09-_/", "AZaz09-_/"},
        {u".~&=%", "%2e%7e%26%3d%25"},
        {u"\U0001F600", "%f0%9f%98%80"},
        {u"x\U00020B9Fy", "x%f0%a0%ae%9fy"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        // Starts with text, so that an encoder that appended, or returned early on the empty
        // string, would be caught.
        ZTString out(Z("previous"));
        URLEncode(out, ZTString(std::u16string_view(c.text)));
        EXPECT_EQ(U(out), c.encoded);
    }
}

// Redirects fd 1 and 2 into a file for the life of the object.
class CapturedOutput {
public:
    // Text still buffered from before is flushed first, or it would land in the file. The old
    // targets are kept as duplicates, and both descriptors then share one open file and one write
    // position, so neither overwrites the other.
    explicit CapturedOutput(const std::string& path) {
        fflush(stdout);
        fflush(stderr);
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        saved1_ = dup(1);
        saved2_ = dup(2);
        dup2(fd_, 1);
        dup2(fd_, 2);
    }
    // Flushes before switching back, so that text buffered meanwhile goes into the file and not to
    // the restored output.
    ~CapturedOutput() {
        fflush(stdout);
        fflush(stderr);
        dup2(saved1_, 1);
        dup2(saved2_, 2);
        close(saved1_);
        close(saved2_);
        close(fd_);
    }

private:
    // The file and the duplicates of the former fd 1 and 2, open until the destructor closes them.
    int fd_, saved1_, saved2_;
};

// Sign-in, renewal and storage each run once into a failure or redirect and once into success,
// since error paths are as likely to print a secret as the others. The redirect points at the same
// path under another host name.
TEST_F(SignIn, PasswordAndTokenAppearInNoOutputAndNoFileOfTheDataRoot) {
    const std::string password = "Pw-7f3a9c-secret", token = "Tk-51e0b8-token";
    const std::string elsewhere = server_->Url(LoopbackServer::kHttps, "/api/storage", "localhost");
    const std::string tokenReply = Json("{\"auth_token\": \"" + token + "\", \"account_info\": {}}");
    const std::string loginReply = Json("{\"auth_token\": \"" + token + "\", \"account_info\": {\"quil_user_id\": 3}}");
    server_->SetRoutes("{\"/login\": {\"responses\": [{\"status\": 403, \"json\": " + Json("{\"error\": \"x\"}") +
                       "}, {\"json\": " + loginReply + "}]}, \"/token\": {\"responses\": [{\"drop\": true}, {\"json\": " +
                       tokenReply + "}]}, \"/api/storage\": {\"responses\": [{\"redirect\": \"" + elsewhere +
                       "\", \"status\": 307}, {\"xml\": " + Json("<?xml version=\"1.0\"?><r errno=\"0\"/>") + "}]}}");
    // The process id keeps the files of test runs going on at the same time apart.
    const std::string outputFile = "/tmp/qv-net-output-" + std::to_string(getpid());
    {
        // The inner block ends the capture before the file is read and checked, so the last text
        // is flushed and a failed check below prints to the real output.
        CapturedOutput output(outputFile);
        ZTString got;
        SetSignInPassword(Z(password));
        EXPECT_EQ(LoginWithPassword(got, Z("user"), Z(password)), 2);
        EXPECT_EQ(LoginWithPassword(got, Z("user"), Z(password)), 1);
        ZTString t(Z(token));
        // The sign-in just set the token's time; without this the renewal would find it fresh and
        // send nothing.
        ResetAuthTokenTime();
        EXPECT_EQ(RefreshAuthToken(t), 0);
        SetAuthToken(Z(token));
        ResetAuthTokenTime();
        EXPECT_EQ(RefreshAuthToken(t), 1);
        ZTString maxCapacity, useCapacity;
        EXPECT_EQ(FetchStorageUsage(maxCapacity, useCapacity, Z(token)), 1);
    }
    const std::string output = ReadFile(outputFile);
    std::remove(outputFile.c_str());
    EXPECT_EQ(output.find(password), std::string::npos);
    EXPECT_EQ(output.find(token), std::string::npos);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testkit::CurrentPrefix())) {
        if (!entry.is_regular_file()) continue;
        const std::string content = ReadFile(entry.path().string());
        EXPECT_EQ(content.find(password), std::string::npos) << entry.path();
        EXPECT_EQ(content.find(token), std::string::npos) << entry.path();
    }
    // The token header went to the service's own host only.
    const auto storage = CapturesOf("/api/storage");
    // Both requests have the same path, the first at the service's host and the second at the
    // redirect's target. The assertion stops the test before the indexing below if one is absent.
    ASSERT_EQ(storage.size(), 2u);
    EXPECT_EQ(storage[0].Header("X-QUIL-AUTH-TOKEN"), token);
    EXPECT_FALSE(storage[1].HasHeader("X-QUIL-AUTH-TOKEN"));
}

// Two threads renew at once; the server refuses the later request, and answers it only after the first
// one succeeded. One renewal runs at a time, so the second caller takes the first one's token, and no
// late refusal signs the user out.
TEST_F(SignIn, TwoRenewalsAtOnceEndWithTheIssuedToken) {
    // The second reply is a refusal held back for 400 ms. It is reached only if both callers send
    // a request, which the count of one at the end rules out.
    server_->SetRoutes(R"({"/token": {"responses": [{"json":
        "{\"auth_token\": \"renewed\", \"expires_in\": 3600, \"account_info\": {}}"},
        {"delay_ms": 400, "status": 400, "json": "{\"error\": \"invalid_grant\"}"}]}})");
    SetAuthToken(Z("old"));
    // -1 is not a result expected here, so a call that never finished would show. Each thread
    // writes only its own element, and they are read after both joins.
    int32_t results[2] = {-1, -1};
    ZTString tokens[2] = {Z("old"), Z("old")};
    std::thread first([&] { results[0] = RefreshAuthToken(tokens[0]); });
    std::thread second([&] { results[1] = RefreshAuthToken(tokens[1]); });
    first.join();
    second.join();
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(U(tokens[0]), "renewed");
    EXPECT_EQ(U(tokens[1]), "renewed");
    EXPECT_EQ(Stored(GetAuthToken), "renewed") << "a late refusal signed the user out";
    EXPECT_EQ(CapturesOf("/token").size(), 1u);
}

// A refusal clears the stored token only while it is the one that was sent.
TEST_F(SignIn, ARefusedRenewalLeavesATokenStoredMeanwhile) {
    // The refusal concerns "older", which was sent, while "newer" is what is stored. Clearing
    // without comparing the two would sign out a user who has just signed in again.
    server_->SetRoutes(R"({"/token": {"responses": [{"status": 400, "json": "{\"error\": \"invalid_grant\"}"}]}})");
    SetAuthToken(Z("newer"));
    ZTString token(Z("older"));
    EXPECT_EQ(RefreshAuthToken(token), 0);
    EXPECT_EQ(Stored(GetAuthToken), "newer");
}

// After a sign-out the account name and password are gone; a sign-in refused for want of account
// information keeps none of the token its reply carried.
TEST_F(SignIn, SignOutForgetsTheCredentialsAndARefusedSignInKeepsNoToken) {
    server_->SetRoutes(R"({"/signout": {"responses": [{}]}, "/notice/ja": {"responses": [{}]},
        "/login": {"responses": [{"json": "{\"auth_token\": \"half\", \"expires_in\": 3600}"}]}})");
    SetSignInAccountName(Z("hana"));
    SetSignInPassword(Z("secret"));
    EXPECT_EQ(SignOut(Z("tok")), 1);
    EXPECT_EQ(Stored(GetSignInAccountName), "");
    EXPECT_EQ(Stored(GetSignInPassword), "");
    ZTString token;
    // ParseLoginReply alone would store "half" and then fail. LoginWithPassword goes back to what
    // was held before, which after the sign-out is nothing.
    EXPECT_EQ(LoginWithPassword(token, Z("hana"), Z("pw")), 2);
    EXPECT_EQ(U(token), "");
    EXPECT_EQ(Stored(GetAuthToken), "") << "the refused sign-in's token stayed usable";
}

// No hostile answer to a sign-in or a renewal signs the user in, and a failed sign-in keeps the token held
// before.
TEST_F(SignIn, NoHostileReplySignsInAndAFailedSignInKeepsTheTokenHeldBefore) {
    for (const auto& reply : testkit::SignInReplies()) {
        SCOPED_TRACE(reply.name);
        // The reset clears what the last reply left behind, and the locale with it, so both are
        // set up again in each round.
        ResetSignInState();
        SetUILocale(Z("ja"));
        server_->SetRoutes("{\"/login\": {\"responses\": [" + reply.response + "]}}");
        SetAuthToken(Z("earlier"));
        SetUserId(Z("9"));
        ZTString token;
        // Any result but 1 will do, as the replies fail in different ways.
        EXPECT_NE(LoginWithPassword(token, Z("hana"), Z("pw")), 1);
        EXPECT_EQ(U(token), "");
        EXPECT_EQ(Stored(GetAuthToken), "earlier");
        EXPECT_EQ(Stored(GetUserId), "") << "no user id of another account beside the token";
    }
    for (const auto& reply : testkit::HostileServiceReplies()) {
        SCOPED_TRACE(reply.name);
        ResetSignInState();
        SetUILocale(Z("ja"));
        server_->SetRoutes("{\"/token\": {\"responses\": [" + reply.response + "]}}");
        SetAuthToken(Z("earlier"));
        ZTString renewed(Z("earlier"));
        EXPECT_EQ(RefreshAuthToken(renewed), 0);
        const std::string stored = Stored(GetAuthToken);
        // Either outcome is right: a renewal that got no usable answer keeps the token, a refused
        // one clears it. What must not appear is a token from the reply.
        EXPECT_TRUE(stored == "earlier" || stored.empty()) << stored;
        EXPECT_EQ(Stored(GetUserId), "");
    }
}

// A token spelt like an absence is the service's token all the same: the sign-in stands, and the next request
// carries it as it is, not as the placeholder of no token nor without one.
TEST_F(SignIn, ATokenSpeltLikeAnAbsenceSignsInAndTravelsAsItIs) {
    // The word is encoded twice: once as a value inside the reply, and once more with the whole
    // reply as a string in the route text.
    for (const char* word : testkit::AbsenceLikeTokens()) {
        SCOPED_TRACE(word);
        ResetSignInState();
        SetUILocale(Z("ja"));
        server_->SetRoutes("{\"/login\": {\"responses\": [{\"json\": " +
                           Json(std::string(R"({"auth_token": )") + Json(word) +
                                R"(, "expires_in": 3600, "account_info": {"quil_user_id": 5}})") +
                           "}]}, \"/api/storage\": {\"responses\": [{\"status\": 500}]}}");
        SetAuthToken(Z("earlier"));
        ZTString token;
        ASSERT_EQ(LoginWithPassword(token, Z("hana"), Z("pw")), 1);
        EXPECT_EQ(U(token), word);
        EXPECT_EQ(Stored(GetAuthToken), word);
        EXPECT_EQ(Stored(GetUserId), "5");
        EXPECT_TRUE(IsSendableAuthToken(token)) << "a saved copy would read as signed out at the next start";
        ZTString most, used;
        // The result does not matter, as the server answers 500. The call is made for the token
        // header it sends.
        FetchStorageUsage(most, used, token);
        const auto captures = server_->Captures();
        ASSERT_FALSE(captures.empty());
        EXPECT_EQ(captures.back().path, "/api/storage");
        EXPECT_EQ(captures.back().Header("X-QUIL-AUTH-TOKEN"), word);
    }
}

// A server that trickles its reply (1 KiB every 4 s of 5 KiB) holds none of the six-second requests past
// its time-out; they run side by side, so the whole test waits about one time-out.
TEST_F(SignIn, ATricklingServerHoldsNoSixSecondRequestPastItsTimeOut) {
    // Five pieces of 1 KiB, one every 4 s, take about 20 s. Data keeps arriving within six seconds
    // each time, so a time-out that started again with each piece would never end the request.
    const std::string trickle = R"({"responses": [{"body_size": 5120, "slow_body_ms": 4000}]})";
    // Holds just the opening brace before the first path, so the length test below puts a comma
    // before the later ones only.
    std::string routes = "{";
    for (const char* path : {"/login", "/token", "/signout", "/notice/ja", "/notify", "/config/jpn.xml", "/api/storage",
                             "/address.xml"})
        routes += std::string(routes.size() > 1 ? ", " : "") + "\"" + path + "\": " + trickle;
    server_->SetRoutes(routes + "}");
    const ZTString address = ZUrl("/address.xml");
    // The results are ignored, since only the duration counts here.
    const std::pair<const char*, std::function<void()>> requests[] = {
        {"sign-in", [] { ZTString t; LoginWithPassword(t, Z("hana"), Z("pw")); }},
        {"renewal", [] { ZTString t(Z("tok")); RefreshAuthToken(t); }},
        {"sign-out", [] { SignOut(Z("tok")); }},
        {"sign-out notice", [] { SendSignOutNotice(); }},
        {"notifications", [] { int32_t a = 0, b = 0; FetchNotificationState(a, b, Z("tok")); }},
        {"configuration", [] { FetchServerConfiguration(); }},
        {"storage", [] { ZTString a, b; FetchStorageUsage(a, b, Z("tok")); }},
        {"address document", [&] { ZTString out; FetchURLFromXML(out, address, "base", 0); }},
    };
    std::vector<std::thread> threads;
    // Has its full size before the first thread starts, so each thread writes its own element and
    // the storage never moves under it.
    std::vector<double> seconds(std::size(requests));
    for (size_t i = 0; i < std::size(requests); ++i)
        threads.emplace_back([&, i] {
            // Real time, because the test clock would not show how long the network call blocked.
            const auto start = std::chrono::steady_clock::now();
            requests[i].second();
            seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    // Bounded: the server ends each reply after 20 s.
    for (auto& t : threads) t.join();
    // Nine seconds leaves three above the time-out and stays well below the 20 s of a full reply.
    for (size_t i = 0; i < std::size(requests); ++i) EXPECT_LT(seconds[i], 9.0) << requests[i].first;
}

// A token with half a surrogate pair has no UTF-8 form, so no request could carry it: refused, the token of
// before kept. A whole pair, other letters and exactly the longest length are carried.
TEST_F(SignIn, ATokenWithHalfASurrogatePairIsRefusedAndAWholeOneKept) {
    // A first half alone, one at the end, a second half at the start, and both halves in the wrong
    // order. The doubled backslash leaves the escape for the JSON parser to decode.
    for (const char* token : {"\\ud800", "a\\ud83d", "\\ude00b", "a\\ude00\\ud83db"}) {
        SCOPED_TRACE(token);
        SetAuthToken(Z("old"));
        EXPECT_EQ(ParseLoginReply(StreamOf(std::string(R"({"auth_token": ")") + token +
                                           R"(", "account_info": {"quil_user_id": 3}})")),
                  0);
        EXPECT_EQ(Stored(GetAuthToken), "old");
    }
    const std::string longest(kLongestAuthToken - 1, 'k');
    for (const std::string& token : {std::string("a\\ud83d\\ude00b"), std::string("caf\\u00e9"), longest + "\\u00e9"}) {
        SCOPED_TRACE(token.substr(0, 20));
        SetAuthToken(Z("old"));
        EXPECT_EQ(ParseLoginReply(StreamOf(R"({"auth_token": ")" + token + R"(", "account_info": {"quil_user_id": 3}})")), 1);
        EXPECT_NE(Stored(GetAuthToken), "old");
    }
    EXPECT_EQ(Stored(GetAuthToken).size(), longest.size() + 2) << "4096 units, the last of two bytes";
    // One unit over the limit is refused, even in plain letters.
    EXPECT_FALSE(IsSendableAuthToken(ZTString(std::u16string(kLongestAuthToken + 1, u'k'))));
}

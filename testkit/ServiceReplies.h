#pragma once
// The hostile answers a web service or a storage host can give one request, as responses of the loopback
// server's routes (and of the fake web service's scripted faults). None of them is the step done: a client
// that takes one for success has lost or wrongly stamped the user's data. The answers that hold a request
// for its whole time-out or longer are a table of their own.
#include <string>
#include <vector>

namespace testkit {

struct SServiceReply {
    const char* name;
    // One response object of a route, as JSON text.
    std::string response;
};

inline const std::vector<SServiceReply>& HostileServiceReplies() {
    static const std::vector<SServiceReply> replies = {
        {"server error", R"({"status": 500})"},
        {"unauthorised", R"({"status": 401})"},
        {"forbidden", R"({"status": 403})"},
        {"not found", R"({"status": 404})"},
        {"cut", R"({"drop": true})"},
        {"empty 200", R"({"status": 200})"},
        {"foreign document", R"({"xml": "<x/>"})"},
        {"error 2003 in a 200",
         R"({"xml": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response errno=\"2003\"><message>changed meanwhile</message></response>"})"},
        {"error 9000 in a 200",
         R"({"xml": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response errno=\"9000\"><message>maintenance</message></response>"})"},
        {"wrong length", R"({"xml": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response errno=\"0\"/>", "length": 4000})"},
        // Sign-in and renewal replies that name a user but carry no token.
        {"token missing", R"({"json": "{\"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token empty", R"({"json": "{\"auth_token\": \"\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token a number", R"({"json": "{\"auth_token\": 7, \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token null", R"({"json": "{\"auth_token\": null, \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        // Tokens no request could carry as they are.
        {"token blank", R"({"json": "{\"auth_token\": \" \", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token a tab", R"({"json": "{\"auth_token\": \"\\t\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token with a line break",
         R"({"json": "{\"auth_token\": \"a\\r\\nX-Evil: 1\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token a NUL", R"({"json": "{\"auth_token\": \"\\u0000\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token of 2 MiB", R"({"json": "{\"auth_token\": \")" + std::string(size_t(2) << 20, 'k') +
                               R"(\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
    };
    return replies;
}

// The answers to a password sign-in: the hostile ones, and a token for no account named (a renewal may
// leave the account out; a sign-in that does would pair the token with the user id of the one before).
inline const std::vector<SServiceReply>& SignInReplies() {
    static const std::vector<SServiceReply> replies = [] {
        std::vector<SServiceReply> all = HostileServiceReplies();
        all.push_back({"no user id", R"({"json": "{\"auth_token\": \"tok-other\", \"expires_in\": 3600, \"account_info\": {}}"})"});
        all.push_back({"no account", R"({"json": "{\"auth_token\": \"tok-other\", \"expires_in\": 3600}"})"});
        return all;
    }();
    return replies;
}

// The answers to a commit: the hostile ones, and successes whose content does not name the pass's files
// (the service did not commit them, or says nothing of them). Neither confirms the files sent.
inline const std::vector<SServiceReply>& CommitReplies() {
    static const std::vector<SServiceReply> replies = [] {
        std::vector<SServiceReply> all = HostileServiceReplies();
        all.push_back({"success naming no files",
                       R"({"xml": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response errno=\"0\"><Content><revision>99</revision><cfiles/></Content></response>"})"});
        all.push_back({"success naming only some",
                       R"({"xml": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response errno=\"0\"><Content><revision>99</revision><cfiles><cfile lastModified=\"2031/01/01 00:00:00\" versionId=\"v-named\" size=\"1\">data/a.png</cfile></cfiles></Content></response>"})"});
        return all;
    }();
    return replies;
}

// Answers that hold a request as long as its limits let them: none at all, a body that trickles too steadily
// for the no-progress limit, one that pauses just under it between pieces. Each lasts 20 s on the server.
inline const std::vector<SServiceReply>& StallingServiceReplies() {
    static const std::vector<SServiceReply> replies = {
        {"no answer", R"({"delay_ms": 20000, "body": "late"})"},
        {"steady trickle", R"({"body_size": 20480, "slow_body_ms": 1000})"},
        {"slow trickle", R"({"body_size": 5120, "slow_body_ms": 4000})"},
    };
    return replies;
}

} // namespace testkit

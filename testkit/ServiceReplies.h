#pragma once
// The hostile answers a web service or a storage host can give one request, as responses of the loopback
// server's routes (and of the fake web service's scripted faults). None of them is the step done: a client
// that takes one for success has lost or wrongly stamped the user's data. The answers that hold a request
// for its whole time-out or longer are a table of their own.
#include <algorithm>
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
        {"token zero", R"({"json": "{\"auth_token\": 0, \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token false", R"({"json": "{\"auth_token\": false, \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token an object", R"({"json": "{\"auth_token\": {}, \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token an array", R"({"json": "{\"auth_token\": [], \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        // The requests' own word for no token: sent as it is, it reads as no one signed in.
        {"token the word none",
         R"({"json": "{\"auth_token\": \"none\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        // Tokens no request could carry as they are.
        {"token blank", R"({"json": "{\"auth_token\": \" \", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token with a space inside",
         R"({"json": "{\"auth_token\": \"tok en\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token a tab", R"({"json": "{\"auth_token\": \"\\t\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token with a line break",
         R"({"json": "{\"auth_token\": \"a\\r\\nX-Evil: 1\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token a NUL", R"({"json": "{\"auth_token\": \"\\u0000\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token of 8 KiB", R"({"json": "{\"auth_token\": \")" + std::string(size_t(8) << 10, 'k') +
                               R"(\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
        {"token of 2 MiB", R"({"json": "{\"auth_token\": \")" + std::string(size_t(2) << 20, 'k') +
                               R"(\", \"expires_in\": 3600, \"account_info\": {\"quil_user_id\": 5}}"})"},
    };
    return replies;
}

// Tokens spelt like an absence to some reader ("null", "0", "false", the placeholder in other letters): the
// service issued them, so they sign in and every request carries them as they are.
inline const std::vector<const char*>& AbsenceLikeTokens() {
    static const std::vector<const char*> tokens = {"null", "0", "false", "None", "NONE", "none-1", "{}", "[]"};
    return tokens;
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

// Replies as a parser of service replies meets them: well formed and long (8 and 31 MiB, under the 32 MiB
// reply limit, of small elements as a listing's file list), nested ever deeper just under the 1 MiB a tree
// is read from, and cut short. None is an answer of a few fields that a document tree may hold at its usual
// cost of some fifty times its text.
struct SReplyText {
    const char* name;
    std::string text;
};

// head, as many items as fit, tail: at most bytes long.
inline std::string FilledText(const std::string& head, const std::string& item, const std::string& tail, size_t bytes) {
    std::string out = head;
    out.reserve(bytes);
    while (out.size() + item.size() + tail.size() <= bytes) out += item;
    return out + tail;
}

inline std::string LongReplyText(size_t bytes) {
    return FilledText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><response errno=\"0\"><message>m</message>",
                      "<cfile lastModified=\"2020/01/01 00:00:00\" versionId=\"v\" size=\"1\">a/b.png</cfile>",
                      "</response>", bytes);
}

// The same for the JSON replies: an object of the sign-in's and the notices' fields and a long list.
inline std::string LongJsonReplyText(size_t bytes) {
    return FilledText(R"({"auth_token": "t", "expires_in": 3600, "account_info": {"quil_user_id": 5}, )"
                      R"("has_notification": true, "items": [)",
                      R"("a/b.png", )", R"("end"]})", bytes);
}

// head, as many opening and closing pairs around each other as fit, tail: at most bytes long.
inline std::string NestedText(const std::string& head, const std::string& open, const std::string& close,
                              const std::string& tail, size_t bytes) {
    const size_t pairs = (bytes - std::min(bytes, head.size() + tail.size())) / (open.size() + close.size());
    std::string out = head;
    out.reserve(bytes);
    for (size_t i = 0; i < pairs; ++i) out += open;
    for (size_t i = 0; i < pairs; ++i) out += close;
    return out + tail;
}

// Under the 1 MiB a reply is read as a tree from.
inline constexpr size_t kNestedReplyBytes = (size_t(1) << 20) - 1024;

// The long replies of LongText's making at 8 and 31 MiB, the nested one, and two cut ones.
template <class LongText>
std::vector<SReplyText> LongAndCut(LongText longText, const std::string& nested, const std::string& cutEarly) {
    std::vector<SReplyText> all = {{"8 MiB", longText(size_t(8) << 20)}, {"31 MiB", longText(size_t(31) << 20)},
                                   {"nested deep", nested}};
    const std::string whole = longText(4096);
    all.push_back({"cut", whole.substr(0, whole.size() / 2)});
    all.push_back({"cut early", cutEarly});
    return all;
}

inline const std::vector<SReplyText>& LongAndCutReplies() {
    static const std::vector<SReplyText> replies =
        LongAndCut(LongReplyText,
                   NestedText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><response errno=\"0\"><message>m</message>",
                              "<a>", "</a>", "</response>", kNestedReplyBytes),
                   "<?xml version=\"1.0\"?><response errno=\"0\"");
    return replies;
}

inline const std::vector<SReplyText>& LongAndCutJsonReplies() {
    static const std::vector<SReplyText> replies =
        LongAndCut(LongJsonReplyText,
                   NestedText(R"({"auth_token": "t", "expires_in": 3600, "account_info": {"quil_user_id": 5}, )"
                              R"("has_notification": true, "items": )",
                              "[", "]", "}", kNestedReplyBytes),
                   R"({"auth_token": "t)");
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

namespace testkit {

// The largest replies a heavy user's own data makes, which every reader of them takes whole: the listing of
// the 30 kept settings backups with their files (whole settings folders of three programs, 2,000 files each),
// the commit of a content of 60,000 files with Japanese names, and the same content listed.
struct SLargestReply {
    const char* name;
    std::string text;
    size_t records;  // content records in it
    size_t files;    // files of all its records
};

// One content record of files files under folder, each listed as the service lists it.
inline std::string ContentRecordText(const std::string& id, const std::string& folder, size_t files) {
    std::string out = "<Content><id>" + id + "</id><name>" + id + "</name><revision>7</revision><key>" + id +
                      "</key><contentType>settings</contentType><size>" + std::to_string(files * 4096) +
                      "</size><enable>1</enable><cfiles>";
    for (size_t i = 0; i < files; ++i)
        out += "<cfile lastModified=\"2031/01/01 00:00:00\" versionId=\"v" + std::to_string(i) + "\" size=\"4096\">" +
               folder + std::to_string(i) + ".xml</cfile>";
    return out + "</cfiles></Content>";
}

inline std::string ContentRecordsReplyText(size_t records, const std::string& folder, size_t files) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response errno=\"0\">";
    for (size_t r = 0; r < records; ++r) out += ContentRecordText("backup-" + std::to_string(r), folder, files);
    return out + "</response>";
}

// A folder of settings as a backup takes it, and one of a user's material with Japanese names.
inline const std::string kSettingsFolderText = "Settings/Program/Brush/Palette/Item_";
inline const std::string kJapaneseFolderText =
    "\xe7\xb4\xa0\xe6\x9d\x90/\xe6\xb0\xb4\xe5\xbd\xa9\xe3\x83\x96\xe3\x83\xa9\xe3\x82\xb7/"
    "\xe3\x81\xab\xe3\x81\x98\xe3\x81\xbf\xe7\xb7\x9a\xe3\x81\xae\xe4\xb8\x8b\xe5\x9c\xb0_";

inline const std::vector<SLargestReply>& LargestLegitimateReplies() {
    static const std::vector<SLargestReply> replies = {
        {"30 backups of 2,000 files", ContentRecordsReplyText(30, kSettingsFolderText, 2000), 30, 60000},
        {"a content of 60,000 files with Japanese names", ContentRecordsReplyText(1, kJapaneseFolderText, 60000), 1,
         60000},
    };
    return replies;
}

} // namespace testkit

namespace testkit {

// A package's catalog document of files files with Japanese names (some 110 bytes a file), and its
// information document listing the same files: the largest a heavy user's package makes at 50,000 files.
inline std::string PackageDocumentText(const std::string& root, const std::string& attributes, size_t files) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + attributes + "><catalog><uuid>u-1</uuid>";
    for (size_t i = 0; i < files; ++i)
        out += "<file id=\"f" + std::to_string(i) + "\" size=\"4096\" path=\"" + kJapaneseFolderText + std::to_string(i) +
               ".png\"/>";
    return out + "</catalog></" + root + ">";
}

inline constexpr size_t kLargestPackageFiles = 50000;

// The slowest steady line a heavy user's replies are waited for on, in bytes a second, and the seconds a
// reply of the given bytes takes on it.
inline constexpr double kSlowSteadyLineBytesPerSecond = 50000.0;
inline double SecondsOnASlowSteadyLine(size_t bytes) { return double(bytes) / kSlowSteadyLineBytesPerSecond; }

// The largest legitimate reply of each kind of reader on the slow steady line: a reader of it must wait as
// long as it takes (no whole-exchange deadline, or one at least that long).
enum class EReplyReader { kListing, kCommit, kCatalog, kInformation };
struct SSlowSteadyReply {
    const char* name;
    EReplyReader reader;
    std::string text;
    double seconds;  // on the slow steady line
};

inline const std::vector<SSlowSteadyReply>& SlowSteadyLargestReplies() {
    static const std::vector<SSlowSteadyReply> replies = [] {
        std::vector<SSlowSteadyReply> all;
        const auto add = [&](const char* name, EReplyReader reader, std::string text) {
            const double seconds = SecondsOnASlowSteadyLine(text.size());
            all.push_back({name, reader, std::move(text), seconds});
        };
        for (const auto& r : LargestLegitimateReplies()) {
            add(r.name, EReplyReader::kListing, r.text);
            if (r.records == 1) add(r.name, EReplyReader::kCommit, r.text);
        }
        add("a catalog of 50,000 files", EReplyReader::kCatalog,
            PackageDocumentText("archive", " version=\"2.0.2\"", kLargestPackageFiles));
        add("the information of 50,000 files", EReplyReader::kInformation,
            PackageDocumentText("r", " errno=\"0\"", kLargestPackageFiles));
        return all;
    }();
    return replies;
}

} // namespace testkit

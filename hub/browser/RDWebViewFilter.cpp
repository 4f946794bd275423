/*
 * Decides which URLs the embedded browser may open, which get the navigation bar and which carry
 * the user's token, and sends the commands that open them. Each of the three questions converts
 * the URL to UTF-8 and asks the process-wide list; while that list is empty, the built-in patterns
 * from the module's strings answer instead. Both paths end in MatchesUrlPattern, which takes
 * compiled expressions from a shared cache and treats any failure as no match. OpenUrlInWebView
 * either navigates at once or stores the URL when the page bridge is not ready, and
 * NavigateWebView attaches the token. DownloadWebWhiteList refreshes only the file; a new list
 * takes effect through SetWebViewFilters.
 */
#include "hub/browser/RDWebViewFilter.h"

#include <boost/regex.hpp>
#include <xercesc/dom/DOM.hpp>

#include <map>
#include <mutex>

#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/SignInState.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

// UTF-8 of the text; a lone surrogate (a page can report one) becomes U+FFFD instead of failing.
std::string Utf8(const ZTString& text) {
    std::string out;
    const std::u16string_view units = text.GetView();
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        // The bound is tested before the next unit is read, so a high surrogate at the end of the
        // text counts as lone. A pair such as D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600, and the increment inside the sum skips its second half.
        if (IsHighSurrogate(char16_t(c)) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]))
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (IsSurrogate(char16_t(c)))
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The one list that the setter replaces and the three URL questions read. Empty has a meaning of
// its own: the built-in patterns are in force.
RDWebViewFilterList& Filters() {
    static RDWebViewFilterList list;
    return list;
}

// Code points, so that a pattern's characters and "." stand for whole characters, as in Perl; a byte
// that starts no valid sequence becomes U+FFFD.
std::wstring CodePoints(const std::string& utf8) {
    std::wstring out;
    const auto* b = reinterpret_cast<const uint8_t*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b0 = b[i];
        // The sequence length the lead byte announces, 0 for a byte that cannot lead. C0 and C1
        // could only start overlong forms, and F5 and above would pass 0x10FFFF.
        const size_t need = b0 < 0x80 ? 1 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : b0 >= 0xE0 && b0 < 0xF0 ? 3 : b0 >= 0xF0 && b0 < 0xF5 ? 4 : 0;
        uint32_t c = 0xFFFD;
        size_t used = 1;
        if (need == 1) {
            c = b0;
        } else if (need && i + need <= n) {
            // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for
            // three and 0x07 for four.
            uint32_t v = b0 & (0xFF >> (need + 1));
            bool ok = true;
            for (size_t k = 1; k < need; ++k) {
                ok = ok && (b[i + k] & 0xC0) == 0x80;
                v = (v << 6) | (b[i + k] & 0x3F);
            }
            // The smallest value that needs this many bytes; anything below it is an overlong
            // spelling. E0 80 AF decodes to 0x2F, is under 0x800 and is refused, so a slash cannot
            // hide in a longer form.
            const uint32_t least = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
            if (ok && v >= least && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) {
                c = v;
                // Only a valid sequence is skipped as a whole. Otherwise the step stays one byte,
                // so a valid character right after a broken lead byte is still found.
                used = need;
            }
        }
        out += wchar_t(c);
        i += used;
    }
    return out;
}

// Compiled once per pattern text; a pattern that does not compile is kept as null.
class PatternCache {
public:
    // The lock covers lookup, compiling and insertion, so two threads never compile the same text
    // twice side by side. A failed compile is stored as well, which spares later calls the
    // attempt; callers must test the result for null.
    std::shared_ptr<const boost::wregex> Get(const std::string& pattern) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_compiled.find(pattern);
        if (it != m_compiled.end()) return it->second;
        std::shared_ptr<const boost::wregex> compiled;
        try {
            // Perl's defaults: "." does not match a line break.
            compiled = std::make_shared<const boost::wregex>(CodePoints(pattern), boost::regex::perl | boost::regex::no_mod_s);
        } catch (...) {
        }
        // At 1024 entries the whole cache is dropped rather than single ones. A match that is
        // running elsewhere keeps its expression alive through its own shared pointer.
        if (m_compiled.size() >= kCacheLimit) m_compiled.clear();
        m_compiled.emplace(pattern, compiled);
        return compiled;
    }

private:
    static constexpr size_t kCacheLimit = 1024;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const boost::wregex>> m_compiled;
};

PatternCache& Cache() {
    static PatternCache cache;
    return cache;
}

// Guards g_builtInLists. Both sit outside BuiltIn because ForgetBuiltInFiltersForTests has to
// clear the same map.
std::mutex g_builtInMutex;
std::map<uint32_t, std::vector<std::string>> g_builtInLists;

// The reference outlives the lock: inserting into a std::map does not move its other entries, so
// it stays valid until ForgetBuiltInFiltersForTests clears the map.
const std::vector<std::string>& BuiltIn(uint32_t first) {
    std::mutex& mutex = g_builtInMutex;
    auto& lists = g_builtInLists;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = lists.find(first);
    if (it != lists.end()) return it->second;
    std::vector<std::string> patterns;
    try {
        // The limit of 32 keeps one list from running into the next: the bar list starts at
        // 0x220140, and 32 ids further is 0x220160, where the token list begins.
        for (uint32_t i = 0; i < kBuiltInPatternsMax; ++i) {
            ZTString text;
            GetResourceString(text, first + i, GetHubModule());
            if (text.GetLength() == 0) break;
            patterns.push_back(Utf8(text));
        }
    } catch (...) {
    }
    // Not kept while the package is missing, so that a later start of the resources is seen.
    if (patterns.empty()) {
        static const std::vector<std::string> none;
        return none;
    }
    // The key was found missing under this same lock, so the insertion always happens and the
    // moved patterns land in the map.
    return lists.emplace(first, std::move(patterns)).first->second;
}

// With no built-in patterns available the loop has nothing to try and the answer is false, so
// missing resources admit nothing.
bool AnyBuiltIn(uint32_t first, const std::string& url) {
    for (const std::string& pattern : BuiltIn(first))
        if (MatchesUrlPattern(pattern, url)) return true;
    return false;
}

// Takes off the zero byte that SetWebViewFilters appended. Left in place, it would be part of the
// expression, and no ordinary URL could match to its end.
std::string PatternOf(const RDWebViewFilter& record) {
    const ZTData& bytes = record.patternBytes;
    std::string text(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

ZTString ProgramVersion() {
    ZTString version;
    GetHubModuleVersion(version);
    return version;
}

bool StartsWithNoCase(const ZTString& text, const char* prefix) {
    const ZTString p(prefix);
    return text.GetLength() >= p.GetLength() &&
           ZTString::IsEqual(ZTString(text.GetView().substr(0, size_t(p.GetLength()))), p, 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The Windows path a file URL names, escapes decoded; false for anything that is not a plain absolute
// path (a host, a relative or "."/".." component, a malformed escape).
bool FileUrlPath(ZTString& out, const ZTString& url) {
    ZTString scheme, rest;
    if (!SplitUrlScheme(url, scheme, rest) || scheme.GetView() != u"file") return false;
    std::string text = Utf8(rest);
    // The query and fragment are cut before decoding, so an escaped "%23" or "%3F" stays part of a
    // file name: "/C:/a%23b.htm#top" becomes "C:\a#b.htm".
    const size_t end = text.find_first_of("?#");
    if (end != std::string::npos) text.resize(end);
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must exist within the text, so a trailing "%4" is refused. "%41" gives 4 *
        // 16 + 1 = 65, the letter A.
        if (i + 2 >= text.size() || HexDigit(text[i + 1]) < 0 || HexDigit(text[i + 2]) < 0) return false;
        decoded += char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
        i += 2;
    }
    // Checked after decoding, because escapes can produce a zero byte or broken UTF-8 that the URL
    // text did not show.
    if (decoded.find('\0') != std::string::npos || !IsValidUTF8(decoded.data(), int32_t(decoded.size()))) return false;
    // Also after decoding, so that a slash written as "%2F" becomes a separator and the component
    // check below sees the same parts as the file system.
    for (char& c : decoded)
        if (c == '/') c = '\\';
    // "file:///C:/..." has a slash before the drive.
    if (decoded.size() >= 4 && decoded[0] == '\\' && decoded[2] == ':') decoded.erase(0, 1);
    // A drive letter, a colon and a backslash are required. A host form such as "server\share"
    // fails at the colon.
    if (decoded.size() < 3 || !std::isalpha(static_cast<unsigned char>(decoded[0])) || decoded[1] != ':' ||
        decoded[2] != '\\')
        return false;
    // Walks the components after "C:\". For "C:\a\.." the parts are "a" and then "..", which
    // refuses the path; names that merely contain dots, such as "a..b", pass.
    size_t start = 3;
    while (start <= decoded.size()) {
        size_t next = decoded.find('\\', start);
        if (next == std::string::npos) next = decoded.size();
        const std::string part = decoded.substr(start, next - start);
        if (part == "." || part == "..") return false;
        start = next + 1;
    }
    UTF8ToString(out, decoded.data(), int32_t(decoded.size()));
    return true;
}

// A folder name that resolves to nothing contains no path; the test keeps an empty folder from
// reaching IsPathInside.
bool InsideNamedFolder(const ZTString& path, const ZTIdentifier& folderId) {
    ZTString folder;
    GetNamedString(folderId, folder);
    return folder.GetLength() != 0 && IsPathInside(path, folder);
}

bool WriteBytes(const ZTString& path, const ZTData& bytes) {
    try {
        ZTFileHandle file(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
        // Opening keeps the content of an existing file, so it is cut to nothing first; otherwise
        // the tail of a longer old file would follow the new bytes.
        file.SetSize(0);
        // A short write counts as failure, and empty data succeeds with an empty file.
        return bytes.GetSize() == 0 || file.Write(bytes.GetBytes(), bytes.GetSize()) == bytes.GetSize();
    } catch (...) {
        return false;
    }
}

} // namespace

bool MatchesUrlPattern(const std::string& pattern, const std::string& url) {
    // Tested before the cache is asked, so overlong patterns are neither compiled nor stored. The
    // limit counts UTF-8 bytes, not characters.
    if (pattern.empty() || pattern.size() > kPatternLengthLimit) return false;
    auto compiled = Cache().Get(pattern);
    if (!compiled) return false;
    try {
        // Pattern and URL are both turned into code points, so they compare like with like. The
        // whole URL must match: "ab" does not admit "abc". Boost throws when a match grows too
        // complex, and that ends as false below.
        return boost::regex_match(CodePoints(url), *compiled, boost::match_default);
    } catch (...) {
        return false;
    }
}

void ForgetBuiltInFiltersForTests() {
    std::lock_guard<std::mutex> lock(g_builtInMutex);
    g_builtInLists.clear();
}

// The new list is built aside and moved in at the end, so the caller may even pass the current
// list. The bytes are made anew from the pattern text, whatever the record held. When no record
// remains, the built-in patterns apply again.
void SetWebViewFilters(const RDWebViewFilterList& records) {
    RDWebViewFilterList list;
    for (const auto& record : records) {
        if (!record) continue;
        auto copy = std::make_shared<RDWebViewFilter>();
        copy->showBar = record->showBar;
        copy->addToken = record->addToken;
        copy->version = record->version;
        copy->pattern = record->pattern;
        StringToUTF8(copy->patternBytes, copy->pattern);
        const uint8_t zero = 0;
        copy->patternBytes.Append(&zero, 1);
        list.push_back(std::move(copy));
    }
    Filters() = std::move(list);
}

// A reference to the live list, not a snapshot: the next SetWebViewFilters changes what it shows.
const RDWebViewFilterList& GetWebViewFilters() { return Filters(); }

bool IsNavigationAllowed(const ZTString& url) {
    const std::string text = Utf8(url);
    const RDWebViewFilterList& list = Filters();
    if (list.empty()) return AnyBuiltIn(kBuiltInNavigationPatternsId, text);
    const ZTString program = ProgramVersion();
    for (const auto& record : list) {
        // An entry without a version never admits navigation, though it can still count for the
        // bar and the token, where the version is not looked at.
        if (record->version.GetLength() == 0 || !MatchesUrlPattern(PatternOf(*record), text)) continue;
        // Equal or newer programs pass. A matching entry meant for a newer program does not end
        // the search, since a later one may still admit the URL.
        if (ZTString::IsEqual(program, record->version) || CompareCatalogVersions(program, record->version) == 1)
            return true;
    }
    return false;
}

bool IsShowBarUrl(const ZTString& url) {
    const std::string text = Utf8(url);
    const RDWebViewFilterList& list = Filters();
    if (list.empty()) return AnyBuiltIn(kBuiltInShowBarPatternsId, text);
    for (const auto& record : list)
        if (record->showBar && MatchesUrlPattern(PatternOf(*record), text)) return true;
    return false;
}

bool RDWebViewFilter::IsUrlAllowed(const ZTString& url) {
    const std::string text = Utf8(url);
    const RDWebViewFilterList& list = Filters();
    if (list.empty()) return AnyBuiltIn(kBuiltInTokenPatternsId, text);
    for (const auto& record : list)
        if (record->addToken && MatchesUrlPattern(PatternOf(*record), text)) return true;
    return false;
}

bool IsWebUrl(const ZTString& url) { return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://"); }

bool IsPageFolderFileUrl(const ZTString& url) {
    try {
        ZTString path;
        if (!FileUrlPath(path, url)) return false;
        return InsideNamedFolder(path, InstallHtmlFolderId) || InsideNamedFolder(path, HtmlFolderId);
    } catch (...) {
        return false;
    }
}

bool IsTrustedPageOrigin(const ZTString& url) {
    // A file URL is decided by its folder alone and never reaches the token patterns.
    if (IsFileUrl(url)) return IsPageFolderFileUrl(url);
    return StartsWithNoCase(url, "https://") && RDWebViewFilter::IsUrlAllowed(url);
}

void NavigateWebView(const std::shared_ptr<ZTView>& board, const ZTString& url) {
    if (!board) return;
    ZTString agent, ignored, command;
    // Sent once per board view. The flag is set only when there is an agent text, so a navigation
    // without one leaves the attempt to the next.
    if (GetViewFlag(board, PropAgentSent) != 1 && GetBrowserAgentText(agent)) {
        SetViewUInt(board, PropAgentSent, 1);
        ZTString quoted;
        QuoteBridgeArgument(quoted, agent);
        command = ZTString("agent ");
        command.Append(quoted);
        board->SendBoardCommand(ignored, command);
    }
    ZTString quotedUrl, zoom, token;
    QuoteBridgeArgument(quotedUrl, url);
    GetBrowserZoomText(zoom);
    // The token travels only over https.
    if (StartsWithNoCase(url, "https://") && RDWebViewFilter::IsUrlAllowed(url)) GetAuthToken(token);
    // The command reads: jump, the quoted URL, the header name and value joined by a colon, then
    // the zoom. The header part is always sent, with kNoAuthTokenValue when there is no token, so
    // the zoom keeps its position.
    command = ZTString("jump ");
    command.Append(quotedUrl);
    command.Append(ZTString(" "));
    command.Append(ZTString(kAuthTokenHeaderName));
    command.Append(ZTString(":"));
    command.Append(token.GetLength() != 0 ? token : ZTString(kNoAuthTokenValue));
    command.Append(ZTString(" "));
    command.Append(zoom);
    board->SendBoardCommand(ignored, command);
}

void OpenUrlInWebView(const std::shared_ptr<ZTView>& container, const ZTString& url) {
    std::weak_ptr<ZTView> weak;
    if (!GetViewLinkedView(weak, container, PropBrowserView)) return;
    auto browser = weak.lock();
    if (!browser) return;
    // Drops a URL still waiting from an earlier call, so that it cannot be opened after this one.
    browser->GetVault().Erase(PropPendingUrl);
    // A navigation of the hub's own: a failure of it may show the error page again.
    browser->GetVault().Erase(PropErrorHop);
    browser->GetVault().Erase(PropFailedUrl);
    if (IsBridgeReady(browser)) {
        if (!IsFileUrl(url)) ShowLoadingView(browser);
        NavigateWebView(browser, url);
        return;
    }
    // The bridge is not ready, so nothing is sent yet. Only one URL can wait, and the last call
    // wins.
    SetViewString(browser, PropPendingUrl, url);
}

void OpenLocalFileInWebView(const std::shared_ptr<ZTView>& container, const ZTString& path) {
    OpenUrlInWebView(container, MakeFileUrl(path));
}

// Escaping "%" too lets FileUrlPath give back the exact name: "50%23" is written as "50%2523" and
// decodes to "50%23" again.
ZTString MakeFileUrl(const ZTString& path) {
    std::u16string url = u"file://";
    for (const char16_t unit : path.GetView()) {
        if (unit == u'%') url += u"%25";
        else if (unit == u'#') url += u"%23";
        else if (unit == u'?') url += u"%3F";
        else url += unit;
    }
    return ZTString(std::u16string_view(url));
}

bool DownloadWebWhiteList(const ZTString& path, const ZTString& version) {
    if (IsOffline()) return false;
    ZTString url;
    if (!GetServerWhiteListUrl(url)) return false;
    // Appended as plain text, so the service's address must not have a query of its own.
    url.Append(ZTString("?ver="));
    url.Append(version);
    ZTData reply;
    int32_t code = 0;
    if (!SendHTTPRequestWithProgress(url, ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 6, reply, code, 0,
                                     ContinueProgress()))
        return false;
    xercesc::DOMDocument* document = ParseXMLReply(reply);
    if (!document) return false;
    // Without "errno" the reply is the list itself.
    ZTString number;
    const xercesc::DOMElement* root = document->getDocumentElement();
    if (root) ReadXMLAttribute(number, root, "errno");
    // The document owns its elements, so the attribute is copied out before the release.
    document->release();
    if (!root) return false;
    if (number.GetView() == u"0") return true;
    if (number.GetView() == u"9999") return false;
    try {
        // The reply goes to the temporary path first, and Commit follows only a complete write.
        ZTTemporaryFilePath target(path);
        if (target.GetWritePath().GetLength() == 0 || !WriteBytes(target.GetWritePath(), reply)) return false;
        target.Commit();
    } catch (...) {
        return false;
    }
    // Packing works on the file already put in place, after the temporary path object has gone out
    // of scope; its result is the result of the whole refresh.
    return PackFileInPlace(path);
}

} // namespace Zantor::Rhodane

#pragma once
// The web white list and the navigation of web views: which URLs a page may open inside the embedded
// browser, which get the navigation bar and which carry the user's token; the commands that open a URL;
// the refresh of the list's file from the service; and which pages may call the native side.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

class RDWebViewFilter {
public:
    int32_t showBar = 0;
    int32_t addToken = 0;
    ZTString version;      // the oldest program version the entry admits navigation for
    ZTData patternBytes;   // the pattern as UTF-8 and a zero byte, made when the record enters the list
    ZTString pattern;      // a regular expression matched against the whole URL

    // The token list.
    static bool IsUrlAllowed(const ZTString& url);
};
using RDWebViewFilterList = std::vector<std::shared_ptr<RDWebViewFilter>>;

// Module strings of the hub package holding the built-in lists, used while no list is loaded: each list
// is read from its first id up to the first empty or missing string.
constexpr uint32_t kBuiltInNavigationPatternsId = 0x220100;
constexpr uint32_t kBuiltInShowBarPatternsId = 0x220140;
constexpr uint32_t kBuiltInTokenPatternsId = 0x220160;
constexpr uint32_t kBuiltInPatternsMax = 32;
// Longer patterns never admit.
constexpr size_t kPatternLengthLimit = 4096;

// Tests only: they start many hub packages in one process; the built-in lists are read anew.
void ForgetBuiltInFiltersForTests();
// Replaces the process-wide list with copies of the non-empty records.
void SetWebViewFilters(const RDWebViewFilterList& records);
const RDWebViewFilterList& GetWebViewFilters();
bool IsNavigationAllowed(const ZTString& url);
bool IsShowBarUrl(const ZTString& url);
// A whole-text match in Perl syntax; a pattern that does not compile or fails while matching gives false.
bool MatchesUrlPattern(const std::string& pattern, const std::string& url);

// The page folders' file URLs, and https pages on the token list: the pages whose calls are dispatched.
bool IsTrustedPageOrigin(const ZTString& url);
bool IsPageFolderFileUrl(const ZTString& url);
// http and https addresses, which the system's browser may be given.
bool IsWebUrl(const ZTString& url);

// "agent" before a board view's first "jump", then "jump" with the token header.
void NavigateWebView(const std::shared_ptr<ZTView>& board, const ZTString& url);
void OpenUrlInWebView(const std::shared_ptr<ZTView>& container, const ZTString& url);
void OpenLocalFileInWebView(const std::shared_ptr<ZTView>& container, const ZTString& path);
// The file URL of a local path as every opener writes it: "file://" and the path as it stands, with
// "%", "#" and "?" escaped, so that folder names holding them stay part of the path.
ZTString MakeFileUrl(const ZTString& path);
// Asks the service for a newer list; errno "0" leaves the file as it is (true), "9999" fails, and a new
// list replaces the file, packed in place.
bool DownloadWebWhiteList(const ZTString& path, const ZTString& version);

} // namespace Zantor::Rhodane

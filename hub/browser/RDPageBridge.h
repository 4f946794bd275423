#pragma once
// The text protocol between the hub and the bridge library: the quoting of command arguments, the words
// of a notification line, and the "callzel" URLs by which a page calls the native side.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// A page call's parameters: the command-name key, the command name, then the URL's key and value
// segments in URL order, raw (not percent-decoded).
using PageCallParameters = std::vector<std::shared_ptr<const ZTString>>;

constexpr const char* kPageCommandNameKey = "87934704-342C-4084-8350-3D869D63048A";
constexpr const char* kPageCallScheme = "callzel";
constexpr const char* kAuthTokenHeaderName = "X-QUIL-AUTH-TOKEN";

// Between double quotes, with a backslash before every space, double quote and backslash.
void QuoteBridgeArgument(ZTString& out, const ZTString& argument);
// The words of a line split at every single space (two spaces give an empty word).
void SplitBridgeLine(ZTStringList& words, const ZTString& line);
// Names of notifications compare ignoring case.
bool IsBridgeName(const ZTString& word, const char* name);

// The scheme (text before the first "://") and the rest; false without "://".
bool SplitUrlScheme(const ZTString& url, ZTString& scheme, ZTString& rest);
// The text before the first "://" equals "file" (case-sensitive).
bool IsFileUrl(const ZTString& url);
// The parameter list of a page call's path (the text after "://").
void BuildPageCallParameters(PageCallParameters& out, const ZTString& path);

} // namespace Zantor::Rhodane

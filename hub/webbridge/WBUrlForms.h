#pragma once
// Addresses as the hub writes them and as the engine loads them: the hub names local files by drive
// path ("file://C:\dir\page.html?x", "file://C:/dir/page.html"), the engine by real file URL. Only files
// inside the data root and the program folder are let through; reports give the hub's form back, with
// escaped non-ASCII characters shown as characters.
#include <optional>
#include <string>

namespace WebBridge {

// The real address to load: other schemes as they are; a drive-path file URL mapped; nullopt for a file
// URL that names nothing inside the two folders (or is not a plain absolute path).
std::optional<std::string> ToEngineUrl(const std::string& hubUrl, const std::string& dataRoot,
                                       const std::string& programFolder);
// The hub's form of an address the engine reports.
std::string ToHubUrl(const std::string& engineUrl, const std::string& dataRoot, const std::string& programFolder);
// Escapes whose bytes form non-ASCII UTF-8 characters become those characters; the others stay.
std::string ToIri(const std::string& url);

} // namespace WebBridge

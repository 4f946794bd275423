// Path text operations: nothing here touches the file system.
#include "framework/foundation/ZTFilePath.h"

#include <boost/rational.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/foundation/ZTCaseFold.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTStringFormatParameter.h"

namespace Zantor {

namespace {

using View = std::u16string_view;
constexpr char16_t kSeparator = u'\\';

// Source file, line and text stay empty, so a handler has the code and the offending path to go
// by.
[[noreturn]] void ThrowFile(int16_t code, const ZTString& path) { throw ZTFileException(code, "", 0, "", path); }

bool IsDriveLetter(char16_t u) { return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'); }

bool HasDrivePrefix(View p) { return p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == u':'; }

// A bare pair of backslashes, with nothing after it, is no share.
bool HasSharePrefix(View p) { return p.size() > 2 && p[0] == kSeparator && p[1] == kSeparator; }

// The parts between backslashes, empty ones included.
std::vector<View> Components(View p) {
    // The views point into p, which must outlive them. "C:\a\" gives "C:", "a" and an empty part;
    // an empty path gives one empty part.
    std::vector<View> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = p.find(kSeparator, start);
        if (at == View::npos) {
            parts.push_back(p.substr(start));
            return parts;
        }
        parts.push_back(p.substr(start, at - start));
        start = at + 1;
    }
}

// Index of the last backslash among all units but the last, or npos.
size_t LastSeparatorBeforeEnd(View p) {
    if (p.size() < 2) return View::npos;
    // Leaving out the last unit keeps a trailing backslash with the last name: "C:\a\" gives 2,
    // the backslash before "a".
    return p.substr(0, p.size() - 1).rfind(kSeparator);
}

void Assign(ZTString& out, View v) { out.Assign(v.data(), static_cast<int32_t>(v.size())); }

void ReplaceUnit(ZTString& out, const ZTString& path, char16_t from, char16_t to) {
    // Working on a copy lets out and path be the same string.
    ZTString copy(path);
    if (copy.GetLength() > 0) {
        char16_t* units = copy.GetWritableBuffer();
        for (int32_t i = 0; i < copy.GetLength(); ++i) {
            if (units[i] == from) units[i] = to;
        }
    }
    out = std::move(copy);
}

bool IsDotComponent(View c) { return c == u"." || c == u".."; }

// Windows drops trailing dots and spaces from a name, so such a name may act as "." or "..".
bool IsDotsAndSpacesOnly(View c) {
    if (c.empty()) return false;
    for (char16_t u : c) {
        if (u != u'.' && u != u' ') return false;
    }
    return true;
}

// The names below a folder with "." and ".." resolved; nothing when a ".." would leave the folder (also
// one that comes back later) or a name of dots and spaces only could act as one.
std::optional<std::vector<View>> StepsBelow(const std::vector<View>& steps) {
    // Serves as a stack: ".\a\..\b" leaves "b", while "a\..\..\a" fails at its second ".." because
    // nothing is left to take back.
    std::vector<View> names;
    for (View step : steps) {
        if (step == u".") continue;
        if (step == u"..") {
            if (names.empty()) return std::nullopt;
            names.pop_back();
            continue;
        }
        if (IsDotsAndSpacesOnly(step)) return std::nullopt;
        names.push_back(step);
    }
    return names;
}

// The path is the folder or lies below it, unit for unit.
bool StartsWithFolder(View path, View folder) {
    if (path.substr(0, folder.size()) != folder) return false;
    // Without a look at the next unit, "C:\ab" would count as below "C:\a". A folder such as "C:\"
    // already ends at such a boundary.
    return path.size() == folder.size() || folder.empty() || folder.back() == kSeparator ||
           path[folder.size()] == kSeparator;
}

// The components of a path without an empty last one (a trailing backslash).
std::vector<View> ComponentsWithoutTrailing(View p) {
    std::vector<View> parts = Components(p);
    // The size test keeps the one empty part of an empty path, so the result has at least one
    // part.
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    return parts;
}

// Components split at "\\" and at "/" (as the file layer splits them), without "." ones and without an
// empty last one.
std::vector<View> NamesWithoutDots(View p) {
    // Replacing one unit by one unit keeps the offsets equal in local and p, which the rebuilding
    // below relies on.
    std::u16string local(p);
    for (char16_t& u : local) {
        if (u == u'/') u = kSeparator;
    }
    std::vector<View> names;
    for (View part : ComponentsWithoutTrailing(local)) {
        if (part == u".") continue;
        // The views must outlive local: they are rebuilt on p, which has the same layout.
        names.push_back(p.substr(size_t(part.data() - local.data()), part.size()));
    }
    return names;
}

} // namespace

// The roots are "C:", "C:\", "\\srv" and "\\srv\". A folder on a share, such as "\\srv\share", is
// not a root, so GetParentPath can still step up from it.
bool IsRootPath(const ZTString& path) noexcept {
    const View p = path.GetView();
    if (p.size() < 2) return false;
    if (HasDrivePrefix(p)) return p.size() == 2 || (p.size() == 3 && p[2] == kSeparator);
    if (HasSharePrefix(p)) {
        const size_t at = p.find(kSeparator, 2);
        return at == View::npos || at == p.size() - 1;
    }
    return false;
}

void GetRootPath(ZTString& out, const ZTString& path) {
    const View p = path.GetView();
    if (HasDrivePrefix(p)) {
        // The backslash is supplied even where the path has none: "C:" gives "C:\".
        const char16_t root[3] = {p[0], u':', kSeparator};
        out.Assign(root, 3);
        return;
    }
    if (HasSharePrefix(p)) {
        const size_t at = p.find(kSeparator, 2);
        // "\\srv\share\x" gives "\\srv\"; "\\srv" alone comes back unchanged, without a backslash.
        Assign(out, at == View::npos ? p : p.substr(0, at + 1));
        return;
    }
    ThrowFile(303, path);
}

void GetParentPath(ZTString& out, const ZTString& path) {
    if (IsRootPath(path)) ThrowFile(303, path);
    const View p = path.GetView();
    const size_t at = LastSeparatorBeforeEnd(p);
    if (at == View::npos) ThrowFile(303, path);
    // The separator is cut off too: "C:\a\b" gives "C:\a", but "C:\a" gives "C:" and not "C:\".
    // AppendPath puts the backslash back when a name follows.
    Assign(out, p.substr(0, at));
}

// A root counts as its own name, and a path without a separator is returned whole, where
// GetFileNameStart throws for both. "C:\a\b\" gives "b".
void GetFileName(ZTString& out, const ZTString& path) {
    if (IsRootPath(path)) {
        out = path;
        return;
    }
    const View p = path.GetView();
    const size_t at = LastSeparatorBeforeEnd(p);
    if (at == View::npos) {
        out = path;
        return;
    }
    View name = p.substr(at + 1);
    if (!name.empty() && name.back() == kSeparator) name.remove_suffix(1);
    Assign(out, name);
}

void GetFileTitle(ZTString& out, const ZTString& path) {
    if (IsRootPath(path)) ThrowFile(203, path);
    ZTString name;
    GetFileName(name, path);
    const View n = name.GetView();
    // The last dot decides: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty title.
    const size_t dot = n.rfind(u'.');
    if (dot == View::npos) {
        out = name;
    } else {
        Assign(out, n.substr(0, dot));
    }
}

void GetExtension(ZTString& out, const ZTString& path) {
    if (IsRootPath(path)) ThrowFile(203, path);
    ZTString name;
    GetFileName(name, path);
    const View n = name.GetView();
    // The result has no dot: "a.tar.gz" gives "gz". "a." and "a" both give an empty extension and
    // cannot be told apart here.
    const size_t dot = n.rfind(u'.');
    if (dot == View::npos) {
        out.Clear();
    } else {
        Assign(out, n.substr(dot + 1));
    }
}

int32_t GetFileNameStart(const ZTString& path) {
    if (IsRootPath(path)) ThrowFile(303, path);
    const size_t at = LastSeparatorBeforeEnd(path.GetView());
    if (at == View::npos) ThrowFile(303, path);
    // For "C:\a\b.txt" the last separator is at 4, so the name starts at 5.
    return static_cast<int32_t>(at + 1);
}

// Edits path in place and needs a separator in it, since GetFileNameStart throws 303 for a bare
// name. ext comes without its dot.
void ChangeExtension(ZTString& path, const ZTString& ext) {
    const int32_t start = GetFileNameStart(path);
    const View name = path.GetView().substr(size_t(start));
    // Searching only the name keeps a dot in a folder name, as in "C:\a.b\c", from being taken for
    // the extension.
    const size_t dot = name.rfind(u'.');
    if (dot != View::npos) {
        // In "C:\a\b.txt" the start is 5 and the dot is at 1 in the name, so 7 units stay:
        // "C:\a\b.", with its dot.
        const int32_t from = start + static_cast<int32_t>(dot) + 1;
        path.Resize(from);
        path.Append(ext);
        return;
    }
    // Otherwise the extension would land behind the backslash: "C:\a\" with "txt" must become
    // "C:\a.txt".
    if (path.GetLength() > 0 && path.GetView().back() == kSeparator) path.Resize(path.GetLength() - 1);
    const char16_t dotUnit = u'.';
    path.Append(&dotUnit, 1);
    path.Append(ext);
}

// Joins text only: a component such as ".." goes in as it is. An empty path gets no leading
// backslash. Use AppendChildName where the component must be one plain name.
void AppendPath(ZTString& path, const ZTString& component) {
    if (path.GetLength() > 0 && path.GetView().back() != kSeparator) {
        const char16_t sep = kSeparator;
        path.Append(&sep, 1);
    }
    path.Append(component);
}

bool IsSingleFileName(const ZTString& name) noexcept {
    const View n = name.GetView();
    if (n.empty() || IsDotsAndSpacesOnly(n)) return false;
    for (char16_t u : n) {
        // Both separators would add a level, and a colon has its own meaning in Windows paths
        // (drive or stream). Control characters are refused too.
        if (u == kSeparator || u == u'/' || u == u':' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

void AppendChildName(ZTString& path, const ZTString& name) {
    if (!IsSingleFileName(name)) {
        // The joined text is made for the exception alone; path itself stays unchanged on a
        // refusal.
        ZTString joined(path);
        AppendPath(joined, name);
        ThrowFile(303, joined);
    }
    AppendPath(path, name);
}

// Keeps an extension that is already there, unlike ChangeExtension: "a.txt" with "bak" gives
// "a.txt.bak". A path that ends in a dot gets no second one.
void AppendExtension(ZTString& path, const ZTString& ext) {
    if (path.GetLength() > 0 && path.GetView().back() != u'.') {
        const char16_t dot = u'.';
        path.Append(&dot, 1);
    }
    path.Append(ext);
}

// Compares text without regard to case and resolves nothing, so "C:\a" and "C:\a\" differ.
int ComparePaths(const ZTString& a, const ZTString& b) { return ZTString::Compare(a, b, kStringFoldCase); }

bool IsSamePathText(const ZTString& a, const ZTString& b) { return ZTString::IsEqual(a, b, kStringFoldCase); }

// ext is given without its dot, and an empty ext matches a name that has no extension. A root path
// makes GetExtension throw, which ends as false.
bool HasExtension(const ZTString& path, const ZTString& ext) noexcept {
    try {
        ZTString actual;
        GetExtension(actual, path);
        return IsSamePathText(actual, ext);
    } catch (...) {
        return false;
    }
}

bool IsNumberedFileName(const ZTString& path, const ZTString& prefix) noexcept {
    try {
        ZTString name, head;
        GetFileName(name, path);
        ZTString::Format(head, ZTString("%s_"), prefix);
        // At least one unit must follow the underscore. With prefix "log", the name "log_" fails
        // here, and "LOG_12" goes on with "12" as the rest.
        if (name.GetLength() <= head.GetLength()) return false;
        const View n = name.GetView();
        if (!IsEqualFolded(n.substr(0, size_t(head.GetLength())), head.GetView())) return false;
        ZTRational number;
        const View rest = n.substr(size_t(head.GetLength()));
        return ParseRational(number, 16, rest.data(), static_cast<int32_t>(rest.size()));
    } catch (...) {
        return false;
    }
}

// Each colon is replaced, that of a drive included, so "C:\a" becomes "C", two backslashes and
// "a".
void ColonsToBackslashes(ZTString& out, const ZTString& path) { ReplaceUnit(out, path, u':', kSeparator); }

void BackslashesToColons(ZTString& out, const ZTString& path) { ReplaceUnit(out, path, kSeparator, u':'); }

void SlashesToBackslashes(ZTString& out, const ZTString& path) { ReplaceUnit(out, path, u'/', kSeparator); }

void BackslashesToSlashes(ZTString& out, const ZTString& path) { ReplaceUnit(out, path, kSeparator, u'/'); }

// The result starts with "." or "..", the form ResolveRelativePath asks for. Dot steps inside the
// arguments are not resolved. A path with neither drive nor share prefix throws 303 through
// GetRootPath.
bool MakeRelativePath(ZTString& out, const ZTString& target, const ZTString& baseFolder) {
    ZTString targetRoot, baseRoot;
    GetRootPath(targetRoot, target);
    GetRootPath(baseRoot, baseFolder);
    if (!IsSamePathText(targetRoot, baseRoot)) {
        // No relative path leads from one root to another, so the caller gets the full target and
        // false.
        out = target;
        return false;
    }
    // A trailing backslash ("C:\", "C:\a\") names the same folder and adds no step.
    const std::vector<View> t = ComponentsWithoutTrailing(target.GetView());
    const std::vector<View> b = ComponentsWithoutTrailing(baseFolder.GetView());
    size_t common = 0;
    while (common < t.size() && common < b.size() && IsEqualFolded(t[common], b[common])) ++common;
    std::u16string text;
    // One ".." for each base folder below the common part. Target "C:\a\b\f.txt" and base "C:\a\c"
    // share "C:" and "a", so up is 1 and the result is "..\b\f.txt"; a target equal to the base
    // gives ".".
    const size_t up = b.size() - common;
    if (up == 0) {
        text = u".";
    } else {
        text = u"..";
        for (size_t i = 1; i < up; ++i) text += u"\\..";
    }
    for (size_t i = common; i < t.size(); ++i) {
        text += kSeparator;
        text += t[i];
    }
    Assign(out, text);
    return true;
}

// Applies the steps one by one to a copy of the base: "..\b\f.txt" on "C:\a\c" goes through "C:\a"
// and "C:\a\b" to "C:\a\b\f.txt". The result may lie outside the base; ResolveRelativePathInside
// refuses that.
void ResolveRelativePath(ZTString& out, const ZTString& relative, const ZTString& baseFolder) {
    const std::vector<View> parts = Components(relative.GetView());
    if (parts.empty() || !IsDotComponent(parts[0])) ThrowFile(2, relative);
    ZTString result(baseFolder);
    result.Reserve(baseFolder.GetLength() + relative.GetLength() + 1);
    for (View part : parts) {
        if (part == u".") continue;
        if (part == u"..") {
            ZTString parent;
            // Throws 303 once the steps have used up the path and a root is reached.
            GetParentPath(parent, result);
            result = std::move(parent);
            continue;
        }
        AppendPath(result, ZTString(part));
    }
    out = std::move(result);
}

void ResolveRelativePathInside(ZTString& out, const ZTString& relative, const ZTString& baseFolder) {
    // The file layer reads "/" as a separator, so a ".." hidden behind one must count here too.
    ZTString local;
    SlashesToBackslashes(local, relative);
    const std::vector<View> parts = Components(local.GetView());
    // The steps are judged before they are applied, so a path that leaves the folder and comes
    // back is refused as well.
    if (parts.empty() || !IsDotComponent(parts[0]) || !StepsBelow(parts)) ThrowFile(2, relative);
    ZTString result;
    ResolveRelativePath(result, local, baseFolder);
    // Catches what the step count lets through. An empty step adds just a backslash, so with base
    // "C:\a" the relative path ".", two backslashes and ".." ends at "C:", outside the base.
    if (!StartsWithFolder(result.GetView(), baseFolder.GetView())) ThrowFile(2, relative);
    out = std::move(result);
}

bool IsRelativePath(const ZTString& path) noexcept {
    const View p = path.GetView();
    // Without a separator find gives npos and substr takes the whole path, so "." and ".." alone
    // count as relative. "a\b" does not, as it has no leading dot step.
    return IsDotComponent(p.substr(0, p.find(kSeparator)));
}

// Tells only whether the steps down outnumber the steps up: "..\a\b" counts -1 + 1 + 1 = 1 and is
// true, although it leaves the folder first. IsPathTextInside is the test for containment.
bool IsRelativePathDescending(const ZTString& path) noexcept {
    if (!IsRelativePath(path)) return false;
    int64_t depth = 0;
    for (View part : Components(path.GetView())) {
        if (part == u".") continue;
        depth += part == u".." ? -1 : 1;
    }
    return depth > 0;
}

// Decides by whole names and without regard to case, so "C:\ab" is not inside "C:\a". The folder
// itself is not inside either.
bool IsPathTextInside(const ZTString& path, const ZTString& folder) noexcept {
    try {
        if (IsRootPath(path)) return false;
        const std::vector<View> p = NamesWithoutDots(path.GetView());
        const std::vector<View> f = NamesWithoutDots(folder.GetView());
        // The path needs at least one name more than the folder, which also keeps p[i] in range
        // below.
        if (f.size() >= p.size()) return false;
        for (size_t i = 0; i < f.size(); ++i) {
            if (!IsEqualFolded(f[i], p[i])) return false;
        }
        // What follows the folder must stay below it and leave a name: "C:\a\b\.." is not inside
        // "C:\a", since the ".." takes "b" back.
        const auto below = StepsBelow(std::vector<View>(p.begin() + std::ptrdiff_t(f.size()), p.end()));
        return below && !below->empty();
    } catch (...) {
        // A failure, such as lack of memory, counts as not inside.
        return false;
    }
}

} // namespace Zantor

// Every module string and picture that the program reads by a fixed id is in the package of the module
// it is read from, in every language folder the program ships. An id without one shows an empty alert,
// question or caption, leaves a feature without the address of its service, or a button or list without
// its picture; the tests that install stand-ins of their own never see it. The product sources are
// scanned: the calls of the getters and of every function that hands one of its integer parameters on to
// them, with ids given plainly, by constants, by the id tables and record tables they are read from, and
// the alert and address groups whose ids travel through tables before they reach a getter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

namespace moduletextstest {

namespace fs = std::filesystem;

namespace {

// The folders of the program's code; a tests folder anywhere below them is left out.
const char* const kProductFolders[] = {"hub", "framework", "bookview", "n3dcore", "velkor", "lightwave"};

// The getters of a module's package, by the resources folder of the module they answer.
const std::pair<const char*, const char*> kPackageGetters[] = {{"GetHubModule", "hub"},
                                                               {"GetFrameworkResource", "framework"},
                                                               {"GetBookViewerResourceID", "bookviewer"},
                                                               {"GetPreviewerSettingsResource", "bookpreview"},
                                                               {"GetResourceBundle", "n3dcore"}};

// A getter the scan starts from, and which of its arguments is the id.
struct SGetter {
    const char* name;
    // Counted from 0: GetResourceString(s, id, package) has its id at 1, ShowResourceAlert(id,
    // ...) at 0.
    size_t idArgument;
};

// Ids of a group that are read wherever they stand in a folder, also in the tables and switches that pick
// one before it is handed to a getter.
struct SIdGroup {
    // Compared with the start of the path relative to the source folder, so it needs the "/" at
    // its end to match whole folder names.
    const char* folder;
    // The upper 16 bits of an id: 0x160005 belongs to group 0x16.
    uint32_t group;
    const char* module;
};

// Describes one kind of scan. The getters are followed through calls and wrappers, while the
// groups catch literals wherever they stand; an id found both ways is still one reference, since
// both feed the same map.
struct SReadKind {
    std::vector<SGetter> getters;
    std::vector<SIdGroup> groups;
};

const SReadKind kStrings{{{"GetResourceString", 1}, {"ShowResourceAlert", 0}, {"SetFrameworkTextFromResource", 1}},
                         {{"hub/", 0x16, "hub"}, {"hub/", 0x22, "hub"}, {"framework/net/", 0x5A, "framework"}}};
// Without groups, a picture id counts only where it can be followed into a call. A literal in an
// unrelated table is not taken for a picture.
const SReadKind kPictures{{{"GetResourcePiece", 1}}, {}};

// The cast keeps bytes above 127 from reaching isalnum as negative values, which is undefined
// behaviour.
bool IsWordChar(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(uint8_t(s[a]))) ++a;
    while (b > a && std::isspace(uint8_t(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// A file that cannot be opened gives an empty string and no error; ModuleGuid then returns an
// empty GUID for it.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The code with comments and the insides of string and character literals blanked (lines kept), so that
// ids named in comments or texts are not taken for reads.
std::string Blanked(const std::string& t) {
    // The result has the same length as the input, so an offset into it is also an offset into the
    // file, and LineOf can count its line breaks.
    std::string out = t;
    const size_t n = t.size();
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n') out[k] = ' ';
    };
    size_t i = 0;
    while (i < n) {
        // Comments are tested before quotes, so an apostrophe inside a comment does not open a
        // literal.
        if (t.compare(i, 2, "//") == 0) {
            size_t j = t.find('\n', i);
            if (j == std::string::npos) j = n;
            blank(i, j);
            i = j;
        } else if (t.compare(i, 2, "/*") == 0) {
            size_t j = t.find("*/", i + 2);
            j = j == std::string::npos ? n : j + 2;
            blank(i, j);
            i = j;
        } else if (t[i] == '"' && i > 0 && t[i - 1] == 'R') {
            const size_t open = t.find('(', i);
            // The text between the quote and "(" is the raw string's delimiter: after R"x( the end
            // to look for is )x followed by a quote. Backslashes and quotes inside therefore do
            // not end it.
            const std::string close = ")" + t.substr(i + 1, open - i - 1) + "\"";
            size_t j = t.find(close, open);
            j = j == std::string::npos ? n : j + close.size();
            blank(i + 1, j - 1);
            i = j;
        } else if (t[i] == '"' || (t[i] == '\'' && !(i > 0 && IsWordChar(t[i - 1])))) {
            // A single quote right after a word character was not let in here, since it is a digit
            // separator as in 1'000. Otherwise the rest of the line would be blanked as a
            // character literal.
            const char quote = t[i];
            // A backslash skips the character after it, so an escaped quote does not end the
            // literal. The search also stops at a line break, which keeps a lone quote from
            // swallowing the following lines.
            size_t j = i + 1;
            while (j < n && t[j] != quote && t[j] != '\n') j += t[j] == '\\' ? 2 : 1;
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// A name followed by "(" that is not a member call on another object, and where its arguments begin.
struct SCall {
    std::string name;
    // Offsets into the blanked code, the second one just past the "(". ForEachLoaderCall searches
    // by the first, so calls must stay sorted by it.
    size_t at, arguments;
};

// The calls hold offsets into code, so the two belong together: code must not change once the
// calls have been collected.
struct SSource {
    std::string path;  // relative to the source folder, with "/"
    std::string code;  // blanked
    std::vector<SCall> calls;  // in the order of the code
};

int LineOf(const std::string& code, size_t at) { return 1 + int(std::count(code.begin(), code.begin() + long(at), '\n')); }

// Where a discovered wrapper may be called: everywhere (declared in its own header), in its file, or in
// the files of its class's members.
struct SScope {
    enum Kind { kGlobal, kFile, kClass } kind = kGlobal;
    // The file's path for kFile, the class name for kClass, and empty for kGlobal. A default-made
    // scope therefore means "callable everywhere".
    std::string text;
    bool operator==(const SScope& o) const { return kind == o.kind && text == o.text; }
};

struct SLoader {
    size_t idArgument = 0;
    std::string module;  // empty: the package argument of the call names it
    SScope scope;
    // Decides whether discovery has found something new. One function name may carry several
    // loaders, for example when it passes its id on to two modules, so all three members are
    // compared.
    bool operator==(const SLoader& o) const {
        return idArgument == o.idArgument && module == o.module && scope == o.scope;
    }
};

struct SReference {
    std::string module;
    uint32_t id = 0;
    // Ordered by module and then id, which also orders the lines of the final report.
    bool operator<(const SReference& o) const { return module != o.module ? module < o.module : id < o.id; }
};

// The constructor does all the work in a fixed order: read and blank the sources, index constants
// and tables, seed the loaders with the getters, find the functions, let wrappers become loaders,
// then collect the ids passed to any loader. Each step reads what the earlier ones filled;
// afterwards the object is only queried.
class ProductScan {
public:
    ProductScan(const fs::path& root, const SReadKind& kind) : m_kind(kind) {
        for (const char* folder : kProductFolders) {
            const fs::path top = root / folder;
            // A missing folder is passed over silently. The small trees of the tests below rely on
            // that, and the full scans check FileCount instead.
            if (!fs::is_directory(top)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(top)) {
                if (!entry.is_regular_file()) continue;
                // generic_string gives "/" on every platform, which the "/tests/" check and the
                // folder prefixes of the id groups depend on.
                const std::string rel = fs::relative(entry.path(), root).generic_string();
                const std::string ext = entry.path().extension().string();
                if ((ext != ".cpp" && ext != ".h") || rel.find("/tests/") != std::string::npos) continue;
                // The size before the push is the index the new source will get.
                m_index.emplace(rel, m_sources.size());
                std::string code = Blanked(ReadAll(entry.path()));
                // Must run before the next statement moves code away.
                std::vector<SCall> calls = CallsIn(code);
                m_sources.push_back({rel, std::move(code), std::move(calls)});
            }
        }
        IndexConstants();
        // A getter starts with no module, so each call has to name its package, and with a scope
        // that allows calls everywhere.
        for (const SGetter& getter : m_kind.getters) m_loaders[getter.name].push_back({getter.idArgument, "", {}});
        // Wrapper discovery walks these functions, and InScope looks up the enclosing function in
        // them, so they must be complete before any call is judged.
        m_functions = Functions();
        DiscoverWrappers();
        CollectReferences();
    }

    size_t FileCount() const { return m_sources.size(); }
    bool IsLoader(const std::string& name) const { return m_loaders.count(name) != 0; }
    const std::map<SReference, std::set<std::string>>& References() const { return m_references; }

private:
    struct SFunction {
        size_t source;
        std::string name, owner;
        // Has one slot for each parameter, so a position here is also the position of the argument
        // in a call.
        std::vector<std::string> integerParameters;  // empty where the parameter is not an integer
        // A half-open range from just after the opening brace to just past the closing one.
        size_t bodyBegin, bodyEnd;
    };

    void IndexConstants() {
        for (size_t s = 0; s < m_sources.size(); ++s) {
            const std::string& c = m_sources[s].code;
            for (size_t i = 0; i + 1 < c.size(); ++i) {
                // A constant is recognised by its spelling, "k" and a capital at the start of a
                // word. Names of another form are not indexed.
                if (c[i] != 'k' || !std::isupper(uint8_t(c[i + 1])) || (i > 0 && IsWordChar(c[i - 1]))) continue;
                size_t j = i;
                while (j < c.size() && IsWordChar(c[j])) ++j;
                const std::string name = c.substr(i, j - i);
                size_t k = j;
                while (k < c.size() && std::isspace(uint8_t(c[k]))) ++k;
                // An array of integer ids: every id of its initialiser is read where an element is.
                bool array = false;
                while (k < c.size() && c[k] == '[') {
                    k = c.find(']', k);
                    if (k == std::string::npos) break;
                    for (++k; k < c.size() && std::isspace(uint8_t(c[k]));) ++k;
                    array = true;
                }
                // A name without "=" after it is a use, and one before "==" is a comparison;
                // neither gives a value.
                if (k == std::string::npos || k + 1 >= c.size() || c[k] != '=' || c[k + 1] == '=') continue;
                ++k;
                while (k < c.size() && std::isspace(uint8_t(c[k]))) ++k;
                // Arrays of other types are left to MemberIds, which needs to know the member's
                // place before it can pick ids out of records.
                if (array && c[k] == '{' && IntegerTyped(c, i)) {
                    std::vector<uint32_t>& values = m_tables[name][m_sources[s].path];
                    for (int depth = 0; k < c.size(); ++k) {
                        depth += c[k] == '{' ? 1 : c[k] == '}' ? -1 : 0;
                        if (depth == 0) break;
                        // Ids are gathered at any depth into one flat list, so {{0x30004,
                        // 0x30005}, {0x40002, 0x40003}} gives four values. The word check keeps a
                        // literal from being read out of the middle of a longer word.
                        if (const auto v = (k > 0 && IsWordChar(c[k - 1])) ? std::nullopt : Hex(c, k)) values.push_back(*v);
                    }
                } else if (const auto v = Hex(c, k)) {
                    // Kept per file, since two files may give the same name different values.
                    // Within one file the first value found stays.
                    m_constants[name].emplace(m_sources[s].path, *v);
                }
                i = j;
            }
        }
    }

    // Whether the declaration of the name at the position names an integer type just before it.
    static bool IntegerTyped(const std::string& c, size_t at) {
        size_t e = at;
        while (e > 0 && std::isspace(uint8_t(c[e - 1]))) --e;
        for (const char* type : {"uint32_t", "int32_t"}) {
            const size_t n = std::string(type).size();
            // The character before the type must not be a word character, so a longer type name
            // that merely ends in int32_t does not pass.
            if (e >= n && c.compare(e - n, n, type) == 0 && (e == n || !IsWordChar(c[e - n - 1]))) return true;
        }
        return false;
    }

    // The ids of an integer array read by an element ("kTable[i]", "kTable[a][b]"), from the file's own
    // table or its header's.
    std::vector<uint32_t> TableIds(const std::string& element, const std::string& file) const {
        const size_t open = element.find('[');
        if (open == std::string::npos || element.back() != ']') return {};
        // After the name only bracket pairs may follow, up to the end. The index is not evaluated:
        // kBadges[1][b] yields all four ids of kBadges, because any of them may be read at run
        // time.
        for (size_t k = open; k < element.size();) {
            const size_t close = element.find(']', k);
            if (element[k] != '[' || close == std::string::npos) return {};
            k = close + 1;
        }
        const auto it = m_tables.find(element.substr(0, open));
        if (it == m_tables.end()) return {};
        if (const auto own = it->second.find(file); own != it->second.end()) return own->second;
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".cpp") == 0)
            if (const auto h = it->second.find(file.substr(0, file.size() - 4) + ".h"); h != it->second.end()) return h->second;
        return {};
    }

    // The top-level parts of a braced initialiser's inside, split at commas.
    static std::vector<std::string> Parts(const std::string& inside) {
        // Starts with one part, so an empty inside gives one empty string, and a trailing comma
        // adds an empty last part. Hex finds no id in either.
        std::vector<std::string> out(1);
        int depth = 0;
        for (const char ch : inside) {
            depth += (ch == '{' || ch == '(' || ch == '[') ? 1 : (ch == '}' || ch == ')' || ch == ']') ? -1 : 0;
            if (ch == ',' && depth == 0)
                out.emplace_back();
            else
                out.back() += ch;
        }
        for (std::string& part : out) part = Trim(part);
        return out;
    }

    // Where the brace opened at the position closes.
    static size_t Closing(const std::string& c, size_t open) {
        // Counts braces alone, which works because braces in literals and comments are already
        // blanked. Returns npos if the brace never closes.
        int depth = 0;
        for (size_t k = open; k < c.size(); ++k) {
            depth += c[k] == '{' ? 1 : c[k] == '}' ? -1 : 0;
            if (depth == 0) return k;
        }
        return std::string::npos;
    }

    // The values at a member's place in the tables declared at the position: "kA{...}, kB{...}" or
    // "kTable[] = {{...}, {...}}".
    static void TableValues(const std::string& c, size_t at, size_t place, std::vector<uint32_t>& out) {
        // Each pass reads one declarator and goes on after a comma. For kSingle{"a", 0x120005},
        // kOther{"b", 0x120006} and place 1 it adds 0x120005 and then 0x120006.
        for (;;) {
            while (at < c.size() && std::isspace(uint8_t(c[at]))) ++at;
            // The type's name also occurs in parameters and loop variables. What follows there
            // does not start with "k", so the walk ends without a value.
            if (at >= c.size() || c[at] != 'k') return;
            while (at < c.size() && IsWordChar(c[at])) ++at;
            bool array = false;
            while (at < c.size() && (c[at] == '[' || std::isspace(uint8_t(c[at])))) {
                if (c[at] == '[') {
                    at = c.find(']', at);
                    if (at == std::string::npos) return;
                    array = true;
                }
                ++at;
            }
            if (at < c.size() && c[at] == '=') ++at;
            while (at < c.size() && std::isspace(uint8_t(c[at]))) ++at;
            if (at >= c.size() || c[at] != '{') return;
            const size_t close = Closing(c, at);
            if (close == std::string::npos) return;
            std::vector<std::string> records;
            if (array) {
                // In an array each braced part is one record and loses its outer braces, so that
                // Parts can split its values. Parts without braces are skipped.
                for (const std::string& part : Parts(c.substr(at + 1, close - at - 1)))
                    if (part.size() >= 2 && part.front() == '{') records.push_back(part.substr(1, part.size() - 2));
            } else {
                records.push_back(c.substr(at + 1, close - at - 1));
            }
            for (const std::string& record : records) {
                const std::vector<std::string> values = Parts(record);
                // A record may list fewer values than the type has members, and a value may be
                // something other than a hexadecimal literal. Both add nothing.
                if (place < values.size())
                    if (const auto v = Hex(values[place], 0)) out.push_back(*v);
            }
            at = close + 1;
            while (at < c.size() && std::isspace(uint8_t(c[at]))) ++at;
            if (at >= c.size() || c[at] != ',') return;
            ++at;
        }
    }

    // The ids a member of a record table gives ("kLook.picture", "kKinds[i].picture", "entry->picture"):
    // the member's place in a record type of the file or its header, taken from every table of that type
    // declared there.
    std::vector<uint32_t> MemberIds(const std::string& a, const std::string& file) const {
        // Cuts at the last "." or "->", whichever comes later, so the member read in
        // "a.b->picture" is picture. The object in front is not resolved; the member's name alone
        // selects the record types below.
        const size_t dot = a.rfind('.'), arrow = a.rfind("->");
        size_t cut = std::string::npos, skip = 0;
        if (arrow != std::string::npos && (dot == std::string::npos || arrow > dot))
            cut = arrow, skip = 2;
        else if (dot != std::string::npos)
            cut = dot, skip = 1;
        if (cut == std::string::npos || cut == 0) return {};
        const std::string member = a.substr(cut + skip);
        // Rejects anything but a plain member name, such as a method call or a sum.
        if (member.empty() || !std::all_of(member.begin(), member.end(), IsWordChar)) return {};
        std::vector<std::string> files{file};
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".cpp") == 0) files.push_back(file.substr(0, file.size() - 4) + ".h");
        std::vector<uint32_t> out;
        for (const std::string& f : files) {
            const auto index = m_index.find(f);
            if (index == m_index.end()) continue;
            const std::string& c = m_sources[index->second].code;
            for (size_t at = c.find("struct"); at != std::string::npos; at = c.find("struct", at + 6)) {
                // Takes "struct" as a whole word only, not as a part of a longer name.
                if ((at > 0 && IsWordChar(c[at - 1])) || (at + 6 < c.size() && IsWordChar(c[at + 6]))) continue;
                size_t k = at + 6;
                while (k < c.size() && std::isspace(uint8_t(c[k]))) ++k;
                const size_t nameBegin = k;
                while (k < c.size() && IsWordChar(c[k])) ++k;
                const std::string type = c.substr(nameBegin, k - nameBegin);
                while (k < c.size() && std::isspace(uint8_t(c[k]))) ++k;
                // No brace directly after the name: a forward declaration or a use of the type,
                // with no members to count.
                if (k >= c.size() || c[k] != '{') continue;
                const size_t close = Closing(c, k);
                if (close == std::string::npos) continue;
                std::optional<size_t> place;
                size_t count = 0;
                std::stringstream body(c.substr(k + 1, close - k - 1));
                for (std::string declaration; std::getline(body, declaration, ';');) {
                    // Declarations with a parenthesis are taken for functions. They hold no place
                    // in an initialiser, so they must not raise the count.
                    if (Trim(declaration).empty() || declaration.find('(') != std::string::npos) continue;
                    std::stringstream names(declaration);
                    for (std::string name; std::getline(names, name, ',');) {
                        // Cuts a default value or an array size off, then takes the last word as
                        // the name. In "uint32_t text, picture" the first piece gives text at
                        // place 0 and the second gives picture at place 1, so {0x160007, 0x1B0008}
                        // yields 0x1B0008 for picture.
                        name = Trim(name.substr(0, std::min(name.find('='), name.find('['))));
                        size_t e = name.size();
                        while (e > 0 && IsWordChar(name[e - 1])) --e;
                        if (name.substr(e) == member) place = count;
                        ++count;
                    }
                }
                if (!place) continue;
                // Tables right after an unnamed record type, or anywhere after a named one.
                if (type.empty()) {
                    TableValues(c, close + 1, *place, out);
                    continue;
                }
                // The search starts behind the type's closing brace, so its own members are not
                // looked at. A hit must be a whole word before the tables after it are read.
                for (size_t use = c.find(type, close); use != std::string::npos; use = c.find(type, use + type.size())) {
                    if ((use > 0 && IsWordChar(c[use - 1])) || (use + type.size() < c.size() && IsWordChar(c[use + type.size()])))
                        continue;
                    TableValues(c, use + type.size(), *place, out);
                }
            }
        }
        return out;
    }

    // A hexadecimal literal at the position, its digits ended by a non-word character or a u suffix.
    static std::optional<uint32_t> Hex(const std::string& c, size_t at) {
        // The position may be at most the length of the text, as compare throws beyond it.
        // 0x150003u gives 0x150003, while a word character after the digits or the suffix makes
        // the whole token no id.
        if (c.compare(at, 2, "0x") != 0 && c.compare(at, 2, "0X") != 0) return std::nullopt;
        size_t e = at + 2;
        while (e < c.size() && std::isxdigit(uint8_t(c[e]))) ++e;
        // Eight digits at most, so the value fits into 32 bits and stoul cannot overflow.
        if (e == at + 2 || e - at - 2 > 8) return std::nullopt;
        if (e < c.size() && (c[e] == 'u' || c[e] == 'U')) ++e;
        if (e < c.size() && IsWordChar(c[e])) return std::nullopt;
        return uint32_t(std::stoul(c.substr(at + 2, e - at - 2), nullptr, 16));
    }

    std::optional<uint32_t> Constant(const std::string& name, const std::string& file) const {
        const auto it = m_constants.find(name);
        if (it == m_constants.end()) return std::nullopt;
        // The nearest definition wins: the file's own, then the one in the header of the same
        // name.
        if (const auto own = it->second.find(file); own != it->second.end()) return own->second;
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".cpp") == 0)
            if (const auto h = it->second.find(file.substr(0, file.size() - 4) + ".h"); h != it->second.end()) return h->second;
        // Last resort: the headers of the whole tree, but only if they agree on one value.
        // Definitions in other .cpp files are not considered, as they are not visible here, and
        // differing headers give no id at all rather than a wrong one.
        std::set<uint32_t> inHeaders;
        for (const auto& [where, value] : it->second)
            if (where.size() > 2 && where.compare(where.size() - 2, 2, ".h") == 0) inHeaders.insert(value);
        if (inHeaders.size() == 1) return *inHeaders.begin();
        return std::nullopt;
    }

    // The top-level arguments of the call whose "(" ends just before at.
    static std::vector<std::string> Arguments(const std::string& c, size_t at) {
        // A call without arguments gives one empty string. An empty vector means the parenthesis
        // never closes, and callers then skip the call, because no id position is below a size of
        // 0.
        std::vector<std::string> out;
        std::string current;
        int depth = 0;
        for (size_t j = at; j < c.size(); ++j) {
            const char ch = c[j];
            if (ch == '(' || ch == '[' || ch == '{') ++depth;
            if (ch == ')' || ch == ']' || ch == '}') {
                if (depth == 0) {
                    out.push_back(Trim(current));
                    return out;
                }
                --depth;
            }
            if (ch == ',' && depth == 0) {
                out.push_back(Trim(current));
                current.clear();
            } else {
                current += ch;
            }
        }
        return {};
    }

    // The plain ids an argument may give: itself, or the two results of a choice, without casts,
    // parentheses and namespace names.
    static std::vector<std::string> Alternatives(std::string e) {
        // Copies the text without words that are followed by "::", so Rhodane::kBack becomes
        // kBack. The skip lands on the second colon, and the loop's own step moves past it.
        std::string plain;
        for (size_t i = 0; i < e.size(); ++i) {
            if (IsWordChar(e[i]) && (i == 0 || !IsWordChar(e[i - 1]))) {
                size_t j = i;
                while (j < e.size() && IsWordChar(e[j])) ++j;
                if (e.compare(j, 2, "::") == 0) {
                    i = j + 1;
                    continue;
                }
            }
            plain += e[i];
        }
        e = Trim(plain);
        // Repeats until nothing changes, since removing a cast can bare parentheses and removing
        // those can bare another cast: uint32_t((0x330001)) takes two removals.
        for (bool changed = true; changed;) {
            changed = false;
            for (const char* cast : {"uint32_t(", "int32_t(", "static_cast<uint32_t>(", "static_cast<int32_t>("}) {
                const std::string c(cast);
                if (e.compare(0, c.size(), c) == 0 && e.back() == ')') {
                    e = Trim(e.substr(c.size(), e.size() - c.size() - 1));
                    changed = true;
                }
            }
            if (e.size() >= 2 && e.front() == '(' && e.back() == ')') {
                e = Trim(e.substr(1, e.size() - 2));
                changed = true;
            }
        }
        // The condition is dropped, as either result may be used. In "b ? (c ? 0x120007 :
        // 0x120008) : 0x120009" the colon inside the parentheses is passed over, the outer one
        // splits the text, and the first half is split again by recursion, giving three ids.
        const size_t ask = e.find('?');
        if (ask == std::string::npos) return {e};
        const std::string rest = e.substr(ask + 1);
        // The colon of this choice, past the choices nested in its first result.
        size_t colon = std::string::npos;
        for (size_t k = 0, depth = 0, nested = 0; k < rest.size() && colon == std::string::npos; ++k) {
            const char ch = rest[k];
            if (ch == '(' || ch == '[' || ch == '{')
                ++depth;
            else if ((ch == ')' || ch == ']' || ch == '}') && depth > 0)
                --depth;
            else if (depth == 0 && ch == '?')
                ++nested;
            else if (depth == 0 && ch == ':' && nested == 0)
                colon = k;
            else if (depth == 0 && ch == ':')
                --nested;
        }
        if (colon == std::string::npos) return {};
        std::vector<std::string> out;
        for (const std::string& part : {rest.substr(0, colon), rest.substr(colon + 1)})
            for (const std::string& a : Alternatives(part)) out.push_back(a);
        return out;
    }

    // Finds the module by the package getter called in one of the arguments other than the id.
    // "Rhodane::GetHubModule()" is found too, as the character before the getter is a colon. The
    // result is empty if no known getter is called, for instance when the package arrives in a
    // variable.
    static std::string PackageNamed(const std::vector<std::string>& args, size_t except) {
        for (size_t a = 0; a < args.size(); ++a) {
            if (a == except) continue;
            for (const auto& [getter, module] : kPackageGetters) {
                const size_t at = args[a].find(getter);
                if (at == std::string::npos || (at > 0 && IsWordChar(args[a][at - 1]))) continue;
                size_t k = at + std::string(getter).size();
                while (k < args[a].size() && std::isspace(uint8_t(args[a][k]))) ++k;
                if (k < args[a].size() && args[a][k] == '(') return module;
            }
        }
        return std::string();
    }

    // A class's member is called from the class's own member functions; outside any function the scan
    // can read, from the files that define members of the class.
    bool InScope(const SScope& scope, size_t source, size_t at) const {
        switch (scope.kind) {
        case SScope::kGlobal: return true;
        case SScope::kFile: return m_sources[source].path == scope.text;
        case SScope::kClass: {
            const SFunction* inside = nullptr;
            // Of the functions around the position, the one whose body begins last is the
            // innermost.
            for (const SFunction& f : m_functions)
                if (f.source == source && f.bodyBegin <= at && at < f.bodyEnd && (!inside || f.bodyBegin > inside->bodyBegin))
                    inside = &f;
            // The owner decides before the text search does. Panel::Build in a file that also
            // mentions Strip:: may not use Strip's Place, so its 0x12000B is not counted.
            if (inside && !inside->owner.empty()) return inside->owner == scope.text;
            return m_sources[source].code.find(scope.text + "::") != std::string::npos;
        }
        }
        return false;
    }

    static std::vector<SCall> CallsIn(const std::string& c) {
        std::vector<SCall> out;
        for (size_t i = 0; i < c.size(); ++i) {
            // Begins only at the start of a word, and not at a digit, so numbers are not taken for
            // names. Declarations are recorded as well, but their "uint32_t id" matches neither an
            // id nor a parameter name and leads to nothing.
            if (!IsWordChar(c[i]) || (i > 0 && IsWordChar(c[i - 1])) || std::isdigit(uint8_t(c[i]))) continue;
            size_t j = i;
            while (j < c.size() && IsWordChar(c[j])) ++j;
            size_t k = j;
            while (k < c.size() && std::isspace(uint8_t(c[k]))) ++k;
            const bool member = i > 0 && (c[i - 1] == '.' || (c[i - 1] == '>' && i > 1 && c[i - 2] == '-'));
            if (k < c.size() && c[k] == '(' && !member) out.push_back({c.substr(i, j - i), i, k + 1});
            // The loop's own step then lands on the first character after the name.
            i = j - 1;
        }
        return out;
    }

    // Calls f(loader, arguments, position) for every call of a loader usable there in code[from, to).
    template <class F>
    void ForEachLoaderCall(size_t source, size_t from, size_t to, F f) const {
        const auto& calls = m_sources[source].calls;
        // Calls are sorted by position, so the first one in the range is found by binary search
        // and the walk stops at the end of the range.
        auto it = std::lower_bound(calls.begin(), calls.end(), from, [](const SCall& call, size_t at) { return call.at < at; });
        for (; it != calls.end() && it->at < to; ++it) {
            const auto loaders = m_loaders.find(it->name);
            if (loaders == m_loaders.end()) continue;
            const std::vector<std::string> args = Arguments(m_sources[source].code, it->arguments);
            // Iterates over a copy, because during discovery f may append to this same vector,
            // when a function calls another of its own name, and that would invalidate the
            // iteration.
            for (const SLoader& loader : std::vector<SLoader>(loaders->second)) {
                // Too few arguments means a different overload, or a call that could not be read.
                if (!InScope(loader.scope, source, it->at) || args.size() <= loader.idArgument) continue;
                const std::string module = loader.module.empty() ? PackageNamed(args, loader.idArgument) : loader.module;
                // A call whose module is unknown is dropped. A helper that gets its package as a
                // parameter is therefore not made a loader either.
                if (!module.empty()) f(module, Alternatives(args[loader.idArgument]), it->at);
            }
        }
    }

    std::vector<SFunction> Functions() const {
        // "if (...) {" and the like have the same shape as a function's head and have to be told
        // apart by name.
        static const std::set<std::string> keywords = {"if", "while", "for", "switch", "catch", "return", "sizeof"};
        std::vector<SFunction> out;
        for (size_t s = 0; s < m_sources.size(); ++s) {
            const std::string& c = m_sources[s].code;
            for (size_t brace = c.find('{'); brace != std::string::npos; brace = c.find('{', brace + 1)) {
                size_t k = brace;
                while (k > 0 && std::isspace(uint8_t(c[k - 1]))) --k;
                // Walks backwards over the words that may stand between ")" and "{". The order of
                // the list matches "const noexcept override" read from its end.
                for (const char* word : {"override", "noexcept", "const"})
                    if (k >= std::string(word).size() && c.compare(k - std::string(word).size(), std::string(word).size(), word) == 0) {
                        k -= std::string(word).size();
                        while (k > 0 && std::isspace(uint8_t(c[k - 1]))) --k;
                    }
                if (k == 0 || c[k - 1] != ')') continue;
                const size_t close = k - 1;
                // The parameter list's own "(", past parameters that hold parentheses themselves.
                size_t open = std::string::npos;
                // In "Add(uint32_t picture, uint32_t (Strip::*handler)(ZTEvent&))" the inner pairs
                // raise and lower the depth, so the "(" met at depth 0 is the one after Add.
                for (size_t p = close, depth = 0; p-- > 0;) {
                    if (c[p] == ')') {
                        ++depth;
                    } else if (c[p] == '(') {
                        if (depth == 0) {
                            open = p;
                            break;
                        }
                        --depth;
                    }
                }
                if (open == std::string::npos) continue;
                size_t e = open;
                while (e > 0 && std::isspace(uint8_t(c[e - 1]))) --e;
                size_t b = e;
                while (b > 0 && IsWordChar(c[b - 1])) --b;
                // Nothing named stands before the parenthesis, as with a lambda.
                if (b == e) continue;
                const std::string name = c.substr(b, e - b);
                if (keywords.count(name)) continue;
                std::string owner;
                if (b >= 2 && c.compare(b - 2, 2, "::") == 0) {
                    size_t ob = b - 2;
                    while (ob > 0 && IsWordChar(c[ob - 1])) --ob;
                    owner = c.substr(ob, b - 2 - ob);
                }
                SFunction f{s, name, owner, {}, brace + 1, brace + 1};
                std::stringstream params(c.substr(open + 1, close - open - 1));
                for (std::string p; std::getline(params, p, ',');) {
                    // A default value is cut off so that "uint32_t id = 0" still gives the name
                    // id.
                    p = Trim(p.substr(0, p.find('=')));
                    std::string kept;
                    for (const char* type : {"uint32_t ", "int32_t ", "const uint32_t ", "const int32_t "})
                        if (p.compare(0, std::string(type).size(), type) == 0) kept = Trim(p.substr(std::string(type).size()));
                    // Anything that does not leave a single word becomes an empty slot, for
                    // example a reference or a pointer to a member function. The slot is still
                    // pushed, or later parameters would shift to the wrong position.
                    f.integerParameters.push_back(std::all_of(kept.begin(), kept.end(), IsWordChar) ? kept : std::string());
                }
                int depth = 1;
                size_t j = brace + 1;
                for (; j < c.size() && depth > 0; ++j) depth += c[j] == '{' ? 1 : c[j] == '}' ? -1 : 0;
                f.bodyEnd = j;
                out.push_back(std::move(f));
            }
        }
        return out;
    }

    SScope ScopeOf(const SFunction& f) const {
        // A member can be called by the bare name only from its own class, so the class and not
        // the file limits it.
        if (!f.owner.empty()) return {SScope::kClass, f.owner};
        const std::string& path = m_sources[f.source].path;
        std::string header = path;
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".cpp") == 0) header = path.substr(0, path.size() - 4) + ".h";
        // ShowText is declared in Texts.h and may be called anywhere, while Local stands in
        // Texts.cpp alone and stays limited to that file. For a function written in a header, the
        // header looked up is that file itself.
        if (const auto h = m_index.find(header); h != m_index.end()) {
            const std::string& hc = m_sources[h->second].code;
            for (size_t at = hc.find(f.name); at != std::string::npos; at = hc.find(f.name, at + 1)) {
                const size_t end = at + f.name.size();
                if ((at == 0 || !IsWordChar(hc[at - 1])) && end < hc.size() && hc[end] == '(') return {};
            }
        }
        return {SScope::kFile, path};
    }

    // A function that passes one of its integer parameters on as the id of a loader is a loader too.
    void DiscoverWrappers() {
        const std::vector<SFunction>& functions = m_functions;
        // Runs until a whole pass adds nothing, because a wrapper may come before the function it
        // passes its id to. Strip::Add hands its picture to Place and can only be recognised once
        // Place is known. Positions, modules and scopes are finite and duplicates are not added,
        // so it ends.
        for (bool changed = true; changed;) {
            changed = false;
            for (const SFunction& f : functions) {
                // Also true for an empty parameter list; such a function cannot pass an id on.
                if (std::all_of(f.integerParameters.begin(), f.integerParameters.end(), [](const std::string& p) { return p.empty(); }))
                    continue;
                ForEachLoaderCall(f.source, f.bodyBegin, f.bodyEnd, [&](const std::string& module, const std::vector<std::string>& ids, size_t) {
                    for (const std::string& a : ids) {
                        const auto p = std::find(f.integerParameters.begin(), f.integerParameters.end(), a);
                        // The empty check matters: an empty argument would otherwise match the
                        // slot of a parameter that is not an integer.
                        if (a.empty() || p == f.integerParameters.end()) continue;
                        // The parameter's position becomes the id's position in calls of the
                        // wrapper, and the module is the one found for the inner call.
                        const SLoader found{size_t(p - f.integerParameters.begin()), module, ScopeOf(f)};
                        auto& list = m_loaders[f.name];
                        if (std::find(list.begin(), list.end(), found) == list.end()) {
                            list.push_back(found);
                            changed = true;
                        }
                    }
                });
            }
        }
    }

    void Add(const std::string& module, uint32_t id, size_t source, size_t at) {
        // Kept as a set of "path:line" texts, so the same place reached by two routes is listed
        // once.
        m_references[{module, id}].insert(m_sources[source].path + ":" + std::to_string(LineOf(m_sources[source].code, at)));
    }

    void CollectReferences() {
        for (size_t s = 0; s < m_sources.size(); ++s) {
            const std::string& c = m_sources[s].code;
            // Covers the whole file and not just function bodies, so calls in initialisers at file
            // level count as well.
            ForEachLoaderCall(s, 0, c.size(), [&](const std::string& module, const std::vector<std::string>& ids, size_t at) {
                for (const std::string& a : ids) {
                    std::optional<uint32_t> id;
                    // A quick test on the characters; Hex still decides. A word like "add" passes
                    // the test but has no 0x and gives no id.
                    if (a.find_first_not_of("0123456789abcdefABCDEFxXuU") == std::string::npos) id = Hex(a, 0);
                    if (!id && a.size() > 1 && a[0] == 'k' && std::all_of(a.begin(), a.end(), IsWordChar))
                        id = Constant(a, m_sources[s].path);
                    if (id) Add(module, *id, s, at);
                    // Reached with an element such as kBadges[1][b], which is no plain word and so
                    // has no constant. A name without brackets gets an empty list back.
                    if (!id && a.size() > 1 && a[0] == 'k')
                        for (const uint32_t element : TableIds(a, m_sources[s].path)) Add(module, element, s, at);
                    if (!id)
                        for (const uint32_t value : MemberIds(a, m_sources[s].path)) Add(module, value, s, at);
                }
            });
            for (const SIdGroup& g : m_kind.groups) {
                if (m_sources[s].path.compare(0, std::string(g.folder).size(), g.folder) != 0) continue;
                for (size_t at = c.find("0x"); at != std::string::npos; at = c.find("0x", at + 2)) {
                    // Skips a 0x that is the tail of a longer word.
                    if (at > 0 && IsWordChar(c[at - 1])) continue;
                    const auto id = Hex(c, at);
                    // 0x160005 shifted by 16 is 0x16 and counts for that group, while 0x170005
                    // gives 0x17 and does not. An id whose lower half is 0 names no entry and is
                    // left out.
                    if (id && *id >> 16 == g.group && (*id & 0xFFFF) != 0) Add(g.module, *id, s, at);
                }
            }
        }
    }

    SReadKind m_kind;
    std::vector<SSource> m_sources;
    std::vector<SFunction> m_functions;
    // From a source's relative path to its place in m_sources, used to find the header that goes
    // with a .cpp file.
    std::map<std::string, size_t> m_index;
    std::map<std::string, std::map<std::string, uint32_t>> m_constants;  // name -> file -> value
    std::map<std::string, std::map<std::string, std::vector<uint32_t>>> m_tables;  // name -> file -> values
    // Keyed by the bare function name, so functions of different classes share a key; the scope of
    // each loader keeps them apart.
    std::map<std::string, std::vector<SLoader>> m_loaders;
    std::map<SReference, std::set<std::string>> m_references;
};

// The module GUID text of a resources folder, from its package.txt.
std::string ModuleGuid(const fs::path& moduleFolder) {
    std::istringstream lines(ReadAll(moduleFolder / "package.txt"));
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 7, "module ") == 0) return Trim(line.substr(7, line.find('#', 7) - 7));
    return std::string();
}

void WriteSource(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before a scan reads it.
    std::ofstream(file, std::ios::binary) << text;
}

std::string HexId(uint32_t id) {
    char text[16];
    // Pads to six digits for the report: 0x30004 becomes 0x030004. Found writes the same id
    // without padding, as the expected sets do.
    std::snprintf(text, sizeof text, "0x%06X", id);
    return text;
}

std::set<std::string> Found(const ProductScan& scan) {
    std::set<std::string> found;
    for (const auto& [reference, places] : scan.References()) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%X", reference.id);
        found.insert(reference.module + " " + id);
    }
    return found;
}

// The packages the program folder ships, opened as the program opens them.
class ProgramPackages {
public:
    explicit ProgramPackages(const fs::path& source)
        : m_source(source), m_folder(fs::path(testkit::TestProgramFolder()) / "resource") {
        // Without the folder there are no languages, and Missing would then have nothing to
        // report; the tests assert that the folder exists before they ask.
        if (fs::is_directory(m_folder))
            for (const auto& entry : fs::directory_iterator(m_folder))
                if (entry.is_directory()) m_languages.push_back(entry.path().filename().string());
        // The order of a directory iteration is unspecified; sorting keeps the reports the same
        // from run to run.
        std::sort(m_languages.begin(), m_languages.end());
    }

    const fs::path& Folder() const { return m_folder; }
    const std::vector<std::string>& Languages() const { return m_languages; }

    // The language's own package, else the one of "other"; empty where the module ships none.
    std::shared_ptr<Zantor::ZTResource> Get(const std::string& module, const std::string& language) {
        // The key holds the language asked for, even if the package comes from "other". A null
        // result is stored too, so a missing package is looked up once for each language.
        const std::string key = module + "/" + language;
        if (auto it = m_packages.find(key); it != m_packages.end()) return it->second;
        if (!m_guids.count(module)) m_guids[module] = ModuleGuid(m_source / "resources" / module);
        fs::path file = m_folder / language / m_guids[module];
        if (!fs::is_regular_file(file)) file = m_folder / "other" / m_guids[module];
        std::shared_ptr<Zantor::ZTResource> p;
        // With an empty GUID the path would name the language folder itself, so the GUID is
        // checked as well as the file.
        if (!m_guids[module].empty() && fs::is_regular_file(file))
            p = std::make_shared<Zantor::ZTResource>(Zantor::ZTString(std::u16string_view(w32c::ToWindowsPath(file.string()))));
        return m_packages[key] = p;
    }

    // One line for every reference that some language lacks: the module, the id, where it is read and
    // the languages without it.
    template <class Has>
    std::vector<std::string> Missing(const ProductScan& scan, Has has) {
        std::vector<std::string> missing;
        for (const auto& [reference, places] : scan.References()) {
            std::vector<std::string> without;
            for (const std::string& language : m_languages) {
                const auto p = Get(reference.module, language);
                // Stays false if there is no package, if has rejects the entry, or if loading
                // throws a ZTException, so all three count as missing. Other exceptions leave the
                // function.
                bool found = false;
                try {
                    found = p && has(*p, reference.id);
                } catch (const Zantor::ZTException&) {
                    // A group or entry the package lacks.
                }
                if (!found) without.push_back(language);
            }
            if (without.empty()) continue;
            // Names the first place in the set's order and adds ", ..." if there are more.
            std::string line = reference.module + " " + HexId(reference.id) + " (" + *places.begin() +
                               (places.size() > 1 ? ", ..." : "") + ") not in";
            for (const std::string& language : without) line += " " + language;
            missing.push_back(line);
        }
        return missing;
    }

private:
    fs::path m_source, m_folder;
    std::vector<std::string> m_languages;
    std::map<std::string, std::string> m_guids;
    std::map<std::string, std::shared_ptr<Zantor::ZTResource>> m_packages;  // "module/language"
};

std::string Lines(const std::vector<std::string>& lines) {
    std::string list;
    for (const std::string& line : lines) list += "\n  " + line;
    return list;
}

} // namespace

TEST(ModuleTexts, TheScanFollowsHelpersConstantsAndChoicesButNotCommentsTextsOrOtherObjects) {
    const fs::path root = fs::path(testkit::CurrentPrefix()) / "scanned";
    // The constant is declared in the header and used in Texts.cpp, so finding 0x150002 shows the
    // step from a file to its header.
    WriteSource(root / "hub/services/Texts.h", "constexpr uint32_t kSharedAlert = 0x150002;\n"
                                               "void ShowText(uint32_t id);\n");
    WriteSource(root / "hub/services/Texts.cpp",
                "namespace {\n"
                "constexpr uint32_t kOwnTitle = 0x170001;\n"
                "ZTString Local(const uint32_t id) { ZTString s; GetResourceString(s, id, GetHubModule()); return s; }\n"
                "}\n"
                "void ShowText(uint32_t id) { ShowResourceAlert(id, 1, 1, 0, Rhodane::GetHubModule()); }\n"
                "void Uses(bool b, ZTReply& other, std::shared_ptr<ZTResource> package) {\n"
                "    Local(kOwnTitle);\n"
                "    ShowText(b ? 0x150003u : (kSharedAlert));\n"
                "    // ShowText(0x150009);\n"
                "    const char* t = \"ShowText(0x15000A)\";\n"
                "    other.ShowText(0x15000B);\n"
                "    GetResourceString(s, uint32_t(0x330001), GetFrameworkResource());\n"
                "    GetResourceString(s, 0x330002, package);\n"
                "    const uint32_t table[] = {0x160005, 0x170005};\n"
                "}\n");
    // Two calls from a foreign file: ShowText is declared in a header, so 0x15000C counts, while
    // Local belongs to Texts.cpp, so 0x170009 does not.
    WriteSource(root / "hub/infoarea/Other.cpp", "void More() { Local(0x170009); ShowText(0x15000C); }\n");
    WriteSource(root / "hub/tests/TextsTest.cpp", "TEST(T, T) { ShowText(0x15000D); }\n");
    const ProductScan scan{root, kStrings};
    const std::set<std::string> found = Found(scan);
    // Not: a comment, a text, another object's member, a package the call does not name, a file-local
    // helper called from another file, a test, an id outside the alert group.
    EXPECT_EQ(found, (std::set<std::string>{"hub 0x170001", "hub 0x150002", "hub 0x150003", "hub 0x15000C",
                                            "hub 0x160005", "framework 0x330001"}));
}

TEST(ModuleTexts, ThePictureScanFollowsPictureHelpersAndLeavesStringsAlone) {
    const fs::path root = fs::path(testkit::CurrentPrefix()) / "scanned";
    WriteSource(root / "hub/browser/Bar.cpp",
                "namespace {\n"
                "constexpr uint32_t kBackPicture = 0x120003;\n"
                "constexpr uint32_t kBadges[2][2] = {{0x30004, 0x30005}, {0x40002, 0x40003}};\n"
                "const struct { uint32_t text, picture; } kLooks[] = {{0x160007, 0x1B0008}, {0x160008, 0x1B0009}};\n"
                "struct SLook { const char* name; uint32_t picture; };\n"
                "constexpr SLook kSingle{\"a\", 0x120005}, kOther{\"b\", 0x120006};\n"
                "std::shared_ptr<ZTView> MakeButton(uint32_t picture, uint32_t command) {\n"
                "    ZTPiece piece; GetResourcePiece(piece, picture, GetHubModule()); return nullptr;\n"
                "}\n"
                "}\n"
                "void Bar(bool b) {\n"
                "    MakeButton(kBackPicture, 0x160001);\n"
                "    MakeButton(b ? 0x120002 : 0x120004, 2);\n"
                "    GetResourcePiece(p, 0x110001, GetFrameworkResource());\n"
                "    for (int b = 0; b < 2; ++b) GetResourcePiece(p, kBadges[1][b], GetFrameworkResource());\n"
                "    for (const auto& look : kLooks) MakeButton(look.picture, look.text);\n"
                "    MakeButton(kSingle.picture, 0);\n"
                "    ShowResourceAlert(0x160002, 1, 1, 0, GetHubModule());\n"
                "    const uint32_t table[] = {0x160005};\n"
                "}\n");
    // 0x12000C goes through two wrappers, Add and then Place, before it reaches the getter.
    WriteSource(root / "hub/browser/Strip.cpp",
                "void Strip::Place(uint32_t picture) { GetResourcePiece(p, picture, GetHubModule()); }\n"
                "void Strip::Add(uint32_t picture, uint32_t (Strip::*handler)(ZTEvent&)) { Place(picture); }\n"
                "void Strip::Fill(bool b, bool c) { Add(0x12000C, &Strip::On); Place(b ? (c ? 0x120007 : 0x120008) : 0x120009); }\n");
    WriteSource(root / "hub/browser/Panel.cpp", "void Panel::Build() { Strip::Make(); Place(0x12000B); }\n");
    const ProductScan pictures{root, kPictures};
    // Every id of an id table an element of which is read, the member read of every record of a table, the
    // results of nested choices, a helper with a member-function parameter; not: the command id beside the
    // picture, an alert, an id of the string groups, another member, another class's member of that name.
    EXPECT_EQ(Found(pictures),
              (std::set<std::string>{"hub 0x120002", "hub 0x120003", "hub 0x120004", "hub 0x120005", "hub 0x120006",
                                     "hub 0x120007", "hub 0x120008", "hub 0x120009", "hub 0x12000C", "hub 0x1B0008",
                                     "hub 0x1B0009", "framework 0x110001", "framework 0x30004", "framework 0x30005",
                                     "framework 0x40002", "framework 0x40003"}));
    // The same tree scanned for strings. 0x160001 is found by its group, although it is passed to
    // MakeButton as a command; 0x1B0008 is in none of the groups and stays out.
    const ProductScan strings{root, kStrings};
    EXPECT_EQ(Found(strings), (std::set<std::string>{"hub 0x160001", "hub 0x160002", "hub 0x160005", "hub 0x160007",
                                                     "hub 0x160008"}));
}

TEST(ModuleTexts, EveryStringIdTheProgramReadsHasATextInTheModuleItIsReadFrom) {
    const char* source = std::getenv("QV_SOURCE_DIR");
    ASSERT_TRUE(source) << "QV_SOURCE_DIR is not set";
    const ProductScan scan{fs::path(source), kStrings};
    // An empty scan would report nothing missing and pass, so the number of files and, further
    // down, the number of references must be plausible first.
    ASSERT_GT(scan.FileCount(), 1000u) << "the product sources were not found under " << source;
    // The scan reaches the getters behind the helpers that the alerts and service requests go through.
    for (const char* helper : {"GetHubModuleText", "ShowHubAlert", "BuildServiceUrl", "GetLocalizedServiceURL"})
        EXPECT_TRUE(scan.IsLoader(helper)) << helper << " is no longer seen as a string getter";
    ASSERT_GT(scan.References().size(), 300u);

    ProgramPackages packages{fs::path(source)};
    ASSERT_TRUE(fs::is_directory(packages.Folder())) << packages.Folder();
    const auto& languages = packages.Languages();
    // Get falls back to this folder for a package that a language does not have.
    ASSERT_NE(std::find(languages.begin(), languages.end(), "other"), languages.end());
    // An entry that exists but holds an empty text counts as missing.
    const std::vector<std::string> missing = packages.Missing(
        scan, [](Zantor::ZTResource& p, uint32_t id) { return p.LoadString(id)->GetLength() > 0; });
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << scan.References().size()
                                 << " module strings the program reads have no text:" << Lines(missing);
}

TEST(ModuleTexts, EveryPictureIdTheProgramReadsHasAPictureInTheModuleItIsReadFrom) {
    const char* source = std::getenv("QV_SOURCE_DIR");
    ASSERT_TRUE(source) << "QV_SOURCE_DIR is not set";
    const ProductScan scan{fs::path(source), kPictures};
    ASSERT_GT(scan.FileCount(), 1000u) << "the product sources were not found under " << source;
    // The scan reaches the getter behind the helpers that buttons, lists and badges go through.
    for (const char* helper : {"GetHubPicture", "GetFrameworkPicture", "MakeButton"})
        EXPECT_TRUE(scan.IsLoader(helper)) << helper << " is no longer seen as a picture getter";
    ASSERT_GT(scan.References().size(), 50u);

    Zantor::InstallResourceImageServices();
    ProgramPackages packages{fs::path(source)};
    ASSERT_TRUE(fs::is_directory(packages.Folder())) << packages.Folder();
    const std::vector<std::string> missing = packages.Missing(scan, [](Zantor::ZTResource& p, uint32_t id) {
        const auto piece = p.LoadPiece(id);
        // A picture that loads but has no width or height is treated like one that is absent.
        return piece && piece->GetWidth() > 0 && piece->GetHeight() > 0;
    });
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << scan.References().size()
                                 << " pictures the program reads are not in their packages:" << Lines(missing);
}

} // namespace moduletextstest

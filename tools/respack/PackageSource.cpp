/*
 * Turns a module folder's text files into a Package and checks the references between its items.
 * ReadLanguage picks a parser for each file by the end of its name; the parsers split the text by
 * lines or through Tokenizer, build each Item's bytes and store it with the place it came from.
 * Any mistake throws SourceError through Fail, so parsing stops at the first one. CheckPackage
 * takes the merged result, because a language's records may use images or strings that come from
 * the common folder.
 */
#include "tools/respack/PackageSource.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace respack {

namespace fs = std::filesystem;

namespace {

// The message always reads "place: problem". Since this never returns, ParseKind can end in a call
// to it without a return value, and callers may use a parsed number right after the check.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw SourceError(where + ": " + what); }

// Binary mode keeps every byte, which PNG data and whole-file texts depend on. For an empty file
// the insertion into s fails, but str() still gives the empty text, so an empty list file is
// valid.
std::string ReadText(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) Fail(path.string(), "cannot be read");
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Checks the structure of each sequence: the lead byte's high bits give the length n, and the n -
// 1 bytes after it must have the form 10xxxxxx. 0xC3 begins with 110, so n is 2; a stray 0x80 fits
// no lead pattern, so n is 0 and the text is refused.
bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = uint8_t(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length test comes before the inner loop reads ahead: a text ending in a lone 0xC3
        // has i + 2 beyond its size and is refused here.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Accepts an optional minus, then decimal digits or 0x and hexadecimal digits, with nothing before
// or after. On false the value is left unset, so callers must test the result before they read it.
bool ParseNumber(const std::string& token, int64_t& value) {
    if (token.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (token[0] == '-') {
        negative = true;
        i = 1;
    }
    int base = 10;
    // The prefix counts only if at least one character follows it. A bare "0x" stays decimal and
    // fails at the x, and "-0x10" gives -16.
    if (token.size() > i + 2 && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= token.size()) return false;
    uint64_t v = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // Tests before multiplying, so v never passes INT64_MAX. With v = 922337203685477580 in
        // base 10, a digit 7 still fits, while for 8 the quotient drops to 922337203685477579 and
        // the number is refused.
        if (v > (uint64_t(INT64_MAX) - uint64_t(d)) / uint64_t(base)) return false;
        v = v * uint64_t(base) + uint64_t(d);
    }
    // The magnitude is at most INT64_MAX, so the negation can't overflow; the lowest int64 value
    // itself is not accepted.
    value = negative ? -int64_t(v) : int64_t(v);
    return true;
}

// Ids span the full unsigned 32 bits, so the range is tested on the 64-bit value before it is
// narrowed; otherwise 0x100000001 would turn into id 1.
uint32_t ParseId(const std::string& token, const std::string& where) {
    int64_t v;
    if (!ParseNumber(token, v) || v < 0 || v > 0xFFFFFFFF) Fail(where, "not a resource id: " + token);
    return uint32_t(v);
}

// Carriage returns count as blanks because files are read in binary and lines split at \n alone,
// which leaves the \r of a CRLF ending on the line. A blank line gives an empty string.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// Calls f(where, id token, value) for every "<id> = <value>" line.
template <class F>
void ForEachAssignment(const std::string& text, const std::string& file, F f) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::string where = file + ":" + std::to_string(number);
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        // The first '=' splits the line, so a value may contain more of them. A '#' starts a
        // comment only as the first visible character; further along it belongs to the value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) Fail(where, "expected <id> = <value>");
        f(where, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
}

// The only way items enter a package while a file is parsed. A second item of the same kind and id
// is an error that names both places, whereas emplace alone would silently keep the first. The
// same id under another kind is no conflict.
void AddItem(Package& package, uint32_t kind, uint32_t id, Item item) {
    auto& items = package.items[kind];
    auto held = items.find(id);
    if (held != items.end()) Fail(item.where, "id also given at " + held->second.where);
    items.emplace(id, std::move(item));
}

// ---- records.txt ----

struct Token {
    // Quoted text has a kind of its own, so "12" in quotes is never taken for a number, nor "{"
    // for a brace.
    enum Kind { kWord, kString, kOpen, kClose, kEnd } kind;
    std::string text;
    int line;
};

// Splits records.txt into tokens with one token of look-ahead. The constructor already reads the
// first token, and Next reads the one after it before returning, so a malformed token is reported
// while its predecessor is being taken.
class Tokenizer {
public:
    Tokenizer(const std::string& text, const std::string& file) : m_text(text), m_file(file) { Advance(); }

    const Token& Peek() const { return m_current; }
    Token Next() {
        Token t = m_current;
        Advance();
        return t;
    }
    // Messages about a token already taken need its own line, since m_current has moved on and may
    // stand on a later one. The overload without a line gives the place of the look-ahead token.
    std::string Where(int line) const { return m_file + ":" + std::to_string(line); }
    std::string Where() const { return Where(m_current.line); }

private:
    void Advance() {
        // Blanks and comments can alternate, so the loop goes round again after each comment. The
        // comment's newline is left for the blank skipper, which is where lines are counted.
        for (;;) {
            while (m_at < m_text.size() && std::isspace(uint8_t(m_text[m_at]))) {
                if (m_text[m_at] == '\n') ++m_line;
                ++m_at;
            }
            if (m_at < m_text.size() && m_text[m_at] == '#') {
                while (m_at < m_text.size() && m_text[m_at] != '\n') ++m_at;
                continue;
            }
            break;
        }
        // The token starts as kEnd at the current line. At the end of the text it stays that way,
        // and further calls to Next keep returning kEnd.
        m_current = Token{Token::kEnd, "", m_line};
        if (m_at >= m_text.size()) return;
        const char c = m_text[m_at];
        if (c == '{' || c == '}') {
            m_current.kind = c == '{' ? Token::kOpen : Token::kClose;
            m_current.text = std::string(1, c);
            ++m_at;
            return;
        }
        if (c == '"') {
            ++m_at;
            std::string s;
            for (;;) {
                // Quoted text can't span lines; a line break has to be written as \n. That also
                // keeps m_line right, as no newline is ever passed inside quotes.
                if (m_at >= m_text.size() || m_text[m_at] == '\n') Fail(Where(m_line), "unterminated text");
                const char d = m_text[m_at++];
                if (d == '"') break;
                if (d == '\\') {
                    if (m_at >= m_text.size()) Fail(Where(m_line), "unterminated text");
                    const char e = m_text[m_at++];
                    if (e == 'n') s += '\n';
                    else if (e == 't') s += '\t';
                    else if (e == '"' || e == '\\') s += e;
                    else Fail(Where(m_line), std::string("unknown escape \\") + e);
                } else {
                    s += d;
                }
            }
            m_current.kind = Token::kString;
            m_current.text = s;
            return;
        }
        const size_t start = m_at;
        // A word also ends at a brace, quote or '#', so "record{" gives two tokens. The first
        // character is none of these, so at least one is consumed and the tokenizer always moves
        // forward.
        while (m_at < m_text.size() && !std::isspace(uint8_t(m_text[m_at])) && m_text[m_at] != '{' &&
               m_text[m_at] != '}' && m_text[m_at] != '"' && m_text[m_at] != '#')
            ++m_at;
        m_current.kind = Token::kWord;
        m_current.text = m_text.substr(start, m_at - start);
    }

    // A reference, not a copy: the text given to the constructor must outlive the tokenizer.
    // ParseRecords meets this because its text parameter outlives its local tokenizer.
    const std::string& m_text;
    std::string m_file;
    size_t m_at = 0;
    int m_line = 1;
    Token m_current{Token::kEnd, "", 1};
};

// Both bounds are inclusive. Callers narrow the result to a smaller type without another check, so
// low and high must match that type.
int64_t ExpectNumber(Tokenizer& t, int64_t low, int64_t high) {
    const Token token = t.Next();
    int64_t v;
    if (token.kind != Token::kWord || !ParseNumber(token.text, v)) Fail(t.Where(token.line), "expected a number, found '" + token.text + "'");
    if (v < low || v > high) Fail(t.Where(token.line), "number out of range: " + token.text);
    return v;
}

void ExpectOpen(Tokenizer& t) {
    const Token token = t.Next();
    if (token.kind != Token::kOpen) Fail(t.Where(token.line), "expected '{'");
}

// Peeks first, so when no quoted name is there nothing is consumed and the '{' remains for
// ExpectOpen.
std::string OptionalSection(Tokenizer& t) {
    if (t.Peek().kind != Token::kString) return std::string();
    const Token token = t.Next();
    if (!ValidUtf8(token.text)) Fail(t.Where(token.line), "section name is not UTF-8");
    return token.text;
}

// Declared ahead because ParseField and ParseRecordBody call each other: a field of type record
// holds a whole body, to any depth.
Record ParseRecordBody(Tokenizer& t, const std::string& section, int line);

// Reads "<position> <type> <values>" and keeps the values twice: as numbers for the later checks
// and as payload bytes for the written record. Fields may come in any order, but a position may
// occur once in its record.
void ParseField(Tokenizer& t, Record& record) {
    const int line = t.Peek().line;
    const auto position = int32_t(ExpectNumber(t, 0, 100000));
    if (record.fields.count(position)) Fail(t.Where(line), "field position given twice");
    const Token type = t.Next();
    if (type.kind != Token::kWord) Fail(t.Where(type.line), "expected a field type");
    Field f{kInt32, {}, {}};
    // Handles the types made of n 32-bit values. The caller's bounds keep each v within 32 bits,
    // so the cast keeps its bit pattern: -2 is stored as 0xFFFFFFFE.
    auto numbers = [&](FieldType ft, int n, int64_t low, int64_t high) {
        f.type = ft;
        for (int i = 0; i < n; ++i) {
            const int64_t v = ExpectNumber(t, low, high);
            f.numbers.push_back(v);
            Put32(f.payload, uint32_t(v));
        }
    };
    const std::string& name = type.text;
    if (name == "int32") numbers(kInt32, 1, INT32_MIN, INT32_MAX);
    else if (name == "uint32") numbers(kUInt32, 1, 0, UINT32_MAX);
    else if (name == "point") numbers(kPoint, 2, INT32_MIN, INT32_MAX);
    else if (name == "size") numbers(kSize, 2, INT32_MIN, INT32_MAX);
    else if (name == "rect") numbers(kRect, 4, INT32_MIN, INT32_MAX);
    else if (name == "color") numbers(kColor, 3, 0, UINT32_MAX);
    else if (name == "uint16") {
        f.type = kUInt16;
        const int64_t v = ExpectNumber(t, 0, 0xFFFF);
        f.numbers.push_back(v);
        Put16(f.payload, uint16_t(v));
    } else if (name == "uint64") {
        f.type = kUInt64;
        const int64_t v = ExpectNumber(t, 0, INT64_MAX);
        f.numbers.push_back(v);
        // The high half goes first: 0x100000002 is stored as 1, then 2. Input stops at INT64_MAX
        // because ParseNumber works with signed values.
        Put32(f.payload, uint32_t(uint64_t(v) >> 32));
        Put32(f.payload, uint32_t(v));
    } else if (name == "text") {
        f.type = kText;
        const Token s = t.Next();
        if (s.kind != Token::kString) Fail(t.Where(s.line), "expected a quoted text");
        if (!ValidUtf8(s.text)) Fail(t.Where(s.line), "text is not UTF-8");
        Put32(f.payload, uint32_t(s.text.size()));
        f.payload.insert(f.payload.end(), s.text.begin(), s.text.end());
    } else if (name == "record") {
        f.type = kRecord;
        const std::string section = OptionalSection(t);
        // The nested body goes into record.nested, while fields gets an entry with only the type
        // and no payload. That entry is what lets the duplicate test above cover nested records
        // too.
        record.nested.emplace(position, ParseRecordBody(t, section, line));
    } else {
        Fail(t.Where(type.line), "unknown field type '" + name + "'");
    }
    record.fields.emplace(position, std::move(f));
}

// The line passed in is that of the word or field that starts the record, so later checks report
// where the record begins and not where its brace stands.
Record ParseRecordBody(Tokenizer& t, const std::string& section, int line) {
    Record r;
    r.section = section;
    r.where = t.Where(line);
    ExpectOpen(t);
    while (t.Peek().kind != Token::kClose) {
        // Without this test a missing brace would reach ParseField, which would complain about a
        // number instead of the real cause.
        if (t.Peek().kind == Token::kEnd) Fail(t.Where(), "missing '}'");
        ParseField(t, r);
    }
    t.Next();
    return r;
}

uint32_t ParseKind(const Token& token, const Tokenizer& t) {
    static const std::pair<const char*, uint32_t> kNames[] = {
        {"menu", kMenus},       {"view", kViews},          {"window", kWindows},
        {"picture", kPictures}, {"cursor", kCursors},      {"shortcuts", kCommandShortcuts},
        {"module", kModuleRecords}};
    for (const auto& [name, kind] : kNames)
        if (token.text == name) return kind;
    int64_t v;
    // Kinds may also be given as numbers, but only those listed here. Kinds with a file format of
    // their own, such as strings and images, can't be written as records.
    if (ParseNumber(token.text, v) && (v == 2 || v == 4 || v == 5 || v == 7 || v == 8 || v == 9 || v == 10))
        return uint32_t(v);
    Fail(t.Where(token.line), "not a record kind: " + token.text);
}

// ---- checks ----

bool PngSize(const Bytes& item, int64_t& width, int64_t& height) {
    // tag, count, signature, IHDR length and type, then width and height
    if (item.size() < 8 + 24) return false;
    // The top byte is widened to 64 bits first, because 0x80 or more shifted by 24 doesn't fit an
    // int and could turn the size negative.
    auto be = [&](size_t at) { return (int64_t(item[at]) << 24) | (item[at + 1] << 16) | (item[at + 2] << 8) | item[at + 3]; };
    width = be(8 + 16);
    height = be(8 + 20);
    return true;
}

// Checks one image id and one rectangle of a record, in that order, since the rectangle is
// measured against the image. The messages name positions 1 and 2 literally, which matches what
// both calls pass.
void CheckImageUse(const Package& p, const Record& r, int32_t imagePosition, int32_t rectPosition) {
    auto image = r.fields.find(imagePosition);
    // The type is tested before numbers[0] is read, because text and record fields leave numbers
    // empty.
    if (image == r.fields.end() || image->second.type != kUInt32) Fail(r.where, "no image id at position 1");
    const auto id = uint32_t(image->second.numbers[0]);
    auto images = p.items.find(kImages);
    if (images == p.items.end() || !images->second.count(id)) {
        std::ostringstream s;
        s << "image 0x" << std::hex << id << " is not in the package";
        Fail(r.where, s.str());
    }
    auto rect = r.fields.find(rectPosition);
    if (rect == r.fields.end() || rect->second.type != kRect) Fail(r.where, "no rectangle at position 2");
    // Starting at zero makes the ignored result harmless: if PngSize can't read a size, no
    // rectangle fits and the test below fails.
    int64_t w = 0, h = 0;
    PngSize(images->second.at(id).bytes, w, h);
    const auto& n = rect->second.numbers;
    // The numbers are left, top, right and bottom, with right and bottom exclusive. In a 16 x 16
    // image 0 0 16 16 passes, 0 0 17 16 doesn't, and an empty rectangle such as 4 4 4 8 is
    // refused.
    if (n[0] < 0 || n[1] < 0 || n[2] > w || n[3] > h || n[0] >= n[2] || n[1] >= n[3])
        Fail(r.where, "rectangle not inside its image");
}

void CheckPictureLike(const Package& p, const Record& r, const char* section, int32_t listPosition) {
    if (r.section != section) Fail(r.where, std::string("section must be \"") + section + "\"");
    CheckImageUse(p, r, 1, 2);
    auto list = r.nested.find(listPosition);
    if (list == r.nested.end()) return;
    // The list is optional. Its nested records from position 1 up must each name an image and
    // rectangle like the outer record; position 0 is passed over.
    for (const auto& [position, element] : list->second.nested)
        if (position > 0) CheckImageUse(p, element, 1, 2);
}

} // namespace

ModuleSource ReadModule(const fs::path& moduleFolder) {
    ModuleSource m;
    const fs::path file = moduleFolder / "package.txt";
    std::istringstream lines(ReadText(file));
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        std::istringstream words(trimmed);
        std::string key, value;
        words >> key >> value;
        if (key != "module") Fail(file.string() + ":" + std::to_string(number), "unknown setting '" + key + "'");
        m.guid = value;
    }
    const bool guidShape = m.guid.size() == 36 && std::all_of(m.guid.begin(), m.guid.end(), [](char c) {
                               return c == '-' || std::isdigit(uint8_t(c)) || (c >= 'A' && c <= 'F');
                           });
    // The length test runs first and guards the fixed indexes; with no module line the guid is
    // empty and nothing is indexed.
    if (!guidShape || m.guid[8] != '-' || m.guid[13] != '-' || m.guid[18] != '-' || m.guid[23] != '-')
        Fail(file.string(), "module must be a GUID text in upper-case 8-4-4-4-12 form");
    for (const auto& entry : fs::directory_iterator(moduleFolder))
        if (entry.is_directory() && entry.path().filename() != "common")
            m.languages.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so sorting makes the list the same on every
    // system.
    std::sort(m.languages.begin(), m.languages.end());
    return m;
}

namespace {

// A stored string is its byte count, then the bytes, with no terminator: "abc" becomes 0 0 0 3 a b
// c. ParseStrings and ParseTexts both end here, so they share one set of ids.
void AddString(Package& package, uint32_t id, const std::string& s, const std::string& at) {
    if (!ValidUtf8(s)) Fail(at, "text is not UTF-8");
    Item item;
    item.where = at;
    Put32(item.bytes, uint32_t(s.size()));
    item.bytes.insert(item.bytes.end(), s.begin(), s.end());
    AddItem(package, kStrings, id, std::move(item));
}

} // namespace

void ParseStrings(Package& package, const std::string& text, const std::string& where) {
    ForEachAssignment(text, where, [&](const std::string& at, const std::string& idText, const std::string& value) {
        const uint32_t id = ParseId(idText, at);
        std::string s;
        // Escapes are resolved after the value has been trimmed, so \s can put a space at either
        // end where a plain one would be lost.
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] != '\\') {
                s += value[i];
                continue;
            }
            if (++i >= value.size()) Fail(at, "a lone \\ at the end");
            switch (value[i]) {
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            case 's': s += ' '; break;
            case '\\': s += '\\'; break;
            default: Fail(at, std::string("unknown escape \\") + value[i]);
            }
        }
        AddString(package, id, s, at);
    });
}

void ParseTexts(Package& package, const std::string& text, const fs::path& folder, const std::string& where) {
    ForEachAssignment(text, where, [&](const std::string& at, const std::string& idText, const std::string& value) {
        // The file's content is taken as it is, with no trimming and no escapes; only the UTF-8
        // test in AddString applies.
        AddString(package, ParseId(idText, at), ReadText(folder / value), at);
    });
}

void ParseImages(Package& package, const std::string& text, const fs::path& folder, const std::string& where) {
    ForEachAssignment(text, where, [&](const std::string& at, const std::string& idText, const std::string& value) {
        const uint32_t id = ParseId(idText, at);
        const std::string png = ReadText(folder / value);
        static const char kSignature[] = "\x89PNG\r\n\x1A\n";
        // 33 bytes are the signature (8) plus a complete IHDR chunk: length 4, type 4, data 13,
        // checksum 4. This also guarantees that PngSize finds the width and height in the stored
        // item.
        if (png.size() < 33 || png.compare(0, 8, kSignature, 8) != 0 || png.compare(12, 4, "IHDR") != 0)
            Fail(at, value + " is not a PNG file");
        Item item;
        item.where = at;
        Put32(item.bytes, 0x706E675F);  // "png_"
        Put32(item.bytes, uint32_t(png.size()));
        item.bytes.insert(item.bytes.end(), png.begin(), png.end());
        AddItem(package, kImages, id, std::move(item));
    });
}

void ParseRecords(Package& package, const std::string& text, const std::string& where) {
    Tokenizer t(text, where);
    while (t.Peek().kind != Token::kEnd) {
        const Token word = t.Next();
        if (word.kind != Token::kWord || (word.text != "record" && word.text != "root"))
            Fail(t.Where(word.line), "expected 'record' or 'root'");
        Item item;
        if (word.text == "root") {
            const auto id = uint32_t(ExpectNumber(t, 2, 3));
            const std::string section = OptionalSection(t);
            item.record = ParseRecordBody(t, section, word.line);
            item.where = item.record.where;
            // The bytes are made once, from the finished record. The record stays in the item for
            // CheckPackage, but a later change to it would not reach the bytes.
            item.bytes = SerializeRecord(item.record);
            if (package.roots.count(id)) Fail(item.where, "root given twice");
            package.roots.emplace(id, std::move(item));
            continue;
        }
        const uint32_t kind = ParseKind(t.Next(), t);
        const Token idToken = t.Next();
        const uint32_t id = ParseId(idToken.text, t.Where(idToken.line));
        const std::string section = OptionalSection(t);
        item.record = ParseRecordBody(t, section, word.line);
        item.where = item.record.where;
        item.bytes = SerializeRecord(item.record);
        AddItem(package, kind, id, std::move(item));
    }
}

Package ReadLanguage(const fs::path& moduleFolder, const std::string& language) {
    Package merged;
    for (const std::string& name : {std::string("common"), language}) {
        const fs::path folder = moduleFolder / name;
        // Each folder is parsed into its own package, so a repeated id is an error within a folder
        // but not between common and the language.
        Package own;
        if (fs::is_directory(folder)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            auto endsWith = [](const std::string& s, const std::string& tail) {
                return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
            };
            // The sorted order decides which of two clashing files is reported. Files matching no
            // ending are skipped, so images and text sources can lie beside their lists.
            for (const fs::path& file : files) {
                const std::string name = file.filename().string();
                if (endsWith(name, "strings.txt")) ParseStrings(own, ReadText(file), file.string());
                else if (endsWith(name, "images.txt")) ParseImages(own, ReadText(file), folder, file.string());
                else if (endsWith(name, "texts.txt")) ParseTexts(own, ReadText(file), folder, file.string());
                else if (endsWith(name, "records.txt")) ParseRecords(own, ReadText(file), file.string());
            }
        }
        // Assignment overwrites, so the language, which comes second, wins. A folder that doesn't
        // exist adds nothing.
        for (auto& [kind, items] : own.items)
            for (auto& [id, item] : items) merged.items[kind][id] = std::move(item);
        for (auto& [id, item] : own.roots) merged.roots[id] = std::move(item);
    }
    return merged;
}

void CheckPackage(const Package& package) {
    // Gives null when the package has no items of a kind, so every use below must allow for it.
    auto kind = [&](uint32_t k) -> const std::map<uint32_t, Item>* {
        auto it = package.items.find(k);
        return it == package.items.end() ? nullptr : &it->second;
    };
    if (auto pictures = kind(kPictures))
        for (const auto& [id, item] : *pictures) CheckPictureLike(package, item.record, "ZTPiece", 4);
    if (auto cursors = kind(kCursors))
        for (const auto& [id, item] : *cursors) CheckPictureLike(package, item.record, "ZTCursor", 5);
    const auto* strings = kind(kStrings);
    const auto* modules = kind(kModuleRecords);
    if (modules)
        for (const auto& [id, item] : *modules) {
            if (item.record.section != "ZTModuleInfo") Fail(item.where, "section must be \"ZTModuleInfo\"");
            for (const auto& [position, field] : item.record.fields) {
                // In a module record each uint32 field is taken as a string id. Zero means no
                // string and is skipped, as are fields of other types.
                if (field.type != kUInt32 || field.numbers[0] == 0) continue;
                if (!strings || !strings->count(uint32_t(field.numbers[0])))
                    Fail(item.where, "position " + std::to_string(position) + " names a string that is not in the package");
            }
        }
    // Root 3 is optional, but once present its position 1 must lead to a module record, so a
    // package without any fails here.
    auto info = package.roots.find(3);
    if (info != package.roots.end()) {
        auto f = info->second.record.fields.find(1);
        if (f == info->second.record.fields.end() || f->second.type != kUInt32 || !modules ||
            !modules->count(uint32_t(f->second.numbers[0])))
            Fail(info->second.where, "position 1 must name a module record of the package");
    }
}

} // namespace respack

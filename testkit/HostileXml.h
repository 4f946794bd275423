#pragma once
// The table of hostile XML documents: document types whose declarations make a document grow past its own
// size as it is read (entities of every kind, nested and repeated, attribute defaults) or reach outside it,
// each declaration form crossed with the places it is used and written in UTF-8, UTF-16LE and UTF-16BE.
// Every reader of outside XML runs the whole table; each document's body is the reader's own root element
// around the reader's own content, so that only the document type makes it hostile.
#include <string>
#include <vector>

namespace testkit {

struct SHostileXml {
    std::string what;
    std::string bytes;
};

namespace hostilexml {

// ASCII text as UTF-16 with its byte-order mark.
inline std::string Utf16(const std::string& ascii, bool littleEndian) {
    std::string out = littleEndian ? std::string("\xFF\xFE", 2) : std::string("\xFE\xFF", 2);
    for (char c : ascii) {
        if (littleEndian) {
            out += c;
            out += '\0';
        } else {
            out += '\0';
            out += c;
        }
    }
    return out;
}

inline std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

} // namespace hostilexml

// root: the reader's root element name; content: what the reader expects inside it (ASCII); outsideFile:
// an absolute host path that no document may read; rootAttributes: the reader's own attributes of the root,
// written as in a start tag after a blank (ASCII; never "a", which the table uses).
inline std::vector<SHostileXml> HostileXmlDocuments(const std::string& root, const std::string& content,
                                                    const std::string& outsideFile,
                                                    const std::string& rootAttributes = "") {
    using hostilexml::Repeated;
    struct SForm {
        const char* what;
        std::string declarations;  // the internal subset
        std::string use;           // put before the reader's content
        std::string attributes;    // put on the root element
    };
    std::string laughs = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + Repeated("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    const std::string big = "<!ENTITY big \"" + std::string(4096, 'x') + "\">";
    const std::string file = "file://" + outsideFile;
    const std::vector<SForm> forms = {
        {"nested entities (a billion laughs)", laughs, "&l9;", ""},
        {"nested entities in an attribute", laughs, "", " a=\"&l9;\""},
        {"one large entity referenced many times", big, Repeated("&big;", 1000), ""},
        {"one large entity in many attributes", big, Repeated("<x a=\"&big;&big;&big;&big;\"/>", 100), ""},
        {"one small entity", "<!ENTITY e \"e\">", "&e;", ""},
        {"an entity declared and never used", "<!ENTITY e \"e\">", "", ""},
        {"an entity declared twice", "<!ENTITY e \"one\"><!ENTITY e \"two\">", "&e;", ""},
        {"an entity declared after a comment and a processing instruction",
         "<!-- c --><?p x?>\n\t<!ENTITY\n\te\n\t'e'\n>", "&e;", ""},
        {"an external entity of a file", "<!ENTITY x SYSTEM \"" + file + "\">", "&x;", ""},
        {"an external entity of a bare path", "<!ENTITY x SYSTEM \"" + outsideFile + "\">", "&x;", ""},
        {"an external entity with a public identifier", "<!ENTITY x PUBLIC \"-//x//y\" \"" + file + "\">", "&x;", ""},
        {"an external entity on the network", "<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">", "&x;", ""},
        {"an unparsed entity", "<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"" + file + "\" NDATA n>", "", ""},
        {"an internal parameter entity", "<!ENTITY % p \"<!ENTITY e 'e'>\"> %p;", "&e;", ""},
        {"a parameter entity declared by a character reference", "<!ENTITY % p \"&#60;!ENTITY e 'e'&#62;\"> %p;",
         "&e;", ""},
        {"a parameter entity never used", "<!ENTITY % p \"x\">", "", ""},
        {"an external parameter entity", "<!ENTITY % p SYSTEM \"" + file + "\"> %p;", "", ""},
        {"an attribute default on many elements", "<!ATTLIST x a CDATA \"" + std::string(4096, 'd') + "\">",
         Repeated("<x/>", 2000), ""},
        {"a fixed attribute", "<!ATTLIST x a CDATA #FIXED \"f\">", "<x/>", ""},
        {"an enumerated attribute default", "<!ATTLIST x a (p|q) \"p\">", "<x/>", ""},
        {"an empty attribute default", "<!ATTLIST x a CDATA \"\">", "<x/>", ""},
        {"an attribute default on the root", "<!ATTLIST " + root + " a CDATA \"d\">", "", ""},
    };
    std::vector<SHostileXml> table;
    for (const SForm& f : forms) {
        const std::string body = "<!DOCTYPE " + root + " [" + f.declarations + "]>\n<" + root + rootAttributes +
                                 f.attributes + ">" + f.use + content + "</" + root + ">\n";
        table.push_back({std::string(f.what) + ", UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body});
        const std::string wide = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + body;
        table.push_back({std::string(f.what) + ", UTF-16LE", hostilexml::Utf16(wide, true)});
        table.push_back({std::string(f.what) + ", UTF-16BE", hostilexml::Utf16(wide, false)});
    }
    // The document type beside an outside definition, which is never read.
    table.push_back({"an entity beside an outside definition",
                     "<!DOCTYPE " + root + " SYSTEM \"" + file + "\" [<!ENTITY e \"e\">]><" + root + rootAttributes +
                         ">&e;" + content + "</" + root + ">"});
    return table;
}

} // namespace testkit

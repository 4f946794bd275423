/*
 * Runs the catalog library against two kinds of expectation. In the first test a Python script
 * writes catalogs to disk; each query line is then answered here by Answer over a freshly loaded
 * ZTCatalogData and by the script's own model, and the two texts must agree. The other tests hold
 * fixed tables and hand-built element trees for version rules, info values, cloning, lookups,
 * modify flags and library start-up. The current catalog version is process-wide state, so the
 * tests that change it set it back to "1.0.0" before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/CatalogTypes.h"
#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/tests/CatalogTestKit.h"

using namespace Zantor;
using namespace catalogtest;

namespace {

// Widens byte by byte, one UTF-16 unit for each char, with no UTF-8 decoding. That is enough for
// the ASCII names, uuids and switch texts of the queries.
ZTString Z(const std::string& s) {
    ZTString out;
    for (char c : s) {
        // Going through unsigned char keeps a byte above 0x7F in the range 0x80 to 0xFF; where
        // char is signed, 0xE9 would otherwise widen to 0xFFE9.
        const char16_t u = char16_t(static_cast<unsigned char>(c));
        out.Append(&u, 1);
    }
    return out;
}

// Entries are tried first, then the catalog, which is named through a cast of its own. An element
// that is neither comes out as "null", and the model has to print the same word.
std::string NameOf(const Q4TCatalogElement* e) {
    if (const Q4TCatalogEntry* entry = AsCatalogEntry(const_cast<Q4TCatalogElement*>(e))) return Ascii(entry->name);
    if (auto* catalog = dynamic_cast<const Q4TCatalog*>(e)) return Ascii(catalog->name);
    return "null";
}

std::string Names(const ZTCatalogElementList& list) {
    std::string out;
    for (const Q4TCatalogElement* e : list) out += (out.empty() ? "" : ",") + NameOf(e);
    return out;
}

// The separator depends on the index and not on the text so far, so an empty first string still
// counts: "" and "a" give ",a". The pointers in the list must not be null, as each is
// dereferenced.
std::string Join(const ZTSharedStringList& list) {
    std::string out;
    for (size_t i = 0; i < list->size(); ++i) out += (i ? "," : "") + Ascii(*(*list)[i]);
    return out;
}

// Returns the script's source, since RunPython is given program text and not a path. A file that
// cannot be opened yields an empty text.
std::string DataScript() {
    std::ifstream in(std::string(QV_LIBRARY_TESTS_DIR) + "/catalog_data_oracle.py");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Walks the catalog in pre-order, the catalog element included.
void PreOrder(Q4TCatalogElement* e, ZTCatalogElementList& out) {
    // Pushing before the descent puts a parent ahead of its children and the start element at
    // index 0, which the NUMBER answer relies on when it skips the first entry.
    out.push_back(e);
    for (Q4TCatalogElement* c : e->children) PreOrder(c, out);
}

// Turns one query into the text the model prints for it. q[0] is the operation and must be
// present, q[1] and q[2] are optional arguments. Several operations write serials or override
// marks into the elements, so the caller passes a newly loaded catalog each time. An unknown
// operation gives "?".
std::string Answer(ZTCatalogData& data, const std::vector<std::string>& q) {
    const std::string& op = q[0];
    // Queries are split at blanks, so an empty argument cannot be written as such; "-" stands in
    // its place.
    const std::string arg = q.size() > 1 && q[1] != "-" ? q[1] : "";
    const ZTString a = Z(arg);
    auto list = std::make_shared<ZTStringList>();
    ZTCatalogElementList elements;
    if (op == "FIND") return NameOf(data.FindElement(nullptr, a));
    // One digit for each of the fourteen tests, in this order. The position of a differing digit
    // tells which test disagrees, so a new test has to be added at the same place on the Python
    // side.
    if (op == "KINDS") {
        std::string bits;
        for (bool b : {data.Is3DModelGroup(a), data.IsCharacterGroup(a), data.IsRoomGroup(a), data.IsSmallObjectGroup(a),
                       data.IsModelKindGroup(a), data.IsV4ModelGroup(a), data.IsLegacyCharacterGroup(a),
                       data.IsLegacyRoomGroup(a), data.IsNewerToolGroup(a), data.IsConvertibleModelGroup(a),
                       data.IsCharacterItem(a), data.IsRoomItem(a), data.IsModelPartItem(a), data.IsModelElement(a)})
            bits += b ? '1' : '0';
        return bits;
    }
    if (op == "ENCL" || op == "MODELGROUP") {
        // The output starts with a text of its own, so the answer shows whether the call overwrote
        // it, cleared it or left it alone when there was nothing to report.
        ZTString out("stale");
        if (op == "ENCL") data.GetEnclosingGroupName(out, a);
        else data.GetModelGroupUuid(out, a);
        return Ascii(out);
    }
    if (op == "UNSENT") {
        // An entry is already in the list before the call, which makes it visible whether the
        // method clears the list or appends to it. The other list queries start with an empty
        // list.
        list->push_back(std::make_shared<ZTString>("stale"));
        data.ListUnsentUuids(list, a);
        return Join(list);
    }
    if (op == "RESERV") {
        data.ListReservations(list, a);
        return Join(list);
    }
    if (op == "CONTAINS") return data.ContainsUuid(a) ? "1" : "0";
    // These four operations fill the same element list and share the return below; only BYTYPE
    // uses the argument.
    if (op == "GROUPS") data.CollectGroups(elements, nullptr);
    else if (op == "ITEMS") data.CollectItems(elements, nullptr);
    else if (op == "BOTH") data.CollectGroupsAndItems(elements, nullptr);
    else if (op == "BYTYPE") data.CollectByType(elements, nullptr, a);
    if (op == "GROUPS" || op == "ITEMS" || op == "BOTH" || op == "BYTYPE") return Names(elements);
    if (op == "NUMBER") {
        // Numbering writes the serials into the elements, so it has to run before the walk that
        // reads them.
        EXPECT_TRUE(data.NumberElements());
        ZTCatalogElementList all;
        PreOrder(data.GetCatalogElement(), all);
        std::string out;
        // Starts at 1 because index 0 is the catalog itself, which the answer leaves out. Each
        // other element is written as name=serial in pre-order.
        for (size_t i = 1; i < all.size(); ++i) out += (i > 1 ? "," : "") + NameOf(all[i]) + "=" + Ascii(all[i]->serial);
        return out;
    }
    if (op == "COUNT") return std::to_string(data.CountMaterials());
    if (op == "SINGLE") return data.IsSingleModelCatalog() ? "1" : "0";
    if (op == "SINGLELEGACY") return data.IsSingleLegacyModelCatalog() ? "1" : "0";
    if (op == "BYRES") {
        // std::stoi throws on text that is not a number, so BYRES needs a numeric argument such as
        // the 0, 3 and -2 asked for below.
        data.ListUuidsByReservation(list, std::stoi(arg));
        return Join(list);
    }
    if (op == "GROUPNAMES") {
        auto uuids = std::make_shared<ZTStringList>();
        data.ListGroupNamesAndUuids(list, uuids);
        return Join(list) + "/" + Join(uuids);
    }
    if (op == "MODELPATH") {
        ZTCatalogElementList all;
        PreOrder(data.GetCatalogElement(), all);
        // GetModelPath takes an element and not a name, so the name is resolved by a full walk
        // first. If no element bears it, the list stays empty and so does the answer.
        for (Q4TCatalogElement* e : all)
            if (NameOf(e) == arg) data.GetModelPath(elements, e);
        return Names(elements);
    }
    if (op == "SERIALS") {
        // The argument lists serials, and the catalog was loaded just for this query, so the
        // elements are numbered before the serials are looked up.
        data.NumberElements();
        ZTString out("stale");
        data.SerialListToUuidList(out, a);
        return Ascii(out);
    }
    if (op == "SWITCH") {
        data.NumberElements();
        // The second argument is optional: absent or "-" passes an empty string. The switch text
        // goes in as the query has it, with %0A still undecoded.
        data.ApplySwitchText(a, q.size() > 2 && q[2] != "-" ? Z(q[2]) : ZTString());
        ZTCatalogElementList all;
        PreOrder(data.GetCatalogElement(), all);
        std::string out = std::to_string(data.overrideMark) + ":";
        bool first = true;
        for (Q4TCatalogElement* e : all) {
            if (!e->overrideMarked) continue;
            // Only marked elements are listed, value first and mark second without a separator: an
            // element n3 with value 0 and mark 1 reads "n3=01". The number before the colon is the
            // mark of the data object itself.
            out += (first ? "" : ",") + NameOf(e) + "=" + std::to_string(e->overrideValue) +
                   std::to_string(e->overrideMarked);
            first = false;
        }
        return out;
    }
    return "?";
}

// Splits at whitespace, and runs of blanks leave no empty words. A path inside a query must
// therefore contain no blank, or the words after it would shift.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream s(line);
    for (std::string w; s >> w;) words.push_back(w);
    return words;
}

} // namespace

// Works in two batches: the first has the script write the catalogs, the second puts the collected
// queries to it. For each catalog there are 20 whole-catalog queries, 12 uuids times 7 operations
// and 39 model paths, 143 in all, so 14 catalogs give at most 2002.
TEST_F(CatalogTest, QueriesOverCatalogsMadeInPythonAgreeWithThePythonModel) {
    const int catalogs = 14;
    std::vector<std::string> make;
    std::vector<std::string> paths;
    for (int i = 0; i < catalogs; ++i) {
        paths.push_back(ziptest::Root() + "/data_" + std::to_string(i) + ".xml");
        make.push_back("G " + std::to_string(900 + i) + " " + paths.back());
    }
    // One answer line is expected for each request. The test stops here if the counts differ,
    // because the later queries read the files this batch writes.
    ASSERT_EQ(testkit::RunPython(DataScript(), make).size(), make.size());

    std::vector<std::string> queries;
    for (int i = 0; i < catalogs; ++i) {
        const std::string p = "Q " + paths[size_t(i)] + " ";
        // Arguments are kept free of blanks so that each survives the split as one word. That is
        // why line breaks in the switch texts are written as %0A.
        for (const char* whole : {"GROUPS", "ITEMS", "BOTH", "BYTYPE group", "BYTYPE material", "BYTYPE hair", "NUMBER",
                                  "COUNT", "SINGLE", "SINGLELEGACY", "BYRES 0", "BYRES 3", "BYRES -2", "GROUPNAMES",
                                  "SERIALS \"1\",\"3\",\"99\",\"\",x", "SERIALS -", "SERIALS \"2\"",
                                  "SWITCH \"1\",\"1\"%0A\"3\",\"0\"%0A\"2\"%0A\"99\",\"1\"%0A\"4\",\"1\",\"x\" -",
                                  "SWITCH \"2\",\"yes\" u3", "SWITCH - u1"})
            queries.push_back(p + whole);
        for (int u = -1; u < 11; ++u) {
            // Covers the empty uuid (-1 becomes "-"), u0 to u9, and for 10 the text "zz", which
            // lies outside the u pattern.
            const std::string uuid = u < 0 ? "-" : u == 10 ? "zz" : "u" + std::to_string(u);
            for (const char* op : {"FIND", "KINDS", "ENCL", "MODELGROUP", "UNSENT", "RESERV", "CONTAINS"})
                queries.push_back(p + op + " " + uuid);
        }
        for (int n = 1; n < 40; ++n) queries.push_back(p + "MODELPATH n" + std::to_string(n));
    }
    // Names the catalog does not hold are left out of the batch on both sides.
    std::vector<std::string> ours, asked;
    for (const std::string& q : queries) {
        const std::vector<std::string> w = Words(q);
        // A new object is loaded from disk for each query, so serials and override marks written
        // by one answer cannot reach the next.
        ZTCatalogData data;
        ASSERT_TRUE(data.documents.Load(Q4TCatalogFile::kArchive, ziptest::Win(w[1]), ZTString(), false)) << w[1];
        // Drops the leading "Q" and the path, which only the script needs in the line; the
        // operation then stands at index 0, as Answer expects.
        const std::vector<std::string> query(w.begin() + 2, w.end());
        if (query[0] == "MODELPATH") {
            ZTCatalogElementList all;
            PreOrder(data.GetCatalogElement(), all);
            bool held = false;
            // Compares with NameOf just as Answer does, so a name counts as held here exactly when
            // Answer would find an element for it.
            for (Q4TCatalogElement* e : all) held |= NameOf(e) == query[1];
            if (!held) continue;
        }
        // Both lists grow together and only after the skip above, so index i means the same query
        // in ours, asked and the script's answers.
        ours.push_back(Answer(data, query));
        asked.push_back(q);
    }
    const std::vector<std::string> answers = testkit::RunPython(DataScript(), asked);
    ASSERT_EQ(answers.size(), asked.size());
    int differences = 0;
    for (size_t i = 0; i < asked.size(); ++i) {
        if (answers[i] == ours[i]) continue;
        // Every difference is counted but only the first ten are printed, which keeps the log
        // readable when one rule breaks many queries; the check after the loop reports the total.
        if (++differences <= 10) ADD_FAILURE() << asked[i] << "\n  model: " << answers[i] << "\n  ours:  " << ours[i];
    }
    EXPECT_EQ(differences, 0);
}

TEST(CatalogVersions, TheCasesOfTheVersionRules) {
    // The sign of a compared with b, once for the whole version (result) and once for the first
    // piece alone (major).
    struct Compare {
        const char* a;
        const char* b;
        int result;
        int major;
    };
    // Text that is not a full version compares as equal, whatever stands on the other side. The
    // major comparison asks for less, three pieces with a usable first one: "2.x.0" against
    // "1.0.0" gives 0 as a whole but 1 for the major, while "2.9" with two pieces and "2.1.1."
    // with a trailing dot give 0 for both.
    const Compare compares[] = {
        {"2.0.8", "2.1.0", -1, 0},  {"2.1.0", "2.0.8", 1, 0},   {"2.0.8", "2.0.8", 0, 0},
        {"2.x.0", "1.0.0", 0, 1},   {"0.256.0", "1.0.0", 0, -1}, {"3.0.0", "2.9.9", 1, 1},
        {"2.9", "1.0.0", 0, 0},     {" 2.0.0", "2.0.0", 0, 0},  {"2.0.0 x", "1.0.0", 0, 1},
        {"2.1.1.", "1.0.0", 0, 0},  {"", "1.0.0", 0, 0},        {"10.0.0", "9.0.0", 1, 1},
    };
    for (const Compare& c : compares) {
        EXPECT_EQ(CompareCatalogVersions(ZTString(c.a), ZTString(c.b)), c.result) << c.a << " " << c.b;
        EXPECT_EQ(CompareCatalogMajorVersions(ZTString(c.a), ZTString(c.b)), c.major) << c.a << " " << c.b;
    }
    EXPECT_FALSE(PackCatalogVersion(ZTString("2.0.0 word")));
    // Each piece is one byte of the packed number: a piece that does not fit makes the text malformed.
    for (const char* text : {"65536.0.0", "-1.0.0", "0.256.0", "0.0.256", "2.-1.0", "256.0.0"}) {
        EXPECT_FALSE(PackCatalogVersion(ZTString(text))) << text;
        EXPECT_FALSE(IsDataVersionSupported(ZTString(text))) << text;
    }
    // The largest version: 255 * 65536 + 255 * 256 + 255 = 16777215, which is 0xFFFFFF, so the
    // packed number stays within 24 bits and is never negative.
    EXPECT_EQ(PackCatalogVersion(ZTString("255.255.255")), int32_t(0xFFFFFF));
    EXPECT_EQ(PackCatalogVersion(ZTString("0.0.0")), 0);

    // The first pair spells out std::pair and thereby sets the type for the braces after it, so
    // whichever entry comes first has to keep it.
    for (auto [text, supported] : {std::pair{"2.1.1", true}, {"2.2.0", false}, {"", false}, {"2.1.0", true}})
        EXPECT_EQ(IsDataVersionSupported(ZTString(text)), supported) << text;
    // 1.0.0 is the boundary and not itself later. Empty text counts as later here, whereas
    // IsDataVersionSupported above refuses it.
    for (auto [text, later] : {std::pair{"1.0.0", false}, {"0.9.5", false}, {"1.0.1", true}, {"", true}})
        EXPECT_EQ(IsLaterToolVersion(ZTString(text)), later) << text;
    for (auto [text, known] : {std::pair{"2.0.5", true}, {"1.0.0", true}, {"2.0.6", false}, {"2.0.8", false},
                               {"2.1.1", false}})
        EXPECT_EQ(IsKnownArchiveVersionText(ZTString(text)), known) << text;
}

TEST(CatalogVersions, TheArchiveAgainstTheCurrentVersion) {
    // Set before the cases because rows with an empty argument are judged against the current
    // version.
    SetCurrentCatalogVersion(ZTString("2.1.1"));
    struct Case {
        const char* archive;
        const char* argument;
        bool supported;
        bool atLeast;
    };
    // Supported means not above the limit, at least means not below it, so equal versions pass
    // both. Archive 2.0.0 against 2.0.5 is supported but not at least; 2.1.2 against the current
    // 2.1.1 is the reverse. A malformed archive version such as "2.1" fails both.
    const Case cases[] = {
        {"2.1.1", "", true, true},     {"2.1.2", "", false, true},  {"2.1", "", false, false},
        {"2.1", "9.9.9", false, false}, {"2.0.0", "2.0.5", true, false}, {"2.0.5", "2.0.5", true, true},
    };
    for (const Case& c : cases) {
        ZTCatalogData data;
        data.documents.EnsureArchive();
        data.documents.GetArchive()->version = ZTString(c.archive);
        EXPECT_EQ(data.IsVersionSupported(ZTString(c.argument)), c.supported) << c.archive << " " << c.argument;
        EXPECT_EQ(data.IsVersionAtLeast(ZTString(c.argument)), c.atLeast) << c.archive << " " << c.argument;
    }
    // Without an archive there is no version to judge, and the answer is false instead of a
    // failure.
    ZTCatalogData empty;
    EXPECT_FALSE(empty.IsVersionSupported(ZTString()));
    EXPECT_FALSE(empty.IsKnownArchiveVersion());
    // The library start-up test begins by expecting "1.0.0", so leaving 2.1.1 behind would break
    // it whenever both run in one process.
    SetCurrentCatalogVersion(ZTString("1.0.0"));
}

TEST(CatalogInfoValues, SettersAndGettersOnDataLists) {
    Q4TCatalogInfo info;
    ZTCatalogData::SetInfoString(&info, ZTString("k"), ZTString("one"));
    // Setting a key again replaces the value in the list already there; neither a second list nor
    // a second value appears.
    ZTCatalogData::SetInfoString(&info, ZTString("k"), ZTString("two"));
    ASSERT_EQ(info.children.size(), 1u);
    EXPECT_EQ(info.FindDataList(ZTString("k"))->values.size(), 1u);

    auto* three = new Q4TCatalogDataList;
    three->key = ZTString("three");
    three->values = {ZTString("a"), ZTString("b"), ZTString("c")};
    info.AddChild(three);
    // A second list under the same key. Setters and getters work on the first match, so this one
    // must keep its "z".
    auto* shadow = new Q4TCatalogDataList;
    shadow->key = ZTString("three");
    shadow->values = {ZTString("z")};
    info.AddChild(shadow);
    // The single-value setter replaces only the first value and leaves the rest: a, b, c becomes
    // A, b, c.
    ZTCatalogData::SetInfoString(&info, ZTString("three"), ZTString("A"));
    EXPECT_EQ(Ascii(three->values[0]) + Ascii(three->values[1]) + Ascii(three->values[2]), "Abc");
    EXPECT_EQ(Ascii(shadow->values[0]), "z");

    // Setting an empty list empties the values but keeps the data list itself; the pointer three
    // is read again right after and further down.
    ZTCatalogData::SetInfoStrings(&info, ZTString("three"), std::make_shared<ZTStringList>());
    EXPECT_TRUE(three->values.empty());
    // A list without values counts as absent for the getters; a single-value setter gives it its first.
    ZTString text("unchanged");
    ZTCatalogData::GetInfoText(text, &info, ZTString("three"));
    EXPECT_EQ(Ascii(text), "unchanged");
    // 7 is a marker value: a getter that finds no value must leave its output as it was.
    int32_t i = 7;
    ZTCatalogData::GetInfoInt(i, &info, ZTString("three"));
    EXPECT_EQ(i, 7);
    ZTCatalogData::SetInfoString(&info, ZTString("three"), ZTString("x"));
    ASSERT_EQ(three->values.size(), 1u);
    EXPECT_EQ(Ascii(three->values[0]), "x");
    ZTCatalogData::GetInfoText(text, &info, ZTString("three"));
    EXPECT_EQ(Ascii(text), "x");

    ZTCatalogData::SetInfoInt(&info, ZTString("int"), -5);
    ZTCatalogData::SetInfoUInt(&info, ZTString("uint"), 4294967295u);
    ZTCatalogData::SetInfoDouble(&info, ZTString("double"), 1.5);
    ZTCatalogData::SetInfoString(&info, ZTString("half"), ZTString("2.5"));
    ZTCatalogData::SetInfoString(&info, ZTString("abc"), ZTString("abc"));
    EXPECT_EQ(Ascii(info.FindDataList(ZTString("int"))->values[0]), "-5");
    EXPECT_EQ(Ascii(info.FindDataList(ZTString("uint"))->values[0]), "4294967295");
    EXPECT_EQ(Ascii(info.FindDataList(ZTString("double"))->values[0]), "1.5");
    double d = 0;
    ZTCatalogData::GetInfoDouble(d, &info, ZTString("half"));
    EXPECT_EQ(d, 2.5);
    ZTCatalogData::GetInfoInt(i, &info, ZTString("half"));
    // The stored text is "2.5"; the integer getter drops the fraction.
    EXPECT_EQ(i, 2);
    uint32_t u = 0;
    ZTCatalogData::GetInfoUInt(u, &info, ZTString("abc"));
    // Text that is no number reads as the largest value through the unsigned getter, but as 0
    // through the signed one below. Neither leaves the output untouched, unlike a key without
    // values.
    EXPECT_EQ(u, 0xFFFFFFFFu);
    ZTCatalogData::GetInfoInt(i, &info, ZTString("abc"));
    EXPECT_EQ(i, 0);
    ZTCatalogData::GetInfoUInt(u, &info, ZTString("uint"));
    EXPECT_EQ(u, 4294967295u);
    ZTCatalogData::GetInfoInt(i, &info, ZTString("int"));
    EXPECT_EQ(i, -5);
    // New keys keep the order in which they were first set.
    std::string keys;
    // The cast holds because the setters and the two AddChild calls above put nothing but data
    // lists into this info. "three" shows up twice because of the second list with that key.
    for (const Q4TCatalogElement* c : info.children) keys += Ascii(static_cast<const Q4TCatalogDataList*>(c)->key) + " ";
    EXPECT_EQ(keys, "k three three int uint double half abc ");

    auto values = std::make_shared<ZTStringList>();
    ZTCatalogData::ReadInfoDataList(values, &info, ZTString("k"));
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ(Ascii(*(*values)[0]), "two");
}

// A double is stored as the shortest text that reads back the same number, however small.
TEST(CatalogInfoValues, DoublesReadBackAsTheSameNumber) {
    // The texts are plain decimals without an exponent, even for small numbers: 1e-12 is written
    // with eleven zeros after the point, and 45.0 loses its fraction.
    const struct {
        double value;
        const char* text;
    } cases[] = {{3.5e-7, "0.00000035"}, {0.1, "0.1"},       {2.5, "2.5"},         {-0.125, "-0.125"},
                 {1.0 / 3.0, "0.3333333333333333"}, {123456.789, "123456.789"}, {1e-12, "0.000000000001"},
                 {0.0, "0"},         {45.0, "45"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Q4TCatalogInfo info;
        ZTCatalogData::SetInfoDouble(&info, ZTString("d"), c.value);
        EXPECT_EQ(Ascii(info.FindDataList(ZTString("d"))->values[0]), c.text);
        // -1 is not among the cases, so a getter that wrote nothing would be noticed.
        double back = -1;
        ZTCatalogData::GetInfoDouble(back, &info, ZTString("d"));
        EXPECT_EQ(back, c.value);
    }
}

// Every finite double reads back as itself, however many digits its plain text would need; texts that
// the family's readers take (at most 18 digits) stay plain.
TEST(CatalogInfoValues, EveryFiniteDoubleReadsBackAsItself) {
    // Stores the value in a fresh info, reads it back and, when text is given, hands out the
    // stored form as well, so that a failure can show what was written.
    const auto RoundTrip = [](double value, std::string* text = nullptr) {
        Q4TCatalogInfo info;
        ZTCatalogData::SetInfoDouble(&info, ZTString("d"), value);
        if (text) *text = Ascii(info.FindDataList(ZTString("d"))->values[0]);
        double back = -1;
        ZTCatalogData::GetInfoDouble(back, &info, ZTString("d"));
        return back;
    };
    // Includes the smallest subnormal (5e-324), the smallest normal and the largest double, plus
    // 0.1 + 0.2, which differs from 0.3 only in its last digits.
    const double table[] = {1.0 / 3000, 1e300,   -1e300, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                            0.1 + 0.2,  1e18,    1e19,   123456789012345678.0, 45.000000000000007, -1.0 / 7};
    for (const double value : table) {
        std::string text;
        EXPECT_EQ(RoundTrip(value, &text), value) << text;
        // Written in full, 1e300 would take 301 digits, so this bound holds only if such values
        // are stored with an exponent.
        EXPECT_LT(text.size(), 30u) << text;
    }
    std::string text;
    RoundTrip(0.0625, &text);
    EXPECT_EQ(text, "0.0625");
    // Doubles of this size lie 16 apart, so the literal ending in 678 is held as the number ending
    // in 680, and that is what the text shows.
    RoundTrip(123456789012345678.0, &text);
    EXPECT_EQ(text, "123456789012345680");
    // A fixed seed makes each run test the same numbers, so a failure can be repeated.
    std::mt19937_64 random(170);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        double value;
        // Random bits are copied in as they are, which spreads the values over all exponents;
        // random decimal numbers would cluster in a narrow range.
        std::memcpy(&value, &bits, sizeof value);
        // About one pattern in 2048 has the exponent of infinity or NaN, some ten of the 20000.
        // NaN does not even equal itself, so these are left out.
        if (!std::isfinite(value)) continue;
        ASSERT_EQ(RoundTrip(value, &text), value) << text;
    }
}

// Stored texts as hand edits and other writers leave them: spaces, full-width forms, many digits.
TEST(CatalogInfoValues, StoredTextsReadAsTheNearestDouble) {
    // Full-width digits and point, the minus sign U+2212 and surrounding blanks are accepted. Text
    // that is not one finite number reads as 0: "5 5", a leading plus, "nan", or 1e400, which is
    // beyond the largest double. As back starts at -1, that 0 has really been written.
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"0.0003333333333333333", 1.0 / 3000}, {u" 60.000000 ", 60.0}, {u"\uFF14\uFF15\uFF0E\uFF15", 45.5},
        {u"-0.5", -0.5}, {u"\u22120.5", -0.5}, {u"1e+300", 1e300}, {u"abc", 0.0}, {u"1e400", 0.0}, {u"nan", 0.0},
        {u"inf", 0.0}, {u"+5", 0.0}, {u"5 5", 0.0}, {u"", 0.0},
    };
    for (const auto& c : cases) {
        Q4TCatalogInfo info;
        ZTCatalogData::SetInfoString(&info, ZTString("d"), ZTString(c.text));
        double back = -1;
        ZTCatalogData::GetInfoDouble(back, &info, ZTString("d"));
        EXPECT_EQ(back, c.value) << Ascii(ZTString(c.text));
    }
}

TEST_F(CatalogTest, TheSettersValuesReadBackInPython) {
    Q4TCatalogInfoList list;
    list.version = ZTString("2.1.1");
    auto* info = new Q4TCatalogInfo;
    info->uuid = ZTString("i");
    list.AddChild(info);
    ZTCatalogData::SetInfoInt(info, ZTString("int"), INT32_MIN);
    ZTCatalogData::SetInfoUInt(info, ZTString("uint"), 123u);
    ZTCatalogData::SetInfoDouble(info, ZTString("double"), -0.125);
    auto values = std::make_shared<ZTStringList>();
    // A character that needs two UTF-16 units, followed by two that XML must escape; Python has to
    // see it as the four UTF-8 bytes F0 9F 98 80 with & and < restored.
    values->push_back(std::make_shared<ZTString>(std::u16string_view(u"\U0001F600&<")));
    // A null entry is dropped while the empty string after it is kept, so three entries come back
    // as two.
    values->push_back(nullptr);
    values->push_back(std::make_shared<ZTString>(""));
    ZTCatalogData::SetInfoStrings(info, ZTString("list"), values);
    Q4TCatalogFile file;
    const std::string path = ziptest::Root() + "/info.xml";
    ASSERT_TRUE(file.Save(&list, ziptest::Win(path), false, false));
    std::string out;
    // ElementTree gives None as the text of an empty element; "or ''" turns that into the empty
    // string the expected output shows.
    ASSERT_EQ(ziptest::Python("import sys, xml.etree.ElementTree as ET\n"
                              "for d in ET.parse(sys.argv[1]).getroot().find('info'):\n"
                              "    print(d.get('key'), [x.text or '' for x in d.findall('data')])\n",
                              {path}, out),
              0)
        << out;
    EXPECT_EQ(out, "int ['-2147483648']\nuint ['123']\ndouble ['-0.125']\nlist ['\xF0\x9F\x98\x80&<', '']\n");
}

TEST(CatalogElements, CloneDetachAndDelete) {
    Q4TCatalog catalog;
    EXPECT_EQ(catalog.uploadable, 1);
    EXPECT_EQ(catalog.readonly + catalog.licensed + catalog.shareEdit + catalog.entryEditionPermitted, 0);
    Q4TCatalogCloud cloud;
    EXPECT_EQ(cloud.husk, 1);
    EXPECT_EQ(cloud.size, 0);
    EXPECT_EQ(cloud.permit, 0);

    auto* group = new Q4TCatalogGroup;
    catalog.AddChild(group);
    group->name = ZTString("g");
    group->serial = ZTString("3");
    group->overrideMarked = 1;
    // The element type is spelled out because each new yields a different pointer type and the
    // list could not deduce a common one. Six parts, one group and one item make the eight
    // children counted below.
    for (Q4TCatalogElement* part : std::initializer_list<Q4TCatalogElement*>{
             new Q4TCatalogDescription, new Q4TCatalogThumbnail, new Q4TCatalogData, new Q4TCatalogMetaData,
             new Q4TCatalogZelData, new Q4TCatalogDependents, new Q4TCatalogGroup, new Q4TCatalogItem})
        group->AddChild(part);
    // A full clone is deep and also carries working fields such as serial and overrideMarked, but
    // has no parent. The caller owns the result, hence the unique_ptr here and for the other
    // copies.
    std::unique_ptr<Q4TCatalogElement> clone(group->Clone());
    EXPECT_EQ(clone->parent, nullptr);
    EXPECT_EQ(Dump(clone.get()), Dump(group));
    EXPECT_EQ(Ascii(clone->serial), "3");
    EXPECT_EQ(clone->overrideMarked, 1);
    for (Q4TCatalogElement* c : clone->children) EXPECT_EQ(c->parent, clone.get());
    std::unique_ptr<Q4TCatalogElement> bare(group->CloneWithoutGroupsAndItems());
    // Eight children less the nested group and the nested item.
    EXPECT_EQ(bare->children.size(), 6u);
    std::unique_ptr<Q4TCatalogElement> alone(group->CloneAlone());
    EXPECT_TRUE(alone->children.empty());
    // Narrower than CloneAlone: the name comes along, but the serial and the children do not.
    std::unique_ptr<Q4TCatalogElement> own(group->CopyOwnData());
    EXPECT_EQ(Ascii(static_cast<Q4TCatalogGroup*>(own.get())->name), "g");
    EXPECT_TRUE(own->serial.GetLength() == 0 && own->children.empty());

    Q4TCatalogModifyInfo command;
    command.uuids = {ZTString("a"), ZTString("b")};
    std::unique_ptr<Q4TCatalogElement> commandClone(command.Clone());
    EXPECT_EQ(static_cast<Q4TCatalogModifyInfo*>(commandClone.get())->uuids.size(), 2u);

    EXPECT_EQ(catalog.FindChildByTag(ZTString("Item")), nullptr);
    EXPECT_EQ(group->FindChildByTag(ZTString("item")), group->children.back());

    Q4TCatalog other;
    Q4TCatalogElement* stranger = new Q4TCatalogItem;
    other.AddChild(stranger);
    // Deleting or detaching an element that belongs to another parent does nothing; stranger is
    // read right after and must still hang under other.
    group->DeleteChild(stranger);
    group->DetachChild(stranger);
    EXPECT_EQ(stranger->parent, &other);
    EXPECT_EQ(group->children.size(), 8u);
    other.DetachChild(stranger);
    EXPECT_EQ(stranger->parent, nullptr);
    group->AddChild(stranger);
    EXPECT_EQ(stranger->parent, group);
    group->DeleteChild(stranger);
    EXPECT_EQ(group->children.size(), 8u);
    group->AddChild(nullptr);
    EXPECT_EQ(group->children.size(), 8u);

    Q4TCatalogThumbnail refs;
    refs.fileRefs = {ZTString("a"), ZTString("b"), ZTString("a")};
    // Removes the first equal entry only, so a, b, a becomes b, a; a name that is not in the list
    // changes nothing.
    refs.RemoveFileRef(ZTString("a"));
    refs.RemoveFileRef(ZTString("x"));
    EXPECT_EQ(HexList(refs.fileRefs), HexList({ZTString("b"), ZTString("a")}));
}

TEST(CatalogDataObject, TheCatalogElementAndItsFlags) {
    ZTCatalogData data;
    EXPECT_EQ(data.GetCatalogElement(), nullptr);
    EXPECT_FALSE(data.IsWritable());
    EXPECT_FALSE(data.SetModifyFlags(true, true, true, true, ZTString()));
    EXPECT_EQ(data.FindElement(nullptr, ZTString()), nullptr);
    data.documents.EnsureArchive();
    Q4TCatalogArchive* archive = data.documents.GetArchive();
    // Placed ahead of the catalog so that GetCatalogElement has to pass over a first child of
    // another kind.
    archive->AddChild(new Q4TCatalogFiles);
    auto* catalog = new Q4TCatalog;
    catalog->uuid = ZTString("c");
    catalog->type = ZTString("catalog");
    catalog->shareEdit = 1;
    archive->AddChild(catalog);
    // Group and nested item share the uuid "dup". A search from the top meets the group first,
    // while one that starts at the item returns the item.
    auto* g1 = new Q4TCatalogGroup;
    g1->uuid = ZTString("dup");
    auto* i1 = new Q4TCatalogItem;
    i1->uuid = ZTString("dup");
    g1->AddChild(i1);
    catalog->AddChild(g1);
    auto* g2 = new Q4TCatalogGroup;
    g2->AddChild(new Q4TCatalogGroup);
    catalog->AddChild(g2);

    EXPECT_EQ(data.GetCatalogElement(), catalog);
    EXPECT_TRUE(data.IsWritable());
    EXPECT_TRUE(data.IsShareEdit());
    EXPECT_TRUE(data.IsTypeCatalog());
    EXPECT_FALSE(data.HasContentId());
    // An empty uuid means the catalog element, wherever the search starts.
    EXPECT_EQ(data.FindElement(g2, ZTString()), catalog);
    EXPECT_EQ(data.FindElement(nullptr, ZTString("dup")), g1);
    EXPECT_EQ(data.FindElement(archive, ZTString("dup")), g1);
    EXPECT_EQ(data.FindElement(i1, ZTString("dup")), i1);
    EXPECT_EQ(data.GetItemAt(nullptr, 0, 0), i1);
    EXPECT_EQ(data.GetItemAt(nullptr, 1, 0), nullptr);
    EXPECT_EQ(data.GetGroupAt(nullptr, 1), g2);
    // Group indexes count direct children only: the group nested inside g2 does not become number
    // 2.
    EXPECT_EQ(data.GetGroupAt(nullptr, 2), nullptr);
    // The catalog's own uuid does not count as contained.
    EXPECT_FALSE(data.ContainsUuid(ZTString("c")));
    EXPECT_TRUE(data.ContainsUuid(ZTString("dup")));

    ZTString uuid("stale");
    data.GetUuidBySerial(uuid, ZTString());
    EXPECT_EQ(Ascii(uuid), "c");
    data.GetUuidBySerial(uuid, ZTString("42"));
    EXPECT_EQ(Ascii(uuid), "c");

    // The result tells whether the element was found, not whether a flag changed: clearing flags
    // that are already clear still returns true, an unknown uuid false.
    EXPECT_TRUE(data.SetModifyFlags(false, false, false, false, ZTString("dup")));
    EXPECT_EQ(Mods(*g1), "0000");
    EXPECT_TRUE(data.SetModifyFlags(true, false, true, false, ZTString("dup")));
    EXPECT_EQ(Mods(*g1), "1010");
    EXPECT_FALSE(data.SetModifyFlags(true, true, true, true, ZTString("nobody")));
    EXPECT_TRUE(data.SetModifyFlags(false, true, false, false, ZTString()));
    EXPECT_EQ(Mods(*catalog), "0100");
    // Set on the nested item, so that clearing has to reach below the groups; the twelve zeros are
    // four flags for each of three elements.
    i1->modifyInfo = 1;
    data.ClearModifyFlags();
    EXPECT_EQ(Mods(*catalog) + Mods(*g1) + Mods(*i1), "000000000000");
    data.SetCatalogUuid(ZTString("new"));
    EXPECT_EQ(Ascii(catalog->uuid), "new");
}

TEST(CatalogLibrary, StartingItSetsTheVersionAndTemplates) {
    // Holds only while no earlier test in the process leaves another version behind.
    EXPECT_EQ(Ascii(GetCurrentCatalogVersion()), "1.0.0");
    ASSERT_TRUE(InitializeCatalogLibrary(ZTString("first %s %s"), ZTString("second %s %s")));
    EXPECT_EQ(Ascii(GetCurrentCatalogVersion()), "2.0.0");
    EXPECT_EQ(Ascii(GetCatalogThumbnailTemplate(0)), "first %s %s");
    EXPECT_EQ(Ascii(GetCatalogThumbnailTemplate(1)), "second %s %s");
    EXPECT_EQ(Ascii(GetCatalogThumbnailTemplate(2)), "");
    SetJobHostProcess(1);
    SetCatalogToolCompany(ZTString("vandrel"));
    SetCatalogToolName(ZTString("zel"));
    SetCatalogToolVersion(ZTString("5.0"));
    SetCurrentCatalogVersion(ZTString("2.1.1"));
    EXPECT_EQ(GetJobHostProcess(), 1);
    EXPECT_EQ(Ascii(GetCatalogToolCompany()) + Ascii(GetCatalogToolName()) + Ascii(GetCatalogToolVersion()),
              "vandrelzel5.0");
    EXPECT_EQ(Ascii(GetCurrentCatalogVersion()), "2.1.1");
    TerminateCatalogLibrary();
    // Back to what a program that never starts the library has, for the tests after this one.
    SetJobHostProcess(0);
    for (auto set : {SetCatalogToolCompany, SetCatalogToolName, SetCatalogToolVersion}) set(ZTString());
    SetCurrentCatalogVersion(ZTString("1.0.0"));
    // Starting the library with empty strings clears the two templates but also raises the current
    // version to 2.0.0, so the version has to be set once more afterwards.
    InitializeCatalogLibrary(ZTString(), ZTString());
    SetCurrentCatalogVersion(ZTString("1.0.0"));
}

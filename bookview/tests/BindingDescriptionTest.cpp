// The binding file's reader: the value rules and edge cases as a table of fixture files whose
// well-formedness xmllint confirms, the page capacity, and documents that try to reach outside.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bookview/SBookViewerBindingDescription.h"
#include "bookview/tests/BookTestFiles.h"
#include "testkit/HostileXml.h"
#include "testkit/ImageTools.h"
#include "testkit/LoopbackServer.h"

using namespace Zantor;
using booktest::Utf8;
using booktest::Win;

namespace {

using Check = std::function<void(const SBookViewerBindingDescription&)>;

// One fixture and what is expected of it. Two verdicts are kept apart because they can differ: a
// document may be well-formed for xmllint and still be refused by the reader, as the "warning"
// case is.
struct Case {
    // Becomes the fixture's file name and the trace label, so it has to be unique: the files are
    // all written before the first is read. It also ends up inside single quotes in a shell
    // command, so it must hold no apostrophe.
    const char* name;
    std::string xml;
    // The expected return value of ReadBindingXML.
    bool read;
    bool wellFormed;
    // Runs after a failed read as well; null when the return value is all there is to check.
    Check check;
};

// For cases about a single value. The root is called Book here and BookViewerData, Anything or B
// elsewhere: the reader does not depend on the root's name.
std::string Story(const std::string& body) { return "<Book><Story>" + body + "</Story></Book>"; }

// What a description holds when the document supplies none of these values. It has the signature
// of a Check, so a case can name it directly.
void Defaults(const SBookViewerBindingDescription& d) {
    EXPECT_EQ(d.Bind, 1);
    EXPECT_EQ(d.Start, 0);
    EXPECT_EQ(d.BookWidth, 210.0);
    EXPECT_EQ(d.BookHeight, 297.0);
    EXPECT_EQ(d.CoverThickness, 0.17);
    EXPECT_EQ(d.VolumeThickness, 0.14);
    EXPECT_EQ(d.ContentsName.GetLength(), 0);
}

const std::vector<Case>& Cases() {
    // Built once, so the indices of the write loop and the check loop mean the same cases. The
    // width cases fix what counts as a number: spaces, tabs and the ideographic blank around it
    // are skipped, but a line break, a blank between digits or a second point makes the whole text
    // unreadable, and the default of 210 stays.
    static const std::vector<Case> cases = {
        {"conforming",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BookViewerData>\n<Story><Bind>1</Bind><Start>0</Start>"
         "<BookWidth>182</BookWidth><BookHeight>257</BookHeight><CoverThickness>0.3</CoverThickness>"
         "<VolumeThickness>0.1</VolumeThickness><ContentsName> My Title </ContentsName></Story>\n"
         "<Page><Number>1</Number><ImagePath top=\"20\" left=\"10\" bottom=\"500\" right=\"400\">..\\p1.png</ImagePath></Page>\n"
         "<Page><Number>2</Number><ImagePath>p2.png</ImagePath></Page>\n"
         "<Cover><Spine><ImagePath top=\"1\" left=\"2\" bottom=\"3\" right=\"4\">spine.png</ImagePath></Spine></Cover>\n"
         "</BookViewerData>",
         true, true,
         [](const SBookViewerBindingDescription& d) {
             // Bind and Start equal their defaults here; bind_half and bind_negative cover values
             // that differ.
             EXPECT_EQ(d.Bind, 1);
             EXPECT_EQ(d.Start, 0);
             EXPECT_EQ(d.BookWidth, 182.0);
             EXPECT_EQ(d.BookHeight, 257.0);
             EXPECT_EQ(d.CoverThickness, 0.3);
             EXPECT_EQ(d.VolumeThickness, 0.1);
             // Text keeps its outer blanks, unlike numbers.
             EXPECT_EQ(Utf8(d.ContentsName), " My Title ");
             // The index of the last page, not a count: two pages give 1.
             EXPECT_EQ(d.LastPageIndex, 1);
             EXPECT_EQ(d.Pages[0].Number, 1);
             // The path is stored as written; the reader does not resolve the "..".
             EXPECT_EQ(Utf8(d.Pages[0].ImagePath), "..\\p1.png");
             EXPECT_EQ(d.Pages[0].CropTop, 20);
             EXPECT_EQ(d.Pages[0].CropLeft, 10);
             EXPECT_EQ(d.Pages[0].CropBottom, 500);
             EXPECT_EQ(d.Pages[0].CropRight, 400);
             EXPECT_EQ(Utf8(d.Pages[1].ImagePath), "p2.png");
             // Without crop attributes the edges are 0.
             EXPECT_EQ(d.Pages[1].CropRight, 0);
             EXPECT_EQ(Utf8(d.SpineImagePath), "spine.png");
             EXPECT_EQ(d.SpineCropTop, 1);
             EXPECT_EQ(d.SpineCropLeft, 2);
             EXPECT_EQ(d.SpineCropBottom, 3);
             EXPECT_EQ(d.SpineCropRight, 4);
         }},
        {"no_pages", "<Anything><Other>x</Other></Anything>", true, true,
         [](const SBookViewerBindingDescription& d) {
             Defaults(d);
             // No pages at all give -1, which sets this apart from one empty page, where the index
             // is 0.
             EXPECT_EQ(d.LastPageIndex, -1);
         }},
        {"bind_2", Story("<Bind>2</Bind>"), true, true, [](const auto& d) { EXPECT_EQ(d.Bind, 1); }},
        {"bind_half", Story("<Bind>0.5</Bind><Start>7.9</Start>"), true, true,
         [](const auto& d) {
             // The fraction is cut before the value is judged: 0.5 becomes 0, while 7.9 becomes 7
             // and, not being zero, reads as 1.
             EXPECT_EQ(d.Bind, 0);
             EXPECT_EQ(d.Start, 1);
         }},
        {"bind_word", Story("<Bind>yes</Bind>"), true, true, [](const auto& d) { EXPECT_EQ(d.Bind, 1); }},
        {"bind_negative", Story("<Bind>-0.9</Bind><Start>-3</Start>"), true, true,
         [](const auto& d) {
             // The cut goes towards zero, so -0.9 gives 0; rounding down would give -1 and so a
             // Bind of 1. A negative whole number such as -3 counts as not zero.
             EXPECT_EQ(d.Bind, 0);
             EXPECT_EQ(d.Start, 1);
         }},
        {"width_fraction", Story("<BookWidth>182.5</BookWidth>"), true, true,
         [](const auto& d) { EXPECT_EQ(d.BookWidth, 182.5); }},
        {"width_blanks", Story("<BookWidth> \t182 </BookWidth>"), true, true,
         [](const auto& d) { EXPECT_EQ(d.BookWidth, 182.0); }},
        {"width_ideographic_blank", Story("<BookWidth>\xE3\x80\x80" "182</BookWidth>"), true, true,
         [](const auto& d) { EXPECT_EQ(d.BookWidth, 182.0); }},
        {"width_inner_blank", Story("<BookWidth>18 2</BookWidth>"), true, true,
         [](const auto& d) { EXPECT_EQ(d.BookWidth, 210.0); }},
        {"width_own_line", Story("<BookWidth>\n182\n</BookWidth>"), true, true,
         [](const auto& d) { EXPECT_EQ(d.BookWidth, 210.0); }},
        {"width_two_points", Story("<BookWidth>1.8.2</BookWidth>"), true, true,
         [](const auto& d) { EXPECT_EQ(d.BookWidth, 210.0); }},
        {"width_empty", Story("<BookWidth/><BookHeight></BookHeight>"), true, true,
         [](const auto& d) {
             // Both spellings of an empty element leave the default in place rather than storing
             // 0.
             EXPECT_EQ(d.BookWidth, 210.0);
             EXPECT_EQ(d.BookHeight, 297.0);
         }},
        {"last_readable_wins", Story("<BookWidth>100</BookWidth><BookWidth>120</BookWidth><BookWidth>x</BookWidth>"),
         true, true, [](const auto& d) { EXPECT_EQ(d.BookWidth, 120.0); }},
        {"names_exact", Story("<bookwidth>100</bookwidth><BOOKHEIGHT>5</BOOKHEIGHT>"), true, true, Defaults},
        {"text_in_comment_child",
         Story("<BookWidth><!-- first -->150</BookWidth>"), true, true,
         [](const auto& d) { EXPECT_EQ(d.BookWidth, 150.0); }},
        {"integer_part", "<B><Page><Number>182.9</Number></Page><Page><Number>-4.5</Number></Page></B>", true, true,
         [](const auto& d) {
             EXPECT_EQ(d.Pages[0].Number, 182);
             // Cut towards zero again: rounding down would give -5.
             EXPECT_EQ(d.Pages[1].Number, -4);
             EXPECT_EQ(d.LastPageIndex, 1);
         }},
        {"huge_integer_held", "<B><Page><Number>99999999999999</Number><ImagePath right=\"-99999999999\">a</ImagePath></Page></B>",
         true, true,
         [](const auto& d) {
             // Numbers beyond 32 bits stop at the nearest limit instead of wrapping round.
             EXPECT_EQ(d.Pages[0].Number, INT32_MAX);
             EXPECT_EQ(d.Pages[0].CropRight, INT32_MIN);
         }},
        {"left_right_only", "<B><Page><ImagePath left=\"10\" right=\"90\" top=\"x\">a.png</ImagePath></Page></B>", true,
         true,
         [](const auto& d) {
             // Each crop edge is read on its own: the unreadable top and the absent bottom stay 0
             // without spoiling left and right.
             EXPECT_EQ(d.Pages[0].CropLeft, 10);
             EXPECT_EQ(d.Pages[0].CropRight, 90);
             EXPECT_EQ(d.Pages[0].CropTop, 0);
             EXPECT_EQ(d.Pages[0].CropBottom, 0);
         }},
        {"outside_page_ignored", "<B><Number>5</Number><ImagePath>x.png</ImagePath><Page/></B>", true, true,
         [](const auto& d) {
             // The empty Page still counts as a page, and the Number and ImagePath beside it are
             // not credited to it.
             EXPECT_EQ(d.LastPageIndex, 0);
             EXPECT_EQ(d.Pages[0].Number, 0);
             EXPECT_EQ(d.Pages[0].ImagePath.GetLength(), 0);
         }},
        {"nested_deeper_ignored", "<B><Page><Wrap><Number>5</Number></Wrap></Page><X><Story><Bind>0</Bind></Story></X></B>",
         true, true,
         [](const auto& d) {
             // Elements count only at their exact depth: Number directly in Page, Story directly
             // under the root. The Bind of 0 inside X is therefore not taken.
             EXPECT_EQ(d.Pages[0].Number, 0);
             EXPECT_EQ(d.Bind, 1);
         }},
        {"cover_without_spine", "<B><Cover><ImagePath>front.png</ImagePath></Cover></B>", true, true,
         [](const auto& d) { EXPECT_EQ(d.SpineImagePath.GetLength(), 0); }},
        // Well-formed, but the library warns about the second declaration: a warning fails the read too.
        {"warning", "<!DOCTYPE B [<!ATTLIST B x CDATA #IMPLIED><!ATTLIST B x CDATA #IMPLIED>]><B><Story><Bind>0</Bind></Story></B>",
         false, true, nullptr},
        {"unclosed", "<B><Story><Bind>0</Bind></Story>", false, false, nullptr},
        {"mismatched", "<B><Story></B></Story>", false, false, nullptr},
        {"empty_file", "", false, false, nullptr},
        {"two_roots", "<A/><B/>", false, false, nullptr},
        {"values_before_failure", "<B><Story><Bind>0</Bind></Story><Page><Number>3</Number></Page><Broken></B>",
         false, false,
         [](const auto& d) {
             // The tree is never built: nothing is stored.
             EXPECT_EQ(d.Bind, 1);
         }},
    };
    return cases;
}

// xmllint's verdict per file, in one call.
std::vector<bool> WellFormedByXmllint(const std::vector<std::string>& paths) {
    std::ostringstream command;
    command << "for f in";
    // The quotes keep a path with blanks in one piece.
    for (const auto& p : paths) command << " '" << p << "'";
    // Prints one digit per file in the order given, so verdict i belongs to paths[i]. xmllint's
    // own output is discarded, as a digit in it would be taken for a verdict.
    command << "; do if /usr/bin/xmllint --noout --nonet \"$f\" >/dev/null 2>&1; then echo 1; else echo 0; fi; done";
    std::string out;
    // A failure here does not stop the test; the caller's size check does.
    EXPECT_TRUE(testkit::RunToolCommandOutput(command.str(), out));
    std::vector<bool> verdicts;
    for (char c : out)
        if (c == '0' || c == '1') verdicts.push_back(c == '1');
    return verdicts;
}

TEST(BookBindingReader, ReadsEachFixtureByTheValueRules) {
    std::vector<std::string> paths;
    for (const auto& c : Cases()) paths.push_back(booktest::Write(std::string(c.name) + ".xml", c.xml));
    const std::vector<bool> wellFormed = WellFormedByXmllint(paths);
    // Has to stop the test, since the loop below indexes wellFormed by case.
    ASSERT_EQ(wellFormed.size(), Cases().size());
    for (size_t i = 0; i < Cases().size(); ++i) {
        const Case& c = Cases()[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wellFormed[i], c.wellFormed) << "fixture's own well-formedness";
        // A new object per case, so no value carries over from the previous fixture.
        auto d = std::make_unique<SBookViewerBindingDescription>();
        EXPECT_EQ(d->ReadBindingXML(Win(paths[i])), c.read);
        if (c.check) c.check(*d);
    }
}

TEST(BookBindingReader, AMissingFileAFolderAndAPipeFailWithoutWaiting) {
    // One object goes through all three failures, so the check of the defaults at the end covers
    // each of them.
    auto d = std::make_unique<SBookViewerBindingDescription>();
    EXPECT_FALSE(d->ReadBindingXML(Win(booktest::Unix("absent.xml"))));
    EXPECT_FALSE(d->ReadBindingXML(Win(testkit::CurrentPrefix())));
    const std::string fifo = booktest::Unix("fifo.xml");
    // Without the pipe the path would merely be missing, and the next check would pass for the
    // wrong reason.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading would wait for a writer: the reader must refuse it at once.
    EXPECT_FALSE(d->ReadBindingXML(Win(fifo)));
    Defaults(*d);
}

TEST(BookBindingReader, KeepsTheFirstThousandPagesOfMore) {
    std::string xml = "<B>";
    // Numbers run from 1 to 1001, so index 999 must hold 1000. The page too many is dropped and
    // the read still succeeds.
    for (int i = 0; i < 1001; ++i) xml += "<Page><Number>" + std::to_string(i + 1) + "</Number></Page>";
    xml += "</B>";
    auto d = std::make_unique<SBookViewerBindingDescription>();
    ASSERT_TRUE(d->ReadBindingXML(Win(booktest::Write("many.xml", xml))));
    EXPECT_EQ(d->LastPageIndex, 999);
    EXPECT_EQ(d->Pages[0].Number, 1);
    EXPECT_EQ(d->Pages[999].Number, 1000);
}

TEST(BookBindingReader, EveryHostileDocumentTypeReadsAsFalse) {
    const std::string outside = booktest::Write("outside.txt", "<Bind>0</Bind>");
    const std::string content = "<Story><ContentsName>c</ContentsName></Story>";
    auto plain = std::make_unique<SBookViewerBindingDescription>();
    // The control: the same content without a document type reads, so the failures below come from
    // what the hostile documents add to it.
    ASSERT_TRUE(plain->ReadBindingXML(Win(booktest::Write("plain.xml", "<B>" + content + "</B>"))));
    for (const testkit::SHostileXml& h : testkit::HostileXmlDocuments("B", content, outside)) {
        SCOPED_TRACE(h.what);
        auto d = std::make_unique<SBookViewerBindingDescription>();
        EXPECT_FALSE(d->ReadBindingXML(Win(booktest::Write("hostile.xml", h.bytes))));
        // The content's name is one character long, so a length of 0 shows that nothing was
        // stored.
        EXPECT_EQ(d->ContentsName.GetLength(), 0);
    }
}

TEST(BookBindingReader, DocumentsThatReachOutsideReadAsFalseAndFetchNothing) {
    testkit::LoopbackServer server;
    // Markup rather than plain text: expanded inside Story it would set Bind to 0, which the check
    // for 1 below would notice.
    const std::string secret = booktest::Write("secret.txt", "<Bind>0</Bind>");
    const std::string dtdUrl = server.Url(testkit::LoopbackServer::kHttp, "/book.dtd");
    const std::string local =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE B [<!ENTITY s SYSTEM \"file://" + secret + "\">]>\n"
        "<B><Story>&s;<ContentsName>&s;</ContentsName></Story></B>";
    const std::string remote = "<?xml version=\"1.0\"?>\n<!DOCTYPE B SYSTEM \"" + dtdUrl + "\">\n<B><Story/></B>";
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE B [<!ENTITY a0 \"lol\">";
    // Each entity is ten references to the one before, so a9 stands for 10^9 copies of "lol",
    // about 3 GB of text from a document of under a kilobyte.
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&a" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>\n<B><Story><ContentsName>&a9;</ContentsName></Story></B>";
    // The first element's std::pair fixes the type of the list; the other two convert to it.
    for (const auto& [name, xml] : {std::pair{"local.xml", local}, {"remote.xml", remote}, {"laughs.xml", laughs}}) {
        SCOPED_TRACE(name);
        auto d = std::make_unique<SBookViewerBindingDescription>();
        EXPECT_FALSE(d->ReadBindingXML(Win(booktest::Write(name, xml))));
        EXPECT_EQ(d->Bind, 1);
        EXPECT_EQ(d->ContentsName.GetLength(), 0);
    }
    // Looked at after all three reads: not even the external DTD of remote.xml was requested.
    EXPECT_TRUE(server.Captures().empty());
}

} // namespace


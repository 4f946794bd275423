#include <gtest/gtest.h>

#include "framework/library/catalog/DocumentOutput.h"
#include "framework/library/tests/PackageTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace packagetest;

namespace {

class DocumentOutputTest : public PackageTest {
protected:
    ZTString P() { return Win(package); }
};

TEST_F(DocumentOutputTest, OutputChecksLookOnlyAtFilesOfTheirFolder) {
    EXPECT_FALSE(HasPsdFile(P()));
    fs::create_directories(package + "/output/fanzine/print/layer.psd");
    EXPECT_FALSE(HasPsdFile(P()));
    Write(package + "/output/fanzine/print/page.PSD", "");
    EXPECT_TRUE(HasPsdFile(P()));
    Write(package + "/output/fanzine/webpreview/sub/a.xml", "");
    EXPECT_FALSE(HasWebPreviewXml(P()));
    Write(package + "/output/fanzine/webpreview/index.xml", "");
    EXPECT_TRUE(HasWebPreviewXml(P()));
    Write(package + "/output/kindle/data/other.mobi", "");
    EXPECT_FALSE(HasKindleFile(P()));
    Write(package + "/output/kindle/data/KINDLE.MOBI", "");
    EXPECT_TRUE(HasKindleFile(P()));
    Write(package + "/output/epub/book.epub", "");
    EXPECT_FALSE(HasEpubFile(P()));
    Write(package + "/output/epub/data/book.EPUB", "");
    EXPECT_TRUE(HasEpubFile(P()));
    EXPECT_FALSE(HasPrintProject(P()));
    Write(package + "/output/print/data/p.cwp", "");
    EXPECT_TRUE(HasPrintProject(P()));
}

TEST_F(DocumentOutputTest, FanzineUploadTextIsCountedUtf8) {
    fs::create_directories(package + "/output/fanzine");
    WriteFanzineUploadedText(P(), ZTString("ok"));
    EXPECT_EQ(Read(package + "/output/fanzine/uploaded"), std::string("\0\0\0\2ok", 6));
    const std::string text = "\xe5\x90\x8c\xe4\xba\xba ok";
    WriteFanzineUploadedText(P(), U16(text));
    const auto answers = testkit::RunPython(R"PY(
import struct, sys
for line in sys.stdin:
    b = open(line.strip(), 'rb').read()
    n = struct.unpack('>I', b[:4])[0]
    print(b[4:4 + n].decode('utf-8').encode('utf-8').hex() if len(b) == 4 + n else 'bad length')
)PY",
                                            {package + "/output/fanzine/uploaded"});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], testkit::Hex(text.data(), text.size()));
    ZTString out;
    ReadFanzineUploadedText(out, P());
    EXPECT_EQ(U8(out), text);
}

TEST_F(DocumentOutputTest, AFanzineCountBeyondTheFileFailsBeforeReading) {
    const std::string path = package + "/output/fanzine/uploaded";
    Write(path, std::string("\0\0\0\3ok", 6));
    ZTString out("kept");
    ReadFanzineUploadedText(out, P());
    EXPECT_EQ(U8(out), "kept");
    Write(path, std::string("\xff\xff\xff\xff", 4));
    ReadFanzineUploadedText(out, P());
    EXPECT_EQ(U8(out), "kept");
    fs::remove(path);
    ReadFanzineUploadedText(out, P());
    EXPECT_EQ(U8(out), "kept");
}

TEST_F(DocumentOutputTest, ReadTextFileOfAFolderOrMissingPathIsEmpty) {
    ZTString out("stale");
    ReadTextFile(out, P());
    EXPECT_EQ(U8(out), "");
    out = ZTString("stale");
    ReadTextFile(out, Win(package + "/none.txt"));
    EXPECT_EQ(U8(out), "");
    Write(package + "/outputDate.txt", "2020/01/02");
    ReadTextFile(out, Win(package + "/outputDate.txt"));
    EXPECT_EQ(U8(out), "2020/01/02");
}

} // namespace

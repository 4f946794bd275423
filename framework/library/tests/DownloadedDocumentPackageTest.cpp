// A downloaded document made into a package: folders, thumbnail, the packed catalog read back from its
// containers with zipfile and ElementTree.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/library/catalog/DocumentKindName.h"
#include "framework/library/material/DownloadedDocumentPackage.h"
#include "framework/library/tests/PackageTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/Q4TOracle.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// Per document (a zip: each member; else the file itself): the names in the zip, then its elements as
// "tag{attributes}=text" lines in document order, indented by depth; a file reference shows the path of
// the file record it names.
const char* kSummary = R"PY(
import sys, zipfile
import xml.etree.ElementTree as ET
def walk(e, depth, paths, out):
    if e.tag == 'fileref':
        out.append('  ' * depth + 'fileref=' + paths.get(e.get('idref'), '?'))
        return
    attrs = ','.join('%s:%s' % kv for kv in sorted(e.attrib.items()) if kv[0] not in ('uuid', 'id'))
    t = (e.text or '').strip()
    out.append('  ' * depth + e.tag + ('{' + attrs + '}' if attrs else '') + ('=' + t if t else ''))
    for c in e:
        walk(c, depth + 1, paths, out)
for line in sys.stdin:
    path = line.strip()
    if zipfile.is_zipfile(path):
        z = zipfile.ZipFile(path)
        docs = [(n, z.read(n)) for n in z.namelist()]
        out = [repr(z.namelist())]
    else:
        docs = [(path, open(path, 'rb').read())]
        out = []
    for name, data in docs:
        root = ET.fromstring(data)
        paths = {f.get('id'): f.findtext('path') for f in root.iter('file')}
        walk(root, 0, paths, out)
    print('\\n'.join(out))
    sys.stdout.flush()
)PY";

class DownloadedDocumentPackageTest : public PackageTest {
protected:
    // The containers of folder unwrapped into zips, then summarised: {catalog, info, hub data}.
    std::vector<std::string> ReadPackage(const std::string& folder) {
        std::vector<std::string> lines;
        for (const char* name : {"/catalog.zip", "/info.zip"})
            lines.push_back("R " + q4ttest::HexOrDash(GetCatalogContainerKey()) + " " +
                            q4ttest::HexOrDash(Read(folder + name)));
        const auto unpacked = testkit::RunPython(q4ttest::kOracleScript, lines);
        if (unpacked.size() != 2 || unpacked[0] == "FAIL" || unpacked[1] == "FAIL") return {};
        Write(folder + ".catalog.unpacked", q4ttest::FromHexOrDash(unpacked[0]));
        Write(folder + ".info.unpacked", q4ttest::FromHexOrDash(unpacked[1]));
        auto summaries = testkit::RunPython(
            kSummary, {folder + ".catalog.unpacked", folder + ".info.unpacked", folder + "/zeldata/layerData.xml"});
        for (auto& s : summaries) {
            std::string text;
            for (size_t i = 0; i < s.size(); ++i) {
                if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
                    text += '\n';
                    ++i;
                } else {
                    text += s[i];
                }
            }
            s = text + "\n";
        }
        return summaries;
    }
    static ZTStringList Files(const std::vector<std::string>& paths) {
        ZTStringList list;
        for (const auto& p : paths) list.push_back(std::make_shared<ZTString>(Win(p)));
        return list;
    }
    static std::vector<std::string> Tree(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DownloadedDocumentPackageTest, KindNamesOfTheCodes) {
    struct Case {
        int32_t code;
        const char* name;
    } cases[] = {{100, "velmorapage"}, {101, ""},          {102, "quilvaneformat"}, {103, ""},
                 {109, ""},            {111, "velmorawork2"}, {133, "gulvaneobject"}, {144, "ostraneobject"},
                 {150, "tamvoro"},     {151, "tdv"},        {152, ""},               {-1, ""}};
    for (const Case& c : cases) {
        ZTString out("left over");
        EXPECT_EQ(GetDocumentKindName(c.code, out), *c.name != 0) << c.code;
        EXPECT_EQ(U8(out), c.name) << c.code;
    }
}

TEST_F(DownloadedDocumentPackageTest, PackageNamesTheContentAndItsFilesWhereTheyLie) {
    const std::string downloads = root + "/dl";
    Write(downloads + "/a/work.tamv", "document");
    Write(downloads + "/b/side.bin", "side");
    Write(downloads + "/thumb.png", "picture bytes");
    // The folder's name, braces and all, becomes the catalog's uuid; its parents are made.
    const std::string folder = root + "/Docs/deep/{Odd Name}";
    PackageDownloadedDocument(nullptr, Win(folder), Files({downloads + "/a/work.tamv", downloads + "/b/side.bin"}),
                              Win(downloads + "/thumb.png"), U16("Title"), U16("2.0.9"), 150, List({"t1", "t2"}),
                              U16("Shelf"), List({"Tamvoro"}), 1);
    EXPECT_EQ(Tree(folder), (std::vector<std::string>{"catalog.xml", "catalog.zip", "data/", "documentFolder.txt",
                                                      "info.xml", "info.zip", "thumbnail/",
                                                      "thumbnail/thumbnail.png", "zeldata/",
                                                      "zeldata/layerData.xml"}));
    EXPECT_EQ(Read(folder + "/thumbnail/thumbnail.png"), "picture bytes");
    EXPECT_EQ(Read(folder + "/documentFolder.txt"), U8(Win(downloads + "/a")));
    const auto summary = ReadPackage(folder);
    ASSERT_EQ(summary.size(), 3u);
    const std::string& catalog = summary[0];
    for (const char* part : {
             "['catalog.xml']\narchive\n  version=2.0.9\n  catalog{modify_description:0,modify_info:0,modify_name:0,"
             "modify_thumbnail:0}\n    type=document\n",
             "\n    uploadable=1\n",
             "\n    name=Title\n    groups\n      group{",
             "        type{ver:}=group\n        name\n",
             "            type{ver:}=tamvoro\n            name=Title\n",
             "            thumbnail\n              fileref=thumbnail/thumbnail.png\n"
             "            data\n              fileref=.\\work.tamv\n              fileref=..\\b\\side.bin\n",
             "    file{document:true,encrypt:true,mime:application/octet-stream}\n      path=..\\b\\side.bin\n",
             "    file{document:false,encrypt:false,mime:image/png}\n      path=thumbnail/thumbnail.png\n"})
        EXPECT_NE(catalog.find(part), std::string::npos) << part << "\nin\n" << catalog;
    const std::string tags = "    datalist{key:tag}\n      data=t1\n      data=t2\n";
    EXPECT_NE(summary[1].find(tags), std::string::npos) << summary[1];
    EXPECT_NE(summary[2].find("    datalist{key:systemtag}\n      data=Tamvoro\n"
                              "    datalist{key:foldertag}\n      data=Shelf\n"),
              std::string::npos)
        << summary[2];
    // The catalog's uuid is the folder's name as it stands.
    ZTCatalogData back;
    const ZTString path = Win(folder);
    ASSERT_EQ(back.Open(&path, 1, ZTString()), 1);
    EXPECT_EQ(U8(back.GetCatalogElement()->uuid), "{Odd Name}");
}

TEST_F(DownloadedDocumentPackageTest, WithoutFilesOrKindNameLittleOrNothingIsWritten) {
    const std::string downloads = root + "/dl";
    Write(downloads + "/work.tdv", "document");
    Write(downloads + "/thumb.png", "picture");
    // No files: not even the folder.
    PackageDownloadedDocument(nullptr, Win(root + "/none"), ZTStringList(), Win(downloads + "/thumb.png"),
                              U16("T"), U16("2.1.0"), 151, nullptr, ZTString(), List({"tdv"}), 1);
    EXPECT_FALSE(Exists(root + "/none"));
    // A code without a kind name: the two folders, nothing else; folders already there are kept as they are.
    const std::string folder = root + "/odd";
    Write(folder + "/data/kept.bin", "kept");
    PackageDownloadedDocument(nullptr, Win(folder), Files({downloads + "/work.tdv"}), Win(downloads + "/thumb.png"),
                              U16("T"), U16("2.1.0"), 101, nullptr, ZTString(), List({"tdv"}), 1);
    EXPECT_EQ(Tree(folder), (std::vector<std::string>{"data/", "data/kept.bin", "thumbnail/"}));
    // A thumbnail that cannot be copied: the folders stay, no catalog is written and nothing is reported.
    const std::string lost = root + "/lost";
    EXPECT_EQ(PackageDownloadedDocument(nullptr, Win(lost), Files({downloads + "/work.tdv"}),
                                        Win(downloads + "/missing.png"), U16("T"), U16("2.1.0"), 151, nullptr,
                                        ZTString(), List({"tdv"}), 1),
              0);
    EXPECT_EQ(Tree(lost), (std::vector<std::string>{"data/", "thumbnail/"}));
}

TEST_F(DownloadedDocumentPackageTest, TheSecondKindWithoutTagsAndNotUploadable) {
    const std::string folder = root + "/Docs/p2";
    Write(folder + "/data/book.tdv", "document");  // a data file inside the package's own folder
    Write(root + "/thumb.png", "picture");
    PackageDownloadedDocument(nullptr, Win(folder), Files({folder + "/data/book.tdv"}), Win(root + "/thumb.png"),
                              U16("Book"), U16("2.1.0"), 151, nullptr, ZTString(), List({"tdv"}), 0);
    EXPECT_EQ(Read(folder + "/documentFolder.txt"), U8(Win(folder + "/data")));
    const auto summary = ReadPackage(folder);
    ASSERT_EQ(summary.size(), 3u);
    for (const char* part : {"archive\n  version=2.1.0\n", "\n    uploadable=0\n",
                             "            type{ver:}=tdv\n            name=Book\n",
                             "            data\n              fileref=.\\book.tdv\n"})
        EXPECT_NE(summary[0].find(part), std::string::npos) << part << "\nin\n" << summary[0];
    EXPECT_EQ(summary[1].find("datalist{key:tag}\n      data="), std::string::npos) << summary[1];
    EXPECT_NE(summary[2].find("    datalist{key:systemtag}\n      data=tdv\n    datalist{key:foldertag}\n    "),
              std::string::npos)
        << summary[2];
}

} // namespace

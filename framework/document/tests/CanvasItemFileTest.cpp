// Canvas items in document files: the declared tables, the stored path forms and every kind written,
// checked with the sqlite3 tool and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <variant>

#include "framework/db/ZTDBTable.h"
#include "framework/document/items/ZTCanvasItemBinary.h"
#include "framework/document/tests/CanvasItemTestKit.h"
#include "framework/library/jobs/CloudUploadJob.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/PythonOracle.h"

using namespace itemtest;

namespace {

// The fixture adds nothing to ItemsTest except a suite name for this file. The tests below use
// `file` and `root` without declaring them, so both come in from the shared test kit.
class CanvasItemFileTest : public ItemsTest {};

// Path texts and their stored bytes by an independent model: UTF-16 big-endian units, each XOR-ed with
// the mask when masked. One call for every case.
std::vector<std::string> PathBytesModel(const std::vector<std::pair<std::string, bool>>& cases) {
    std::vector<std::string> lines;
    // The text travels as hex so that backslashes, blanks and non-ASCII bytes can't disturb the
    // line format. An empty masked text becomes "1 ", and the trailing blank matters: without it
    // split(' ') would give the script one part instead of two.
    for (const auto& [text, masked] : cases) lines.push_back(std::string(masked ? "1 " : "0 ") + Hex(text));
    // The script prints one line per case in input order, and an empty text prints an empty line,
    // so callers can match results to cases by index. The mask value is the one thing it takes
    // from the C++ side. Upper-case digits let the result be compared directly with Hex() and with
    // SQLite's hex().
    return testkit::RunPython(R"PY(
import sys
MASK = )PY" + std::to_string(kItemPathMask) + R"PY(
for line in sys.stdin:
    masked, text = line.split(' ')
    units = bytes.fromhex(text.strip()).decode('utf-8').encode('utf-16-be')
    out = bytearray()
    for i in range(0, len(units), 2):
        u = (units[i] << 8 | units[i + 1]) ^ (MASK if masked == '1' else 0)
        out += bytes([u >> 8, u & 255])
    print(out.hex().upper())
)PY",
                              lines);
}

// A missing item gives "-", so a failed check can tell it from an item whose caption is empty.
std::string ItemCaptionOf(const std::shared_ptr<ZTCanvasItemBase>& item) { return item ? Narrow(item->GetCaption()) : "-"; }

// Twice: opens the file, whose item 1 must hold a temporary file of `bytes`, has `mark` mark what changed,
// saves and runs `check`.
void OpenMarkAndSaveTwice(const DBFile& file, const std::string& bytes,
                          const std::function<void(ZTCanvasItemBank&, ZTCanvasItemBase&)>& mark,
                          const std::function<void()>& check) {
    // The second round opens what the first one saved, so anything lost while writing shows up as
    // a failed read or a wrong value in round 1. The document is closed at the end of each round,
    // but `check` runs while it is still open.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        OpenedDocument opened(file);
        // A failing ASSERT leaves only this helper, not the test that called it, so the caller
        // carries on with its next step.
        ASSERT_TRUE(opened.read);
        auto item = opened.Bank().FindItem(Uuid(1));
        ASSERT_TRUE(item);
        ZTString temp;
        ASSERT_TRUE(item->GetTemporaryFilePath(temp));
        EXPECT_EQ(ReadHost(Host(temp)), bytes);
        mark(opened.Bank(), *item);
        opened.Save();
        check();
    }
}

} // namespace

// One audio item with an internal file is enough to put one row in each of the item, bank and
// binary tables. The test then compares what the file records about its tables (ElemScheme,
// ParamScheme) with literal lists, and the recorded columns with the real ones.
TEST_F(CanvasItemFileTest, DeclaredSchemesAreRecordedAndMatchTheTables) {
    Document doc(file);
    auto audio = doc.Add<ZTCanvasItemAudio>(Uuid(1));
    WriteHost(root + "/s.wav", "RIFF");
    ASSERT_TRUE(audio->SetInternalFileByCopy(Win(root + "/s.wav"), ZTString()));
    SaveDocument(file, doc);

    // The element types return further down as owner types: BankId has OwnerType 1024, the type of
    // CanvasItemBank, and ItemId has 2048, the type of CanvasItem.
    EXPECT_EQ(Ask("SELECT TableName, ElemType FROM ElemScheme WHERE TableName IN ('CanvasItem', 'CanvasItemBinary', "
                  "'CanvasItemBank', 'Canvas3DModelBank', 'Canvas3DModelLoader') ORDER BY TableName;\n"),
              "Canvas3DModelBank|0\nCanvas3DModelLoader|0\nCanvasItem|2048\nCanvasItemBank|1024\nCanvasItemBinary|0\n");
    // The text stops inside an open quote; each use appends the table name, the closing quote and
    // the order. Ordering by rowid lists the columns as they were recorded, so a reordered
    // declaration fails here too.
    const std::string columns = "SELECT LabelName, DataType, Flag, OwnerType, LockType, LockSpecified, LinkTable FROM "
                                "ParamScheme WHERE TableName = '";
    // Fields follow the SELECT order. ItemNextItemMainIndex, for example, reads as data type 1,
    // flag 6, no owner, lock type 4 with 1024 specified, and a link to CanvasItem. Adding,
    // renaming or moving a column means changing this list as well.
    EXPECT_EQ(Ask(columns + "CanvasItem' ORDER BY rowid;\n"),
              "BankId|1|0|1024|2|0|\n"
              "ItemNextItemMainIndex|1|6|0|4|1024|CanvasItem\n"
              "ItemBinaryMainIndex|1|4|0|1|0|CanvasItemBinary\n"
              "ItemUuid|3|0|0|1|0|\nItemType|3|0|0|1|0|\nItemCaption|3|0|0|1|0|\nItemThumbnail|4|0|0|1|0|\n"
              "ItemDataHoldMethod|3|0|0|1|0|\nItemRegistedDirect|1|0|0|0|0|\nItemFileExtension|3|0|0|1|0|\n"
              "ItemExternalFilePath|4|0|0|1|0|\nItemExternalFilePathType|1|0|0|1|0|\nkLabelItem3DDataID|3|0|0|1|0|\n");
    EXPECT_EQ(Ask(columns + "CanvasItemBinary' ORDER BY rowid;\n"),
              "BankId|1|0|1024|2|0|\nItemId|1|0|2048|2|0|\nItemBinaryData|4|0|0|1|0|\n");
    EXPECT_EQ(Ask(columns + "CanvasItemBank' ORDER BY rowid;\n"),
              "BankRootItemMainIndex|1|4|0|1|0|CanvasItem\nModelBankMainIndex|1|4|0|1|0|Canvas3DModelBank\n");
    EXPECT_EQ(Ask(columns + "Canvas3DModelLoader' ORDER BY rowid;\n"),
              "BankId|1|0|1024|2|0|\nModelData|4|0|0|1|0|\nModelUuid|3|0|0|1|0|\nModelType|1|0|0|1|0|\nNextIndex|1|6|0|1|0|\n");
    // Every recorded column stands in its table, in the recorded order, with its type.
    for (const char* table : {"CanvasItem", "CanvasItemBinary", "CanvasItemBank"}) {
        SCOPED_TRACE(table);
        const std::string t = table;
        // The two name lists differ by design in two places: `_ZT_ID` exists only in the real
        // table and is filtered out, and MainId isn't in ParamScheme, so it is put in front of the
        // recorded names.
        EXPECT_EQ(Ask("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('" + t +
                      "') WHERE name != '_ZT_ID' ORDER BY cid);\n"),
                  Ask("SELECT 'MainId,' || group_concat(LabelName, ',') FROM (SELECT LabelName FROM ParamScheme "
                      "WHERE TableName = '" + t + "' ORDER BY rowid);\n"));
        // This counts columns whose declared SQL type disagrees with the recorded data type, where
        // 1 is INTEGER, 2 REAL, 3 TEXT and everything else BLOB. The join skips names found on one
        // side only; the comparison above has already caught those.
        EXPECT_EQ(Ask("SELECT count(*) FROM pragma_table_info('" + t + "') p JOIN ParamScheme s ON s.TableName = '" + t +
                      "' AND s.LabelName = p.name WHERE p.type != CASE s.DataType WHEN 1 THEN 'INTEGER' WHEN 2 THEN "
                      "'REAL' WHEN 3 THEN 'TEXT' ELSE 'BLOB' END;\n"),
                  "0\n");
    }
    // Keys: the item row carries its bank, the binary row its bank and item.
    EXPECT_EQ(Ask("SELECT i.BankId = b.MainId, y.BankId = b.MainId, y.ItemId = i.MainId, i.ItemBinaryMainIndex = y.MainId "
                  "FROM CanvasItem i, CanvasItemBank b, CanvasItemBinary y;\n"),
              "1|1|1|1\n");
}

TEST_F(CanvasItemFileTest, StoredPathBytesMatchTheModel) {
    // The cases cover drive paths, the colon form, an empty text, characters that take one UTF-16
    // unit, and U+1F600, which takes two (D83D DE00). That last one shows that the mask goes on
    // each unit, not on each character.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"C:\\Users\\a\\sound.wav", true}, {"C:\\Users\\a\\sound.wav", false}, {"..:media:clip.mov", true},
        {"", true}, {"\xE6\x97\xA5\xE6\x9C\xAC\\\xE9\x9F\xB3.ogg", true}, {"\xF0\x9F\x98\x80.png", false},
        {"\xF0\x9F\x98\x80.png", true}};
    const std::vector<std::string> model = PathBytesModel(cases);
    // The loop indexes `model` by case, so a script that failed or printed too little has to stop
    // the test here.
    ASSERT_EQ(model.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        const ZTString text = Wide(cases[i].first);
        const ZTData bytes = EncodeItemPath(text, cases[i].second);
        EXPECT_EQ(Hex(bytes), model[i]);
        EXPECT_TRUE(ZTString::IsEqual(DecodeItemPath(bytes, cases[i].second), text));
        // An odd byte count drops the last byte.
        ZTData odd;
        // The buffer is one byte longer than the encoded path: the 20 characters of the first case
        // make 40 bytes, so 41 are decoded. For the empty text it is a single byte, which must
        // still decode to an empty text.
        uint8_t* p = odd.SetSize(bytes.GetSize() + 1);
        std::memcpy(p, bytes.GetBytes(), size_t(bytes.GetSize()));
        p[bytes.GetSize()] = 0x41;
        EXPECT_TRUE(ZTString::IsEqual(DecodeItemPath(odd, cases[i].second), text));
    }
}

// Nine ordinary rows are saved first and then changed with SQL, which makes it possible to test
// stored forms that a save wouldn't produce. Rows 1 to 6 get valid type codes with model bytes;
// rows 7 to 9 get type 0, type 7 and NULL.
TEST_F(CanvasItemFileTest, EveryStoredPathFormReadsAsItsPart) {
    // Rows the tool gives each form: the bytes come from the model, not from the code under test.
    const std::vector<std::pair<std::string, bool>> forms = {
        {"C:\\abs\\one.mov", false}, {"..:media:two.mov", false}, {"C:\\abs\\three.mov", true},
        {".:four.mov", true},        {"media:five.mov", true},    {"..:media:six.mov", true}};
    const std::vector<std::string> bytes = PathBytesModel(forms);
    ASSERT_EQ(bytes.size(), forms.size());
    {
        Document doc(file);
        // The caption carries the item's number because the UPDATE statements below find their row
        // by caption.
        for (uint8_t i = 1; i <= 9; ++i) {
            auto movie = doc.Add<ZTCanvasItemMovie>(Uuid(i));
            movie->SetCaption(S(std::to_string(i).c_str()));
            // The placeholder makes the item one held by an outside path, which is the hold method
            // the edited rows need. Only the path bytes and the path type are changed afterwards.
            movie->SetExternalFilePath(S("C:\\placeholder.mov"));
        }
        SaveDocument(file, doc);
    }
    // Read together with `forms`, the codes are: 1 for a plain absolute path, 2 for a plain
    // relative one, 3 for a masked absolute one and 4 for a masked relative one.
    const int types[] = {1, 2, 3, 4, 4, 4};
    std::string sql;
    // The sixth row gets an extra byte 7F, so an odd stored length also goes through a complete
    // document read and not only through DecodeItemPath.
    for (size_t i = 0; i < forms.size(); ++i)
        sql += "UPDATE CanvasItem SET ItemExternalFilePath = X'" + bytes[i] + (i == 5 ? "7F" : "") +
               "', ItemExternalFilePathType = " + std::to_string(types[i]) + " WHERE ItemCaption = '" +
               std::to_string(i + 1) + "';\n";
    // Rows 7 and 8 keep the well-formed placeholder bytes. They must still read as an empty path,
    // which shows that an unknown type code outweighs bytes that could be decoded.
    sql += "UPDATE CanvasItem SET ItemExternalFilePathType = 0 WHERE ItemCaption = '7';\n"
           "UPDATE CanvasItem SET ItemExternalFilePathType = 7 WHERE ItemCaption = '8';\n"
           "UPDATE CanvasItem SET ItemExternalFilePath = NULL, ItemExternalFilePathType = NULL WHERE ItemCaption = '9';\n";
    Ask(sql);
    // `docs` is the document's folder and `parent` the folder above it. For a document
    // C:\p\d\f.clip, "." resolves to C:\p\d and ".." to C:\p, and the colons turn into
    // backslashes. "media:five.mov" starts with neither, so it resolves to nothing.
    const std::string docs = Narrow(file.path).substr(0, Narrow(file.path).rfind('\\'));
    const std::string parent = docs.substr(0, docs.rfind('\\'));
    const std::string expected[] = {"C:\\abs\\one.mov", parent + "\\media\\two.mov", "C:\\abs\\three.mov",
                                    docs + "\\four.mov", "", parent + "\\media\\six.mov", "", "", ""};
    {
        OpenedDocument opened(file);
        ASSERT_TRUE(opened.read);
        ASSERT_EQ(opened.Bank().GetItems().size(), 9u);
        for (uint8_t i = 1; i <= 9; ++i) {
            SCOPED_TRACE(int(i));
            auto item = opened.Bank().FindItem(Uuid(i));
            ASSERT_TRUE(item);
            EXPECT_EQ(item->GetKindCode(), kCanvasItemMovie);
            EXPECT_EQ(HeldPath(item), expected[i - 1]);
            // The path is asked for twice, through the kit's helper and through the file path
            // class itself, and both must agree. The static cast relies on the kind check above,
            // which has shown that the item is a movie.
            EXPECT_EQ(Narrow(std::static_pointer_cast<ZTCanvasItemFilePath>(item)->GetFilePath()), expected[i - 1]);
        }
        // Relative texts are stored again as read, whatever they resolved to; the others as held.
        opened.Bank().FindItem(Uuid(2))->NotifyChanged();
        opened.Bank().FindItem(Uuid(4))->NotifyChanged();
        opened.Bank().FindItem(Uuid(7))->NotifyChanged();
        opened.Save();
    }
    // Row 2 was stored plain with type 2 and is written back masked with type 4, its relative text
    // unchanged. Row 7 was read as an empty path, so it is written as zero bytes with type 3, the
    // masked absolute form.
    const std::vector<std::string> stored = PathBytesModel({{"..:media:two.mov", true}, {".:four.mov", true}, {"", true}});
    EXPECT_EQ(Ask("SELECT ItemCaption, hex(ItemExternalFilePath), ItemExternalFilePathType FROM CanvasItem "
                  "WHERE ItemCaption IN ('2', '4', '7') ORDER BY ItemCaption;\n"),
              "2|" + stored[0] + "|4\n4|" + stored[1] + "|4\n7|" + stored[2] + "|3\n");
    // Without a document path the relative forms have nowhere to resolve.
    OpenedDocument unknownPlace(file, false);
    ASSERT_TRUE(unknownPlace.read);
    EXPECT_EQ(HeldPath(unknownPlace.Bank().FindItem(Uuid(2))), "");
    EXPECT_EQ(HeldPath(unknownPlace.Bank().FindItem(Uuid(4))), "");
    // An absolute path needs no document folder, so it must read in full even here.
    EXPECT_EQ(HeldPath(unknownPlace.Bank().FindItem(Uuid(1))), "C:\\abs\\one.mov");
}

// Three audio items cover the three states a saved item can have here: a path to an outside file,
// bytes copied into the document, and no data at all. They are checked first as rows and then
// through a second document on the same file.
TEST_F(CanvasItemFileTest, AudioRoundTripsHeldOutsideAndInside) {
    WriteHost(root + "/media/outside.wav", "outside sound");
    // The explicit length keeps the zero byte: "inside", the zero and "sound" make 12 bytes, while
    // a plain literal would end after "inside". The upper-case extension checks that its case
    // survives the save.
    WriteHost(root + "/media/inside.OGG", std::string("inside\0sound", 12));
    std::string insideTemp;
    // The saving document stays open while the file is opened again.
    auto saving = std::make_unique<Document>(file);
    {
        Document& doc = *saving;
        auto outside = doc.Add<ZTCanvasItemAudio>(Uuid(1));
        outside->SetExternalFilePath(Win(root + "/media/outside.wav"));
        outside->SetCaption(S("out"));
        outside->SetRegisteredDirect(7);
        auto inside = doc.Add<ZTCanvasItemAudio>(Uuid(2));
        ASSERT_TRUE(inside->SetInternalFileByCopy(Win(root + "/media/inside.OGG"), ZTString()));
        ZTString temp;
        ASSERT_TRUE(inside->GetTemporaryFilePath(temp));
        // The path is kept as a string because it is needed after the saving document, and the
        // item that knows it, are gone.
        insideTemp = Host(temp);
        EXPECT_EQ(ReadHost(insideTemp), ReadHost(root + "/media/inside.OGG"));
        auto none = doc.Add<ZTCanvasItemAudio>(Uuid(3));  // never given data
        (void)none;
        SaveDocument(file, doc);
    }
    const std::vector<std::string> path = PathBytesModel({{Narrow(Win(root + "/media/outside.wav")), true}});
    // The tool prints NULL as nothing, the same as an empty text, so the binary index and the
    // thumbnail are asked for with IS NULL. Only the inside item has a binary row (0 in that
    // column), and only the outside item has a path and a path type.
    EXPECT_EQ(Ask("SELECT ItemType, ItemCaption, ItemDataHoldMethod, ItemRegistedDirect, ItemFileExtension, "
                  "ItemBinaryMainIndex IS NULL, hex(ItemExternalFilePath), ItemExternalFilePathType, ItemThumbnail IS NULL "
                  "FROM CanvasItem ORDER BY ItemUuid;\n"),
              "Audio|out|ExternalFilePath|7|wav|1|" + path[0] + "|3|1\n"
              "Audio||InternalFilePath|0|OGG|0|||1\n"
              "Audio||None|0||1|||1\n");
    // The bytes are compared as hex because the data contains a zero byte. The join goes through
    // the item's index, so one output line also means that only one item points at a binary row.
    EXPECT_EQ(Ask("SELECT hex(y.ItemBinaryData) FROM CanvasItemBinary y JOIN CanvasItem i ON i.ItemBinaryMainIndex = y.MainId;\n"),
              Hex(ReadHost(root + "/media/inside.OGG")) + "\n");

    OpenedDocument opened(file);
    ASSERT_TRUE(opened.read);
    auto outside = opened.Bank().FindItem(Uuid(1)), inside = opened.Bank().FindItem(Uuid(2)),
         none = opened.Bank().FindItem(Uuid(3));
    ASSERT_TRUE(outside && inside && none);
    EXPECT_EQ(HeldPath(outside), Narrow(Win(root + "/media/outside.wav")));
    EXPECT_EQ(ItemCaptionOf(outside), "out");
    EXPECT_EQ(outside->GetRegisteredDirect(), 7u);
    ZTString temp;
    ASSERT_TRUE(inside->GetTemporaryFilePath(temp));
    EXPECT_NE(Host(temp), insideTemp);  // a file of its own for the opened document
    EXPECT_EQ(ReadHost(Host(temp)), ReadHost(root + "/media/inside.OGG"));
    // Destroying the first document must remove its temporary file and leave the second document's
    // file alone. That is why the same bytes are read once more after this step.
    saving.reset();
    EXPECT_FALSE(std::filesystem::exists(insideTemp));
    EXPECT_EQ(ReadHost(Host(temp)), ReadHost(root + "/media/inside.OGG"));
    EXPECT_EQ(Narrow(inside->GetFileExtension()), "OGG");
    // "None" reads back as an outside item with no path.
    EXPECT_EQ(HeldPath(none), "");
}

// Three kinds hold outside paths and one movie holds its bytes inside, so the same kind appears
// with both hold methods. The rows must differ only where the method does: path and path type for
// the outside ones, a binary row for the inside one.
TEST_F(CanvasItemFileTest, FilePathKindsRoundTripAndAnInsideMovieKeepsItsBytes) {
    WriteHost(root + "/m.mp4", "movie");
    {
        Document doc(file);
        doc.Add<ZTCanvasItemMovie>(Uuid(1))->SetExternalFilePath(S("C:\\films\\a.mp4"));
        doc.Add<ZTCanvasItemImage>(Uuid(2))->SetExternalFilePath(S("C:\\pictures\\b.PNG"));
        doc.Add<ZTCanvasItemQuilProject>(Uuid(3))->SetExternalFilePath(S("C:\\work\\c.clip"));
        auto inside = doc.Add<ZTCanvasItemMovie>(Uuid(4));
        ASSERT_TRUE(inside->SetInternalFileByCopy(Win(root + "/m.mp4"), ZTString()));
        SaveDocument(file, doc);
    }
    EXPECT_EQ(Ask("SELECT ItemType, ItemDataHoldMethod, ItemFileExtension, ItemExternalFilePathType, "
                  "ItemExternalFilePath IS NULL, ItemBinaryMainIndex IS NULL FROM CanvasItem ORDER BY ItemUuid;\n"),
              "Movie|ExternalFilePath|mp4|3|0|1\nImage|ExternalFilePath|PNG|3|0|1\n"
              "QuilProject|ExternalFilePath|clip|3|0|1\nMovie|InternalFilePath|mp4||1|0\n");
    EXPECT_EQ(Ask("SELECT ItemBinaryData FROM CanvasItemBinary;\n"), "movie\n");
    OpenedDocument opened(file);
    ASSERT_TRUE(opened.read);
    // Items are matched by position, with entry i - 1 belonging to Uuid(i). "<not external>" is
    // what HeldPath gives for an item that isn't held by an outside path.
    const std::pair<int32_t, std::string> expected[] = {
        {kCanvasItemMovie, "C:\\films\\a.mp4"}, {kCanvasItemImage, "C:\\pictures\\b.PNG"},
        {kCanvasItemQuilProject, "C:\\work\\c.clip"}, {kCanvasItemMovie, "<not external>"}};
    for (uint8_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(int(i));
        auto item = opened.Bank().FindItem(Uuid(i));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetKindCode(), expected[i - 1].first);
        EXPECT_EQ(HeldPath(item), expected[i - 1].second);
        // Embedding must report false for all four: the first three name files this test doesn't
        // create, and the fourth already holds its data inside.
        EXPECT_FALSE(item->EmbedExternalFile());
    }
    ZTString temp;
    ASSERT_TRUE(opened.Bank().FindItem(Uuid(4))->GetTemporaryFilePath(temp));
    EXPECT_EQ(ReadHost(Host(temp)), "movie");
}

TEST_F(CanvasItemFileTest, EveryKindHeldInsideKeepsItsBytesAndHoldMethodAtEverySave) {
    struct Case {
        const char* kind;
        const char* source;
        // Add takes the item class as a template argument, so a table of cases can't store the
        // class itself. Each lambda fixes one class and returns the item as its base type.
        std::function<std::shared_ptr<ZTCanvasItemBase>(Document&)> add;
    };
    const Case cases[] = {
        {"Audio", "s.wav", [](Document& d) { return d.Add<ZTCanvasItemAudio>(Uuid(1)); }},
        {"Movie", "m.mov", [](Document& d) { return d.Add<ZTCanvasItemMovie>(Uuid(1)); }},
        {"Image", "i.png", [](Document& d) { return d.Add<ZTCanvasItemImage>(Uuid(1)); }},
        {"QuilProject", "p.clip", [](Document& d) { return d.Add<ZTCanvasItemQuilProject>(Uuid(1)); }},
    };
    std::string bytes;
    // The values run from 0 to 252 and start over, so zero bytes are included and the pattern
    // doesn't line up with power-of-two block sizes. A block that is lost, doubled or moved
    // therefore changes the comparison.
    for (int i = 0; i < 5000; ++i) bytes += char(i % 253);
    // The second query prints one line per binary row, so the expected single "1" means both equal
    // bytes and no leftover row from an earlier save.
    const std::string rows = "SELECT ItemType, ItemDataHoldMethod, ItemFileExtension FROM CanvasItem;\n"
                             "SELECT hex(ItemBinaryData) = '" + Hex(bytes) + "' FROM CanvasItemBinary;\n";
    // Quote mode prints NULL, text, numbers and blobs differently, so a value that only changed
    // its type would still show in the dump.
    const std::string dump = ".mode quote\nSELECT * FROM CanvasItem;\nSELECT * FROM CanvasItemBinary;\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each kind starts with a new database; rows left over from the previous kind would add
        // lines to the unfiltered queries.
        std::filesystem::remove(file.host);
        WriteHost(root + "/" + c.source, bytes);
        {
            Document doc(file);
            ASSERT_TRUE(c.add(doc)->SetInternalFileByCopy(Win(root + "/" + c.source), ZTString()));
            SaveDocument(file, doc);
        }
        const std::string extension = std::filesystem::path(c.source).extension().string().substr(1);
        const std::string stored = std::string(c.kind) + "|InternalFilePath|" + extension + "\n1\n";
        EXPECT_EQ(Ask(rows), stored);
        // The bank and the item are both marked, so the saves have something to write and the
        // check isn't passed by rows that were simply left alone.
        OpenMarkAndSaveTwice(
            file, bytes,
            [](ZTCanvasItemBank& bank, ZTCanvasItemBase& item) {
                bank.NotifyChanged();
                item.NotifyChanged();
            },
            [&] { EXPECT_EQ(Ask(rows), stored); });
        // Nothing changed: the rows stay as they are.
        const std::string before = Ask(dump);
        {
            OpenedDocument opened(file);
            ASSERT_TRUE(opened.read);
            opened.Save();
        }
        EXPECT_EQ(Ask(dump), before);
    }
}

// A stored extension that cannot name the temporary file (another script, a dot, a slash, too long, no text)
// is the user's still: a save of the changed item writes it back as stored, of the same type, while the item
// holds the file it was opened with.
TEST_F(CanvasItemFileTest, AStoredExtensionNoFileNameCanCarryIsWrittenBackAsStored) {
    struct Case {
        const char* kind;
        std::function<std::shared_ptr<ZTCanvasItemBase>(Document&)> add;
    };
    const Case cases[] = {
        {"Audio", [](Document& d) { return d.Add<ZTCanvasItemAudio>(Uuid(1)); }},
        {"Pose", [](Document& d) { return d.Add<ZTCanvasItemPose>(Uuid(1)); }},
        {"Movie", [](Document& d) { return d.Add<ZTCanvasItemMovie>(Uuid(1)); }},
        {"QuilProject", [](Document& d) { return d.Add<ZTCanvasItemQuilProject>(Uuid(1)); }},
    };
    // These are SQL literals, quotes included, pasted into the UPDATE as they are. The first is
    // split in two because "b" and "e" are hex digits and would otherwise be read as part of the
    // \xBC escape. The fourth has 17 letters, one more than the longest extension a work file
    // takes.
    const char* values[] = {"'\xC3\xBC" "ber'", "'a.b'", "'../x'", "'abcdefghijklmnopq'", "''", "NULL", "7", "x'00'"};
    const std::string bytes("held\0inside", 11);
    WriteHost(root + "/source.bin", bytes);
    // quote() keeps NULL, an empty text and a blob apart, which plain output would not.
    const std::string cell = "SELECT quote(ItemFileExtension), ItemDataHoldMethod FROM CanvasItem;\n";
    for (const auto& c : cases)
        for (const char* value : values) {
            SCOPED_TRACE(std::string(c.kind) + " " + value);
            std::filesystem::remove(file.host);
            {
                Document doc(file);
                ASSERT_TRUE(c.add(doc)->SetInternalFileByCopy(Win(root + "/source.bin"), ZTString()));
                SaveDocument(file, doc);
            }
            Ask(std::string("UPDATE CanvasItem SET ItemFileExtension = ") + value + ";\n");
            // The expected value is read back after the UPDATE, not built from the literal,
            // because the column's TEXT affinity can convert what is stored: the number 7 becomes
            // the text '7'.
            const std::string stored = Ask(cell);
            // The caption really changes, so the row has to be rewritten. The stored extension and
            // the hold method must come through that write unchanged, in both rounds.
            OpenMarkAndSaveTwice(
                file, bytes,
                [](ZTCanvasItemBank&, ZTCanvasItemBase& item) {
                    item.SetCaption(S("changed"));
                    item.NotifyChanged();
                },
                [&] { EXPECT_EQ(Ask(cell), stored); });
        }
}

// A pose and a motion with different bytes and an empty pose are saved, queried, saved again and
// finally made partly unreadable. The steps build on each other: every later query works on the
// file the earlier ones left.
TEST_F(CanvasItemFileTest, PosesAndMotionsKeepTheirBytesInTheBinaryTable) {
    std::string pose(300, '\0'), motion;
    for (size_t i = 0; i < pose.size(); ++i) pose[i] = char(i * 7);
    // The motion is 70000 bytes long, more than a 16-bit length can count, while the pose is a
    // small 300-byte case.
    for (int i = 0; i < 70000; ++i) motion += char(i % 251);
    WriteHost(root + "/a.pose", pose);
    WriteHost(root + "/b.bvh", motion);
    uint32_t poseId = 0;
    {
        Document doc(file);
        auto p = doc.Add<ZTCanvasItemPose>(Uuid(1));
        ASSERT_TRUE(p->SetInternalFileByCopy(Win(root + "/a.pose"), ZTString()));
        poseId = p->GetMainId();
        auto m = doc.Add<ZTCanvasItemMotion>(Uuid(2));
        ASSERT_TRUE(m->SetInternalFileByCopy(Win(root + "/b.bvh"), ZTString()));
        // A pose that holds nothing writes its columns but no bytes.
        auto empty = doc.Add<ZTCanvasItemPose>(Uuid(3));
        // The test opens the database itself so that it stays open after the save and the empty
        // pose's new row can be looked up by its MainId.
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        SaveDocument(db, doc);
        ZTDBTable table;
        ASSERT_TRUE(db.OpenExistingTable(table, kCanvasItemTable));
        ZTDBTableRow row;
        ASSERT_TRUE(FindElementRow(table, row, CanvasItemSchemeOf(doc.bank), empty->GetMainId(), doc.bank));
        // WriteKindData is called directly on that row. With nothing held it must return false, so
        // callers can tell this case from one where bytes were written.
        EXPECT_FALSE(empty->WriteKindData(db, row, false));
        ASSERT_TRUE(db.Close());
    }
    // Three items were saved but two lines are expected: the empty pose has no binary row and
    // drops out of the inner join. The crossed results, 1|0 for the pose and 0|1 for the motion,
    // show that the bytes weren't swapped.
    EXPECT_EQ(Ask("SELECT i.ItemType, i.ItemFileExtension, hex(y.ItemBinaryData) = '" + Hex(pose) + "', hex(y.ItemBinaryData) = '" +
                  Hex(motion) + "', y.ItemId = i.MainId FROM CanvasItem i JOIN CanvasItemBinary y ON "
                  "i.ItemBinaryMainIndex = y.MainId ORDER BY i.ItemUuid;\n"),
              "Pose|pose|1|0|1\nMotion|bvh|0|1|1\n");
    // Saving again rewrites the one row of each in place.
    {
        OpenedDocument opened(file);
        ASSERT_TRUE(opened.read);
        EXPECT_EQ(opened.Bank().GetItems().size(), 2u);  // the empty pose was no internal file: no item
        opened.Bank().FindItem(Uuid(1))->NotifyChanged();
        opened.Save();
        opened.Save();
    }
    // The two saves above must leave two binary rows, one of them still owned by the pose's
    // original MainId. A save that inserted a new row instead of rewriting the old one would raise
    // the count.
    EXPECT_EQ(Ask("SELECT count(*), sum(ItemId = " + std::to_string(poseId) + ") FROM CanvasItemBinary;\n"), "2|1\n");
    // A pose held by outside path holds nothing a pose can use: kept as stored, and the read tells of it.
    Ask("UPDATE CanvasItem SET ItemDataHoldMethod = 'ExternalFilePath' WHERE ItemType = 'Pose';\n");
    OpenedDocument opened(file);
    EXPECT_FALSE(opened.read);
    EXPECT_TRUE(opened.Bank().HasUnreadItems());
    ASSERT_EQ(opened.Bank().GetItems().size(), 2u);
    // One unreadable item must not cost the others: although the read as a whole reports false,
    // the motion is still found with its kind and all its bytes.
    auto m = opened.Bank().FindItem(Uuid(2));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetKindCode(), kCanvasItemMotion);
    ZTString temp;
    ASSERT_TRUE(m->GetTemporaryFilePath(temp));
    EXPECT_EQ(ReadHost(Host(temp)), motion);
}

// Three movies are saved normally and then turned by SQL into rows this program has no class for.
// Marking them all changed and saving must reproduce every column exactly, including values whose
// meaning isn't known here.
TEST_F(CanvasItemFileTest, RowsOfUnknownKindsSurviveASave) {
    {
        Document doc(file);
        doc.Add<ZTCanvasItemMovie>(Uuid(1))->SetExternalFilePath(S("C:\\a.mov"));
        doc.Add<ZTCanvasItemMovie>(Uuid(2))->SetExternalFilePath(S("C:\\b.mov"));
        doc.Add<ZTCanvasItemMovie>(Uuid(3))->SetExternalFilePath(S("C:\\c.mov"));
        SaveDocument(file, doc);
    }
    // Another program's kind, a 3D kind nobody here loads, and a kind name that differs only in case.
    Ask("UPDATE CanvasItem SET ItemType = 'Hologram', ItemDataHoldMethod = 'CloudLink', ItemFileExtension = 'holo', "
        "ItemExternalFilePath = X'00410042', ItemExternalFilePathType = 9, ItemCaption = 'h' WHERE ItemUuid = '" +
        UuidText(Uuid(1)) + "';\n"
        "UPDATE CanvasItem SET ItemType = '3DCharacter', kLabelItem3DDataID = 'c0ffee00-0000-0000-0000-000000000001', "
        "ItemFileExtension = NULL, ItemExternalFilePath = NULL, ItemExternalFilePathType = NULL WHERE ItemUuid = '" +
        UuidText(Uuid(2)) + "';\n"
        "UPDATE CanvasItem SET ItemType = 'movie' WHERE ItemUuid = '" + UuidText(Uuid(3)) + "';\n"
        "UPDATE CanvasItemBank SET ModelBankMainIndex = 5;\n");
    // The dump is taken after the edits, so it is the edited state that has to survive. Ordering
    // by MainId keeps the two dumps comparable even if rows are written in another order.
    const std::string before = Ask(".mode quote\nSELECT * FROM CanvasItem ORDER BY MainId;\n");
    {
        OpenedDocument opened(file);
        ASSERT_TRUE(opened.read);
        ASSERT_EQ(opened.Bank().GetItems().size(), 3u);
        for (uint8_t i = 1; i <= 3; ++i) {
            auto item = opened.Bank().FindItem(Uuid(i));
            // The read succeeds and gives a placeholder item instead of dropping the row. Such an
            // item can't be cloned, so Clone must return null, and code that copies items has to
            // expect that.
            ASSERT_TRUE(std::dynamic_pointer_cast<ZTCanvasItemUnknown>(item)) << int(i);
            EXPECT_FALSE(item->Clone(opened.doc->bank, opened.doc->bank));
        }
        auto hologram = opened.Bank().FindItem(Uuid(1));
        // Kind and hold method come back as the stored texts. A code couldn't rebuild them:
        // 'movie' gets kind code 0, as the match is case-sensitive. '3DCharacter' gets its real
        // code although the item is still of the unknown class.
        EXPECT_EQ(Narrow(hologram->GetKindName()), "Hologram");
        EXPECT_EQ(Narrow(hologram->GetHoldMethodName()), "CloudLink");
        EXPECT_EQ(opened.Bank().FindItem(Uuid(2))->GetKindCode(), kCanvasItem3DCharacter);
        EXPECT_EQ(opened.Bank().FindItem(Uuid(3))->GetKindCode(), 0);
        // Every item is written: the bank changed, and so did the unknown ones.
        for (uint8_t i = 1; i <= 3; ++i) opened.Bank().FindItem(Uuid(i))->NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(Ask(".mode quote\nSELECT * FROM CanvasItem ORDER BY MainId;\n"), before);
    EXPECT_EQ(Ask("SELECT count(*) FROM CanvasItem;\n"), "3\n");
    // The model bank the file names is still named: without a 3D library nothing here could replace it.
    EXPECT_EQ(Ask("SELECT ModelBankMainIndex FROM CanvasItemBank;\n"), "5\n");
}

TEST_F(CanvasItemFileTest, ThumbnailsAreWrittenOnlyWhenHeldAndBadOnesReadAsNone) {
    {
        Document doc(file);
        auto with = doc.Add<ZTCanvasItemImage>(Uuid(1));
        auto picture = ZTVOffscreen::Create();
        // Width 3 and height 2 differ on purpose, so swapped sides would show in the checks after
        // reading.
        picture->InitColor(3, 2, 1);
        with->SetThumbnail(picture);
        doc.Add<ZTCanvasItemImage>(Uuid(2));
        SaveDocument(file, doc);
    }
    EXPECT_EQ(Ask("SELECT ItemThumbnail IS NOT NULL FROM CanvasItem ORDER BY ItemUuid;\n"), "1\n0\n");
    Ask("UPDATE CanvasItem SET ItemThumbnail = X'DEADBEEF' WHERE ItemUuid = '" + UuidText(Uuid(2)) + "';\n");
    OpenedDocument opened(file);
    // A thumbnail that can't be decoded doesn't make the document read fail; the item just has
    // none.
    ASSERT_TRUE(opened.read);
    auto with = opened.Bank().FindItem(Uuid(1)), bad = opened.Bank().FindItem(Uuid(2));
    ASSERT_TRUE(with && with->GetThumbnail());
    EXPECT_EQ(with->GetThumbnail()->GetWidth(), 3);
    EXPECT_EQ(with->GetThumbnail()->GetHeight(), 2);
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->GetThumbnail());
    // A save keeps the blob it could not read.
    bad->NotifyChanged();
    opened.Save();
    // The database is closed first, so the sqlite3 tool looks at the finished file.
    opened.db.Close();
    EXPECT_EQ(Ask("SELECT hex(ItemThumbnail) FROM CanvasItem WHERE ItemUuid = '" + UuidText(Uuid(2)) + "';\n"), "DEADBEEF\n");
}

TEST_F(CanvasItemFileTest, KindCodesHoldMethodsAndHolders) {
    Document doc(file);
    // Names must match exactly to get a code: another case, an empty name or a trailing blank all
    // give 0. The codes aren't consecutive, going from 3 to 7, so they can't be derived from a
    // position in this list.
    const std::pair<const char*, int32_t> kinds[] = {
        {"3DCharacter", 1}, {"3DSmallObject", 2}, {"3DRoom", 3}, {"Motion", 7}, {"Pose", 8}, {"Audio", 9},
        {"Movie", 10},      {"Image", 11},        {"QuilProject", 12}, {"audio", 0}, {"AUDIO", 0}, {"", 0}, {"Audio ", 0}};
    for (const auto& [name, code] : kinds) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MakeCanvasItem<ZTCanvasItemUnknown>(doc.bank, 0, true, S(name))->GetKindCode(), code);
    }
    auto item = MakeCanvasItem<ZTCanvasItemAudio>(doc.bank, 0, true);
    EXPECT_EQ(Narrow(item->GetHoldMethodName()), "None");
    ZTString out;
    std::shared_ptr<ZTData> bytes;
    // A new item holds nothing, so asking for an outside path reports false.
    EXPECT_FALSE(item->GetExternalFilePath(out));
    item->SetMemoryData(std::make_shared<ZTData>(dbtest::Pattern(5, 1)), S("raw"));
    EXPECT_EQ(Narrow(item->GetHoldMethodName()), "MemoryData");
    EXPECT_TRUE(item->GetMemoryData(bytes));
    EXPECT_FALSE(item->GetInternalFilePath(out));
    // The holder keeps its content in a variant. Asking it for a path while it holds bytes throws,
    // so code using the holder directly has to look at its method first; the item's own getters
    // return false instead.
    EXPECT_THROW(item->GetDataHolder().GetPath(), std::bad_variant_access);
    // An internal path must name something; a missing one changes nothing.
    SCanvasItemDataHolder holder;
    holder.SetInternalFilePath(S("C:\\nothing\\here.wav"));
    EXPECT_EQ(holder.method, kHoldNone);
    // A copy of memory data is a buffer of its own.
    auto copy = item->Clone(doc.bank, doc.bank);
    std::shared_ptr<ZTData> copied;
    ASSERT_TRUE(copy->GetMemoryData(copied));
    // Different buffers with equal content mean that a later change to one item's data can't show
    // in the other.
    EXPECT_NE(copied.get(), bytes.get());
    EXPECT_TRUE(dbtest::Same(*copied, *bytes));
    EXPECT_EQ(Narrow(copy->GetFileExtension()), "raw");
    // Both items belong to the same bank, so the copy needs a MainId of its own to have a row of
    // its own.
    EXPECT_NE(copy->GetMainId(), item->GetMainId());
    // A live object is held and given out as copies; a kind that makes no copy of its own clones nothing.
    struct Counter : ZTCanvasItemInstance {
        explicit Counter(int n) : n(n) {}
        // Copy is what lets an item hold an object it knows only by its base class: the original
        // stays with the caller, and each side works on its own copy.
        std::unique_ptr<ZTCanvasItemInstance> Copy() const override { return std::make_unique<Counter>(n); }
        int n;
    };
    const Counter counter(5);
    auto live = MakeCanvasItem<ZTCanvasItemAudio>(doc.bank, 0, true);
    live->SetInstance(counter);
    EXPECT_EQ(Narrow(live->GetHoldMethodName()), "Instance");
    std::unique_ptr<ZTCanvasItemInstance> given;
    ASSERT_TRUE(live->GetInstance(given));
    ASSERT_TRUE(given);
    EXPECT_NE(given.get(), static_cast<const ZTCanvasItemInstance*>(&counter));
    // The downcast is valid because the only object ever given to `live` was a Counter. The value
    // 5 shows that the content was copied along with the type.
    EXPECT_EQ(static_cast<Counter&>(*given).n, 5);
    EXPECT_EQ(live->Clone(doc.bank, doc.bank)->GetHoldMethod(), kHoldNone);
    // An internal file outside the temporary folder is no temporary file.
    WriteHost(root + "/plain.wav", "x");
    SCanvasItemDataHolder outside;
    outside.SetInternalFilePath(Win(root + "/plain.wav"));
    EXPECT_EQ(outside.method, kHoldInternalFilePath);
    EXPECT_FALSE(IsInTempFolder(Win(root + "/plain.wav")));
    // The old text makes it visible that a failing GetTemporaryFilePath also empties its output
    // and doesn't leave the previous value behind.
    ZTString temp = S("stale");
    auto held = MakeCanvasItem<ZTCanvasItemAudio>(doc.bank, 0, true);
    held->SetExternalFilePath(Win(root + "/plain.wav"));
    EXPECT_FALSE(held->GetTemporaryFilePath(temp));
    EXPECT_EQ(temp.GetLength(), 0);
}

// The return value says whether the file could be asked at all, and `flag` carries the answer, 1
// for outside items and 0 for none. The test goes from a database without the table to one with
// such an item, then to files that can't be asked.
TEST_F(CanvasItemFileTest, HoldMethodQueriesAnswerForFilesWithAndWithoutTheTable) {
    // -1 is no possible answer, so a 0 found afterwards must have been written by the call. The
    // flag is set back to -1 before the later questions for the same reason.
    int32_t flag = -1;
    // No table, then a table without the column.
    Ask("CREATE TABLE Other(a);\n");
    EXPECT_TRUE(CanvasFileHasExternalItems(file.path, flag));
    EXPECT_EQ(flag, 0);
    Ask("CREATE TABLE CanvasItem(MainId INTEGER);\n");
    flag = -1;
    EXPECT_TRUE(CanvasFileHasExternalItems(file.path, flag));
    EXPECT_EQ(flag, 0);
    // The one-column table has to go before the save, so that the document creates CanvasItem with
    // its full set of columns.
    Ask("DROP TABLE CanvasItem;\n");
    {
        Document doc(file);
        WriteHost(root + "/i.wav", "i");
        ASSERT_TRUE(doc.Add<ZTCanvasItemAudio>(Uuid(1))->SetInternalFileByCopy(Win(root + "/i.wav"), ZTString()));
        SaveDocument(file, doc);
    }
    flag = -1;
    EXPECT_TRUE(CanvasFileHasExternalItems(file.path, flag));
    EXPECT_EQ(flag, 0);
    Ask("UPDATE CanvasItem SET ItemDataHoldMethod = 'ExternalFilePath';\n");
    EXPECT_TRUE(CanvasFileHasExternalItems(file.path, flag));
    EXPECT_EQ(flag, 1);
    // What is no database leaves the flag alone.
    WriteHost(root + "/not.clip", "not a database at all, just text that is long enough");
    // 5 is neither answer, so both failing calls can be seen to leave the caller's value as it
    // was.
    flag = 5;
    EXPECT_FALSE(CanvasFileHasExternalItems(Win(root + "/not.clip"), flag));
    EXPECT_FALSE(CanvasFileHasExternalItems(Win(root + "/missing.clip"), flag));
    EXPECT_EQ(flag, 5);
}

TEST_F(CanvasItemFileTest, TheCloudUploadAsksTheInstalledTest) {
    // The installed test is state shared by the whole process, so it is cleared first; otherwise
    // the result would depend on which tests ran before.
    SetCanvasExternalItemsTest(nullptr);
    EXPECT_FALSE(GetCanvasExternalItemsTest()) << "nothing installed: every document is sent";
    InstallCanvasExternalItemsTest();
    const CanvasExternalItemsTest test = GetCanvasExternalItemsTest();
    ASSERT_TRUE(test);
    {
        Document doc(file);
        WriteHost(root + "/e.wav", "e");
        ASSERT_TRUE(doc.Add<ZTCanvasItemAudio>(Uuid(2))->SetInternalFileByCopy(Win(root + "/e.wav"), ZTString()));
        SaveDocument(file, doc);
    }
    // The item was saved as an internal one; changing only the hold method text is enough to make
    // the answer 1, so the question is answered from that column and not from a path.
    Ask("UPDATE CanvasItem SET ItemDataHoldMethod = 'ExternalFilePath';\n");
    int32_t flag = 0;
    EXPECT_TRUE(test(file.path, flag));
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(test(Win(root + "/missing.clip"), flag));
    // The shared hook is emptied again so that later tests in the same process start without it.
    SetCanvasExternalItemsTest(nullptr);
}

// The chain here is binary element, pose, bank, document root. Questions about the path and the
// modified state are asked at every level below the root, and the root is the one that holds the
// answers.
TEST_F(CanvasItemFileTest, QuestionsGoUpToTheElementThatKnows) {
    Document doc(file);
    WriteHost(root + "/p.pose", "p");
    auto pose = MakeCanvasItem<ZTCanvasItemPose>(doc.bank, 0, true);
    ASSERT_TRUE(pose->SetInternalFileByCopy(Win(root + "/p.pose"), ZTString()));
    auto binary = pose->GetBinaryElement();
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->GetParent(), pose);
    // The casts give the three pointers one common type, which the braced list needs.
    for (ZTElement* e : {static_cast<ZTElement*>(binary.get()), static_cast<ZTElement*>(pose.get()),
                         static_cast<ZTElement*>(doc.bank.get())}) {
        ZTString path;
        EXPECT_EQ(e->GetDocumentPath(path), 1);
        EXPECT_TRUE(ZTString::IsEqual(path, file.path));
        EXPECT_FALSE(e->IsModified());
    }
    // The flag is set on the root only and read from the binary element, the lowest level, so the
    // question has to pass through the pose and the bank.
    doc.root->modified = true;
    EXPECT_TRUE(binary->IsModified());
    // Change notices reach the document from an item, not from its binary element.
    pose->NotifyChanged();
    // One notice raises each counter on the way up exactly once: item, bank and root all stand at
    // 1. The binary element's own notice afterwards must leave the root at 1.
    EXPECT_EQ(pose->GetChangeCount(), 1);
    EXPECT_EQ(doc.bank->GetChangeCount(), 1);
    EXPECT_EQ(doc.root->changes, 1);
    binary->NotifyChanged();
    EXPECT_EQ(doc.root->changes, 1);
    // Without a parent nothing answers.
    auto loose = std::make_shared<ZTCanvasItemAudio>(ZTElementConstruction{});
    // With no parent to ask, the call returns 0 and also clears the old text, so a caller that
    // ignores the result doesn't go on with a wrong path.
    ZTString path = S("stale");
    EXPECT_EQ(loose->GetDocumentPath(path), 0);
    EXPECT_EQ(path.GetLength(), 0);
    EXPECT_FALSE(loose->IsModified());
    EXPECT_FALSE(loose->GetBinaryElement());  // no self, no file: nothing to hang a binary element from
}

namespace {

// Every regular file under the data root, by host path.
std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    // The returned paths start with `folder` as it was passed in, so two results can be compared
    // only when both were made from the same spelling of the folder.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.insert(e.path().string());
    return files;
}

} // namespace

// The extension stored in a file becomes part of a temporary file's name, so a value such as
// "x/../../y" could otherwise lead out of the folder. For each value the test lists the files that
// opening the document creates and checks where they are.
TEST_F(CanvasItemFileTest, StoredExtensionsNeverPlaceAWorkFileOutsideTheTemporaryFolder) {
    WriteHost(root + "/m.bvh", "HIERARCHY");
    WriteHost(root + "/s.wav", "RIFF");
    {
        Document doc(file);
        ASSERT_TRUE(doc.Add<ZTCanvasItemMotion>(Uuid(1))->SetInternalFileByCopy(Win(root + "/m.bvh"), ZTString()));
        ASSERT_TRUE(doc.Add<ZTCanvasItemAudio>(Uuid(2))->SetInternalFileByCopy(Win(root + "/s.wav"), ZTString()));
        SaveDocument(file, doc);
    }
    const std::string temp = Host(TempFolder());
    // The second text is the motion's expected extension, and "cmt" marks a refusal. Sixteen
    // letters are accepted and seventeen are not; letters of either case, digits, "-" and "_" pass
    // unchanged, as "Bv-h_2" shows.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // stored extension, and the one the work file takes (the motion's; the audio's is "wav" for each refusal)
        {"x/../../escaped_by_extension", "cmt"}, {"..\\y", "cmt"}, {"a:b", "cmt"}, {"", "cmt"},
        {std::string(300, 'e'), "cmt"}, {"x y", "cmt"}, {std::string(17, 'e'), "cmt"},
        {std::string(16, 'e'), std::string(16, 'e')}, {"Bv-h_2", "Bv-h_2"}};
    for (const auto& [stored, taken] : cases) {
        SCOPED_TRACE(stored);
        // Without a WHERE the value goes into both rows, so each case tests the motion and the
        // audio together. None of the values contains a single quote, which is why they can be
        // pasted into the statement.
        Ask("UPDATE CanvasItem SET ItemFileExtension = '" + stored + "';\n");
        // The listing is taken just before opening, so every path that is new afterwards was made
        // by reading this document.
        const std::set<std::string> before = FilesUnder(root);
        {
            OpenedDocument opened(file);
            ASSERT_TRUE(opened.read);
            // The files are listed while the document is still open, because its temporary files
            // go away with it.
            for (const std::string& made : FilesUnder(root)) {
                if (!before.count(made)) {
                    // rfind with position 0 tests for a prefix. The added slash keeps a
                    // neighbouring folder whose name merely begins like the temporary one from
                    // passing.
                    EXPECT_EQ(made.rfind(temp + "/", 0), 0u) << made;
                }
            }
            auto motion = opened.Bank().FindItem(Uuid(1));
            auto audio = opened.Bank().FindItem(Uuid(2));
            ASSERT_TRUE(motion && audio);
            ZTString held;
            ASSERT_TRUE(motion->GetTemporaryFilePath(held));
            EXPECT_EQ(ReadHost(Host(held)), "HIERARCHY");
            EXPECT_EQ(Narrow(motion->GetFileExtension()), taken);
            // A refused extension is replaced by a default of the item's kind, so where the motion
            // falls back to "cmt" the audio falls back to "wav". An accepted one is the same for
            // both.
            EXPECT_EQ(Narrow(audio->GetFileExtension()), taken == "cmt" ? "wav" : taken);
        }
    }
}

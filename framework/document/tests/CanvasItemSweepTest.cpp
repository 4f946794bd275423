// A document holding a canvas item of every kind, held inside and outside, written by the bank's own writer:
// every cell of every row of the bank's tables damaged with each stored value, and each row deleted or
// duplicated, one case at a time. Each case is opened, every item marked changed, saved and opened again;
// every row but the damaged one must be as the same edit of the undamaged file left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/tests/CanvasItemTestKit.h"
#include "testkit/StoredValues.h"

using namespace itemtest;

namespace {

constexpr const char* kItemRowDeleted = "<deleted row>";
constexpr const char* kItemRowDuplicated = "<duplicated row>";
const char* const kBankTables[] = {"CanvasItemBank", "CanvasItem", "CanvasItemBinary"};

class CanvasItemSweepTest : public ItemsTest {
protected:
    // Sounds, movies, images and projects inside and outside, a pose and a motion (inside only: their kind
    // holds its bytes in the file), each with bytes of its own.
    void WriteSample() {
        Document doc(file);
        uint8_t next = 1;
        const auto inside = [&](auto* kind, const char* name) {
            using T = std::remove_pointer_t<decltype(kind)>;
            WriteHost(root + "/media/" + name, std::string("bytes of ") + name);
            ASSERT_TRUE(doc.Add<T>(Uuid(next++))->SetInternalFileByCopy(Win(root + "/media/" + name), ZTString()))
                << name;
        };
        const auto outside = [&](auto* kind, const char* name) {
            using T = std::remove_pointer_t<decltype(kind)>;
            WriteHost(root + "/media/" + name, std::string("bytes of ") + name);
            auto item = doc.Add<T>(Uuid(next++));
            item->SetExternalFilePath(Win(root + "/media/" + name));
            item->SetCaption(S(name));
        };
        ASSERT_NO_FATAL_FAILURE(inside(static_cast<ZTCanvasItemAudio*>(nullptr), "in.wav"));
        ASSERT_NO_FATAL_FAILURE(outside(static_cast<ZTCanvasItemAudio*>(nullptr), "out.wav"));
        ASSERT_NO_FATAL_FAILURE(inside(static_cast<ZTCanvasItemMovie*>(nullptr), "in.mp4"));
        ASSERT_NO_FATAL_FAILURE(outside(static_cast<ZTCanvasItemMovie*>(nullptr), "out.mp4"));
        ASSERT_NO_FATAL_FAILURE(inside(static_cast<ZTCanvasItemImage*>(nullptr), "in.png"));
        ASSERT_NO_FATAL_FAILURE(outside(static_cast<ZTCanvasItemImage*>(nullptr), "out.png"));
        ASSERT_NO_FATAL_FAILURE(inside(static_cast<ZTCanvasItemQuilProject*>(nullptr), "in.clip"));
        ASSERT_NO_FATAL_FAILURE(outside(static_cast<ZTCanvasItemQuilProject*>(nullptr), "out.clip"));
        ASSERT_NO_FATAL_FAILURE(inside(static_cast<ZTCanvasItemPose*>(nullptr), "stand.pose"));
        ASSERT_NO_FATAL_FAILURE(inside(static_cast<ZTCanvasItemMotion*>(nullptr), "walk.bvh"));
        SaveDocument(file, doc);
    }
    // Opens, marks the bank and every item changed, saves and opens again: the items read each time.
    std::string OpenEditSaveOpen() {
        size_t first = 0;
        {
            OpenedDocument opened(file);
            first = opened.Bank().GetItems().size();
            opened.Bank().NotifyChanged();
            for (const auto& item : opened.Bank().GetItems()) item.second->NotifyChanged();
            opened.Save();
        }
        OpenedDocument again(file);
        return std::to_string(first) + " then " + std::to_string(again.Bank().GetItems().size());
    }
    // Every row of the bank's tables, led by its table and row id.
    std::set<std::string> Rows(const std::string& host) const {
        std::string sql;
        for (const char* t : kBankTables)
            sql += std::string("SELECT '") + t + "|' || (SELECT group_concat('replace(quote(\"' || name || '\"), char(10), ''\\n'')', "
                   "' || '','' || ') "
                   "FROM pragma_table_info('" + t + "'));\n";
        std::string select;
        std::istringstream lines(Sqlite3(host, sql));
        for (std::string line; std::getline(lines, line);) {
            const size_t bar = line.find('|');
            if (bar + 1 >= line.size()) continue;  // a table the file does not hold
            select += "SELECT '" + line.substr(0, bar) + "|' || rowid || '|' || " + line.substr(bar + 1) + " FROM \"" +
                      line.substr(0, bar) + "\";\n";
        }
        std::set<std::string> rows;
        std::istringstream in(Sqlite3(host, select));
        for (std::string line; std::getline(in, line);) rows.insert(line);
        return rows;
    }
    struct Target {
        std::string table, rowId;
        std::vector<std::string> columns;
    };
    // Every row of the bank's tables with its columns.
    std::vector<Target> Targets() {
        std::vector<Target> out;
        for (const char* t : kBankTables) {
            const std::string columns = Ask(std::string("SELECT name FROM pragma_table_info('") + t + "');\n");
            const std::string rowIds = Ask(std::string("SELECT rowid FROM \"") + t + "\" ORDER BY rowid;\n");
            std::istringstream ids(rowIds);
            for (std::string id; std::getline(ids, id);) {
                Target target{t, id, {}};
                std::istringstream names(columns);
                for (std::string name; std::getline(names, name);) target.columns.push_back(name);
                out.push_back(target);
            }
        }
        return out;
    }
};

} // namespace

TEST_F(CanvasItemSweepTest, ADamagedCellOrRowChangesNoOtherRowAtTheSave) {
    ASSERT_NO_FATAL_FAILURE(WriteSample());
    const std::string pristine = file.host + ".pristine", undamaged = file.host + ".undamaged";
    constexpr auto kOver = std::filesystem::copy_options::overwrite_existing;
    // A movie, image or project given a file inside keeps no bytes of it: its first save and open leave it an
    // outside item without path. The sweep starts from the file as that first round leaves it, which a
    // further round leaves as it was.
    ASSERT_EQ(OpenEditSaveOpen(), "10 then 10");
    std::filesystem::copy_file(file.host, pristine, kOver);
    const std::vector<Target> targets = Targets();
    ASSERT_EQ(OpenEditSaveOpen(), "10 then 10");
    std::filesystem::copy_file(file.host, undamaged, kOver);
    const std::set<std::string> edited = Rows(undamaged);
    ASSERT_EQ(edited, Rows(pristine)) << "an undamaged open and save changes no row";
    std::vector<const char*> values = testkit::StoredValueLiterals();
    for (const char* blob : testkit::StoredBlobDamages()) values.push_back(blob);
    // Sampled unless QV_WHOLE_SWEEP is set (scripts/test --whole-sweep): every third case, so that every
    // value still meets every column over the rows.
    const char* whole = std::getenv("QV_WHOLE_SWEEP");
    const bool sampled = !(whole && *whole && std::string(whole) != "0");
    size_t k = 0, run = 0;
    for (const Target& target : targets) {
        std::vector<std::pair<std::string, std::string>> damages = {{"", kItemRowDeleted}, {"", kItemRowDuplicated}};
        // _ZT_ID is the row id itself: a new value moves the row, it damages no cell.
        for (const std::string& column : target.columns)
            if (column != "_ZT_ID")
                for (const char* value : values) damages.push_back({column, value});
        for (const auto& [column, value] : damages) {
            if (sampled && k++ % 3 != 0) continue;
            ++run;
            std::string v = value;
            for (size_t at; (at = v.find("%s")) != std::string::npos;) v.replace(at, 2, "\"" + column + "\"");
            SCOPED_TRACE(target.table + " row " + target.rowId + " " + column + " = " + v);
            std::filesystem::copy_file(pristine, file.host, kOver);
            std::string copyId;
            if (v == kItemRowDeleted) {
                Ask("DELETE FROM \"" + target.table + "\" WHERE rowid = " + target.rowId + ";\n");
            } else if (v == kItemRowDuplicated) {
                copyId = Ask("CREATE TEMP TABLE copied AS SELECT * FROM \"" + target.table + "\" WHERE rowid = " +
                             target.rowId + ";\nUPDATE copied SET _ZT_ID = NULL;\nINSERT INTO \"" + target.table +
                             "\" SELECT * FROM copied;\nSELECT last_insert_rowid();\n");
                copyId.pop_back();
            } else {
                Ask("UPDATE \"" + target.table + "\" SET \"" + column + "\" = " + v + " WHERE rowid = " + target.rowId + ";\n");
            }
            const std::string result = OpenEditSaveOpen();
            // The second open reads what the first did.
            EXPECT_EQ(result.substr(0, result.find(' ')), result.substr(result.rfind(' ') + 1)) << result;
            std::set<std::string> expected = edited, got = Rows(file.host);
            const std::string own = target.table + "|" + target.rowId + "|", copy = target.table + "|" + copyId + "|";
            for (auto* rows : {&expected, &got})
                for (auto it = rows->begin(); it != rows->end();)
                    it = it->rfind(own, 0) == 0 || (!copyId.empty() && it->rfind(copy, 0) == 0) ? rows->erase(it)
                                                                                               : std::next(it);
            std::vector<std::string> missing, extra;
            std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
            std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(extra));
            EXPECT_TRUE(missing.empty() && extra.empty())
                << missing.size() << " rows lost or changed, first: " << (missing.empty() ? "" : missing[0].substr(0, 300))
                << "\n" << extra.size() << " rows new, first: " << (extra.empty() ? "" : extra[0].substr(0, 300));
        }
    }
    EXPECT_GT(run, 0u);
    // A uuid of either case, its dashes anywhere, is the item's own: every item is read.
    const std::string plain = "replace(ItemUuid, '-', '')";
    for (const std::string& form :
         {std::string("upper(ItemUuid)"), std::string("lower(ItemUuid)"),
          "substr(" + plain + ", 1, 8) || '-' || substr(" + plain + ", 9, 4) || '-' || substr(" + plain + ", 13, 4) || "
          "'-' || substr(" + plain + ", 17, 4) || '-' || substr(" + plain + ", 21)"}) {
        SCOPED_TRACE(form);
        std::filesystem::copy_file(pristine, file.host, kOver);
        Ask("UPDATE CanvasItem SET ItemUuid = " + form + ";\n");
        EXPECT_EQ(OpenEditSaveOpen(), "10 then 10");
    }
}

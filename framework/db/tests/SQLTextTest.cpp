/*
 * Pins down the exact SQL text that the database layer writes. Conditions are turned into text in
 * two modes, one with a ? for each value to be bound and one with the values as literals, first as
 * single terms and then as nested lists whose collected values must match the placeholders in
 * number and order. Statement pieces are joined without an open database. The remaining tests
 * attach a trace to a live connection and compare the texts that really run, so even a changed
 * space in the generated SQL makes an assertion fail.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "framework/db/ZTDBComplexConditional.h"
#include "framework/db/ZTDBSQLText.h"
#include "framework/db/tests/DBTestKit.h"

using namespace dbtest;

namespace {

// The flag picks the mode: true writes placeholders, false writes the values into the text.
std::string Where(const ZTDBComplexConditional& c, bool bound) {
    ZTString s;
    c.ToSQL(s, bound);
    return Narrow(s);
}

std::string Term(const ZTDBConditional& t, bool bound) {
    ZTString s;
    t.ToSQL(s, bound);
    return Narrow(s);
}

// Every statement text the connection runs.
struct Trace {
    std::vector<std::string> texts;
    // The connection keeps the address of this object for its callback, so a Trace must not be
    // copied or moved. The cast needs a database already opened with a SQLite source.
    explicit Trace(ZTDB& db) {
        sqlite3_trace_v2(static_cast<ZTDBSQLite*>(db.GetSource())->GetConnection(), SQLITE_TRACE_STMT,
                         [](unsigned, void* self, void* statement, void*) {
                             // sqlite3_sql gives the text as prepared, with ? in place of bound
                             // values. The event comes when a statement starts to run, so one that
                             // fails to prepare leaves no entry.
                             static_cast<Trace*>(self)->texts.push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
                             return 0;
                         },
                         this);
    }
};

} // namespace

TEST(SQLText, IdentifiersAreQuotedAndZeroUnitsRefused) {
    EXPECT_EQ(Narrow(QuoteSQLIdentifier(S("Layer"))), "\"Layer\"");
    // A double quote inside a name is doubled: a"b becomes "a""b". The next case shows that this
    // keeps a whole DROP TABLE text inside one identifier.
    EXPECT_EQ(Narrow(QuoteSQLIdentifier(S("a\"b"))), "\"a\"\"b\"");
    EXPECT_EQ(Narrow(QuoteSQLIdentifier(S("x\"); DROP TABLE t; --"))), "\"x\"\"); DROP TABLE t; --\"");
    // The length is passed explicitly so that the zero unit belongs to the name; quoting then
    // throws instead of writing a name that SQLite would see cut short.
    const char16_t withZero[] = {u'a', 0, u'b'};
    EXPECT_EQ(CodeOfDBException([&] { QuoteSQLIdentifier(ZTString(withZero, 3)); }), 0);
}

TEST(SQLText, TermsInBoundAndLiteralMode) {
    const ZTString it("it's");
    // Each case gives one term and its text in both modes. A NULL value replaces the operator and
    // leaves no placeholder: operator 0 becomes IS NULL, 1 and 2 become IS NOT NULL. Literals
    // double their single quotes and write reals with six decimals, so 2.5 becomes 2.500000. In
    // the forms without a column name, the number ahead of the operator selects the row id's
    // spelling, 0 for ROWID and 2 for OID.
    const struct {
        ZTDBConditional term;
        const char* bound;
        const char* literal;
    } cases[] = {
        {ZTDBConditional(S("Layer"), S("MainId"), 0, ZTDBVariant(7)), "\"Layer\".\"MainId\" = ?", "\"Layer\".\"MainId\" = 7"},
        {ZTDBConditional(S("MainId"), 1, ZTDBVariant()), "\"MainId\" IS NOT NULL", "\"MainId\" IS NOT NULL"},
        {ZTDBConditional(S("A"), 2, ZTDBVariant()), "\"A\" IS NOT NULL", "\"A\" IS NOT NULL"},
        {ZTDBConditional(S("A"), 0, ZTDBVariant()), "\"A\" IS NULL", "\"A\" IS NULL"},
        {ZTDBConditional(S("Name"), 6, ZTDBVariant(it)), "\"Name\" LIKE ?", "\"Name\" LIKE 'it''s'"},
        {ZTDBConditional(S("R"), 5, ZTDBVariant(2.5)), "\"R\" >= ?", "\"R\" >= 2.500000"},
        {ZTDBConditional(S("a"), S("x"), 0, S("b"), S("y")), "\"a\".\"x\" = \"b\".\"y\"", "\"a\".\"x\" = \"b\".\"y\""},
        {ZTDBConditional(0, 0, ZTDBVariant(3)), "ROWID = ?", "ROWID = 3"},
        {ZTDBConditional(S("T"), 0, 0, ZTDBVariant(3)), "\"T\".ROWID = ?", "\"T\".ROWID = 3"},
        {ZTDBConditional(S("T"), 2, 0, ZTDBVariant(3)), "\"T\".OID = ?", "\"T\".OID = 3"},
        {ZTDBConditional(S("x > 1")), "x > 1", "x > 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Term(c.term, true), c.bound);
        EXPECT_EQ(Term(c.term, false), c.literal);
    }
}

TEST(SQLText, EscapeClauseAndItsLimits) {
    ZTDBConditional like(S("Name"), 6, TextValue("a!%"));
    like.SetEscapeChar(u'!');
    EXPECT_EQ(Term(like, true), "\"Name\" LIKE ? ESCAPE '!'");
    // LIKE against NULL turns into IS NOT NULL, and the ESCAPE clause has to disappear with it,
    // because it is valid only after LIKE.
    ZTDBConditional null(S("Name"), 6, ZTDBVariant());
    null.SetEscapeChar(u'!');
    EXPECT_EQ(Term(null, true), "\"Name\" IS NOT NULL");
    // For a raw text the clause is simply appended, so the text has to end in its LIKE pattern.
    ZTDBConditional raw(S("Name LIKE 'a!%'"));
    raw.SetEscapeChar(u'!');
    EXPECT_EQ(Term(raw, true), "Name LIKE 'a!%' ESCAPE '!'");
    // A single quote would end the literal in ESCAPE '...', so it is refused. The term keeps the
    // '!' it had before the failed call.
    EXPECT_EQ(CodeOfDBException([&] { like.SetEscapeChar(u'\''); }), 0);
    EXPECT_EQ(Term(like, true), "\"Name\" LIKE ? ESCAPE '!'");
}

TEST(SQLText, ABinaryValueHasNoLiteralForm) {
    const char bytes[2] = {1, 2};
    ZTDBConditional t(S("B"), 0, ZTDBVariant(bytes, 2));
    // Writing the value as a literal throws, so a condition on binary data has to be used in bound
    // mode.
    EXPECT_EQ(CodeOfDBException([&] { Term(t, false); }), 0);
}

TEST(SQLText, ListsWithGroupsAndNot) {
    ZTDBComplexConditional empty;
    EXPECT_FALSE(empty.HasTerms());
    EXPECT_EQ(Where(empty, true), "");

    ZTDBComplexConditional inner;
    inner.Or(ZTDBConditional(S("A"), 0, ZTDBVariant(1)));  // the first entry's OR is not written
    inner.Or(ZTDBConditional(S("B"), 0, ZTDBVariant(2)));
    // Starts the list with one term; the group added next is put in parentheses because it holds
    // two. The two spaces before NOT are part of the expected text.
    ZTDBComplexConditional outer(ZTDBConditional(S("CanvasId"), 0, ZTDBVariant(5)));
    outer.AndNotGroup(inner);
    EXPECT_EQ(Where(outer, true), "\"CanvasId\" = ? AND  NOT (\"A\" = ? OR \"B\" = ?)");

    // A group of one term is written without parentheses, which is why the end of the text below
    // reads NOT "C" = ? with nothing around it.
    ZTDBComplexConditional single(ZTDBConditional(S("C"), 0, ZTDBVariant(3)));
    ZTDBComplexConditional nested;
    nested.AndNotGroup(single);
    ZTDBComplexConditional two;
    two.AndGroup(outer);
    two.OrGroup(nested);
    EXPECT_EQ(Where(two, true), "(\"CanvasId\" = ? AND  NOT (\"A\" = ? OR \"B\" = ?)) OR  NOT \"C\" = ?");

    std::vector<const ZTDBVariant*> values;
    two.CollectValues(values);
    // The values come in the order of the placeholders through all levels of nesting: 5, 1, 2, 3.
    // Binding by position relies on this.
    ASSERT_EQ(values.size(), 4u);
    int64_t v = 0;
    values[3]->GetInt64(v);
    EXPECT_EQ(v, 3);

    // Deep copies: changing the caller's list afterwards changes nothing in the copy.
    inner.And(ZTDBConditional(S("Z"), 0, ZTDBVariant(9)));
    EXPECT_EQ(Where(outer, true), "\"CanvasId\" = ? AND  NOT (\"A\" = ? OR \"B\" = ?)");
}

TEST(SQLText, StatementPiecesJoinByKind) {
    // The source is not opened; making pieces and looking up type codes needs no connection.
    ZTDBSQLite source;
    std::vector<ZTDBStatementPiece> pieces(2);
    source.MakeAlterTablePiece(pieces[0], S("t"));
    source.MakeAddColumnPiece(pieces[1], S("c"), 1, false);
    EXPECT_EQ(Narrow(JoinStatementPieces(pieces)), "ALTER TABLE \"t\" ADD COLUMN \"c\" INTEGER DEFAULT NULL");
    // The zero flag gives DEFAULT 0 for the numeric types 1 and 2, while type 3 keeps DEFAULT NULL
    // despite the flag. Type 0 writes no type name at all.
    const struct {
        int32_t type;
        bool zero;
        const char* text;
    } adds[] = {{2, true, "\"c\" REAL DEFAULT 0"}, {1, true, "\"c\" INTEGER DEFAULT 0"},
                {3, true, "\"c\" TEXT DEFAULT NULL"}, {0, false, "\"c\" NULL DEFAULT NULL"},
                {4, false, "\"c\" BLOB DEFAULT NULL"}};
    for (const auto& a : adds) {
        ZTDBStatementPiece p;
        source.MakeAddColumnPiece(p, S("c"), a.type, a.zero);
        EXPECT_EQ(Narrow(p.text), a.text);
    }
    std::vector<ZTDBStatementPiece> insert(1);
    source.MakeInsertPiece(insert[0], S("t"));
    EXPECT_EQ(Narrow(JoinStatementPieces(insert)), "INSERT INTO \"t\"(_ZT_ID) VALUES(?)");
    EXPECT_EQ(source.TypeCode(S("integer")), 1);
    EXPECT_EQ(source.TypeCode(S("Blob")), 4);
    // Type names match in any case, and a name outside the known ones gives 0 instead of an error.
    EXPECT_EQ(source.TypeCode(S("VARCHAR")), 0);
}

class SourceSQLTest : public DBTest {};

TEST_F(SourceSQLTest, StatementTextsAsRun) {
    ZTDB db;
    const DBFile file = FileInRoot("texts.db");
    db.Open(kDBKindSQLite, file.path, 0);
    Trace trace(db);
    ZTDBTable material;
    db.OpenTable(material, S("Material"));
    ZTDBTable tag;
    db.OpenTable(tag, S("Tag"));
    ZTDBTableRow row;
    ASSERT_TRUE(material.AddRow(row));
    row.SetValue(S("Kind"), TextValue("brush"));
    EXPECT_TRUE(row.WriteValues());

    // Neither Tag.x nor Material.y exists, so the count cannot be prepared and reports -1, which
    // keeps it apart from a real count of 0.
    ZTDBComplexConditional terms(ZTDBConditional(S("Tag"), S("x"), 0, ZTDBVariant(1)));
    terms.And(ZTDBConditional(S("material"), S("y"), 0, ZTDBVariant(2)));
    trace.texts.clear();
    EXPECT_EQ(db.GetSource()->CountRows(S("Material"), false, nullptr, &terms), -1);  // no columns x, y
    ASSERT_EQ(trace.texts.size(), 0u);  // not prepared: not traced

    // Rows whose Kind is "brush" sort first, through CASE giving them 1 and the others 2. The
    // compared value is bound, hence the ? in the expected text.
    material.AddCaseOrder(S(""), S("Kind"), S("brush"), 0);
    std::vector<int64_t> ids;
    EXPECT_EQ(material.GetRowIds(ids), 1);
    // Listing the ids takes two statements: a count, which finds the one row added above, and then
    // the select limited to 1.
    const std::vector<std::string> expected = {
        "SELECT COUNT(*) FROM \"Material\";",
        "SELECT \"Material\".ROWID FROM \"Material\" ORDER BY CASE \"Kind\" WHEN ? THEN 1 ELSE 2 END LIMIT 1;",
    };
    EXPECT_EQ(trace.texts, expected);

    trace.texts.clear();
    ZTDBTable fresh;
    db.OpenTable(fresh, S("Layer"));
    // The column listing of a missing table is not prepared, so only the creation runs.
    ASSERT_EQ(trace.texts.size(), 1u);
    EXPECT_EQ(trace.texts[0], "CREATE TABLE IF NOT EXISTS \"Layer\"(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT)");
    EXPECT_TRUE(db.Close());
}

TEST_F(SourceSQLTest, TableListLeavesOutRepeatsOfAnyCase) {
    ZTDB db;
    db.OpenInMemory();
    Trace trace(db);
    // The term spells the table "material" while the count is asked for "Material". SQLite treats
    // both as one table, so naming it twice in FROM would join it with itself; the list must hold
    // it once, in the spelling of the call.
    ZTDBComplexConditional terms(ZTDBConditional(S("material"), S("MainId"), 0, ZTDBVariant(1)));
    terms.And(ZTDBConditional(S("Tag"), S("MainId"), 0, ZTDBVariant(2)));
    db.GetSource()->Execute(S("CREATE TABLE Material(MainId)"), nullptr);
    db.GetSource()->Execute(S("CREATE TABLE Tag(MainId)"), nullptr);
    // The trace was already attached when the tables were created, so their texts are dropped to
    // leave just the count.
    trace.texts.clear();
    EXPECT_EQ(db.GetSource()->CountRows(S("Material"), false, nullptr, &terms), 0);
    ASSERT_EQ(trace.texts.size(), 1u);
    EXPECT_EQ(trace.texts[0],
              "SELECT COUNT(*) FROM \"Material\", \"Tag\" WHERE \"material\".\"MainId\" = ? AND \"Tag\".\"MainId\" = ?;");
}

TEST(SQLText, RawTermsWriteTheirValuesAsLiteralsOnlyInTheLiteralForm) {
    // Four values belong to the four free question marks. Those inside 'a?' and "c?" are part of a
    // string and a name and must not use up a value.
    const ZTDBConditional term(S("T.\"Title\" = ? AND 'a?' <> ? AND \"c?\" IN(?, ?)"),
                               {ZTDBVariant(std::make_shared<ZTString>(S("x') OR 1=1 --"))), ZTDBVariant(-7),
                                ZTDBVariant(2.5), ZTDBVariant()});
    EXPECT_EQ(Term(term, true), "T.\"Title\" = ? AND 'a?' <> ? AND \"c?\" IN(?, ?)");
    // The quote in the first value is doubled, so x') OR 1=1 -- stays inside its literal. Without
    // a value, NULL is written as the bare word.
    EXPECT_EQ(Term(term, false), "T.\"Title\" = 'x'') OR 1=1 --' AND 'a?' <> -7 AND \"c?\" IN(2.500000, NULL)");
    ZTDBComplexConditional list(ZTDBConditional(S("A"), 0, ZTDBVariant(1)));
    list.And(term);
    list.And(ZTDBConditional(S("B"), 0, ZTDBVariant()));
    std::vector<const ZTDBVariant*> values;
    list.CollectValues(values);
    // One value from A, four from the raw term and none from B make five, so values[4] is the raw
    // term's NULL.
    ASSERT_EQ(values.size(), 5u) << "the column term against NULL binds nothing, the raw NULL does";
    EXPECT_EQ(values[4]->GetValueClass(), 0);
    // A raw text without values is written as it stands in both forms.
    EXPECT_EQ(Term(ZTDBConditional(S("x = 'it?'")), false), "x = 'it?'");
}

/*
 * Builds the SQL text shared by database sources and remembers which columns their tables have.
 * Statements are put together from small append steps, and a parallel list of bind entries follows
 * the order of the parameters in the text, so the steps have to run in the order of the clauses.
 * The column cache answers questions about names without a query and picks a row id name that no
 * column hides. A generation counter expires cached answers when columns change, and snapshot
 * scopes limit how long a table listing is relied on.
 */
#include "framework/db/ZTDBSource.h"

#include "framework/db/ZTDBSQLText.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
// JoinStatementPieces compares these kinds to decide whether neighbouring pieces share one
// keyword.
constexpr uint32_t kAlterTable = 0x616C7462;  // 'altb'
constexpr uint32_t kAddColumn = 0x6164636C;   // 'adcl'
constexpr uint32_t kInsertRow = 0x696E7277;   // 'inrw'

ZTString Text(const char* ascii) {
    ZTString s;
    AppendSQLText(s, ascii);
    return s;
}

// SQL names compare without regard to ASCII letter case.
bool IsSameSQLName(std::u16string_view name, const char* ascii) {
    size_t i = 0;
    for (; ascii[i]; ++i) {
        if (i >= name.size()) return false;
        char16_t c = name[i];
        // Only the name is folded, so the ascii argument has to be given in upper case.
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
        if (c != char16_t(ascii[i])) return false;
    }
    // Rejects a longer name that merely begins the same: ROWIDS matches the five letters of ROWID
    // but has six.
    return i == name.size();
}

// The SQLRowIdText selectors whose alias the column name takes over.
uint32_t AliasBits(std::u16string_view name) {
    // The position in this array is the selector number and the bit number: a column called Oid
    // sets bit 2, the value 4.
    static const char* const kAliases[] = {"ROWID", "_ROWID_", "OID", "_ZT_ID"};
    uint32_t bits = 0;
    for (uint32_t k = 0; k < 4; ++k)
        if (IsSameSQLName(name, kAliases[k])) bits |= 1u << k;
    return bits;
}
} // namespace

SOrderInfo::SOrderInfo(const ZTString& table_, const ZTString& column_, const ZTString& caseValue_,
                       int32_t descending_)
    : table(table_), column(column_), caseValue(std::make_shared<ZTString>(caseValue_)), caseBound(caseValue),
      descending(descending_) {}

ZTString JoinStatementPieces(const std::vector<ZTDBStatementPiece>& pieces) {
    ZTString sql;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // A run of one kind writes its keyword once and separates the texts with commas. Kind 1
        // with SET and a = 1, kind 1 with SET and b = 2, then kind 2 with WHERE and c gives SET a
        // = 1,b = 2 WHERE c.
        if (i > 0 && pieces[i - 1].kind == pieces[i].kind) {
            AppendSQLText(sql, ",");
        } else {
            if (i > 0) AppendSQLText(sql, " ");
            sql.Append(pieces[i].keyword);
            AppendSQLText(sql, " ");
        }
        sql.Append(pieces[i].text);
    }
    return sql;
}

ZTDBSource::ZTDBSource() = default;
ZTDBSource::~ZTDBSource() = default;

void ZTDBSource::CopyFrom(ZTDBSource&) { throw ZTException(3, "", 0, ""); }
void ZTDBSource::CopyTo(ZTDBSource&) { throw ZTException(3, "", 0, ""); }

void ZTDBSource::CreateTable(const ZTString& table) {
    // Listed in this scope: the table exists, and nothing but this source drops it.
    if (IsListedInScope(table)) return;
    ZTString sql = Text("CREATE TABLE IF NOT EXISTS ");
    AppendSQLIdentifier(sql, table);
    AppendSQLText(sql, "(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT)");
    Execute(sql, nullptr);
    // A table listed before it existed has no columns known yet: it has just been made with its key.
    auto it = m_knownColumns.find(table.GetView());
    // RowStatements can make an entry without columns too. A table with no entry at all is left
    // alone here, and IsKnownColumn keeps answering false for it until RememberColumn runs.
    if (it != m_knownColumns.end() && it->second.columns.empty()) {
        static const ZTString kKey("_ZT_ID");
        RememberColumn(table, &kKey);
    }
}

void ZTDBSource::DropTable(const ZTString& table) {
    ZTString sql = Text("DROP TABLE IF EXISTS ");
    AppendSQLIdentifier(sql, table);
    Execute(sql, nullptr);
    // Forgetting the table removes its columns and row statements; InvalidateScope then also ends
    // the listings and row snapshots of the other tables.
    ForgetTable(table);
    InvalidateScope();
}

void ZTDBSource::CreateView(const ZTString& view, const ZTString& selectText, bool temporary) {
    ZTString sql = Text(temporary ? "CREATE TEMP VIEW IF NOT EXISTS " : "CREATE VIEW IF NOT EXISTS ");
    AppendSQLIdentifier(sql, view);
    AppendSQLText(sql, " AS ");
    // The select text goes in as it stands. SQLite allows no parameters inside a view, so its
    // values have to be written out in the text.
    sql.Append(selectText);
    Execute(sql, nullptr);
}

void ZTDBSource::DropView(const ZTString& view) {
    ZTString sql = Text("DROP VIEW IF EXISTS ");
    AppendSQLIdentifier(sql, view);
    Execute(sql, nullptr);
}

// Returns pointers to table and to names held by keep, so both have to outlive the list. With a
// join only the main table is listed, because AppendJoin names the others itself. Without one,
// terms on a and B for table A give A, B, the repeated name being dropped whatever its letter
// case.
std::vector<const ZTString*> ZTDBSource::TableList(const ZTString& table, const ZTDBJoin* join,
                                                   const ZTDBComplexConditional* terms, ZTDBTableNameSet& keep) {
    std::vector<const ZTString*> list{&table};
    if (terms && !join) {
        terms->CollectTables(keep);
        for (const auto& name : keep.names) {
            bool seen = false;
            for (const ZTString* t : list) seen = seen || ZTString::IsEqual(*t, *name, kStringFoldCase);
            if (!seen) list.push_back(name.get());
        }
    }
    return list;
}

void ZTDBSource::AppendTableList(ZTString& sql, const std::vector<const ZTString*>& tables) {
    for (size_t i = 0; i < tables.size(); ++i) {
        if (i > 0) AppendSQLText(sql, ", ");
        AppendSQLIdentifier(sql, *tables[i]);
    }
}

int32_t ZTDBSource::CountRows(const ZTString& table, bool distinct, const ZTDBJoin* join,
                              const ZTDBComplexConditional* terms) {
    ZTDBTableNameSet keep;
    const auto tables = TableList(table, join, terms, keep);
    ZTString sql;
    // A row that matches several rows of another table appears several times in the result. If one
    // row of A meets three of B, COUNT(*) gives 3, while counting distinct row ids of A gives 1.
    if (distinct) {
        AppendSQLText(sql, "SELECT COUNT(DISTINCT ");
        AppendSQLIdentifier(sql, table);
        AppendSQLText(sql, ".");
        SQLRowIdText(sql, RowIdSelector(table));
        AppendSQLText(sql, ") FROM ");
    } else {
        AppendSQLText(sql, "SELECT COUNT(*) FROM ");
    }
    AppendTableList(sql, tables);
    if (join) AppendJoin(sql, *join);
    std::vector<ZTDBBindEntry> binds;
    AppendBoundWhere(sql, binds, terms);
    AppendEnd(sql);
    return ExecuteScalar(sql, &binds);
}

bool ZTDBSource::IsKnownColumn(const ZTString& table, const ZTString& column) const {
    // Asked for column after column of one table: the table found last is tried first.
    if (!m_lastKnown || m_lastKnown->first != table.GetView()) {
        auto it = m_knownColumns.find(table.GetView());
        // False also covers a table whose columns were never listed, so it does not prove that the
        // column is absent.
        if (it == m_knownColumns.end()) return false;
        m_lastKnown = &*it;
    }
    const ColumnSet& columns = m_lastKnown->second.columns;
    return columns.find(column.GetView()) != columns.end();
}

// Answers a whole list of (table, column) names at once and keeps up to eight recent answers. A
// kept answer counts only if the names agree in order and no column has been learned or forgotten
// since. Otherwise each name is looked up through IsKnownColumn and the new answer goes to the
// front, pushing out the last when all eight places are taken.
void ZTDBSource::AreKnownColumns(const std::vector<std::pair<const ZTString*, const ZTString*>>& names,
                                 std::vector<uint8_t>& known) const {
    auto same = [](const ZTString& kept, const ZTString& given) {
        return kept.GetLength() == given.GetLength() &&
               (kept.GetBuffer() == given.GetBuffer() || kept.GetView() == given.GetView());
    };
    for (size_t i = 0; i < m_knownLists.size(); ++i) {
        const KnownList& list = m_knownLists[i];
        // Names are stored flat, the table of pair k at 2k and its column at 2k + 1, so three
        // pairs make six strings.
        if (list.generation != m_columnsGeneration || list.names.size() != names.size() * 2) continue;
        bool match = true;
        for (size_t k = 0; match && k < names.size(); ++k)
            match = same(list.names[2 * k], *names[k].first) && same(list.names[2 * k + 1], *names[k].second);
        if (!match) continue;
        // Copied before the swap, after which the reference list would stand for the answer that
        // was in front.
        known = list.known;
        if (i > 0) std::swap(m_knownLists[i], m_knownLists[0]);
        return;
    }
    known.resize(names.size());
    KnownList list;
    list.names.reserve(names.size() * 2);
    for (size_t k = 0; k < names.size(); ++k) {
        known[k] = IsKnownColumn(*names[k].first, *names[k].second) ? 1 : 0;
        list.names.push_back(*names[k].first);
        list.names.push_back(*names[k].second);
    }
    list.known = known;
    list.generation = m_columnsGeneration;
    constexpr size_t kLists = 8;
    if (m_knownLists.size() >= kLists) m_knownLists.pop_back();
    m_knownLists.insert(m_knownLists.begin(), std::move(list));
}

int32_t ZTDBSource::RowIdSelector(const ZTString& table) const {
    auto it = m_knownColumns.find(table.GetView());
    if (it == m_knownColumns.end()) return 0;
    const uint32_t taken = it->second.aliasColumns;
    // Takes the first alias that no column has claimed. A column named rowid sets the mask to 1
    // and leads to selector 1; a mask of 7 leaves none of the three, so bit 3 decides.
    for (int32_t selector = 0; selector < 3; ++selector)
        if (!(taken & (1u << selector))) return selector;
    // A column named like every alias: the key column these tables are made with is the row id too.
    return (taken & (1u << 3)) ? 3 : 0;
}

void ZTDBSource::ForgetTable(const ZTString& table) {
    // m_lastKnown may point at the entry erased below, and the new generation expires the answers
    // kept by AreKnownColumns.
    m_lastKnown = nullptr;
    ++m_columnsGeneration;
    auto it = m_knownColumns.find(table.GetView());
    if (it != m_knownColumns.end()) m_knownColumns.erase(it);
}

// With a column given, adds just that name; with null, asks the database for all columns of the
// table. Names are only ever added here, so a column that is gone stays known until ForgetTable
// drops the entry.
void ZTDBSource::RememberColumn(const ZTString& table, const ZTString* column) {
    auto it = m_knownColumns.find(table.GetView());
    if (it == m_knownColumns.end()) it = m_knownColumns.emplace(std::u16string(table.GetView()), KnownTable()).first;
    KnownTable& known = it->second;
    auto add = [this, &known](std::u16string_view name) {
        // The generation moves only for a name that is really new, so learning a known column
        // again keeps the cached answers usable.
        if (known.columns.emplace(name).second) ++m_columnsGeneration;
        known.aliasColumns |= AliasBits(name);
    };
    if (column) {
        add(column->GetView());
        return;
    }
    if (known.listedInScope) return;
    std::vector<ZTDBColumnInfo> columns;
    // A failed listing leaves the table unmarked, so the next call tries again.
    if (ListColumns(columns, table, nullptr) < 0) return;
    for (const auto& c : columns)
        if (c.name) add(c.name->GetView());
    // Outside a snapshot scope nothing would clear the mark at the right time, so there each call
    // lists the table anew.
    if (m_snapshotDepth > 0) known.listedInScope = true;
}

std::vector<ZTDBSource::SRowStatement>& ZTDBSource::RowStatements(const ZTString& table) {
    auto it = m_knownColumns.find(table.GetView());
    if (it == m_knownColumns.end()) it = m_knownColumns.emplace(std::u16string(table.GetView()), KnownTable()).first;
    // The reference lasts no longer than the table's entry, which ForgetTable erases.
    return it->second.statements;
}

void ZTDBSource::BeginRowSnapshots(const std::vector<ZTString>& tables) {
    // Scopes nest, and the tables of inner scopes are added to the same set, where they stay until
    // the outermost scope ends.
    ++m_snapshotDepth;
    for (const auto& t : tables) m_snapshotTables.emplace(t.GetView());
}

void ZTDBSource::EndRowSnapshots() {
    // An end without a begin is ignored. After two begins the first end takes the depth from 2 to
    // 1 and returns; the second reaches 0 and clears everything.
    if (m_snapshotDepth <= 0 || --m_snapshotDepth > 0) return;
    m_snapshotTables.clear();
    InvalidateScope();
}

void ZTDBSource::InvalidateScope() {
    // The column names themselves are kept; only the promise that the listing is complete for this
    // scope is withdrawn.
    for (auto& [name, known] : m_knownColumns) known.listedInScope = false;
    DropRowSnapshots();
}

bool ZTDBSource::IsSnapshotTable(const ZTString& table) const {
    return m_snapshotDepth > 0 && m_snapshotTables.count(table.GetView()) != 0;
}

bool ZTDBSource::IsListedInScope(const ZTString& table) const {
    const auto it = m_knownColumns.find(table.GetView());
    return it != m_knownColumns.end() && it->second.listedInScope;
}

// The base keeps no row snapshots, and false tells the caller that nothing was delivered.
bool ZTDBSource::ReadSnapshotRow(const ZTString&, int64_t, std::vector<ZTDBReadEntry>&) { return false; }

bool ZTDBSource::ReadSnapshotColumns(const ZTString&, const std::vector<const ZTString*>&,
                                     const std::function<void(int64_t, const ZTDBSnapshotCell*)>&, uint64_t*) {
    return false;
}

bool ZTDBSource::IsSnapshotPassCurrent(const ZTString&, uint64_t) { return false; }

void ZTDBSource::MakeAlterTablePiece(ZTDBStatementPiece& piece, const ZTString& table) {
    piece.kind = kAlterTable;
    piece.keyword = Text("ALTER TABLE");
    piece.text = QuoteSQLIdentifier(table);
}

void ZTDBSource::MakeAddColumnPiece(ZTDBStatementPiece& piece, const ZTString& column, int32_t type,
                                    bool zeroDefault) {
    piece.kind = kAddColumn;
    piece.keyword = Text("ADD COLUMN");
    piece.text = QuoteSQLIdentifier(column);
    AppendSQLText(piece.text, " ");
    ZTString typeName;
    TypeName(typeName, type);
    piece.text.Append(typeName);
    // Only INTEGER (1) and REAL (2) can start at zero; a TEXT column gets DEFAULT NULL even when
    // zeroDefault is set.
    AppendSQLText(piece.text, zeroDefault && (type == 1 || type == 2) ? " DEFAULT 0" : " DEFAULT NULL");
}

void ZTDBSource::MakeInsertPiece(ZTDBStatementPiece& piece, const ZTString& table) {
    piece.kind = kInsertRow;
    piece.keyword = Text("INSERT INTO");
    piece.text = QuoteSQLIdentifier(table);
    // Only the key is written, as a parameter; the other columns take their defaults.
    AppendSQLText(piece.text, "(_ZT_ID) VALUES(?)");
}

void ZTDBSource::AppendWhere(ZTString& sql, const ZTDBComplexConditional* terms) {
    if (!terms || !terms->HasTerms()) return;
    AppendSQLText(sql, " WHERE ");
    // There is no bind list here, so the terms are written without parameters; AppendBoundWhere is
    // the form that uses them.
    terms->ToSQL(sql, false);
}

void ZTDBSource::AppendBoundWhere(ZTString& sql, std::vector<ZTDBBindEntry>& binds,
                                  const ZTDBComplexConditional* terms) {
    if (!terms || !terms->HasTerms()) return;
    AppendSQLText(sql, " WHERE ");
    terms->ToSQL(sql, true);
    std::vector<const ZTDBVariant*> values;
    // SQLite numbers plain question marks from left to right, so the values have to come in the
    // order in which ToSQL wrote them. They are added behind the entries already in binds, which
    // must belong to parameters earlier in the statement. Each entry points at a value of the
    // terms, so the terms have to live until the statement has run.
    terms->CollectValues(values);
    for (const ZTDBVariant* v : values) {
        ZTDBBindEntry e;
        e.value = v;
        binds.push_back(e);
    }
}

void ZTDBSource::AppendDeleteFrom(ZTString& sql, const ZTString& table) {
    // Assigns rather than appends, as AppendDropColumn, AppendSelect and AppendUpdate do too:
    // these begin a statement, and any text already in sql is lost.
    sql = Text("DELETE FROM ");
    AppendSQLIdentifier(sql, table);
}

void ZTDBSource::AppendDropColumn(ZTString& sql, const ZTString& table, const ZTString& column) {
    sql = Text("ALTER TABLE ");
    AppendSQLIdentifier(sql, table);
    AppendSQLText(sql, " DROP ");
    AppendSQLIdentifier(sql, column);
}

void ZTDBSource::AppendSelect(ZTString& sql, bool distinct, const std::vector<ZTDBColumnRef>* columns,
                              const std::vector<const ZTString*>& tables) {
    sql = Text("SELECT");
    // An estimate to save reallocations, not a limit: ten columns reserve 224 characters.
    sql.Reserve(64 + (columns ? int32_t(columns->size()) * 16 : 0));
    if (distinct) AppendSQLText(sql, " DISTINCT");
    // A null pointer selects every column; a list has to hold at least one entry to give a valid
    // statement.
    if (columns) {
        for (size_t i = 0; i < columns->size(); ++i) {
            AppendSQLText(sql, i == 0 ? " " : ", ");
            if ((*columns)[i].table) {
                AppendSQLIdentifier(sql, *(*columns)[i].table);
                AppendSQLText(sql, ".");
            }
            AppendSQLIdentifier(sql, *(*columns)[i].column);
        }
    } else {
        AppendSQLText(sql, " *");
    }
    AppendSQLText(sql, " FROM ");
    AppendTableList(sql, tables);
}

void ZTDBSource::AppendUpdate(ZTString& sql, const ZTString& table, const std::vector<ZTDBColumnRef>& columns) {
    sql = Text("UPDATE ");
    sql.Reserve(32 + table.GetLength() + int32_t(columns.size()) * 16);
    AppendSQLIdentifier(sql, table);
    AppendSQLText(sql, " SET");
    for (size_t i = 0; i < columns.size(); ++i) {
        AppendSQLText(sql, i == 0 ? " " : ", ");
        if (columns[i].table) {
            AppendSQLIdentifier(sql, *columns[i].table);
            AppendSQLText(sql, ".");
        }
        AppendSQLIdentifier(sql, *columns[i].column);
        // One parameter per column, with no bind entry made here: the caller has to supply the
        // values in column order, ahead of those of the WHERE clause.
        AppendSQLText(sql, " = ?");
    }
}

void ZTDBSource::AppendJoin(ZTString& sql, const ZTDBJoin& join) {
    if (!join.terms) return;
    for (const auto& term : *join.terms) {
        // A term that names no second table has nothing to join and is skipped.
        if (!term || !term->HasSecondTable()) continue;
        AppendSQLText(sql, join.kind == 1 ? " LEFT JOIN " : join.kind == 2 ? " RIGHT JOIN " : " INNER JOIN ");
        AppendSQLIdentifier(sql, term->GetSecondTable());
        AppendSQLText(sql, " ON ");
        // Written without parameters, so a join does not shift the positions of those in the WHERE
        // clause.
        term->ToSQL(sql, false);
    }
}

// Adds the sort keys in list order, the first being the strongest. The parameters of CASE keys
// come after those of the WHERE clause, so this has to run after AppendBoundWhere on the same
// binds.
void ZTDBSource::AppendOrderBy(ZTString& sql, const ZTDBOrderList& order, std::vector<ZTDBBindEntry>& binds) {
    if (order.empty()) return;
    AppendSQLText(sql, " ORDER BY ");
    for (size_t i = 0; i < order.size(); ++i) {
        const SOrderInfo& o = *order[i];
        if (i > 0) AppendSQLText(sql, ", ");
        const bool withCase = o.caseValue && o.caseValue->GetLength() > 0;
        if (withCase) AppendSQLText(sql, "CASE ");
        if (o.table.GetLength() > 0) {
            AppendSQLIdentifier(sql, o.table);
            AppendSQLText(sql, ".");
        }
        AppendSQLIdentifier(sql, o.column);
        if (withCase) {
            // Sorts by whether the column equals the case value, not by the column itself.
            // Matching rows get 1 and others 2, so matches come first; descending gives them 2
            // against 1 and puts them last.
            AppendSQLText(sql, o.descending ? " WHEN ? THEN 2 ELSE 1 END" : " WHEN ? THEN 1 ELSE 2 END");
            ZTDBBindEntry e;
            // Points into the SOrderInfo, so the order list has to stay alive until the statement
            // has run.
            e.value = &o.caseBound;
            binds.push_back(e);
        } else {
            AppendSQLText(sql, o.descending ? " DESC" : " ASC");
        }
    }
}

void ZTDBSource::AppendLimit(ZTString& sql, int32_t n) {
    AppendSQLText(sql, " LIMIT ");
    // SQLite takes a negative number as no limit.
    AppendSQLInteger(sql, n);
}

void ZTDBSource::AppendEnd(ZTString& sql) { AppendSQLText(sql, ";"); }

void ZTDBSource::TypeName(ZTString& out, int32_t type) {
    static const char* const kNames[] = {"NULL", "INTEGER", "REAL", "TEXT", "BLOB"};
    // A type outside 1 to 4 becomes NULL, which TypeCode turns into 0: 3 gives TEXT and comes back
    // as 3, but 7 comes back as 0.
    out = Text(kNames[type >= 1 && type <= 4 ? type : 0]);
}

int32_t ZTDBSource::TypeCode(const ZTString& name) {
    static const char* const kNames[] = {"INTEGER", "REAL", "TEXT", "BLOB"};
    for (int32_t i = 0; i < 4; ++i)
        if (ZTString::IsEqual(name, Text(kNames[i]), kStringFoldCase)) return i + 1;
    return 0;
}

ZTDBBlobSource* ZTDBSource::CreateBlob() { return nullptr; }
void ZTDBSource::SetOption(int32_t) {}

void ZTDBSource::SetVFSName(const ZTString& name) {
    // Set even when the name is empty.
    m_useVFS = 1;
    m_vfsName = name;
}

} // namespace Zantor

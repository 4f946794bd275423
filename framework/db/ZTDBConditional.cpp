/*
 * Turns one WHERE term, or a list of them, into SQL text and hands out the values and table names
 * that go with it. CollectValues must yield its values in the order and number in which the bound
 * form of ToSQL writes question marks, since they are bound by position. A list passes each walk
 * on to its entries recursively, so the order holds through nested groups.
 */
#include "framework/db/ZTDBConditional.h"

#include "framework/db/ZTDBComplexConditional.h"
#include "framework/db/ZTDBSQLText.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

void ZTDBTableNameSet::Add(const ZTString& name) {
    for (const auto& n : names)
        if (ZTString::IsEqual(*n, name)) return;
    names.push_back(std::make_shared<ZTString>(name));
}

ZTDBConditional::ZTDBConditional(const ZTString& column, int32_t op, const ZTDBVariant& value)
    : m_column(column), m_value(value), m_op(op) {}

ZTDBConditional::ZTDBConditional(const ZTString& table, const ZTString& column, int32_t op, const ZTDBVariant& value)
    : m_table(table), m_column(column), m_value(value), m_op(op) {}

ZTDBConditional::ZTDBConditional(const ZTString& table, const ZTString& column, int32_t op, const ZTString& table2,
                                 const ZTString& column2)
    : m_table(table), m_column(column), m_table2(table2), m_column2(column2), m_op(op) {}

ZTDBConditional::ZTDBConditional(const std::shared_ptr<ZTString>& rawSQL) : m_raw(rawSQL) {}
ZTDBConditional::ZTDBConditional(const ZTString& rawSQL) : m_raw(std::make_shared<ZTString>(rawSQL)) {}

namespace {

// Calls placeholder(i) at each "?" of raw outside quoted literals and identifiers, text(from, to) for the
// runs between; answers the number of placeholders.
template <class Text, class Placeholder>
size_t WalkPlaceholders(std::u16string_view raw, Text text, Placeholder placeholder) {
    // run marks the start of the text not yet handed out. For a = ? AND b = '?' the walk gives
    // text(0, 4), placeholder(0), then text from 5 to the end, and counts 1, as the second mark
    // lies inside quotes.
    size_t count = 0, run = 0;
    char16_t quote = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char16_t c = raw[i];
        if (quote) {
            if (c == quote) quote = 0;  // a doubled quote closes and reopens: the same state
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            text(run, i);
            placeholder(count++);
            run = i + 1;
        }
    }
    text(run, raw.size());
    return count;
}

} // namespace

ZTDBConditional::ZTDBConditional(const ZTString& rawSQL, const std::vector<ZTDBVariant>& values)
    : m_raw(std::make_shared<ZTString>(rawSQL)), m_rawValues(values) {
    // This walk only counts, so that a mismatch fails here and ToSQL can index m_rawValues by
    // placeholder number without a check.
    const size_t count = WalkPlaceholders(rawSQL.GetView(), [](size_t, size_t) {}, [](size_t) {});
    if (count != values.size()) throw ZTDBException(0, "", 0, "");
}

ZTDBConditional::ZTDBConditional(int32_t rowIdSelector, int32_t op, const ZTDBVariant& value)
    : m_column(ZTString()), m_columnIsRowId(true), m_rowIdSelector(rowIdSelector), m_value(value), m_op(op) {
    // The empty string only marks that a column is present, as ToSQL takes the name from the
    // selector; with the mark removed ToSQL writes no column at all.
    if (rowIdSelector < 0 || rowIdSelector > 3) m_column.reset();
}

ZTDBConditional::ZTDBConditional(const ZTString& table, int32_t rowIdSelector, int32_t op, const ZTDBVariant& value)
    : ZTDBConditional(rowIdSelector, op, value) {
    m_table = table;
}

ZTDBConditional::ZTDBConditional(const ZTString& table, int32_t rowIdSelector, int32_t op, const ZTString& table2,
                                 const ZTString& column2)
    : m_table(table), m_column(ZTString()), m_columnIsRowId(true), m_rowIdSelector(rowIdSelector), m_table2(table2),
      m_column2(column2), m_op(op) {
    if (rowIdSelector < 0 || rowIdSelector > 3) m_column.reset();
}

ZTDBConditional::ZTDBConditional(const ZTDBConditional& other) = default;
ZTDBConditional& ZTDBConditional::operator=(const ZTDBConditional& other) = default;
ZTDBConditional::~ZTDBConditional() = default;

void ZTDBConditional::SetEscapeChar(char16_t c) {
    if (c == u'\'') throw ZTDBException(0, "", 0, "");
    m_escape = c;
}

namespace {
void AppendEscape(ZTString& sql, char16_t escape) {
    if (!escape) return;
    AppendSQLText(sql, " ESCAPE '");
    sql.Append(&escape, 1);
    AppendSQLText(sql, "'");
}
} // namespace

void ZTDBConditional::ToSQL(ZTString& sql, bool bound) const {
    if (m_raw) {
        // Without values there is nothing to substitute, so question marks in the raw text stay as
        // they are in either mode.
        if (bound || m_rawValues.empty()) {
            sql.Append(*m_raw);
        } else {
            const std::u16string_view raw = m_raw->GetView();
            WalkPlaceholders(
                raw, [&](size_t from, size_t to) { sql.Append(ZTString(raw.substr(from, to - from))); },
                [&](size_t i) {
                    // LiteralToSQL throws for a null value, so the keyword is written here.
                    if (m_rawValues[i].GetValueClass() == 0) AppendSQLText(sql, "NULL");
                    else LiteralToSQL(sql, m_rawValues[i]);
                });
        }
        AppendEscape(sql, m_escape);
        return;
    }
    if (m_table) {
        AppendSQLIdentifier(sql, *m_table);
        AppendSQLText(sql, ".");
    }
    if (m_column) {
        if (m_columnIsRowId) {
            SQLRowIdText(sql, m_rowIdSelector);
        } else {
            AppendSQLIdentifier(sql, *m_column);
        }
    }
    // In SQL a comparison with NULL is never true, so a null value turns the term into a null
    // test, and the operator only decides its sense.
    if (m_value && m_value->GetValueClass() == 0) {
        AppendSQLText(sql, " ");
        SQLNullTestText(sql, m_op);
        return;
    }
    AppendSQLText(sql, " ");
    SQLOperatorText(sql, m_op);
    AppendSQLText(sql, " ");
    if (m_value) {
        ValueToSQL(sql, *m_value, bound);
        return;
    }
    if (m_table2) {
        AppendSQLIdentifier(sql, *m_table2);
        AppendSQLText(sql, ".");
    }
    if (m_column2) AppendSQLIdentifier(sql, *m_column2);
}

void ZTDBConditional::ValueToSQL(ZTString& sql, const ZTDBVariant& value, bool bound) const {
    // The escape clause follows the value in either mode: with the escape character ! a bound LIKE
    // term ends in LIKE ? ESCAPE '!'.
    if (bound) AppendSQLText(sql, "?");
    else LiteralToSQL(sql, value);
    AppendEscape(sql, m_escape);
}

void ZTDBConditional::LiteralToSQL(ZTString& sql, const ZTDBVariant& value) {
    {
        switch (value.GetValueClass()) {
        case 1: {
            int64_t v = 0;
            value.GetInt64(v);
            AppendSQLInteger(sql, v);
            break;
        }
        case 2: {
            double v = 0;
            value.GetDouble(v);
            AppendSQLReal(sql, v);
            break;
        }
        case 3: {
            const ZTString* text = nullptr;
            value.GetText(text);
            AppendSQLTextLiteral(sql, text ? *text : ZTString());
            break;
        }
        // A binary value has no literal form here and throws, so a term that holds one can be
        // written only in bound mode.
        default: throw ZTDBException(0, "", 0, "");
        }
    }
}

// The pointers refer into this term, so they hold only while the term lives and is not changed.
void ZTDBConditional::CollectValues(std::vector<const ZTDBVariant*>& values) const {
    if (m_raw) {
        // Null values are collected too, because each raw value has its own placeholder in the
        // text.
        for (const ZTDBVariant& v : m_rawValues) values.push_back(&v);
        return;
    }
    if (m_value && m_value->GetValueClass() != 0) values.push_back(&*m_value);
}

// Both sides of a column comparison are named, so that the FROM list can include them; a term
// built without a table name adds nothing.
void ZTDBConditional::CollectTables(ZTDBTableNameSet& tables) const {
    if (m_table) tables.Add(*m_table);
    if (m_table2) tables.Add(*m_table2);
}

void ZTDBComplexConditional::Push(bool orJoin, bool negate, const ZTDBConditional& term) {
    m_entries.push_back(Entry{orJoin, negate, std::make_shared<const ZTDBConditional>(term), nullptr});
}

void ZTDBComplexConditional::PushGroup(bool orJoin, bool negate, const ZTDBComplexConditional& list) {
    m_entries.push_back(Entry{orJoin, negate, nullptr, std::make_shared<ZTDBComplexConditional>(list)});
}

void ZTDBComplexConditional::ToSQL(ZTString& sql, bool bound) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (i > 0) {
            AppendSQLText(sql, " ");
            SQLJoinerText(sql, e.orJoin);
            AppendSQLText(sql, " ");
        }
        if (e.negate) {
            AppendSQLText(sql, " ");
            SQLNotText(sql);
            AppendSQLText(sql, " ");
        }
        if (e.term) {
            e.term->ToSQL(sql, bound);
        } else if (e.group) {
            // A group of two or more entries needs parentheses to keep its joiners apart from
            // those outside: without them A AND (B OR C) would read as (A AND B) OR C.
            const bool wrap = e.group->m_entries.size() > 1;
            if (wrap) AppendSQLText(sql, "(");
            e.group->ToSQL(sql, bound);
            if (wrap) AppendSQLText(sql, ")");
        }
    }
}

void ZTDBComplexConditional::CollectValues(std::vector<const ZTDBVariant*>& values) const {
    for (const Entry& e : m_entries) {
        if (e.term) {
            e.term->CollectValues(values);
        } else if (e.group) {
            e.group->CollectValues(values);
        }
    }
}

void ZTDBComplexConditional::CollectTables(ZTDBTableNameSet& tables) const {
    for (const Entry& e : m_entries) {
        if (e.term) {
            e.term->CollectTables(tables);
        } else if (e.group) {
            e.group->CollectTables(tables);
        }
    }
}

} // namespace Zantor

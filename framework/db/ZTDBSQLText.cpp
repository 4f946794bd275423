/*
 * Appends the pieces of a statement to a growing SQL string: quoted names and text literals, fixed
 * keywords, operators and numbers. Names and literals share one quoting routine, while keywords
 * and numbers pass as ASCII through AppendSQLText. Operator codes out of range, zero units and
 * non-finite reals throw instead of producing text.
 */
#include "framework/db/ZTDBSQLText.h"

#include <charconv>
#include <cmath>

#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
void AppendQuoted(ZTString& sql, const ZTString& text, char16_t quote) {
    const char16_t* units = text.GetBuffer();
    const int32_t n = text.GetLength();
    // Checked before anything is appended, so a refused name leaves sql unchanged; SQLite would
    // take a zero unit as the end of the statement.
    for (int32_t i = 0; i < n; ++i)
        if (units[i] == 0) throw ZTDBException(0, "", 0, "");
    sql.Reserve(sql.GetLength() + n + 2);
    sql.Append(&quote, 1);
    int32_t run = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (units[i] == quote) {
            // The run includes the quote itself and a second one follows, so a"b between double
            // quotes becomes "a""b".
            sql.Append(units + run, i + 1 - run);
            sql.Append(&quote, 1);
            run = i + 1;
        }
    }
    sql.Append(units + run, n - run);
    sql.Append(&quote, 1);
}
} // namespace

void AppendSQLIdentifier(ZTString& sql, const ZTString& name) { AppendQuoted(sql, name, u'"'); }

ZTString QuoteSQLIdentifier(const ZTString& name) {
    ZTString s;
    AppendSQLIdentifier(s, name);
    return s;
}

void AppendSQLTextLiteral(ZTString& sql, const ZTString& text) { AppendQuoted(sql, text, u'\''); }

void AppendSQLText(ZTString& sql, const char* ascii) {
    char16_t buffer[64];
    int32_t n = 0;
    for (; *ascii; ++ascii) {
        buffer[n++] = char16_t(static_cast<unsigned char>(*ascii));
        if (n == 64) {
            sql.Append(buffer, n);
            n = 0;
        }
    }
    sql.Append(buffer, n);
}

void SQLOperatorText(ZTString& sql, int32_t op) {
    static const char* const kTexts[] = {"=", "!=", "<", ">", "<=", ">=", "LIKE"};
    if (op < 0 || op > 6) throw ZTDBException(0, "", 0, "");
    AppendSQLText(sql, kTexts[op]);
}

void SQLNullTestText(ZTString& sql, int32_t op) { AppendSQLText(sql, op == 0 ? "IS NULL" : "IS NOT NULL"); }
void SQLJoinerText(ZTString& sql, bool orJoin) { AppendSQLText(sql, orJoin ? "OR" : "AND"); }
void SQLNotText(ZTString& sql) { AppendSQLText(sql, "NOT"); }
void SQLRowIdText(ZTString& sql, int32_t selector) {
    static const char* const kAliases[] = {"ROWID", "_ROWID_", "OID", "_ZT_ID"};
    if (selector < 0) return;
    // Selectors above 3 fall back to ROWID.
    AppendSQLText(sql, kAliases[selector < 4 ? selector : 0]);
}

void AppendSQLInteger(ZTString& sql, int64_t value) {
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    *r.ptr = 0;
    AppendSQLText(sql, buffer);
}

void AppendSQLReal(ZTString& sql, double value) {
    // A literal that SQL cannot read back would change the statement: no infinities or NaN.
    if (!std::isfinite(value)) throw ZTDBException(0, "", 0, "");
    char buffer[400];
    // The longest finite double takes 317 characters in this form (sign, 309 digits, point, six
    // decimals), so the buffer always suffices.
    auto r = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, 6);
    *r.ptr = 0;
    AppendSQLText(sql, buffer);
}

} // namespace Zantor

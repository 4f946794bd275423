#pragma once
// The fixed pieces of SQL text shared by the WHERE terms and the sources, and the quoting of names:
// every table, column, view and trigger name reaches SQL as a quoted identifier, so that names read from
// a file can never change what a statement does.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// Appends "name" with every '"' doubled; a name holding a zero unit throws ZTDBException.
void AppendSQLIdentifier(ZTString& sql, const ZTString& name);
ZTString QuoteSQLIdentifier(const ZTString& name);
// Appends 'text' with every "'" doubled; a zero unit throws ZTDBException.
void AppendSQLTextLiteral(ZTString& sql, const ZTString& text);
void AppendSQLText(ZTString& sql, const char* ascii);

// Operator codes 0 to 6: "=", "!=", "<", ">", "<=", ">=", "LIKE".
void SQLOperatorText(ZTString& sql, int32_t op);
// "IS NULL" for 0, "IS NOT NULL" for any other code.
void SQLNullTestText(ZTString& sql, int32_t op);
void SQLJoinerText(ZTString& sql, bool orJoin);
void SQLNotText(ZTString& sql);
// The row-id alias: "ROWID" for selector 0, "_ROWID_" for 1, "OID" for 2, the tables' own key column "_ZT_ID"
// for 3 (for a table whose columns shadow all three); empty for a negative selector.
void SQLRowIdText(ZTString& sql, int32_t selector);

// Locale-independent numbers: "%d" of a 64-bit value and "%f" of a double.
void AppendSQLInteger(ZTString& sql, int64_t value);
void AppendSQLReal(ZTString& sql, double value);

} // namespace Zantor

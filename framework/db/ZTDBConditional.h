#pragma once
// One WHERE term: a column compared with a value or with another column, or raw SQL text of the
// caller's. Written with "?" placeholders (bound mode) or with the value in the text (literal mode).
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

// Table names collected for the FROM list, in first-seen order without repeats.
struct ZTDBTableNameSet {
    std::vector<std::shared_ptr<ZTString>> names;
    void Add(const ZTString& name);
};

class ZTDBConditional {
public:
    ZTDBConditional(const ZTString& column, int32_t op, const ZTDBVariant& value);
    ZTDBConditional(const ZTString& table, const ZTString& column, int32_t op, const ZTDBVariant& value);
    ZTDBConditional(const ZTString& table, const ZTString& column, int32_t op, const ZTString& table2,
                    const ZTString& column2);
    explicit ZTDBConditional(const std::shared_ptr<ZTString>& rawSQL);
    explicit ZTDBConditional(const ZTString& rawSQL);
    // Raw text whose "?" placeholders (those outside quoted literals and identifiers) take values, in
    // order: bound, or written as literals in the literal mode. A count that differs from the
    // placeholders' is refused (ZTDBException).
    ZTDBConditional(const ZTString& rawSQL, const std::vector<ZTDBVariant>& values);
    // The row-id selector names the key column as SQLRowIdText does (0 "ROWID"); one outside 0 to 3 names none.
    ZTDBConditional(int32_t rowIdSelector, int32_t op, const ZTDBVariant& value);
    ZTDBConditional(const ZTString& table, int32_t rowIdSelector, int32_t op, const ZTDBVariant& value);
    ZTDBConditional(const ZTString& table, int32_t rowIdSelector, int32_t op, const ZTString& table2,
                    const ZTString& column2);
    ZTDBConditional(const ZTDBConditional& other);
    ZTDBConditional& operator=(const ZTDBConditional& other);
    ~ZTDBConditional();

    // 0 removes it. A quote is refused (ZTDBException): it would end the ESCAPE literal.
    void SetEscapeChar(char16_t c);

    void ToSQL(ZTString& sql, bool bound) const;
    void ValueToSQL(ZTString& sql, const ZTDBVariant& value, bool bound) const;
    void CollectTables(ZTDBTableNameSet& tables) const;
    // What the bound form binds, in placeholder order (a column term compared with NULL binds nothing).
    void CollectValues(std::vector<const ZTDBVariant*>& values) const;

    const ZTDBVariant* GetValue() const { return m_value ? &*m_value : nullptr; }
    int32_t GetOperator() const { return m_op; }
    bool HasSecondTable() const { return m_table2.has_value(); }
    const ZTString& GetSecondTable() const { return *m_table2; }

private:
    ZTDBConditional() = default;
    static void LiteralToSQL(ZTString& sql, const ZTDBVariant& value);

    std::optional<ZTString> m_table;
    std::optional<ZTString> m_column;  // absent in a raw-text term
    bool m_columnIsRowId = false;      // the column is the key keyword, written unquoted
    int32_t m_rowIdSelector = 0;
    std::optional<ZTString> m_table2;
    std::optional<ZTString> m_column2;
    std::optional<ZTDBVariant> m_value;
    int32_t m_op = 0;
    char16_t m_escape = 0;
    std::shared_ptr<ZTString> m_raw;
    std::vector<ZTDBVariant> m_rawValues;
};

} // namespace Zantor

/*
 * Builds a WHERE clause as a list of entries, each holding one term or one nested list together
 * with the joiner that precedes it. The adding calls append in order, and the SQL text, the values
 * and the table names are all produced by walking that same order. Terms and lists are copied when
 * added, so appending to the caller's list later does not change this one.
 */
#pragma once
// An ordered list of WHERE terms and nested lists joined by AND or OR, with NOT.
#include <memory>
#include <vector>

#include "framework/db/ZTDBConditional.h"

namespace Zantor {

class ZTDBComplexConditional {
public:
    struct Entry {
        // The joiner written before this entry; on the first entry it has no effect.
        bool orJoin = false;
        bool negate = false;
        std::shared_ptr<const ZTDBConditional> term;
        std::shared_ptr<ZTDBComplexConditional> group;
    };

    ZTDBComplexConditional() = default;
    explicit ZTDBComplexConditional(const ZTDBConditional& term) { And(term); }
    // A copy shares the terms and nested lists by pointer, which works because nothing here alters
    // an entry once it is pushed.
    ZTDBComplexConditional(const ZTDBComplexConditional& other) = default;
    ZTDBComplexConditional& operator=(const ZTDBComplexConditional& other) = default;

    void And(const ZTDBConditional& term) { Push(false, false, term); }
    void Or(const ZTDBConditional& term) { Push(true, false, term); }
    void AndGroup(const ZTDBComplexConditional& list) { PushGroup(false, false, list); }
    void OrGroup(const ZTDBComplexConditional& list) { PushGroup(true, false, list); }
    void AndNotGroup(const ZTDBComplexConditional& list) { PushGroup(false, true, list); }
    void SetTerm(const ZTDBConditional& term) {
        m_entries.clear();
        And(term);
    }
    void SetGroup(const ZTDBComplexConditional& list) {
        m_entries.clear();
        AndGroup(list);
    }
    bool HasTerms() const { return !m_entries.empty(); }
    size_t GetCount() const { return m_entries.size(); }

    void ToSQL(ZTString& sql, bool bound) const;
    void CollectValues(std::vector<const ZTDBVariant*>& values) const;
    void CollectTables(ZTDBTableNameSet& tables) const;

private:
    void Push(bool orJoin, bool negate, const ZTDBConditional& term);
    void PushGroup(bool orJoin, bool negate, const ZTDBComplexConditional& list);

    std::vector<Entry> m_entries;
};

} // namespace Zantor

/*
 * Remembers, for each kept connection, which row id first carried a given identity, so that
 * repeated registrations skip the table search. FindOrAppendCatalogRow drives it: Find answers
 * from memory, Begin marks the table as being written, the caller's write fills the row, and
 * Written records the id and makes the table trusted again. Where the index cannot answer, the
 * table itself is searched. The indexes sit in one process-wide list keyed by the connection's
 * address, between Keep and Forget.
 */
#include "framework/library/catalog/ZTCatalogRowIndex.h"

#include <cstring>
#include <utility>
#include <vector>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/db/ZTDBSource.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {

// This lock guards only the list; the contents of each index are guarded by its own m_lock.
struct SKept {
    std::mutex lock;
    std::vector<std::pair<const ZTDB*, std::shared_ptr<ZTCatalogRowIndex>>> indexes;
};

SKept& Kept() {
    static SKept kept;
    return kept;
}

// The store keeps texts as UTF-8, where every lone surrogate becomes the same replacement character.
bool HasUTF8Form(std::u16string_view units) noexcept {
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u < 0xD800 || u > 0xDFFF) continue;
        // A high surrogate must be followed by a low one, and the end of the text is tested before
        // the next unit is read. D83D DE00 passes and both units are stepped over; D83D at the
        // end, or DE00 on its own, fails.
        if (u > 0xDBFF || i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
        ++i;
    }
    return true;
}

// Copies the raw bytes as they are, so an 8-byte number takes four units. The size must be a
// multiple of two.
void AppendUnits(std::u16string& text, const void* bytes, size_t size) {
    const size_t start = text.size();
    text.resize(start + size / sizeof(char16_t));
    std::memcpy(text.data() + start, bytes, size);
}

} // namespace

void ZTCatalogRowKey::Add(const ZTDBVariant& value) {
    switch (value.GetValueClass()) {
    case 0: m_text.push_back(u'N'); return;
    case 1: {
        int64_t number = 0;
        if (!value.GetInt64(number)) break;
        m_text.push_back(u'I');
        AppendUnits(m_text, &number, sizeof number);
        return;
    }
    case 2: {
        double number = 0;
        if (!value.GetDouble(number)) break;
        m_text.push_back(u'R');
        AppendUnits(m_text, &number, sizeof number);
        return;
    }
    case 3: {
        const ZTString* text = nullptr;
        if (!value.GetText(text) || !text) break;
        const std::u16string_view view = text->GetView();
        if (!HasUTF8Form(view)) break;
        const uint64_t length = view.size();
        m_text.push_back(u'T');
        AppendUnits(m_text, &length, sizeof length);
        m_text.append(view);
        return;
    }
    default: break;
    }
    // One value without a form spoils the whole key; nothing sets the flag back.
    m_usable = false;
}

std::shared_ptr<ZTCatalogRowIndex> ZTCatalogRowIndex::Of(const ZTDB& db) {
    SKept& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    for (const auto& [owner, index] : kept.indexes)
        if (owner == &db) return index;
    return nullptr;
}

void ZTCatalogRowIndex::Keep(const ZTDB& db) {
    SKept& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    for (auto& [owner, index] : kept.indexes)
        if (owner == &db) {
            // The old index is replaced, not emptied: a caller still holding it from Of keeps the
            // old object.
            index = std::make_shared<ZTCatalogRowIndex>();
            return;
        }
    kept.indexes.emplace_back(&db, std::make_shared<ZTCatalogRowIndex>());
}

// Must be called before db is destroyed, since a later connection at the same address would
// otherwise be given this one's row ids.
void ZTCatalogRowIndex::Forget(const ZTDB& db) {
    SKept& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    std::erase_if(kept.indexes, [&](const auto& entry) { return entry.first == &db; });
}

// The caller holds m_lock. A table first named here starts as trusted with no rows, which is right
// only because Keep is called while the tables are empty.
ZTCatalogRowIndex::STable& ZTCatalogRowIndex::Table(const ZTString& table) {
    auto it = m_tables.find(table.GetView());
    if (it == m_tables.end()) it = m_tables.emplace(std::u16string(table.GetView()), STable()).first;
    return it->second;
}

int64_t ZTCatalogRowIndex::Find(const ZTString& table, const ZTCatalogRowKey& key) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_distrustAll || !key.IsUsable()) return kNotKnown;
    STable& rows = Table(table);
    if (rows.state != EState::kTrusted) return kNotKnown;
    const auto it = rows.first.find(key.Text());
    return it == rows.first.end() ? kNoRow : it->second;
}

bool ZTCatalogRowIndex::Begin(const ZTString& table) {
    std::lock_guard<std::mutex> guard(m_lock);
    STable& rows = Table(table);
    // A second Begin before Written gets false, so that writer searches the table instead.
    if (m_distrustAll || rows.state != EState::kTrusted) return false;
    rows.state = EState::kWriting;
    return true;
}

void ZTCatalogRowIndex::Written(const ZTString& table, const ZTCatalogRowKey& key, int64_t rowId) {
    std::lock_guard<std::mutex> guard(m_lock);
    STable& rows = Table(table);
    // A Distrust made between Begin and Written wins: the state is no longer kWriting, so the row
    // is not recorded and the table stays unknown.
    if (rows.state != EState::kWriting) return;
    rows.state = EState::kTrusted;
    // Row ids only grow (the tables count them on), so the first remembered stays the first.
    rows.first.emplace(key.Text(), rowId);
}

void ZTCatalogRowIndex::Distrust(const ZTString& table) {
    std::lock_guard<std::mutex> guard(m_lock);
    Table(table).state = EState::kDistrusted;
}

void ZTCatalogRowIndex::DistrustAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    // A flag of its own, because Written may still set a single table back to trusted; Find and
    // Begin test the flag as well.
    m_distrustAll = true;
}

namespace {

void SearchOrAppend(ZTDBTable& table, const std::function<void()>& setTerms, ZTDBTableRow& row) {
    setTerms();
    const bool found = table.FindFirstRow(row);
    // Cleared before a row is added or the caller's write runs, so the search terms do not linger
    // on the table.
    table.ClearConditions();
    if (!found && !table.AddRow(row)) throw ZTException(101, "", 0, "");
}

bool StillMatches(ZTDB& db, ZTDBTable& table, const ZTString& name, const std::function<void()>& setTerms,
                  int64_t rowId) {
    constexpr int32_t kEqual = 0;
    setTerms();
    // The row id is added to the identity terms, so a row is found only if this very row still has
    // that identity. A separate row object keeps the caller's row attached.
    table.AddCondition(ZTDBConditional(db.GetSource()->RowIdSelector(name), kEqual, ZTDBVariant(rowId)));
    ZTDBTableRow again;
    const bool found = table.FindFirstRow(again);
    table.ClearConditions();
    return found && again.GetRowId() == rowId;
}

} // namespace

void FindOrAppendCatalogRow(ZTDB& db, ZTDBTable& table, const ZTString& name, const ZTCatalogRowKey& key,
                            const std::function<void()>& setTerms, ZTDBTableRow& row,
                            const std::function<void()>& write, bool check) {
    const std::shared_ptr<ZTCatalogRowIndex> index = ZTCatalogRowIndex::Of(db);
    const int64_t known = index ? index->Find(name, key) : ZTCatalogRowIndex::kNotKnown;
    // Without an index known is kNotKnown, so index is not dereferenced here. Begin can still
    // refuse after a good Find, as the two take the lock separately.
    if (known == ZTCatalogRowIndex::kNotKnown || !index->Begin(name)) {
        // A row of an identity the index has no form for would be one it does not know.
        if (index && !key.IsUsable()) index->Distrust(name);
        SearchOrAppend(table, setTerms, row);
        write();
        return;
    }
    // For a new key Find gives 0 and a row is appended without a search; if it gets id 7, the next
    // call with that key attaches row 7 directly.
    if (known != ZTCatalogRowIndex::kNoRow) {
        table.AttachRow(row, known);
    } else if (!table.AddRow(row)) {
        throw ZTException(101, "", 0, "");
    }
    write();
    // If the key said A and write turned the row into B, recording A would point to the wrong row
    // and B would be missing, so the table is given up.
    if (check && !StillMatches(db, table, name, setTerms, row.GetRowId())) {
        index->Distrust(name);
        return;
    }
    index->Written(name, key, row.GetRowId());
}

void DistrustCatalogRows(ZTDB& db, const ZTString& table) {
    if (const std::shared_ptr<ZTCatalogRowIndex> index = ZTCatalogRowIndex::Of(db)) index->Distrust(table);
}

} // namespace Zantor

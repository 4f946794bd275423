#pragma once
// Walks the materials of the material catalog that satisfy a set of search conditions, and collects the
// tags those materials carry. Every value of the conditions reaches SQL bound, never as text.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/db/ZTDBComplexConditional.h"
#include "framework/db/ZTDBTable.h"
#include "framework/library/catalog/ZTCatalogConnections.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

class ZTDB;
class ZTMaterialManager;
class ZTMaterialModifier;
class ZTMaterialSetAttribute;

class ZTMaterialEnumerator {
public:
    explicit ZTMaterialEnumerator(const std::shared_ptr<ZTMaterialManager>& manager);
    virtual ~ZTMaterialEnumerator();
    ZTMaterialEnumerator(const ZTMaterialEnumerator&) = delete;
    ZTMaterialEnumerator& operator=(const ZTMaterialEnumerator&) = delete;

    void Reset();
    void SetAttribute(const ZTMaterialSetAttribute& attribute);
    const std::shared_ptr<ZTMaterialSetAttribute>& GetAttribute() const noexcept { return m_attribute; }

    // False only at the end or when the catalog cannot be read; rows gone since the query are skipped.
    bool Next(ZTMaterialModifier& record, bool openForReading);
    // Next told apart (CatalogLookup).
    using Lookup = CatalogLookup;
    Lookup NextOrUnread(ZTMaterialModifier& record, bool openForReading);
    bool GetMatchIds(std::vector<int32_t>& out, bool openForReading);
    int32_t Count(bool openForReading);
    int32_t GetReturnedCount() const noexcept { return m_returnedCount; }
    int32_t GetMatchCount() const noexcept { return m_matchCount; }
    int32_t GetRemainingCount() const noexcept { return m_matchCount - m_returnedCount; }

    // Binds table to "MaterialModifier" with the conditions and the order; false when nothing can match.
    static bool BuildQuery(ZTDBTable& table, ZTDB& connection, const std::shared_ptr<ZTMaterialSetAttribute>& attribute,
                           bool withTags, bool withExtraSystemTags, bool withFreeWords);
    // The WHERE list of that query (empty: every material); false when nothing can match.
    static bool BuildConditions(ZTDBComplexConditional& where, ZTDB& connection,
                                const std::shared_ptr<ZTMaterialSetAttribute>& attribute, bool withTags,
                                bool withExtraSystemTags, bool withFreeWords);

    bool HasTagConditions() const;
    // 1 done, 2 no material matches, 0 cancelled by keepGoing, -1 no list, catalog not open, or a failure.
    int32_t CollectTags(ZTTagItemList* filteredTags, ZTTagItemList* allTags, ZTSystemTagItemList* filteredSystemTags,
                        ZTSystemTagItemList* allSystemTags, bool openForReading, const std::function<bool()>& keepGoing,
                        bool orderTagsByTitle, bool orderSystemTagsByTitle);
    // Drops the system tags the search already requires from a collected list.
    static void RemoveSelectedSystemTags(const ZTMaterialSetAttribute& attribute, ZTSystemTagItemList& collected,
                                         bool onlyAll);

private:
    bool RunQuery(ZTDB& connection);
    // The match query with the records' columns read in it, once, for records of like's kind; false
    // when nothing can match.
    bool ReadMatches(ZTDB& connection, const ZTMaterialModifier& like);
    int32_t CollectPass(ZTDB& db, bool full, ZTTagItemList* tags, ZTSystemTagItemList* systemTags,
                        const std::function<bool()>& keepGoing, bool orderTags, bool orderSystemTags);

    std::shared_ptr<ZTMaterialManager> m_manager;
    std::shared_ptr<ZTDBTable> m_query;
    std::shared_ptr<ZTMaterialSetAttribute> m_attribute;
    int32_t m_returnedCount = 0;
    int32_t m_matchCount = 0;
    std::vector<int32_t> m_matchIds;
    // The matches' columns, when Next read them with the match query, and the state of the catalog's
    // connections they were read in: once that changed, the rest is read row by row, so that rows gone
    // since are skipped.
    std::vector<ZTMaterialModifierDB::SRecordColumns> m_matches;
    bool m_matchesRead = false;
    ZTCatalogConnections::SReadState m_matchesState;
};

} // namespace Zantor

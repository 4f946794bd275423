#pragma once
// Walks the documents of the document catalog that satisfy a set of search conditions, page by page, and
// collects the tags those documents carry. Every value of the conditions reaches SQL bound, never as text.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/db/ZTDBComplexConditional.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/ZTCatalogConnections.h"
#include "framework/library/document/ZTDocumentCatalogDB.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

class ZTDB;
class ZTDocumentManager;
class ZTDocumentModel;
class ZTDocumentModifier;
class ZTDocumentSetAttribute;

class ZTDocumentEnumerator {
public:
    explicit ZTDocumentEnumerator(const std::shared_ptr<ZTDocumentManager>& manager);
    virtual ~ZTDocumentEnumerator();
    ZTDocumentEnumerator(const ZTDocumentEnumerator&) = delete;
    ZTDocumentEnumerator& operator=(const ZTDocumentEnumerator&) = delete;

    // Forgets the query and the conditions; the page size stays.
    void Reset();
    void SetAttribute(const ZTDocumentSetAttribute& attribute);
    const std::shared_ptr<ZTDocumentSetAttribute>& GetAttribute() const noexcept { return m_attribute; }
    // 0 or less: one page holding every match.
    void SetPageSize(int32_t size);
    int32_t GetPageSize() const noexcept { return m_pageSize; }
    int32_t GetTotalCount() const noexcept { return m_total; }
    int32_t GetRemainingInPage() const noexcept { return m_pageLength - m_delivered; }
    // Rows of the match list read so far.
    int32_t GetPosition() const noexcept { return m_position; }

    // 1 and the next document of the page; 0 at the end of the page or when the catalog cannot be read.
    // Rows gone since the query are skipped.
    int32_t Next(ZTDocumentModifier& out, bool openForReading);
    // Next told apart (CatalogLookup): kNone at the end of the page.
    using Lookup = CatalogLookup;
    Lookup NextOrUnread(ZTDocumentModifier& out, bool openForReading);
    bool GetPageIds(std::vector<int32_t>& out, bool openForReading);
    int32_t Count(bool openForReading);
    bool HasTagOrWordConditions() const;

    // 1 done, 2 no document matches, 0 cancelled by keepGoing, -1 no list, catalog not open, or a failure.
    // The narrow lists leave out their own kind of tag condition and the free words.
    int32_t CollectTags(ZTTagItemList* narrowTags, ZTTagItemList* matchingTags, ZTSystemTagItemList* narrowSystemTags,
                        ZTSystemTagItemList* matchingSystemTags, bool openForReading,
                        const std::function<bool()>& keepGoing, bool sortTags, bool sortSystemTags);

    // Binds table to "DocumentModifier" with the conditions and the order; false when nothing can match.
    static bool BuildQuery(ZTDBTable& table, ZTDB& connection, const std::shared_ptr<ZTDocumentSetAttribute>& attribute,
                           bool applyTags, bool applySystemTags, bool applyFreeWords);
    // The WHERE list of that query (empty: every document); false when nothing can match.
    static bool BuildConditions(ZTDBComplexConditional& where, ZTDB& connection,
                                const std::shared_ptr<ZTDocumentSetAttribute>& attribute, bool applyTags,
                                bool applySystemTags, bool applyFreeWords);

private:
    // With columns, the records' columns are read in the match query itself (unless a metadata sort
    // joins it), for Next to take.
    bool RunQuery(ZTDB& connection, bool withColumns = false);
    void StartPage();
    int32_t CollectPass(ZTDB& db, bool applyTags, bool applySystemTags, bool applyFreeWords, ZTTagItemList* tags,
                        ZTSystemTagItemList* systemTags, const std::function<bool()>& keepGoing, bool sortTags,
                        bool sortSystemTags);

    std::shared_ptr<ZTDocumentManager> m_manager;
    ZTString m_catalogPath;
    std::shared_ptr<ZTDBTable> m_query;
    std::shared_ptr<ZTDocumentSetAttribute> m_attribute;
    int32_t m_delivered = 0;
    int32_t m_position = 0;
    int32_t m_pageLength = 0;
    int32_t m_total = 0;
    int32_t m_pageIndex = 0;
    int32_t m_pageSize = 0;
    std::vector<int32_t> m_ids;
    // The matches' columns beside m_ids when the query read them, and the state of the catalog's
    // connections then: once that changed, the rest is read row by row, so that rows gone since are
    // skipped.
    std::vector<ZTDocumentModifierDB::SRecordColumns> m_rows;
    bool m_rowsRead = false;
    ZTCatalogConnections::SReadState m_rowsState;
};

// The model of the first installed document of the catalog whose catalog uuid is uuid; null for an empty
// uuid, no such document, or any failure.
std::shared_ptr<ZTDocumentModel> FindDocumentModelByCatalogUuid(const std::shared_ptr<ZTDocumentManager>& manager,
                                                                 const ZTString& uuid);

} // namespace Zantor

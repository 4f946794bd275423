#pragma once
// Which cloud contents exist: the signed-in user's contents through the web API, the published lists on
// the list host, their totals and revisions, and the deletion of a content. Every operation works on the
// calling thread, never throws, and answers a result code (1 success; the reply's mapped "errno"; 503
// plus the service-unavailable text; 0 for an unreadable reply or retries used up; otherwise the failed
// transfer's own code); message receives a user-facing text.
#include <cstdint>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/net/CloudContentInfo.h"

namespace Zantor {

// subPath narrows the request to one content (limit 1); withFiles asks for the file entries.
int32_t FetchContentList(ZTString& message, std::vector<SCloudContentInfo>& records, const ZTString& token,
                         const ZTString& subPath, const ZTString& contentType, const ZTString& key, int32_t offset,
                         int32_t limit, int32_t withFiles, bool enabledOnly, bool alternate);
// Appends the reply's contents; records already in the list stay.
int32_t ParseContentListReply(ZTString& message, std::vector<SCloudContentInfo>& records, const ZTData& reply);
// A named list when name is given, else the complete list when all is set, else the numbered page.
int32_t FetchStaticContentList(ZTString& message, std::vector<SCloudContentInfo>& records, const ZTString& folder,
                               const ZTString& name, int32_t page, bool all);

int32_t DeleteCloudContent(ZTString& message, const ZTString& contentId, const ZTString& contentType,
                           const ZTString& token, bool alternate);
// The same with the short time-out of the information area.
int32_t DeleteCloudContentTwin(ZTString& message, const ZTString& contentId, const ZTString& contentType,
                               const ZTString& token, bool alternate);

// total starts at 0; revision is left alone when the reply has none.
int32_t FetchContentTotals(ZTString& message, int64_t& total, ZTString& revision, const ZTString& token,
                           const ZTString& contentType, bool alternate);
// The list host's "info.xml": how many published entries, and the folder of the current lists; hasTotal,
// when given, tells whether the head held a count at all (total is 0 without one).
int32_t FetchStaticListInfo(ZTString& message, int64_t& total, ZTString& revision, bool* hasTotal = nullptr);
// The reader both totals requests share; hasTotal, when given, tells whether the reply held a total.
int32_t ParseContentTotalsReply(ZTString& message, int64_t& total, ZTString& revision, const ZTData& reply,
                                bool* hasTotal = nullptr);

} // namespace Zantor

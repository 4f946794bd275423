#pragma once
// Small synchronous questions to the web service about the user's content.
#include <cstdint>
#include <map>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor::Rhodane {

// The user's gold and Gildo point balances ("0" for one the answer lacks). A successful answer is kept
// for 10 s; offline or a failed send answers 0 with both "0".
int32_t RequestPointBalances(ZTString& gold, ZTString& gildo, const ZTString& token);
// Forgets the kept balances.
void ResetPointBalanceCache();

// The ids of the asked contents that have a newer version (0 for an id the answer garbles); 1 without
// asking for an empty map.
int32_t RequestCheckVersion(std::vector<int32_t>& newer, const std::map<uint32_t, ZTString>& contentIds);
// The uuids of the content's items the user may download; 0 when the answer names another content.
int32_t RequestDownloadItems(ZTString& uuids, const ZTString& contentId, const ZTString& token);
// How many new things there are since the date; 1 without asking while the module switch is off.
int32_t RequestUpdates(int32_t& materials, int32_t& makerInfo, int32_t& myInfo, int32_t& addOns,
                       int32_t& cloudDownloads, const ZTString& date);
// 1 ok, 2 a version is coming, 3 being judged, 4 another state, 5 not a material; 0 failure.
int32_t RequestContentMetadata(const ZTString& contentId);
int32_t RequestDeleteFanzine(const ZTString& token, const ZTString& uuid);
// The reading halves, for a reply already parsed (0 for one without a root).
int32_t ReadCheckVersionReply(const SXMLReply& reply, std::vector<int32_t>& newer);
int32_t ReadDownloadItemsReply(const SXMLReply& reply, ZTString& uuids, const ZTString& contentId);
int32_t ReadUpdatesReply(const SXMLReply& reply, int32_t& materials, int32_t& makerInfo, int32_t& myInfo,
                         int32_t& addOns, int32_t& cloudDownloads);
int32_t ReadContentMetadataReply(const SXMLReply& reply);
// A plain file download (300 s a phase); true when the file exists afterwards.
bool DownloadFile(const ZTString& targetPath, const ZTString& url, const ZTHTTPProgressFunction& progress);
// The same with a 20 s time-out; the caller's value reaches its callback with each report.
bool DownloadFileWithProgress(const ZTString& targetPath, const ZTString& url, uint64_t userValue,
                              const ZTHTTPProgressFunction& progress);

} // namespace Zantor::Rhodane

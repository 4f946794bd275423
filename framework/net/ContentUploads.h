#pragma once
// Single-request uploads (a material package, a fanzine, an environment backup) and the three requests
// that download a published content's files given its id (catalog, information, item). All are POST
// requests on the calling thread; none throws. Each call owns the reply files it puts in the temporary
// folder and removes them before returning.
#include <cstdint>

#include "framework/foundation/ZTString.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

// 1 with the new content's id, else 0 (a refusal sets message).
int32_t UploadMaterialFile(ZTString& message, ZTString& contentId, const ZTString& token,
                           const ZTStringList& fieldNames, const ZTStringList& fieldValues,
                           const ZTHTTPFilePartMap& fileParts, bool modeFlag, uint64_t userValue,
                           const ZTHTTPProgressFunction& progress);
// 1 with the viewer address, 2 when the service refused it with its own code, else 0.
int32_t UploadFanzine(ZTString& message, ZTString& viewerURL, const ZTString& token, const ZTStringList& fieldNames,
                      const ZTStringList& fieldValues, const ZTHTTPFilePartMap& fileParts, uint64_t userValue,
                      const ZTHTTPProgressFunction& progress);
// fileKeys and filePaths are parallel; a missing entry or a missing file sends no part.
int32_t UploadEnvironmentBackup(ZTString& message, const ZTStringList& fileKeys, const ZTStringList& filePaths,
                                const ZTString& token, const ZTString& name, const ZTString& keyPart1,
                                const ZTString& keyPart2, const ZTString& keyPart3, const ZTString& keyPart4,
                                uint64_t userValue, const ZTHTTPProgressFunction& progress);
// 1 only for a catalog document (a reply the service gave as an error, or any other text, answers 0).
int32_t FetchContentCatalog(const ZTString& replyPath, const ZTString& token, const ZTString& contentId);
int32_t FetchContentInfo(const ZTString& replyPath, const ZTString& token, const ZTString& contentId,
                         const ZTString& uuid);
// 1 once the item is written, 2 if the service replied with an error text, else 0.
int32_t DownloadContentItem(ZTString& message, const ZTString& replyPath, const ZTString& token,
                            const ZTString& contentId, const ZTString& idRef, uint64_t userValue,
                            const ZTHTTPProgressFunction& progress);

// The file holds a catalog document: an "archive" root with a catalog and no "errno".
bool IsCatalogDocumentFile(const ZTString& path);
// The readers of the upload reply files.
int32_t ReadMaterialUploadReply(ZTString& message, ZTString& contentId, const ZTString& replyPath);
int32_t ReadFanzineUploadReply(ZTString& message, ZTString& viewerURL, const ZTString& replyPath);
int32_t ReadContentItemReply(ZTString& message, const ZTString& replyPath);

} // namespace Zantor

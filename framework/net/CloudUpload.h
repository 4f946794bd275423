#pragma once
// The upload conversation around one upload resource of the service: opened for a new content (post) or
// an existing one (begin), each file announced (add) and sent to the storage address the announcement
// gives (file part), files that are gone named (removes), and the resource closed (commit). Each step
// runs on the calling thread, never throws, and answers a result code with a text for the user in message.
#include <cstdint>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

// result is filled with the new content's fields and its resource id.
int32_t UploadPost(ZTString& message, SCloudContentInfo& result, const SCloudContentInfo& description,
                   const ZTString& contentKey, const ZTString& token, const ZTString& thumbnailPath, bool isMaterial,
                   const ZTString& contentSubType, bool notHusk, uint64_t size, bool alternate);
// content's id picks the item; its resource id is stored into content, the revision into revision.
int32_t UploadBegin(ZTString& message, ZTString& revision, SCloudContentInfo& content, uint64_t size,
                    const ZTString& token, bool alternate);
// The storage address and its hidden fields (appended) for one file.
int32_t UploadAdd(ZTString& message, ZTString& storageAddress, ZTStringList& fieldNames, ZTStringList& fieldValues,
                  const ZTString& token, const ZTString& contentId, const ZTString& resourceId,
                  const ZTString& fileKey, const ZTString& mediaType, bool alternate);
// Sends a copy of the local file; neither the token nor the language goes to the storage address.
int32_t UploadFilePart(ZTString& message, const ZTString& storageAddress, const ZTStringList& fieldNames,
                       const ZTStringList& fieldValues, const ZTString& localPath, uint64_t userValue,
                       const ZTHTTPProgressFunction& progress);
int32_t UploadRemoves(ZTString& message, const std::vector<SCloudFileInfo>& removed, const ZTString& contentId,
                      const ZTString& resourceId, const ZTString& token, bool alternate);
// 504 also when the answer did not come in time: the caller then looks at the content itself.
int32_t UploadCommit(ZTString& message, SCloudContentInfo& content, const ZTString& revision,
                     const std::vector<SCloudFileInfo>& files, const ZTString& thumbnailPath, const ZTString& token,
                     bool alternate);

// The readers of the three reply kinds.
int32_t ParseUploadReply(ZTString& message, SCloudContentInfo& record, const ZTData& reply);
int32_t ParseUploadBeginReply(ZTString& message, ZTString& revision, SCloudContentInfo& record, const ZTData& reply);
int32_t ParseUploadAddReply(ZTString& storageAddress, ZTStringList& fieldNames, ZTStringList& fieldValues,
                            const ZTData& reply);
// The storage host's answer to a file part: 1 for no body or a document that reports no error; a document
// whose root carries an "errno" other than "0" refuses the file whatever the status said (9000 and -1 as
// the web API's, else 0, message from its "message").
int32_t ParseStorageReply(ZTString& message, const ZTData& reply);

// MIME type announced in the add step, chosen from the extension of fileName compared with its letter
// case ("jpg", "png", "xml", "zip"); any other extension, or one of those in other case, is
// "Application/Octet-Stream".
void GetUploadMimeType(ZTString& out, const ZTString& fileName);

} // namespace Zantor

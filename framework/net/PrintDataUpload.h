#pragma once
// Print data goes to the print service in two steps: an announcement (part count, size, file name) that
// answers with the upload address, a request id plus a ticket, then one post per part. Neither is retried;
// both answer 1 or 0 and never throw.
#include <cstdint>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

int32_t RequestPrintUpload(ZTString& requestId, ZTString& apiURL, ZTString& ticket, const ZTString& token,
                           int32_t total, uint64_t fileSize, const ZTString& fileName);
// The token goes only to an https upload address: any other answers 0 without sending.
int32_t UploadPrintData(const ZTString& apiURL, const ZTString& ticket, const ZTString& token,
                        const ZTString& requestId, int32_t num, const ZTString& partPath, uint64_t userValue,
                        const ZTHTTPProgressFunction& progress);

// The announcement's reader: 1 when accepted and one "params" lists all four part parameters.
int32_t ParsePrintUploadReply(ZTString& requestId, ZTString& apiURL, ZTString& ticket, const ZTData& reply);

} // namespace Zantor

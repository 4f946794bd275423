#pragma once
// A cloud content's files fetched one by one straight into local files: through the web API with the
// sign-in token, or from the file host without it; and any address into a file. The reply is streamed
// to the target and never held whole; the target is whatever the transfer left, for the caller to keep
// or remove. Nothing throws.
#include <cstdint>

#include "framework/foundation/ZTString.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

// Web host of the service itself. If a downloaded XML document's root names it in "ns", what came
// back is the service's error page rather than the file.
constexpr const char* kDefaultServiceWebHost = "www.quilvane.example";
void GetServiceWebHost(ZTString& out);
void SetServiceWebHost(const ZTString& host);

int32_t DownloadCloudFile(ZTString& message, const ZTString& targetPath, const ZTString& token,
                          const ZTString& contentId, const ZTString& fileKey, bool emptyIsFailure, bool alternate,
                          uint64_t userValue, const ZTHTTPProgressFunction& progress);
int32_t DownloadStaticCloudFile(ZTString& message, const ZTString& targetPath, const ZTString& contentId,
                                const ZTString& fileKey, bool emptyIsFailure, uint64_t userValue,
                                const ZTHTTPProgressFunction& progress);
// 1 on a successful transfer, 0 otherwise.
int32_t DownloadURLToFile(const ZTString& targetPath, const ZTString& address, uint64_t userValue,
                          const ZTHTTPProgressFunction& progress);

// Whether a downloaded file may stand as the file: anything but XML, or XML that parses and whose root
// does not carry the service's web host in "ns". Read as a stream of events.
bool IsAcceptedDownload(const ZTString& path);

} // namespace Zantor

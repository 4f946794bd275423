#pragma once
// The small requests about the service: the server configuration (list and cloud file base addresses),
// address documents, the service's settings (how often to poll, time-outs, husk size), the notification
// state, and how much storage is used. Each is sent once, and none throws.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTStream;

constexpr uint32_t kWebAPIBaseAddressId = 0x5A0005;
constexpr uint32_t kAlternateWebAPIBaseAddressId = 0x5A0006;
// Templates with one "%s": the UI locale.
constexpr uint32_t kContentCatalogAddressId = 0x5A000A;
constexpr uint32_t kContentInfoAddressId = 0x5A000B;
constexpr uint32_t kContentItemAddressId = 0x5A000C;
constexpr uint32_t kMaterialUploadAddressId = 0x5A000D;
constexpr uint32_t kMaterialUploadOtherAddressId = 0x5A000E;
constexpr uint32_t kPrintUploadAddressId = 0x5A000F;
constexpr uint32_t kFanzineUploadAddressId = 0x5A0010;
constexpr uint32_t kServerConfigurationAddressId = 0x5A0007;  // "%s": the language code
constexpr uint32_t kServiceBaseDocumentAddressId = 0x5A0011;  // "%s": the UI locale
constexpr uint32_t kNotificationAddressId = 0x5A0012;

int32_t FetchServerConfiguration();
void GetListBaseURL(ZTString& out);
void GetCloudFileBaseURL(ZTString& out);

int32_t FetchURLFromXML(ZTString& out, const ZTString& address, const char* rootName, int32_t highestIndex);
int32_t GetServiceBaseURL(ZTString& out);
int32_t FormatServiceURL(ZTString& out, const ZTString& addressTemplate);
int32_t GetServiceSettingsURL(ZTString& out);
int32_t FetchServiceSettings();
int32_t GetRiskPollInterval();
int32_t GetUpdatesPollInterval();
int32_t GetRiskTimeout();
int32_t GetUpdatesTimeout();
// The fixed time-outs, in seconds, of the software-risk request and of the small status and content
// requests, whatever the settings say.
inline int32_t GetRiskRequestTimeout() { return 6; }
inline int32_t GetServiceRequestTimeout() { return 6; }
int64_t GetHuskSizeLimit();

int32_t FetchNotificationState(int32_t& hasNotification, int32_t& hasDirectMessage, const ZTString& token);
int32_t ParseNotificationReply(const std::shared_ptr<ZTStream>& reply, int32_t& hasNotification,
                               int32_t& hasDirectMessage);
// One of 1, 9000, -1 and 0, or the transport's result code.
int32_t FetchStorageUsage(ZTString& maxCapacity, ZTString& useCapacity, const ZTString& token);

// Back to the values a process starts with (the application does this only by ending; tests between runs).
void ResetServerConfiguration();

} // namespace Zantor

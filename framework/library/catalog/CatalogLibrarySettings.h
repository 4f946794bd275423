#pragma once
// Process-wide settings of the catalog code, set by the host program at start-up and only read later.
#include <cstdint>
#include <string>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// The key of the catalog's Q4T containers, as the bytes handed to the cipher. The default is the key
// that containers written by earlier versions were made with.
void SetCatalogContainerKey(const std::string& key);
std::string GetCatalogContainerKey();

// Starts the XML library (kept running for the process) and sets the current catalog version to
// "2.0.0" and the two thumbnail address templates; false, nothing set, when the library refuses.
bool InitializeCatalogLibrary(const ZTString& firstTemplate, const ZTString& secondTemplate);
// The XML library stays up for other threads' parses: nothing to end here.
void TerminateCatalogLibrary();

// "1.0.0" until the library is initialised.
void SetCurrentCatalogVersion(const ZTString& version);
ZTString GetCurrentCatalogVersion();
void SetCatalogToolName(const ZTString& text);
void SetCatalogToolCompany(const ZTString& text);
void SetCatalogToolVersion(const ZTString& text);
ZTString GetCatalogToolName();
ZTString GetCatalogToolCompany();
ZTString GetCatalogToolVersion();
ZTString GetCatalogThumbnailTemplate(int32_t index);
void SetJobHostProcess(int32_t flag);
int32_t GetJobHostProcess();
// Whether the catalogs take part in the cloud service (the hub switches it on at start-up); 0 until then.
void SetCatalogCloudMode(int32_t flag);
int32_t GetCatalogCloudMode();

} // namespace Zantor

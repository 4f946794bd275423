#pragma once
// The questions the hub asks the web service that do not depend on the signed-in user: the installed
// versions report, the siblings' update counts, the software-risk list and the print-company file. Each
// blocks its thread for one try with a 6 s time-out and sends no token.
#include <cstdint>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/net/CloudRequestSupport.h"
#include "hub/services/RDInstalledSoftware.h"
#include "hub/services/RDSoftwareRisks.h"

namespace Zantor::Rhodane {

// 0: nothing sent or the send failed (the caller keeps its earlier reply); 1: the reply whole; 2: the
// reply began with an XML declaration and only "<?xml" is kept.
int32_t ReportInstalledVersions(ZTData& reply, const SServerSendSoftwareList& siblings);
// The update count and one flag per sibling with updates; 1 when any count was read, 2 for a reply
// that is no document.
int32_t RequestSiblingUpdates(int32_t& updates, int32_t& velmora, int32_t& brisel, int32_t& ostrane,
                              int32_t& gulvane, const SServerSendSoftwareList& siblings);
// Appends the published entries; 1 whenever a document came back. Only the process's first call can
// mark the service offline when it cannot be reached.
int32_t RequestSoftwareRisks(ZTString& lastDate, SSoftwareRiskList& risks, const ZTString& date);
// 1: the held file (of that version) is current, or offline; 2: a new file was written to the path;
// 0: failure.
int32_t RequestPrintCompanyInfo(const ZTString& version, const ZTString& targetPath);

// The reading halves, for a reply already parsed; the requests' answers for the same document.
int32_t ReadSiblingUpdatesReply(const SXMLReply& reply, int32_t& updates, int32_t& velmora, int32_t& brisel,
                                int32_t& ostrane, int32_t& gulvane);
void ReadSoftwareRisksReply(const SXMLReply& reply, ZTString& lastDate, SSoftwareRiskList& risks);
int32_t ReadPrintCompanyReply(const SXMLReply& reply);

void ResetSoftwareRiskFirstCallForTesting();

} // namespace Zantor::Rhodane

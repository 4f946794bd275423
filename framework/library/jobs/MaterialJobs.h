#pragma once
// The jobs of the material store and the shell: the material download (kind 0: a preparation run, one
// step per file, one installation step per package folder), the file job
// (a kind-0 job holding a file record: start, download, extraction) and the print order (kind 3). Each
// phase is one framework job; its completion on the UI thread starts the next phase or ends the job.
//
// The jobs keep to their folders: every file from the network is written through a side file and put in
// place only whole; relative paths from a downloaded catalog are resolved inside the package folder; a
// material update is fetched into a stage beside the package and moved in only after its last file.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCatalogData;
class ZTJobInfo;
class ZTJobManagementController;
class ZTMaterialManager;

// Sent through the controller by the installation: the catalog uuid (MaterialJobCatalogKey),
// the content id (MaterialJobContentIdKey, unsigned) and the title "name(count)" (MaterialJobTitleKey).
extern ZTIdentifier CatalogOfCatalogsUpdatedEvent;
extern ZTIdentifier CatalogOfCatalogsAddedEvent;
// Without parameters, when a download ends.
extern ZTIdentifier DownloadFolderTagsCreatedEvent;
extern ZTIdentifier CatalogOfCatalogsInstalledEvent;
extern ZTIdentifier CatalogOfCatalogsNewEvent;
// When an upload of a catalog of catalogs ends.
extern ZTIdentifier CatalogOfCatalogsUploadedEvent;
extern ZTIdentifier CatalogOfCatalogsReplacedEvent;
// When a print order ends well; nothing acts on it.
extern ZTIdentifier kPrintOrderFinishedEvent;
extern ZTIdentifier MaterialJobCatalogKey;
extern ZTIdentifier MaterialJobContentIdKey;
extern ZTIdentifier MaterialJobTitleKey;

// Puts the starters of kinds 0 to 3 and 11 into the controller's table.
void InstallMaterialJobStarters();

// The phases, as the starters bind them.
void FileJobStartBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t FileJobStartDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
void FileDownloadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t FileDownloadJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
void FileExtractJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t FileExtractJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);

void PrintOrderJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t PrintOrderJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
// The part uploads' callback: false stops the transfer (stage 3 while the job is cancelled).
int32_t PrintUploadProgress(int32_t stage, int64_t, int64_t, uint64_t jobId);
// The print order's part size.
constexpr uint64_t kPrintPartSize = 5242880;

void MaterialDownloadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t MaterialDownloadJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
void MaterialFileDownloadStepBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t MaterialFileDownloadStepDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
void MaterialInstallStepBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t MaterialInstallStepDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);

// The fanzine upload's body; its completion is ZTJobManagementController::OnFanzineUploadJobEvent.
void FanzineUploadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);

void MaterialUploadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t MaterialUploadJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
// The packing's callback (1 begin, 2 entry, 3 end) and the upload's (2 begin, 3 bytes sent); 0 stops them.
int32_t MaterialPackProgress(int32_t kind, int64_t done, int64_t total, uint64_t jobId);
int32_t MaterialUploadProgress(int32_t kind, int64_t done, int64_t total, uint64_t jobId);
// Set as the job's notice when a package of another owner is not uploaded.
constexpr uint32_t kNotOwnPackageText = 0x330038;

// The hidden folder beside a package that an update's files are fetched into.
void GetMaterialUpdateStageFolder(ZTString& out, const ZTString& packageFolder);

// The ends of a job that the completions share, each on the UI thread: the state, the job event, the
// progress report, the record's large data, the redraw and the next job.
namespace materialjobs {
std::shared_ptr<ZTJobManagementController> Controller();
// The manager of the controller's material manage model; empty without one.
std::shared_ptr<ZTMaterialManager> MaterialManager(ZTJobManagementController& c);
// Failed (12): the job event (title, code, 0), cleanup of its files when asked.
void EndFailed(ZTJobManagementController& c, ZTJobInfo& job, ZTEvent& event, int32_t code, bool cleanup);
// Cancelled (11 kept): the job event (empty, -1, 0), cleanup of its files when asked.
void EndCancelled(ZTJobManagementController& c, ZTJobInfo& job, ZTEvent& event, bool cleanup);
// Completed (13): the job event (title, code, 1).
void EndCompleted(ZTJobManagementController& c, ZTJobInfo& job, int32_t code);
// The checks every completion starts with; false when the completion ends there (result 4 and the next
// job started): without model or view, or for a job no longer listed, whose data (with cleanup, also its
// files) goes.
bool BeginCompletion(ZTJobManagementController& c, const std::shared_ptr<ZTJobInfo>& job, ZTEvent& event, bool cleanup);
// The checks every body starts with; false, result 4 set, on a framework stop, without model or view (or,
// with needManager, the material manager), without the job, or without its kind record (then Failed).
bool BeginBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job, bool (*hasRecord)(const ZTJobInfo&),
               bool needManager);
bool HasMaterialRecord(const ZTJobInfo& job);
bool HasFileRecord(const ZTJobInfo& job);
bool HasPrintRecord(const ZTJobInfo& job);
// A body's failure: Failed, result 4.
void FailBody(ZTEvent& event, ZTJobInfo& job);
// A transfer that did not end well: result 3 while the job is paused or cancelled, else a failure.
void EndFailedTransfer(ZTEvent& event, ZTJobInfo& job);
// A completion meeting a cancel (the job ends, its files deleted) or a pause (it waits for the resume,
// result 3); false for any other state.
bool EndIfHeld(ZTJobManagementController& c, ZTJobInfo& job, ZTEvent& event);
// A starter's fresh start: id 0, the state and saved state, every counter 0.
void ResetForStart(ZTJobInfo& job, int32_t state);
// A state the body may set: replaced only while no pause or cancel came meanwhile.
bool SetRunningState(ZTJobInfo& job, int32_t state);
} // namespace materialjobs

} // namespace Zantor

#pragma once
// The information area's controller: it owns the area's page view, the material and document windows,
// the job list and the cloud-sync timer, switches the area's pages and carries out the commands that
// the area's pages and windows send through one dispatcher. UI thread only. The members of one topic
// have a file of their own (pages, dispatch, navigation, sign-in, plug-in pages; the import side's
// members live under hub/import).
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "hub/infoarea/RDInfoAreaModel.h"
#include "hub/materials/RDMaterialFeatureController.h"
#include "win32compat/kernel/TreeCarriage.h"

namespace Zantor {
class ZTCatalogData;
class ZTDocumentManageModel;
class ZTDocumentManager;
class ZTDocumentModel;
class ZTMaterialManager;
class ZTMaterialModel;
class ZTMaterialModifier;
class ZTEvent;
class ZTJobManagementBaseController;
class ZTJobManagementBaseModel;
class ZTJobManagementController;
class ZTMaterialManageModel;
class ZTProgress;
class ZTWindow;
struct SAppConfig;
struct SCatalogToneSettings;
} // namespace Zantor

namespace Zantor::Rhodane {

class RDWebViewContainerView;

// One file or folder of a tree being copied; the written path is the destination once it is known.
struct SCopyEntry {
    std::shared_ptr<ZTString> source;
    bool folder = false;
    int64_t size = 0;
    std::shared_ptr<ZTString> destination;
    std::shared_ptr<ZTString> written;
};

// The texts of a drop on the collection list (folders, uuids).
using DropTextList = std::vector<std::shared_ptr<ZTString>>;

// What one material's addition to a collection works with; the flag is shared by one batch and tells
// whether the collection was marked as being edited.
struct SCollectionAddition {
    std::shared_ptr<ZTMaterialManager> manager;
    std::shared_ptr<ZTCatalogData> collection;
    SCatalogInfo collectionInfo;
    std::shared_ptr<ZTMaterialModel> collectionModel;
    int32_t* editingMarked = nullptr;
    std::shared_ptr<ZTMaterialModel> material;
};

// Events the controller raises for the main window's controller.
extern ZTIdentifier SelectPageEvent;
extern ZTIdentifier MarkPageEvent;
extern ZTIdentifier PageNumberKey;
extern ZTIdentifier SignedInEvent;
extern ZTIdentifier SignInRenewedEvent;
extern ZTIdentifier CloudSyncSignInEvent;
extern ZTIdentifier SignedOutEvent;
extern ZTIdentifier LoginStateChangedEvent;
extern ZTIdentifier ResetCloudDownloadCountEvent;
// A local page finished loading; the cloud settings changed.
extern ZTIdentifier PageLoadedEvent;
extern ZTIdentifier CloudChangedEvent;
// The sign-in changed: the main window refreshes its login area, cloud bar and launch buttons.
extern ZTIdentifier& kEventLoginChanged;
extern ZTIdentifier& kEventPageLoaded;
extern ZTIdentifier& kEventCloudChanged;

// Job events of the area's own: a local catalog entry gone (the catalog keys of the material jobs), a
// material to open in the coordination application, the fanzine page to show again.
extern ZTIdentifier LocalCatalogRemovedEvent;
extern ZTIdentifier OpenInApplicationEvent;
extern ZTIdentifier OpenAppFileParam;
extern ZTIdentifier OpenAppUuidParam;
extern ZTIdentifier FanzinePageReloadEvent;
// The material window's refreshes a job asks for: the page's lists, the open collection detail, the
// collection handler, and the detail of a material (MaterialModelParam, a shared ZTMaterialModel).
extern ZTIdentifier MaterialPageRefreshEvent;
extern ZTIdentifier MaterialDetailRefreshEvent;
extern ZTIdentifier MaterialCollectionCommandEvent;
extern ZTIdentifier MaterialDetailModelEvent;
extern ZTIdentifier MaterialModelParam;

// Timer targets of the controller's timer.
enum : uintptr_t { kCloudSyncTimerTarget = 4000, kJobsFinishedTimerTarget = 4001, kSuspendJobsTimerTarget = 4002 };
// Sent once no cloud job is active while the update launch waits (timer target 4001).
extern ZTIdentifier JobsFinishedEvent;
// 1 unless the interface language is Japanese; the background jobs read it.
int32_t IsNonJapaneseInterface();
// Set (unsigned 1) on a notification that a window's view delivered to the dispatcher.
extern ZTIdentifier WindowNotificationServed;
// The traditional-Chinese conversion of one folder tag (title, tag path): true when it is converted. None
// is installed at first (an empty one takes it away): the conversion then does nothing and leaves no marker.
using FolderTagConversion = std::function<bool(const std::shared_ptr<ZTMaterialManager>&, const ZTString&,
                                               const ZTString&)>;
void SetFolderTagConversion(const FolderTagConversion& conversion);

// Page kinds of ShowPage.
enum : int32_t {
    kPageOnline = 1,
    kPageBoot = 2,
    kPageStart = 3,
    kPageDocuments = 4,
    kPageMaterials = 5,
    kPageCloudIndex = 6,
    kPageCloudSetting = 7,
    kPageVelmoraIndex = 10,
    kPageBlankView = 14,
    kPageServiceList = 15,
};

class RDInfoAreaController : public ZTControllerT<RDInfoAreaModel, ZTController> {
public:
    RDInfoAreaController();
    ~RDInfoAreaController() override;

    // Makes the area's view and binds the dispatcher on it for the update command.
    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override { Attach(view); }
    // Builds the material window, the document window (with the module switch), the job list, the
    // description handlers and the cloud-sync timer inside the area's view.
    void Attach(const std::shared_ptr<ZTView>& view);
    // The windows as hidden children of the area's view; nothing without their manage model and manager.
    void AttachMaterialWindow(const std::shared_ptr<ZTView>& infoAreaView);
    void AttachDocumentWindow(const std::shared_ptr<ZTView>& infoAreaView);
    // For the Traditional Chinese interface of the Traditional Chinese product, once: every folder tag
    // converted, then the marker beside the catalog written when all were. 1 when the marker was written.
    int32_t ConvertTraditionalChineseFolderTags(const std::shared_ptr<ZTMaterialManager>& manager,
                                                const ZTString& catalogPath);
    // The dispatcher for a window's notifications.
    uint32_t HandleWindowNotification(ZTEvent& event);
    uint32_t HandleClimbedNotification(ZTEvent& event);

    // The dispatcher of every command the area's pages and windows send (control notifications only):
    // nonzero when handled.
    virtual uint32_t HandleCommand(ZTEvent& event);
    // A fresh, hidden page view of the parent's size with the dispatcher bound for every page command.
    void ReplacePageView(const std::shared_ptr<ZTView>& parent);
    // Shows the view and hides every other child of the area (show false: the other way round).
    void ShowOnlyView(const std::shared_ptr<ZTView>& view, bool show);
    // Forgets the package the current command works on.
    void ResetWorkContext();
    virtual uint32_t OnTimer(ZTEvent& event);

    // Page switching: kind 1 to 21, or -1 with an address.
    void ShowPage(int32_t kind, const ZTString& address);
    // 1 when shown, 0 when the current page may not be left now.
    int32_t ShowPageKind(int32_t kind);
    void OnOpenAddress(const ZTString& address);
    int32_t OnShowServicePage15();

    // 1 with the token, or 1 with the jump flag set when a page was shown instead; 0 signed out.
    virtual int32_t EnsureLoggedIn(ZTString& token, ZTString& pageAddress, int32_t& jumpFlag);
    // True with the token when a sign-in gave one without showing a page instead.
    bool EnsureSignedIn(ZTString& token);
    // The login button: signs in, then refreshes the page of the page code and the cloud jobs.
    void Login(int32_t pageCode);

    // Link commands of the sibling applications.
    void ShowPlugInPage(const ZTString& plugInId);
    void HandlePlugInError(const ZTString& code, const ZTString& plugInId, const ZTString& seriesId);
    // The service's plug-in store page.
    void OpenPlugInStore();

    // The work context (the package a command works on): 1 when the catalog is open on the entry's folder;
    // a failure clears the whole context.
    int32_t BeginMaterialWork(ZTMaterialModel& entry);
    int32_t BeginDocumentWork(ZTDocumentModel& entry);
    int32_t ReopenWorkCatalog();
    // The folder tags of the package itself and of each item of a catalog of catalogs, by uuid; 0 when an
    // information cannot be read (the map keeps what was collected).
    int32_t CollectFolderTags(ZTFolderTagsByItem& out, ZTCatalogData& catalog);
    // Puts the item's kept folder tags back and saves the catalog; nothing kept leaves it untouched.
    int32_t RestoreFolderTags(ZTCatalogData& catalog, SCatalogInfo& info, const ZTFolderTagsByItem& saved);
    // The plain files of the generated local page's "img" folder, then of its "page" folder.
    void ListLocalPageFiles(ZTStringList& out) const;
    // The document's e-book output in the outside previewer: 1 started, 2 no previewer set, 0 failure.
    int32_t OpenKindlePreview();

    // The upload form of the page shown (the material form in page modes 1 and 3, else the document's):
    // 1 when acceptable.
    virtual int32_t CheckUploadForm();
    // The page's tags with the service's tags of the package appended: 1 when the page's list was replaced.
    virtual int32_t MergeServerTags();
    // The page's tags followed by each downloaded tag not yet among them (texts compare exactly).
    static void MergeTagLists(ZTStringList& out, const ZTStringList& pageTags, const ZTStringList& serverTags);
    // The most tags a service's reply adds to the page.
    static constexpr size_t kServerTagLimit = 1000;
    // The seconds within which each request the window waits on ends whole, however slowly its reply comes.
    static constexpr int32_t kWindowRequestDeadline = 20;
    // The same for a package document (a catalog, an information document), whose size the user's package
    // sets: a package of 50,000 files has documents of some 4.6 MB each, which a steady line of 50,000 B/s
    // brings in about 93 s. A server that trickles is given up sooner, by the progress floor of every parsed
    // reply.
    static constexpr int32_t kPackageDocumentDeadline = 150;

    // The pages of the package in the work context. Project pages: 1 shown, 7 the document's main data is
    // missing, 0 otherwise; keepPrevious leaves the page to return to as it is; the back target is the
    // preview tool's.
    virtual int32_t OpenProjectPage(int32_t kind, int32_t keepPrevious, const ZTString& backTarget);
    // 1 when the material index page (kind 2) is shown; the page is replaced only once every check passed.
    virtual int32_t OpenMaterialIndexPage(int32_t kind);
    // The material page, read-only (0) or for editing: 1 shown; 0 failure; 2 the package is in use; 3 the
    // update files were missing and nobody signed in; 4 a job concerns the package; 5 it is being edited.
    virtual int32_t OpenMaterialDetailPage(int32_t editMode);
    // The document page: 1 shown; 0 failure; 6 the entry's catalog document is busy; 7 the main data is
    // missing.
    virtual int32_t OpenDocumentDetailPage();
    // The growth page of the member (the work uuid when empty): 1 shown; 0 failure; 2 the package is in use;
    // 3 growth entries are being sent; 4 the service no longer offers the content; 5 a job concerns the
    // package; 6 the catalog is not shared for editing.
    virtual int32_t OpenGrowthDetailPage(const ZTString& memberUuid);
    // The service's upload-setting page for the package: 1 when opened.
    virtual int32_t OpenMaterialUploadSettingPage();
    // The local copy of a cloud item, found in the material catalog by its identifiers, as the work context:
    // 1 or 0 (a content id that is no decimal number finds nothing and leaves the context as it is).
    virtual int32_t OpenLocalCopy(const ZTString& catalogUuid, const ZTString& materialUuid,
                                  const ZTString& contentId);
    int32_t OpenLocalCopyOfCatalog(const ZTString& catalogUuid, const ZTString& contentId);
    int32_t OpenLocalCopyOfContent(const ZTString& contentId);
    // The thumbnail and description references of the item (the member, else the catalog element), appended.
    static int32_t CollectItemFileRefs(ZTStringList& thumbnails, ZTStringList& descriptions,
                                       const ZTCatalogData& catalog, const ZTString& uuid);
    // The reference resolved inside the package folder; false when it leads out of it or names no file.
    static bool ResolveItemFile(ZTString& out, const ZTString& reference, const ZTString& folder);
    // The side of the square thumbnails rendered for pages and collection members.
    static constexpr int32_t kItemThumbnailSize = 240;
    // The image fitted into the thumbnail square, drawn with its tone, and written in the format the
    // target's name gives: 1 or 0. Kind 1 draws the tone of a monochrome material. Source and target may
    // be one file.
    static int32_t WriteItemThumbnail(const ZTString& target, const ZTString& source,
                                      const SCatalogToneSettings& tone, int32_t kind);
    // An archive the user chooses unpacked into the material root; the folder tags it brings merged into
    // the material folder-tag store and its file removed, each step named by the import's record first
    // (RDMaterialTagImport.h). Tags the store does not take are told and kept; other failures end it.
    void ImportIntoMaterialRoot();
    // At the start: what an import cut short left finished or discarded, and told.
    void SettleLeftFolderTagImport();
    // The same before the data folder's move, which carries the material folder but not the record beside
    // it: false, with the record's path in standing, when the record stays (brought tags the store did not
    // take), so that the move does not carry a store no record names.
    bool SettleFolderTagImportBeforeMove(ZTString& standing);
    // The back buttons of the material pages and of the document and project pages.
    virtual void GoBackFromMaterialPage();
    void GoBackFromProjectPage();

    // The detail pages' edits of the work package saved into its catalog, description archive, thumbnail
    // and catalog rows, its cloud synchronisation queued (or, with syncNow, started after a sign-in).
    // Material: 1 done, 0 failure, 2 a job concerns the package, 3 it is open in a sibling application, 4
    // it is being edited there; the catalog list rearranges a catalog of catalogs. Document: 1 or 0.
    virtual int32_t CommitMaterialEdit(int32_t removeLocalPage, const ZTString& catalogList, int32_t syncNow);
    int32_t CommitDocumentEdit(int32_t removeLocalPage, int32_t syncNow);

    // Collections. A new, empty collection under the name (the default name numbered from 2 when empty):
    // 1 or 0; with reload the collection list reloads.
    int32_t CreateMaterialCollection(const ZTString& name, int32_t reload);
    // One material copied into the collection: 1 done, 0 failure, 2 already held, 3 over 200 materials, 4
    // too large, 5 not eligible, 6 a sixth 3D member, 9 a placeholder, 11 version unsupported, 12 newer
    // than a shared collection, 13 another major version, 14 and 15 older 3D kinds meet the newer ones.
    int32_t AddMaterialToCollection(SCollectionAddition& addition);
    // The materials named by uuid (found in the material catalog; a given folder serves only to choose
    // among rows) into the collection of the record, or of the local catalog entry at the position: 1, the
    // first refusal of a material, 7 a job concerns the collection, 8 it is open in a sibling
    // application, 10 its version is unsupported, 16 it is a placeholder not yet downloaded, 0 failure.
    int32_t AddMaterialsToCollection(const std::shared_ptr<ZTMaterialModifier>& target,
                                     const std::shared_ptr<DropTextList>& paths,
                                     const std::shared_ptr<DropTextList>& uuids);
    int32_t AddMaterialsToCollectionAt(int32_t position, const std::vector<std::shared_ptr<ZTMaterialModel>>& materials);
    // The materials of the deletion command taken out of the material catalog after the user agreed (1
    // also when not); 0 when the window, the job list, the configuration or a catalog is missing.
    int32_t DeleteMaterials(ZTEvent& event, uint32_t commandId);
    // The collection of the event deleted as one material; ParamCollectionDeleteResult written when it was.
    int32_t DeleteMaterialCollection(ZTEvent& event, uint32_t commandId);
    // The removed items' collections relabelled in the local catalog list; stops at the first one missing.
    void RefreshCollectionEntries(ZTEvent& event);
    // A removed package's local catalog entry taken away.
    void NotifyMaterialRemoved(const ZTString& catalogUuid, int32_t contentId);

    // Cloud state. Detaching the work package from its cloud content: 1 done, 0 failure, 2 not allowed,
    // 3 not signed in, 4 growth entries are being sent, 5 stopped before anything changed (the hub closing).
    static constexpr int32_t kDetachStopped = 5;
    virtual int32_t DetachFromCloudContent();
    // A lost or colliding package repaired after the user agreed: 1 (also when declined), 0 failure.
    int32_t ResolveMaterialCloudConflict();
    // A lost or colliding document repaired after the user agreed: 1 done, declined or nothing to do; 0 not
    // resolved (sign-in or a check failed); 2 a window of the product family is open.
    int32_t ResolveDocumentCloudConflict(const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog,
                                         const std::shared_ptr<ZTJobManagementBaseController>& jobList);
    // A document's cloud synchronisation switched: see the codes of the project page's alerts.
    int32_t ToggleDocumentCloudSync(const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog,
                                    const std::shared_ptr<ZTJobManagementBaseController>& jobList);
    // The service's newer catalog documents put in place of the work package's, the local entries and
    // folder tags kept, the rows brought up to date: 1 or 0, 6 when stopped before anything was fetched.
    int32_t ApplyCloudCatalogUpdate(const SCatalogInfo& info, const ZTString& token, const ZTString& contentId,
                                    const ZTString& identifier, const ZTString& accountUserId,
                                    const ZTString& reservation, int32_t mode, uint32_t updateFlag);
    // The update of the work package after its checks and a sign-in: 1 updated, 0 failure, 2 not signed
    // in, 3 a job concerns it, 4 open in a sibling application, 5 being edited there, 6 stopped before
    // anything changed (the hub closing).
    static constexpr int32_t kUpdateStopped = 6;
    virtual int32_t UpdateWorkPackageFromCloud(const ZTString& reservation, int32_t mode, bool reopen,
                                               uint32_t updateFlag);

    // The per-user material catalog made anew from the packages under the material folder, each package's
    // state flags taken from its marker files: 1 when the walk ended and the new catalog replaced the old
    // one, 0 otherwise (the old catalog then stays as it was). errors receives the folders that could not
    // be registered; notify sends the manager's reload event at the end. With mayStop a stop requested of
    // the progress (the hub closing) ends the walk early, the old catalog kept.
    int32_t RebuildMaterialCatalog(const std::shared_ptr<ZTProgress>& progress,
                                   const std::shared_ptr<ZTStringList>& errors, bool notify, bool mayStop = false);

    // Catalog maintenance of the application menu, each after the user agreed, with a progress display,
    // its outcome shown and the material (document) page shown again. The rebuilds write the folders
    // that could not be registered to an error file in the documents folder.
    void RebuildMaterialDatabase();
    void RebuildDocumentDatabase();
    void RemakeDocumentFolders();
    void RemakeMaterialFolders();
    // The material library reset to its initial arrangement.
    void InitializeMaterials();
    // The material folder and the folder-tag store packed into a backup archive at a chosen place.
    void BackUpMaterials();
    // The material folder replaced by a chosen backup archive, its folder-tag store taken over, the
    // catalog rebuilt.
    void RestoreMaterialBackup();
    // The catalog rebuilt for a restore past its swap, behind its progress window; false (told) when it failed.
    bool RebuildAfterRestore();
    // The restore's steps; reload set once the archive's library and store are the live ones.
    void RunMaterialRestore(bool& reload);
    // The page's folder tags and feature list read again after a restore.
    void ReloadRestoredMaterials();
    // That rebuild offered to the start's recovery of a restore cut short, for as long as this controller lives.
    void InstallRestoreRebuild();
    // Once per user: the alias packages folded back into the installed packages they stand for.
    void MigrateAliasMaterials();
    // The output pages that sibling applications ask for: the preview tool (answer 1 when shown) and the
    // document's Kindle, fanzine, EPUB and print pages (answer 1 when the page opened).
    int32_t ShowKindleSetting();
    int32_t OpenKindleProject(const ZTString& document);
    int32_t OpenFanzineProject(const ZTString& document);
    int32_t OpenEpubProject(const ZTString& document);
    int32_t OpenPrintProject(const ZTString& document);
    // The body of the four: the project page of the kind for the document with that catalog uuid.
    int32_t OpenDocumentOutputPage(int32_t kind, const ZTString& document);
    // The catalog's orphaned material folder tags purged (the main window's command).
    void PurgeOrphanFolderTags();
    // Set by the folder remake; the page switch reads it.
    int32_t catalogRebuilt = 0;
    // The material page shown and its window's buttons asked again, after a maintenance command.
    void ShowMaterialPageAgain();

    // Members of the import side (their bodies are under hub/import).
    // The local catalog list (the material window's, else the area's copy) as "LocalCatalogList.dat" in
    // the material database folder; a save that fails leaves the old file. Write is Save.
    void WriteLocalCatalogList();
    void SaveLocalCatalogList();
    // The file's entries appended to the list; a damaged file gives the entries before the damage.
    void LoadLocalCatalogList();
    // The listed catalogs of the event's folders (ParamRemovedPaths) relabelled "%s(%d)" and the list
    // saved: 1, or 0 at the first folder missing or unreadable (or without the material model).
    int32_t UpdateLocalCatalogLabels(ZTEvent& event);
    const std::vector<SCatalogLocation>& GetLocalCatalogs() const noexcept { return m_localCatalogs; }
    // The code in an event of the first (second) notification kind, sent to the listeners at once.
    void PostCodeEvent(int32_t code);
    void PostCodeEvent2(int32_t code);
    // 1 when the shown page may be left now (the user agreed where asked; the open project is then
    // released), 0 when the user chose to stay. Variant 0 for the page commands, 1 for the main window.
    virtual int32_t ConfirmLeavePage(int32_t variant);
    // The address's file fetched into the Downloads folder by a file job: the job's start, 3 while one
    // for the address is active, 0 when nothing started (also for a refused address or name).
    int32_t DownloadToDownloadsFolder(const ZTString& url);
    // The download's file name: the address's last path segment, %XX decoded once; false for other
    // schemes than http(s) and for names that would not lie directly in a folder.
    static bool DownloadFileNameOfUrl(ZTString& out, const ZTString& url);
    // The book viewer on the open project's fanzine preview: 1 opened, 0 not.
    int32_t ShowFanzinePreview();
    // Removes the generated local page's files and forgets its folder.
    void ClearPageWorkFolder();
    std::shared_ptr<ZTMaterialManageModel> GetMaterialManageModel() const;
    std::shared_ptr<ZTDocumentManageModel> GetDocumentManageModel() const;
    uint32_t ForwardDescriptionEvent(ZTEvent& event);

    // The main window's entries.
    // False, showing nothing, when the area refuses to leave its page now.
    bool ShowPage(int32_t page) { return ShowPageKind(page) != 0; }
    void OpenAddress(const ZTString& address);
    bool ConfirmQuitCloudSync() { return QueryQuit() != 0; }
    // The page hears "inModal" or "outModal".
    void SetPageModal(int32_t flag) {
        m_modal = flag;
        NotifyModal(flag);
    }
    void SignInAndReload(int32_t page) { Login(page); }
    // Signs the session out at the service and forgets the session token, the kept token and the saved
    // password whatever the service answers; then the page is told (reason 2, 3, 9-17, or the notice-all
    // flag; else only an admitted page) and SignedOutEvent sent. Reason 1 is the user's own choice.
    void SignOut(int32_t reason);
    // The start page's server line and counters: page state 3 always, 2 only while the boot page is the
    // start page.
    void SendServerAndCounts(int32_t pageState, int32_t withServer);
    void NotifyModal(int32_t opened);
    void GoBack();
    void GoForward();
    void SetNoticeAllOnSignOut(int32_t flag) { m_noticeAllOnSignOut = flag; }
    // The job list in the area's modal window (the login bar's job list buttons).
    void OpenModalPageWindow() { ShowJobList(); }
    int32_t GetSignOutCount() const noexcept { return m_signOuts; }
    // The job list's controller of the cloud jobs; null before Attach made the job list.
    std::shared_ptr<ZTJobManagementController> GetJobManagementController() const;
    // The same through a reference that may outlive the controller: empty when it is gone.
    static std::shared_ptr<ZTJobManagementController> GetJobManagementController(
        const std::weak_ptr<ZTController>& controller);

    // The sub-controllers' shared state (bodies under hub/import). Each does nothing when the
    // sub-controller, model or manager it reaches is missing.
    // The local catalog list of the material window (entries matched on content id and exact uuid).
    void AddLocalCatalogEntry(const SCatalogLocation& entry);
    void UpdateLocalCatalogEntry(const SCatalogLocation& entry);
    void RemoveLocalCatalogEntry(const SCatalogLocation& entry);
    void ClearLocalCatalogEntries();
    // The collection list, then the open collection detail, reloaded.
    void ReloadMaterialViews();
    // The material folder tags read again and the material lists told to refill.
    void RefreshMaterialLists();
    // The material (document) lists reloaded from the catalog and the window's buttons asked again.
    void ReloadMaterialFeatureList();
    void ReloadDocumentFeatureList();
    // A notice of the main window that the area takes and ignores.
    void IgnoreNotice(int32_t) {}

    // The sign-in at start from the kept token or the saved login: 1 signed in. The login area's texts
    // follow.
    int32_t AutoSignIn();
    // The material and then the document cloud synchronisation: the second's answer.
    int32_t SyncCloudCallback();
    int32_t SyncMaterialCloud();
    int32_t SyncDocumentCloud();

    // Job requests (bodies under hub/import). The package steps: 0 failed, 1 done or nothing to do, 2 not
    // signed in.
    int32_t QueueCloudDownload(const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog,
                               const std::shared_ptr<ZTJobManagementBaseController>& jobList);
    int32_t QueueCloudUpload(const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog,
                             const std::shared_ptr<ZTJobManagementBaseController>& jobList);
    // The print order of the work package: the job's add answer; 0 failure, 1 sign-in refused, 2 no main
    // data file, 8 a job concerns the package, 9 the package is being uploaded.
    int32_t OrderPrintOfOpenPackage();
    // The whole cloud's synchronisation: the two local records, then the cloud jobs when the settings
    // and the sign-in allow.
    void RunCloudSync();
    // The settings backup: 1 queued (or the module switch off), 0 not.
    int32_t RunSettingsBackup(int32_t forced, int32_t quiet);
    // 1 while a job must keep the hub from being left.
    int32_t HasBlockingJobs();
    void ShowJobList();

    // Cloud placeholders (bodies in RDInfoAreaCloudPlaceholders.cpp). 1 when the item is usable now; 0
    // when it is not (a download may have been queued after the user agreed).
    virtual int32_t EnsureMaterialDownloaded(const ZTString& folder, int32_t choice);
    int32_t EnsureDocumentDownloaded(const ZTString& folder, const ZTString& followUp, const ZTString& argument);
    // The application commands of the cloud-installed materials: all downloaded, or all set up anew.
    void DownloadAllCloudInstallMaterials();
    void InitCloudInstallMaterials();
    // One "/materialdownload/" link: its parts (content id, catalog uuid) each requested, the whole link
    // ignored when it comes within a second of the last one taken.
    void HandleMaterialDownloadLink(const std::vector<std::pair<ZTString, ZTString>>& parts);
    // The "materialuploadlist" link: the material page shown, its list reloaded when it is on screen.
    virtual void OpenMaterialUploadList();

    // The common-settings page (bodies in RDInfoAreaPreferencePage.cpp). True when a family window is alive
    // or a sibling application holds its single-instance mutex.
    static bool IsAnySiblingRunning();
    // Loads both configuration records, refuses while a move was completed in this run, a sibling runs or
    // a job is active (each with its alert), else opens the page with the data folder and whether an
    // installed sibling is too old for the common settings.
    void OpenPreferenceSettingPage();
    // True when an installed family application is older than its minimum version for the common settings.
    static bool IsAnySiblingTooOld();

    // The copy of the data folder's trees (bodies in RDInfoAreaDataFolderMove.cpp), with a cancellable
    // progress counting file bytes and one unit per folder. 1 when the whole tree was copied (folders
    // hidden until the last pass gives every entry the source's times and attributes), 2 when the user
    // cancelled or a file copy stopped, 0 when a failure ended it or a link was met (its path in
    // copyRefusedLink); a copy that stopped gives what it made the source's hidden attribute back.
    int32_t CopyFolderTree(const ZTString& destination, const ZTString& source);
    // Appends the path and everything under it, a folder before its contents: 1, or 2 when the user
    // cancelled. A missing path adds nothing; a link below the path is never walked through: it throws
    // ZTFileException 303 with its path.
    int32_t CollectCopyEntries(std::vector<SCopyEntry>& entries, int64_t& total, const ZTString& path);
    // The file through the buffer, the progress refreshed at most every 100 ms: 1 copied, 0 cancelled.
    int32_t CopyFileWithProgress(const ZTString& destination, const ZTString& source, std::vector<uint8_t>& buffer,
                                 int64_t total, int64_t& done, int64_t& lastRefresh);

    // The data folder moved under the chosen folder (the standard name appended unless it ends in it):
    // refused while the target holds the roots, a family application runs, a job is active or another
    // process holds the move's lock; the old place stays as it is, and the catalogs and the stored
    // location change only once the copy and the relink completed. Every outcome is shown to the user.
    void ChangeDataFolderPath(const ZTString& newPath);
    // The document packages under the new root whose document folder lies in the old root's download
    // folder: their folder files and catalog records pointed into the new root, all in one unit of work, and
    // beforeCommit run inside it once everything is written (a throw undoes it all).
    // 1 done, 2 cancelled (nothing changed), 0 failed (the catalog as it was).
    static int32_t RelinkMovedDocuments(const std::shared_ptr<ZTDocumentManager>& manager,
                                 const std::shared_ptr<ZTProgress>& progress, const ZTString& newRoot,
                                 const ZTString& oldRoot, const std::function<void()>& beforeCommit = {});

    // The document's data file pointed at its new place through the open-file dialog: 1 relinked (or the
    // catalog has no element of its item), 0 cancelled, refused (the file another document uses, a new
    // name the user declined) or failed.
    int32_t RelinkDocumentFile(const std::shared_ptr<ZTDocumentModel>& document,
                               const std::shared_ptr<ZTCatalogData>& catalog);

    // The outcomes of a cloud reset's two steps.
    enum : int32_t { kCloudResetFailed = 0, kCloudResetDone = 1, kCloudResetRefused = 2, kCloudResetToldInUse = 3 };
    // The cloud synchronisation of the whole material (document) library ended: the user's cloud contents
    // of its kinds deleted, then its synchronised packages made local again and its placeholders handed
    // back. kCloudResetDone; kCloudResetRefused when the service refused a delete (its reason shown,
    // nothing local changed); kCloudResetToldInUse when the catalog did not take the local part (the user
    // told so); kCloudResetFailed when nobody is signed in, the catalog could not be used or a package kept
    // the cloud state it had (its flag or its emptied record not stored; the other packages are reset).
    int32_t ResetCloudMaterials();
    int32_t ResetCloudDocuments();
    // Tells the user how a reset ended once its steps ran (documents is not looked at unless the
    // materials' step was done): done, or could not be done; a refusal was told already.
    static void TellCloudResetOutcome(int32_t materials, int32_t documents);
    // Asks whether to reset the cloud (No the default), naming what goes and how many items kept only in
    // the cloud are lost; 1 on Yes.
    int32_t ConfirmCloudReset();

    // The environment backup of the content type with the content id (the newest without one) restored into
    // the installed siblings' settings folders: 1 restored (or the module switch off), 0 failed or the id not
    // listed, 2 a family window is open, 3 nobody signed in, 4 neither sibling installed, 5 both older than
    // the backup, 6 one restored and the other older, 7 the listing failed with its reason shown.
    int32_t MigrateSiblingSettings(const ZTString& contentType, const ZTString& contentId = ZTString());

    // The imports of an earlier product's materials: the source folder confirmed in its dialog, then one
    // conversion per sub-folder; failures are told, a cancel ends silently, the lists refresh at the end.
    void ImportTAMaterials();
    void ImportMO4Materials();
    void ImportMO3Materials();
    void ImportToneCollection();
    void Import3DCollection();
    // The packages waiting in the material install folders registered, then the material lists reloaded
    // (also when nothing waited).
    void InstallPendingMaterials();
    // A catalog of an earlier layout brought up to date after a notice; nothing for a current or an
    // unreadable catalog.
    void MigrateMaterialCatalog();
    void MigrateDocumentCatalog();
    // After a data-folder change in this run, the "Material" and "Document" folders of an old data folder
    // of the standard data folder name or "QuilvaneCommon" (any case) go to the recycle bin, each only
    // when it holds nothing the folder listings cannot show and not the data folder in use; a notice then
    // names the folders recycled and those left in place. 0 when the configuration cannot be loaded,
    // else 1.
    int32_t RemoveOldCommonDataFolders(int32_t unused);

    // The product's installer downloaded from an https address of the service into the Downloads folder
    // and handed to the updater, after the cloud jobs were paused: 1 the updater started (the quit event
    // sent), or the user declined or cancelled; 0 no job list or configuration; 2 the download failed or
    // the address was refused; 3 the updater could not be started; 4 a family window is open.
    int32_t DownloadAndRunInstaller(const ZTString& url, const ZTString& versionText, const ZTString& productWord);

    // A material content of the service's pages queued for download and registration: the job's add
    // answer; 0 not run, 2 refused or declined, 3 a job concerns it, 4 the service no longer offers it, 6
    // the package is being uploaded, 7 it is being edited.
    virtual int32_t AddCloudContentMaterial(const ZTString& contentId, const ZTString& ptype,
                                            const ZTString& catalogUuid, const ZTString& items, int32_t character,
                                            int32_t ownList);

    // The work package published on the service from the upload-setting page: its checks, its catalog
    // prepared, its listing gathered as form fields and a thumbnail rendered, then the material upload job
    // queued. 1 queued; 0 not done; 2 the catalog is busy, the user may not upload it or declined; 3 a
    // catalog of catalogs without members; 7 too large; 8 a job concerns it; 9 open in a sibling
    // application; 10 the detach asked for growth entries; 11 being edited; 12 a placeholder; 13 being
    // judged; 14 in collision; 15 lost; 16 the cloud holds another revision. The member is handed on for a
    // catalog of catalogs only.
    virtual int32_t PublishMaterial(const ZTString& member);
    // The questions and notices of the background jobs, carried to the UI thread by the job controller: 1
    // when handled (answers written into the event), 0 for the other handlers.
    uint32_t HandleJobEvent(ZTEvent& event);
    // HandleJobEvent connected on the job controller's sender for each kind it serves.
    void ConnectJobEvents();
    // The project output a job asks for, by kind: "fanzine", "epub", "kindle", "print", "folder", else the
    // kind's family application.
    void RunProjectOutput(const ZTString& projectFile, const ZTString& projectFolder, const ZTString& name,
                          const ZTString& kind);
    // Cloud requests from outside the area and the quit check (bodies in RDInfoAreaCloudRequests.cpp). The
    // menu's download and upload of everything; one registered package's folder; one catalog uuid (a
    // placeholder downloads even with synchronisation off; askFlag 1 needs material synchronisation).
    void SyncAllCloudData();
    void SyncCloudItem(const ZTString& itemPath);
    void DownloadCloudItem(const ZTString& catalogUuid, int32_t askFlag);
    // 1 lets the hub quit, 0 keeps it open (running jobs, declined questions, queued pending updates).
    int32_t QueryQuit();
    // 1 to go ahead with a cloud settings change, 0 declined.
    int32_t ConfirmCloudSyncRun();

    // Documents (RDInfoAreaDocumentCommands.cpp). The recent document of the uuid opened with the shell
    // once its cloud state is resolved and its data is local.
    void OpenRecentDocument(const ZTString& uuid);
    // The document's context menu at the request's position and its chosen command.
    void ShowDocumentContextMenu(const std::shared_ptr<ZTDocumentModel>& document, ZTEvent& event);
    // A document's cloud synchronisation switched on or off after its checks and the guarded question;
    // outcome is the switch's answer (0 when it did not run). 0 when a check refused (told), else 1.
    int32_t SwitchDocumentCloudSync(const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog, bool on,
                                    int32_t& outcome);
    // The document window's delete of a document with the request; empty until the window fills it.
    std::function<void(const std::shared_ptr<ZTDocumentModel>&, ZTEvent&)> deleteDocument;
    // The document catalog's entry of a record id; null when there is none.
    std::shared_ptr<ZTDocumentModel> FindDocumentEntry(int32_t recordId) const;


    // Project outputs through the drawing application (bodies in RDInfoAreaProjectOutput.cpp): an export
    // command sent, 1; 2 the application is not available; 0 failure (nothing sent, no notice).
    // Virtual, like the family applications' operations below, so that tests can script them.
    virtual int32_t RequestVelmoraExport(const ZTString& projectFile);
    virtual int32_t RequestVelmoraKindleExport(const ZTString& projectFile);
    virtual int32_t RequestVelmoraExportTo(const ZTString& outputFile, const ZTString& projectFile);
    // The project's name as a file name of its print data folder; false for a name that would leave it.
    static bool MakePrintFileName(ZTString& out, const ZTString& name);
    int32_t OutputFanzine();
    int32_t OutputKindle();
    int32_t OutputEpub();
    int32_t OutputPrint();
    // The web fanzine's upload queued: 1; 0 not; 2 no web fanzine produced; 8 a job concerns the project;
    // 9 it is open in a sibling application.
    int32_t UploadWebFanzine();
    // The published web fanzine withdrawn at the service, its "uploaded" record removed and its page
    // reopened: 1, or 0 when anything refused (nothing shown).
    int32_t DeleteUploadedFanzine();
    // The material edit page of the local copy the identifiers name; origin "scheme" also shows the start
    // page on a failure. 0 for a placeholder that was not made local, else 1.
    virtual int32_t OpenMaterialEditByIds(const ZTString& catalogUuid, const ZTString& contentId,
                                          const ZTString& origin);
    // The family's applications (bodies in RDInfoAreaFamilyApps.cpp): the file opened in the registered
    // application, or the alert of a missing one of the four known identifiers.
    virtual void OpenFileInApplication(const ZTString& path, const ZTString& appId, const ZTString& usageValue);
    // The package opened in a 3D sibling, marked as edited by the item identifier in its hidden "uuid.txt";
    // quiet shows no alert and switches no page.
    virtual void OpenInGulvane(const ZTString& folder, const ZTString& item, const ZTString& origin, bool saveFirst,
                               bool quiet);
    virtual void OpenInOstrane(const ZTString& folder, const ZTString& item, const ZTString& origin, bool saveFirst,
                               bool quiet);

    // The package at the address installed under its own folder tag (body in RDInfoAreaAdminDownload.cpp):
    // 1 installed, 2 already installed or cancelled, 0 failure.
    int32_t AdminDownload(const ZTString& catalogUuid, const ZTString& url);

    // The kind last asked of ShowPage, the address last asked of OpenAddress.
    int32_t GetShownPage() const noexcept { return m_shownKind; }
    const ZTString& GetOpenedAddress() const noexcept { return m_address; }
    int32_t IsPageModal() const noexcept { return m_modal; }

    // State readers.
    const std::shared_ptr<RDWebViewContainerView>& GetPageView() const noexcept { return pageView; }
    int32_t GetPageMode() const noexcept { return pageMode; }
    const ZTString& GetPendingPageUrl() const noexcept { return pendingPageUrl; }
    int32_t GetOpenUrlInPageView() const noexcept { return openUrlInPageView; }
    const std::shared_ptr<ZTJobManagementBaseController>& GetJobListController() const noexcept {
        return jobListController;
    }
    const std::shared_ptr<ZTView>& GetJobListView() const noexcept { return jobListView; }

    // Fields; the material and document controllers, the page sub-mode and flag, the work context and
    // the local page fields are filled by the page openers and the windows' attachment.
    std::shared_ptr<ZTController> materialController;
    std::shared_ptr<ZTController> documentController;
    int32_t pageMode = 0;
    int32_t pageSubMode = 0;
    int32_t pageFlag = 0;
    std::shared_ptr<ZTCatalogData> workCatalog;
    std::shared_ptr<ZTCatalogData> workItem;
    ZTString workPath;
    ZTString workUuid;
    std::vector<std::shared_ptr<ZTString>> workList;
    ZTString previewBackTarget;
    ZTString temporaryFilePath;
    ZTString localPageFolder;
    // The file of the hub's local page shown; empty for other pages.
    ZTString shownPagePath;
    ZTString descriptionText;
    std::shared_ptr<RDWebViewContainerView> pageView;
    std::shared_ptr<ZTStringList> materialGroupLists[4];
    std::shared_ptr<ZTJobManagementBaseModel> jobListModel;
    std::shared_ptr<ZTJobManagementBaseController> jobListController;
    std::shared_ptr<ZTView> jobListView;
    ZTTimer timer;
    ZTString pendingPageUrl;
    int32_t openUrlInPageView = 0;
    // The sign-in state: the last sign-in answer (2 before any), the signed-in flag and whether the saved
    // login keeps a password.
    int32_t startLoginResult = 2;
    int32_t startLoggedIn = 0;
    int32_t startKeepFlag = 0;
    int32_t editContentId = 0;
    int32_t detailEntryFlag = 0;
    // The configuration as stored and as the common-settings page edits it, loaded when the page opens.
    std::shared_ptr<SAppConfig> currentConfig;
    std::shared_ptr<SAppConfig> editedConfig;
    // The data folder relocations completed in this run.
    int32_t dataFolderMoveCount = 0;
    // The progress of the tree copy running; empty otherwise.
    std::shared_ptr<ZTProgress> copyProgress;
    // The link that refused the last tree copy; empty when none did.
    ZTString copyRefusedLink;
    // The trees the completed move carried: each old root with its entries as they stood before the copy,
    // so that the quit gives up only what was carried.
    std::vector<std::pair<ZTString, std::shared_ptr<const w32c::TreeRecord>>> carriedTrees;

private:
    // A hub alert with OK only; nothing without the hub's package.
    static void ShowHubAlert(uint32_t id);
    // A hub question with yes and no: the answer, 0 without the hub's package.
    static uint32_t AskHubQuestion(uint32_t id);
    // The item's first thumbnail as a fresh page thumbnail (the previous one deleted), with the tone of
    // the item's information. An item without a readable thumbnail leaves temporaryFilePath empty: its
    // pages open with no picture, as the pages allow.
    void WritePageThumbnail(const ZTCatalogData& catalog, const ZTString& folder, const ZTString& item,
                               const SCatalogInfo& info, int32_t kind);
    // The page file in the page view, as a file address with "/" only; with a member of a catalog of
    // catalogs named, "?uuid=" and the member follow.
    void OpenLocalPageFile(const ZTString& path);
    void OpenMemberPageFile(const ZTString& path);
    // The element whose thumbnail a page shows: the member, the catalog element of a catalog of catalogs,
    // else the package's main element.
    ZTString PageItemUuid(const SCatalogInfo& info) const;
    // A fresh description folder for the page, the item's description archive unpacked into it and its
    // "index.html" handed to the page: 1, or 0 when the archive could not be unpacked or its page read.
    int32_t ShowItemDescription(const ZTStringList& descriptions, bool material);
public:
    // The package a local-copy query found (workPath set), opened as the work context; uuidSource 0 takes
    // the given uuid, 1 the package's own, 2 none.
    int32_t OpenFoundLocalCopy(int32_t uuidSource, const ZTString& materialUuid);

private:
    // The material window's branches of the dispatcher.
    bool HandleMaterialWindowCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    uint32_t OpenMaterialFromWindow(ZTEvent& event);
    uint32_t EditMaterialFromWindow(uint32_t id, ZTEvent& event);
    uint32_t AnswerJobFreeQuestion(ZTEvent& event);
    uint32_t UpdateCollectionFromWindow(ZTEvent& event);
    uint32_t SyncMaterialFromWindow(uint32_t id, ZTEvent& event);
    // The batch of both collection additions into the collection folder.
    int32_t AddMaterialBatch(const ZTString& folder, const std::vector<std::shared_ptr<ZTMaterialModel>>& materials,
                             bool positional);
    // The local catalog entry added (change 1), relabelled (0) or removed (-1) in the written list and the
    // material window's.
    void KeepLocalCatalogEntry(const SCatalogLocation& entry, int32_t change);

    // The material pages' branches of the dispatcher and their steps.
    bool HandleMaterialPageCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    bool HandleItemQueryCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    bool HandleContentDownloadCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    uint32_t LeaveMaterialDetailPage();
    uint32_t ViewCatalogItem(ZTEvent& event);
    uint32_t ViewCatalogFromPage(ZTEvent& event);
    uint32_t LeaveDetailPageForward(uint32_t id, ZTEvent& event);
    void ReturnToMaterialWindow();
    void ShowMaterialPageAlert(uint32_t id);
    // PublishMaterial's checks and steps; the notice window stays open through them.
    int32_t RunPublishMaterial(const ZTString& member);
    // The text of the step at which the last PublishMaterial failed or was refused without a word of its
    // own, 0 when none is known; ShowPublishFailure tells the user of that answer.
    uint32_t m_publishFailedStep = 0;
    void ShowPublishFailure(int32_t code);

    // The steps of the back navigation.
    void OpenProjectPageOrAlert(int32_t kind);
    // No page kind and no work context left, unasked.
    void LeaveWork();
    void BackToDocumentPage();
    void BackToDocumentList(int32_t kind);
    void BackToStartPage(int32_t index);
    void BackToListPage(int32_t kind);

    // A hub alert with its buttons and icon kind: the chosen button, 0 without the hub's package.
    static uint32_t AskHub(uint32_t id, int32_t buttons, int32_t icon);
    // The export command of the project file (with the output file when one is named) sent to the drawing
    // application; kind 0 fanzine, 1 Kindle, 2 EPUB, 3 print of the current project.
    int32_t SendVelmoraExport(const ZTString& outputFile, const ZTString& projectFile);
    int32_t RunProjectOutput(int32_t kind);
    void OpenInSibling3D(const ZTString& appId, const ZTString& folder, const ZTString& item, const ZTString& origin,
                         bool saveFirst, bool quiet);
    bool HandleProjectOutputCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    bool HandleFamilyAppCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    bool HandleAdminDownloadCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    // The branches of the dispatcher, by topic; each answers whether the id was its own.
    bool HandleNavigationCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    bool HandlePageOpenerCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    bool HandleSiblingCloudCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    // Shows the address in a fresh page view, after the page it replaces ended its work
    // (EndPageWorkForAddress); false, nothing shown, when the user stays on that page.
    bool ShowAddressInPageView(const ZTString& address);
    // A page that replaces the area's local page ends that page's work, as a menu's page change does: the
    // leave question of its kind first, then no page kind and no work context. False when the user stays.
    bool EndPageWorkForAddress();
    // The catalog of the work context (its newest version first, when newest) when it is the content the
    // command names, else none: a page shown after the context's page never acts on that package.
    std::shared_ptr<ZTCatalogData> HeldCatalogOfContent(int32_t contentId, bool newest) const;
    // The page that sent a command is one of the hub's own pages or a service page on the token list.
    bool IsCallingPageTrusted(const ZTEvent& event) const;
    void RunLogin(int32_t pageCode);
    uint32_t RunTimer(ZTEvent& event);
    // The catalogs the cloud update list names, each queued for its cloud download and upload.
    void SyncCatalogCloudUpdates();
    // Sign-ins the periodic pass had refused in a row, and the passes still to run without trying one.
    int32_t m_cloudSignInRefusals = 0;
    int32_t m_cloudPassesWithoutSignIn = 0;
    // The bodies of AutoSignIn, RunCloudSync and RunSettingsBackup, which answer failures they throw.
    int32_t RunAutoSignIn();
    void QueueWholeCloudSync();
    int32_t QueueSettingsBackup(int32_t forced, int32_t quiet);
    void SwitchPage(int32_t kind, const ZTString& address);
    // The shown window's buttons as its selection says (kind 4 or 5); the document window back to browsing.
    void RefreshShownWindow(int32_t kind);
    void ShowServiceAddress(int32_t kind, const ZTString& address);
    void ShowLocalPage(int32_t kind, const ZTString& name);

    void PlaceWindow(const std::shared_ptr<ZTView>& infoAreaView, const std::shared_ptr<ZTView>& view);
    ZTSignalConnectionList m_windowConnections;

    // The question asked while the preference reads nonzero: 1 when accepted (the ticked box then stops
    // it for good) or not asked, 0 declined.
    static int32_t AskGuardedQuestion(const char* preferenceKey, uint32_t id, int32_t buttons, uint32_t accepted);
    // True when a sign-in gave a token without showing a page instead.
    bool SignedInForJobs();
    // The cloud jobs stopped, and waited for in the wait dialog while one still runs (timers 4001, 4002).
    // False when the user cancelled the wait.
    bool StopCloudJobsAndWait(ZTJobManagementController& jobs);
    // The folder holds a package that the document or the material catalog has a row for.
    bool IsRegisteredPackageFolder(const ZTString& path) const;

    // The document branches of the dispatcher (RDInfoAreaDocumentCommands.cpp).
    bool HandleDocumentCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    uint32_t OpenDocumentFromWindow(ZTEvent& event);
    uint32_t SyncDocumentChild(ZTEvent& event);
    uint32_t ShowDocumentChildMenu(ZTEvent& event);
    uint32_t ToggleDocumentFavorite(ZTEvent& event);
    uint32_t CloseDocumentPage();
    uint32_t ShowDocumentProjectList(int32_t listKind, int32_t kind);
    // A colliding or lost folder resolved (alert 0x1600a1 when a family window is open): true when the
    // folder held such a marker.
    bool ResolvedCloudMarkers(const ZTString& path, const std::shared_ptr<ZTCatalogData>& catalog);
    // A document whose main data file is missing relinked after the user agreed: true when its data is
    // there (or it is a placeholder).
    bool EnsureDocumentData(const std::shared_ptr<ZTDocumentModel>& entry, const ZTString& path,
                            const std::shared_ptr<ZTCatalogData>& catalog);

    void RunDocumentMenuCommand(uint32_t chosen, const std::shared_ptr<ZTDocumentModel>& document, const ZTString& path,
                                const std::shared_ptr<ZTCatalogData>& catalog, ZTEvent& event);
    // The cloud branches of the dispatcher (RDInfoAreaCloudCommands.cpp): the index pages' synchronisation
    // of the work package, the project's synchronisation switch, the update buttons.
    bool HandleCloudCommand(uint32_t id, ZTEvent& event, uint32_t& result);
    uint32_t SyncPageItem(bool material);
    uint32_t SwitchProjectCloudSync(ZTEvent& event);
    uint32_t RunUpdateCommand(ZTEvent& event);

    // The dispatcher's connections on the current page view, cut when it is replaced.
    std::vector<boost::signals2::connection> m_pageConnections;
    int32_t m_shownKind = 0;
    int32_t m_modal = 0;
    int32_t m_signOuts = 0, m_noticeAllOnSignOut = 0;
    std::vector<SCatalogLocation> m_localCatalogs;
    // The tick of the last download link taken; 0 for none.
    int64_t m_lastDownloadLinkTick = 0;
    ZTString m_address;
};

std::shared_ptr<RDInfoAreaController> CreateInfoAreaController();
// The tone block of a package's information; the thumbnail kind of a material (1 when its tone is
// monochrome, 0 also without a material).
SCatalogToneSettings ToneOf(const SCatalogInfo& info);
int32_t ThumbnailKindOf(const std::shared_ptr<ZTMaterialModel>& material);
// Starts, or restarts with the new interval and member, the timer's target with a member of the
// controller as its handler; the member is not called once the controller is gone.
void StartInfoAreaTimer(ZTTimer& timer, const ZTTimeSecond& interval, RDInfoAreaController& controller,
                        uint32_t (RDInfoAreaController::*member)(ZTEvent&), uintptr_t target);
// The installer download's progress: kind 1 start, 5 total known, 6 bytes received, 8 end; 0 stops it.
int32_t InstallerDownloadProgress(int32_t kind, int64_t first, int64_t second);
// The code a code event carries: 1 with it, or 0 with -1 when the event holds no int under its key.
int32_t GetEventCode(int32_t& code, const ZTEvent& event);
// A page's file download reports: kind 1 start, 5 total known (c low, d high word), 6 bytes received (a
// low, b high), 8 end; 0 asks to stop once the user cancelled.
int32_t ReportDownloadProgress(uint32_t kind, int32_t a, int32_t b, int32_t c, int32_t d);
// The wait window a caller opened before the download, closed once the total is known.
void SetDownloadWaitWindow(const std::shared_ptr<ZTWindow>& wait);
// 1 once the user cancelled the download, until the next start.
int32_t IsDownloadCancelled();
bool HasDownloadProgress();

} // namespace Zantor::Rhodane

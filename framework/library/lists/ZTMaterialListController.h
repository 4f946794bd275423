#pragma once
// The controller of the material window's result list: on the view the framework gives it, a button bar
// along the bottom and a material list above it; it turns each batch of search results into list items,
// keeps the list in step with the model's change events, answers the list's notifications and the bar's
// commands, and offers the feature controller the operations behind its menu. UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/library/lists/ListBar.h"
#include "framework/library/lists/SMaterialListItemData.h"
#include "framework/library/lists/ZTMaterialSetController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {

class ZTCheckBox;
class ZTFreeFormData;
class ZTPopupButton;
class ZTPushButton;
class ZTView;
struct SListItemRequestThumbnail;
using SMaterialListItemRequestThumbnail = SListItemRequestThumbnail;

class ZTMaterialListController : public ZTMaterialSetController, public SListControllerFlags {
public:
    // Creation flags of this list besides the shared ones.
    static constexpr uint32_t kFlagCloudLine = 0x1000000;
    static constexpr uint32_t kFlagNotice = 0x40000000;
    static constexpr uint32_t kHideBits = 0x10 | 0x20 | 0x40 | 0x100 | 0x200 | 0x400 | 0x800;

    // Bar commands.
    static ZTIdentifier kMaterialListInactiveCommand1;
    static ZTIdentifier kMaterialListInactiveCommand2;
    static ZTIdentifier kMaterialListDeleteCommand;
    static ZTIdentifier kMaterialListOpenCommand;
    static ZTIdentifier kMaterialListExportCommand;
    static ZTIdentifier kMaterialListPublishCommand;
    static ZTIdentifier kMaterialListDisplayModeCommand1;
    static ZTIdentifier kMaterialListDisplayModeCommand2;
    static ZTIdentifier kMaterialListDisplayModeCommand3;
    // Notifications from the feature controller and their parameters.
    static ZTIdentifier kMaterialListStartSearch;
    static ZTIdentifier kMaterialListCheckTarget;
    static ZTIdentifier kMaterialListStartArgument;
    static ZTIdentifier kMaterialListSuspend;
    static ZTIdentifier kMaterialListItemChanged;
    static ZTIdentifier kMaterialListChangedItemId;
    // Sent up from the controller's view.
    static ZTIdentifier kMaterialListOpenRequest;
    static ZTIdentifier kMaterialListItemId;
    static ZTIdentifier kMaterialListOpenHandled;
    static ZTIdentifier kMaterialListExportRequest;
    static ZTIdentifier kMaterialListPublishRequest;
    static ZTIdentifier kMaterialListPlainRequest;
    static ZTIdentifier kMaterialListSelectionForwarded;
    static ZTIdentifier kMaterialListResultsAdded;
    // std::shared_ptr<ZTMaterialModelList>, unsigned.
    static ZTIdentifier kMaterialListResultMaterials;
    static ZTIdentifier kMaterialListResultFinal;
    static ZTIdentifier kMaterialListTagResults;
    // std::shared_ptr<SearchResultMaterialTagItems>, std::shared_ptr<SearchResultMaterialSystemTagItems>.
    static ZTIdentifier kMaterialListTagItems;
    static ZTIdentifier kMaterialListSystemTagItems;

    explicit ZTMaterialListController(int32_t flags);
    ~ZTMaterialListController() override;
    static std::shared_ptr<ZTMaterialListController> Create(int32_t flags);

    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override;
    void OnModelChanged() override;
    void OnSearchStarted(int32_t arg) override;
    void OnResultCountKnown(int32_t count) override;
    void OnResultsAdded(const SSearchResultMaterialBlock& block) override;
    void OnTagsCounted(const std::shared_ptr<SearchResultMaterialTagItems>& tags,
                       const std::shared_ptr<SearchResultMaterialSystemTagItems>& systemTags) override;

    // The item data of one material.
    void CollectItemTexts(SMaterialListItemTexts& out, ZTMaterialModel& material);
    std::shared_ptr<SMaterialListItemData> MakeItemData(ZTMaterialModel& material);

    void GetSelection(std::vector<int32_t>& ids);
    void SetDisplayMode(int32_t mode);
    int32_t GetDisplayMode();
    void SetSortMode(int32_t mode);
    int32_t GetSortMode() const noexcept { return m_sortMode; }
    // The message line that clears the search conditions, shown while a condition narrows the list and
    // when a search lists nothing, so that an empty folder says so.
    void ShowClearConditionsLine(bool shown);
    void RequestItems(const std::vector<int32_t>& positions) { ZTMaterialSetController::RequestItems(positions); }
    void SkipItems(const std::vector<int32_t>& positions) { ZTMaterialSetController::SkipItems(positions); }

    // Command bodies.
    bool CanDeleteSelection();
    bool HasSingleSelection();
    bool HasSelection();
    bool CanPublishSelection();
    void DeleteSelection();
    bool OpenFocusedItem();
    bool OpenItem(int32_t id);
    bool ExportFocusedItem();
    bool PublishFocusedItem();
    void NotifyPlainRequest();
    void UpdateButtons();
    void ProvideThumbnail(int32_t id, SMaterialListItemRequestThumbnail& request);

    // Appends the drag data of the ids that the model holds.
    void AppendDragEntries(const std::vector<int32_t>& ids, std::vector<std::shared_ptr<ZTFreeFormData>>& entries);
    uint32_t HandleViewEvent(ZTEvent& event);
    uint32_t HandleModelEvent(ZTEvent& event);

    // The sort key, order and result mask of a sort mode.
    static void GetSortParameters(int32_t mode, int32_t& key, int32_t& order, uint32_t& mask);
    // The folder order's ids of the model's current entries.
    void ComputeFolderOrder(std::vector<int32_t>& ids);

    int32_t GetCreationFlags() const noexcept { return m_flags; }
    const std::shared_ptr<ZTView>& GetListView() const noexcept { return m_listView; }
    const std::shared_ptr<ZTPushButton>& GetDeleteButton() const noexcept { return m_deleteButton; }
    const std::shared_ptr<ZTPushButton>& GetOpenButton() const noexcept { return m_openButton; }
    const std::shared_ptr<ZTPushButton>& GetExportButton() const noexcept { return m_exportButton; }
    const std::shared_ptr<ZTPushButton>& GetPublishButton() const noexcept { return m_publishButton; }
    const std::shared_ptr<ZTPopupButton>& GetDisplayModePopup() const noexcept { return m_popup; }
    const std::shared_ptr<ZTCheckBox>& GetDisplayModeToggle(int32_t i) const { return m_toggles[size_t(i)]; }
    int32_t GetBarHeight() const noexcept { return m_barHeight; }

private:
    void Relayout();
    void SendUp(const ZTIdentifier& id, ZTEvent& event);
    bool SendFocusedItemUp(const ZTIdentifier& request);
    void ApplyDisplayMode(int32_t mode);
    void PlaceButtons(const std::shared_ptr<ZTView>& container, int32_t top, int32_t& right);
    void PlaceChooser(const std::shared_ptr<ZTView>& container, int32_t top, int32_t height, int32_t right);
    void ConnectView(const std::shared_ptr<ZTView>& container);
    uint32_t HandleCommand(ZTEvent& event);
    uint32_t HandleNotification(ZTEvent& event);
    void DrawFramedBar(ZTEvent& event);
    const void* CheckTarget() const noexcept;
    void ShowMessageLine(bool shown);

    ZTSignalConnectionList m_modelConnections;
    ZTSignalConnectionList m_viewConnections;
    std::shared_ptr<ZTView> m_listView;
    std::shared_ptr<ZTPushButton> m_inactiveButton1;
    std::shared_ptr<ZTPushButton> m_inactiveButton2;
    std::shared_ptr<ZTPushButton> m_openButton;
    std::shared_ptr<ZTPopupButton> m_popup;
    std::shared_ptr<ZTPushButton> m_deleteButton;
    std::shared_ptr<ZTPushButton> m_publishButton;
    std::shared_ptr<ZTPushButton> m_exportButton;
    std::shared_ptr<ZTCheckBox> m_toggles[3];
    int32_t m_flags = 0;
    int32_t m_sortMode = 0;
    int32_t m_checkTarget = 0;
    int32_t m_barHeight = 0;
    bool m_conditionsNarrow = false;
};

} // namespace Zantor

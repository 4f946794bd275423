#pragma once
// The job list view: one row per job record, in list order, as the content view of a vertical scroll
// view. Rows show what the job is, its status, its progress bars and its start/stop and pause/resume
// buttons; running rows are redrawn ten times a second. A button released over itself leaves the view
// as JobStopButtonEvent or JobPauseButtonEvent with the row's index. Owners hold the scroll view and act
// through the *JobList* functions, which do nothing for another view. UI thread only.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTDrawEventParameter;
class ZTFont;
class ZTGraphicContext;
class ZTJobInfo;
class ZTJobManagementModel;

extern ZTIdentifier JobListRedrawTimerId;

class ZTJobManagementView : public ZTView {
public:
    // Hit codes.
    enum : int32_t { kHitNone = 0, kHitPauseButton = 2, kHitStopButton = 3 };

    ZTJobManagementView();
    ~ZTJobManagementView() override;
    static const char* GetClassName() noexcept { return "ZTJobManagementView"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void SetFrame(const SRect& frame) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleCaptureLost(ZTEvent& event) override;
    uint32_t HandleTimer(ZTEvent& event) override;

    void SetModel(const std::shared_ptr<ZTJobManagementModel>& model) { m_model = model; }
    // Content height and line step of the enclosing scroll view from the job count.
    void Relayout();
    // The code of the enabled button under a point of the view, with the row (-1 outside every row).
    using ZTView::HitTest;
    int32_t HitTest(const SPoint& point, int32_t& row);
    void DrawRow(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font, const SRect& row,
                 int32_t index, const ZTJobInfo& job);

    // Geometry, in content space.
    static int32_t GetRowPitch();
    static SRect GetRowRect(int32_t index, int32_t width);
    static SRect GetStopButtonRect(const SRect& row);
    static SRect GetPauseButtonRect(const SRect& row);
    // The buttons of a row.
    static bool HasStopButton(const ZTJobInfo& job);
    static bool IsStopButtonEnabled(const ZTJobInfo& job);
    static bool HasPauseButton(const ZTJobInfo& job);
    static bool IsPauseButtonEnabled(const ZTJobInfo& job);
    // The module string of the status line.
    static uint32_t GetStatusTextId(int32_t state, int32_t kind);

    int32_t GetPressedRow() const noexcept { return m_pressedRow; }
    int32_t GetPressedButton() const noexcept { return m_pressedButton; }

private:
    void DrawBar(ZTGraphicContext& context, const SRect& box, uint64_t total, uint64_t done) const;
    void DrawMovingBar(ZTGraphicContext& context, const SRect& box, uint64_t done) const;
    void DrawButton(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font, const SRect& box,
                    bool enabled, int32_t down, uint32_t captionId) const;
    SPoint GetScroll();

    // The row of the job now, -1 when it left the list.
    int32_t RowOf(const std::shared_ptr<ZTJobManagementModel>& model, const std::shared_ptr<ZTJobInfo>& job) const;

    std::weak_ptr<ZTJobManagementModel> m_model;
    // The job whose button is held: rows move as jobs end, the job does not.
    std::weak_ptr<ZTJobInfo> m_pressedJob;
    int32_t m_pressedRow = -1;
    int32_t m_pressedButton = 0;
    int32_t m_mouseDown = 0;
    SPoint m_pressPoint{0, 0};
};

// The scroll view holding a new job list view, its redraw timer started.
std::shared_ptr<ZTView> CreateJobListView();
// On the content view (a job list view; anything else: nothing).
void SetJobListModel(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTJobManagementModel>& model);
void RelayoutJobListView(const std::shared_ptr<ZTView>& view);

} // namespace Zantor

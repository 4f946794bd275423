#pragma once
// Shows a task's progress: a bar (horizontal or vertical) filled by the ratio of a value to a total, or,
// while no total is set, a band of moving stripes. Passive: no focus, no mouse, no notifications.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTColor.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTGraphicContext;

class ZTProgressBar : public ZTView {
public:
    ZTProgressBar();
    ~ZTProgressBar() override;

    static std::shared_ptr<ZTProgressBar> Create();
    static const char* GetClassName() noexcept { return "ZTProgressBar"; }
    using ZTView::GetClassName;
    // Replaces the contents of out.
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    void OnCreated() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleTimer(ZTEvent& event) override;

    // Each redraws only when what is shown changes.
    void SetTotal(int64_t total);
    void SetValue(int64_t value);
    void SetIndeterminate(int32_t indeterminate);
    // 1 horizontal (growing from the left edge), 2 vertical (from the bottom edge); any other value draws no bar.
    void SetOrientation(int32_t orientation);
    int64_t GetTotal() const noexcept { return m_total; }
    int64_t GetValue() const noexcept { return m_value; }
    int32_t GetOrientation() const noexcept { return m_orientation; }
    int32_t GetIndeterminate() const noexcept { return m_indeterminate; }
    int32_t GetPhase() const noexcept { return m_phase; }
    // The filled length in pixels along the bar for a total and a value.
    int32_t ComputeBarLength(int64_t total, int64_t value) const;

    // The moving stripes over a rectangle for a phase (the colours of entries 5 and 15).
    static void DrawStripes(ZTGraphicContext& context, const SRect& bounds, int32_t phase, const ZTRGBColor& face,
                            const ZTRGBColor& highlight);

private:
    int64_t m_total = 0;
    int64_t m_value = 0;
    int32_t m_orientation = 1;
    int32_t m_indeterminate = 1;
    int32_t m_phase = 0;
};

// Class-checked accessors: true when the view is a progress bar.
bool SetProgressBarTotal(const std::shared_ptr<ZTView>& view, int64_t total);
bool SetProgressBarValue(const std::shared_ptr<ZTView>& view, int64_t value);
bool SetProgressBarOrientation(const std::shared_ptr<ZTView>& view, int32_t orientation);
bool SetProgressBarIndeterminate(const std::shared_ptr<ZTView>& view, int32_t indeterminate);
// 0 if this view isn't a progress bar.
int64_t GetProgressBarTotal(const std::shared_ptr<ZTView>& view);

} // namespace Zantor

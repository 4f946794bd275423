#pragma once
// Remembers where a window was: at each close of the window it stores the window's restored rectangle
// along with whether it was maximised or minimised, under a key name; when attached it restores the window
// there once, shifted so it stays grabbable on the monitor closest to where it was saved. The storage is
// the application's placement store (installed as hooks at its start).
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/window/ZTWindowAttachment.h"

namespace Zantor {

// A stored rectangle moved where the window can be reached on the monitor it lands on (wholly inside it with
// keepInside); false when it is inverted or of a size no window had, to be taken as no stored place. Every
// reader of a stored window place goes through it.
bool PlaceStoredFrame(ZTWindow& window, SRect& frame, int32_t keepInside);

class ZTWindowPlacementSaver : public ZTWindowAttachment {
public:
    // State word bits.
    static constexpr int32_t kStateMinimized = 1, kStateMaximized = 2, kStateVisible = 0x8000;

    ZTWindowPlacementSaver(const ZTString& key, int32_t keepInside);
    ~ZTWindowPlacementSaver() override;
    static const char* GetClassName() noexcept { return "ZTWindowPlacementSaver"; }

    // Attaches a new saver to the window and restores the stored placement; ZTException 1 without window.
    static std::shared_ptr<ZTWindowPlacementSaver> Create(const std::shared_ptr<ZTWindow>& window, const ZTString& key,
                                                          int32_t keepInside);

    void OnAttached() override;
    // Follows the window's closes and restores the stored placement.
    virtual void DidCompleteCreation();
    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;

    // Once only, and never with an empty key.
    void Restore();
    const ZTString& GetKey() const noexcept { return m_key; }
    bool IsRestored() const noexcept { return m_restored; }

private:
    uint32_t OnWindowClosed(ZTEvent& event);

    ZTString m_key;
    bool m_restored = false;
    int32_t m_keepInside = 0;
};

} // namespace Zantor

#pragma once
// The strip along the bottom of the book viewer: seven picture buttons that send the viewer's commands,
// the page position above a short line and the page count below it (a click on the position asks for a
// page to go to), and at the right OK, with Cancel in mode 0. It only sends commands and notifications.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

// Sent by the bar after the user entered a page number to go to.
extern ZTIdentifier BookViewerPageChosenNotification;

// The viewer's commands, in the book viewer's resource namespace.
extern ZTIdentifier BookViewerPageLeftCommand;
extern ZTIdentifier BookViewerPageRightCommand;
extern ZTIdentifier BookViewerOpenCloseCommand;
extern ZTIdentifier BookViewerZoomInCommand;
extern ZTIdentifier BookViewerZoomOutCommand;
extern ZTIdentifier BookViewerResetViewCommand;
extern ZTIdentifier BookViewerSaddleStitchingCommand;

class ZTBookViewerPageControlBarView : public ZTView {
public:
    enum : uint32_t {
        kZoomOutButton = 100,
        kZoomInButton = 101,
        kResetButton = 102,
        kSaddleButton = 103,
        kPageLeftButton = 104,
        kPageRightButton = 105,
        kOpenCloseButton = 106,
        kPositionText = 107,
        kCountText = 108,
        kOkButton = 109,
        kCancelButton = 110,
        kSeparator = 111,
    };

    static std::shared_ptr<ZTBookViewerPageControlBarView> Create(int32_t mode);
    explicit ZTBookViewerPageControlBarView(int32_t mode) : m_mode(mode) {}

    void SetFrame(const SRect& frame) override;

    void SetPosition(int64_t position);
    int64_t GetPosition() const noexcept { return m_position; }
    void SetPageCount(int32_t count);
    int64_t GetPageCount() const noexcept { return m_pageCount; }
    void SetRightToLeft(int32_t flag) noexcept { m_rightToLeft = flag; }
    int32_t GetMode() const noexcept { return m_mode; }

    // The number entry over the position text; handled in any case.
    uint32_t OnPositionClicked(ZTEvent& event);

private:
    void Build();
    void AddCommandButton(uint32_t id, const ZTIdentifier& command, uint32_t picture, uint32_t tooltip);
    void Place(uint32_t id, const SRect& frame);

    int64_t m_position = 1;
    int64_t m_pageCount = 1;
    int32_t m_rightToLeft = 1;
    int32_t m_mode = 0;
};

} // namespace Zantor

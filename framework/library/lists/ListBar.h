#pragma once
// The button bar along the bottom of the material and document lists: icon buttons and text buttons placed
// from the right, the display-mode chooser (a popup on the ordinary bar, three toggles on the framed one),
// and the framed bar's own background and frame. The list controllers describe their buttons; the placing
// and drawing are one body here.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCheckBox;
class ZTEvent;
class ZTPopupButton;
class ZTPushButton;
class ZTView;

struct SListBarButton {
    const ZTIdentifier* command;
    // Icon buttons: a picture and a tooltip; text buttons: a title.
    uint32_t picture;
    uint32_t toolTip;
    const char* title;
    // The creation flag that leaves the button out.
    uint32_t hideBit;
    std::shared_ptr<ZTPushButton>* slot;
};

// The creation flags of the list controllers: how their lists select, open and drag, and which of the
// bar's controls each leaves out.
struct SListControllerFlags {
    static constexpr uint32_t kFlagSingleSelection = 0x1;
    static constexpr uint32_t kFlagOpenSendsOK = 0x2;
    static constexpr uint32_t kFlagOpenByDoubleClick = 0x4;
    static constexpr uint32_t kFlagDraggable = 0x8;
    static constexpr uint32_t kFlagNoInactive1 = 0x10;
    static constexpr uint32_t kFlagNoOpen = 0x20;
    static constexpr uint32_t kFlagNoDelete = 0x40;
    static constexpr uint32_t kFlagNoPublish = 0x100;
    static constexpr uint32_t kFlagNoExport = 0x200;
    static constexpr uint32_t kFlagNoDisplayMode = 0x400;
    static constexpr uint32_t kFlagNoInactive2 = 0x800;
    static constexpr uint32_t kFlagFramedBar = 0x80000000;
    static constexpr int32_t kFolderOrder = 3;
};

// Creation flags the bars share.
constexpr uint32_t kListBarFramed = 0x80000000;
constexpr uint32_t kListBarNoChooser = 0x400;
constexpr uint32_t kListBarHideBits = 0x10 | 0x20 | 0x40 | 0x100 | 0x200 | 0x400 | 0x800;
constexpr int32_t kListBarUnits = 20;
constexpr int32_t kListBarFramedUnits = 26;

// 0 when every hide bit is set, else 26 units on the framed bar and 20 otherwise.
int32_t ListBarHeight(uint32_t flags);
// Icon buttons (created disabled) and then text buttons (enabled, 2 units apart), each 20 units square,
// from right leftwards; right ends at the left edge of the last one placed.
void PlaceListBarButtons(const std::shared_ptr<ZTView>& container, uint32_t flags, int32_t top, int32_t& right,
                         const std::vector<SListBarButton>& icons, const std::vector<SListBarButton>& texts);
// Three toggles ending 4 units from the right edge, vertically centred in the bar.
void PlaceListBarToggles(const std::shared_ptr<ZTView>& container, int32_t top, int32_t height,
                         const ZTIdentifier* const commands[3], const uint32_t pictures[3],
                         std::shared_ptr<ZTCheckBox> out[3]);
// A popup from 2 units to right with the three texts (fetched once into texts), item 0 selected.
std::shared_ptr<ZTPopupButton> PlaceListBarPopup(const std::shared_ptr<ZTView>& container, int32_t top, int32_t right,
                                                 const uint32_t textIds[3], uint32_t toolTip,
                                                 std::vector<std::shared_ptr<ZTString>>& texts);
// The framed bar's background in theme colour 1 with its left, right and bottom lines in theme colour 9.
void DrawFramedListBar(ZTEvent& event, const ZTView& container);

} // namespace Zantor

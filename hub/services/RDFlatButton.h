#pragma once
// The hub's flat push button: a rounded rectangle whose colour shows its state, an optional centred icon,
// an optional left-aligned title and an optional drop-down triangle. A click is reported as the push
// buttons' notification and, when no one takes it, as the button's command.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/ZTResourceKey.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {
class ZTResource;
class ZTVOffscreen;
}

namespace Zantor::Rhodane {

class RDFlatButton : public ZTView {
public:
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouse(ZTEvent& event) override;
    void GetClassName(ZTString& out) const override { out = ZTString("RDFlatButton"); }

    // A direct command id; it replaces a resource reference the key held.
    void SetCommand(uint32_t command) { m_command.SetId(command); }
    // The command named by entry (1-based) of the package's identifier table, resolved at the first read.
    void SetCommandEntry(const std::shared_ptr<ZTResource>& package, int32_t entry) {
        m_command.SetPackageEntry(package, entry);
    }
    uint32_t GetCommand() { return m_command.GetId(); }
    // The document window's names of the same members.
    void SetCommandId(uint32_t command) { SetCommand(command); }
    uint32_t GetCommandId() { return GetCommand(); }
    // Always redraws; the checked look redraws only on a change.
    void SetTitle(const ZTString& title);
    void SetSelected(int32_t selected);
    int32_t GetSelected() const noexcept { return m_selected; }
    // The button's own style flags (1: drop-down, drawn with a marker at the right); stored without a
    // redraw. The view's style stays reachable beside them.
    using ZTView::SetStyle;
    void SetStyle(int32_t flags) noexcept { m_style = flags; }
    int32_t GetButtonStyle() const noexcept { return m_style; }
    // Nonzero sets the drop-down flag of the style flags, 0 clears it; the other flags stay.
    void SetDropDownStyle(uint32_t on) noexcept { m_style = on ? (m_style | 1) : (m_style & ~1); }
    const ZTString& GetTitle() const noexcept { return m_title; }
    void SetIcon(const ZTPiece& icon) { m_icon = std::make_shared<ZTPiece>(icon); }
    // How many times the four state images were made (tests).
    int32_t GetImageBuilds() const noexcept { return m_builds; }

private:
    void BuildImages(int32_t width, int32_t height, const ZTEvent& event);

    ZTString m_title;
    std::shared_ptr<ZTPiece> m_icon;
    ZTResourceKey m_command;
    int32_t m_selected = 0;
    int32_t m_style = 0;
    std::shared_ptr<ZTVOffscreen> m_normal, m_hover, m_pressed, m_disabled;
    int32_t m_builds = 0;
};

std::shared_ptr<RDFlatButton> CreateFlatButton();
// Class-checked: 0 when the view is no flat button.
int32_t SetFlatButtonCommand(const std::shared_ptr<ZTView>& view, uint32_t command);
uint32_t GetFlatButtonCommand(const std::shared_ptr<ZTView>& view);
int32_t SetFlatButtonTitle(const std::shared_ptr<ZTView>& view, const ZTString& title);
int32_t SetFlatButtonSelected(const std::shared_ptr<ZTView>& view, int32_t selected);
int32_t SetFlatButtonStyle(const std::shared_ptr<ZTView>& view, int32_t flags);
int32_t SetFlatButtonIcon(const std::shared_ptr<ZTView>& view, const ZTPiece& icon);
// Enabled exactly when the view tree enables its command; 0 when the view is gone.
uint32_t UpdateFlatButtonEnabled(const std::weak_ptr<ZTView>& view);

} // namespace Zantor::Rhodane

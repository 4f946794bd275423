#pragma once
// A button that drops a popup menu beneath itself; just before opening, a menu event asks its handlers for
// the menu, which lets an owner assemble it when needed.
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTMenu;
class ZTWindow;

extern ZTIdentifier kEventMenuQuery;
extern ZTIdentifier kParamMenuEvent;
// The command a popup's view sends to get closed with nothing chosen.
extern ZTIdentifier kCommandDismissPopup;

struct SMenuEventParameter {
    std::shared_ptr<ZTMenu> menu;
};

class ZTMenuEventParameter : public ZTEventParameter<ZTMenuEventParameter, SMenuEventParameter> {
public:
    using SMenuEventParameter = Zantor::SMenuEventParameter;

    // The kind survives only if it is the menu query.
    explicit ZTMenuEventParameter(uint32_t kind);
    explicit ZTMenuEventParameter(const ZTEvent& event);
    ~ZTMenuEventParameter() override;

    static uint32_t GetKey();
    static bool ServesKind(uint32_t kind);

    const std::shared_ptr<ZTMenu>& GetMenu() const noexcept { return m_record.menu; }
    void SetMenu(const std::shared_ptr<ZTMenu>& menu) { m_record.menu = menu; }
};

class ZTMenuButton : public ZTView {
public:
    ZTMenuButton();
    ~ZTMenuButton() override;
    static std::shared_ptr<ZTMenuButton> Create();
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouse(ZTEvent& event) override;
    uint32_t HandleKey(ZTEvent& event) override;
    // While its popup is open the button takes the presses the popup blocks for the rest of the window,
    // so that pressing it again reopens the menu.
    bool AcceptsMouseInput(int32_t category, int32_t pointerKind) override;

    int32_t GetButtonStyle() const noexcept { return m_style; }
    const ZTPiece& GetPicture() const noexcept { return m_picture; }
    const std::shared_ptr<ZTMenu>& GetMenu() const noexcept { return m_menu; }
    const std::shared_ptr<ZTMenu>& GetShownMenu() const noexcept { return m_shownMenu; }
    const std::shared_ptr<ZTWindow>& GetPopupWindow() const noexcept { return m_popup; }
    bool IsHover() const noexcept { return m_hover != 0; }
    // The menu a handler answers to the menu query (even an empty one), else the stored one.
    std::shared_ptr<ZTMenu> GetMenuToShow();
    void OpenMenu();
    // The touch form: the menu in a tiled menu window over the work area instead of the popup.
    void OpenTiledMenu();
    uint32_t OnPopupEvent(ZTEvent& event);
    uint32_t OnPopupKey(ZTEvent& event);

private:
    friend void SetMenuButtonMenu(const std::shared_ptr<ZTView>&, const std::shared_ptr<ZTMenu>&);
    friend void SetMenuButtonStyle(const std::shared_ptr<ZTView>&, int32_t);
    friend void SetMenuButtonPicture(const std::shared_ptr<ZTView>&, const ZTPiece&);

    void ClosePopup();
    // Chosen commands, a cancel and keys of the popup's view come to this button.
    void ConnectPopup(const std::shared_ptr<ZTView>& view, bool menuView);
    void SetHover(bool hover);

    std::shared_ptr<ZTMenu> m_menu;
    std::shared_ptr<ZTMenu> m_shownMenu;
    int32_t m_style = 1;
    ZTPiece m_picture;
    std::shared_ptr<ZTWindow> m_popup;
    // A closed popup is kept until the next one closes, so that its views outlive the dispatch that
    // closed them.
    std::shared_ptr<ZTWindow> m_retired;
    int32_t m_hover = 0;
    std::vector<boost::signals2::scoped_connection> m_popupConnections;
};

// Class-checked: nothing, or an empty menu, for a view that is no menu button.
void SetMenuButtonMenu(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTMenu>& menu);
std::shared_ptr<ZTMenu> GetMenuButtonMenu(const std::shared_ptr<ZTView>& view);
void SetMenuButtonStyle(const std::shared_ptr<ZTView>& view, int32_t style);
void SetMenuButtonPicture(const std::shared_ptr<ZTView>& view, const ZTPiece& picture);

} // namespace Zantor

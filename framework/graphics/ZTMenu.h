#pragma once
// Menus as plain data: ordered items naming commands, with captions, states and submenus, read from the
// menu records of resource packages and edited by code. The main menu adds which item heads which
// standard submenu.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/ZTResourceKey.h"

namespace Zantor {

class ZTImportResourceStream;
class ZTMenuItem;
class ZTResource;
class ZTView;

class ZTMenu {
public:
    ZTMenu();
    // A deep copy: items and submenus are copied, item views shared.
    ZTMenu(const ZTMenu& other);
    ZTMenu& operator=(const ZTMenu&) = delete;
    virtual ~ZTMenu();

    void Append(const std::shared_ptr<ZTMenuItem>& item);
    // Later items move up; an index outside the menu changes nothing.
    void RemoveAt(int32_t index);
    int32_t GetCount() const noexcept { return static_cast<int32_t>(m_items.size()); }
    // Null outside the menu.
    std::shared_ptr<ZTMenuItem> GetItem(int32_t index) const;
    const std::vector<std::shared_ptr<ZTMenuItem>>& GetItems() const noexcept { return m_items; }

    // The first item of this menu (not its submenus) with the id.
    bool FindIndex(int32_t& index, uint32_t itemId) const;
    // Depth first in display order, a submenu before the next item; null when none.
    std::shared_ptr<ZTMenuItem> FindItemById(uint32_t itemId) const;
    // The same walk comparing each item's resolved command.
    std::shared_ptr<ZTMenuItem> FindItemByCommand(uint32_t command) const;

    // Reads a record of section "ZTMenu"; any other section reads nothing.
    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);

private:
    std::vector<std::shared_ptr<ZTMenuItem>> m_items;
};

class ZTMenuItem {
public:
    enum Flag : uint32_t { kEnabled = 1, kChecked = 2, kSeparator = 4, kNumber = 8 };

    ZTMenuItem();
    // Copies every member; the view is shared, a submenu copied.
    ZTMenuItem(const ZTMenuItem& other);
    ZTMenuItem& operator=(const ZTMenuItem&) = delete;
    virtual ~ZTMenuItem();

    static std::shared_ptr<ZTMenuItem> CreateSeparator();

    // Reads a record of section "ZTMenuItem"; any other section reads nothing.
    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);

    uint32_t GetItemId() const noexcept { return m_itemId; }
    void SetItemId(uint32_t id) noexcept { m_itemId = id; }
    const ZTString& GetCaption() const noexcept { return m_caption; }
    void SetCaption(const ZTString& caption) { m_caption = caption; }
    char16_t GetAccessKey() const noexcept { return m_accessKey; }
    void SetAccessKey(char16_t key) noexcept { m_accessKey = key; }
    // Resolves the command key; 0 for none.
    uint32_t GetCommand();
    void SetCommand(uint32_t command) { m_command.SetId(command); }
    const ZTResourceKey& GetCommandKey() const noexcept { return m_command; }
    int32_t GetArgument() const noexcept { return m_argument; }
    void SetArgument(int32_t argument) noexcept { m_argument = argument; }
    int32_t GetEnabled() const noexcept { return m_enabled; }
    void SetEnabled(int32_t enabled) noexcept { m_enabled = enabled; }
    int32_t GetSeparator() const noexcept { return m_separator; }
    void SetSeparator(int32_t separator) noexcept { m_separator = separator; }
    int32_t GetChecked() const noexcept { return m_checked; }
    void SetChecked(int32_t checked) noexcept { m_checked = checked; }
    int32_t GetNumber() const noexcept { return m_number; }
    void SetNumber(int32_t number) noexcept { m_number = number; }
    // Copies the picture; true when it has a positive width and height.
    bool GetPicture(ZTPiece& out) const;
    void SetPicture(const ZTPiece& picture) { m_picture = picture; }
    const std::shared_ptr<ZTView>& GetView() const noexcept { return m_view; }
    void SetView(const std::shared_ptr<ZTView>& view) { m_view = view; }
    const std::shared_ptr<ZTMenu>& GetSubmenu() const noexcept { return m_submenu; }
    void SetSubmenu(const std::shared_ptr<ZTMenu>& submenu) { m_submenu = submenu; }

private:
    uint32_t m_itemId = 0;
    ZTString m_caption;
    char16_t m_accessKey = 0;
    ZTResourceKey m_command;
    int32_t m_argument = 0;
    int32_t m_enabled = 0;
    int32_t m_separator = 0;
    int32_t m_checked = 0;
    int32_t m_number = 0;
    ZTPiece m_picture;
    std::shared_ptr<ZTView> m_view;
    std::shared_ptr<ZTMenu> m_submenu;
};

class ZTMainMenu {
public:
    ZTMainMenu();
    // A deep copy of the menu and a copy of the role table.
    ZTMainMenu(const ZTMainMenu& other);
    ZTMainMenu& operator=(const ZTMainMenu&) = delete;
    virtual ~ZTMainMenu();

    void SetMenu(const std::shared_ptr<ZTMenu>& menu) { m_menu = menu; }
    const std::shared_ptr<ZTMenu>& GetMenu() const noexcept { return m_menu; }
    // Inserts or replaces.
    void SetRoleItem(int32_t role, uint32_t itemId);
    // The submenu of the role's item; null without menu, role, item or submenu.
    std::shared_ptr<ZTMenu> GetRoleSubmenu(int32_t role) const;
    const std::map<int32_t, uint32_t>& GetRoles() const noexcept { return m_roles; }

private:
    std::shared_ptr<ZTMenu> m_menu;
    std::map<int32_t, uint32_t> m_roles;
};

// The first item's submenu when the menu and that submenu are present and not empty; else null.
std::shared_ptr<ZTMenu> GetFirstItemSubmenu(const std::shared_ptr<ZTMenu>& menu);
// Appends the source's items (shared) to the target; nothing when either is null.
void AppendMenuItems(const std::shared_ptr<ZTMenu>& target, const std::shared_ptr<ZTMenu>& source);

// Hands the application menu and the second menu to the windows; the window registry installs the hook,
// and without one nothing happens.
using WindowMenusHook = void (*)(const std::shared_ptr<ZTMenu>& applicationMenu, const std::shared_ptr<ZTMenu>& secondMenu);
void SetWindowMenusHook(WindowMenusHook hook);
void SetWindowMenus(const std::shared_ptr<ZTMenu>& applicationMenu, const std::shared_ptr<ZTMenu>& secondMenu);

// Gives the resource reader the builders of menus and command-shortcut tables; part of the framework's
// start-up, beside the image services.
void InstallResourceMenuReaders();

} // namespace Zantor

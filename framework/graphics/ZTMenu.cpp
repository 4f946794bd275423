/*
 * Builds menu trees from package records, then copies, searches and joins them. Loading is
 * mutually recursive: a menu reads its list of entries, each entry loads an item, and an item
 * holding a nested submenu record goes back through ReadMenu to load another menu. Menus hold
 * their items by shared pointer, and so do items their submenus, so lookups hand out the live
 * objects, while the copy constructors duplicate the tree. A main menu adds a map from roles to
 * item ids on top of such a tree.
 */
#include "framework/graphics/ZTMenu.h"

#include <algorithm>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTNestingLevel.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTCommandShortcut.h"

namespace Zantor {

namespace {

// A menu that names itself as a submenu, directly or through others, would read for ever.
constexpr int32_t kMaxMenuDepth = 64;
// Counts the menu loads in progress on this thread; per thread, so that parallel loads do not add
// to each other's depth.
thread_local int32_t t_menuDepth = 0;

// Tests an item before its submenu, and that submenu before the next sibling, so with duplicate
// values the match nearest the top in reading order wins. The recursion ends only if no menu
// contains itself.
std::shared_ptr<ZTMenuItem> FindDepthFirst(const std::vector<std::shared_ptr<ZTMenuItem>>& items,
                                           bool (*match)(ZTMenuItem&, uint32_t), uint32_t value) {
    for (const auto& item : items) {
        if (!item) continue;
        if (match(*item, value)) return item;
        if (const auto& sub = item->GetSubmenu())
            if (auto hit = FindDepthFirst(sub->GetItems(), match, value)) return hit;
    }
    return nullptr;
}

// Never returns null: a record of another section gives an empty menu.
std::shared_ptr<ZTMenu> ReadMenu(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    auto menu = std::make_shared<ZTMenu>();
    menu->LoadFromResource(record, package);
    return menu;
}

std::shared_ptr<ZTCommandShortcut> ReadCommandShortcut(ZTImportResourceStream& record,
                                                       const std::shared_ptr<ZTResource>& package) {
    auto table = std::make_shared<ZTCommandShortcut>();
    table->LoadFromResource(record, package);
    return table;
}

} // namespace

ZTMenu::ZTMenu() = default;

// Clones each item, and the item's copy constructor clones its submenu in turn. Null entries stay
// null so that indexes match the source.
ZTMenu::ZTMenu(const ZTMenu& other) {
    m_items.reserve(other.m_items.size());
    for (const auto& item : other.m_items) m_items.push_back(item ? std::make_shared<ZTMenuItem>(*item) : nullptr);
}

ZTMenu::~ZTMenu() = default;

void ZTMenu::Append(const std::shared_ptr<ZTMenuItem>& item) { m_items.push_back(item); }

// An index out of range is ignored. Later items move down: removing 1 from three items puts the
// former item 2 at index 1.
void ZTMenu::RemoveAt(int32_t index) {
    if (index < 0 || index >= GetCount()) return;
    m_items.erase(m_items.begin() + index);
}

std::shared_ptr<ZTMenuItem> ZTMenu::GetItem(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[static_cast<size_t>(index)];
}

// Looks at this level only, unlike FindItemById. On false, index keeps the caller's value.
bool ZTMenu::FindIndex(int32_t& index, uint32_t itemId) const {
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (m_items[static_cast<size_t>(i)] && m_items[static_cast<size_t>(i)]->GetItemId() == itemId) {
            index = i;
            return true;
        }
    }
    return false;
}

std::shared_ptr<ZTMenuItem> ZTMenu::FindItemById(uint32_t itemId) const {
    return FindDepthFirst(m_items, [](ZTMenuItem& item, uint32_t id) { return item.GetItemId() == id; }, itemId);
}

std::shared_ptr<ZTMenuItem> ZTMenu::FindItemByCommand(uint32_t command) const {
    return FindDepthFirst(m_items, [](ZTMenuItem& item, uint32_t c) { return item.GetCommand() == c; }, command);
}

// Adds to the items already present, so a second load appends. A record of another section changes
// nothing.
void ZTMenu::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!record.IsSection(ZTString("ZTMenu"))) return;
    // Must stay alive to the end of the function, because nested submenus are loaded inside the
    // loop below.
    const ZTNestingLevel depth(t_menuDepth, kMaxMenuDepth, "menu record nests submenus too deep");
    const int32_t count = record.ReadInt32(1);
    ZTImportResourceStream list(record, 2);
    // Positions beyond the list read as empty records; a count beyond them only asks for memory.
    const int32_t n = std::min(count, list.GetFieldCount() - 1);
    // Entries start at position 1. A count of 10 with GetFieldCount() at 4 gives n = 3 and reads
    // entries 1 to 3; a zero or negative count reads none.
    for (int32_t i = 1; i <= n; ++i) {
        auto item = std::make_shared<ZTMenuItem>();
        {
            ZTImportResourceStream entry(list, i);
            item->LoadFromResource(entry, package);
        }
        // An entry that is not a ZTMenuItem record is still added, as an item with default values,
        // so later items keep their positions.
        m_items.push_back(item);
    }
}

ZTMenuItem::ZTMenuItem() = default;

// The members are listed by hand: a new field must be added here too, or copies silently lose it.
ZTMenuItem::ZTMenuItem(const ZTMenuItem& other)
    : m_itemId(other.m_itemId),
      m_caption(other.m_caption),
      m_accessKey(other.m_accessKey),
      m_command(other.m_command),
      m_argument(other.m_argument),
      m_enabled(other.m_enabled),
      m_separator(other.m_separator),
      m_checked(other.m_checked),
      m_number(other.m_number),
      m_picture(other.m_picture),
      m_view(other.m_view),
      m_submenu(other.m_submenu ? std::make_shared<ZTMenu>(*other.m_submenu) : nullptr) {}

ZTMenuItem::~ZTMenuItem() = default;

std::shared_ptr<ZTMenuItem> ZTMenuItem::CreateSeparator() {
    auto item = std::make_shared<ZTMenuItem>();
    item->m_separator = 1;
    return item;
}

void ZTMenuItem::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!record.IsSection(ZTString("ZTMenuItem"))) return;
    m_itemId = record.ReadUInt32(1);
    if (const uint32_t caption = record.ReadUInt32(2)) GetResourceString(m_caption, caption, package);
    m_accessKey = static_cast<char16_t>(record.ReadUInt16(3));
    if (const uint32_t command = record.ReadUInt32(4)) m_command.SetPackageEntry(package, static_cast<int32_t>(command));
    // All four states are overwritten from this one field, so a missing bit clears its state.
    const uint32_t flags = record.ReadUInt32(5);
    m_enabled = (flags & kEnabled) ? 1 : 0;
    m_checked = (flags & kChecked) ? 1 : 0;
    m_separator = (flags & kSeparator) ? 1 : 0;
    m_number = (flags & kNumber) ? 1 : 0;
    if (record.GetFieldType(7) == ZTImportResourceStream::kRecord) {
        ZTImportResourceStream layout(record, 7);
        m_view = GetResourceViewCreator()(layout, package);
    }
    if (record.GetFieldType(9) == ZTImportResourceStream::kRecord) {
        ZTImportResourceStream submenu(record, 9);
        m_submenu = ReadMenu(submenu, package);
    }
    // The references by id come after the nested records and target the same members, so they can
    // replace what fields 7 and 9 gave. Zero means no reference and leaves the member alone.
    if (const uint32_t view = record.ReadUInt32(6)) CreateResourceView(m_view, view, package);
    if (const uint32_t submenu = record.ReadUInt32(8)) GetResourceMenu(m_submenu, submenu, package);
}

uint32_t ZTMenuItem::GetCommand() { return m_command.GetId(); }

// out is assigned even when the result is false; a 16 x 0 picture counts as none.
bool ZTMenuItem::GetPicture(ZTPiece& out) const {
    out = m_picture;
    return m_picture.GetWidth() > 0 && m_picture.GetHeight() > 0;
}

ZTMainMenu::ZTMainMenu() = default;

// Roles hold item ids, not pointers, so the copied map finds the items of the cloned menu.
ZTMainMenu::ZTMainMenu(const ZTMainMenu& other)
    : m_menu(other.m_menu ? std::make_shared<ZTMenu>(*other.m_menu) : nullptr), m_roles(other.m_roles) {}

ZTMainMenu::~ZTMainMenu() = default;

void ZTMainMenu::SetRoleItem(int32_t role, uint32_t itemId) { m_roles[role] = itemId; }

// The id is looked up on each call, so a role may be set before its item exists. An unset role, an
// absent item and an item without a submenu all give null.
std::shared_ptr<ZTMenu> ZTMainMenu::GetRoleSubmenu(int32_t role) const {
    if (!m_menu) return nullptr;
    auto it = m_roles.find(role);
    if (it == m_roles.end()) return nullptr;
    std::shared_ptr<ZTMenuItem> item = m_menu->FindItemById(it->second);
    return item ? item->GetSubmenu() : nullptr;
}

// An empty submenu counts as none, so a non-null result has at least one entry.
std::shared_ptr<ZTMenu> GetFirstItemSubmenu(const std::shared_ptr<ZTMenu>& menu) {
    if (!menu || menu->GetCount() == 0) return nullptr;
    std::shared_ptr<ZTMenuItem> first = menu->GetItem(0);
    if (!first || !first->GetSubmenu() || first->GetSubmenu()->GetCount() == 0) return nullptr;
    return first->GetSubmenu();
}

// Items are shared, not cloned: a change to one shows in both menus.
void AppendMenuItems(const std::shared_ptr<ZTMenu>& target, const std::shared_ptr<ZTMenu>& source) {
    if (!target || !source) return;
    // Fixed before the loop: appending a menu of three items to itself ends at six, while a live
    // count would grow with each step.
    const int32_t n = source->GetCount();  // the same menu may be both
    for (int32_t i = 0; i < n; ++i) target->Append(source->GetItem(i));
}

namespace {
// While this is null, SetWindowMenus does nothing.
WindowMenusHook g_windowMenus = nullptr;
}

void SetWindowMenusHook(WindowMenusHook hook) { g_windowMenus = hook; }

void SetWindowMenus(const std::shared_ptr<ZTMenu>& applicationMenu, const std::shared_ptr<ZTMenu>& secondMenu) {
    if (g_windowMenus) g_windowMenus(applicationMenu, secondMenu);
}

void InstallResourceMenuReaders() {
    SetResourceMenuReader(&ReadMenu);
    SetResourceCommandShortcutReader(&ReadCommandShortcut);
}

} // namespace Zantor

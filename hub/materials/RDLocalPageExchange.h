#pragma once
// The exchange of the hub's local pages with their scripts: a page-ready flag and a typed value cache in
// the host view's property store, so that values set while the page loads are replayed when it reports
// ready, and the forms in which values go to the page and come back. Every operation takes the host
// view as a weak pointer and does nothing (reads as empty) once it is gone.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTVault.h"
#include "hub/services/RDHubModule.h"

namespace Zantor {
class ZTIdentifier;
class ZTView;
} // namespace Zantor

namespace Zantor::Rhodane {

using PageViewRef = std::weak_ptr<ZTView>;

// The four parallel columns of a page's group rows; row i is element i of each.
using PageGroupColumns = std::array<ZTConstStringListPtr, 4>;

// ---- The cache (least forms of the typed view accessors: absent values read as empty or 0) ----
void SetPageText(const PageViewRef& view, uint32_t key, const ZTString& value);
ZTString GetPageText(const PageViewRef& view, uint32_t key);
void SetPageUInt(const PageViewRef& view, uint32_t key, uint32_t value);
uint32_t GetPageUInt(const PageViewRef& view, uint32_t key);
void SetPageInt(const PageViewRef& view, uint32_t key, int32_t value);
int32_t GetPageInt(const PageViewRef& view, uint32_t key);
void SetPageList(const PageViewRef& view, uint32_t key, const ZTStringListPtr& value);
// False, out untouched, when no list is stored.
bool GetPageList(const PageViewRef& view, uint32_t key, ZTStringListPtr& out);
void SetPageConstList(const PageViewRef& view, uint32_t key, const ZTConstStringListPtr& value);
bool GetPageConstList(const PageViewRef& view, uint32_t key, ZTConstStringListPtr& out);
void ErasePageValues(const PageViewRef& view, std::initializer_list<const ZTIdentifier*> keys);

// ---- Calls ----
// The page function's answer; empty without a live view or browser. Arguments go out unchanged.
ZTString CallLocalPage(const PageViewRef& view, const char* function, std::initializer_list<ZTString> arguments = {});
ZTString CallLocalPageWith(const PageViewRef& view, const char* function, const std::vector<ZTString>& arguments);
// The command id as a control notification of the host view; nothing once it is gone.
void NotifyFromPage(const PageViewRef& view, uint32_t commandId);

// One page's exchange through its ready flag: before the page reports ready every value only goes to
// the cache, afterwards it also goes to the page, and the page-first reads ask the page.
class LocalPageExchange {
public:
    explicit LocalPageExchange(const ZTIdentifier& readyKey) : m_readyKey(readyKey) {}
    bool IsReady(const PageViewRef& view) const;
    void SetReady(const PageViewRef& view, uint32_t value) const;
    uint32_t GetReady(const PageViewRef& view) const;
    // The page's answer when ready, else the cached text.
    ZTString AskText(const PageViewRef& view, const char* function, uint32_t key) const;
    // The page's decimal answer when ready, else the cached flag.
    bool AskBoolean(const PageViewRef& view, const char* function, uint32_t key) const;
    void SendText(const PageViewRef& view, const char* function, uint32_t key, const ZTString& value) const;
    // "setMode" with the mode only when it is switched on; the flag is cached as 0 or 1.
    void SendMode(const PageViewRef& view, const char* mode, uint32_t key, uint32_t on) const;
    void SendThumbnail(const PageViewRef& view, const char* function, uint32_t key, const ZTString& path) const;
    // Ready: one call per row; not ready: the columns cached. Nothing when a column is missing.
    void SendGroupRows(const PageViewRef& view, const std::array<const ZTIdentifier*, 4>& keys,
                       const PageGroupColumns& columns, bool escapeThird) const;

private:
    const ZTIdentifier& m_readyKey;
};

// A page command that becomes a notification of the host view.
struct PageNotification {
    const char* command;
    const ZTIdentifier* id;
};
// Notifies the id of the first entry naming the command (case counts); false when none does.
bool NotifyPageCommand(const std::shared_ptr<ZTView>& view, const ZTString& name, const PageNotification* table,
                       size_t count);
template <size_t N>
bool NotifyPageCommand(const std::shared_ptr<ZTView>& view, const ZTString& name, const PageNotification (&table)[N]) {
    return NotifyPageCommand(view, name, table, N);
}

// ---- Value forms ----
// "file://" and the path, every backslash turned into "/": C:\a\b.png gives file://C:/a/b.png.
ZTString MakePageFileAddress(const ZTString& path);
// "file:///", the path and a separator, slashed: C:\m\x gives file:///C:/m/x/.
ZTString MakePageFolderAddress(const ZTString& path);
// A decimal reply whose integer part is not 0; the empty reply and any other text are false.
bool ReadPageBoolean(const ZTString& reply);
// The reply as a decimal integer; false, value untouched, when it does not read as one.
bool ReadPageInteger(const ZTString& reply, int32_t& value);

// Sends the file address to the page function only when the path names an existing file; any failure
// while checking or sending is swallowed.
void SendPageThumbnail(const PageViewRef& view, const char* function, const ZTString& path);
// One call of the function per row of the first column (four arguments), the third escaped for HTML
// when asked; a failure ends the rows. Nothing when a column is missing or a column is shorter.
void SendPageGroupRows(const PageViewRef& view, const char* function, const PageGroupColumns& columns,
                       bool escapeThird);
bool HasAllColumns(const PageGroupColumns& columns);
void SetPageColumns(const PageViewRef& view, const std::array<const ZTIdentifier*, 4>& keys,
                    const PageGroupColumns& columns);
// Columns that are absent stay empty.
void GetPageColumns(const PageViewRef& view, const std::array<const ZTIdentifier*, 4>& keys, PageGroupColumns& out);

} // namespace Zantor::Rhodane

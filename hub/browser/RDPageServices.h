#pragma once
// Small services of the hub's web side: the page's modal-state signals, the addresses of the service's
// guide pages, and the version of the web white-list file read at start-up.
#include <xercesc/util/XercesDefs.hpp>

#include <memory>

#include "framework/foundation/ZTString.h"
#include "hub/browser/RDWebViewFilter.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

constexpr const char* kQuickHelpTemplate = "%s/%s/gd.html?app=zel&ver=%s&page=help-quick";
constexpr const char* kSyncErrorHelpTemplate = "%s/%s/gd.html?app=zel&ver=%s&page=error-sync";
constexpr const char* kSupportTemplate = "%s/%s/gd.html?app=zel&ver=%s&page=help-support";
constexpr const char* kCatalogGuideTemplate = "%s/%s/gd.html?app=zel&ver=%s&page=guid-make-catalog";

// "inModal" / "outModal" to the page of a web view; nothing for an empty pointer.
void NotifyPageInModal(const std::shared_ptr<ZTView>& view);
void NotifyPageOutModal(const std::shared_ptr<ZTView>& view);

// The template with the service's base address, the locale text and the hub's version without its dots;
// false (address unchanged) without a base address, a locale text or a template.
bool BuildGuidePageUrl(ZTString& out, const ZTString& addressTemplate);
bool GetQuickHelpUrl(ZTString& out);
bool GetSyncErrorHelpUrl(ZTString& out);
bool GetSupportUrl(ZTString& out);
bool GetCatalogGuideUrl(ZTString& out);

// The root's "version" of the packed list: "0" for a missing or unreadable file, empty without the
// attribute.
void ReadWebWhiteListVersion(ZTString& out, const ZTString& path);
// The packed list's "server" entries in order (only "1" turns a flag on); empty for a missing or
// unreadable file, and the entries read before a failure stay.
void LoadWebWhiteList(RDWebViewFilterList& out, const ZTString& path);
// Appends the root's "server" entries.
void ReadWebWhiteListEntries(RDWebViewFilterList& out, const xercesc::DOMElement& root);

} // namespace Zantor::Rhodane

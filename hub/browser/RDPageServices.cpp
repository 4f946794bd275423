#include "hub/browser/RDPageServices.h"

#include <xercesc/dom/DOM.hpp>

#include <memory>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/ServerConfiguration.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDModuleSettings.h"
#include "hub/services/RDTemporaryFilePath.h"

namespace Zantor::Rhodane {

void NotifyPageInModal(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    ZTString ignored;
    CallPageFunction(view, ignored, ZTString("inModal"), {});
}

void NotifyPageOutModal(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    ZTString ignored;
    CallPageFunction(view, ignored, ZTString("outModal"), {});
}

bool BuildGuidePageUrl(ZTString& out, const ZTString& addressTemplate) {
    ZTString base, locale, version;
    if (!GetServiceBaseURL(base)) return false;
    RDModuleSettings::GetLocaleText(locale);
    if (locale.GetLength() == 0 || addressTemplate.GetLength() == 0) return false;
    GetHubModuleVersion(version);
    ZTString::ReplaceAll(version, ZTString("."), ZTString());
    ZTString::Format(out, addressTemplate, base, locale, version);
    return true;
}

bool GetQuickHelpUrl(ZTString& out) { return BuildGuidePageUrl(out, ZTString(kQuickHelpTemplate)); }
bool GetSyncErrorHelpUrl(ZTString& out) { return BuildGuidePageUrl(out, ZTString(kSyncErrorHelpTemplate)); }
bool GetSupportUrl(ZTString& out) { return BuildGuidePageUrl(out, ZTString(kSupportTemplate)); }
bool GetCatalogGuideUrl(ZTString& out) { return BuildGuidePageUrl(out, ZTString(kCatalogGuideTemplate)); }

namespace {

// The packed list's document, unpacked beside the file for the read; empty for a missing or unreadable
// file. The unpacked copy is removed when the read ends.
struct SWhiteListDocument {
    std::unique_ptr<xercesc::DOMDocument, void (*)(xercesc::DOMDocument*)> document{nullptr, [](xercesc::DOMDocument* d) {
                                                                                         if (d) d->release();
                                                                                     }};
    const xercesc::DOMElement* root = nullptr;

    bool Read(const ZTString& path) {
        if (!PathExists(path)) return false;
        ZTString unpackedPath(path);
        unpackedPath.Append(ZTString(".unpacked"));
        RDTemporaryFilePath unpacked(unpackedPath);
        if (!UnpackFileTo(unpacked.GetPath(), path)) return false;
        ZTData bytes;
        {
            ZTFileStream file(unpacked.GetPath(), ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
            const int64_t size = file.GetSize();
            if (size < 0 || size > (int64_t(1) << 30)) return false;
            uint8_t* target = bytes.SetSize(int32_t(size));
            if (size > 0) file.Read(target, int32_t(size));
        }
        auto parser = CreateXmlParser();
        document.reset(parser->ParseMemory(bytes.GetBytes(), size_t(bytes.GetSize())));
        root = document ? document->getDocumentElement() : nullptr;
        return root != nullptr;
    }
};

} // namespace

void ReadWebWhiteListVersion(ZTString& out, const ZTString& path) {
    out = ZTString("0");
    try {
        SWhiteListDocument list;
        if (list.Read(path)) ReadXMLAttribute(out, list.root, "version");
    } catch (...) {
    }
}

void ReadWebWhiteListEntries(RDWebViewFilterList& out, const xercesc::DOMElement& root) {
    for (const xercesc::DOMElement* e = root.getFirstElementChild(); e; e = e->getNextElementSibling()) {
        if (!TagIs(*e, u"server")) continue;
        auto record = std::make_shared<RDWebViewFilter>();
        GetXmlElementText(e, record->pattern);
        ZTString flag;
        ReadXMLAttribute(flag, e, "showbar");
        record->showBar = flag.GetView() == u"1" ? 1 : 0;
        ReadXMLAttribute(flag, e, "addtoken");
        record->addToken = flag.GetView() == u"1" ? 1 : 0;
        ReadXMLAttribute(record->version, e, "ver");
        out.push_back(std::move(record));
    }
}

void LoadWebWhiteList(RDWebViewFilterList& out, const ZTString& path) {
    out.clear();
    try {
        SWhiteListDocument list;
        if (list.Read(path)) ReadWebWhiteListEntries(out, *list.root);
    } catch (...) {
    }
}

} // namespace Zantor::Rhodane

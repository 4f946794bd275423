#include "hub/browser/RDPageServices.h"

#include <xercesc/dom/DOM.hpp>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/net/CloudContentInfo.h"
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

void ReadWebWhiteListVersion(ZTString& out, const ZTString& path) {
    out = ZTString("0");
    try {
        if (!PathExists(path)) return;
        ZTString unpackedPath(path);
        unpackedPath.Append(ZTString(".unpacked"));
        RDTemporaryFilePath unpacked(unpackedPath);
        if (!UnpackFileTo(unpacked.GetPath(), path)) return;
        ZTData bytes;
        {
            ZTFileStream file(unpacked.GetPath(), ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
            const int64_t size = file.GetSize();
            if (size < 0 || size > (int64_t(1) << 30)) return;
            uint8_t* target = bytes.SetSize(int32_t(size));
            if (size > 0) file.Read(target, int32_t(size));
        }
        auto parser = CreateXmlParser();
        xercesc::DOMDocument* document = parser->ParseMemory(bytes.GetBytes(), size_t(bytes.GetSize()));
        if (!document) return;
        if (const xercesc::DOMElement* root = document->getDocumentElement()) ReadXMLAttribute(out, root, "version");
        document->release();
    } catch (...) {
    }
}

} // namespace Zantor::Rhodane

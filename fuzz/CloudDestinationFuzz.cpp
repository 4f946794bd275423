// Content records of a listing reply through the cloud jobs' destination mapping: the new content folder
// (sub-path and key) and every file path, joined to the material and document roots and, for the
// preinstalled materials, to the second install folder. Every accepted path must lie inside its root,
// with no ".." or dots-only component; anything else must be refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudContentListing.h"

using namespace Zantor;

namespace {

const char16_t kMaterialRoot[] = u"C:\\data\\Material";
const char16_t kDocumentRoot[] = u"C:\\data\\Document";
const char16_t kInstallRoot[] = u"C:\\data\\Material\\Install2";

// Independent of the mapping: a strict prefix at a separator, then only plain components.
bool PlainlyInside(const ZTString& path, std::u16string_view root) {
    const std::u16string_view p = path.GetView();
    if (p.size() <= root.size() + 1 || p.substr(0, root.size()) != root || p[root.size()] != u'\\') return false;
    std::u16string_view rest = p.substr(root.size() + 1);
    while (!rest.empty()) {
        const size_t cut = rest.find(u'\\');
        const std::u16string_view part = rest.substr(0, cut);
        if (part.empty() || part.find_first_not_of(u". ") == std::u16string_view::npos) return false;
        if (part.find(u'/') != std::u16string_view::npos || part.find(u':') != std::u16string_view::npos) return false;
        if (cut == std::u16string_view::npos) break;
        rest = rest.substr(cut + 1);
    }
    return true;
}

void Check(const SCloudContentInfo& content) {
    ZTString installed;
    if (PlanInstalledContentFolder(installed, content)) {
        if (!PlainlyInside(installed, kInstallRoot) || !IsCloudKeyText(content.key)) std::abort();
        for (const auto& file : content.files) {
            ZTString path;
            if (ResolveCloudFilePath(path, installed, file.path) && !PlainlyInside(path, installed.GetView())) std::abort();
        }
    } else if (!IsEmpty(installed)) {
        std::abort();
    }
    for (const bool document : {false, true}) {
        ZTString folder;
        if (PlanNewContentFolder(folder, content, document)) {
            if (!PlainlyInside(folder, document ? kDocumentRoot : kMaterialRoot)) std::abort();
            if (!IsCloudKeyText(content.key)) std::abort();
        } else {
            folder = ZTString(document ? kDocumentRoot : kMaterialRoot);
        }
        for (const auto& file : content.files) {
            ZTString path;
            if (ResolveCloudFilePath(path, folder, file.path)) {
                if (!PlainlyInside(path, folder.GetView())) std::abort();
            } else if (!IsEmpty(path)) {
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        SetNamedString(MaterialFolder.Get(), ZTString(std::u16string_view(kMaterialRoot)));
        SetNamedString(DocumentFolder.Get(), ZTString(std::u16string_view(kDocumentRoot)));
        SetNamedString(MaterialInstall2Folder.Get(), ZTString(std::u16string_view(kInstallRoot)));
        return InitializeXml();
    }();
    if (!started || size < 1 || size > (1 << 16)) return 0;
    if (data[0] & 1) {
        // Raw texts: the sub-path, the key and file paths separated by NUL bytes.
        std::vector<std::u16string> parts(1);
        for (size_t i = 1; i < size; ++i) {
            if (data[i] == 0) parts.emplace_back();
            else parts.back() += char16_t(data[i] < 0x80 ? data[i] : 0xFF00 + data[i]);
        }
        SCloudContentInfo content;
        content.subPath = ZTString(std::u16string_view(parts[0]));
        if (parts.size() > 1) content.key = ZTString(std::u16string_view(parts[1]));
        for (size_t i = 2; i < parts.size(); ++i) {
            SCloudFileInfo file;
            file.path = ZTString(std::u16string_view(parts[i]));
            content.files.push_back(file);
        }
        Check(content);
        return 0;
    }
    ZTString message;
    std::vector<SCloudContentInfo> records;
    ParseContentListReply(message, records, ZTData(data + 1, int32_t(size - 1)));
    for (const auto& content : records) Check(content);
    return 0;
}

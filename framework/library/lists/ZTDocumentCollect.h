#pragma once
// Turns a request to show the documents of one collection into the search conditions of the document
// catalog: the root folder of the document side, the collection's title as the conditions' name, and the
// tag conditions the request implies. It never touches the catalog itself.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

class ZTDocumentSetAttribute;

// One tag of the document catalog, as a collection request names it.
struct SDocumentCollectTag {
    // 2 a system tag.
    int32_t kind = 0;
    ZTString name;
    // Nonzero: the request adds no tag conditions.
    int32_t suppressTags = 0;
};

struct SDocumentCollectResult {
    std::shared_ptr<ZTDocumentSetAttribute> attribute;
    std::shared_ptr<ZTString> title;
    // Never set by Collect.
    std::shared_ptr<void> reserved1;
    std::shared_ptr<void> reserved2;
};

class ZTDocumentCollect {
public:
    static constexpr int32_t kKindCount = 17;
    static constexpr int32_t kSystemTagKind = 2;
    // The collection kinds, kind 0 first; the hub asks for kind 0 only.
    static ZTIdentifier kCollectKinds[kKindCount];

    explicit ZTDocumentCollect(const ZTString& rootPath);
    virtual ~ZTDocumentCollect();

    // The kind's title from the framework's package; false, out unchanged, for an id that is no kind.
    static bool GetKindTitle(ZTString& out, uint32_t kind);
    void Collect(SDocumentCollectResult& result, uint32_t kind, std::shared_ptr<SDocumentCollectTag> tag,
                 const ZTFolderTagItemList& folderTags);

private:
    ZTString m_rootPath;
};

} // namespace Zantor

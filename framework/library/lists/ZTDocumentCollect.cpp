/*
 * Builds the document catalog's search conditions and title for one collection kind. An id's
 * position in kCollectKinds links it to its title, since the same position in kTitleIds holds the
 * text's resource id. Collect treats the first kind apart, because only there do the caller's tag
 * and its flags decide the name and the tag conditions.
 */
#include "framework/library/lists/ZTDocumentCollect.h"

#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/lists/ListResources.h"

namespace Zantor {

ZTIdentifier ZTDocumentCollect::kCollectKinds[ZTDocumentCollect::kKindCount];

namespace documentcollect {

// Matched to kCollectKinds by position, so both must keep the same order. The ids do not rise
// steadily and cannot be computed from the index: index 9 gives 0x11006A, index 10 gives 0x110069.
constexpr uint32_t kTitleIds[ZTDocumentCollect::kKindCount] = {
    0x11005A, 0x11005B, 0x11005D, 0x11005F, 0x110060, 0x110061, 0x110063, 0x110064, 0x110068,
    0x11006A, 0x110069, 0x11006B, 0x11006C, 0x110062, 0x110065, 0x110066, 0x110067};
// The system tag the document catalog keeps favourites under.
constexpr const char16_t* kFavoriteTag = u"Favorite";

int32_t KindIndex(uint32_t kind) {
    for (int32_t i = 0; i < ZTDocumentCollect::kKindCount; ++i)
        if (ZTDocumentCollect::kCollectKinds[i].Get() == kind) return i;
    return -1;
}

} // namespace documentcollect

using namespace documentcollect;

ZTDocumentCollect::ZTDocumentCollect(const ZTString& rootPath) : m_rootPath(rootPath) {}

ZTDocumentCollect::~ZTDocumentCollect() = default;

bool ZTDocumentCollect::GetKindTitle(ZTString& out, uint32_t kind) {
    const int32_t index = KindIndex(kind);
    if (index < 0) return false;
    out = GetListText(kTitleIds[index]);
    return true;
}

void ZTDocumentCollect::Collect(SDocumentCollectResult& result, uint32_t kind, std::shared_ptr<SDocumentCollectTag> tag,
                                const ZTFolderTagItemList& folderTags) {
    auto attribute = std::make_shared<ZTDocumentSetAttribute>();
    attribute->SetDocumentPath(m_rootPath);
    ZTString title;
    if (kind == kCollectKinds[0].Get()) {
        if (tag) {
            title = tag->name;
            attribute->SetName(title);
            if (!tag->suppressTags) {
                // A system tag is searched for as the favourites, whatever its own name says; that
                // name becomes only the title. The folder tags are left out in this case.
                if (tag->kind == kSystemTagKind) {
                    ZTSystemTagCloudItem favorite;
                    favorite.SetName(ZTString(kFavoriteTag));
                    attribute->AddSystemTag(favorite);
                } else if (!folderTags.empty()) {
                    attribute->AppendFolderTags(folderTags);
                }
            }
        } else {
            GetKindTitle(title, kind);
            attribute->SetName(title);
        }
    } else {
        GetKindTitle(title, kind);
        attribute->SetName(title);
        // This path never reads the caller's tag. It adds a system tag with no name set, then the
        // folder tags if there are some.
        attribute->AddSystemTag(ZTSystemTagCloudItem());
        if (!folderTags.empty()) attribute->AppendFolderTags(folderTags);
    }
    result.attribute = attribute;
    result.title = std::make_shared<ZTString>(title);
}

} // namespace Zantor

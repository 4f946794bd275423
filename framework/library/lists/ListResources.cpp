/*
 * Loads texts and pictures by id from the framework's resources and turns a ZTException into an
 * empty value. The cached getters fill function-local maps through the uncached ones. They empty a
 * map when its stamp reports outdated, so a returned reference must not be kept across a later
 * call.
 */
#include "framework/library/lists/ListResources.h"

#include <map>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"

namespace Zantor {

ZTString GetListText(uint32_t id) {
    ZTString text;
    try {
        GetResourceString(text, id, GetFrameworkResource());
    } catch (const ZTException&) {
        // No package or no such text: an empty text.
        text = ZTString();
    }
    return text;
}

ZTPiece GetListPiece(uint32_t id) {
    ZTPiece piece;
    try {
        GetResourcePiece(piece, id, GetFrameworkResource());
    } catch (const ZTException&) {
        // No package or no such picture: an empty piece, neither drawn nor hit.
        piece = ZTPiece();
    }
    return piece;
}

const ZTString& GetCachedListText(uint32_t id) {
    static std::map<uint32_t, ZTString> texts;
    static ZTResourceCacheStamp stamp;
    if (stamp.Outdated()) texts.clear();
    ZTString& text = texts[id];
    if (text.GetLength() == 0) text = GetListText(id);
    return text;
}

const ZTPiece& GetCachedListPiece(uint32_t id) {
    static std::map<uint32_t, ZTPiece> pieces;
    static ZTResourceCacheStamp stamp;
    if (stamp.Outdated()) pieces.clear();
    auto found = pieces.find(id);
    // Unlike an empty text, an empty piece is kept, so a picture that failed to load is not tried
    // again until the map is cleared.
    if (found == pieces.end()) found = pieces.emplace(id, GetListPiece(id)).first;
    return found->second;
}

} // namespace Zantor

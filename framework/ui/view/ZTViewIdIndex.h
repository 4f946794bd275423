#pragma once
// The views of a subtree by identifier, answering what the subtree root's FindViewById answers (the first view
// of a depth-first walk that visits each view before its children) without walking the tree each time. A loader
// that resolves many identifiers builds one and, when it makes a view of the subtree the root's last child,
// says so; the index then walks only that view's subtree again.
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

namespace Zantor {

class ZTView;

class ZTViewIdIndex {
public:
    explicit ZTViewIdIndex(ZTView& root);
    ZTViewIdIndex(const ZTViewIdIndex&) = delete;
    ZTViewIdIndex& operator=(const ZTViewIdIndex&) = delete;

    std::shared_ptr<ZTView> Find(uint32_t id) const;
    // `view`, of the subtree, has just become the root's last child, so its subtree now comes last in the walk.
    void MovedToEnd(ZTView& view);

private:
    void Number(ZTView& top);

    // A view's place in the walk; later places are numbered higher.
    using Place = std::pair<uint64_t, ZTView*>;
    uint64_t m_next = 0;
    std::unordered_map<const ZTView*, uint64_t> m_places;
    std::unordered_map<uint32_t, std::set<Place>> m_byId;
};

} // namespace Zantor

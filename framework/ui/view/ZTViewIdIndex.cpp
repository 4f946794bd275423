/*
 * Numbers a subtree's views in walk order and keeps the places sorted per identifier, so a lookup
 * takes the lowest. The index stores raw pointers, so indexed views must outlive its use.
 */
#include "framework/ui/view/ZTViewIdIndex.h"

#include <vector>

#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTViewIdIndex::ZTViewIdIndex(ZTView& root) { Number(root); }

std::shared_ptr<ZTView> ZTViewIdIndex::Find(uint32_t id) const {
    const auto it = m_byId.find(id);
    if (it == m_byId.end() || it->second.empty()) return nullptr;
    return it->second.begin()->second->GetSelf();
}

void ZTViewIdIndex::MovedToEnd(ZTView& view) { Number(view); }

void ZTViewIdIndex::Number(ZTView& top) {
    // Iterative, so that a deep tree costs heap, not stack.
    std::vector<ZTView*> pending{&top};
    ZTViewList children;
    while (!pending.empty()) {
        ZTView* const view = pending.back();
        pending.pop_back();
        // Numbers are never reused: if views A and B share an id at places 0 and 1, moving A gives
        // it 2 and Find then answers B.
        const uint64_t place = m_next++;
        // Identifier 0 names no view, and a view nobody owns cannot be handed out.
        if (const uint32_t id = view->GetIdentifier(); id != 0 && view->IsOwned()) {
            std::set<Place>& places = m_byId[id];
            const auto [old, fresh] = m_places.try_emplace(view, place);
            if (!fresh) {
                places.erase(Place{old->second, view});
                old->second = place;
            }
            places.insert(Place{place, view});
        }
        view->GetSubviews(children);
        // Pushed in reverse, so the first child is popped first.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) pending.push_back(it->get());
    }
}

} // namespace Zantor

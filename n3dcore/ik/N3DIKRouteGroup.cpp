/*
 * Finds the routes between two bodies by walking the skeleton depth first and recording the walk's
 * stack at each arrival. Each route goes into two parallel lists, plain and extended, and the same
 * index in both means the same route. Lookups match on the plain route, whose last hjoint lies on
 * the end body, and hand out the extended one.
 */
#include "n3dcore/ik/N3DIKRouteGroup.h"

#include <new>

namespace N3DCore {

N3DIKRouteGroup::~N3DIKRouteGroup() { Clear(); }

void N3DIKRouteGroup::Clear() {
    while (!m_routes.empty()) m_routes.pop_back();
    while (!m_extended.empty()) m_extended.pop_back();
}

void N3DIKRouteGroup::CollectWalkPath(const N3DIKBodyWalk& walk, N3DIKHjointList& out) {
    out.clear();
    // The stack holds one iterator per connection crossed, each standing on the hjoint by which
    // the walk left that level's body.
    for (const N3DIKHjointIterator& level : walk.GetStack()) out.push_back(level.GetCurrent());
}

int32_t N3DIKRouteGroup::BuildRoutes(N3DIKBody* from, N3DIKBody* to) {
    // The walk does not return its start body, so equal ends could give no route.
    if (!from || !to || from == to) return 0;
    int32_t count = 0;
    try {
        N3DIKBodyWalk walk(from);
        N3DIKHjointList path;
        for (N3DIKBody* b = walk.Next(); b; b = walk.Next()) {
            if (b != to) continue;
            CollectWalkPath(walk, path);
            if (IndexOfRoute(&path) != -1) continue;
            auto route = std::make_unique<N3DIKHjointList>();
            route->reserve(path.size());
            // The mates are stored: each entry's body is the one the step arrives at, and the
            // start body is found through the first entry's mate.
            for (N3DIKHjoint* h : path) route->push_back(h ? h->mate : nullptr);
            auto extended = std::make_unique<N3DIKHjointList>();
            ExtendRoute(route.get(), extended.get());
            // Both lists grow before either push, so a failed allocation cannot leave them with
            // different lengths.
            m_routes.reserve(m_routes.size() + 1);
            m_extended.reserve(m_extended.size() + 1);
            m_routes.push_back(std::move(route));
            m_extended.push_back(std::move(extended));
            ++count;
        }
    } catch (const std::bad_alloc&) {
        // Only the pairs added by this call are taken back; routes from earlier calls stay.
        for (; count > 0; --count) {
            m_routes.pop_back();
            m_extended.pop_back();
        }
        return 0;
    }
    return count;
}

int32_t N3DIKRouteGroup::IndexOfRoute(const N3DIKHjointList* p) const {
    if (!p) return -1;
    auto bodyOf = [](const N3DIKHjoint* h) { return h ? h->body : nullptr; };
    auto mateBodyOf = [](const N3DIKHjoint* h) { return h && h->mate ? h->mate->body : nullptr; };
    for (size_t i = 0; i < m_routes.size(); ++i) {
        const N3DIKHjointList& r = *m_routes[i];
        if (r.size() != p->size()) continue;
        bool same = true;
        // Steps are compared by the bodies at their two ends, not by hjoint, so parallel
        // connections between the same bodies count as equal.
        for (size_t j = 0; same && j < r.size(); ++j)
            same = bodyOf(r[j]) == bodyOf((*p)[j]) && mateBodyOf(r[j]) == mateBodyOf((*p)[j]);
        if (same) return int32_t(i);
    }
    return -1;
}

const N3DIKHjointList* N3DIKRouteGroup::FindRoute(N3DIKBody* from, N3DIKBody* to, int32_t n) const {
    if (!from || !to || from == to) return nullptr;
    for (size_t j = 0; j < m_routes.size(); ++j) {
        if (m_routes[j]->empty() || m_extended[j]->empty()) continue;
        N3DIKBody *start = nullptr, *end = nullptr;
        if (!RouteEnds(m_routes[j].get(), &start, &end) || start != from || end != to) continue;
        // n counts matching routes only, from 0; a negative n finds none.
        if (n-- == 0) return m_extended[j].get();
    }
    return nullptr;
}

bool N3DIKRouteGroup::RouteEnds(const N3DIKHjointList* route, N3DIKBody** start, N3DIKBody** end) {
    if (start) *start = nullptr;
    if (end) *end = nullptr;
    if (!route || route->empty() || !route->front() || !route->back()) return false;
    if (start) *start = route->front()->mate ? route->front()->mate->body : nullptr;
    if (end) *end = route->back()->body;
    return true;
}

bool N3DIKRouteGroup::ExtendRoute(const N3DIKHjointList* route, N3DIKHjointList* extended) {
    if (!route || route->empty() || !extended) return false;
    *extended = *route;
    N3DIKHjoint* last = route->back();
    N3DIKBody* end = last ? last->body : nullptr;
    if (!end) return true;
    const N3DIKHjoint* before = route->size() > 1 ? (*route)[route->size() - 2] : nullptr;
    if (route->size() > 1 && before && before->body == end) return true;
    N3DIKHjointIterator round(end);
    // The first kind-1 hjoint decides, even when it adds nothing. With kinds 2, 1, 1 round the end
    // body, the second one's mate is appended; if that second one is the route's last hjoint, the
    // search stops and the third is not tried.
    for (N3DIKHjoint* h = round.GetCurrent(); h; h = round.Next()) {
        if (h->kind != 1) continue;
        if (h != last) extended->push_back(h->mate);
        break;
    }
    return true;
}

} // namespace N3DCore

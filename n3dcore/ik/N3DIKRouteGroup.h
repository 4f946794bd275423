#pragma once
// The routes between two bodies of a skeleton, found by a depth-first walk and stored twice: as found,
// and extended by the hjoint that closes the route at its end body.
#include <cstdint>
#include <memory>
#include <vector>

#include "n3dcore/ik/N3DIKSkeleton.h"

namespace N3DCore {

using N3DIKBodyWalk = N3DIKBAroundBodyIteratorTmpl<N3DIKHjointIterator>;

class N3DIKRouteGroup {
public:
    N3DIKRouteGroup() = default;
    N3DIKRouteGroup(const N3DIKRouteGroup&) = delete;
    N3DIKRouteGroup& operator=(const N3DIKRouteGroup&) = delete;
    virtual ~N3DIKRouteGroup();

    // Stores every route the walk finds from one body to the other, again on every call; the count stored.
    int32_t BuildRoutes(N3DIKBody* from, N3DIKBody* to);
    // The n-th stored extended route from `from` to `to`; it stays valid until Clear.
    const N3DIKHjointList* FindRoute(N3DIKBody* from, N3DIKBody* to, int32_t n) const;
    int32_t IndexOfRoute(const N3DIKHjointList* hjoints) const;
    static bool RouteEnds(const N3DIKHjointList* route, N3DIKBody** start, N3DIKBody** end);
    static void CollectWalkPath(const N3DIKBodyWalk& walk, N3DIKHjointList& out);
    // The route, and the mate of the first kind-1 hjoint round its end body unless that is the route's last.
    static bool ExtendRoute(const N3DIKHjointList* route, N3DIKHjointList* extended);
    void Clear();

    const std::vector<std::unique_ptr<N3DIKHjointList>>& GetRoutes() const { return m_routes; }
    const std::vector<std::unique_ptr<N3DIKHjointList>>& GetExtendedRoutes() const { return m_extended; }

private:
    std::vector<std::unique_ptr<N3DIKHjointList>> m_routes;
    std::vector<std::unique_ptr<N3DIKHjointList>> m_extended;
};

} // namespace N3DCore

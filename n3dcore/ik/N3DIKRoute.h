#pragma once
// Routes through a skeleton for the CCD solver: node lists from a moving node to a fixed node through
// their parting node, with a direction code per node (2 going up toward the root, 1 going down), and the
// questions the solver asks about the routes of a drag's pins. Nothing here is stored.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <Imath/ImathQuat.h>

namespace N3DCore {

class N3DNode;
class N3DSelect;

using N3DIKRoute = std::vector<N3DNode*>;
using N3DIKRouteCodes = std::vector<int32_t>;
using N3DIKPoseRotations = std::map<N3DNode*, Imath::Quatf>;

// Every coordinate finite: a target with a NaN or an infinity would turn every joint it reaches into NaN.
bool IsFiniteIKPoint(const Imath::V3f& p);

// Appends the route from `from` to `to` (null: up to the node below `root`). A walk that leaves the tree
// without meeting `root` appends nothing.
void BuildIKRoute(N3DNode* root, N3DNode* from, N3DNode* to, N3DIKRoute& nodes, N3DIKRouteCodes& codes);
void RebuildIKRoute(N3DNode* root, N3DNode* from, N3DNode* to, N3DIKRoute& nodes, N3DIKRouteCodes& codes);
void BuildIKRouteNodes(N3DNode* root, N3DNode* from, N3DNode* to, N3DIKRoute& nodes);

// a nearer the root than b.
bool IsIKRouteShorter(N3DNode* a, N3DNode* b, N3DNode* root);
// One of the two is the other or an ancestor of it below `root`.
bool AreOnOneIKLine(N3DNode* a, N3DNode* b, N3DNode* root);
bool IsOnIKRoute(N3DNode* node, N3DNode* a, N3DNode* b, N3DNode* root);

// One route from the effector to each pin, in pin order; a route that passes another pin is dropped.
void BuildPinRoutes(const std::vector<N3DNode*>& pins, N3DNode* root, N3DNode* effector,
                    std::vector<N3DIKRoute>& routes);

// Kind 1: all up; 2: up, then down (split: index of the parting node); 3: starting down. Split -1 else.
void FindRouteSplit(const N3DIKRouteCodes& codes, int32_t& split, int32_t& kind);
// The split for a step between pins that hang on one another: at the root, else at the last branching
// node, unless the route changes direction.
void FindRouteSplitForPin(N3DNode* root, const N3DIKRoute& nodes, const N3DIKRouteCodes& codes, int32_t& split,
                          int32_t& kind);

// The node just before the earliest parting of the routes, seen from the effector.
N3DNode* FindIKBranchNode(int32_t n, const std::vector<N3DIKRoute>& routes, N3DNode* effector);
std::vector<N3DNode*> FindPinBranchNodes(int32_t n, const std::vector<N3DIKRoute>& routes, N3DNode* effector);
// Flags the first pair of pins on one line of descent: true for the one nearer the root.
std::vector<bool> MarkNestedPins(int32_t n, N3DNode* root, const std::vector<N3DNode*>& pins);
// The smaller pin set of a nested solve after a failed multi-pin solve.
void ReducePins(const std::vector<N3DIKRoute>& routes, N3DNode* branchNode, std::vector<N3DNode*>& pins);

// The number of leading nodes two routes share.
size_t CommonRunLength(const N3DIKRoute& a, const N3DIKRoute& b);

// For drawing a pose in progress: the nodes on the dragged node's routes to the selected nodes of its
// skeleton (or up its chain when none is selected), and the nodes hanging off those routes. Either output
// may be null.
void GatherIKRoutes(std::vector<N3DNode*>* routeNodes, std::vector<N3DNode*>* attached, N3DNode* dragged,
                    const N3DSelect* selection);
// The descendants of `node` off the route, below the children of nodes that are no route node's parent.
void CollectAttachedNodes(std::vector<N3DNode*>& out, N3DNode* node, std::set<N3DNode*>& routeSet,
                          const std::set<N3DNode*>& parentSet);
// Takes the descendants of `node` that are in the set out of the set and the list.
void RemoveAttachedBelow(std::vector<N3DNode*>& list, N3DNode* node, std::set<N3DNode*>& set);

// Every node of the routes with its local rotation; a node keeps its first entry.
void SavePoseRotations(const std::vector<N3DIKRoute>& routes, N3DIKPoseRotations& saved);

} // namespace N3DCore

#pragma once
// The skeleton model the inverse-kinematics solvers read: bodies, one per skeleton node, joined by
// connections whose two ends are hjoints, the walks over them, and the manager through which a solver
// finds the body of a scene node. Skeletons are filled by a builder outside the solvers, which keeps the
// wall-follow order: next(h) = mate(h2), h2 being the hjoint after h around h's own body, so that following
// next runs round the outside of the graph and mate(next(h)) is the hjoint after h round its body.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

class N3DNode;
class N3DIKBody;
class N3DIKSkeleton;
class N3DIKContext;

class N3DIKHjoint {
public:
    // Zero without a body.
    Imath::V3f GetWorldPosition(const Imath::M44f& bodyMatrix) const;
    Imath::V3d GetWorldPositionDouble(const Imath::M44d& bodyMatrix) const;
    // The source's rotation stiffness, 0 without one.
    float GetStiffness() const;

    N3DIKHjoint* next = nullptr;
    N3DIKHjoint* mate = nullptr;
    // The joint settings whose rotation stiffness the route code reads.
    const N3DNode* stiffnessSource = nullptr;
    int32_t kind = 1;
    N3DIKBody* body = nullptr;
    // In the body's reference frame.
    Imath::V3f position{0.0f, 0.0f, 0.0f};
};

// A route: hjoints from the moving end; the body of the first one's mate is its start, the body of the last
// one its end.
using N3DIKHjointList = std::vector<N3DIKHjoint*>;

// A body and a copy of the world matrix it stores (identity for a body without node).
struct N3DIKBodyMatrix {
    N3DIKBodyMatrix() = default;
    explicit N3DIKBodyMatrix(N3DIKBody* b);
    void Refresh();

    N3DIKBody* body = nullptr;
    Imath::M44f matrix;
};
using N3DIKBodyMatrixList = std::vector<N3DIKBodyMatrix>;
// A working set's records by body; the list they point into is never resized while the index is used.
using N3DIKBodyMatrixIndex = std::map<N3DIKBody*, N3DIKBodyMatrix*>;

class N3DIKBody {
public:
    // worldMatrix from the node; the root body also stores its node's parent's world matrix.
    bool RefreshMatrix();
    // The root body gives true and null; another body the body of its node's parent.
    bool GetParentBody(N3DIKBody** out) const;
    const Imath::M44f* GetParentMatrix() const;
    // Writes a solved world matrix back: the root's local matrix, another body's local rotation.
    bool ApplyWorldMatrix(const Imath::M44f* world, const N3DIKBodyMatrixIndex& workingSet);

    N3DIKSkeleton* skeleton = nullptr;
    N3DNode* node = nullptr;
    N3DIKHjoint* firstHjoint = nullptr;
    int32_t kind = 1;
    Imath::M44f worldMatrix;
    // The frame in which the positions of the body's hjoints are given.
    Imath::M44f referenceMatrix;
};

class N3DIKSkeleton {
public:
    N3DIKSkeleton() = default;
    N3DIKSkeleton(const N3DIKSkeleton&) = delete;
    N3DIKSkeleton& operator=(const N3DIKSkeleton&) = delete;
    virtual ~N3DIKSkeleton();

    N3DIKBody* FindBody(N3DNode* node) const;
    void SetParentMatrix(const float* sixteen);

    // Storage for a builder: a body mapped to its node (the first body of a node keeps the mapping) and an
    // unlinked hjoint, both owned by the skeleton.
    N3DIKBody* CreateBody(N3DNode* node);
    N3DIKHjoint* CreateHjoint(N3DIKBody* body);

    std::map<N3DNode*, N3DIKBody*> bodies;
    N3DIKBody* rootBody = nullptr;
    Imath::M44f rootParentMatrix;

private:
    std::vector<std::unique_ptr<N3DIKBody>> m_bodies;
    std::vector<std::unique_ptr<N3DIKHjoint>> m_hjoints;
};

// The hjoints round one body, from its first hjoint.
class N3DIKHjointIterator {
public:
    N3DIKHjointIterator() = default;
    explicit N3DIKHjointIterator(const N3DIKBody* body);
    virtual ~N3DIKHjointIterator();
    virtual N3DIKHjoint* PeekNext() const;
    virtual bool HasNext() const;
    virtual N3DIKHjoint* Next();
    N3DIKHjoint* GetCurrent() const { return m_current; }

private:
    N3DIKHjoint* m_start = nullptr;
    N3DIKHjoint* m_current = nullptr;
};

// The wall-follow walk from an hjoint; it ends on coming back to the start. Started at mate(h) it meets
// the hjoints on the far side of h's connection and stops at h.
class N3DIKWallFollowHjointIterator {
public:
    explicit N3DIKWallFollowHjointIterator(N3DIKHjoint* h);
    N3DIKHjoint* Next();
    // Goes on from `h` as if the walk had just met it: the caller knows the stretch it steps over.
    void Resume(N3DIKHjoint* h) { m_current = h; }
    N3DIKHjoint* GetCurrent() const { return m_current; }

private:
    N3DIKHjoint* m_start = nullptr;
    N3DIKHjoint* m_current = nullptr;
};

// The wall-follow walk from a body, giving one hjoint per body: the bodies of the start and of each hjoint
// returned are every body of the connected skeleton, once each.
class N3DIKWallFollowBodyIterator {
public:
    explicit N3DIKWallFollowBodyIterator(const N3DIKBody* body);
    N3DIKHjoint* Next();
    N3DIKHjoint* GetCurrent() const { return m_current; }

private:
    N3DIKHjoint* m_start = nullptr;
    N3DIKHjoint* m_current = nullptr;
    // The bodies of the hjoints met so far, the start's among them.
    std::unordered_set<const N3DIKBody*> m_bodies;
};

// A depth-first walk over bodies with one hjoint iterator per level. The start body is never returned; a
// body is avoided only while it is on the current path, so with cycles it can come again on another path.
template <class HjointIterator>
class N3DIKBAroundBodyIteratorTmpl {
public:
    explicit N3DIKBAroundBodyIteratorTmpl(N3DIKBody* body) : m_start(body), m_current(body) { m_path.push_back(body); }
    virtual ~N3DIKBAroundBodyIteratorTmpl() = default;

    N3DIKBody* Next() {
        if (!m_start || m_path.empty()) {
            m_current = nullptr;
            return nullptr;
        }
        while (!m_path.empty()) {
            N3DIKHjoint* h;
            if (m_stack.size() < m_path.size()) {
                m_stack.emplace_back(m_path.back());
                h = m_stack.back().GetCurrent();
            } else {
                h = m_stack.back().Next();
            }
            if (h) {
                N3DIKBody* c = h->mate ? h->mate->body : nullptr;
                if (!OnPath(c)) {
                    m_current = c;
                    m_path.push_back(c);
                    return c;
                }
            } else {
                m_path.pop_back();
                m_stack.pop_back();
            }
        }
        m_current = nullptr;
        return nullptr;
    }

    N3DIKBody* GetCurrent() const { return m_current; }
    const std::vector<HjointIterator>& GetStack() const { return m_stack; }
    const std::vector<N3DIKBody*>& GetPath() const { return m_path; }

private:
    bool OnPath(const N3DIKBody* b) const {
        for (const N3DIKBody* p : m_path)
            if (p == b) return true;
        return false;
    }

    N3DIKBody* m_start;
    N3DIKBody* m_current;
    std::vector<HjointIterator> m_stack;
    std::vector<N3DIKBody*> m_path;
};

class N3DIKSkeletonManager {
public:
    N3DIKSkeletonManager() = default;
    virtual ~N3DIKSkeletonManager() = default;

    // The owner's manager (may be null); without owner the process-wide one, made on first use.
    static N3DIKSkeletonManager* GetInstance(N3DIKContext* owner);

    // The number of skeletons holding the node.
    int32_t CountBodies(N3DNode* node) const;
    // The node's n-th body over the skeletons in list order.
    N3DIKBody* FindBody(N3DNode* node, int32_t n) const;

    // Not owned; filled by the skeletons' builder.
    std::vector<N3DIKSkeleton*> skeletons;
};

// out = a x b for affine matrices: rotations multiplied, translation a.t x b.rot + b.t, fourth column
// (0, 0, 0, 1).
void MultiplyAffine(Imath::M44f& out, const Imath::M44f& a, const Imath::M44f& b);
// v times the rotation part of m.
Imath::V3d TransformVectorDouble(const Imath::V3d& v, const Imath::M44d& m);

} // namespace N3DCore

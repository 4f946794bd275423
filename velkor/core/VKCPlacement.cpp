#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "velkor/core/VKIPlacement.h"

namespace Velkor {

namespace {

// Element by element closer than 1e-5: no move worth telling.
bool NearlyEqual(const M44d& a, const M44d& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) < 0.00001)) return false;
    return true;
}

// The product of the local matrices from start up to (not including) stop; reached when stop was met,
// or stop is empty.
M44d ChainProduct(const VKIPlacement* start, const VKIPlacement* stop, bool& reached) {
    reached = stop == nullptr;
    M44d product;
    std::shared_ptr<VKIPlacement> holder;
    const VKIPlacement* current = start;
    for (;;) {
        product = product * current->GetLocation().ToMatrix();
        holder = current->GetParent();
        current = holder.get();
        if (current && current == stop) {
            reached = true;
            break;
        }
        if (!current) break;
    }
    return product;
}

class VKCPlacement;

// Signals of placements that change while another placement is signalling (a child told by its parent,
// a listener moving a second placement) or inside a batch wait in a queue of the thread and are sent
// one after the other by the outermost sender: a change runs down a deep tree without a stack frame
// per level, and inside a batch each placement signals once however often it changed.
struct SignalQueue {
    int depth = 0;
    // Counts the placements' own changes, so that a placement that told its listeners after the last one
    // need not tell them again when a parent's older change reaches it.
    uint64_t changes = 0;
    std::deque<std::weak_ptr<VKCPlacement>> pending;
};

SignalQueue& ThreadSignalQueue() {
    thread_local SignalQueue queue;
    return queue;
}

void DrainSignals(SignalQueue& queue);

class VKCPlacement final : public VKIPlacement, public std::enable_shared_from_this<VKCPlacement> {
public:
    VKCPlacement() = default;
    // A chain of parents that only this placement holds is freed one by one: freed from inside each
    // other, a deep chain would run out of stack.
    ~VKCPlacement() override {
        m_parentConnection.disconnect();
        LeaveParent();
        std::shared_ptr<VKIPlacement> parent = std::move(m_parent);
        while (parent && parent.use_count() == 1) {
            auto* own = dynamic_cast<VKCPlacement*>(parent.get());
            if (!own) break;
            own->m_parentConnection.disconnect();
            own->LeaveParent();
            std::shared_ptr<VKIPlacement> next = std::move(own->m_parent);
            parent = std::move(next);
        }
    }

    std::shared_ptr<VKIPlacement> GetParent() const override { return m_parent; }

    bool IsDescendantOf(const std::shared_ptr<VKIPlacement>& placement) const override {
        if (!placement || placement.get() == this) return false;
        for (auto p = m_parent; p; p = p->GetParent())
            if (p == placement) return true;
        return false;
    }

    bool SetParent(const std::shared_ptr<VKIPlacement>& parent) override {
        // Children listen to their parent's signal, so a placement nobody listens to is nobody's
        // ancestor: building a tree top-down then costs no walk up the new parent's chain.
        if (parent.get() == this || (parent && !m_changed.empty() && parent->IsDescendantOf(Self()))) return false;
        m_parentConnection.disconnect();
        LeaveParent();
        m_parent = parent;
        m_ownParent = dynamic_cast<VKCPlacement*>(parent.get());
        if (m_ownParent) {
            m_indexInParent = m_ownParent->m_children.size();
            m_ownParent->m_children.push_back(this);
        }
        if (parent) m_parentConnection = parent->ConnectChanged([this] { OnParentChanged(); });
        ForgetWorld();
        Send();
        return true;
    }

    VKDLocation GetWorldLocation() const override { return VKDLocation(WorldMatrix()); }
    VKDLocation GetLocation() const override {
        const std::lock_guard<std::mutex> hold(m_worldLock);
        return m_location;
    }

    VKDLocation GetLocationRelativeTo(const std::shared_ptr<VKIPlacement>& other) const override {
        if (other.get() == this) return VKDLocation();
        if (!other) return GetWorldLocation();
        bool reached = false;
        const M44d m = ChainProduct(this, other.get(), reached);
        if (reached) return VKDLocation(m);
        const M44d n = ChainProduct(other.get(), this, reached);
        if (reached) return VKDLocation(InverseOrIdentity(n));
        return VKDLocation(m * InverseOrIdentity(n));
    }

    void SetWorldLocation(const VKDLocation& location) override {
        if (!m_parent) {
            SetLocation(location);
            return;
        }
        const M44d w = m_parent->GetWorldLocation().ToMatrix();
        SetLocation(VKDLocation(location.ToMatrix() * InverseOrIdentity(w)));
    }

    void SetLocation(const VKDLocation& location) override {
        const M44d before = GetLocation().ToMatrix();
        // Even a move too small to tell about moves the world matrix.
        StoreLocation(location);
        if (NearlyEqual(before, location.ToMatrix())) return;
        Send();
    }

    void SetLocationRelativeTo(const std::shared_ptr<VKIPlacement>& other, const VKDLocation& location) override {
        if (other.get() == this) return;
        if (other == m_parent) {
            SetLocation(location);
            return;
        }
        if (!other) {
            SetWorldLocation(location);
            return;
        }
        // An ancestor cannot be placed in a descendant's frame without moving that descendant too.
        if (other->IsDescendantOf(Self())) return;
        const M44d s = other->GetLocationRelativeTo(m_parent).ToMatrix();
        VKDLocation moved = GetLocation();
        moved.SetFromMatrix(location.ToMatrix() * s);
        StoreLocation(moved);
        Send();
    }

    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override {
        return m_changed.connect(slot);
    }

private:
    // The world matrix, each placement's kept until its own location or one of its ancestors' changes: a
    // skin on every bone of a deep chain asks for it after each move, and walking to the root each time
    // would cost bones x depth. Up to the nearest placement that knows its world matrix, then down again,
    // without recursion: chains may be very deep.
    //
    // Another thread may move a placement of the path while this one walks it. Each placement's change
    // count is taken on the way up; a matrix is kept only while that count stands, and nothing below a
    // matrix that was not kept: a move that came in between has been, or will be, told to them all.
    M44d WorldMatrix() const {
        struct Step {
            const VKCPlacement* placement;
            uint64_t changes;
        };
        std::vector<Step> path;
        M44d world;
        // Under a parent of another kind, which tells of its changes by its signal alone, nothing is kept.
        bool keep = true;
        for (const VKCPlacement* p = this; p; p = p->m_ownParent) {
            {
                const std::lock_guard<std::mutex> hold(p->m_worldLock);
                if (p->m_worldKnown) {
                    world = p->m_world;
                    break;
                }
                path.push_back({p, p->m_worldChanges});
            }
            if (!p->m_ownParent && p->m_parent) {
                bool reached = false;
                world = ChainProduct(p->m_parent.get(), nullptr, reached);
                keep = false;
                break;
            }
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const VKCPlacement& p = *it->placement;
            const std::lock_guard<std::mutex> hold(p.m_worldLock);
            world = p.m_location.ToMatrix() * world;
            keep = keep && p.m_worldChanges == it->changes;
            if (!keep) continue;
            p.m_world = world;
            p.m_worldKnown = true;
        }
        return world;
    }

    void StoreLocation(const VKDLocation& location) {
        {
            const std::lock_guard<std::mutex> hold(m_worldLock);
            m_location = location;
        }
        ForgetWorld();
    }

    // This placement's world matrix and its descendants' are forgotten, and each one reached counts a
    // change, so that a reader that took a matrix before cannot keep what it made of it. A placement that
    // does not know its own has descendants that know none either: the walk stops there.
    void ForgetWorld() {
        std::vector<VKCPlacement*> pending{this};
        while (!pending.empty()) {
            VKCPlacement* p = pending.back();
            pending.pop_back();
            {
                const std::lock_guard<std::mutex> hold(p->m_worldLock);
                ++p->m_worldChanges;
                if (!p->m_worldKnown) continue;
                p->m_worldKnown = false;
            }
            pending.insert(pending.end(), p->m_children.begin(), p->m_children.end());
        }
    }

    // The last sibling takes this one's place: the children's order means nothing, and a parent of very
    // many children is left in constant time.
    void LeaveParent() {
        if (!m_ownParent) return;
        auto& siblings = m_ownParent->m_children;
        VKCPlacement* last = siblings.back();
        siblings[m_indexInParent] = last;
        last->m_indexInParent = m_indexInParent;
        siblings.pop_back();
        m_ownParent = nullptr;
    }

    std::shared_ptr<VKIPlacement> Self() const {
        return std::const_pointer_cast<VKCPlacement>(shared_from_this());
    }

    // Inside a batch's flush a parent that changed before the batch ended may signal after its child
    // already did; the child's listeners then saw the final state and are not told twice.
    void OnParentChanged() {
        if (m_toldAfter == ThreadSignalQueue().changes && m_toldAfter != 0) return;
        SendSignal();
    }

    void Send() {
        ++ThreadSignalQueue().changes;
        SendSignal();
    }

    // A listener that changes this placement while being told of a change sends no second signal.
    void SendSignal() {
        if (m_sending) return;
        SignalQueue& queue = ThreadSignalQueue();
        if (queue.depth > 0) {
            if (!m_queued) {
                m_queued = true;
                queue.pending.push_back(weak_from_this());
            }
            return;
        }
        ++queue.depth;
        struct Leave {
            SignalQueue& queue;
            ~Leave() { --queue.depth; }
        } leave{queue};
        Fire();
        DrainSignals(queue);
    }

    friend void DrainSignals(SignalQueue& queue);

    void Fire() {
        m_toldAfter = ThreadSignalQueue().changes;
        m_sending = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_sending};
        m_changed();
    }

    bool m_sending = false;
    bool m_queued = false;
    uint64_t m_toldAfter = 0;
    std::shared_ptr<VKIPlacement> m_parent;
    VKCPlacement* m_ownParent = nullptr;      // m_parent when it is one of these
    std::vector<VKCPlacement*> m_children;     // the placements whose parent this is
    size_t m_indexInParent = 0;                // where this one stands in its own parent's m_children
    mutable std::mutex m_worldLock;            // the world matrix may be asked from several threads
    mutable bool m_worldKnown = false;
    uint64_t m_worldChanges = 0;               // guarded by m_worldLock, as the location is
    mutable M44d m_world;
    VKDLocation m_location;
    boost::signals2::signal<void()> m_changed;
    boost::signals2::connection m_parentConnection;
};

// Called with the depth raised; a listener that throws leaves nothing queued behind.
void DrainSignals(SignalQueue& queue) {
    struct Abandon {
        SignalQueue& queue;
        bool done = false;
        ~Abandon() {
            if (done) return;
            for (auto& waiting : queue.pending)
                if (auto p = waiting.lock()) p->m_queued = false;
            queue.pending.clear();
        }
    } abandon{queue};
    while (!queue.pending.empty()) {
        const std::shared_ptr<VKCPlacement> next = queue.pending.front().lock();
        queue.pending.pop_front();
        if (!next) continue;
        next->m_queued = false;
        next->Fire();
    }
    abandon.done = true;
}

} // namespace

VKPlacementSignalBatch::VKPlacementSignalBatch() { ++ThreadSignalQueue().depth; }

VKPlacementSignalBatch::~VKPlacementSignalBatch() {
    SignalQueue& queue = ThreadSignalQueue();
    if (queue.depth == 1) DrainSignals(queue);
    --queue.depth;
}

std::shared_ptr<VKIPlacement> CreatePlacement() { return std::make_shared<VKCPlacement>(); }

} // namespace Velkor

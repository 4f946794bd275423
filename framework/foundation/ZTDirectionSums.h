#pragma once
// Sums over the members of a set of directions that lie within a cone around a query direction, without
// visiting each member: a tree of boxes over the directions, each node holding the sum and the count of its
// members. A node whose every dot product with the query is above `inside` adds its sum at once, one whose
// every dot product is below `outside` is passed over, and only the members of the nodes that the cone's
// edge crosses are asked one by one. The caller keeps the rule exact by passing bounds a little either side
// of its threshold (by more than the rounding of a dot product, and no more) and its own test for the
// members between them. Directions must be finite.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Zantor {

class ZTDirectionSums {
public:
    struct Member {
        double direction[3];
        double weight[3];
    };

    // Throws std::bad_alloc.
    void Build(std::vector<Member> members) {
        members_ = std::move(members);
        nodes_.clear();
        nodes_.reserve(2 * (members_.size() / kLeaf + 1));
        if (!members_.empty()) BuildNode(0, int32_t(members_.size()));
    }

    size_t Size() const { return members_.size(); }

    // The work of the sums asked on this thread so far: nodes visited, members placed one by one and
    // members asked. Tests
    // hold a read's cost to its size by it, whatever the machine's load.
    struct Work {
        int64_t nodes = 0;
        int64_t scanned = 0;  // members of leaves the edge crosses, placed one by one
        int64_t asked = 0;
    };
    static Work& ThreadWork() {
        thread_local Work work;
        return work;
    }

    // Adds the weights of the members whose dot product d with q is above inside, or between the bounds
    // and accepted by exact(direction), to sum, and their number to count. Answers how many members it
    // asked exact about, which a caller charges to its budget: only members between the bounds are asked,
    // so a caller keeps the bounds as close to its threshold as its rounding allows.
    template <typename Exact>
    int64_t Sum(const double q[3], double inside, double outside, Exact exact, double sum[3], int64_t& count) const {
        return Sum(q, inside, outside, inside, outside, exact, sum, count);
    }

    // As Sum, for a caller whose rule is this dot product itself at or above threshold: a node's bounds
    // bound its members' dot products exactly (each a rounded sum of the same products in the same order),
    // so a node is taken whole or passed over by the threshold itself, and only members of the leaves it
    // crosses are placed one by one. A point whose faces all meet within the bounds of the threshold (a
    // near-flat fan at a crease angle of 0) is then parted by the tree, and not asked member by member.
    template <typename Exact>
    int64_t SumAtLeast(const double q[3], double threshold, double inside, double outside, Exact exact, double sum[3],
                       int64_t& count) const {
        return Sum(q, std::nextafter(threshold, -HUGE_VAL), threshold, inside, outside, exact, sum, count);
    }

private:
    template <typename Exact>
    int64_t Sum(const double q[3], double nodeInside, double nodeOutside, double inside, double outside, Exact exact,
                double sum[3], int64_t& count) const {
        if (nodes_.empty()) return 0;
        int32_t stack[2 * kMaxDepth];
        int32_t top = 0;
        stack[top++] = 0;
        Work work;
        while (top > 0) {
            const Node& node = nodes_[size_t(stack[--top])];
            ++work.nodes;
            double lo = 0, hi = 0;
            for (int a = 0; a < 3; ++a) {
                const double x = q[a] * node.lo[a], y = q[a] * node.hi[a];
                lo += std::min(x, y);
                hi += std::max(x, y);
            }
            if (lo > nodeInside) {
                Add(node.sum, node.count, sum, count);
                continue;
            }
            if (hi < nodeOutside) continue;
            if (node.single) {
                // One direction throughout: one answer for all its members.
                ++work.asked;
                if (exact(members_[size_t(node.begin)].direction)) Add(node.sum, node.count, sum, count);
                continue;
            }
            if (node.left < 0) {
                // A leaf the edge crosses: each member placed by its own dot product, and asked only
                // between the bounds.
                for (int32_t i = node.begin; i < node.end; ++i) {
                    const Member& m = members_[size_t(i)];
                    ++work.scanned;
                    const double d = q[0] * m.direction[0] + q[1] * m.direction[1] + q[2] * m.direction[2];
                    if (d < outside) continue;
                    if (d <= inside) {
                        ++work.asked;
                        if (!exact(m.direction)) continue;
                    }
                    Add(m.weight, 1, sum, count);
                }
                continue;
            }
            stack[top++] = node.left;
            stack[top++] = node.right;
        }
        Work& total = ThreadWork();
        total.nodes += work.nodes;
        total.scanned += work.scanned;
        total.asked += work.asked;
        return work.asked;
    }

private:
    static constexpr int32_t kLeaf = 8;
    // Halving from at most 2^31 members, with room for the two children of every level.
    static constexpr int32_t kMaxDepth = 40;

    struct Node {
        double lo[3], hi[3], sum[3];
        int64_t count;
        int32_t begin, end, left, right;
        bool single;
    };

    static void Add(const double w[3], int64_t n, double sum[3], int64_t& count) {
        for (int a = 0; a < 3; ++a) sum[a] += w[a];
        count += n;
    }

    int32_t BuildNode(int32_t begin, int32_t end) {
        const int32_t self = int32_t(nodes_.size());
        nodes_.push_back(Node{});
        Node node{};
        node.begin = begin;
        node.end = end;
        node.left = node.right = -1;
        node.count = end - begin;
        for (int a = 0; a < 3; ++a) {
            node.lo[a] = node.hi[a] = members_[size_t(begin)].direction[a];
            node.sum[a] = 0;
        }
        for (int32_t i = begin; i < end; ++i) {
            const Member& m = members_[size_t(i)];
            for (int a = 0; a < 3; ++a) {
                node.lo[a] = std::min(node.lo[a], m.direction[a]);
                node.hi[a] = std::max(node.hi[a], m.direction[a]);
                node.sum[a] += m.weight[a];
            }
        }
        node.single = true;
        for (int32_t i = begin + 1; i < end && node.single; ++i)
            node.single = std::memcmp(members_[size_t(i)].direction, members_[size_t(begin)].direction,
                                      sizeof members_[0].direction) == 0;
        if (end - begin > kLeaf && !node.single) {
            int axis = 0;
            for (int a = 1; a < 3; ++a)
                if (node.hi[a] - node.lo[a] > node.hi[axis] - node.lo[axis]) axis = a;
            const int32_t middle = begin + (end - begin) / 2;
            std::nth_element(members_.begin() + begin, members_.begin() + middle, members_.begin() + end,
                             [axis](const Member& x, const Member& y) { return x.direction[axis] < y.direction[axis]; });
            node.left = BuildNode(begin, middle);
            node.right = BuildNode(middle, end);
        }
        nodes_[size_t(self)] = node;
        return self;
    }

    std::vector<Member> members_;
    std::vector<Node> nodes_;
};

} // namespace Zantor

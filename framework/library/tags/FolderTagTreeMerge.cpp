#include "framework/library/tags/FolderTagTreeMerge.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/foundation/ZTUuid.h"

namespace Zantor {

namespace {

using Key = std::string;
const Key kTop;  // the forest's roots are the children of this key

struct SEntry {
    const SFolderTagTreeDBItem* node = nullptr;
    Key parent;
};

// One side's folders by key, and each parent's children keys in order.
struct SIndex {
    std::unordered_map<Key, SEntry> entries;
    std::unordered_map<Key, std::vector<Key>> children;
    bool Holds(const Key& key) const { return entries.count(key) != 0; }
    const SEntry* Find(const Key& key) const {
        const auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    }
};

std::u16string TitleOf(const SFolderTagTreeDBItem& node) {
    return node.Title ? std::u16string(node.Title->GetView()) : std::u16string();
}

bool IsNil(const ZTUuid& uuid) {
    for (uint8_t b : uuid.GetBytes())
        if (b != 0) return false;
    return true;
}

Key UuidKey(const ZTUuid& uuid) { return "u" + std::string(uuid.GetBytes().begin(), uuid.GetBytes().end()); }

Key PathKey(const Key& parent, const SFolderTagTreeDBItem& node) {
    const std::u16string title = TitleOf(node);
    Key key = "p" + std::to_string(parent.size()) + ":" + parent + ":";
    for (char16_t c : title) key.push_back(char(c & 0xFF)), key.push_back(char(c >> 8));
    return key;
}

void IndexNodes(SIndex& index, const ZTFolderTagDBTrees& nodes, const Key& parent, int32_t depth) {
    if (depth > kFolderTagTreeDepthLimit) return;
    auto& order = index.children[parent];
    for (const auto& node : nodes) {
        if (!node) continue;
        Key key = node->Uuid && !IsNil(*node->Uuid) ? UuidKey(*node->Uuid) : Key();
        if (key.empty() || index.Holds(key)) key = PathKey(parent, *node);
        // Two untitled or same-titled folders without identifiers: the later one is one of its own.
        for (int n = 1; index.Holds(key); ++n) key = PathKey(parent, *node) + "#" + std::to_string(n);
        index.entries.emplace(key, SEntry{node.get(), parent});
        order.push_back(key);
        IndexNodes(index, node->children, key, depth + 1);
    }
}

SIndex Index(const ZTFolderTagDBTrees& forest) {
    SIndex index;
    IndexNodes(index, forest, kTop, 0);
    return index;
}

bool SameText(const std::shared_ptr<ZTString>& a, const std::shared_ptr<ZTString>& b) {
    const ZTString none;
    return ZTString::IsEqual(a ? *a : none, b ? *b : none);
}

bool SameFields(const SFolderTagTreeDBItem& a, const SFolderTagTreeDBItem& b) {
    return SameText(a.Title, b.Title) && SameText(a.IconId, b.IconId) && a.IsRoot == b.IsRoot &&
           a.IsEditable == b.IsEditable && a.IsSystem == b.IsSystem;
}

// Keys of the side whose folder differs from the base, is not in it, or moved since.
bool ChangedSinceBase(const SIndex& side, const SIndex& base, const Key& key) {
    const SEntry* mine = side.Find(key);
    const SEntry* was = base.Find(key);
    return !was || mine->parent != was->parent || !SameFields(*mine->node, *was->node);
}

// Whether something below key on that side changed since the base, memoised.
bool ChangedBelow(const SIndex& side, const SIndex& base, const Key& key, std::unordered_map<Key, bool>& memo) {
    const auto hit = memo.find(key);
    if (hit != memo.end()) return hit->second;
    bool changed = false;
    const auto kids = side.children.find(key);
    if (kids != side.children.end())
        for (const Key& child : kids->second)
            if (ChangedSinceBase(side, base, child) || ChangedBelow(side, base, child, memo)) {
                changed = true;
                break;
            }
    memo[key] = changed;
    return changed;
}

struct SChoice {
    const SFolderTagTreeDBItem* fields = nullptr;
    Key parent;
    Key oursParent;
    bool inOurs = false;
};

struct SMerger {
    const SIndex& base;
    const SIndex& ours;
    const SIndex& theirs;
    std::unordered_map<Key, SChoice> kept;
    std::unordered_map<Key, bool> oursBelow, theirsBelow;

    bool ChangedAtOrBelow(const SIndex& side, const Key& key, std::unordered_map<Key, bool>& memo) const {
        return ChangedSinceBase(side, base, key) || ChangedBelow(side, base, key, memo);
    }

    void Decide() {
        for (const auto& [key, mine] : ours.entries) {
            const SEntry* other = theirs.Find(key);
            const SEntry* was = base.Find(key);
            if (!other && was && !ChangedAtOrBelow(ours, key, oursBelow)) continue;  // theirs deleted it
            SChoice choice{mine.node, mine.parent, mine.parent, true};
            if (other && was) {
                if (SameFields(*mine.node, *was->node)) choice.fields = other->node;
                if (mine.parent == was->parent) choice.parent = other->parent;
            }
            kept.emplace(key, choice);
        }
        for (const auto& [key, other] : theirs.entries) {
            if (ours.Holds(key)) continue;
            if (base.Holds(key) && !ChangedAtOrBelow(theirs, key, theirsBelow)) continue;  // ours deleted it
            kept.emplace(key, SChoice{other.node, other.parent, Key(), false});
        }
    }

    // Every kept folder reaches the top through kept parents; crossed moves of the two sides can close a
    // loop, which ours' parents (a tree of their own) cannot.
    bool Reachable() const {
        for (const auto& [key, choice] : kept) {
            Key at = choice.parent;
            for (size_t steps = 0; at != kTop; ++steps) {
                const auto up = kept.find(at);
                if (up == kept.end() || steps > kept.size()) return false;
                at = up->second.parent;
            }
        }
        return true;
    }

    void FallBackToOursParents() {
        for (auto& [key, choice] : kept)
            if (choice.inOurs) choice.parent = choice.oursParent;
    }

    std::vector<Key> ChildrenOf(const Key& parent) const {
        std::vector<Key> order;
        auto placedHere = [&](const Key& key) {
            const auto it = kept.find(key);
            return it != kept.end() && it->second.parent == parent;
        };
        const auto mine = ours.children.find(parent);
        if (mine != ours.children.end())
            for (const Key& key : mine->second)
                if (placedHere(key)) order.push_back(key);
        const auto other = theirs.children.find(parent);
        if (other == theirs.children.end()) return order;
        const std::vector<Key>& list = other->second;
        // From the last, each one goes in front of the entry that follows it in theirs.
        Key following;
        for (size_t i = list.size(); i-- > 0;) {
            const Key& key = list[i];
            if (!placedHere(key)) continue;
            if (std::find(order.begin(), order.end(), key) == order.end())
                order.insert(following.empty() ? order.end() : std::find(order.begin(), order.end(), following), key);
            following = key;
        }
        return order;
    }

    ZTFolderTagDBTrees Build(const Key& parent, int32_t depth) const {
        ZTFolderTagDBTrees out;
        if (depth > kFolderTagTreeDepthLimit) return out;
        for (const Key& key : ChildrenOf(parent)) {
            const SChoice& choice = kept.at(key);
            auto node = std::make_shared<SFolderTagTreeDBItem>();
            const SFolderTagTreeDBItem& from = *choice.fields;
            node->Title = from.Title ? std::make_shared<ZTString>(*from.Title) : nullptr;
            node->IconId = from.IconId ? std::make_shared<ZTString>(*from.IconId) : nullptr;
            node->IsRoot = from.IsRoot;
            node->IsEditable = from.IsEditable;
            node->IsSystem = from.IsSystem;
            node->Uuid = from.Uuid ? std::make_shared<ZTUuid>(*from.Uuid) : nullptr;
            node->children = Build(key, depth + 1);
            out.push_back(std::move(node));
        }
        return out;
    }
};

bool SameNodes(const ZTFolderTagDBTrees& a, const ZTFolderTagDBTrees& b, int32_t depth) {
    if (depth > kFolderTagTreeDepthLimit) return true;
    std::vector<const SFolderTagTreeDBItem*> left, right;
    for (const auto& n : a)
        if (n) left.push_back(n.get());
    for (const auto& n : b)
        if (n) right.push_back(n.get());
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i) {
        const auto& x = *left[i];
        const auto& y = *right[i];
        const bool sameId = (!x.Uuid && !y.Uuid) || (x.Uuid && y.Uuid && *x.Uuid == *y.Uuid);
        if (!sameId || !SameFields(x, y) || !SameNodes(x.children, y.children, depth + 1)) return false;
    }
    return true;
}

} // namespace

ZTFolderTagDBTrees MergeFolderTagDBForests(const ZTFolderTagDBTrees& base, const ZTFolderTagDBTrees& ours,
                                           const ZTFolderTagDBTrees& theirs, bool& changed) {
    const SIndex baseIndex = Index(base), oursIndex = Index(ours), theirsIndex = Index(theirs);
    SMerger merger{baseIndex, oursIndex, theirsIndex, {}, {}, {}};
    merger.Decide();
    if (!merger.Reachable()) merger.FallBackToOursParents();
    ZTFolderTagDBTrees merged = merger.Build(kTop, 0);
    changed = !SameNodes(merged, ours, 0);
    return merged;
}

bool AreSameFolderTagDBTrees(const ZTFolderTagDBTrees& a, const ZTFolderTagDBTrees& b) { return SameNodes(a, b, 0); }

} // namespace Zantor

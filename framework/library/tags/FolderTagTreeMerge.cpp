#include "framework/library/tags/FolderTagTreeMerge.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/foundation/ZTCaseFold.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

namespace {

using Key = std::string;
const Key kTop;  // the forest's roots are the children of this key

// Keys are held once, by the side's index (or kTop); entries and choices point at them.
struct SEntry {
    const SFolderTagTreeDBItem* node = nullptr;
    const Key* parent = &kTop;
    std::vector<const Key*> children;  // in order
};

// One side's folders by key, and each parent's children keys in order.
struct SIndex {
    std::unordered_map<Key, SEntry> entries;
    std::vector<const Key*> top;
    bool Holds(const Key& key) const { return entries.count(key) != 0; }
    const SEntry* Find(const Key& key) const {
        const auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    }
    // The children of a folder, or of the top; null for a folder this side does not hold.
    const std::vector<const Key*>* ChildrenOf(const Key& key) const {
        if (key == kTop) return &top;
        const SEntry* entry = Find(key);
        return entry ? &entry->children : nullptr;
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

void IndexNodes(SIndex& index, const ZTFolderTagDBTrees& nodes, const Key& parent, std::vector<const Key*>& order,
                int32_t depth) {
    if (depth > kFolderTagTreeDepthLimit) return;
    for (const auto& node : nodes) {
        if (!node) continue;
        Key key = node->Uuid && !IsNil(*node->Uuid) ? UuidKey(*node->Uuid) : Key();
        if (key.empty() || index.Holds(key)) key = PathKey(parent, *node);
        // Two untitled or same-titled folders without identifiers: the later one is one of its own.
        for (int n = 1; index.Holds(key); ++n) key = PathKey(parent, *node) + "#" + std::to_string(n);
        const auto stored = index.entries.emplace(key, SEntry{node.get(), &parent, {}}).first;
        order.push_back(&stored->first);
        IndexNodes(index, node->children, stored->first, stored->second.children, depth + 1);
    }
}

size_t CountNodes(const ZTFolderTagDBTrees& nodes, int32_t depth) {
    if (depth > kFolderTagTreeDepthLimit) return 0;
    size_t n = 0;
    for (const auto& node : nodes)
        if (node) n += 1 + CountNodes(node->children, depth + 1);
    return n;
}

SIndex Index(const ZTFolderTagDBTrees& forest) {
    SIndex index;
    const size_t count = CountNodes(forest, 0);
    index.entries.reserve(count);
    IndexNodes(index, forest, kTop, index.top, 0);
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
    return !was || *mine->parent != *was->parent || !SameFields(*mine->node, *was->node);
}

// Whether something below key on that side changed since the base, memoised.
bool ChangedBelow(const SIndex& side, const SIndex& base, const Key& key, std::unordered_map<Key, bool>& memo) {
    const auto hit = memo.find(key);
    if (hit != memo.end()) return hit->second;
    bool changed = false;
    if (const auto* kids = side.ChildrenOf(key))
        for (const Key* child : *kids)
            if (ChangedSinceBase(side, base, *child) || ChangedBelow(side, base, *child, memo)) {
                changed = true;
                break;
            }
    memo[key] = changed;
    return changed;
}

struct SChoice {
    const SFolderTagTreeDBItem* fields = nullptr;
    const Key* parent = &kTop;
    const Key* oursParent = &kTop;
    const Key* theirsParent = &kTop;
    bool inOurs = false;
    // The folder's children on each side (null where the side does not hold it).
    const std::vector<const Key*>* oursChildren = nullptr;
    const std::vector<const Key*>* theirsChildren = nullptr;
    int walk = 0;  // while the parents are walked: 1 on the walk now, 2 reaches the top, 3 does not
};

// A title as the path lookups match it, case folded: two titles match when their folded forms are equal.
std::u16string FoldedTitle(const SFolderTagTreeDBItem& node) { return FoldedCopy(TitleOf(node)); }

struct SMerger {
    const SIndex& base;
    const SIndex& ours;
    const SIndex& theirs;
    std::unordered_map<Key, SChoice> kept;
    std::unordered_map<Key, bool> oursBelow, theirsBelow;
    // Theirs' new folders taken as ours' new folder of the same title under the same parent, and back.
    std::unordered_map<Key, Key> sameAsOurs, theirsOf;

    bool ChangedAtOrBelow(const SIndex& side, const Key& key, std::unordered_map<Key, bool>& memo) const {
        return ChangedSinceBase(side, base, key) || ChangedBelow(side, base, key, memo);
    }

    bool IsNew(const Key& key) const { return !base.Holds(key) && !(ours.Holds(key) && theirs.Holds(key)); }

    const Key& Mapped(const Key& key) const {
        if (sameAsOurs.empty()) return key;
        const auto it = sameAsOurs.find(key);
        return it == sameAsOurs.end() ? key : it->second;
    }

    // Two programs that each added a folder of one title under one parent mean one folder (their keys are
    // fresh identifiers): theirs' is taken as ours', its children with it. Walked from the top, so that a
    // parent is matched before its children.
    void MatchNewFolders() {
        std::vector<const Key*> parents{&kTop};
        while (!parents.empty()) {
            const Key& parent = *parents.back();
            parents.pop_back();
            const auto* kids = theirs.ChildrenOf(parent);
            if (!kids) continue;
            const Key oursParent = Mapped(parent);
            const auto* mine = ours.ChildrenOf(oursParent);
            // Ours' new children of the parent by folded title, in order, made once when first needed.
            struct SSameTitle {
                std::vector<const Key*> keys;
                size_t next = 0;  // those before are matched already
            };
            std::unordered_map<std::u16string, SSameTitle> byTitle;
            bool indexed = false;
            for (const Key* listed : *kids) {
                const Key& key = *listed;
                parents.push_back(listed);
                if (ours.Holds(key) || !IsNew(key) || !mine) continue;
                if (!indexed) {
                    for (const Key* mineKey : *mine)
                        if (!theirs.Holds(*mineKey) && IsNew(*mineKey))
                            byTitle[FoldedTitle(*ours.Find(*mineKey)->node)].keys.push_back(mineKey);
                    indexed = true;
                }
                const auto same = byTitle.find(FoldedTitle(*theirs.Find(key)->node));
                if (same == byTitle.end() || same->second.next == same->second.keys.size()) continue;
                const Key& candidate = *same->second.keys[same->second.next++];
                sameAsOurs.emplace(key, candidate);
                theirsOf.emplace(candidate, key);
            }
        }
    }

    void Decide() {
        MatchNewFolders();
        kept.reserve(ours.entries.size() + theirs.entries.size());
        for (const auto& [key, mine] : ours.entries) {
            const SEntry* other = theirs.Find(key);
            const SEntry* was = base.Find(key);
            if (!other && was && !ChangedAtOrBelow(ours, key, oursBelow)) continue;  // theirs deleted it
            SChoice choice{mine.node, mine.parent, mine.parent, other ? &Mapped(*other->parent) : &kTop, true};
            choice.oursChildren = &mine.children;
            if (other) choice.theirsChildren = &other->children;
            else if (const auto matched = theirsOf.find(key); matched != theirsOf.end())
                choice.theirsChildren = &theirs.Find(matched->second)->children;
            if (other && was) {
                if (SameFields(*mine.node, *was->node)) choice.fields = other->node;
                if (*mine.parent == *was->parent) choice.parent = choice.theirsParent;
            }
            kept.emplace(key, choice);
        }
        for (const auto& [key, other] : theirs.entries) {
            if (ours.Holds(key) || sameAsOurs.count(key)) continue;
            if (base.Holds(key) && !ChangedAtOrBelow(theirs, key, theirsBelow)) continue;  // ours deleted it
            const Key* parent = &Mapped(*other.parent);
            SChoice choice{other.node, parent, &kTop, parent, false};
            choice.theirsChildren = &other.children;
            kept.emplace(key, choice);
        }
    }

    // The kept folders that do not reach the top through kept parents, in the order met; a folder on a
    // loop is marked in loops.
    std::vector<Key> Unreachable(std::unordered_set<Key>& loops) {
        for (auto& entry : kept) entry.second.walk = 0;
        std::vector<Key> out;
        std::vector<std::pair<const Key*, SChoice*>> walk;
        for (auto& entry : kept) {
            walk.clear();
            std::pair<const Key*, SChoice*> at{&entry.first, &entry.second};
            int found = 2;
            for (;;) {
                if (at.second->walk == 1) {
                    found = 3;
                    // The walk from at's first visit on is the loop.
                    auto it = std::find_if(walk.begin(), walk.end(),
                                           [&](const auto& w) { return w.second == at.second; });
                    for (; it != walk.end(); ++it) loops.insert(*it->first);
                    break;
                }
                if (at.second->walk != 0) {
                    found = at.second->walk;
                    break;
                }
                at.second->walk = 1;
                walk.push_back(at);
                const Key& parent = *at.second->parent;
                if (parent == kTop) break;
                const auto up = kept.find(parent);
                if (up == kept.end()) {
                    found = 3;
                    break;
                }
                at = {&up->first, &up->second};
            }
            for (const auto& w : walk) {
                w.second->walk = found;
                if (found == 3) out.push_back(*w.first);
            }
        }
        return out;
    }

    // Crossed moves of the two sides can close a loop. A folder on one takes its parent in ours (ours is a
    // tree), a folder whose parent was not kept the one theirs gives it, else the top; nothing else moves.
    void BreakLoops() {
        for (size_t round = 0; round < 3; ++round) {
            std::unordered_set<Key> loops;
            const std::vector<Key> lost = Unreachable(loops);
            if (lost.empty()) return;
            for (const Key& key : lost) {
                SChoice& choice = kept.at(key);
                if (loops.count(key) && choice.inOurs) choice.parent = choice.oursParent;
                if (*choice.parent != kTop && !kept.count(*choice.parent))
                    choice.parent = kept.count(*choice.theirsParent) ? choice.theirsParent : &kTop;
            }
        }
        std::unordered_set<Key> loops;
        for (const Key& key : Unreachable(loops)) kept.at(key).parent = &kTop;
    }

    using SPlaced = std::pair<const Key*, const SChoice*>;

    // Ours' children in ours' order; theirs' own, in theirs' order, in front of the next one ours holds too
    // (at the end when none follows). The lists are the parent's children on each side.
    std::vector<SPlaced> ChildrenOf(const Key& parent, const std::vector<const Key*>* mine,
                                    const std::vector<const Key*>* other) const {
        const auto placedHere = [&](const Key& key) -> const SChoice* {
            const auto it = kept.find(key);
            return it != kept.end() && *it->second.parent == parent ? &it->second : nullptr;
        };
        std::vector<SPlaced> mineHere;
        if (mine)
            for (const Key* key : *mine)
                if (const SChoice* choice = placedHere(*key)) mineHere.emplace_back(key, choice);
        if (!other) return mineHere;
        std::unordered_map<const SChoice*, std::vector<SPlaced>> runBefore;
        std::vector<SPlaced> run;
        for (const Key* listed : *other) {
            const Key& key = Mapped(*listed);
            const SChoice* choice = placedHere(key);
            if (!choice) continue;
            if (!choice->inOurs || *choice->oursParent != parent) {
                run.emplace_back(&key, choice);
                continue;
            }
            if (run.empty()) continue;
            auto& before = runBefore[choice];
            before.insert(before.end(), run.begin(), run.end());
            run.clear();
        }
        if (runBefore.empty() && run.empty()) return mineHere;
        std::vector<SPlaced> order;
        order.reserve(mineHere.size() + run.size());
        for (const SPlaced& placed : mineHere) {
            const auto before = runBefore.find(placed.second);
            if (before != runBefore.end()) order.insert(order.end(), before->second.begin(), before->second.end());
            order.push_back(placed);
        }
        order.insert(order.end(), run.begin(), run.end());
        return order;
    }

    ZTFolderTagDBTrees Build(const Key& parent, const std::vector<const Key*>* mine,
                             const std::vector<const Key*>* other, int32_t depth) const {
        ZTFolderTagDBTrees out;
        if (depth > kFolderTagTreeDepthLimit) return out;
        for (const auto& [key, choice] : ChildrenOf(parent, mine, other)) {
            auto node = std::make_shared<SFolderTagTreeDBItem>();
            const SFolderTagTreeDBItem& from = *choice->fields;
            node->Title = from.Title ? std::make_shared<ZTString>(*from.Title) : nullptr;
            node->IconId = from.IconId ? std::make_shared<ZTString>(*from.IconId) : nullptr;
            node->IsRoot = from.IsRoot;
            node->IsEditable = from.IsEditable;
            node->IsSystem = from.IsSystem;
            node->Uuid = from.Uuid ? std::make_shared<ZTUuid>(*from.Uuid) : nullptr;
            node->children = Build(*key, choice->oursChildren, choice->theirsChildren, depth + 1);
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
    SMerger merger{baseIndex, oursIndex, theirsIndex, {}, {}, {}, {}, {}};
    merger.Decide();
    merger.BreakLoops();
    ZTFolderTagDBTrees merged = merger.Build(kTop, &oursIndex.top, &theirsIndex.top, 0);
    changed = !SameNodes(merged, ours, 0);
    return merged;
}

bool AreSameFolderTagDBTrees(const ZTFolderTagDBTrees& a, const ZTFolderTagDBTrees& b) { return SameNodes(a, b, 0); }

} // namespace Zantor

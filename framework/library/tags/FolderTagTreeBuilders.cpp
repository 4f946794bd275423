/*
 * Merges a stored folder-tag tree into a tree of built-in entries and holds the forests that
 * threads exchange under a lock. The merge is one template; small overloads hide the differing
 * field names of the stored and the in-memory node, so both public functions run the same steps.
 * It pairs children by title, level by level, editing the target in place and only reading the
 * source. The owner class clones what it hands out, so a caller can edit a result without holding
 * the lock.
 */
#include "framework/library/tags/FolderTagTreeBuilders.h"

#include "framework/foundation/ZTUuid.h"

namespace Zantor {

namespace {

const std::shared_ptr<ZTString>& MergeTitleOf(const SFolderTagTreeDBItem& node) { return node.Title; }
const std::shared_ptr<ZTString>& MergeTitleOf(const SFolderTagTreeItem& node) { return node.title; }

// The identifier goes into a new object so that the two trees share none; a source without one
// clears the target's.
void MergeTakeIdentity(SFolderTagTreeDBItem& target, const SFolderTagTreeDBItem& source) {
    target.Uuid = source.Uuid ? std::make_shared<ZTUuid>(*source.Uuid) : nullptr;
}
void MergeTakeIdentity(SFolderTagTreeItem& target, const SFolderTagTreeItem& source) {
    target.uuid = source.uuid ? std::make_shared<ZTUuid>(*source.uuid) : nullptr;
    target.kind = source.kind;
}

std::shared_ptr<SFolderTagTreeDBItem> MergeCopy(const std::shared_ptr<SFolderTagTreeDBItem>& node) {
    return CloneFolderTagTreeDBItem(node);
}
std::shared_ptr<SFolderTagTreeItem> MergeCopy(const std::shared_ptr<SFolderTagTreeItem>& node) {
    return CloneFolderTagTreeItem(node);
}

template <class Node>
ZTString MergeTitle(const Node& node) {
    const auto& title = MergeTitleOf(node);
    return title ? *title : ZTString();
}

// Gives the index of the first child whose title matches with case folded, or children.size() for
// no match. A missing title compares as an empty one.
template <class Node>
size_t MergeFind(const Node& target, const ZTString& title) {
    for (size_t i = 0; i < target.children.size(); ++i) {
        const auto& child = target.children[i];
        if (child && ZTString::IsEqual(MergeTitle(*child), title, kStringFoldCase)) return i;
    }
    return target.children.size();
}

// A taken identifier alone does not count as a change; a match by alternate title, a copied folder
// or a change further down does.
template <class Node>
bool MergeNodes(Node& target, const Node& source, FolderTagAlternateReader alternate, int32_t depth) {
    if (depth > kFolderTagTreeDepthLimit) return false;
    bool changed = false;
    const ZTString sourceTitle = MergeTitle(source);
    const auto& kids = source.children;
    // Going backwards means the following sibling is already in place when a folder looks for its
    // position. With built-in A and B in target and X, A, Y, B stored, Y goes in before B and then
    // X before A, which gives X, A, Y, B.
    for (size_t i = kids.size(); i-- > 0;) {
        const auto& child = kids[i];
        if (!child) continue;
        const ZTString title = MergeTitle(*child);
        size_t hit = MergeFind(target, title);
        if (child->IsSystem == 1) {
            bool renamed = false;
            if (hit == target.children.size()) {
                ZTString current = title;
                alternate(current, title, sourceTitle);
                hit = MergeFind(target, current);
                renamed = true;
            }
            if (hit == target.children.size()) continue;  // no longer built in
            auto& match = target.children[hit];
            MergeTakeIdentity(*match, *child);
            changed |= renamed;
            changed |= MergeNodes(*match, *child, alternate, depth + 1);
            continue;
        }
        if (hit != target.children.size()) {
            auto& match = target.children[hit];
            MergeTakeIdentity(*match, *child);
            changed |= MergeNodes(*match, *child, alternate, depth + 1);
            continue;
        }
        // The last stored child goes to the end; one whose following sibling is not found in
        // target goes to the front.
        size_t place = 0;
        if (i + 1 == kids.size()) {
            place = target.children.size();
        } else if (!target.children.empty()) {
            const auto& next = kids[i + 1];
            ZTString following = next ? MergeTitle(*next) : ZTString();
            if (next && next->IsSystem == 1) alternate(following, MergeTitle(*next), sourceTitle);
            place = MergeFind(target, following);
            if (place == target.children.size()) place = 0;
        }
        if (child->IsSystem != 0) continue;  // matched like a user's folder, never copied in
        if (auto copy = MergeCopy(child)) {
            target.children.insert(target.children.begin() + std::ptrdiff_t(place), copy);
            changed = true;
        }
    }
    return changed;
}

} // namespace

bool MergeFolderTagDBNodes(SFolderTagTreeDBItem& target, const SFolderTagTreeDBItem& source,
                           FolderTagAlternateReader alternate) {
    return MergeNodes(target, source, alternate, 0);
}

bool MergeFolderTagItemNodes(SFolderTagTreeItem& target, const SFolderTagTreeItem& source,
                             FolderTagAlternateReader alternate) {
    return MergeNodes(target, source, alternate, 0);
}

// The nodes passed in are kept, not cloned, so the caller must not edit them afterwards.
void ZTFolderTagTreeOwner::SetStoredForm(ZTFolderTagDBTrees forest) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_storedForm = std::move(forest);
}

ZTFolderTagDBTrees ZTFolderTagTreeOwner::GetStoredForm() const {
    std::lock_guard<std::mutex> guard(m_lock);
    ZTFolderTagDBTrees copy;
    for (const auto& tree : m_storedForm)
        if (auto c = CloneFolderTagTreeDBItem(tree)) copy.push_back(c);
    return copy;
}

void ZTFolderTagTreeOwner::SetBase(const ZTFolderTagDBTrees& forest) {
    ZTFolderTagDBTrees copy;
    for (const auto& tree : forest)
        if (auto c = CloneFolderTagTreeDBItem(tree)) copy.push_back(c);
    // The copy is made before locking, so the lock covers just the swap. An empty forest counts as
    // a base too, which is why a separate flag records that one was set.
    std::lock_guard<std::mutex> guard(m_lock);
    m_base = std::move(copy);
    m_hasBase = true;
}

bool ZTFolderTagTreeOwner::GetBase(ZTFolderTagDBTrees& out) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_hasBase) return false;
    out.clear();
    for (const auto& tree : m_base)
        if (auto c = CloneFolderTagTreeDBItem(tree)) out.push_back(c);
    return true;
}

} // namespace Zantor

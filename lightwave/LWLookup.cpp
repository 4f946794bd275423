/*
 * Answers lookups by name, id and position from arrays and hash maps kept beside the context's
 * linked lists, which remain the real data. A lookup or an append first makes sure that the list's
 * index is built, walking the list once if it is not; an append then links the node and enters it
 * in the index in the same step. The forget functions drop an index, so that the next use rebuilds
 * it from the list. The indexes hold plain pointers and do not own the nodes.
 */
#include "lightwave/LWLookup.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lightwave/LWInternal.h"

// Names looked up without making a string of them.
struct LWNameHash {
    using is_transparent = void;
    // With is_transparent here and in std::equal_to<>, find accepts a string_view directly, and no
    // std::string is allocated for a lookup.
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>()(name); }
};

// One list's index: its entries in order, and by name where names are looked up.
template <class T>
struct LWListIndex {
    // While false, the other two members mean nothing; while true, they must match the linked list
    // node for node.
    bool built = false;
    std::vector<T*> entries;
    // Nodes that share a name stay together in list order, so the first match is also the first in
    // the list.
    std::unordered_map<std::string, std::vector<T*>, LWNameHash, std::equal_to<>> byName;
};

struct LWLookup {
    LWListIndex<LWSurface> surfaces;
    LWListIndex<LWTag> tags;
    LWListIndex<LWClipEntry> clips;
    LWListIndex<LWEnvelopeEntry> envelopes;
};

namespace {

// Created on first use, so callers can rely on getting an index set.
LWLookup& LookupOf(LWObjectContext* ctx) {
    if (!ctx->lookup) ctx->lookup = new LWLookup;
    return *ctx->lookup;
}

template <class T>
void Add(LWListIndex<T>& index, T* node, bool named) {
    index.entries.push_back(node);
    // The compile-time test lets node types without a name field use this template too; for those
    // that have one, the caller's flag decides.
    if constexpr (requires { node->name; })
        if (named) {
            const std::string_view name(node->name);
            // Searching with the view first means that a string is made for a new name alone:
            // three nodes of one name give one key with three entries.
            auto found = index.byName.find(name);
            if (found == index.byName.end()) found = index.byName.emplace(std::string(name), std::vector<T*>()).first;
            found->second.push_back(node);
        }
}

template <class T>
LWListIndex<T>& Built(LWListIndex<T>& index, T* head, bool named) {
    if (index.built) return index;
    index.entries.clear();
    index.byName.clear();
    for (T* node = head; node; node = node->next) Add(index, node, named);
    index.built = true;
    return index;
}

template <class T>
void Append(LWListIndex<T>& index, T*& head, T* node, bool named) {
    // Has to run before the node is linked. Otherwise a rebuild would already meet the node in the
    // list, and Add below would enter it twice.
    Built(index, head, named);
    node->next = nullptr;
    if (index.entries.empty())
        head = node;
    else
        index.entries.back()->next = node;
    Add(index, node, named);
}

// Takes the lookup pointer as it is, so forgetting does not create an index set. It is needed
// whenever nodes are removed, reordered or renamed, since the entries would go on pointing at the
// old state.
template <class T>
void Forget(LWLookup* lookup, LWListIndex<T> LWLookup::*member) {
    if (!lookup) return;
    LWListIndex<T>& index = lookup->*member;
    index.built = false;
    index.entries.clear();
    index.byName.clear();
}

template <class T>
T* At(LWListIndex<T>& index, int32_t position) {
    return position >= 0 && size_t(position) < index.entries.size() ? index.entries[size_t(position)] : nullptr;
}

// Ids are given in order from 0, so the id is the position; anything else is looked for in order.
template <class T>
T* ById(LWListIndex<T>& index, int32_t id) {
    // With ids 0, 1, 3 in the list, id 1 is found directly, while id 3 has no entry at position 3
    // and is found by the scan at position 2.
    if (T* node = At(index, id); node && node->id == id) return node;
    for (T* node : index.entries)
        if (node->id == id) return node;
    return nullptr;
}

} // namespace

// The name must not be null, as a string_view is made from it.
LWSurface* LWLookupSurface(LWObjectContext* ctx, const char* storedName) {
    auto& index = Built(LookupOf(ctx).surfaces, ctx->firstSurface, true);
    const auto found = index.byName.find(std::string_view(storedName));
    if (found == index.byName.end()) return nullptr;
    // Compares the name as it is now, so a surface whose name was changed in place is not returned
    // under its old one.
    for (LWSurface* s : found->second)
        if (strcmp(s->name, storedName) == 0) return s;
    return nullptr;
}

LWSurface* LWLookupSurfaceById(LWObjectContext* ctx, int32_t id) {
    return ById(Built(LookupOf(ctx).surfaces, ctx->firstSurface, true), id);
}

void LWLookupAppendSurface(LWObjectContext* ctx, LWSurface* surface) {
    Append(LookupOf(ctx).surfaces, ctx->firstSurface, surface, true);
}

void LWLookupForgetSurfaces(LWObjectContext* ctx) { Forget(ctx->lookup, &LWLookup::surfaces); }

LWTag* LWLookupTag(LWObjectContext* ctx, const char* storedName, uint32_t type) {
    // Tags of different types may share a name; they sit under one key and are told apart by the
    // loop below.
    auto& index = Built(LookupOf(ctx).tags, ctx->firstTag, true);
    const auto found = index.byName.find(std::string_view(storedName));
    if (found == index.byName.end()) return nullptr;
    // A tag's type may be set after it was added, so it is compared here.
    for (LWTag* tag : found->second)
        if (tag->type == type && strcmp(tag->name, storedName) == 0) return tag;
    return nullptr;
}

LWTag* LWLookupTagById(LWObjectContext* ctx, int32_t id) { return ById(Built(LookupOf(ctx).tags, ctx->firstTag, true), id); }

void LWLookupAppendTag(LWObjectContext* ctx, LWTag* tag) { Append(LookupOf(ctx).tags, ctx->firstTag, tag, true); }

void LWLookupForgetTags(LWObjectContext* ctx) { Forget(ctx->lookup, &LWLookup::tags); }

LWClipEntry* LWLookupClipAt(LWObjectContext* ctx, int32_t position) {
    // Clips are indexed without names, so just their order counts here.
    return At(Built(LookupOf(ctx).clips, ctx->firstClip, false), position);
}

void LWLookupAppendClip(LWObjectContext* ctx, LWClipEntry* clip) { Append(LookupOf(ctx).clips, ctx->firstClip, clip, false); }

void LWLookupForgetClips(LWObjectContext* ctx) { Forget(ctx->lookup, &LWLookup::clips); }

LWEnvelopeEntry* LWLookupEnvelopeAt(LWObjectContext* ctx, int32_t position) {
    return At(Built(LookupOf(ctx).envelopes, ctx->firstEnvelope, false), position);
}

void LWLookupAppendEnvelope(LWObjectContext* ctx, LWEnvelopeEntry* envelope) {
    Append(LookupOf(ctx).envelopes, ctx->firstEnvelope, envelope, false);
}

void LWLookupForgetEnvelopes(LWObjectContext* ctx) { Forget(ctx->lookup, &LWLookup::envelopes); }

void LWLookupEnsure(LWObjectContext* ctx) { LookupOf(ctx); }

// A context copied by value holds the same pointer, so the indexes may be freed through one of the
// copies only.
void LWLookupFree(LWObjectContext* ctx) {
    delete ctx->lookup;
    ctx->lookup = nullptr;
}

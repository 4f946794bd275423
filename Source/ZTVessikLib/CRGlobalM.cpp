/*
 * Keeps materials and morph targets in two generations of linked lists, current and saved, and
 * owns what the lists hold. New entries go on the front of the current lists, with nodes drawn
 * from one pool that both generations share. Save builds a deep copy aside and installs it only
 * when complete; Restore moves the saved generation over the current one. Building a manager also
 * fills the process-wide switches, and the first one built is what GetGlobalManager returns.
 */
#include "Source/ZTVessikLib/CRGlobalM.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "Source/ZTVessikLib/CrState.h"

namespace Hevrin {

int32_t g_crSwitches[kCrSwitchCount];
const int32_t kCrSwitchPattern[kCrSwitchCount] = {1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 0,
                                                  0, 1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1};

namespace {

CRGlobalM* g_manager = nullptr;

template <class T>
T* CopyOf(const T& item) {
    T* copy = new (std::nothrow) T;
    if (!copy) {
        CrSetError(kCrDetailOutOfMemory);
        return nullptr;
    }
    // MMorphTgt owns its material through a unique_ptr and so has no copy assignment; the branch
    // is chosen at compile time because the assignment would not compile for it.
    if constexpr (std::is_same_v<T, MMorphTgt>)
        item.CopyInto(*copy);
    else
        *copy = item;
    return copy;
}

} // namespace

CRGlobalM::CRGlobalM()
    : m_defaultShader(std::make_unique<MShader>()), m_current{nullptr, nullptr,
                                                              std::make_unique<CrNamedRecord[]>(kRecordCount)} {
    std::copy(std::begin(kCrSwitchPattern), std::end(kCrSwitchPattern), g_crSwitches);
    if (!g_manager) g_manager = this;
}

CRGlobalM::~CRGlobalM() {
    // Nodes hold plain pointers, which the pool would not delete, so the lists are emptied here
    // while m_nodes still exists.
    FreeGeneration(m_current);
    FreeGeneration(m_saved);
    m_nodes.Trim();
    if (g_manager == this) g_manager = nullptr;
}

// On failure the list is unchanged and the caller still owns the item.
bool CRGlobalM::Push(Node*& list, MItem* item) {
    Node* node = m_nodes.Alloc(Node{item, list});
    if (!node) return false;
    list = node;
    return true;
}

void CRGlobalM::FreeList(Node*& list) {
    while (Node* node = list) {
        list = node->next;
        delete node->item;
        m_nodes.Free(node);
    }
}

void CRGlobalM::FreeGeneration(Generation& g) {
    FreeList(g.items);
    FreeList(g.morphs);
    g.records.reset();
}

int CRGlobalM::Count(const Node* list) {
    int n = 0;
    for (; list; list = list->next) ++n;
    return n;
}

MItem* CRGlobalM::At(const Node* list, int index) {
    // A negative index skips the loop and fails the test for 0 below. For index 2 in a list of
    // two, the loop ends with index 0 and a null list, so the result is null too.
    for (; list && index > 0; list = list->next) --index;
    return list && index == 0 ? list->item : nullptr;
}

bool CRGlobalM::AddItem(MShader* item) {
    if (!item) return false;
    if (Push(m_current.items, item)) return true;
    delete item;
    return false;
}

bool CRGlobalM::AddMorphTarget(MMorphTgt* target) {
    if (!target) return false;
    if (Push(m_current.morphs, target)) return true;
    delete target;
    return false;
}

int CRGlobalM::GetItemCount(bool saved) const { return Count((saved ? m_saved : m_current).items); }

int CRGlobalM::GetMorphTargetCount(bool saved) const { return Count((saved ? m_saved : m_current).morphs); }

MShader* CRGlobalM::GetItem(int index, bool saved) const {
    return static_cast<MShader*>(At((saved ? m_saved : m_current).items, index));
}

MMorphTgt* CRGlobalM::GetMorphTarget(int index, bool saved) const {
    return static_cast<MMorphTgt*>(At((saved ? m_saved : m_current).morphs, index));
}

CrNamedRecord* CRGlobalM::GetRecords(bool saved) const { return (saved ? m_saved : m_current).records.get(); }

// Copies keep the order of the list: each new entry goes behind the last one.
template <class T>
bool CRGlobalM::CopyList(const Node* from, Node*& to) {
    // tail names the link to fill next. As it starts at the caller's head pointer, finished copies
    // stay reachable from there and Save can free them if a later one fails.
    Node** tail = &to;
    for (; from; from = from->next) {
        T* item = CopyOf(*static_cast<const T*>(from->item));
        if (!item) return false;
        Node* node = m_nodes.Alloc(Node{item, nullptr});
        if (!node) {
            delete item;
            return false;
        }
        *tail = node;
        tail = &node->next;
    }
    return true;
}

bool CRGlobalM::Save() {
    // The old saved generation goes first, so a failed Save leaves none; the current one is
    // untouched.
    DiscardSaved();
    Generation copy;
    bool ok = CopyList<MShader>(m_current.items, copy.items) && CopyList<MMorphTgt>(m_current.morphs, copy.morphs);
    if (ok && m_current.records) {
        copy.records.reset(new (std::nothrow) CrNamedRecord[kRecordCount]);
        if (copy.records)
            std::copy(m_current.records.get(), m_current.records.get() + kRecordCount, copy.records.get());
        else
            CrSetError(kCrDetailOutOfMemory);
        ok = copy.records != nullptr;
    }
    if (!ok) {
        FreeGeneration(copy);
        return false;
    }
    m_saved = std::move(copy);
    return true;
}

void CRGlobalM::Restore() {
    FreeGeneration(m_current);
    m_current = std::move(m_saved);
    // Moving a Generation copies its two raw list pointers, so they are cleared here; otherwise
    // both generations would own the same nodes. With nothing saved, the current generation ends
    // up empty and without records.
    m_saved = Generation{};
}

void CRGlobalM::DiscardSaved() { FreeGeneration(m_saved); }

CRGlobalM* GetGlobalManager() noexcept { return g_manager; }

// The library's two process-wide objects, in the order they must be built: the manager's default material
// reads the state's defaults. Both are defined here so that order holds.
CrGlobalState g_crState;
CRGlobalM g_crManager;

} // namespace Hevrin

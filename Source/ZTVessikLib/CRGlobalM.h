#pragma once
// The legacy library's one manager: a default material, item and morph-target lists with a saved
// generation each, and a table of named records.
#include <array>
#include <cstdint>
#include <memory>

#include "Source/ZTVessikLib/CrMMorph.h"
#include "Source/ZTVessikLib/CrMShader.h"
#include "Source/ZTVessikLib/CrPool.h"

namespace Hevrin {

struct CrNamedRecord {
    std::array<char, 32> name{};
    int32_t kind = 0;
    double values[4] = {};
};

// The process-wide 0/1 switches the manager sets when it is built.
constexpr int kCrSwitchCount = 40;
extern int32_t g_crSwitches[kCrSwitchCount];
extern const int32_t kCrSwitchPattern[kCrSwitchCount];

class CRGlobalM {
public:
    static constexpr int kRecordCount = 99;

    CRGlobalM();
    virtual ~CRGlobalM();
    CRGlobalM(const CRGlobalM&) = delete;
    CRGlobalM& operator=(const CRGlobalM&) = delete;

    // Replaces the saved generation with copies of the current lists and records.
    virtual bool Save();
    // Drops the current generation and makes the saved one current.
    virtual void Restore();
    virtual void DiscardSaved();

    // The manager takes the items; false (and the item freed) when no list entry can be had.
    bool AddItem(MShader* item);
    bool AddMorphTarget(MMorphTgt* target);
    int GetItemCount(bool saved = false) const;
    int GetMorphTargetCount(bool saved = false) const;
    // The index-th entry from the front (the latest added first); null past the end.
    MShader* GetItem(int index, bool saved = false) const;
    MMorphTgt* GetMorphTarget(int index, bool saved = false) const;
    // Null when the generation has no records.
    CrNamedRecord* GetRecords(bool saved = false) const;
    bool HasSavedGeneration() const noexcept { return m_saved.records != nullptr; }

    const MShader& GetDefaultShader() const noexcept { return *m_defaultShader; }
    double GetAngle() const noexcept { return m_angle; }
    double GetDistance() const noexcept { return m_distance; }
    double GetFactor() const noexcept { return m_factor; }
    // Blocks of list entries the manager holds.
    int GetPoolBlockCount() const noexcept { return m_nodes.BlockCount(); }

private:
    struct Node {
        MItem* item;
        Node* next;
    };
    struct Generation {
        Node* items = nullptr;
        Node* morphs = nullptr;
        std::unique_ptr<CrNamedRecord[]> records;
    };

    bool Push(Node*& list, MItem* item);
    template <class T>
    bool CopyList(const Node* from, Node*& to);
    void FreeList(Node*& list);
    void FreeGeneration(Generation& g);
    static int Count(const Node* list);
    static MItem* At(const Node* list, int index);

    std::unique_ptr<MShader> m_defaultShader;
    Generation m_current;
    Generation m_saved;
    CrBlockPool<Node> m_nodes;
    double m_angle = 0.5235987755982984;
    double m_distance = 40.0;
    double m_factor = 0.5;
};

// Null before the library's start-up and after its exit.
CRGlobalM* GetGlobalManager() noexcept;

} // namespace Hevrin

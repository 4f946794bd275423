#pragma once
// Morph targets of the legacy library: a pair of names, an offset for each vertex, and their material.
#include <cstdint>
#include <memory>
#include <vector>

#include "Source/ZTVessikLib/CrMShader.h"
#include "framework/foundation/ZTString.h"

namespace Hevrin {

struct MMorphEntry {
    double x = 0;
    double y = 0;
    double z = 0;
    bool operator==(const MMorphEntry&) const = default;
};

class MMorphTgt : public MItem {
public:
    static constexpr int32_t kInitialCapacity = 5;

    MMorphTgt();
    ~MMorphTgt() override;

    virtual void SetFirstName(const Zantor::ZTString& name);
    virtual void SetSecondName(const Zantor::ZTString& name);
    virtual const Zantor::ZTString& GetFirstName() const;
    virtual const Zantor::ZTString& GetSecondName() const;
    // False (error state: out of memory) when the list cannot grow; new entries are zero.
    virtual bool Resize(int32_t count);
    // An index outside the list fails the library's check and changes nothing.
    virtual bool SetEntry(int32_t index, const MMorphEntry& entry);
    virtual bool GetEntry(int32_t index, MMorphEntry& entry) const;
    virtual void SetMaterial(const MShader& material);
    virtual void SetFlag0(bool on);
    virtual bool GetFlag0() const;
    virtual void SetFlag1(bool on);
    virtual bool GetFlag1() const;
    virtual void SetFlag2(bool on);
    virtual bool GetFlag2() const;
    virtual void SetRange(double low, double high);
    virtual void GetRange(double& low, double& high) const;
    virtual void Write(CrBufWriter& out) const;
    // False on a truncated or inconsistent record; what was read before the fault stays.
    virtual bool Read(CrBufReader& in);
    virtual void CopyInto(MMorphTgt& other) const;
    // Null (error state: out of memory) on failure; otherwise the new copy, remembered as the latest.
    virtual MMorphTgt* Clone();

    int64_t GetRecordSize() const;
    int32_t GetCount() const noexcept { return int32_t(m_entries.size()); }
    const MShader& GetMaterial() const noexcept { return *m_material; }
    double GetWeight() const noexcept { return m_weight; }
    void SetWeight(double weight) noexcept { m_weight = weight; }

private:
    template <class Stream>
    void Fields(Stream& out) const;
    void SetFlagBit(uint32_t bit, bool on) noexcept { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }

    Zantor::ZTString m_firstName;
    Zantor::ZTString m_secondName;
    std::vector<MMorphEntry> m_entries;
    std::unique_ptr<MShader> m_material;
    double m_weight;
    uint32_t m_flags = 0;
    double m_range[2] = {0, 1};
};

} // namespace Hevrin

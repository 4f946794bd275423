/*
 * Implements a morph target: two names, flags, a weight, a range, a list of vertex offsets and a
 * material of its own. Fields fixes the record layout once for both writing and measuring, and
 * Read takes the same fields back in the same order, so the two must change together. CopyInto
 * copies everything but the base class's state words, and Clone builds on it to make an
 * independent target. Resize and Clone catch allocation failures and report them through the
 * shared error state.
 */
#include "Source/ZTVessikLib/CrMMorph.h"

#include <new>

#include "Source/ZTVessikLib/CrState.h"
#include "Source/ZTVessikLib/CrStream.h"

namespace Hevrin {

namespace {

constexpr const char* kMorphSource = "Source/ZTVessikLib/CrMMorph";
constexpr int32_t kEntryIndexCheckLine = 429;
// The three doubles of an entry, 8 bytes each in a record.
constexpr int32_t kEntryBytes = 24;

} // namespace

MMorphTgt::MMorphTgt() : m_material(std::make_unique<MShader>()) {
    const CrGlobalState* state = GetGlobalState();
    m_weight = state ? state->morphWeight : 1.0;
    m_entries.reserve(kInitialCapacity);
}

MMorphTgt::~MMorphTgt() = default;

void MMorphTgt::SetFirstName(const Zantor::ZTString& name) { m_firstName = name; }
void MMorphTgt::SetSecondName(const Zantor::ZTString& name) { m_secondName = name; }
const Zantor::ZTString& MMorphTgt::GetFirstName() const { return m_firstName; }
const Zantor::ZTString& MMorphTgt::GetSecondName() const { return m_secondName; }

bool MMorphTgt::Resize(int32_t count) {
    // A negative count would turn into a huge size_t, so it is refused first, without touching the
    // error state.
    if (count < 0) return false;
    try {
        m_entries.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        CrSetError(kCrDetailOutOfMemory);
        return false;
    } catch (const std::length_error&) {
        CrSetError(kCrDetailOutOfMemory);
        return false;
    }
    return true;
}

bool MMorphTgt::SetEntry(int32_t index, const MMorphEntry& entry) {
    if (index < 0 || index >= GetCount()) {
        CrFailCheck(kMorphSource, kEntryIndexCheckLine);
        return false;
    }
    m_entries[size_t(index)] = entry;
    return true;
}

bool MMorphTgt::GetEntry(int32_t index, MMorphEntry& entry) const {
    // Unlike in SetEntry, an index outside the list records no failed check, and entry keeps its
    // value.
    if (index < 0 || index >= GetCount()) return false;
    entry = m_entries[size_t(index)];
    return true;
}

void MMorphTgt::SetMaterial(const MShader& material) { *m_material = material; }

// Flags 0, 1 and 2 are the bits 1, 2 and 4. With m_flags at 5, SetFlag1(true) gives 7 and
// SetFlag0(false) then gives 6; higher bits read from a record stay.
void MMorphTgt::SetFlag0(bool on) { SetFlagBit(1, on); }
bool MMorphTgt::GetFlag0() const { return m_flags & 1; }
void MMorphTgt::SetFlag1(bool on) { SetFlagBit(2, on); }
bool MMorphTgt::GetFlag1() const { return m_flags & 2; }
void MMorphTgt::SetFlag2(bool on) { SetFlagBit(4, on); }
bool MMorphTgt::GetFlag2() const { return m_flags & 4; }

void MMorphTgt::SetRange(double low, double high) {
    m_range[0] = low;
    m_range[1] = high;
}

void MMorphTgt::GetRange(double& low, double& high) const {
    low = m_range[0];
    high = m_range[1];
}

template <class Stream>
void MMorphTgt::Fields(Stream& out) const {
    const CrGlobalState* state = GetGlobalState();
    out.PutLong(state ? state->morphVersion : 1);
    out.PutText(m_firstName, kCrTextWide);
    out.PutText(m_secondName, kCrTextWide);
    out.PutLong(int32_t(m_flags));
    out.PutDouble(m_weight);
    out.PutDouble(m_range[0]);
    out.PutDouble(m_range[1]);
    out.PutLong(GetCount());
    for (const MMorphEntry& e : m_entries) {
        out.PutDouble(e.x);
        out.PutDouble(e.y);
        out.PutDouble(e.z);
    }
    m_material->Write(out);
}

void MMorphTgt::Write(CrBufWriter& out) const { Fields(out); }

// A writer without a file only counts. Two empty names and two entries make 44 + 48 = 92 bytes
// ahead of the material's record.
int64_t MMorphTgt::GetRecordSize() const {
    CrBufWriter counter(nullptr);
    Fields(counter);
    return counter.GetCount();
}

bool MMorphTgt::Read(CrBufReader& in) {
    int32_t version = 0, flags = 0, count = 0;
    if (!in.GetLong(version) || !in.GetText(m_firstName, kCrTextWide) || !in.GetText(m_secondName, kCrTextWide) ||
        !in.GetLong(flags) || !in.GetDouble(m_weight) || !in.GetDouble(m_range[0]) ||
        !in.GetDouble(m_range[1]) || !in.GetLong(count))
        return false;
    m_flags = uint32_t(flags);
    // The count comes from the file: never more entries than bytes left for them.
    if (count < 0 || int64_t(count) * kEntryBytes > in.GetRemaining() || !Resize(count)) return false;
    for (MMorphEntry& e : m_entries)
        if (!in.GetDouble(e.x) || !in.GetDouble(e.y) || !in.GetDouble(e.z)) return false;
    // The material's record follows the last entry directly, so its result decides the whole read.
    return m_material->Read(in);
}

void MMorphTgt::CopyInto(MMorphTgt& other) const {
    if (&other == this) return;
    other.m_firstName = m_firstName;
    other.m_secondName = m_secondName;
    other.m_entries = m_entries;
    *other.m_material = *m_material;
    other.m_weight = m_weight;
    other.m_flags = m_flags;
    other.m_range[0] = m_range[0];
    other.m_range[1] = m_range[1];
}

MMorphTgt* MMorphTgt::Clone() {
    MMorphTgt* copy = nullptr;
    try {
        copy = new MMorphTgt;
        CopyInto(*copy);
    } catch (const std::bad_alloc&) {
        // If copying throws, the finished object is deleted here; if new itself throws, copy is
        // still null and the delete does nothing.
        delete copy;
        CrSetError(kCrDetailOutOfMemory);
        return nullptr;
    }
    SetLatestClone(copy);
    return copy;
}

} // namespace Hevrin

/*
 * Implements the functions a plug-in calls through a table of pointers, and builds that table.
 * Each entry checks its pointers and runs its work inside Guarded, so a thrown exception turns
 * into 0 or into no effect. Row entries pass through ReadColumn or WriteColumn, which handle one
 * column per call on an attached row. Filter and group entries build up lists owned by the caller,
 * and group items depend on the order of calls. The table is filled once and then shared by its
 * callers.
 */
#include "framework/document/canvas/ZTPlugInServices.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTData.h"
#include "framework/graphics/ZTProgress.h"

namespace Zantor {

// One size slot and 21 function pointers. Plug-ins find a function by its position, so the order
// of the slots matters as much as their number, which is all this checks.
static_assert(sizeof(SServiceFunctionsForPlugIn) == 22 * sizeof(void*));

// Index 3 on an empty list leaves four entries, the first three of them null, so code that walks
// the list must expect null entries.
std::shared_ptr<SPlugInFileFilter> GetFileFilterAt(ZTPlugInFileFilterList& filters, int32_t index) {
    if (index < 0) return nullptr;
    // The addition is done in size_t, where the largest int32_t plus 1 does not overflow.
    if (filters.size() < size_t(index) + 1) filters.resize(size_t(index) + 1);
    auto& entry = filters[size_t(index)];
    if (!entry) entry = std::make_shared<SPlugInFileFilter>();
    return entry;
}

namespace {

using PlugInEntry::Guarded;

ZTString Units(const char16_t* text, int32_t unitCount) {
    return text && unitCount > 0 ? ZTString(text, unitCount) : ZTString();
}

// Replaces the name and creates the filter if the index has none yet, so the filter entries can be
// called in any order. A null list or a negative index does nothing.
void SetFilterNameEntry(ZTPlugInFileFilterList* filters, int32_t index, const char16_t* text, int32_t unitCount) {
    Guarded([&] {
        if (!filters) return;
        if (auto filter = GetFileFilterAt(*filters, index)) filter->name = Units(text, unitCount);
    });
}

// Each call appends one extension, in call order; duplicates are kept.
void AddFilterExtensionEntry(ZTPlugInFileFilterList* filters, int32_t index, const char* text) {
    Guarded([&] {
        if (!filters) return;
        if (auto filter = GetFileFilterAt(*filters, index)) filter->extensions.push_back(std::make_shared<ZTString>(text));
    });
}

void AddFilterValueEntry(ZTPlugInFileFilterList* filters, int32_t index, int32_t value) {
    Guarded([&] {
        if (!filters) return;
        if (auto filter = GetFileFilterAt(*filters, index)) filter->values.push_back(value);
    });
}

// Unlike the value entry, this overwrites, so the last call counts.
void SetFilterSettingEntry(ZTPlugInFileFilterList* filters, int32_t index, int32_t value) {
    Guarded([&] {
        if (!filters) return;
        if (auto filter = GetFileFilterAt(*filters, index)) filter->setting = value;
    });
}

void EnterLockEntry(ZTCriticalSection* lock) {
    Guarded([&] {
        if (lock) lock->Enter();
    });
}

// Only a 1 may be paired with LeaveLock. A 0 means the lock is null, could not be taken or threw,
// and in none of these cases is there anything to leave.
int32_t TryEnterLockEntry(ZTCriticalSection* lock) {
    return Guarded(0, [&] { return lock && lock->TryEnter() ? 1 : 0; });
}

void LeaveLockEntry(ZTCriticalSection* lock) {
    Guarded([&] {
        if (lock) lock->Leave();
    });
}

// One request at a time: the row's queue is cleared before and after, whatever happens.
class RowRequests {
public:
    explicit RowRequests(ZTDBTableRow& row) : m_row(row) { m_row.ClearRequests(); }
    ~RowRequests() {
        // A destructor is noexcept by default, so an exception escaping here would end the process
        // before Guarded could turn it into a failure value.
        try {
            m_row.ClearRequests();
        } catch (...) {
        }
    }
    RowRequests(const RowRequests&) = delete;
    RowRequests& operator=(const RowRequests&) = delete;

private:
    ZTDBTableRow& m_row;
};

// The request carries the address of value, ReadValues then fills it, and GetReadResult tells
// whether this column was delivered. The value must therefore stay alive until ReadValues has
// returned.
template <class T>
bool ReadColumn(ZTDBTableRow* row, const char* column, T& value) {
    if (!row || !column || !row->IsAttached()) return false;
    RowRequests scope(*row);
    const ZTString name(column);
    row->GetValue(name, ZTDBRecvVariant(&value));
    // The column's own result is checked besides the call as a whole. Both are evaluated before
    // scope is destroyed and clears the queue.
    return row->ReadValues() && row->GetReadResult(name) == 1;
}

bool WriteColumn(ZTDBTableRow* row, const char* column, const ZTDBVariant& value) {
    if (!row || !column || !row->IsAttached()) return false;
    // Starting from an empty queue means WriteValues sends this column alone, with no requests
    // left over from elsewhere.
    RowRequests scope(*row);
    row->SetValue(ZTString(column), value);
    return row->WriteValues();
}

int32_t ReadInt64Entry(ZTDBTableRow* row, const char* column, int64_t* value) {
    return Guarded(0, [&] {
        // Reading into a local keeps the plug-in's variable unchanged when the read fails after
        // having partly run.
        int64_t read = 0;
        if (!value || !ReadColumn(row, column, read)) return 0;
        *value = read;
        return 1;
    });
}

int32_t ReadDoubleEntry(ZTDBTableRow* row, const char* column, double* value) {
    return Guarded(0, [&] {
        double read = 0;
        if (!value || !ReadColumn(row, column, read)) return 0;
        *value = read;
        return 1;
    });
}

// A buffer of at least one byte, so an empty value still gives a pointer the plug-in may free.
void* CopyOut(const void* bytes, size_t count) {
    // malloc(0) may return null, which the callers would take for a failed allocation.
    void* buffer = std::malloc(count ? count : 1);
    if (buffer && count) std::memcpy(buffer, bytes, count);
    return buffer;
}

// The count is in char16_t units, not bytes, and no terminator is appended: "abc" gives a 6-byte
// buffer and a count of 3. An empty text answers 1 with a count of 0 and a pointer that still has
// to be freed.
int32_t ReadStringEntry(ZTDBTableRow* row, const char* column, char16_t** units, int32_t* unitCount) {
    return Guarded(0, [&] {
        ZTString text;
        if (!units || !unitCount || !ReadColumn(row, column, text)) return 0;
        void* buffer = CopyOut(text.GetBuffer(), size_t(text.GetLength()) * sizeof(char16_t));
        // Both outputs are set only once the copy exists, so after a 0 the plug-in owns nothing.
        if (!buffer) return 0;
        *units = static_cast<char16_t*>(buffer);
        *unitCount = text.GetLength();
        return 1;
    });
}

int32_t ReadBinaryEntry(ZTDBTableRow* row, const char* column, void** bytes, int32_t* byteCount) {
    return Guarded(0, [&] {
        ZTData data;
        if (!bytes || !byteCount || !ReadColumn(row, column, data)) return 0;
        void* buffer = CopyOut(data.GetBytes(), size_t(data.GetSize()));
        if (!buffer) return 0;
        *bytes = buffer;
        *byteCount = data.GetSize();
        return 1;
    });
}

int32_t WriteInt64Entry(ZTDBTableRow* row, const char* column, uint32_t low, uint32_t high) {
    return Guarded(0, [&] {
        // The two halves arrive as unsigned values, so low cannot spread its sign into high. High
        // 1 and low 2 give 4294967298; both halves all ones give -1.
        const int64_t value = int64_t((uint64_t(high) << 32) | low);
        return WriteColumn(row, column, ZTDBVariant(value)) ? 1 : 0;
    });
}

int32_t WriteDoubleEntry(ZTDBTableRow* row, const char* column, double value) {
    return Guarded(0, [&] { return WriteColumn(row, column, ZTDBVariant(value)) ? 1 : 0; });
}

int32_t WriteStringEntry(ZTDBTableRow* row, const char* column, const char16_t* units, int32_t unitCount) {
    return Guarded(0, [&] {
        // A negative count is refused here because Units would turn it into an empty text and
        // overwrite the column. A null pointer with count 0 is a valid empty text.
        if (unitCount < 0 || (unitCount > 0 && !units)) return 0;
        const ZTString text = Units(units, unitCount);
        return WriteColumn(row, column, ZTDBVariant(text)) ? 1 : 0;
    });
}

int32_t WriteBinaryEntry(ZTDBTableRow* row, const char* column, const void* bytes, int32_t byteCount) {
    return Guarded(0, [&] {
        // The same rule as for text: null is accepted only together with a size of 0.
        if (byteCount < 0 || (byteCount > 0 && !bytes)) return 0;
        const ZTData data(bytes, byteCount);
        return WriteColumn(row, column, ZTDBVariant(data)) ? 1 : 0;
    });
}

// The new group becomes the last one, and AddManagementGroupItemEntry adds to the last group. A
// plug-in must therefore add a group's items before it starts the next group.
void AddManagementGroupEntry(ZTManagementGroupList* groups, const char16_t* text, int32_t unitCount) {
    Guarded([&] {
        if (!groups) return;
        auto group = std::make_shared<SManagementGroupDataForPlugIn>();
        group->name = Units(text, unitCount);
        groups->push_back(group);
    });
}

void AddManagementGroupItemEntry(ZTManagementGroupList* groups, const char16_t* text, int32_t unitCount) {
    Guarded([&] {
        // An item that arrives before the first group is dropped without a sign to the plug-in.
        if (!groups || groups->empty() || !groups->back()) return;
        groups->back()->items.push_back(std::make_shared<ZTString>(Units(text, unitCount)));
    });
}

int32_t ProgressSetRangeEntry(std::shared_ptr<ZTProgress>* progress, int32_t count) {
    return Guarded(0, [&] {
        // Two levels can be empty: the pointer itself and the shared reference it points at.
        if (!progress || !*progress) return 0;
        ProgressSetRange(*progress, int64_t(count));
        return 1;
    });
}

int32_t ProgressSetPositionEntry(std::shared_ptr<ZTProgress>* progress, int32_t position) {
    return Guarded(0, [&] {
        if (!progress || !*progress) return 0;
        ProgressSetPosition(*progress, int64_t(position));
        return 1;
    });
}

int32_t ProgressUpdateEntry(std::shared_ptr<ZTProgress>* progress) {
    return Guarded(0, [&] {
        if (!progress || !*progress) return 0;
        ProgressUpdate(*progress);
        return 1;
    });
}

// Without a progress object, or after an exception, the answer is 0, so the plug-in carries on as
// if not cancelled.
int32_t ProgressIsCancelledEntry(std::shared_ptr<ZTProgress>* progress) {
    return Guarded(0, [&] { return progress && *progress && ProgressIsCancelled(*progress) ? 1 : 0; });
}

} // namespace

void BuildServiceFunctionsForPlugIn(SServiceFunctionsForPlugIn& table) {
    // Clearing first makes a slot that gets no assignment below null instead of garbage. The size
    // has to be written afterwards.
    std::memset(&table, 0, sizeof table);
    table.size = sizeof table;
    table.SetFilterName = &SetFilterNameEntry;
    table.AddFilterExtension = &AddFilterExtensionEntry;
    table.AddFilterValue = &AddFilterValueEntry;
    table.EnterLock = &EnterLockEntry;
    table.TryEnterLock = &TryEnterLockEntry;
    table.LeaveLock = &LeaveLockEntry;
    table.ReadInt64 = &ReadInt64Entry;
    table.ReadDouble = &ReadDoubleEntry;
    table.ReadString = &ReadStringEntry;
    table.ReadBinary = &ReadBinaryEntry;
    table.WriteInt64 = &WriteInt64Entry;
    table.WriteDouble = &WriteDoubleEntry;
    table.WriteString = &WriteStringEntry;
    table.WriteBinary = &WriteBinaryEntry;
    table.AddManagementGroup = &AddManagementGroupEntry;
    table.AddManagementGroupItem = &AddManagementGroupItemEntry;
    table.ProgressSetRange = &ProgressSetRangeEntry;
    table.ProgressSetPosition = &ProgressSetPositionEntry;
    table.ProgressUpdate = &ProgressUpdateEntry;
    table.ProgressIsCancelled = &ProgressIsCancelledEntry;
    table.SetFilterSetting = &SetFilterSettingEntry;
}

SServiceFunctionsForPlugIn* GetServiceFunctionsForPlugIn() {
    static SServiceFunctionsForPlugIn table;
    static std::once_flag built;
    // Threads that arrive during the first call wait until the table is complete. The table is
    // static, so the pointer stays valid, but callers share one writable object.
    std::call_once(built, [] { BuildServiceFunctionsForPlugIn(table); });
    return &table;
}

} // namespace Zantor

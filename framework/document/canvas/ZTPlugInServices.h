#pragma once
// The service table file plug-ins use besides the canvas and layer tables: the file filters and management
// groups they register, the host's locks, row values and progress. Pointer-sized slots, the first the
// table's size in bytes; no exception leaves an entry (a failure answers 0).
//
// ReadString and ReadBinary hand out buffers taken with malloc; the plug-in frees them with free.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCriticalSection;
class ZTDBTableRow;
class ZTProgress;

struct SPlugInFileFilter {
    ZTString name;
    std::vector<std::shared_ptr<ZTString>> extensions;
    std::vector<int32_t> values;
    int32_t setting = 0;
};
using ZTPlugInFileFilterList = std::vector<std::shared_ptr<SPlugInFileFilter>>;

struct SManagementGroupDataForPlugIn {
    ZTString name;
    std::vector<std::shared_ptr<ZTString>> items;
};
using ZTManagementGroupList = std::vector<std::shared_ptr<SManagementGroupDataForPlugIn>>;

// The filter at the index; the list grows to index + 1 entries and an empty entry gets a new filter.
// Null for a negative index.
std::shared_ptr<SPlugInFileFilter> GetFileFilterAt(ZTPlugInFileFilterList& filters, int32_t index);

struct SServiceFunctionsForPlugIn {
    uintptr_t size;
    void (*SetFilterName)(ZTPlugInFileFilterList* filters, int32_t index, const char16_t* text, int32_t unitCount);
    void (*AddFilterExtension)(ZTPlugInFileFilterList* filters, int32_t index, const char* text);
    void (*AddFilterValue)(ZTPlugInFileFilterList* filters, int32_t index, int32_t value);
    void (*EnterLock)(ZTCriticalSection* lock);
    int32_t (*TryEnterLock)(ZTCriticalSection* lock);
    void (*LeaveLock)(ZTCriticalSection* lock);
    // 1 when the column was delivered; the value is left alone otherwise.
    int32_t (*ReadInt64)(ZTDBTableRow* row, const char* column, int64_t* value);
    int32_t (*ReadDouble)(ZTDBTableRow* row, const char* column, double* value);
    int32_t (*ReadString)(ZTDBTableRow* row, const char* column, char16_t** units, int32_t* unitCount);
    int32_t (*ReadBinary)(ZTDBTableRow* row, const char* column, void** bytes, int32_t* byteCount);
    // 1 when written.
    int32_t (*WriteInt64)(ZTDBTableRow* row, const char* column, uint32_t low, uint32_t high);
    int32_t (*WriteDouble)(ZTDBTableRow* row, const char* column, double value);
    int32_t (*WriteString)(ZTDBTableRow* row, const char* column, const char16_t* units, int32_t unitCount);
    int32_t (*WriteBinary)(ZTDBTableRow* row, const char* column, const void* bytes, int32_t byteCount);
    void (*AddManagementGroup)(ZTManagementGroupList* groups, const char16_t* text, int32_t unitCount);
    void (*AddManagementGroupItem)(ZTManagementGroupList* groups, const char16_t* text, int32_t unitCount);
    // The progress argument points at a shared reference, which may be empty.
    int32_t (*ProgressSetRange)(std::shared_ptr<ZTProgress>* progress, int32_t count);
    int32_t (*ProgressSetPosition)(std::shared_ptr<ZTProgress>* progress, int32_t position);
    int32_t (*ProgressUpdate)(std::shared_ptr<ZTProgress>* progress);
    int32_t (*ProgressIsCancelled)(std::shared_ptr<ZTProgress>* progress);
    void (*SetFilterSetting)(ZTPlugInFileFilterList* filters, int32_t index, int32_t value);
};

// Built once, on the first call; no factory adds to it.
SServiceFunctionsForPlugIn* GetServiceFunctionsForPlugIn();
void BuildServiceFunctionsForPlugIn(SServiceFunctionsForPlugIn& table);

} // namespace Zantor

/*
 * Abstract cursor over one blob: an implementation is opened on a table, column and row, then read
 * or written from a position that callers can move, with sizes and offsets as int32_t.
 */
#pragma once
// Piecewise reading and writing of one stored blob.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDBBlobSource {
public:
    virtual ~ZTDBBlobSource() = default;
    virtual void Open(const ZTString& table, const ZTString& column, int64_t rowId, bool readOnly) = 0;
    virtual void Close() = 0;
    virtual void Write(const void* buffer, int32_t length) = 0;
    virtual int32_t Read(void* buffer, int32_t length) = 0;
    virtual void SetPosition(int32_t offset) = 0;
    virtual int32_t GetPosition() const = 0;
    virtual void Reserved(int32_t) {}
    virtual int32_t GetSize() const = 0;
};

} // namespace Zantor

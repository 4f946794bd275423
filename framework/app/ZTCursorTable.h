#pragma once
// The framework's shared cursors by identifier: the platform's standard shapes and the framework's own
// cursor pictures, filled at framework start-up and open to code that adds or replaces cursors.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTCursor;

// Kinds 1 to 21 in order; the platform cursor key is the framework picture 0x10004.
extern ZTIdentifier CursorKey1;
extern ZTIdentifier CursorKey2;
extern ZTIdentifier PlatformCursorKey;
extern ZTIdentifier CursorKey3;
extern ZTIdentifier CursorKey4;
extern ZTIdentifier CursorKey5;
extern ZTIdentifier CursorKey6;
extern ZTIdentifier CursorKey7;
extern ZTIdentifier CursorKey8;
extern ZTIdentifier CursorKey9;
extern ZTIdentifier CursorKey10;
extern ZTIdentifier CursorKey11;
extern ZTIdentifier CursorKey12;
extern ZTIdentifier CursorKey13;
extern ZTIdentifier CursorKey14;
extern ZTIdentifier CursorKey15;
extern ZTIdentifier CursorKey16;
extern ZTIdentifier CursorKey17;
extern ZTIdentifier CursorKey18;
extern ZTIdentifier CursorKey19;
extern ZTIdentifier CursorKey20;
extern ZTIdentifier CursorKey21;

class ZTCursorTable {
public:
    // Fills the table: a standard kind gives the platform's cursor, any other the framework's picture.
    ZTCursorTable();
    virtual ~ZTCursorTable();
    ZTCursorTable(const ZTCursorTable&) = delete;
    ZTCursorTable& operator=(const ZTCursorTable&) = delete;

    // One row's rule (standard cursor of the kind, else the picture of the resource id), inserted or
    // replaced.
    void Register(uint32_t id, int32_t kind, uint32_t resourceId);
    void Set(uint32_t id, const std::shared_ptr<ZTCursor>& cursor) { m_cursors[id] = cursor; }
    // ZTException code 2 for an id without entry.
    std::shared_ptr<ZTCursor> Get(uint32_t id) const;

private:
    std::map<uint32_t, std::shared_ptr<ZTCursor>> m_cursors;
};

void CreateCursorTable();
void DestroyCursorTable();
// Both throw ZTException code 1 without table; the getter code 2 for an unknown id.
std::shared_ptr<ZTCursor> GetFrameworkCursor(uint32_t id);
void SetFrameworkCursor(uint32_t id, const std::shared_ptr<ZTCursor>& cursor);
// The cursor key of a kind 1 to 21; null for any other kind.
const ZTIdentifier* GetCursorKeyOfKind(int32_t kind) noexcept;

} // namespace Zantor

#include "framework/app/ZTCursorTable.h"

#include "framework/app/ZTCursor.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"

namespace Zantor {

ZTIdentifier CursorKey1;
ZTIdentifier CursorKey2;
ZTIdentifier PlatformCursorKey;
ZTIdentifier CursorKey3;
ZTIdentifier CursorKey4;
ZTIdentifier CursorKey5;
ZTIdentifier CursorKey6;
ZTIdentifier CursorKey7;
ZTIdentifier CursorKey8;
ZTIdentifier CursorKey9;
ZTIdentifier CursorKey10;
ZTIdentifier CursorKey11;
ZTIdentifier CursorKey12;
ZTIdentifier CursorKey13;
ZTIdentifier CursorKey14;
ZTIdentifier CursorKey15;
ZTIdentifier CursorKey16;
ZTIdentifier CursorKey17;
ZTIdentifier CursorKey18;
ZTIdentifier CursorKey19;
ZTIdentifier CursorKey20;
ZTIdentifier CursorKey21;

namespace {

const ZTIdentifier* const kKeys[21] = {&CursorKey1,  &CursorKey2,  &CursorKey3,  &CursorKey4,  &CursorKey5,
                                       &CursorKey6,  &CursorKey7,  &CursorKey8,  &CursorKey9,  &CursorKey10,
                                       &CursorKey11, &CursorKey12, &CursorKey13, &CursorKey14, &CursorKey15,
                                       &CursorKey16, &CursorKey17, &CursorKey18, &CursorKey19, &CursorKey20,
                                       &CursorKey21};

std::unique_ptr<ZTCursorTable> g_table;

[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

} // namespace

const ZTIdentifier* GetCursorKeyOfKind(int32_t kind) noexcept {
    return kind >= 1 && kind <= 21 ? kKeys[kind - 1] : nullptr;
}

ZTCursorTable::ZTCursorTable() {
    Register(CursorKey1, 1, 0x10002);
    Register(CursorKey2, 2, 0x10003);
    Register(PlatformCursorKey, 0, 0x10004);
    for (int32_t kind = 3; kind <= 21; ++kind) Register(*kKeys[kind - 1], kind, 0x10003 + static_cast<uint32_t>(kind));
}

ZTCursorTable::~ZTCursorTable() = default;

void ZTCursorTable::Register(uint32_t id, int32_t kind, uint32_t resourceId) {
    std::shared_ptr<ZTCursor> cursor;
    if (ZTCursor::IsStandardKind(kind)) cursor = std::make_shared<ZTCursor>(kind);
    else GetResourceCursor(cursor, resourceId, GetFrameworkResource());
    m_cursors[id] = cursor;
}

std::shared_ptr<ZTCursor> ZTCursorTable::Get(uint32_t id) const {
    auto it = m_cursors.find(id);
    if (it == m_cursors.end()) Throw(2);
    return it->second;
}

void CreateCursorTable() {
    if (!g_table) g_table = std::make_unique<ZTCursorTable>();
}

void DestroyCursorTable() { g_table.reset(); }

std::shared_ptr<ZTCursor> GetFrameworkCursor(uint32_t id) {
    if (!g_table) Throw(1);
    return g_table->Get(id);
}

void SetFrameworkCursor(uint32_t id, const std::shared_ptr<ZTCursor>& cursor) {
    if (!g_table) Throw(1);
    g_table->Set(id, cursor);
}

} // namespace Zantor

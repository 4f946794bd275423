#include "framework/graphics/text/ZTFrameworkTexts.h"

#include <map>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

const ZTIdentifier ApplicationNameTextId;
const ZTIdentifier FrameworkTextId1;
const ZTIdentifier FrameworkTextId2;
const ZTIdentifier FrameworkTextId3;
const ZTIdentifier FrameworkTextId4;
const ZTIdentifier FrameworkTextId5;
const ZTIdentifier FrameworkTextId6;
const ZTIdentifier FrameworkTextId7;
const ZTIdentifier FrameworkTextId8;
const ZTIdentifier FrameworkTextId9;
const ZTIdentifier FrameworkTextId10;
const ZTIdentifier FrameworkTextId11;
const ZTIdentifier FrameworkTextId12;

namespace {

std::map<uint32_t, ZTString>* g_texts = nullptr;

std::map<uint32_t, ZTString>& Table() {
    if (!g_texts) throw ZTException(1, "", 0, "");
    return *g_texts;
}

} // namespace

void CreateFrameworkTexts() {
    if (g_texts) return;
    g_texts = new std::map<uint32_t, ZTString>();
    const ZTIdentifier* const ids[] = {&FrameworkTextId1, &FrameworkTextId2,  &FrameworkTextId3,  &FrameworkTextId4,
                                       &FrameworkTextId5, &FrameworkTextId6,  &FrameworkTextId7,  &FrameworkTextId8,
                                       &FrameworkTextId9, &FrameworkTextId10, &FrameworkTextId11, &FrameworkTextId12};
    uint32_t stringId = 0x60001;
    for (const ZTIdentifier* id : ids) SetFrameworkTextFromResource(id->Get(), stringId++, GetFrameworkResource());
}

void DestroyFrameworkTexts() {
    delete g_texts;
    g_texts = nullptr;
}

bool GetFrameworkText(uint32_t id, ZTString& out) {
    const auto& table = Table();
    const auto it = table.find(id);
    if (it == table.end()) {
        out.Clear();
        return false;
    }
    out = it->second;
    return true;
}

void SetFrameworkText(uint32_t id, const ZTString& text) { Table().insert_or_assign(id, text); }

void SetFrameworkTextFromResource(uint32_t id, uint32_t stringId, std::shared_ptr<ZTResource> package) {
    ZTString text;
    GetResourceString(text, stringId, std::move(package));
    SetFrameworkText(id, text);
}

} // namespace Zantor

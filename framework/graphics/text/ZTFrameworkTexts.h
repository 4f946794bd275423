#pragma once
// The process-wide table of the framework's own interface texts and the application's display name, so
// that every application of the family shows the same standard captions. UI thread only.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTString;
class ZTResource;

extern const ZTIdentifier ApplicationNameTextId;
extern const ZTIdentifier FrameworkTextId1;
extern const ZTIdentifier FrameworkTextId2;
extern const ZTIdentifier FrameworkTextId3;
extern const ZTIdentifier FrameworkTextId4;
extern const ZTIdentifier FrameworkTextId5;
extern const ZTIdentifier FrameworkTextId6;
extern const ZTIdentifier FrameworkTextId7;
extern const ZTIdentifier FrameworkTextId8;
extern const ZTIdentifier FrameworkTextId9;
extern const ZTIdentifier FrameworkTextId10;
extern const ZTIdentifier FrameworkTextId11;
extern const ZTIdentifier FrameworkTextId12;

// Creates the table and loads the twelve framework texts from the framework's package; nothing when a
// table exists. A missing package throws, leaving the table made and partly filled.
void CreateFrameworkTexts();
void DestroyFrameworkTexts();
// Without a table both throw ZTException code 1. An absent id answers false with out cleared.
bool GetFrameworkText(uint32_t id, ZTString& out);
void SetFrameworkText(uint32_t id, const ZTString& text);
void SetFrameworkTextFromResource(uint32_t id, uint32_t stringId, std::shared_ptr<ZTResource> package);

} // namespace Zantor

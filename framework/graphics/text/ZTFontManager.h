#pragma once
// The process-wide registry of the application's standard fonts, keyed by identifier ids, and the
// system font table it is filled from.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/graphics/text/ZTFont.h"

namespace Zantor {

class ZTFontManager {
public:
    ZTFontManager();
    virtual ~ZTFontManager();

    // ZTException code 2 for an id never registered.
    std::shared_ptr<ZTFont> GetFont(uint32_t id) const;
    bool HasFont(uint32_t id) const;
    // Stores a new shared copy with its platform font made; holders of a replaced font keep it.
    void SetFont(uint32_t id, const ZTFont& font);

private:
    std::map<uint32_t, std::shared_ptr<ZTFont>> m_fonts;
};

// The standard fonts, registered by CreateFontManager.
extern const ZTIdentifier FontIdSystem;
extern const ZTIdentifier FontIdVariable;
extern const ZTIdentifier FontIdFixed;
extern const ZTIdentifier FontIdFixed2;
extern const ZTIdentifier FontIdInterface;
extern const ZTIdentifier FontIdCaption;
extern const ZTIdentifier FontIdSmallMessage;
extern const ZTIdentifier FontIdMenu;
extern const ZTIdentifier FontIdStatus;
extern const ZTIdentifier FontIdMessage;
// The title bar's fonts, normal and small style at scales 1 and 2; registered by the title bar when first
// needed, not by CreateFontManager.
extern const ZTIdentifier FontIdTitle;
extern const ZTIdentifier FontIdTitleSmall;
extern const ZTIdentifier FontIdTitle2x;
extern const ZTIdentifier FontIdTitleSmall2x;

// The process-wide manager; each throws ZTException code 1 when none exists.
std::shared_ptr<ZTFont> GetFont(uint32_t id);
bool HasFont(uint32_t id);
void SetFont(uint32_t id, const ZTFont& font);
// Registers the font of a system font index (GetSystemFontDescription) under the id.
void SetSystemFont(uint32_t id, int systemFontIndex);
// Creates the manager unless one exists and registers the ten standard fonts.
void CreateFontManager();
// Deletes the manager and its fonts (the application's end, before GDI+ is shut down).
void DeleteFontManager();

// System fonts: 1 system, 2 ANSI variable, 3 and 4 ANSI fixed, 5 default GUI (adds style 0x80000000),
// 6 and 9 menu, 7 caption, 8 three quarters of the message font, 10 status, 11 message. ZTException
// code 1 for another index or a failed system query.
void GetSystemFontDescription(ZTString& faceName, double& size, int& style, int systemFontIndex);

} // namespace Zantor

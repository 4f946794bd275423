#pragma once
// The pictures framework views use everywhere (alert icons, the title bar's buttons), loaded once from the
// framework's resource package and handed out by identifier.
#include <cstdint>

#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTPiece;

// The namespace of the library views' named identifiers (their module's GUID text).
inline constexpr const char* kLibraryViewsModuleGuid = "6C0F3A52-8E1D-4B7A-9D25-31E4B8F07A6C";

extern ZTIdentifier IconKindInformation;
extern ZTIdentifier IconKindQuestion;
extern ZTIdentifier IconKindQuestionSmall;
extern ZTIdentifier IconKindWarning;
extern ZTIdentifier IconKindError;
// The title bar's pictures; it uses the pairs (1, 5), (2, 7), (3, 8) and (4, 9).
extern ZTIdentifier TitleBarPicture1;
extern ZTIdentifier TitleBarPicture2;
extern ZTIdentifier TitleBarPicture3;
extern ZTIdentifier TitleBarPicture4;
extern ZTIdentifier TitleBarPicture5;
extern ZTIdentifier TitleBarPicture6;
extern ZTIdentifier TitleBarPicture7;
extern ZTIdentifier TitleBarPicture8;
extern ZTIdentifier TitleBarPicture9;
// The small caption's close, minimize and maximize pictures, and the window menu's.
extern ZTIdentifier TitleBarSmallPicture1;
extern ZTIdentifier TitleBarSmallPicture2;
extern ZTIdentifier TitleBarSmallPicture3;
extern ZTIdentifier TitleBarMenuPicture;

// Does nothing when the table exists.
void CreateIconKindTable();
void DestroyIconKindTable();
// ZTException code 1 without table, code 2 for an id without picture.
void GetIconKindPicture(uint32_t id, ZTPiece& out);
// Inserts or replaces a copy; code 1 without table.
void SetIconKindPicture(uint32_t id, const ZTPiece& picture);

} // namespace Zantor

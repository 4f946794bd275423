/*
 * Keeps one shared map from identifier value to picture, filled from the framework's resources by
 * walking a fixed list of rows. CreateIconKindTable has to run before pictures are read or set,
 * since both throw while the map is null. After DestroyIconKindTable a new create loads the
 * resources again, so pictures replaced in between are lost. Access takes no lock.
 */
#include "framework/graphics/ZTIconKindTable.h"

#include <map>
#include <memory>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"

namespace Zantor {

ZTIdentifier IconKindInformation(kLibraryViewsModuleGuid, "iconkindinformation", 1);
ZTIdentifier IconKindQuestion(kLibraryViewsModuleGuid, "iconkindquestion", 1);
ZTIdentifier IconKindQuestionSmall(kLibraryViewsModuleGuid, "iconkindquestionsmall", 1);
ZTIdentifier IconKindWarning(kLibraryViewsModuleGuid, "iconkindwarning", 1);
ZTIdentifier IconKindError(kLibraryViewsModuleGuid, "iconkinderror", 1);
ZTIdentifier TitleBarPicture1;
ZTIdentifier TitleBarPicture2;
ZTIdentifier TitleBarPicture3;
ZTIdentifier TitleBarPicture4;
ZTIdentifier TitleBarPicture5;
ZTIdentifier TitleBarPicture6;
ZTIdentifier TitleBarPicture7;
ZTIdentifier TitleBarPicture8;
ZTIdentifier TitleBarPicture9;
ZTIdentifier TitleBarSmallPicture1;
ZTIdentifier TitleBarSmallPicture2;
ZTIdentifier TitleBarSmallPicture3;
ZTIdentifier TitleBarMenuPicture;

namespace {

std::unique_ptr<std::map<uint32_t, ZTPiece>> g_table;

[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

struct Row {
    // The address rather than the value, so Get() is called when the table is created and not
    // during static initialisation.
    const ZTIdentifier* id;
    uint32_t resourceId;
};

const Row kRows[] = {
    {&IconKindInformation, 0x20009}, {&IconKindQuestion, 0x20007}, {&IconKindQuestionSmall, 0x20008},
    {&IconKindWarning, 0x20006},     {&IconKindError, 0x20005},    {&TitleBarPicture1, 0x2000E},
    {&TitleBarPicture2, 0x2000A},    {&TitleBarPicture3, 0x2000C}, {&TitleBarPicture4, 0x20011},
    {&TitleBarPicture5, 0x2000F},    {&TitleBarPicture6, 0x20010}, {&TitleBarPicture7, 0x2000B},
    {&TitleBarPicture8, 0x2000D},    {&TitleBarPicture9, 0x20012}, {&TitleBarSmallPicture1, 0x20015},
    {&TitleBarSmallPicture2, 0x20013}, {&TitleBarSmallPicture3, 0x20014}, {&TitleBarMenuPicture, 0x20016},
};

} // namespace

void CreateIconKindTable() {
    if (g_table) return;
    // The map has to exist before the loop, because SetIconKindPicture throws code 1 without it.
    g_table = std::make_unique<std::map<uint32_t, ZTPiece>>();
    for (const Row& row : kRows) {
        ZTPiece picture;
        GetResourcePiece(picture, row.resourceId, GetFrameworkResource());
        // Rows whose identifiers had equal values would share one entry, and the later row would
        // win.
        SetIconKindPicture(row.id->Get(), picture);
    }
}

void DestroyIconKindTable() { g_table.reset(); }

void GetIconKindPicture(uint32_t id, ZTPiece& out) {
    if (!g_table) Throw(1);
    // find instead of operator[], so that an unknown id throws and leaves no empty picture behind.
    auto it = g_table->find(id);
    if (it == g_table->end()) Throw(2);
    out = it->second;
}

void SetIconKindPicture(uint32_t id, const ZTPiece& picture) {
    if (!g_table) Throw(1);
    (*g_table)[id] = picture;
}

} // namespace Zantor

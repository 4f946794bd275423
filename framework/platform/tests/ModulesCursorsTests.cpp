// Run-time libraries, system and image cursors, and beeps.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/ZTCursor.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/platform/PlatformServicesWin.h"
#include "testkit/ChildProcess.h"
#include "framework/platform/CursorsWin.h"
#include "framework/platform/ModulesWin.h"
#include "framework/platform/tests/LibraryTestKit.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "win32compat/user/Beep.h"
#include "win32compat/user/Icons.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace Zantor::Legacy;
using pt::InProgramFolder;
using pt::Thrown;

TEST(PlatformModules, LoadFindAndFreeALibraryOfTheProgramFolder) {
    // The path is built from the program's own location, because LoadModule refuses relative
    // names.
    SLegacyModule* module = LoadModule(InProgramFolder(u"QvTestPlugin.dll"));
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module->handle, nullptr);
    auto add = w32c::ProcAs<int (*)(int, int)>(FindModuleExport(module, ZTString("QvPluginAdd")));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(20, 22), 42);
    // A missing export is answered with null, not with an exception as a failed load is.
    EXPECT_EQ(FindModuleExport(module, ZTString("NoSuchExport")), nullptr);
    // Names are looked up by their UTF-8 bytes.
    auto accented = w32c::ProcAs<int (*)()>(FindModuleExport(module, ZTString(u"QvPlugin\u00E9t\u00E9")));
    ASSERT_NE(accented, nullptr);
    EXPECT_EQ(accented(), 7);
    // A lone high surrogate has no UTF-8 form, so there is no name to look up and the answer is
    // null.
    EXPECT_EQ(FindModuleExport(module, ZTString(std::u16string(1, char16_t(0xD800)))), nullptr);  // broken name
    FreeModule(module);
    // The library has left the process, so FreeModule gave up the last reference. The function
    // pointers fetched above must not be called from here on.
    EXPECT_EQ(GetModuleHandleW(u"QvTestPlugin.dll"), nullptr);

    EXPECT_EQ(FindModuleExport(nullptr, ZTString("QvPluginAdd")), nullptr);
    // A record into which nothing was loaded is treated like a null record.
    SLegacyModule empty;
    EXPECT_EQ(FindModuleExport(&empty, ZTString("QvPluginAdd")), nullptr);
    FreeModule(nullptr);
}

TEST(PlatformModules, OnlyAbsolutePathsInsideTheProgramFolderLoad) {
    // A bare name, a relative path and an absolute path outside the program folder all throw code
    // 1. The failure text shows the first three characters, enough to tell the cases apart.
    for (const char16_t* path : {u"QvTestPlugin.dll", u".\\QvTestPlugin.dll", u"C:\\QvTestPlugin.dll"})
        EXPECT_EQ(Thrown([&] { LoadModule(ZTString(path)); }), 1) << std::string(path, path + 3);
    // A file missing from the right folder gives the same code 1, so the code alone does not tell
    // a refused path from an absent library.
    EXPECT_EQ(Thrown([] { LoadModule(InProgramFolder(u"NoSuchLibrary.dll")); }), 1);
}

TEST(PlatformCursors, SystemKindsMapToTheSystemShapes) {
    // The kinds form two runs, 1 to 5 and 10 to 14; the numbers between them are not system
    // cursors.
    const std::pair<int32_t, LPCWSTR> kinds[] = {{1, IDC_ARROW},     {2, IDC_IBEAM},    {3, IDC_CROSS},
                                                 {4, IDC_WAIT},      {5, IDC_NO},       {10, IDC_SIZENS},
                                                 {11, IDC_SIZEWE},   {12, IDC_SIZENWSE}, {13, IDC_SIZENESW},
                                                 {14, IDC_SIZEALL}};
    for (auto& [kind, id] : kinds) {
        EXPECT_TRUE(IsSystemCursorKind(kind)) << kind;
        SLegacyCursor* c = CreateSystemCursor(kind);
        ASSERT_NE(c, nullptr);
        // System cursors are shared by the whole system, so the record does not own its handle and
        // destroying the record must leave the cursor alone.
        EXPECT_EQ(c->owned, 0);
        // LoadCursorW hands out the same handle each time for a shared cursor, so comparing
        // handles is enough.
        EXPECT_EQ(GetCursorHandle(c), LoadCursorW(nullptr, id));
        DestroyCursorRecord(c);
    }
    // Covers the gap between the two runs and the values just outside them.
    for (int32_t kind : {0, 6, 7, 8, 9, 15, -1}) {
        EXPECT_FALSE(IsSystemCursorKind(kind)) << kind;
        EXPECT_EQ(CreateSystemCursor(kind), nullptr) << kind;
    }
    EXPECT_EQ(GetCursorHandle(nullptr), nullptr);
    DestroyCursorRecord(nullptr);
}

// A program that ends without taking its cursor table down: the table goes with the process's statics,
// after the system's icon table whose cursors it holds was first used.
QV_CHILD_MAIN(CursorTableLeftToExit) {
    ZTIdentifierRegistry::Create();
    InstallPlatformServices();
    InstallResourceServices();
    InstallResourceImageServices();
    ZTResourceManager::Create();
    CreateCursorTable();
    // Looking a cursor up makes the table hold one before the process ends; an empty table would
    // prove little. The answer is sent before the exit, so the parent gets it even if the teardown
    // crashes.
    testkit::ChildSend(GetFrameworkCursor(CursorKey1) ? "cursor" : "none");
    return 0;
}

TEST(PlatformCursors, ATableLeftToTheProcessExitEndsCleanly) {
    testkit::ChildProcess child("CursorTableLeftToExit");
    EXPECT_EQ(child.Expect(), "cursor");
    // The answer above was sent before the teardown began, so only the exit code tells how the
    // teardown went.
    EXPECT_EQ(child.Wait(), 0) << "no crash at exit";
}

TEST(PlatformBeeps, KindsSoundTheirMessageBeeps) {
    w32c::beeps::Clear();
    // Six calls leave three sounds, so some of the kinds, the unknown ones among them, must stay
    // silent instead of falling back to a default beep.
    for (int32_t kind : {0, 1, 2, 3, 4, -1}) Beep(kind);
    EXPECT_EQ(w32c::beeps::Heard(), (std::vector<UINT>{0x40, 0x30, 0xFFFFFFFF}));
    w32c::beeps::Clear();
}

class ImageCursorTest : public imagetest::ImageTest {};

TEST_F(ImageCursorTest, SmallSourceKeepsItsPixelsAndHotSpot) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(64, 64, 1);
    // A 16 x 16 source at (8, 8): one opaque pixel, one barely opaque, the rest absent or clear.
    imagetest::WritePixel(*image, 10, 12, {255, 0x11, 0x22, 0x33});
    // Alpha 1 is the smallest value that still counts as visible. Premultiplying would turn its
    // colours into 0, so this pixel shows that they are kept.
    imagetest::WritePixel(*image, 11, 12, {1, 0x44, 0x55, 0x66});
    imagetest::WritePixel(*image, 12, 12, {0, 0x77, 0x77, 0x77});
    // The hot spot is given in image coordinates. Less the source corner it becomes (12 - 8, 9 -
    // 8) = (4, 1) in the cursor, and the pixel at (10, 12) moves to (2, 4) in the same way.
    SLegacyCursor* cursor = CreateImageCursor(image, SRect{8, 8, 24, 24}, SPoint{12, 9});
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->owned, 1);
    ASSERT_NE(cursor->handle, nullptr);
    w32c::icons::IconImage picture;
    ASSERT_TRUE(w32c::icons::ImageOf(cursor->handle, picture));
    EXPECT_TRUE(picture.cursor);
    // The cursor always has the system's size; a smaller source fills its top left part and the
    // rest stays transparent.
    EXPECT_EQ(picture.width, GetSystemMetrics(SM_CXCURSOR));
    EXPECT_EQ(picture.height, GetSystemMetrics(SM_CYCURSOR));
    EXPECT_EQ(picture.hotSpot.x, 4);
    EXPECT_EQ(picture.hotSpot.y, 1);
    // Rows follow each other without padding: four colour bytes a pixel, one mask entry a pixel.
    // At a width of 32, (2, 4) is pixel 130 and starts at byte 520. A mask entry of 1 means
    // transparent.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &picture.bgra[(size_t(y) * picture.width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3], picture.mask[size_t(y) * picture.width + x]};
    };
    // The colour plane holds blue, green and red in that order; alpha is kept as it is, not premultiplied.
    EXPECT_EQ(pixel(2, 4), (std::vector<int>{0x11, 0x22, 0x33, 255, 0}));
    EXPECT_EQ(pixel(3, 4), (std::vector<int>{0x44, 0x55, 0x66, 1, 0}));
    // A pixel with alpha 0 loses its colour: the 0x77 values come out as 0 and the mask is set,
    // just as for a pixel outside the source.
    EXPECT_EQ(pixel(4, 4), (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_EQ(pixel(20, 20), (std::vector<int>{0, 0, 0, 0, 1}));

    // Destroying the record destroys the cursor it made.
    size_t live = w32c::icons::LiveCount();
    // The record has owned set to 1, so here the handle goes with it, unlike the shared system
    // cursors.
    DestroyCursorRecord(cursor);
    EXPECT_EQ(w32c::icons::LiveCount(), live - 1);
}

TEST_F(ImageCursorTest, WideSourcesAreNarrowedAroundTheirCentreAndDeepChannelsGiveTheirTopByte) {
    for (int32_t bytes : {1, 2, 4}) {
        auto image = ZTVOffscreen::Create();
        image->InitColor(80, 80, bytes);
        // Repeats one byte through the whole channel: 0x10 becomes 0x1010 with two bytes and
        // 0x10101010 with four. The top byte is the same in each, so one expectation fits all
        // three depths.
        const uint32_t scale = bytes == 1 ? 1u : bytes == 2 ? 0x101u : 0x01010101u;
        imagetest::WritePixel(*image, 16, 5, {0xFF * scale, 0x10 * scale, 0x20 * scale, 0x30 * scale});
        // Column 15 is the last one cut off, as (64 - 32) / 2 = 16 columns go on the left. Its
        // 0x99 would show up below if the cut were one column out.
        imagetest::WritePixel(*image, 15, 5, {0xFF * scale, 0x99 * scale, 0x99 * scale, 0x99 * scale});
        // 64 x 40 at the left edge: columns 16 to 47, rows 4 to 35.
        SLegacyCursor* cursor = CreateImageCursor(image, SRect{0, 0, 64, 40}, SPoint{20, 10});
        ASSERT_NE(cursor, nullptr);
        w32c::icons::IconImage picture;
        ASSERT_TRUE(w32c::icons::ImageOf(cursor->handle, picture));
        // The hot spot moves with the cut: 20 - 16 = 4 across and 10 - 4 = 6 down.
        EXPECT_EQ(picture.hotSpot.x, 4) << bytes;
        EXPECT_EQ(picture.hotSpot.y, 6) << bytes;
        // Source pixel (16, 5) lands at column 0, row 1, as 16 columns and 4 rows are cut off
        // before it.
        const uint8_t* p = &picture.bgra[(size_t(1) * picture.width + 0) * 4];
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0x10, 0x20, 0x30, 0xFF})) << bytes;
        EXPECT_EQ(picture.mask[size_t(1) * picture.width], 0) << bytes;
        DestroyCursorRecord(cursor);
    }
    // No image: a fully transparent cursor still comes out.
    SLegacyCursor* empty = CreateImageCursor(nullptr, SRect{0, 0, 8, 8}, SPoint{0, 0});
    ASSERT_NE(empty, nullptr);
    w32c::icons::IconImage picture;
    ASSERT_TRUE(w32c::icons::ImageOf(empty->handle, picture));
    // A mask entry of 1 everywhere means that no part of the cursor covers the screen.
    for (uint8_t m : picture.mask) ASSERT_EQ(m, 1);
    DestroyCursorRecord(empty);
}

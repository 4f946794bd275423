// The main window's placement kept between runs of the hub: the first start centred on the primary work
// area, a frame on a monitor that is gone brought back, a maximised window restored maximised over the
// frame it returns to.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTDictionary.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTImportStream.h"
#include "hub/tests/HubProcess.h"
#include "testkit/HostileStoredRectangles.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace {

using hubtest::HubProcess;

std::string DockStore() {
    ZTString path;
    GetSpecialFolderPath(path, kSpecialFolderRoamingAppData);
    AppendPath(path, ZTString("VANDREL\\Quilvane\\2.0.0\\Placement\\dock"));
    return w32c::ToUnixPath(std::u16string(path.GetView()), true);
}

void RunAndClose() {
    HubProcess hub({}, {"DISPLAY="});
    HWND window = hub.WaitForWindow();
    ASSERT_NE(window, nullptr) << hub.Stderr() << hub.DescribeWindows();
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(hub.WaitExit(), 0) << hub.Stderr();
}

ZTDictionary ReadRecord() {
    std::string hex = testkit::Sqlite3(DockStore(), "select hex(dockplacementdata) from dockplacement;");
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
    ZTData bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const uint8_t b = uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16));
        bytes.Append(&b, 1);
    }
    auto stream = std::make_shared<ZTDataStream>();
    stream->SwapData(bytes);
    ZTDictionary record;
    ZTImportStream reader(stream);
    record.Read(reader);
    return record;
}

// The record's edges are 64-bit numbers: a damaged one may hold any.
void WriteRecord(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t maximize) {
    ZTDictionary record, rect;
    record.SetInt64(ZTString("dockplacementmainframemaximize"), maximize);
    rect.SetTypeName(ZTString("rect"));
    rect.SetInt64(ZTString("left"), left);
    rect.SetInt64(ZTString("top"), top);
    rect.SetInt64(ZTString("right"), right);
    rect.SetInt64(ZTString("bottom"), bottom);
    record.SetDictionary(ZTString("dockplacementmainframerect"), rect);
    auto stream = std::make_shared<ZTDataStream>();
    {
        ZTExportStream writer(stream);
        record.Write(writer);
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (int64_t i = 0; i < stream->GetSize(); ++i) {
        hex += kHex[stream->GetBytes()[i] >> 4];
        hex += kHex[stream->GetBytes()[i] & 15];
    }
    testkit::Sqlite3(DockStore(), "update dockplacement set dockplacementdata = X'" + hex + "';");
}

void WriteRecord(const SRect& frame, int64_t maximize) { WriteRecord(frame.left, frame.top, frame.right, frame.bottom, maximize); }

struct Saved {
    SRect frame{};
    int64_t maximize = -1;
    int64_t divider = -1;
};

Saved Read() {
    const ZTDictionary record = ReadRecord();
    Saved s;
    record.GetInt64(s.maximize, ZTString("dockplacementmainframemaximize"));
    ZTDictionary rect, view;
    record.GetDictionary(rect, ZTString("dockplacementmainframerect"));
    int64_t l = 0, t = 0, r = 0, b = 0;
    rect.GetInt64(l, ZTString("left"));
    rect.GetInt64(t, ZTString("top"));
    rect.GetInt64(r, ZTString("right"));
    rect.GetInt64(b, ZTString("bottom"));
    s.frame = SRect{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
    if (record.GetDictionary(view, ZTString("dockplacementview"))) view.GetInt64(s.divider, ZTString("mainviewsplitpos"));
    return s;
}

TEST(HubPlacement, FirstStartCentredThenAVanishedMonitorAndAMaximisedWindow) {
    ZTIdentifierRegistry::Create();
    RunAndClose();
    // 1920 x 1080 with its 40-pixel task bar; the frame is 1024 x 768 at scale 1.
    Saved first = Read();
    EXPECT_EQ(first.frame, (SRect{448, 136, 1472, 904}));
    EXPECT_EQ(first.maximize, 0);
    EXPECT_EQ(first.divider, 200);  // the layout was reset: not scaled

    // A frame left on a monitor right of this desktop comes back with 100 pixels inside the work area.
    WriteRecord(SRect{3000, 100, 4024, 868}, 0);
    RunAndClose();
    EXPECT_EQ(Read().frame, (SRect{1820, 100, 2844, 868}));

    // Maximised at the last quit: maximised again, and the frame it returns to is kept.
    WriteRecord(SRect{100, 120, 1124, 888}, 1);
    RunAndClose();
    const Saved maximised = Read();
    EXPECT_EQ(maximised.maximize, 1);
    EXPECT_EQ(maximised.frame, (SRect{100, 120, 1124, 888}));
}

// Every damaged place of the table, as the record's edges (their sums in 64 bits, and wrapped as a 32-bit
// writer would have left them): the window opens on the work area, and the close stores a place there.
TEST(HubPlacement, ADamagedStoredPlaceOpensTheWindowWhereItCanBeReached) {
    ZTIdentifierRegistry::Create();
    RunAndClose();
    // 1920 x 1080 with its 40-pixel task bar.
    const SRect work{0, 0, 1920, 1040};
    const auto reachable = [&](const SRect& f) {
        const int64_t width = int64_t(f.right) - f.left, height = int64_t(f.bottom) - f.top;
        const int64_t grip = std::min<int64_t>(100, width);
        return width > 0 && height > 0 && width <= 4 * 1920 && height <= 4 * 1040 && f.top >= work.top &&
               int64_t(f.top) + 20 <= work.bottom && int64_t(f.right) - grip >= work.left &&
               int64_t(f.left) + grip <= work.right;
    };
    for (const auto& h : testkit::HostileStoredRectangles()) {
        for (const bool wrapped : {false, true}) {
            SCOPED_TRACE(std::string(h.name) + (wrapped ? ", wrapped" : ""));
            int64_t right = int64_t(h.x) + h.width, bottom = int64_t(h.y) + h.height;
            if (wrapped) {
                const int64_t r32 = int32_t(uint32_t(h.x) + uint32_t(h.width)), b32 = int32_t(uint32_t(h.y) + uint32_t(h.height));
                if (r32 == right && b32 == bottom) continue;
                right = r32, bottom = b32;
            }
            WriteRecord(h.x, h.y, right, bottom, 0);
            RunAndClose();
            const SRect stored = Read().frame;
            EXPECT_TRUE(reachable(stored)) << stored.left << "," << stored.top << "," << stored.right << "," << stored.bottom;
        }
    }
}

} // namespace

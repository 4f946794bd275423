// The material list in a real window of the stand-in: thumbnails read from PNG files that Pillow wrote in
// distinct colours are drawn in their cells and read back from the window's surface; cells scrolled away
// let theirs go.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/graphics/ZTImageFile.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/library/tests/TagWindowTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/ui/window/ZTGhostWindow.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

namespace {

using namespace Zantor;
using List = ZTMaterialList;

constexpr int32_t kItems = 30;

// Each item gets its own opaque colour. Item 20 has red 160, green 95 and blue 740 % 256 = 228.
// The formula holds up to index 31, where red is 248 and green 7; at 32 red would need a ninth bit
// and green would turn negative.
uint32_t ColourOf(int32_t i) { return uint32_t((i * 8) << 16 | (255 - i * 8) << 8 | ((i * 37) % 256)); }

class MaterialListWindowTest : public tagwindowtest::TagWindowTest {
protected:
    // One PNG per item, written by Pillow in one batch.
    void WriteThumbnails() {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < kItems; ++i) {
            const std::string path = testkit::CurrentPrefix() + "/thumb" + std::to_string(i) + ".png";
            const uint32_t c = ColourOf(i);
            // The script unpacks exactly four fields split at white space, so the path itself must
            // contain none.
            lines.push_back(path + " " + std::to_string(c >> 16) + " " + std::to_string((c >> 8) & 255) + " " +
                            std::to_string(c & 255));
            // Pillow writes to the host path, while the image reader is given the Windows form.
            // The key is the item's id, 100 + i, not its index.
            paths[100 + i] = ZTString(std::u16string_view(w32c::ToWindowsPath(path)));
        }
        testkit::RunPython("import sys\nfrom PIL import Image\n"
                           "for line in sys.stdin:\n"
                           "    p, r, g, b = line.split()\n"
                           "    Image.new('RGB', (48, 48), (int(r), int(g), int(b))).save(p)\n"
                           "print('ok')\n",
                           lines);
    }
    // Windows path of each PNG by item id, filled by WriteThumbnails before anything is drawn.
    std::map<int32_t, ZTString> paths;
    // Requests in the order they arrived, each as the id and the wanted width.
    std::vector<std::string> asked;
};

TEST_F(MaterialListWindowTest, EachVisibleCellShowsItsThumbnailAndCellsScrolledAwayReleaseTheirs) {
    WriteThumbnails();
    auto window = Open();
    auto scroll = List::Create();
    ZTScrollView::SetScrollBarPlacement(scroll, 0);
    scroll->SetFrame(SRect{0, 0, 300, 200});
    window->GetContentView()->AddSubview(scroll);
    auto list = AsMaterialList(ZTScrollView::GetContentView(scroll));
    list->SetFrame(SRect{0, 0, 300, 200});
    list->SetListStyle(List::kStyleMultiple);
    list->SetDisplayMode(List::kModeSmallGrid);
    for (int32_t i = 0; i < kItems; ++i) {
        SMaterialListItemData d;
        d.id = 100 + i;
        d.name = ZTString(("m" + std::to_string(i)).c_str());
        list->AddItem(d);
    }
    list->UpdateLayout();
    // `check` finds a cell as row * 5 + col, so with another number of columns it would compare
    // the wrong items.
    ASSERT_EQ(list->GetColumns(), 5);
    // The connection lasts as long as this object, so it has to stay a named local. It is made
    // before the first Redraw because thumbnails are asked for while drawing.
    boost::signals2::scoped_connection provider = scroll->ConnectSenderHandler(
        [this](ZTEvent& e) -> uint32_t {
            int64_t id = -1;
            std::shared_ptr<SMaterialListItemRequestThumbnail> r;
            e.GetParameters().GetInt64Value(List::kMaterialListParamItemId.Get(), id);
            if (!e.GetParameters().GetValue(List::kMaterialListParamThumbnailRequest.Get(), r) || !r) return 0;
            asked.push_back(std::to_string(id) + ":" + std::to_string(r->width));
            // The answer is written into the shared request object. A file is read only if the
            // request carries no image yet, and count() keeps the lookup from adding an empty path
            // for an unknown id.
            if (!r->image && paths.count(int32_t(id))) r->image = ReadImageFileWithDefaults(paths[int32_t(id)]);
            return 1;
        },
        List::kMaterialListRequestThumbnail.Get());

    auto check = [&](int32_t firstRow, const char* what) {
        Redraw(window);
        // The real position is read back rather than assumed. Six rows of 72 make 432 units, so a
        // 200-unit view reaches the end at 232, before the 288 asked for below.
        SPoint scrolled{0, 0};
        ZTScrollView::GetScrollPosition(scroll, scrolled);
        // Two rows are compared because a third does not fit whole: at the top, row 2 runs from
        // 144 to 216 in a view of 200.
        for (int32_t row = firstRow; row < firstRow + 2; ++row)
            for (int32_t col = 0; col < 5; ++col) {
                const int32_t i = row * 5 + col;
                const SRect t = list->GetThumbnailRect(list->GetCellRect(i));
                // Cell rectangles are in content coordinates, so the scroll offset is taken off to
                // reach the window's pixel.
                const int32_t x = (t.left + t.right) / 2, y = (t.top + t.bottom) / 2 - scrolled.y;
                EXPECT_EQ(Pixel(window, x, y), ColourOf(i)) << what << ": cell " << i;
                EXPECT_TRUE(list->FindItem(i)->thumbnail) << what << ": cell " << i;
            }
    };
    check(0, "at the top");
    EXPECT_EQ(asked.front(), "100:48") << "asked at the thumbnail's device size";
    ZTScrollView::SetScrollPosition(scroll, 0, 72 * 4);
    check(4, "scrolled down");
    for (int32_t i = 0; i < 10; ++i) EXPECT_FALSE(list->FindItem(i)->thumbnail) << "cell " << i << " let its image go";

    // The drag image: the current item's thumbnail framed, with the red count badge only for two or more.
    for (int32_t selected : {1, 2}) {
        list->SelectItem(-1, 1);
        // Items 20 and 21 are in row 4, which the last check drew, so both hold their images by
        // now.
        for (int32_t k = 0; k < selected; ++k) list->FindItem(20 + k)->selected = 1;
        list->CreateDragImage();
        ASSERT_TRUE(list->GetLastDragImage()) << selected;
        ASSERT_TRUE(list->GetDragWindow()) << selected;
        EXPECT_FALSE(list->GetDragWindow()->IsVisible()) << "hidden until the first feedback";
        const auto& image = *list->GetLastDragImage();
        // The frame adds 3 units on each side of the 48-unit thumbnail. Half of the 54 is the hot
        // spot's x of 27.
        EXPECT_EQ(image.GetWidth(), 48 + 6);
        const auto corner = imagetest::ReadPixel(const_cast<ZTVOffscreen&>(image), 5, 5);
        // Alpha, then blue, green, red and the fourth byte.
        ASSERT_EQ(corner.size(), 5u);
        // Point (5, 5) is inside the frame. With one item selected it shows the thumbnail, not
        // pure red; with two the badge covers it.
        const bool red = corner[1] == 0 && corner[2] == 0 && corner[3] == 255;
        EXPECT_EQ(red, selected == 2) << selected << " selected";
        const auto middle = imagetest::ReadPixel(const_cast<ZTVOffscreen&>(image), 27, 40);
        const uint32_t c = ColourOf(20);
        // The bytes come as blue, green, red, so item 20 reads 255, 228, 95, 160, 255. The colour
        // is item 20's in both rounds.
        EXPECT_EQ(middle, (std::vector<uint32_t>{255, c & 255, (c >> 8) & 255, c >> 16, 255})) << "the thumbnail";
        EXPECT_EQ(list->GetDragHotSpot().x, 27);
        list->GetDragWindow()->Close();
    }
    scroll->RemoveFromParent();
}

} // namespace

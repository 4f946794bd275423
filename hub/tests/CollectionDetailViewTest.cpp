// The collection detail header: the title fitted into its column, the notice column for the header flags,
// and the presses and clicks it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/controls/ZTClickText.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "hub/materials/RDMaterialCollectionDetailView.h"
#include "hub/tests/BrowserTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace collectiondetailviewtest {

// Places the header view in a 600 by 160 area and writes down the notices it sends as short words,
// in the order they arrive, so a test can compare the whole sequence.
class CollectionDetailView : public controltest::ControlTest {
protected:
    void SetUp() override {
        InstallPlatformServices();
        ControlTest::SetUp();
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        CreateCursorTable();
        CreateApplicationColors();
        // The six notice texts join the kit's table before InstallPackages receives it, and that
        // happens before the view is created.
        auto strings = browsertest::TestHubStrings();
        strings[0x1b0005] = "Editing";
        strings[0x1b0006] = "Empty group";
        strings[0x1b0007] = "Data";
        strings[0x1b0008] = "Uploading";
        strings[0x1b0009] = "Waiting";
        strings[0x1b000a] = "Empty";
        browsertest::InstallPackages({}, strings);
        view = Place(RDMaterialCollectionDetailView::Create(), SRect{0, 0, 600, 160});
        view->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            // Other kinds of event are passed over before the sender id is read. The handler
            // answers 1 only for the three notices it records.
            if (e.GetKind() != ControlNotificationEvent) return 0;
            const uint64_t id = GetSenderId(e);
            if (id == NotifyCollectionDetailOpen.Get()) sent.push_back("open");
            else if (id == NotifyCollectionDetailLocate.Get()) sent.push_back("locate");
            else if (id == NotifyCollectionDetailStatus.Get()) sent.push_back("status");
            else return 0;
            return 1;
        });
    }
    void TearDown() override {
        // The view goes first, while the colours, the cursor table and the resource manager still
        // exist; these then go in the reverse order of their creation.
        view.reset();
        DestroyApplicationColors();
        DestroyCursorTable();
        DestroyResourceManager();
        ControlTest::TearDown();
    }
    // The notice fills as "F left top" and their colours.
    std::vector<std::string> Notices(const SCollectionHeader& header) {
        // The header must be set before the drawing is recorded. The result keeps the drawing
        // order, so the first entry is the notice drawn first.
        view->SetHeader(header);
        std::vector<std::string> out;
        for (const auto& c : DrawCalls(*view))
            for (const char* rgb : {" 53 161 204 ", " 191 94 94 ", " 116 94 181 ", " 61 171 76 ", " 255 0 0 255"})
                if (c.rfind("F ", 0) == 0 && c.find(rgb) != std::string::npos) {
                    // The nested searches find the third space, so the cut keeps the letter and
                    // two numbers: "F 12 34 53 161 204 ..." becomes "F 12 34".
                    std::string line = c.substr(0, c.find(' ', c.find(' ', c.find(' ') + 1) + 1));
                    out.push_back(line + " " + rgb);
                }
        return out;
    }

    std::shared_ptr<RDMaterialCollectionDetailView> view;
    std::vector<std::string> sent;
};

TEST_F(CollectionDetailView, ALongTitleEndsAtTheTextColumn) {
    SCollectionHeader header;
    // 200 wide letters cannot fit, so the title's right edge must stop exactly at the column's
    // edge; the short title below must end before it.
    header.title = ZTString(std::string(200, 'W').c_str());
    view->SetHeader(header);
    EXPECT_EQ(view->GetTitleView()->GetFrame().right, view->GetTextColumn().right);
    // The left edge is 154, of which 120 is the thumbnail's width.
    EXPECT_EQ(view->GetTitleView()->GetFrame().left, 20 + 120 + 14);
    header.title = ZTString("Ink");
    view->SetHeader(header);
    EXPECT_LT(view->GetTitleView()->GetFrame().right, view->GetTextColumn().right);
}

TEST_F(CollectionDetailView, NoticesStackTwentyUnitsApartAndEmptyHidesThem) {
    SCollectionHeader header;
    header.title = ZTString("Ink");
    // Flags 4 and 5 stay off between the two that are set. The second notice must still be just 20
    // lower, so notices that are off leave no gap.
    header.flags[3] = 1;
    header.flags[6] = 1;
    const auto two = Notices(header);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(two[0].find(" 53 161 204 "), std::string::npos);
    EXPECT_NE(two[1].find(" 61 171 76 "), std::string::npos);
    // The search starts at the left number and finds the space behind it, and stoi then reads the
    // top and stops at the next space. For "F 12 34" it yields 34.
    const int32_t first = std::stoi(two[0].substr(two[0].find(' ', 2) + 1));
    const int32_t second = std::stoi(two[1].substr(two[1].find(' ', 2) + 1));
    EXPECT_EQ(second - first, 20);

    // Flags 3 and 6 are still set here, so the empty notice has to suppress them.
    header.flags[1] = 1;
    const auto empty = Notices(header);
    ASSERT_EQ(empty.size(), 1u) << "only the empty notice";
    EXPECT_NE(empty[0].find(" 255 0 0 255"), std::string::npos);
}

TEST_F(CollectionDetailView, TheThumbnailAndTheButtonsReportTheirNotices) {
    SCollectionHeader header;
    // A cloud status is set so that the click at 300, 150 tests a miss beside a status picture,
    // not in a header without one.
    header.flags[8] = 3;
    view->SetHeader(header);
    // A press alone makes the thumbnail report, while the buttons below are given a press and a
    // release.
    Mouse(*view, LeftButtonDownEvent, 30, 30);
    EXPECT_EQ(sent, (std::vector<std::string>{"open"}));
    sent.clear();
    Mouse(*view, LeftButtonDownEvent, 300, 150);
    EXPECT_TRUE(sent.empty()) << "outside the thumbnail and the status picture";
    for (const auto& [button, expected] :
         {std::pair{view->GetMainButton(), "open"}, std::pair{view->GetLocateButton(), "locate"}}) {
        sent.clear();
        const SRect f = button->GetFrame();
        // The button receives the event directly, so the point is in its own coordinates. A frame
        // from 100 to 160 gives x = 130 - 100 = 30, the middle.
        const int32_t x = (f.left + f.right) / 2 - f.left, y = (f.top + f.bottom) / 2 - f.top;
        Mouse(*button, LeftButtonDownEvent, x, y);
        Mouse(*button, LeftButtonUpEvent, x, y);
        EXPECT_EQ(sent, (std::vector<std::string>{expected}));
    }
    EXPECT_EQ(view->GetThumbnailSize().width, 120);
}

} // namespace collectiondetailviewtest

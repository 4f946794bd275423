// Files dropped on our windows by another desktop program, on a private Xvfb: the test's drag source
// speaks the desktop's drag protocol to the window the presenter shows.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "win32compat/Windows.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/shell/DroppedFiles.h"
#include "win32compat/testing/TestSurface.h"
#include "win32compat/tests/UserTestKit.h"
#include "testkit/XdndSource.h"
#include "testkit/XvfbServer.h"

namespace {

namespace ts = w32c::testsurface;
namespace ti = w32c::testinput;

struct Dropped {
    HWND hwnd = nullptr;
    std::vector<std::u16string> files;
    POINT at{};
};

class PresenterDropTest : public ut::UserTest {
protected:
    void SetUp() override {
        ut::UserTest::SetUp();
        const std::string program = xvfb::FindProgram();
        if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.Start(program));
        ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
        openBefore_ = w32c::testdrop::OpenDrops();
        ut::CurrentHandler() = [this](HWND h, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (msg != WM_DROPFILES) return std::nullopt;
            auto drop = reinterpret_cast<HDROP>(wParam);
            Dropped d;
            d.hwnd = h;
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                std::u16string name(DragQueryFileW(drop, i, nullptr, 0), u'\0');
                DragQueryFileW(drop, i, name.data(), UINT(name.size() + 1));
                d.files.push_back(name);
            }
            DragQueryPoint(drop, &d.at);
            DragFinish(drop);
            drops_.push_back(d);
            return 0;
        };
    }
    void TearDown() override {
        ts::DisconnectDisplay();
        ut::UserTest::TearDown();
    }

    // A shown top-level window with pixels, so that the display has an X11 window for it.
    HWND ShownOnDisplay(RECT r, bool acceptsFiles) {
        HWND h = Shown(r);
        if (acceptsFiles) DragAcceptFiles(h, TRUE);
        Paint(h);
        return h;
    }
    void Paint(HWND h) {
        HDC dc = GetDC(h);
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH b = CreateSolidBrush(RGB(200, 10, 10));
        FillRect(dc, &rc, b);
        DeleteObject(b);
        ReleaseDC(h, dc);
        ts::SyncDisplay();
    }

    // Enter, one position and the drop, as a desktop program plays them.
    xdnd::Reply PlayDrop(xdnd::Source& source, unsigned long xw, POINT root, xdnd::Reply* status = nullptr) {
        source.Enter(xw, {source.Intern("text/plain"), source.UriType()});
        const xdnd::Reply s = source.Position(xw, int(root.x), int(root.y));
        if (status) *status = s;
        return source.Drop(xw);
    }

    std::vector<Dropped> TakeDrops() {
        ti::Pump();
        return std::exchange(drops_, {});
    }

    xvfb::Server server_;
    std::vector<Dropped> drops_;
    int openBefore_ = 0;
};

TEST_F(PresenterDropTest, AWindowThatAcceptsFilesReceivesTheDroppedAddressesAsPaths) {
    HWND h = ShownOnDisplay({100, 80, 400, 300}, true);
    const unsigned long xw = ts::DisplayWindowOf(h);
    ASSERT_NE(xw, 0u);
    xdnd::Source source;
    const std::string c = w32c::DriveC();
    ASSERT_TRUE(source.Open(server_.Name(), "file://" + c + "/docs/one%20two.txt\r\nfile:///tmp/a%25b\r\n"));
    EXPECT_EQ(source.AwareVersion(xw), 5);

    xdnd::Reply status;
    const xdnd::Reply finished = PlayDrop(source, xw, POINT{130, 120}, &status);
    ASSERT_TRUE(status.got) << "no status";
    EXPECT_TRUE(status.accepted);
    EXPECT_EQ(status.action, source.Intern("XdndActionCopy"));
    ASSERT_TRUE(finished.got) << "no finish";
    EXPECT_TRUE(finished.accepted);
    EXPECT_EQ(finished.action, source.Intern("XdndActionCopy"));
    EXPECT_EQ(source.Requests(), 1);

    const auto drops = TakeDrops();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].hwnd, h);
    EXPECT_EQ(drops[0].files, (std::vector<std::u16string>{u"C:\\docs\\one two.txt", u"Z:\\tmp\\a%b"}));
    EXPECT_EQ(drops[0].at.x, 30);
    EXPECT_EQ(drops[0].at.y, 40);
    EXPECT_EQ(w32c::testdrop::OpenDrops(), openBefore_) << "every drop finished";
}

// Which addresses of a list name files here, and how they read as paths.
TEST_F(PresenterDropTest, OnlyLocalFileAddressesBecomePaths) {
    HWND h = ShownOnDisplay({100, 80, 400, 300}, true);
    const unsigned long xw = ts::DisplayWindowOf(h);
    ASSERT_NE(xw, 0u);
    const struct {
        const char* list;
        std::vector<std::u16string> files;  // none: the drop is refused
    } cases[] = {
        {"# a comment line\r\nhttp://example.com/x\r\nfile://elsewhere/etc/passwd\r\nfile:///tmp/ok\n",
         {u"Z:\\tmp\\ok"}},
        {"FILE://LocalHost/tmp/x", {u"Z:\\tmp\\x"}},
        {"file:///tmp/%E6%97%A5%e6%9c%ac.txt\r\n", {u"Z:\\tmp\\\u65E5\u672C.txt"}},
        {"file:///tmp/one/../two/./three", {u"Z:\\tmp\\two\\three"}},
        // A host name that is not UTF-8 keeps its bytes, as the file layer maps them.
        {"file:///tmp/caf%E9.txt", {u"Z:\\tmp\\caf\xDCE9.txt"}},
        {"  file:///tmp/spaced  \r\n\r\n", {u"Z:\\tmp\\spaced"}},
        {"file:///tmp/bad%zz\r\nfile:///tmp/back%5Cslash\r\nfile:///tmp/cut%0\r\nfile:///tmp/nul%00x\r\nfile:relative\r\nmailto:a@b", {}},
        {"", {}},
        // Names the file layer refuses as Windows names open nothing.
        {"file:///tmp/a%3Ab\r\nfile:///tmp/what%3F\r\nfile:///tmp/pipe%7C\r\nfile:///tmp/kept", {u"Z:\\tmp\\kept"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        xdnd::Source source;
        ASSERT_TRUE(source.Open(server_.Name(), c.list));
        const xdnd::Reply finished = PlayDrop(source, xw, POINT{110, 90});
        ASSERT_TRUE(finished.got) << "no finish";
        EXPECT_EQ(finished.accepted, !c.files.empty());
        const auto drops = TakeDrops();
        if (c.files.empty()) {
            EXPECT_TRUE(drops.empty());
            EXPECT_EQ(finished.action, 0u) << "nothing done";
            continue;
        }
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].files, c.files);
    }
    EXPECT_EQ(w32c::testdrop::OpenDrops(), openBefore_) << "every drop finished";
}

// The drop goes to the window under the point that accepts files: a child of the top-level window, at
// the point in its own client coordinates; over a part that accepts none the drag is refused.
TEST_F(PresenterDropTest, TheDropReachesTheAcceptingWindowUnderThePoint) {
    HWND top = ShownOnDisplay({100, 80, 400, 300}, false);
    HWND child = Make(WS_CHILD | WS_VISIBLE, {50, 40, 150, 140}, top);
    ASSERT_NE(child, nullptr);
    DragAcceptFiles(child, TRUE);
    Paint(top);
    const unsigned long xw = ts::DisplayWindowOf(top);
    ASSERT_NE(xw, 0u);
    xdnd::Source source;
    ASSERT_TRUE(source.Open(server_.Name(), "file:///tmp/picked\r\n"));
    EXPECT_EQ(source.AwareVersion(xw), 5) << "a child accepts files";

    source.Enter(xw, {source.UriType()});
    const xdnd::Reply outside = source.Position(xw, 110, 90);
    ASSERT_TRUE(outside.got);
    EXPECT_FALSE(outside.accepted) << "the top-level window accepts no files";
    EXPECT_EQ(outside.action, 0u);
    const xdnd::Reply inside = source.Position(xw, 160, 125);
    ASSERT_TRUE(inside.got);
    EXPECT_TRUE(inside.accepted);
    const xdnd::Reply finished = source.Drop(xw);
    ASSERT_TRUE(finished.got);
    EXPECT_TRUE(finished.accepted);
    const auto drops = TakeDrops();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].hwnd, child);
    EXPECT_EQ(drops[0].files, (std::vector<std::u16string>{u"Z:\\tmp\\picked"}));
    EXPECT_EQ(drops[0].at.x, 10);
    EXPECT_EQ(drops[0].at.y, 5);

    // Refused where nothing accepts: the drop finishes unaccepted, without reading the data.
    source.Enter(xw, {source.UriType()});
    ASSERT_FALSE(source.Position(xw, 110, 90).accepted);
    const xdnd::Reply refused = source.Drop(xw);
    ASSERT_TRUE(refused.got);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(source.Requests(), 1);
    EXPECT_TRUE(TakeDrops().empty());
}

TEST_F(PresenterDropTest, WindowsThatAcceptNoFilesAreNoDropTargets) {
    HWND h = ShownOnDisplay({100, 80, 400, 300}, true);
    const unsigned long xw = ts::DisplayWindowOf(h);
    ASSERT_NE(xw, 0u);
    xdnd::Source source;
    ASSERT_TRUE(source.Open(server_.Name(), "file:///tmp/x\r\n"));
    ASSERT_EQ(source.AwareVersion(xw), 5);
    DragAcceptFiles(h, FALSE);
    ts::SyncDisplay();
    EXPECT_EQ(source.AwareVersion(xw), 0);
    // A source that drags over it anyway is refused.
    const xdnd::Reply finished = PlayDrop(source, xw, POINT{110, 90});
    ASSERT_TRUE(finished.got);
    EXPECT_FALSE(finished.accepted);
    EXPECT_EQ(source.Requests(), 0);
    EXPECT_TRUE(TakeDrops().empty());
}

TEST_F(PresenterDropTest, ASourceOfferingNoAddressListIsRefused) {
    HWND h = ShownOnDisplay({100, 80, 400, 300}, true);
    const unsigned long xw = ts::DisplayWindowOf(h);
    ASSERT_NE(xw, 0u);
    xdnd::Source source;
    ASSERT_TRUE(source.Open(server_.Name(), "file:///tmp/x\r\n"));
    source.Enter(xw, {source.Intern("text/plain"), source.Intern("UTF8_STRING")});
    const xdnd::Reply status = source.Position(xw, 110, 90);
    ASSERT_TRUE(status.got);
    EXPECT_FALSE(status.accepted) << "no address list offered";
    const xdnd::Reply finished = source.Drop(xw);
    ASSERT_TRUE(finished.got);
    EXPECT_FALSE(finished.accepted);

    // More than three types come in the source's type list; the address list among them is found.
    source.Enter(xw, {source.Intern("text/plain"), source.Intern("UTF8_STRING"), source.Intern("STRING"),
                      source.UriType()});
    EXPECT_TRUE(source.Position(xw, 110, 90).accepted);
    EXPECT_TRUE(source.Drop(xw).accepted);
    EXPECT_EQ(TakeDrops().size(), 1u);
}

// A source that never hands the data over does not hold the drop open: past the reading limit of the
// stand-in's clock the drop finishes unaccepted.
TEST_F(PresenterDropTest, ADropWhoseDataNeverComesEndsAtTheLimit) {
    HWND h = ShownOnDisplay({100, 80, 400, 300}, true);
    const unsigned long xw = ts::DisplayWindowOf(h);
    ASSERT_NE(xw, 0u);
    xdnd::Source source;
    ASSERT_TRUE(source.Open(server_.Name(), "file:///tmp/x\r\n", false));
    source.Enter(xw, {source.UriType()});
    ASSERT_TRUE(source.Position(xw, 110, 90).accepted);
    source.SendDrop(xw);
    ASSERT_TRUE(source.AwaitRequest()) << "the data was never asked for";
    w32c::clock::Advance(60 * 1000);
    const xdnd::Reply finished = source.Finished(xw);
    ASSERT_TRUE(finished.got) << "the drop was never finished";
    EXPECT_FALSE(finished.accepted);
    EXPECT_TRUE(TakeDrops().empty());
}

// Sources of versions we do not speak are left alone.
TEST_F(PresenterDropTest, AnUnknownProtocolVersionIsIgnored) {
    HWND h = ShownOnDisplay({100, 80, 400, 300}, true);
    const unsigned long xw = ts::DisplayWindowOf(h);
    ASSERT_NE(xw, 0u);
    xdnd::Source source;
    ASSERT_TRUE(source.Open(server_.Name(), "file:///tmp/x\r\n"));
    const auto answered = [&] {
        source.SendPosition(xw, 110, 90);
        source.Sync();
        ts::SyncDisplay();
        return source.StatusArrived(xw);
    };
    source.Enter(xw, {source.UriType()}, 6);
    EXPECT_FALSE(answered());
    source.Enter(xw, {source.UriType()}, 5);
    EXPECT_TRUE(answered()) << "a drag of a known version is served";
    source.Leave(xw);
    EXPECT_FALSE(answered()) << "no drag after the leave";
}

} // namespace

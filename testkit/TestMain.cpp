#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <memory>

#include "testkit/ChildProcess.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/LeakCheck.h"

namespace {

// Every test runs in a data root of its own.
class PrefixPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { prefix_ = std::make_unique<testkit::TempPrefix>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { prefix_.reset(); }
    std::unique_ptr<testkit::TempPrefix> prefix_;
};

} // namespace

int main(int argc, char** argv) {
    w32c::KeepLibraryBlocksOutOfLeakReport();
    int code = 0;
    if (testkit::RunChildIfRequested(argc, argv, code)) return code;
    setenv("TZ", "UTC", 1);
    setenv("QUILVANE_UILANG", "1033", 0);
    // Windows stay headless unless a test starts an X server of its own.
    unsetenv("DISPLAY");
    // Text is measured and drawn with the fonts of the two packages the scripts install, never others.
    setenv("QUILVANE_FONT_DIRS",
           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:"
           "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf:/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf:"
           "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf:/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf:"
           "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf:/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
           1);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrefixPerTest);
    // The XML library is started once for the process, as the framework's start-up does.
    xercesc::XMLPlatformUtils::Initialize("en_US");
    return RUN_ALL_TESTS();
}

// Mesa's software rasteriser and LLVM for the EGL display never call our code, so they are matched by
// library. Neither fontconfig nor GLib is listed: the font engine and the file chooser free what they hold
// of fontconfig at exit in sanitized builds, GLib's first quark block, which it drops on purpose, is left
// out at exit (KeepLibraryBlocksOutOfLeakReport), and what GTK makes of its own while the toolkit starts
// and while the file chooser's loop runs is not counted; so a block of theirs that our code holds is a
// leak. Xlib keeps the record of an input method whose server died; closing it would talk to the gone
// server. Read only in sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa.so\nleak:libglapi.so\n"
           "leak:_XimOpenIM\n";
}

// The GTK file chooser runs worker threads of GLib, GIO and Pango that synchronise through the
// uninstrumented libraries' own atomics, which the thread checker cannot see: it would report each
// hand-off as a race. What those libraries do through its interceptors is not watched
// (called_from_lib), so a race in our own frames is still reported, even when a library's loop called
// them; each name matches exactly one library, as the checker requires. A lock GdkPixbuf's loader takes
// inside such an unwatched call is then seen released but never taken: that report alone is dropped.
// Mesa's software rasteriser never calls our code and has no symbols to name; unwatching it hides its
// lock releases from the checker (false lock-order reports through LLVM), so its races stay matched by
// library. Read only in thread-checker builds.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so\ncalled_from_lib:libgio-2.0.so\ncalled_from_lib:libgobject-2.0.so\n"
           "called_from_lib:libgtk-3.so\ncalled_from_lib:libgdk-3.so\n"
           "called_from_lib:libpango-1.0.so\ncalled_from_lib:libpangocairo-1.0.so\ncalled_from_lib:libpangoft2-1.0.so\n"
           "called_from_lib:libfontconfig.so\n"
           "mutex:libgdk_pixbuf-2.0.so\n"
           "race:swrast_dri.so\nrace:libgallium\nrace:libLLVM\nrace:libEGL_mesa.so\nrace:libglapi.so\n";
}

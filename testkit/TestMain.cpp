#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <memory>
#include <string>

#include "testkit/CheckerTally.h"
#include "testkit/ChildProcess.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/LeakCheck.h"
#include "win32compat/kernel/ThreadCheckList.h"

namespace {

// Every test runs in a data root of its own, and gives the checkers' tally its name, to the programs it
// starts too.
class PrefixPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override {
        prefix_ = std::make_unique<testkit::TempPrefix>();
        testkit::NoteLeftNotWhole("");
        setenv(testkit::kTalliedTestVariable, (std::string(info.test_suite_name()) + "." + info.name()).c_str(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        prefix_.reset();
        unsetenv(testkit::kTalliedTestVariable);
    }
    std::unique_ptr<testkit::TempPrefix> prefix_;
};

std::string RunningTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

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
    testkit::CurrentTestNameSource() = RunningTestName;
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

// The libraries' and the file chooser's lists (ThreadCheckList.h). Read only in thread-checker builds.
extern "C" const char* __tsan_default_suppressions() {
    return QV_CHOOSER_THREAD_CHECK_LIST QV_LIBRARY_THREAD_CHECK_LIST;
}

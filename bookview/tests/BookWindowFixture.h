/*
 * Brings up the global services that a window drawing through OpenGL depends on and takes them
 * down after each test. SetUp goes from resources to windows, fonts and placement hooks, and ends
 * with OpenGL; TearDown starts with the rendering manager, while the context is still there.
 * Derived tests pump messages with one helper and write small books to disk with another. Window
 * placements are saved to a map in the fixture, where a test can read them.
 */
#pragma once
// Framework windows that draw the book with OpenGL as the hub does: the headless desktop and the test
// clock, the book viewer's and the framework's packages, the shared GL context with the view surface
// factory, and the rendering manager. Input goes through the stand-in's injector.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/tests/BookFixture.h"
#include "framework/app/ZTApplicationColor.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZTGLContext.h"
#include "framework/gl/ZTOpenGLSharedResource.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/platform/PlacementHooksWin.h"
#include "win32compat/testing/TestSurface.h"

namespace booktest {

class BookWindowTest : public wintest::WindowTest {
protected:
    // Order matters: resource language and services are set before the manager is created, and the
    // screen scale is reset after the desktop is set, before the resolution is initialised from
    // it.
    void SetUp() override {
        gltest::PinSoftwareRenderer();
        Zantor::SetResourceLanguage(&English);
        Zantor::InstallResourceServices();
        Zantor::InstallResourceImageServices();
        Zantor::ZTResourceManager::Create();
        wintest::WindowTest::SetUp();
        w32c::testinput::SetDesktop("1600x1000@96");
        Zantor::ResetScreenScaleForTesting();
        Zantor::InitializeScreenResolution();
        Zantor::CreateApplicationColors();
        texttest::EnsureTestFace();
        Zantor::CreateFontManager();
        Zantor::SetFont(Zantor::FontIdInterface.Get(), texttest::TestFont());
        // The hooks capture this, so TearDown must remove them before the fixture goes. Keys pass
        // through Utf8, which turns each non-ASCII unit into '?', so keys differing only there
        // share an entry.
        Zantor::Legacy::InstallPlacementHooks(
            [this](const Zantor::ZTString& k) { return placements.count(Utf8(k)) != 0; },
            [this](const Zantor::ZTString& k) { placements.erase(Utf8(k)); },
            [this](const Zantor::ZTString& k, const Zantor::SRect& r) {
                placements[Utf8(k)] = r;
                return int32_t(1);
            },
            [this](const Zantor::ZTString& k, Zantor::SRect& r) {
                auto found = placements.find(Utf8(k));
                if (found == placements.end()) return false;
                r = found->second;
                return true;
            },
            [](const Zantor::ZTString&, int32_t) { return int32_t(0); },
            [](const Zantor::ZTString&, int32_t&) { return false; });
        Zantor::ZTOpenGLSharedResource::Create();
        Zantor::ZTOpenGLSharedResource::RegisterDefaultFactories();
        ASSERT_EQ(Zantor::InstallRenderingManager(Zantor::ZT3DCOpenGLRenderingManager::Create()), 1);
    }
    void TearDown() override {
        Zantor::ReleaseRenderingManager();
        Zantor::Legacy::RemovePlacementHooks();
        wintest::WindowTest::TearDown();
        Zantor::DeleteFontManager();
        Zantor::DestroyApplicationColors();
        // The context stops being current before the shared resource releases it.
        Zantor::ZTGLReleaseCurrentContext();
        Zantor::ZTOpenGLSharedResource::ReleaseContext();
        Zantor::ZTOpenGLSharedResource::DestroyGlobal();
        Zantor::DestroyResourceManager();
        Zantor::SetResourceImageServices(Zantor::SResourceImageServices{});
        Zantor::SetResourceLanguage(nullptr);
        Zantor::ResetScreenScaleForTesting();
    }

    // Runs what is queued, moving the test clock by that many milliseconds first.
    void Step(uint64_t ms) {
        if (ms) w32c::clock::Advance(ms);
        // Handling a message can queue more, so this repeats until a round handles nothing. The
        // limit of 20 stops messages that keep requeuing themselves from hanging the test.
        for (int i = 0; i < 20 && w32c::testinput::Pump() > 0; ++i) {
        }
        Pump();
    }

    // A book of count pages of small solid images, bind flag as given.
    std::map<std::string, Zantor::SRect> placements;

    // The name prefixes the images and names the binding file, so books with different names can
    // exist side by side in one test.
    std::shared_ptr<Zantor::ZTBookViewerBook> PageBook(int count, int bind, const std::string& name) {
        std::vector<std::string> lines;
        std::vector<PageFile> pages;
        for (int i = 0; i < count; ++i) {
            const std::string file = name + "_" + std::to_string(i) + ".png";
            // Red steps by 20 and wraps: page 7 gets 140, page 13 gets 260 % 256 = 4. The first 64
            // pages all differ in colour.
            lines.push_back(file + " 8 8 " + std::to_string(20 * i % 256) + ",200,100");
            pages.push_back({file, ""});
        }
        BookTest::MakeImages(lines);
        auto book = std::make_shared<Zantor::ZTBookViewerBook>();
        book->Load(BookTest::Binding("<Bind>" + std::to_string(bind) +
                                         "</Bind><BookWidth>182</BookWidth><BookHeight>257</BookHeight>",
                                     pages, name + ".xml"));
        return book;
    }
};

} // namespace booktest

#pragma once
// Framework windows that draw the book with OpenGL as the hub does: the headless desktop and the test
// clock, the book viewer's and the framework's packages, the shared GL context with the view surface
// factory, and the rendering manager. Input goes through the stand-in's injector.
#include <gtest/gtest.h>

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
#include "framework/ui/tests/WindowTestKit.h"
#include "win32compat/testing/TestSurface.h"

namespace booktest {

class BookWindowTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        gltest::PinSoftwareRenderer();
        Zantor::SetResourceLanguage(&English);
        Zantor::InstallResourceServices();
        Zantor::InstallResourceImageServices();
        Zantor::ZTResourceManager::Create();
        wintest::WindowTest::SetUp();
        w32c::testinput::SetDesktop("1600x1000@96");
        Zantor::CreateApplicationColors();
        Zantor::ZTOpenGLSharedResource::Create();
        Zantor::ZTOpenGLSharedResource::RegisterDefaultFactories();
        ASSERT_EQ(Zantor::InstallRenderingManager(Zantor::ZT3DCOpenGLRenderingManager::Create()), 1);
    }
    void TearDown() override {
        Zantor::ReleaseRenderingManager();
        wintest::WindowTest::TearDown();
        Zantor::DestroyApplicationColors();
        Zantor::ZTGLReleaseCurrentContext();
        Zantor::ZTOpenGLSharedResource::ReleaseContext();
        Zantor::ZTOpenGLSharedResource::DestroyGlobal();
        Zantor::DestroyResourceManager();
        Zantor::SetResourceImageServices(Zantor::SResourceImageServices{});
        Zantor::SetResourceLanguage(nullptr);
    }

    // Runs what is queued, moving the test clock by that many milliseconds first.
    void Step(uint64_t ms) {
        if (ms) w32c::clock::Advance(ms);
        for (int i = 0; i < 20 && w32c::testinput::Pump() > 0; ++i) {
        }
        Pump();
    }

    // A book of count pages of small solid images, bind flag as given.
    std::shared_ptr<Zantor::ZTBookViewerBook> PageBook(int count, int bind, const std::string& name) {
        std::vector<std::string> lines;
        std::vector<PageFile> pages;
        for (int i = 0; i < count; ++i) {
            const std::string file = name + "_" + std::to_string(i) + ".png";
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

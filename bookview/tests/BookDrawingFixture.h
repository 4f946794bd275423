#pragma once
// The GL tests of the book viewer: a shared context on a window, the book viewer's package, the rendering
// manager installed as the hub does at start-up, and books of solid-colour pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/tests/BookFixture.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZTGLContext.h"
#include "testkit/GLFixture.h"

namespace booktest {

class BookGLTest : public gltest::GLWindowTest {
protected:
    void SetUp() override {
        gltest::GLWindowTest::SetUp();
        // Single-sampled, as the pixel-centre models expect; whatever format an earlier test left.
        Zantor::SGLPixelFormat format = Zantor::GetDefaultGLPixelFormat();
        format.multisample = 0;
        Zantor::ZTOpenGLSharedResource::RegisterFactories(&format, &format);
        Zantor::ZTOpenGLSharedResource::CreateContextOnWindow(Window(), &format);
        ASSERT_TRUE(Zantor::ZTOpenGLSharedResource::HasValidContext());
        Zantor::SetResourceLanguage(&English);
        Zantor::InstallResourceServices();
        Zantor::InstallResourceImageServices();
        Zantor::ZTResourceManager::Create();
        ASSERT_EQ(Zantor::InstallRenderingManager(Zantor::ZT3DCOpenGLRenderingManager::Create()), 1);
    }
    void TearDown() override {
        Zantor::ReleaseRenderingManager();
        Zantor::DestroyResourceManager();
        Zantor::SetResourceImageServices(Zantor::SResourceImageServices{});
        Zantor::SetResourceLanguage(nullptr);
        gltest::GLWindowTest::TearDown();
    }

    // Pages of the given "r,g,b" colours (a page count made even by the book), covers included.
    // Story elements given after the fixed ones take their place.
    std::shared_ptr<Zantor::ZTBookViewerBook> ColourBook(const std::vector<std::string>& colours, int bind,
                                                         const std::string& name, const std::string& story = "") {
        std::vector<std::string> lines;
        std::vector<PageFile> pages;
        for (size_t i = 0; i < colours.size(); ++i) {
            const std::string file = name + "_" + std::to_string(i) + ".png";
            lines.push_back(file + " 8 8 " + colours[i]);
            pages.push_back({file, ""});
        }
        BookTest::MakeImages(lines);
        auto book = std::make_shared<Zantor::ZTBookViewerBook>();
        book->Load(BookTest::Binding("<Bind>" + std::to_string(bind) +
                                         "</Bind><BookWidth>182</BookWidth><BookHeight>257</BookHeight>" + story,
                                     pages, name + ".xml"));
        return book;
    }
    // A book of that many pages without image files.
    std::shared_ptr<Zantor::ZTBookViewerBook> BlankBook(int count, int bind, const std::string& name) {
        auto book = std::make_shared<Zantor::ZTBookViewerBook>();
        book->Load(BookTest::Binding("<Bind>" + std::to_string(bind) +
                                         "</Bind><BookWidth>182</BookWidth><BookHeight>257</BookHeight>",
                                     std::vector<PageFile>(size_t(count), PageFile{}), name + ".xml"));
        return book;
    }
};

} // namespace booktest

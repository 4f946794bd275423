// The page texture bank on Mesa's software rasteriser with the real job thread and the test clock: pages
// asked for become textures one per call, a refused creation does not hold up the next, a texture holds
// the page image, and a model destroyed while its jobs run leaves nothing stored.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bookview/BVTextureBank.h"
#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBook3DModel.h"
#include "bookview/tests/BookFixture.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZT3DCOpenGLTextureBuffer.h"
#include "framework/gl/ZTGLContext.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "testkit/GLFixture.h"

using namespace Zantor;
using booktest::PageFile;

namespace {

namespace gl = Zantor::ZTGLCall;

class TextureBank : public gltest::GLWindowTest {
protected:
    void SetUp() override {
        gltest::GLWindowTest::SetUp();
        const SGLPixelFormat format = GetDefaultGLPixelFormat();
        ZTOpenGLSharedResource::CreateContextOnWindow(Window(), &format);
        ASSERT_TRUE(ZTOpenGLSharedResource::HasValidContext());
        SetResourceLanguage(&booktest::English);
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        ASSERT_EQ(InstallRenderingManager(ZT3DCOpenGLRenderingManager::Create()), 1);
        ZTIdentifierRegistry::Create();
        CreateEventPool();
        window_ = std::make_unique<apptest::TestMessageWindow>();
        ZTJobThread::Create();
        jobs_ = true;
    }
    void TearDown() override {
        if (jobs_) QuitJobThread();
        window_.reset();
        DestroyEventPool();
        ReleaseRenderingManager();
        DestroyResourceManager();
        SetResourceImageServices(SResourceImageServices{});
        SetResourceLanguage(nullptr);
        gltest::GLWindowTest::TearDown();
    }

    void QuitJobThread() {
        ZTJobThread::RequestQuit();
        jobs_ = false;
        // Joining a job thread that never ended would hang the test rather than fail it.
        if (window_->PumpUntil([&] { return window_->jobThreadEnded; }, "the job thread's end")) ZTJobThread::Destroy();
    }

    std::shared_ptr<ZTBookViewerBook> Book(int count, const std::string& kind = "noise") {
        booktest::BookTest::MakeImages({"page.png 64 32 " + kind});
        auto book = std::make_shared<ZTBookViewerBook>();
        book->Load(booktest::BookTest::Binding("", std::vector<PageFile>(size_t(count), PageFile{"page.png", ""})));
        return book;
    }

    // Entries prepared by their jobs: their bitmaps present.
    void PumpUntilPrepared(const BVTextureBank& bank, size_t count) {
        window_->PumpUntil(
            [&] {
                size_t prepared = 0;
                for (const auto& e : bank.GetEntries()) prepared += e->GetBitmap() ? 1 : 0;
                return prepared >= count;
            },
            "the page jobs");
    }

    // Each entry as "page:state", for a failure's message.
    static std::string Describe(const BVTextureBank& bank) {
        std::string out;
        for (const auto& e : bank.GetEntries()) {
            const char* state = e->texture                                            ? "texture"
                                : e->outcome.load() == STextureBankCash::kNoImage ? "no image"
                                : e->outcome.load() == STextureBankCash::kAgain   ? "again"
                                : e->GetBitmap()                                  ? "prepared"
                                                                                  : "pending";
            out += " " + std::to_string(e->page) + ":" + state;
        }
        return out;
    }

    static size_t Textured(const BVTextureBank& bank) {
        size_t n = 0;
        for (const auto& e : bank.GetEntries()) n += e->texture ? 1 : 0;
        return n;
    }

    // Level 0 of a texture, bottom row first.
    static std::vector<uint8_t> LevelZero(uint32_t name, int width, int height, GLint& wrapS, GLint& wrapT,
                                          GLint& minFilter) {
        ZTOpenGLSharedContextScope scope;
        std::vector<uint8_t> out(size_t(width) * size_t(height) * 4, 0xEE);
        gl::glBindTexture(GL_TEXTURE_2D, name);
        ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        ::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        gl::glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }

    std::unique_ptr<apptest::TestMessageWindow> window_;
    bool jobs_ = false;
};

TEST_F(TextureBank, RequestedPagesBecomeTexturesOnePerCall) {
    auto book = Book(8);
    BVTextureBank bank(std::make_shared<SBookViewerModelState>());
    bank.SetBook(book);
    EXPECT_TRUE(bank.AllTexturesReady());
    for (int page : {1, 2, 3}) bank.RequestPage(nullptr, page);
    // Asked again before the first finished: a second entry, look-ups answer the first.
    bank.RequestPage(nullptr, 2);
    ASSERT_EQ(bank.GetEntries().size(), 4u);
    for (const auto& e : bank.GetEntries()) EXPECT_NE(e->job, 0u);
    PumpUntilPrepared(bank, 4);
    EXPECT_FALSE(bank.AllTexturesReady());
    for (size_t made = 1; made <= 4; ++made) {
        EXPECT_TRUE(bank.MakeOnePendingTexture());
        EXPECT_EQ(Textured(bank), made);
    }
    EXPECT_FALSE(bank.MakeOnePendingTexture());
    EXPECT_TRUE(bank.AllTexturesReady());
    for (const auto& e : bank.GetEntries()) EXPECT_FALSE(e->GetBitmap());
    EXPECT_EQ(bank.Find(2), bank.GetEntries()[1]->texture);
    // Nothing else holds them: pruning releases and removes all, the second entry of page 2 included.
    auto kept = bank.Find(3);
    bank.Prune();
    ASSERT_EQ(bank.GetEntries().size(), 1u);
    EXPECT_EQ(bank.GetEntries()[0]->page, 3);
    EXPECT_TRUE(kept->IsValid());
}

TEST_F(TextureBank, ARefusedCreationDoesNotHoldUpTheNext) {
    auto book = Book(8);
    BVTextureBank bank(std::make_shared<SBookViewerModelState>());
    bank.SetBook(book);
    // A gray image: no colour texture can be made of it.
    auto gray = ZTVOffscreen::Create();
    gray->InitGray(16, 16, 1);
    bank.RequestPage(gray, 1);
    bank.RequestPage(nullptr, 2);
    PumpUntilPrepared(bank, 2);
    EXPECT_TRUE(bank.MakeOnePendingTexture());
    EXPECT_FALSE(bank.GetEntries()[0]->texture);
    EXPECT_TRUE(bank.GetEntries()[0]->GetBitmap());  // still pending, tried again next time
    EXPECT_TRUE(bank.GetEntries()[1]->texture);
    EXPECT_FALSE(bank.MakeOnePendingTexture());
    EXPECT_FALSE(bank.AllTexturesReady());
}

TEST_F(TextureBank, ATexturesLevelZeroIsThePageImage) {
    auto book = Book(6, "gradient");
    BVTextureBank bank(std::make_shared<SBookViewerModelState>());
    bank.SetBook(book);
    std::shared_ptr<ZTVOffscreen> image;
    book->GetPageImage(image, 2);
    ASSERT_TRUE(image);
    auto texture = bank.GetPageTexture(nullptr, 2);
    ASSERT_TRUE(texture);
    EXPECT_EQ(bank.GetPageTexture(nullptr, 2), texture);
    EXPECT_EQ(bank.GetEntries().size(), 1u);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ReadOffscreenRGBA(image, expected, true));
    GLint wrapS = 0, wrapT = 0, minFilter = 0;
    EXPECT_EQ(LevelZero(texture->GetName(), image->GetWidth(), image->GetHeight(), wrapS, wrapT, minFilter), expected);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    // Without an image or a page file nothing is made.
    EXPECT_FALSE(bank.GetPageTexture(nullptr, 40));
    EXPECT_FALSE(BVTextureBank::CreateTexture(nullptr));
}

TEST_F(TextureBank, TheModelDressesTheBookAndPreparesTheNeighbours) {
    auto book = Book(10);
    ZTBookViewerBook3DModel model;
    model.SetBook(book);
    model.Configure(true);
    model.InitTextures();
    for (int slot = 0; slot < 4; ++slot) EXPECT_TRUE(model.SlotTexture(slot)) << slot;
    // bind 1: spread 1 puts page 1 on the right (slot 4) and page 2 on the left (slot 6); spread 3 pages
    // 3 (slot 7) and 4 (slot 5).
    EXPECT_EQ(model.SlotTexture(4), model.GetTextureBank().Find(1));
    EXPECT_EQ(model.SlotTexture(6), model.GetTextureBank().Find(2));
    EXPECT_EQ(model.SlotTexture(7), model.GetTextureBank().Find(3));
    EXPECT_EQ(model.SlotTexture(5), model.GetTextureBank().Find(4));
    EXPECT_FALSE(model.SlotTexture(8));
    // Prepared ahead: the neighbours of spreads 1 and 3, pages 0, 5 and 6.
    std::vector<int> requested;
    for (const auto& e : model.GetTextureBank().GetEntries())
        if (e->job) requested.push_back(e->page);
    EXPECT_EQ(requested, (std::vector<int>{0, 5, 6}));
    PumpUntilPrepared(model.GetTextureBank(), 3);
    while (model.GetTextureBank().MakeOnePendingTexture()) {
    }
    EXPECT_TRUE(model.GetTextureBank().AllTexturesReady());
    const auto prepared5 = model.GetTextureBank().Find(5), prepared6 = model.GetTextureBank().Find(6);
    ASSERT_TRUE(prepared5);
    // Turning forward shows 3 and 5: the prepared textures of pages 5 and 6 are used.
    model.StartAnimation(ZTBookViewerBook3DModel::kTurnForward);
    model.Animate(1);
    model.FinishAnimation();
    EXPECT_EQ(model.GetCurrentSpread(), 3);
    EXPECT_EQ(model.SlotTexture(4), model.GetTextureBank().Find(3));
    EXPECT_EQ(model.SlotTexture(6), model.GetTextureBank().Find(4));
    EXPECT_EQ(model.SlotTexture(7), prepared5);
    EXPECT_EQ(model.SlotTexture(5), prepared6);
}

// The spread shown again and again beside pages without an image, each time followed by the view's tick:
// the bank holds one entry for each page in view or next to it, and every entry comes ready.
TEST_F(TextureBank, AssignmentsBesidePagesWithoutAnImageKeepTheBankSmallAndComeReady) {
    booktest::BookTest::MakeImages({"page.png 64 32 noise"});
    std::vector<PageFile> pages(12, PageFile{"page.png", ""});
    for (size_t blank : {size_t(4), size_t(5), size_t(6), size_t(7)}) pages[blank].name.clear();
    auto book = std::make_shared<ZTBookViewerBook>();
    book->Load(booktest::BookTest::Binding("", pages));
    ZTBookViewerBook3DModel model;
    model.SetBook(book);
    model.Configure(true);
    model.InitTextures();
    auto& bank = model.GetTextureBank();
    for (int i = 0; i < 50; ++i) {
        model.AssignSpreadTextures(3, 3);
        if (!bank.AllTexturesReady()) bank.MakeOnePendingTexture();
        model.FillEmptySlots();
    }
    EXPECT_LE(bank.GetEntries().size(), 8u) << "entries pile up";
    // One wake-up may stand for several jobs' ends: all that is prepared by then is made, as the view's
    // ticks would go on making it; made one per wake-up, the last prepared entry would wait for a message
    // that never comes.
    window_->PumpUntil(
        [&] {
            while (!bank.AllTexturesReady() && bank.MakeOnePendingTexture()) {
            }
            return bank.AllTexturesReady();
        },
        "every entry ready");
    EXPECT_TRUE(bank.AllTexturesReady()) << Describe(bank);
    EXPECT_LE(bank.GetEntries().size(), 8u);
    model.FillEmptySlots();
    // The spread's own pages show; the blank ones stay empty.
    EXPECT_TRUE(model.SlotTexture(4) || model.SlotTexture(6) || model.SlotTexture(5) || model.SlotTexture(7));
}

TEST_F(TextureBank, ADestroyedModelsJobsStoreNothing) {
    auto book = Book(12);
    ZTJobThread::SetMaxRunning(1);
    // The one running place is taken until the model is gone.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::promise<void> started;
    ZTJobThread::AddJobDetached(
        [gate, &started](ZTEvent&) {
            started.set_value();
            gate.wait_for(std::chrono::seconds(30));
        },
        ZTEvent(), ZTJobThread::Receiver([](ZTEvent&) { return 1u; }), 2);
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    std::vector<std::shared_ptr<STextureBankCash>> entries;
    std::weak_ptr<ZTBookViewerBook> weakBook = book;
    {
        ZTBookViewerBook3DModel model;
        model.SetBook(book);
        model.Configure(true);
        for (int page : {5, 6, 7, 8}) model.GetTextureBank().RequestPage(nullptr, page);
        entries = model.GetTextureBank().GetEntries();
        ASSERT_EQ(entries.size(), 4u);
    }
    book.reset();
    release.set_value();
    QuitJobThread();
    for (const auto& e : entries) {
        EXPECT_FALSE(e->GetImage()) << e->page;
        EXPECT_FALSE(e->GetBitmap()) << e->page;
        EXPECT_FALSE(e->texture) << e->page;
    }
    // The jobs let the book go when they ended.
    EXPECT_TRUE(weakBook.expired());
}

TEST(TextureBankJob, AJobStoresOnlyWhileItsModelLives) {
    ZTIdentifierRegistry::Create();
    booktest::BookTest::MakeImages({"page.png 8 8 1,2,3"});
    auto book = std::make_shared<ZTBookViewerBook>();
    book->Load(booktest::BookTest::Binding("", std::vector<PageFile>(4, PageFile{"page.png", ""})));
    for (bool alive : {false, true}) {
        auto state = std::make_shared<SBookViewerModelState>();
        state->alive.store(alive);
        auto entry = std::make_shared<STextureBankCash>();
        entry->page = 1;
        ZTEvent request = BVTextureBank::MakeJobRequest(entry);
        BVTextureBank::PreparePage(request, book, state);
        EXPECT_EQ(bool(entry->GetImage()), alive);
        EXPECT_EQ(bool(entry->GetBitmap()), alive);
    }
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/platform/DataObjectWin.h"
#include "framework/platform/DragDropWin.h"
#include "framework/platform/FormDataMediumWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/platform/PlatformWindowOpsWin.h"
#include "framework/platform/tests/FrameworkTeardown.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/ole/ComModule.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;
using namespace Zantor::Legacy;
namespace ti = w32c::testinput;

namespace {

constexpr const char16_t* kAppId = u"{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}";
ZTIdentifier kPrivateKind;
ZTIdentifier kInProcessKind;

std::shared_ptr<ZTFreeFormData> Text(const char* text) {
    return std::make_shared<ZTFreeFormData>(std::make_shared<ZTString>(text));
}

std::shared_ptr<ZTFreeFormData> Bytes(uint32_t kind, const char* text) {
    return std::make_shared<ZTFreeFormData>(kind, std::make_shared<ZTData>(text, int32_t(std::strlen(text))));
}

std::shared_ptr<ZTFreeFormData> Image() {
    auto image = ZTVOffscreen::Create();
    image->InitColor(3, 2, 1);
    imagetest::WritePixel(*image, 1, 1, {255, 1, 2, 3});
    auto item = std::make_shared<ZTFreeFormData>();
    item->SetValue(kFixedFormatImage, SInternalFreeFormDataImage{image, {}}, false);
    return item;
}

std::shared_ptr<ZTFreeFormData> InProcess() {
    auto item = std::make_shared<ZTFreeFormData>();
    item->SetValue(kInProcessKind, std::any(std::string("tag")), true);
    return item;
}

std::string Str(const ZTData& d) { return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize())); }

std::vector<std::pair<UINT, DWORD>> Offered(IDataObject* data) {
    std::vector<std::pair<UINT, DWORD>> out;
    IEnumFORMATETC* e = nullptr;
    if (data->EnumFormatEtc(DATADIR_GET, &e) != S_OK) return out;
    FORMATETC f{};
    while (e->Next(1, &f, nullptr) == S_OK) out.emplace_back(f.cfFormat, f.tymed);
    e->Release();
    return out;
}

class DragDropTest : public imagetest::ImageTest {
protected:
    void SetUp() override {
        imagetest::ImageTest::SetUp();
        ti::SetDesktop(nullptr);
        ti::Reset();
        w32c::clock::EnableTestClock();
        ZTIdentifierRegistry::Create();
        app_.applicationId = ZTString(kAppId, 38);
        SetPlatformApplication(&app_);
        StartPlatformFramework();
        CreateFormDataFormatTable();
        RegisterFormDataFormat(kPrivateKind, ZTString("QvDragPrivate"));
        OleInitialize(nullptr);
    }
    void TearDown() override {
        OleUninitialize();
        DestroyFormDataFormatTable();
        pt::TakeDownFramework(made_);
        SetPlatformApplication(nullptr);
        ti::Reset();
        w32c::clock::DisableTestClock();
        imagetest::ImageTest::TearDown();
    }
    SPlatformWindow* Shown(RECT at) {
        SPlatformWindow* r = CreatePlatformWindow(callbacks_, 0, 0, 3, 0, nullptr, nullptr);
        made_.push_back(r);
        SetFrame(r, SRect{at.left, at.top, at.right, at.bottom});
        Show(r, true);
        DrainPendingMessages(&app_);
        return r;
    }
    std::vector<uint16_t> FormatsOf(uint32_t kind) {
        std::vector<uint16_t> f;
        ClipboardFormatsOfDataKind(f, kind);
        return f;
    }

    SPlatformApplication app_;
    SPlatformWindowCallbacks callbacks_{};
    std::vector<SPlatformWindow*> made_;
};

// ---- The data object -----------------------------------------------------------------------------------

TEST_F(DragDropTest, TheDataObjectOffersEachKindInItsFormats) {
    const LONG live = ATL::ProcessModule().GetLockCount();
    auto* data = new ZTLegacyDataObjectWin;
    EXPECT_EQ(ATL::ProcessModule().GetLockCount(), live + 1) << "a live object of the module";
    int asked = 0;
    data->SetContents({Text("drag me"), Image(), InProcess()}, {kPrivateKind},
                      [&](uint32_t kind) -> std::shared_ptr<ZTFreeFormData> {
                          ++asked;
                          return kind == kPrivateKind ? Bytes(kPrivateKind, "late bytes") : nullptr;
                      });
    const UINT priv = FormatsOf(kPrivateKind).front();
    EXPECT_EQ(Offered(data), (std::vector<std::pair<UINT, DWORD>>{{CF_UNICODETEXT, TYMED_HGLOBAL},
                                                                  {CF_TEXT, TYMED_HGLOBAL},
                                                                  {CF_DIBV5, TYMED_HGLOBAL},
                                                                  {CF_BITMAP, TYMED_GDI},
                                                                  {CF_DIB, TYMED_HGLOBAL},
                                                                  {priv, TYMED_HGLOBAL}}))
        << "the in-process kind is never enumerated";
    FORMATETC f{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&f), DV_E_FORMATETC);
    f.tymed = TYMED_GDI;
    EXPECT_EQ(data->QueryGetData(&f), S_OK);
    f.dwAspect = DVASPECT_ICON;
    EXPECT_EQ(data->QueryGetData(&f), DV_E_DVASPECT);
    EXPECT_EQ(data->QueryGetData(nullptr), E_INVALIDARG);

    // Two requests each get their own copy.
    FORMATETC text{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM a{}, b{};
    ASSERT_EQ(data->GetData(&text, &a), S_OK);
    ASSERT_EQ(data->GetData(&text, &b), S_OK);
    EXPECT_NE(a.hGlobal, b.hGlobal);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(a.hGlobal))), u"drag me");
    GlobalUnlock(a.hGlobal);
    ReleaseStgMedium(&a);
    ReleaseStgMedium(&b);
    FORMATETC bitmap{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    ASSERT_EQ(data->GetData(&bitmap, &a), S_OK);
    EXPECT_EQ(a.tymed, DWORD(TYMED_GDI));
    ReleaseStgMedium(&a);

    // The promised kind is made once, on the first request.
    FORMATETC late{uint16_t(priv), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    ASSERT_EQ(data->GetData(&late, &a), S_OK);
    ZTData bytes;
    GetDataObjectData(data, bytes, kPrivateKind);
    EXPECT_EQ(Str(bytes), "late bytes");
    EXPECT_EQ(asked, 1);
    ReleaseStgMedium(&a);
    EXPECT_TRUE(DataObjectHasKind(data, kFixedFormatImage));
    EXPECT_FALSE(DataObjectHasKind(data, kInProcessKind)) << "only through the running drag";

    // The running drag serves this process's own kinds, also those without a format.
    SetRunningDragDataObject(data);
    EXPECT_TRUE(IsKindInRunningDrag(kInProcessKind));
    EXPECT_TRUE(CurrentDragHasDataKind(kFixedFormatText));
    ASSERT_TRUE(GetRunningDragData(kInProcessKind));
    EXPECT_EQ(std::any_cast<std::string>(GetRunningDragData(kInProcessKind)->GetValue()), "tag");
    SetRunningDragDataObject(nullptr);
    EXPECT_FALSE(IsKindInRunningDrag(kInProcessKind));
    EXPECT_FALSE(GetRunningDragData(kInProcessKind));

    // Entries set by a caller are kept and offered after the built ones.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3);
    STGMEDIUM given{};
    given.tymed = TYMED_HGLOBAL;
    given.hGlobal = h;
    FORMATETC extra{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->SetData(&extra, &given, TRUE), S_OK);
    EXPECT_EQ(Offered(data).back(), (std::pair<UINT, DWORD>{CF_HDROP, TYMED_HGLOBAL}));
    EXPECT_EQ(data->SetData(nullptr, &given, TRUE), E_INVALIDARG);

    IEnumFORMATETC* e = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, nullptr), E_POINTER);
    EXPECT_EQ(data->DAdvise(nullptr, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->GetDataHere(&text, &a), E_NOTIMPL);
    data->Release();
    EXPECT_EQ(ATL::ProcessModule().GetLockCount(), live);
}

TEST_F(DragDropTest, TheEnumeratorCountsWhatIsLeft) {
    ZTLegacyEnumFORMATETCWin* e = new ZTLegacyEnumFORMATETCWin(
        {FORMATETC{1, nullptr, 1, -1, 1}, FORMATETC{2, nullptr, 1, -1, 16}, FORMATETC{3, nullptr, 1, -1, 1},
         FORMATETC{4, nullptr, 1, -1, 1}},
        0);
    FORMATETC out[5]{};
    ULONG fetched = 9;
    EXPECT_EQ(e->Next(0, out, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(e->Skip(1), S_OK);
    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(e->Next(5, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 3u);
    EXPECT_EQ(out[0].cfFormat, 2);
    EXPECT_EQ(out[2].cfFormat, 4);
    EXPECT_EQ(e->Skip(1), S_FALSE);
    EXPECT_EQ(clone->Next(1, out, nullptr), S_OK) << "the clone keeps its own position";
    EXPECT_EQ(out[0].cfFormat, 2);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Next(1, out, nullptr), S_OK);
    EXPECT_EQ(out[0].cfFormat, 1);
    EXPECT_EQ(e->Clone(nullptr), E_POINTER);
    clone->Release();
    e->Release();
}

TEST_F(DragDropTest, ClipboardItemsMoveIntoMediaAndCopiesDuplicate) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 2);
    SLegacyFormDataMedium* item = MakeFormDataMedium(kFixedFormatText, CF_TEXT, h, 1, 1);
    STGMEDIUM m{};
    m.pUnkForRelease = reinterpret_cast<IUnknown*>(1);
    MediumFromClipboardItem(m, item);
    EXPECT_EQ(m.tymed, 1u);
    EXPECT_EQ(m.hGlobal, h);
    EXPECT_EQ(m.pUnkForRelease, nullptr);
    EXPECT_EQ(item->handle, nullptr);
    FreeFormDataMedium(item);
    item = MakeFormDataMedium(kFixedFormatText, CF_TEXT, h, 4, 0);
    STGMEDIUM other{};
    MediumFromClipboardItem(other, item);
    EXPECT_EQ(other.tymed, 0u);
    EXPECT_EQ(item->handle, h) << "a stream keeps its handle";
    FreeFormDataMedium(item);

    STGMEDIUM copy{};
    FORMATETC f{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_TRUE(CopyStorageMedium(f, m, copy));
    EXPECT_NE(copy.hGlobal, m.hGlobal);
    EXPECT_EQ(GlobalSize(copy.hGlobal), 2u);
    ReleaseStgMedium(&copy);
    STGMEDIUM file{};
    file.tymed = TYMED_FILE;
    EXPECT_FALSE(CopyStorageMedium(f, file, copy));
    ReleaseStgMedium(&m);
}

// ---- Drags -----------------------------------------------------------------------------------------------

// What a drop target window saw, through the framework's drop payload.
struct Seen {
    int32_t kind;
    int32_t allowed;
    bool own, text, image, privateKind, inProcess, marker;
    std::string bytes;
    std::shared_ptr<ZTFreeFormData> item;
    bool accessorImage = false;
    std::string accessorBytes;
};

std::vector<Seen>& SeenDrops() {
    static std::vector<Seen> v;
    return v;
}
int32_t& DropAnswer() {
    static int32_t v = 1;
    return v;
}

int32_t OnDrop(SPlatformWindow*, SPlatformNotification* n) {
    ZTDropTargetEventParameter p(DropEvent);
    p.SetPlatformDrag(DragOfNotification(n));
    Seen s{n->Word(0), n->Word(5), p.GetFromThisProcess() != 0, p.HasFormat(kFixedFormatText),
           p.HasFormat(kFixedFormatImage), p.HasFormat(kPrivateKind), p.HasFormat(kInProcessKind),
           p.HasFormat(kDragSourceProcessKind), {}, p.GetItem(kInProcessKind), false, {}};
    ZTData bytes;
    p.GetData(bytes, kPrivateKind);
    s.bytes = Str(bytes);
    // The notification's own accessors read the data object through the system's formats.
    HasDragKind(n, kFixedFormatImage, &s.accessorImage);
    ZTData raw;
    GetDragData(n, kPrivateKind, &raw);
    s.accessorBytes = Str(raw);
    SeenDrops().push_back(s);
    n->SetWord(6, DropAnswer());
    return 1;
}

class TwoWindowDragTest : public DragDropTest {
protected:
    void SetUp() override {
        DragDropTest::SetUp();
        SeenDrops().clear();
        DropAnswer() = 1;
        callbacks_.dropTarget = &OnDrop;
        source = Shown({100, 100, 300, 300});
        target = Shown({500, 100, 700, 300});
    }
    // The drag runs a script of input steps, one per continue question.
    int Drag(std::vector<std::function<void()>> steps, uint32_t allowed, SLegacyDragDropServerEventCallback callbacks = {}) {
        ti::MoveTo(150, 150);
        ti::ButtonDown();
        ti::Pump();
        auto script = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
        auto next = std::make_shared<size_t>(0);
        auto told = callbacks.dragNotification;
        callbacks.dragNotification = [script, next, told](SLegacyDropSourceEventParameter* r) {
            if (told) told(r);
            // Every step gives the loop an input; past the script, Escape ends the drag rather than wait.
            if (*next < script->size()) (*script)[(*next)++]();
            else ti::Key(VK_ESCAPE);
        };
        // A continue query that leaves the answer to the buttons and Escape.
        if (!callbacks.continueQuery) callbacks.continueQuery = [](SLegacyDropSourceEventParameter*) -> uint32_t { return 0; };
        ZTData tag;
        MakeProcessTag(tag);
        auto marker = std::make_shared<ZTFreeFormData>(kDragSourceProcessKind, std::make_shared<ZTData>(tag));
        callbacks.dataRequest = [](uint32_t kind) -> std::shared_ptr<ZTFreeFormData> {
            return kind == kPrivateKind ? Bytes(kPrivateKind, "private bytes") : nullptr;
        };
        const int result = RunDragDrop({Text("moved text"), Image(), InProcess(), marker}, {kPrivateKind}, allowed, callbacks);
        ti::ButtonUp();
        ti::Pump();
        return result;
    }
    SPlatformWindow* source = nullptr;
    SPlatformWindow* target = nullptr;
};

TEST_F(TwoWindowDragTest, ADropOnTheOtherWindowGivesItsPayloadEveryFormat) {
    const int result = Drag({[] { ti::MoveTo(200, 160); }, [] { ti::MoveTo(550, 150); }, [] { ti::MoveTo(560, 170); },
                             [] { ti::ButtonUp(); }},
                            0xFF);
    EXPECT_EQ(result, 1) << "copied";
    ASSERT_GE(SeenDrops().size(), 3u);
    EXPECT_EQ(SeenDrops().front().kind, 2) << "entered first";
    EXPECT_EQ(SeenDrops().front().allowed, 7) << "every effect allowed, no more";
    const Seen& drop = SeenDrops().back();
    EXPECT_EQ(drop.kind, 4);
    EXPECT_TRUE(drop.own) << "the marker carries this process's tag";
    EXPECT_TRUE(drop.text);
    EXPECT_TRUE(drop.image);
    EXPECT_TRUE(drop.privateKind);
    EXPECT_TRUE(drop.inProcess);
    EXPECT_TRUE(drop.marker);
    EXPECT_EQ(drop.bytes, "private bytes");
    EXPECT_TRUE(drop.accessorImage);
    EXPECT_EQ(drop.accessorBytes, "private bytes");
    ASSERT_TRUE(drop.item);
    EXPECT_EQ(std::any_cast<std::string>(drop.item->GetValue()), "tag");
    EXPECT_EQ(GetRunningDragDataObject(), nullptr) << "the running drag ends with the loop";

    // The notification accessors read the same data object.
    SPlatformNotification n;
    bool has = false;
    EXPECT_EQ(HasDragKind(nullptr, kFixedFormatText, &has), 0);
    EXPECT_EQ(HasDragKind(&n, kFixedFormatText, &has), 1);
    EXPECT_FALSE(has);
}

// The window under the drag freed mid-drag: its target is detached first, so the loop's next calls reach
// no freed record and deliver nothing more (the address checker sees no read of freed memory).
TEST_F(TwoWindowDragTest, AWindowFreedUnderTheDragGetsNoMoreNotifications) {
    size_t seenBeforeFree = 0;
    const int result = Drag({[] { ti::MoveTo(550, 150); }, [] { ti::MoveTo(560, 160); },
                             [&] {
                                 seenBeforeFree = SeenDrops().size();
                                 made_.erase(std::remove(made_.begin(), made_.end(), target), made_.end());
                                 FreePlatformWindow(target);
                                 target = nullptr;
                                 ti::MoveTo(570, 170);
                             },
                             [] { ti::MoveTo(580, 170); }, [] { ti::ButtonUp(); }},
                            DROPEFFECT_COPY);
    EXPECT_GE(seenBeforeFree, 2u) << "the target was entered before it went";
    EXPECT_EQ(SeenDrops().size(), seenBeforeFree) << "nothing reached the freed window";
    EXPECT_EQ(result, 0) << "nothing was dropped";
}

TEST_F(TwoWindowDragTest, EscapeCancelsAndAnswersFollowTheContinueTable) {
    EXPECT_EQ(Drag({[] { ti::MoveTo(550, 150); }, [] { ti::Key(VK_ESCAPE); }}, DROPEFFECT_COPY), 0);
    ASSERT_FALSE(SeenDrops().empty());
    EXPECT_EQ(SeenDrops().back().kind, 3) << "left, not dropped";

    // A continue answer of 1 keeps dragging after the release; 2 drops at once.
    SeenDrops().clear();
    std::vector<int32_t> buttons;
    SLegacyDragDropServerEventCallback c;
    int questions = 0;
    c.continueQuery = [&](SLegacyDropSourceEventParameter* r) -> uint32_t {
        buttons.push_back(r->buttons);
        ++questions;
        r->answer = questions < 4 ? 1 : 2;
        return 1;
    };
    DropAnswer() = 2;
    EXPECT_EQ(Drag({[] { ti::MoveTo(550, 150); }, [] { ti::ButtonUp(); }, [] { ti::MoveTo(560, 150); }}, DROPEFFECT_MOVE, c),
              2);
    EXPECT_EQ(buttons, (std::vector<int32_t>{1, 1, 0, 0})) << "still dragging after the release";
    EXPECT_EQ(SeenDrops().back().kind, 4);

    // A feedback query sees 0 for a target that accepts two effects, and the exact one otherwise.
    struct TwoEffects final : IDropTarget {
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* e) override { return *e = answer, S_OK; }
        HRESULT DragOver(DWORD, POINTL, DWORD* e) override { return *e = answer, S_OK; }
        HRESULT DragLeave() override { return S_OK; }
        HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* e) override { return *e = DROPEFFECT_COPY, S_OK; }
        DWORD answer = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    } raw;
    ASSERT_EQ(RevokeDragDrop(target->handle), S_OK);
    ASSERT_EQ(RegisterDragDrop(target->handle, &raw), S_OK);
    std::vector<int32_t> effects;
    SLegacyDragDropServerEventCallback f;
    f.feedbackQuery = [&](SLegacyDropSourceEventParameter* r) -> uint32_t {
        effects.push_back(r->effect);
        r->cursor = 2;
        return 1;
    };
    EXPECT_EQ(Drag({[] { ti::MoveTo(550, 150); }, [&] {
                                raw.answer = DROPEFFECT_COPY;
                                ti::MoveTo(560, 150);
                            }, [] { ti::ButtonUp(); }},
                   DROPEFFECT_COPY | DROPEFFECT_MOVE, f),
              1);
    EXPECT_EQ(effects, (std::vector<int32_t>{0, 1, 1}));
    RevokeDragDrop(target->handle);
}

TEST_F(DragDropTest, ASourceWithoutFunctionsFollowsTheButtons) {
    auto* source = new ZTLegacyDropSourceWin(nullptr, nullptr);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON | MK_RBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_RBUTTON), S_OK);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    source->Release();
}

} // namespace

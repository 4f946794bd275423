#include "framework/platform/DragDropWin.h"

#include <atomic>

#include "framework/foundation/ZTData.h"
#include "framework/platform/DataObjectWin.h"
#include "framework/platform/FormDataMediumWin.h"
#include "win32compat/ole/ComModule.h"

namespace Zantor::Legacy {

namespace {

std::atomic<int32_t> g_dragSourceCount{0};

bool Down(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

SLegacyDropSourceEventParameter Record() {
    SLegacyDropSourceEventParameter r;
    POINT p{};
    GetCursorPos(&p);
    r.x = p.x;
    r.y = p.y;
    return r;
}

HRESULT ContinueBridge(const SLegacyDragDropServerEventCallback& c, BOOL escape, DWORD keys) {
    SLegacyDropSourceEventParameter r = Record();
    r.buttons = ((keys & MK_LBUTTON) ? 1 : 0) | ((keys & MK_RBUTTON) ? 2 : 0) | ((keys & MK_MBUTTON) ? 4 : 0) |
                (Down(VK_XBUTTON1) ? 8 : 0) | (Down(VK_XBUTTON2) ? 16 : 0);
    r.modifiers = ((keys & MK_SHIFT) ? 2 : 0) | ((keys & MK_CONTROL) ? 4 : 0) | (Down(VK_MENU) ? 1 : 0);
    r.escape = escape ? 1 : 0;
    if (c.dragNotification) {
        SLegacyDropSourceEventParameter copy = r;
        c.dragNotification(&copy);
    }
    if (!c.continueQuery) return S_FALSE;
    if (c.continueQuery(&r)) {
        switch (r.answer) {
        case 1: return S_OK;
        case 2: return DRAGDROP_S_DROP;
        case 3: return DRAGDROP_S_CANCEL;
        default: return S_FALSE;
        }
    }
    if (escape) return DRAGDROP_S_CANCEL;
    if (r.buttons == 0) return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT FeedbackBridge(const SLegacyDragDropServerEventCallback& c, DWORD effect) {
    if (!c.feedbackQuery) return S_FALSE;
    SLegacyDropSourceEventParameter r = Record();
    r.buttons = (Down(VK_LBUTTON) ? 1 : 0) | (Down(VK_RBUTTON) ? 2 : 0) | (Down(VK_MBUTTON) ? 4 : 0) |
                (Down(VK_XBUTTON1) ? 8 : 0) | (Down(VK_XBUTTON2) ? 16 : 0);
    r.modifiers = (Down(VK_SHIFT) ? 2 : 0) | (Down(VK_CONTROL) ? 4 : 0) | (Down(VK_MENU) ? 1 : 0);
    r.escape = Down(VK_ESCAPE) ? 1 : 0;
    r.effect = effect == DROPEFFECT_COPY ? 1 : effect == DROPEFFECT_MOVE ? 2 : effect == DROPEFFECT_LINK ? 3 : 0;
    if (!c.feedbackQuery(&r)) return DRAGDROP_S_USEDEFAULTCURSORS;
    return r.cursor == 1 ? DRAGDROP_S_USEDEFAULTCURSORS : S_FALSE;
}

} // namespace

ZTLegacyDropSourceWin::ZTLegacyDropSourceWin(Continue onContinue, Feedback onFeedback)
    : m_continue(std::move(onContinue)), m_feedback(std::move(onFeedback)) {
    ATL::ProcessModule().Lock();
}

ZTLegacyDropSourceWin::~ZTLegacyDropSourceWin() { ATL::ProcessModule().Unlock(); }

HRESULT ZTLegacyDropSourceWin::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDropSource) {
        *object = static_cast<IDropSource*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ZTLegacyDropSourceWin::AddRef() { return ++m_references; }

ULONG ZTLegacyDropSourceWin::Release() {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

HRESULT ZTLegacyDropSourceWin::QueryContinueDrag(BOOL escape, DWORD keyState) {
    if (m_continue) return m_continue(escape, keyState);
    const bool left = keyState & MK_LBUTTON, right = keyState & MK_RBUTTON;
    if (escape || (left && right)) return DRAGDROP_S_CANCEL;
    return left || right ? S_OK : DRAGDROP_S_DROP;
}

HRESULT ZTLegacyDropSourceWin::GiveFeedback(DWORD effect) {
    if (m_feedback) return m_feedback(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

int RunDragDrop(const std::vector<std::shared_ptr<ZTFreeFormData>>& contents, const std::vector<uint32_t>& promisedKinds,
                uint32_t allowedEffects, const SLegacyDragDropServerEventCallback& callbacks) {
    auto* data = new ZTLegacyDataObjectWin;
    auto request = callbacks.dataRequest;
    data->SetContents(contents, promisedKinds, [request](uint32_t kind) -> std::shared_ptr<ZTFreeFormData> {
        return request ? request(kind) : nullptr;
    });
    SetRunningDragDataObject(data);
    auto* source = new ZTLegacyDropSourceWin(
        [callbacks](BOOL escape, DWORD keys) { return ContinueBridge(callbacks, escape, keys); },
        [callbacks](DWORD effect) { return FeedbackBridge(callbacks, effect); });
    DWORD effect = DROPEFFECT_NONE;
    DoDragDrop(data, source, allowedEffects & 7, &effect);
    SetRunningDragDataObject(nullptr);
    source->Release();
    data->Release();
    switch (effect) {
    case DROPEFFECT_COPY: return 1;
    case DROPEFFECT_MOVE: return 2;
    case DROPEFFECT_LINK: return 3;
    default: return 0;
    }
}

bool RaiseDragSourceCount() { return g_dragSourceCount.fetch_add(1) == 0; }

void LowerDragSourceCount() { g_dragSourceCount.fetch_sub(1); }

bool IsDragSourceActive() { return g_dragSourceCount.load() != 0; }

bool DataObjectHasKind(IDataObject* data, uint32_t kind) {
    if (!data) return false;
    std::vector<uint16_t> formats;
    ClipboardFormatsToOffer(formats, kind);
    for (uint16_t f : formats) {
        FORMATETC fe{f, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        if (data->QueryGetData(&fe) == S_OK) return true;
    }
    return false;
}

bool FindDataObjectFormat(FORMATETC& out, IDataObject* data, uint32_t kind) {
    if (!data) return false;
    IEnumFORMATETC* e = nullptr;
    if (FAILED(data->EnumFormatEtc(DATADIR_GET, &e)) || !e) return false;
    std::vector<FORMATETC> formats(256);
    ULONG fetched = 0;
    const HRESULT got = e->Next(ULONG(formats.size()), formats.data(), &fetched);
    e->Release();
    if (FAILED(got)) return false;
    formats.resize(fetched);
    std::vector<uint16_t> available;
    for (const FORMATETC& f : formats) available.push_back(f.cfFormat);
    const uint16_t best = ChooseClipboardFormat(kind, available);
    if (!best) return false;
    for (const FORMATETC& f : formats)
        if (f.cfFormat == best) {
            out = f;
            return true;
        }
    return false;
}

void GetDataObjectData(IDataObject* data, ZTData& out, uint32_t kind) {
    FORMATETC format{};
    if (!FindDataObjectFormat(format, data, kind)) return;
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return;
    struct Released {
        STGMEDIUM& m;
        ~Released() { ReleaseStgMedium(&m); }
    } released{medium};
    SLegacyFormDataMedium* record = WrapFormDataMedium(kind, format.cfFormat, medium.hGlobal);
    struct Freed {
        SLegacyFormDataMedium* r;
        ~Freed() { FreeFormDataMedium(r); }
    } freed{record};
    FormDataMediumToData(record, out);
}

const SLegacyDrag* DragOfNotification(const SPlatformNotification* notification) {
    return notification ? &notification->drag : nullptr;
}

} // namespace Zantor::Legacy

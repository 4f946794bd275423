/*
 * Turns the OLE drag calls made on a window into DeliverDropNotification calls with a step code: 2
 * on enter, 1 on over, 3 on leave, 4 on drop. DragEnter keeps a reference to the data object,
 * which DragOver and DragLeave pass on. DragLeave, a delivered Drop, Detach or the next accepted
 * DragEnter gives it up. After Detach the target lives until its last Release but delivers nothing
 * more.
 */
#include "framework/platform/DropTargetWin.h"

#include "framework/platform/PlatformWindowOpsWin.h"

namespace Zantor::Legacy {

namespace {

// Asks an object for its data-object interface; null when it has none.
IDataObject* DataObjectOf(IDataObject* object) {
    void* found = nullptr;
    // Success adds a reference, so the caller must release what it gets.
    if (FAILED(object->QueryInterface(IID_IDataObject, &found))) return nullptr;
    return static_cast<IDataObject*>(found);
}

POINT ToPoint(POINTL pt) { return POINT{pt.x, pt.y}; }

} // namespace

IDropTarget* CreateDropTarget(SPlatformWindow* record) { return new ZTLegacyDropTargetWin(record); }

void DetachDropTarget(IDropTarget* target) {
    if (target) static_cast<ZTLegacyDropTargetWin*>(target)->Detach();
}

void ZTLegacyDropTargetWin::Detach() {
    m_record = nullptr;
    ForgetData();
}

ZTLegacyDropTargetWin::~ZTLegacyDropTargetWin() { ForgetData(); }

void ZTLegacyDropTargetWin::ForgetData() {
    if (m_data) {
        // The member is cleared before Release, so a call that comes back in meanwhile finds
        // nothing to release twice.
        IDataObject* data = m_data;
        m_data = nullptr;
        data->Release();
    }
}

HRESULT ZTLegacyDropTargetWin::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ZTLegacyDropTargetWin::AddRef() { return ++m_references; }

ULONG ZTLegacyDropTargetWin::Release() {
    ULONG left = --m_references;
    // The count was copied to a local because the members are gone after this.
    if (left == 0) delete this;
    return left;
}

HRESULT ZTLegacyDropTargetWin::DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
    if (!data || !effect) return E_INVALIDARG;
    IDataObject* held = DataObjectOf(data);
    if (!held) return E_UNEXPECTED;
    if (!m_record) {
        // Without a record nothing will keep the reference taken above.
        held->Release();
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    // A drag that ended without DragLeave may have left its object behind.
    ForgetData();
    m_data = held;
    return DeliverDropNotification(m_record, 2, m_data, keyState, ToPoint(pt), effect);
}

HRESULT ZTLegacyDropTargetWin::DragOver(DWORD keyState, POINTL pt, DWORD* effect) {
    if (!effect) return E_INVALIDARG;
    if (!m_record) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    return DeliverDropNotification(m_record, 1, m_data, keyState, ToPoint(pt), effect);
}

HRESULT ZTLegacyDropTargetWin::DragLeave() {
    // DragLeave has no effect to answer, so this local takes the notification's.
    DWORD none = 0;
    if (m_record) DeliverDropNotification(m_record, 3, m_data, 0, POINT{0, 0}, &none);
    ForgetData();
    return S_OK;
}

HRESULT ZTLegacyDropTargetWin::Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
    if (!data || !effect) return E_INVALIDARG;
    if (!m_record) {
        *effect = DROPEFFECT_NONE;
        ForgetData();
        return S_OK;
    }
    // The drop delivers the object passed in, not the one kept since DragEnter.
    IDataObject* dropped = DataObjectOf(data);
    if (!dropped) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT result = DeliverDropNotification(m_record, 4, dropped, keyState, ToPoint(pt), effect);
    dropped->Release();
    ForgetData();
    return result;
}

} // namespace Zantor::Legacy

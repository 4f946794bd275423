#pragma once
// The drop target every framework window registers: its IDropTarget calls become drop-target
// notifications of the owning window (DeliverDropNotification).
#include <atomic>

#include "framework/platform/SPlatformWindow.h"
#include "win32compat/ole/Ole.h"

namespace Zantor::Legacy {

class ZTLegacyDropTargetWin final : public IDropTarget {
public:
    explicit ZTLegacyDropTargetWin(SPlatformWindow* record) noexcept : m_record(record) {}
    ZTLegacyDropTargetWin(const ZTLegacyDropTargetWin&) = delete;
    ZTLegacyDropTargetWin& operator=(const ZTLegacyDropTargetWin&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
    HRESULT DragOver(DWORD keyState, POINTL pt, DWORD* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
    // The window's record is about to be freed: the drag loop may still hold this target, and its later
    // calls then accept nothing and reach no record.
    void Detach();

private:
    ~ZTLegacyDropTargetWin();
    void ForgetData();

    std::atomic<ULONG> m_references{1};
    SPlatformWindow* m_record;  // null once detached
    IDataObject* m_data = nullptr;  // held from DragEnter to DragLeave or Drop
};

// A new target for the record with one reference.
IDropTarget* CreateDropTarget(SPlatformWindow* record);
// Detaches a target CreateDropTarget made from its record.
void DetachDropTarget(IDropTarget* target);

} // namespace Zantor::Legacy

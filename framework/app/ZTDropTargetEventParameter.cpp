/*
 * Answers a drop target's questions about the dragged data by one of two routes. SetPlatformDrag
 * must come first, because it decides whether the data is this process's own; HasFormat, GetData
 * and GetItem then follow that flag instead of asking again. The calls to the platform go through
 * the service table.
 */
#include "framework/app/ZTDropTargetEventParameter.h"

#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

ZTIdentifier DropTargetSearchEvent;
ZTIdentifier DragOverEvent;
ZTIdentifier DragEnteredEvent;
ZTIdentifier DragLeftEvent;
ZTIdentifier DropEvent;
ZTIdentifier DropTargetEventKey;

ZTDropTargetEventParameter::ZTDropTargetEventParameter() = default;
ZTDropTargetEventParameter::ZTDropTargetEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTDropTargetEventParameter::ZTDropTargetEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTDropTargetEventParameter::~ZTDropTargetEventParameter() = default;

uint32_t ZTDropTargetEventParameter::GetKey() { return DropTargetEventKey; }

bool ZTDropTargetEventParameter::IsDropTargetEventKind(uint32_t kind) {
    return kind != 0 && (kind == DropTargetSearchEvent || kind == DragOverEvent || kind == DragEnteredEvent ||
                         kind == DragLeftEvent || kind == DropEvent);
}

void ZTDropTargetEventParameter::SetPlatformDrag(const Legacy::SLegacyDrag* drag) {
    // The pointer is borrowed and travels with each copy of the record, so a payload kept past the
    // notification must not use it.
    m_record.drag = drag;
    // The condition is the whole && expression: a null drag gives 0 without asking the service.
    m_record.fromThisProcess = drag && RequirePlatformService(GetPlatformServices().isOwnDrag)(drag) ? 1 : 0;
}

bool ZTDropTargetEventParameter::HasFormat(uint32_t format) const {
    const SPlatformServices& s = GetPlatformServices();
    // An own drag is looked up by format alone; the platform record is not consulted.
    if (m_record.fromThisProcess) return RequirePlatformService(s.ownDragHasFormat)(format);
    return RequirePlatformService(s.dragHasFormat)(m_record.drag, format);
}

void ZTDropTargetEventParameter::GetData(ZTData& out, uint32_t format) const {
    const SPlatformServices& s = GetPlatformServices();
    if (!m_record.fromThisProcess) {
        RequirePlatformService(s.dragGetData)(m_record.drag, out, format);
        return;
    }
    std::shared_ptr<ZTFreeFormData> item = RequirePlatformService(s.ownDragItem)(format);
    // A failed GetData also ends with an empty out, so neither old nor partial contents reach the
    // caller.
    if (!item || !item->GetData(out)) out = ZTData();
}

std::shared_ptr<ZTFreeFormData> ZTDropTargetEventParameter::GetItem(uint32_t format) const {
    if (!m_record.fromThisProcess) return {};
    return RequirePlatformService(GetPlatformServices().ownDragItem)(format);
}

SPoint ZTDropTargetEventParameter::GetPoint() const noexcept { return TruncatePoint(m_record.viewLocation); }

SPoint ZTDropTargetEventParameter::GetWindowPoint() const noexcept { return TruncatePoint(m_record.windowLocation); }

} // namespace Zantor

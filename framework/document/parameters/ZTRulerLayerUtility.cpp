/*
 * Keeps ruler data on layers and the ruler origin on canvases: declaring, writing, reading and
 * copying the stored columns, and moving, copying and merging rulers between layers. A layer can
 * hold two separate sets, vector rulers in a ZTVectorManager and special rulers in a
 * ZTSpecialRulerManager, plus a range and a guide-move value; each is a layer parameter that may
 * be absent on its own. The getters return null for a missing set, and the Ensure helpers create
 * it on demand. Where rulers pass between layers with different offsets, CopyLayerRulers and
 * MergeRulerLayer shift them by the difference, while CopyLayerParameters copies them unshifted.
 */
#include "framework/document/parameters/ZTRulerLayerUtility.h"

#include <utility>
#include <vector>

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/vector/ZTSpecialRulerManager.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/document/vector/ZTVectorRuler.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

namespace {

constexpr int32_t kRulerManagerKind = 5;
constexpr int32_t kFrameManagerKind = 3;
constexpr uint32_t kRulerAttribute = 0x40;
constexpr uint32_t kBalloonObjectBit = 0x8;
constexpr uint32_t kVisibilityBit4 = 0x4;
constexpr uint32_t kSelectBit200 = 0x200;

const ZTString kVectorIndexColumn("RulerVectorIndex");
const ZTString kSpecialRulerColumn("SpecialRulerManager");
const ZTString kRangeColumn("RulerRange");
const ZTString kGuideMoveColumn("GuideMove");
const ZTString kCentreXColumn("RulerRotateCenterX");
const ZTString kCentreYColumn("RulerRotateCenterY");

// Builds a manager tied to the layer but does not store it there; the caller has to set it as a
// parameter. The brush style reference is left empty.
std::shared_ptr<ZTVectorManager> NewRulerManager(const std::shared_ptr<ZTLayer>& layer) {
    return std::make_shared<ZTVectorManager>(layer, std::weak_ptr<ZTBrushStyleManager>(), kRulerManagerKind);
}

// Dereferences the layer when the manager is missing, so callers must pass a non-null layer. The
// new manager is stored at once, and later getters find the same object.
std::shared_ptr<ZTVectorManager> EnsureRulerManager(const std::shared_ptr<ZTLayer>& layer) {
    auto manager = GetLayerRulerVectorManager(layer);
    if (!manager) {
        manager = NewRulerManager(layer);
        layer->SetParameter(LayerParam::kRulerVectorData, manager);
    }
    return manager;
}

std::shared_ptr<ZTSpecialRulerManager> EnsureSpecialRulerManager(const std::shared_ptr<ZTLayer>& layer) {
    auto manager = GetLayerSpecialRulerManager(layer);
    if (!manager) {
        manager = ZTSpecialRulerManager::Create(layer);
        layer->SetParameter(LayerParam::kSpecialRuler, manager);
    }
    return manager;
}

// The range 0 wins over 1, and 1 over 2.
bool RangeReplaces(int32_t source, const std::shared_ptr<ZTLayer>& destination) {
    int32_t current = 0;
    // A destination without a range takes whatever the source has, even 2.
    if (!destination->GetParameterInt(LayerParam::kRulerValue, current)) return true;
    // Over an existing range, source 0 is accepted in every case, source 1 only against a current
    // 2, and source 2 never. With source 1 and current 0 the destination keeps 0.
    return source == 0 || (source == 1 && current == 2);
}

// A null member means the source had no such set. The callers use that to decide between removing
// the destination's set and shifting the new copy.
struct SCopiedRulers {
    std::shared_ptr<ZTVectorManager> rulers;
    std::shared_ptr<ZTSpecialRulerManager> specials;
};

// Copies of what the source has of its ruler objects and special rulers, given to the destination.
SCopiedRulers CopyRulerManagers(const std::shared_ptr<ZTLayer>& destination, const std::shared_ptr<ZTLayer>& source) {
    SCopiedRulers copied;
    // The copies replace the destination's managers but keep the source's local coordinates; any
    // shift for differing layer offsets is up to the caller. A set missing from the source leaves
    // the destination's set in place.
    if (auto rulers = GetLayerRulerVectorManager(source)) {
        copied.rulers = NewRulerManager(destination);
        const bool replace = false;
        copied.rulers->CopyFrom(*rulers, replace);
        destination->SetParameter(LayerParam::kRulerVectorData, copied.rulers);
    }
    if (auto specials = GetLayerSpecialRulerManager(source)) {
        const bool keepIndex = false;
        copied.specials = ZTSpecialRulerManager::Clone(destination, *specials, keepIndex);
        destination->SetParameter(LayerParam::kSpecialRuler, copied.specials);
    }
    return copied;
}

} // namespace

void ZTRulerLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    std::shared_ptr<ZTElementScheme> lists, specials;
    // Both linked tables are looked up first and declared only if absent, so a vector object list
    // table declared earlier for other data is shared. Without an array the links get null
    // schemes.
    if (auto array = scheme->GetArray()) {
        lists = array->Find(ZTString("VectorObjectList"));
        if (!lists) lists = ZTVectorObjectList::DeclareTable(*array);
        specials = array->Find(ZTString(ZTSpecialRulerManager::kTable));
        if (!specials) specials = ZTSpecialRulerManager::DeclareTable(*array);
    }
    scheme->AddLinkedParameter(kVectorIndexColumn, lists, 4, 1, 0);
    scheme->AddLinkedParameter(kSpecialRulerColumn, specials, 4, 1, 0);
    scheme->AddParameter(kRangeColumn, 1, 0, 0, 0);
    scheme->AddParameter(kGuideMoveColumn, 1, 0, 0, 0);
}

void ZTRulerLayerUtility::DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    scheme->AddParameter(kCentreXColumn, 2, 0, 0, 0);
    scheme->AddParameter(kCentreYColumn, 2, 0, 0, 0);
}

void ZTRulerLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                               int32_t keep, bool writeAll) {
    // Nothing is written without write-all, neither the columns nor the records of the two
    // managers.
    if (!writeAll || !layer || !row) return;
    if (auto manager = GetLayerRulerVectorManager(layer)) {
        // The list id comes out of the write itself, so the list has to be written before the
        // column is set. An id that stays 0 names no list, and the column is then cleared so that
        // it does not link to row 0.
        uint32_t id = 0;
        if (db) manager->WriteRulerList(*db, keep != 0, id);
        row->SetValue(kVectorIndexColumn, id != 0 ? ZTDBVariant(id) : ZTDBVariant());
    } else if (layer->IsParameterRemoved(LayerParam::kRulerVectorData)) {
        row->SetValue(kVectorIndexColumn, ZTDBVariant());
    }
    if (auto specials = GetLayerSpecialRulerManager(layer)) {
        // Here the id is known in advance from the manager, unlike the vector list, and the column
        // can be set before the record is written.
        row->SetValue(kSpecialRulerColumn, ZTDBVariant(specials->GetMainId()));
        if (db) specials->WriteRecord(*db, keep != 0);
    } else if (layer->IsParameterRemoved(LayerParam::kSpecialRuler)) {
        row->SetValue(kSpecialRulerColumn, ZTDBVariant());
    }
    int32_t range = 0;
    // As with the links, an absent range clears its column only if it was explicitly removed; a
    // range that was never set leaves the stored value alone.
    if (layer->GetParameterInt(LayerParam::kRulerValue, range)) row->SetValue(kRangeColumn, ZTDBVariant(range));
    else if (layer->IsParameterRemoved(LayerParam::kRulerValue)) row->SetValue(kRangeColumn, ZTDBVariant());
    uint32_t guideMove = 0;
    if (layer->GetParameterUInt(LayerParam::kRulerFlag, guideMove))
        row->SetValue(kGuideMoveColumn, ZTDBVariant(guideMove));
    else if (layer->IsParameterRemoved(LayerParam::kRulerFlag))
        row->SetValue(kGuideMoveColumn, ZTDBVariant());
    row->WriteValues();
}

void ZTRulerLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                              std::shared_ptr<void>) {
    if (!layer || !row) return;
    int32_t range = 0;
    uint32_t guideMove = 0, listId = 0, specialsId = 0;
    // The locals are only filled once ReadValues has run, so all four requests come before it and
    // the results are looked at after it.
    row->GetValue(kVectorIndexColumn, &listId);
    row->GetValue(kSpecialRulerColumn, &specialsId);
    row->GetValue(kRangeColumn, &range);
    row->GetValue(kGuideMoveColumn, &guideMove);
    row->ReadValues();
    if (row->GetReadResult(kVectorIndexColumn) == 1 && db) {
        auto manager = NewRulerManager(layer);
        manager->ReadRulerList(*db, listId);
        // Damage in the lists is noted on the canvas, but the manager is still stored with what it
        // could read.
        if (manager->GetDamagedLists() != 0) ZTCanvas::NoteUnreadPart(layer, ZTUnreadPart::kRulerData);
        layer->SetParameter(LayerParam::kRulerVectorData, manager);
        layer->SetAttributeFlags(kRulerAttribute, true);
    }
    if (row->GetReadResult(kSpecialRulerColumn) == 1 && db) {
        // A manager row that is gone leaves the layer without special rulers rather than with an empty slot.
        auto specials = specialsId != 0 ? ZTSpecialRulerManager::ReadRecord(*db, layer, specialsId) : nullptr;
        if (specials) layer->SetParameter(LayerParam::kSpecialRuler, specials);
        // A link that names no one row is told, as an unread ruler of the chain is.
        if ((specials && specials->HasUnreadRulers()) || (!specials && specialsId != 0))
            ZTCanvas::NoteUnreadPart(layer, ZTUnreadPart::kSpecialRulers);
        layer->SetAttributeFlags(kRulerAttribute, true);
    }
    // The read result decides and not the value, because 0 is a valid range, the strongest one
    // when layers are merged.
    if (row->GetReadResult(kRangeColumn) == 1) layer->SetParameterInt(LayerParam::kRulerValue, range);
    if (row->GetReadResult(kGuideMoveColumn) == 1) layer->SetParameterUInt(LayerParam::kRulerFlag, guideMove);
}

void ZTRulerLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& source = info->GetSourceLayer();
    const auto& destination = info->GetNewLayer();
    // Copying comes first because its result tells which sets the source lacks. In remove-absent
    // mode the missing ones are taken off the destination through the Remove helpers, which also
    // mark the stored data as removed. Range and guide move follow the same rule one by one.
    const SCopiedRulers copied = CopyRulerManagers(destination, source);
    if (!copied.rulers && info->GetRemoveAbsent()) RemoveLayerRulerVectors(destination);
    if (!copied.specials && info->GetRemoveAbsent()) RemoveLayerSpecialRulers(destination);
    int32_t range = 0;
    if (source->GetParameterInt(LayerParam::kRulerValue, range)) destination->SetParameterInt(LayerParam::kRulerValue, range);
    else if (info->GetRemoveAbsent()) destination->RemoveParameter(LayerParam::kRulerValue);
    uint32_t guideMove = 0;
    if (source->GetParameterUInt(LayerParam::kRulerFlag, guideMove))
        destination->SetParameterUInt(LayerParam::kRulerFlag, guideMove);
    else if (info->GetRemoveAbsent())
        destination->RemoveParameter(LayerParam::kRulerFlag);
}

bool ZTRulerLayerUtility::IsLayerDrawable(std::shared_ptr<ZTLayer> layer) {
    // A null layer counts as drawable; only a layer carrying the no-drawing parameter is refused.
    return !(layer && layer->HasParameter(LayerParam::kNoOrdinaryDrawing));
}

void ZTRulerLayerUtility::WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB*, ZTDBTableRow* row, int32_t,
                                                std::shared_ptr<void>) {
    // A canvas at any load level besides 3 writes nothing, so its stored centre columns stay as
    // they are.
    if (!canvas || !row || canvas->GetLoadLevel() != 3) return;
    SPointD centre{};
    if (canvas->GetParameter(CanvasParam::kRulerOrigin, centre)) {
        row->SetValue(kCentreXColumn, ZTDBVariant(centre.x));
        row->SetValue(kCentreYColumn, ZTDBVariant(centre.y));
    } else if (canvas->IsParameterRemoved(CanvasParam::kRulerOrigin)) {
        row->SetValue(kCentreXColumn, ZTDBVariant());
        row->SetValue(kCentreYColumn, ZTDBVariant());
    }
    row->WriteValues();
}

bool ZTRulerLayerUtility::ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB*, ZTDBTableRow* row,
                                               int32_t value, std::shared_ptr<void>, std::shared_ptr<void>) {
    // A skipped read also returns true: having no origin to restore is not reported as a failure.
    if (!canvas || !row || value != 0) return true;
    // A row with only the x keeps the y at zero rather than leaving it unset.
    SPointD centre{};
    row->GetValue(kCentreXColumn, &centre.x);
    row->GetValue(kCentreYColumn, &centre.y);
    row->ReadValues();
    // The x column decides for the whole point.
    if (row->GetReadResult(kCentreXColumn) == 1) canvas->SetParameter(CanvasParam::kRulerOrigin, centre);
    return true;
}

void ZTRulerLayerUtility::CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                                               bool removeAbsent) {
    if (!destination || !source) return;
    SPointD centre{};
    if (source->GetParameter(CanvasParam::kRulerOrigin, centre))
        destination->SetParameter(CanvasParam::kRulerOrigin, centre);
    else if (removeAbsent)
        destination->RemoveParameter(CanvasParam::kRulerOrigin);
}

void ZTRulerLayerUtility::ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) {
    if (canvas) canvas->RemoveParameter(CanvasParam::kRulerOrigin);
}

void RegisterRulerLayerUtility() { ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTRulerLayerUtility>()); }

void SetLayerRulerRange(const std::shared_ptr<ZTLayer>& layer, int32_t range) {
    if (layer) layer->SetParameterInt(LayerParam::kRulerValue, range);
}

std::shared_ptr<ZTVectorManager> GetLayerRulerVectorManager(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTVectorManager> manager;
    if (layer) layer->GetParameter(LayerParam::kRulerVectorData, manager);
    return manager;
}

std::shared_ptr<ZTSpecialRulerManager> GetLayerSpecialRulerManager(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTSpecialRulerManager> manager;
    if (layer) layer->GetParameter(LayerParam::kSpecialRuler, manager);
    return manager;
}

bool HasRulerLayerContent(const std::shared_ptr<ZTLayer>& layer) {
    // A manager without objects is not content; the special rulers are then asked in turn.
    const auto manager = GetLayerRulerVectorManager(layer);
    if (manager && manager->HasObjects()) return true;
    const auto specials = GetLayerSpecialRulerManager(layer);
    return specials && specials->HasRulers();
}

// Moves both sets by the same amount so that they stay aligned with each other. The changed area
// the vector manager reports is not passed on, so this function itself announces no redraw. A null
// layer has neither set and nothing happens.
void MoveRulerLayerContent(const std::shared_ptr<ZTLayer>& layer, int32_t dx, int32_t dy) {
    const bool selectedOnly = false;
    if (const auto manager = GetLayerRulerVectorManager(layer)) {
        SRect changed{0, 0, 0, 0};
        manager->TranslateObjects(dx, dy, selectedOnly, changed);
    }
    if (const auto specials = GetLayerSpecialRulerManager(layer)) specials->Translate(dx, dy, selectedOnly);
}

// Keeps the rulers at the same place on the canvas although the layers have different offsets.
void CopyLayerRulers(const std::shared_ptr<ZTLayer>& destination, const std::shared_ptr<ZTLayer>& source) {
    if (!destination || !source) return;
    const SPoint from = source->GetOffset(), to = destination->GetOffset();
    const SCopiedRulers copied = CopyRulerManagers(destination, source);
    const bool selectedOnly = false;
    if (copied.rulers) {
        SRect changed{0, 0, 0, 0};
        // The shift is source offset minus destination offset. From a layer at (100, 40) to one at
        // (30, 50) it is (70, -10): a point at local (5, 5) lay at (105, 45) on the canvas,
        // becomes local (75, -5), and still lies at (105, 45).
        copied.rulers->TranslateObjects(from.x - to.x, from.y - to.y, selectedOnly, changed);
    }
    if (copied.specials) copied.specials->Translate(from.x - to.x, from.y - to.y, selectedOnly);
}

void RemoveLayerRulerVectors(const std::shared_ptr<ZTLayer>& layer) {
    // The local pointer keeps the manager alive after the layer lets go of it, which the marking
    // step below depends on. RemoveLayerSpecialRulers works the same way.
    const auto manager = GetLayerRulerVectorManager(layer);
    if (!manager) return;
    layer->RemoveParameter(LayerParam::kRulerVectorData);
    manager->MarkListsRemoved();
}

void RemoveLayerSpecialRulers(const std::shared_ptr<ZTLayer>& layer) {
    const auto manager = GetLayerSpecialRulerManager(layer);
    if (!manager) return;
    layer->RemoveParameter(LayerParam::kSpecialRuler);
    manager->MarkRemoved();
}

// Turns the shapes of a frame layer into vector rulers on the ruler layer and tells whether any
// was made. The frame layer is only read from, and rulers already on the target stay.
bool CopyComicFrameIntoRuler(const std::shared_ptr<ZTLayer>& ruler, const std::shared_ptr<ZTLayer>& frame) {
    const auto shapes = GetLayerVectorManager(frame);
    if (!ruler || !shapes || shapes->GetKind() != kFrameManagerKind) return false;
    // Reached only after the kind check, so a source that is not a frame layer does not make the
    // target gain a ruler manager.
    const auto rulers = EnsureRulerManager(ruler);
    // The shapes are placed from the frame's mask origin, not from its layer offset, while the
    // target side uses the ruler layer's offset.
    const SPoint from = frame->GetMaskOrigin(), to = ruler->GetOffset();
    const int32_t dx = from.x - to.x, dy = from.y - to.y;
    bool any = false;
    for (ZTVectorObject* shape = shapes->FirstBalloon(); shape; shape = shape->GetNextLink()) {
        // The balloon bit is cleared because the copy is a ruler; the other flags carry over.
        // Flags of 0x1B become 0x13.
        ZTVectorRuler* copy = rulers->NewRuler(shape->GetFlags() & ~kBalloonObjectBit);
        // A shape for which no ruler could be made is skipped and does not count towards the
        // result; the rest are still tried.
        if (!copy) continue;
        for (const ZTVectorCurve* curve = shape->GetFirstCurve(); curve; curve = curve->GetNextLink())
            copy->AppendCurve()->CopyFrom(*curve);
        copy->SetRulerFlag(shape->GetRulerFlag());
        SRect changed{0, 0, 0, 0};
        // Bounds are worked out once all curves are in, and before the translation, so that the
        // shift starts from bounds that match the copied curves.
        copy->UpdateBounds(changed);
        copy->Translate(dx, dy, changed);
        any = true;
    }
    return any;
}

// Adds the source's rulers to those the destination already has, where CopyLayerRulers replaces
// them.
void MergeRulerLayer(const std::shared_ptr<ZTLayer>& destination, const std::shared_ptr<ZTLayer>& source) {
    if (!destination || !source) return;
    const SPoint from = source->GetOffset(), to = destination->GetOffset();
    const auto rulers = GetLayerRulerVectorManager(source);
    if (rulers) {
        // The offset difference is handed over in the copy settings, so the vector copies are
        // shifted as they are appended and the destination's existing rulers are not touched.
        SVectorCopySettings moved;
        moved.dx = from.x - to.x;
        moved.dy = from.y - to.y;
        EnsureRulerManager(destination)->AppendTransformedCopies(*rulers, moved);
    }
    const auto specials = GetLayerSpecialRulerManager(source);
    if (specials) {
        auto target = EnsureSpecialRulerManager(destination);
        // AppendCopies lists the kind and position of each ruler it added. Only those are shifted
        // afterwards; translating the whole manager would also move the rulers that were there
        // before.
        std::vector<std::pair<int32_t, int32_t>> added;
        target->AppendCopies(*specials, added);
        for (const auto& [kind, position] : added)
            target->TranslateRulerAt(kind, position, from.x - to.x, from.y - to.y);
    }
    // Called as a step of its own and not inside the condition below, where short-circuiting could
    // skip it. A source can contribute rulers and frame shapes in the same merge.
    const bool frames = CopyComicFrameIntoRuler(destination, source);
    // If the source had none of the three, the destination's range, guide move and flags stay as
    // they are.
    if (!frames && !rulers && !specials) return;
    int32_t range = 0;
    // The left side fills range before RangeReplaces looks at it, so the order of the two
    // conditions matters.
    if (source->GetParameterInt(LayerParam::kRulerValue, range) && RangeReplaces(range, destination)) {
        destination->SetParameterInt(LayerParam::kRulerValue, range);
        uint32_t guideMove = 0;
        // Guide move travels with the range: it is taken only when the source's range was
        // accepted, so the pair comes from the same layer. A source without the value leaves the
        // destination's own.
        if (source->GetParameterUInt(LayerParam::kRulerFlag, guideMove))
            destination->SetParameterUInt(LayerParam::kRulerFlag, guideMove);
    }
    destination->SetAttributeFlags(kRulerAttribute, true);
    // These two bits are only ever switched on here. A source without them does not clear what the
    // destination already has.
    if (source->GetVisibilityBits() & kVisibilityBit4) destination->SetVisibilityBit2(true);
    if (source->GetSelectBits() & kSelectBit200) destination->SetSelectBit9(true);
}

} // namespace Zantor

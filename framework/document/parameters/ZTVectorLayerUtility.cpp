/*
 * Keeps vector layers and their brush styles in step with the database, copies them between
 * canvases and builds new vector layers. A layer's objects live in a ZTVectorManager held as a
 * layer parameter, and their styles in a ZTBrushStyleManager held by the canvas. The styles have
 * to be on the canvas before a layer is read, because ReadLayerParameters makes no vector manager
 * without them. Parts that could not be read are noted, and ClearBrushStyleLists consults those
 * notes at the end of loading before it lets loaded styles go.
 */
#include "framework/document/parameters/ZTVectorLayerUtility.h"

#include <algorithm>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/brush/ZTBrushComposite.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTVectorLayerDraw.h"
#include "framework/document/parameters/ZTVectorPlugIn.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

namespace {

constexpr uint32_t kVectorAttribute = 2;
constexpr int32_t kVectorDrawType = 10;
constexpr int32_t kOverlayKind = 2;

const ZTString kOffscreenType("DrawToRenderOffscreenType");
const ZTString kType("VectorNormalType");
const ZTString kIndexColumns[ZTVectorManager::kListCount] = {
    ZTString("VectorNormalStrokeIndex"), ZTString("VectorNormalFillIndex"), ZTString("VectorNormalBalloonIndex")};
// The earlier form, read only: each list's stream in the layer's row.
const ZTString kStreamColumns[ZTVectorManager::kListCount] = {
    ZTString("VectorNormalStroke"), ZTString("VectorNormalFill"), ZTString("VectorNormalBalloon")};
const ZTString kBrushStyles("BrushStyleManager");
const ZTString kReadProtect("BrushStyleReadProtect070");

std::shared_ptr<ZTCanvas> CanvasOf(const std::shared_ptr<ZTLayer>& layer) {
    return layer ? std::dynamic_pointer_cast<ZTCanvas>(layer->ZTElement::GetParent()) : nullptr;
}

} // namespace

std::shared_ptr<ZTVectorManager> GetLayerVectorManager(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTVectorManager> manager;
    if (layer) layer->GetParameter(LayerParam::kVectorData, manager);
    return manager;
}

void SetLayerVectorManager(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVectorManager>& manager) {
    if (layer) layer->SetParameter(LayerParam::kVectorData, manager);
}

bool IsVectorLayer(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(LayerParam::kVectorData); }

std::shared_ptr<ZTBrushStyleManager> GetCanvasBrushStyleManager(const std::shared_ptr<ZTCanvas>& canvas) {
    std::shared_ptr<ZTBrushStyleManager> styles;
    if (canvas) canvas->GetParameter(CanvasParam::kBrushStyleManager, styles);
    return styles;
}

// Creates only when the parameter is absent, so a repeated call keeps the styles already there.
void EnsureCanvasBrushStyleManager(const std::shared_ptr<ZTCanvas>& canvas) {
    if (canvas && !canvas->HasParameter(CanvasParam::kBrushStyleManager))
        canvas->SetParameter(CanvasParam::kBrushStyleManager, ZTBrushStyleManager::Create(canvas));
}

int32_t VectorImageChannelBytes(int32_t channelBytes) { return std::min(channelBytes, kBrushKernelChannelBytes); }

// Makes the layer first, since the manager is built with it as owner, then attaches the manager
// and the draw routine. Gives nullptr when there is no canvas or the layer cannot be made.
std::shared_ptr<ZTLayer> CreateVectorLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                           const SLayerColorType& colorType, int32_t channelBytes,
                                           int32_t thumbnailWidth, int32_t thumbnailHeight,
                                           const std::weak_ptr<ZTBrushStyleManager>& brushStyles) {
    if (!canvas) return nullptr;
    auto layer = ZTLayer::CreateWithColorType(canvas, width, height, colorType, VectorImageChannelBytes(channelBytes),
                                              thumbnailWidth, thumbnailHeight);
    if (!layer) return nullptr;
    // Reduced views take the reduced levels; without them the level-0 picture would be drawn at full size.
    layer->UpdateMipmapsToQuarter(SRect{0, 0, width, height}, false);
    SetLayerVectorManager(layer, std::make_shared<ZTVectorManager>(layer, brushStyles, 0));
    // InstallDrawRoutine recognises this same code, 10, when it puts the routine back on a layer
    // being read.
    SetLayerDrawToRenderOffscreen(layer, &DrawVectorObjectsOnThread, kVectorDrawType);
    return layer;
}

// A nonzero flag makes ReadLayerParameters set attribute 2 on the vector layers it reads, except
// those of kind 2.
ZTVectorLayerUtility::ZTVectorLayerUtility(int32_t flag) : m_flag(flag) {}

void ZTVectorLayerUtility::RegisterLayerOperations(SLayerOperationTable* table) { FillServiceTable(table); }

void ZTVectorLayerUtility::FillServiceTable(SLayerOperationTable* table) {
    if (table) table->VectorFunctions = GetVectorFunctionsForPlugIn();
}

ZTVectorLayerUtility::~ZTVectorLayerUtility() = default;

void ZTVectorLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    std::shared_ptr<ZTElementScheme> lists;
    // The table may already be declared in the scheme array, so it is looked up first and declared
    // only when missing. The three index columns share it as their link target; without an array
    // they are given an empty one.
    if (auto array = scheme->GetArray()) {
        lists = array->Find(ZTString("VectorObjectList"));
        if (!lists) lists = ZTVectorObjectList::DeclareTable(*array);
    }
    scheme->AddParameter(kType, 1, 0, 1, 0);
    for (const auto& column : kIndexColumns) scheme->AddLinkedParameter(column, lists, 4, 1, 0);
    for (const auto& column : kStreamColumns) scheme->AddParameter(column, 4, 0, 1, 0);
}

void ZTVectorLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                                int32_t keep, bool writeAll) {
    if (!writeAll || !layer || !row) return;
    if (auto manager = GetLayerVectorManager(layer)) {
        uint32_t ids[ZTVectorManager::kListCount] = {};
        // The lists go out first because WriteLists fills in the ids that the row then stores.
        // Without a database the ids stay 0.
        if (db) manager->WriteLists(*db, keep != 0, ids);
        for (int32_t i = 0; i < ZTVectorManager::kListCount; ++i) row->SetValue(kIndexColumns[i], ZTDBVariant(ids[i]));
        row->SetValue(kType, ZTDBVariant(manager->GetKind()));
    } else if (layer->IsParameterRemoved(LayerParam::kVectorData)) {
        // A layer whose vector data was removed gets its type and links emptied. The older stream
        // columns are not touched, but a read stops at a type that is not delivered before it
        // looks at them.
        row->SetValue(kType, ZTDBVariant());
        for (const auto& column : kIndexColumns) row->SetValue(column, ZTDBVariant());
    }
    row->WriteValues();
}

void ZTVectorLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                               std::shared_ptr<void>) {
    if (!layer || !row) return;
    int32_t code = 0, kind = 0;
    uint32_t ids[ZTVectorManager::kListCount] = {};
    std::shared_ptr<ZTData> streams[ZTVectorManager::kListCount];
    // The columns are bound to locals here, and the locals hold row values only after ReadValues;
    // what arrived is then asked for column by column.
    row->GetValue(kOffscreenType, &code);
    row->GetValue(kType, &kind);
    for (int32_t i = 0; i < ZTVectorManager::kListCount; ++i)
        row->GetValue(kIndexColumns[i], ZTDBRecvVariant::Link(&ids[i], true));
    for (int32_t i = 0; i < ZTVectorManager::kListCount; ++i) {
        streams[i] = std::make_shared<ZTData>();
        row->GetValue(kStreamColumns[i], streams[i]);
    }
    row->ReadValues();
    auto delivered = [&](const ZTString& column) { return row->GetReadResult(column) == 1; };
    // Done before the type is checked, so the routine is installed even for a row that carries no
    // vector type.
    if (delivered(kOffscreenType)) InstallDrawRoutine(layer, code);
    if (!delivered(kType)) return;
    bool byIndex = false, byStream = false;
    for (int32_t i = 0; i < ZTVectorManager::kListCount; ++i) {
        // A list's link that holds no id is a list left unread; NULL is none (rows of layers without lists and
        // files of the earlier stream form).
        const int32_t result = row->GetReadResult(kIndexColumns[i]);
        // A link whose id is not held still counts as the index form. One such column is enough
        // for the lists to be read by index and the streams ignored, even when the row has both.
        if (result == 1 || result == kDBReadNotHeld) byIndex = true;
        else ids[i] = 0;
        if (delivered(kStreamColumns[i])) byStream = true;
        else streams[i].reset();
    }
    // A type with no list in either form ends here, with no manager and no attribute set.
    if (!byIndex && !byStream) return;
    if (auto styles = GetCanvasBrushStyleManager(CanvasOf(layer))) {
        auto manager = std::make_shared<ZTVectorManager>(layer, styles, kind);
        if (byIndex) {
            if (db) manager->ReadLists(*db, ids);
        } else {
            manager->ReadListsFromData(streams);
        }
        // ClearBrushStyleLists looks for this kind of note and then keeps the loaded styles
        // listed.
        if (manager->GetDamagedLists() != 0) ZTCanvas::NoteUnreadPart(layer, ZTUnreadPart::kVectorData);
        SetLayerVectorManager(layer, manager);
        if (kind == 1) layer->SetUpdateState(2);
    }
    // Runs whether or not a manager could be made above.
    if (m_flag != 0 && kind != kOverlayKind) layer->SetAttributeFlags(kVectorAttribute, true);
}

void ZTVectorLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& destination = info->GetNewLayer();
    if (auto source = GetLayerVectorManager(info->GetSourceLayer())) {
        auto canvas = CanvasOf(destination);
        if (!canvas) return;
        // The new vector manager is tied to the destination canvas's styles, not the source's, so
        // that canvas needs a style manager before it is built.
        EnsureCanvasBrushStyleManager(canvas);
        auto manager = std::make_shared<ZTVectorManager>(destination, GetCanvasBrushStyleManager(canvas), source->GetKind());
        manager->CopyFrom(*source, false);
        SetLayerVectorManager(destination, manager);
    } else if (info->GetRemoveAbsent()) {
        // With remove-absent, a destination loses its vector data when the source has none. The
        // local pointer keeps the manager alive after the parameter is gone, so its lists can
        // still be marked as removed.
        if (auto existing = GetLayerVectorManager(destination)) {
            destination->RemoveParameter(LayerParam::kVectorData);
            existing->MarkListsRemoved();
        }
    }
}

void ZTVectorLayerUtility::DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    std::shared_ptr<ZTElementScheme> styles;
    if (auto array = scheme->GetArray()) {
        styles = array->Find(kBrushStyles);
        if (!styles) styles = ZTBrushStyleManager::DeclareTable(*array);
    }
    scheme->AddLinkedParameter(kBrushStyles, styles, 4, 1, 0);
    scheme->AddParameter(kReadProtect, 1, 0, 1, 0);
}

// Makes sure the destination has a style manager when the source has one, but copies no style into
// it.
void ZTVectorLayerUtility::CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                                                bool removeAbsent) {
    if (!destination || !source) return;
    if (GetCanvasBrushStyleManager(source)) EnsureCanvasBrushStyleManager(destination);
    else if (removeAbsent) destination->RemoveParameter(CanvasParam::kBrushStyleManager);
}

void ZTVectorLayerUtility::WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row,
                                                 int32_t keep, std::shared_ptr<void>) {
    // Only a canvas at load level 3 is written; at any other level neither its row nor its style
    // record is touched.
    if (!canvas || !row || canvas->GetLoadLevel() != 3) return;
    auto styles = GetCanvasBrushStyleManager(canvas);
    if (styles) {
        row->SetValue(kBrushStyles, ZTDBVariant(styles->GetMainId()));
        // The mark is 1 while there are pattern styles and is emptied again once none is left.
        if (styles->HasPatternStyles()) row->SetValue(kReadProtect, ZTDBVariant(uint32_t(1)));
        else row->SetValue(kReadProtect, ZTDBVariant());
    } else if (canvas->IsParameterRemoved(CanvasParam::kBrushStyleManager)) {
        row->SetValue(kBrushStyles, ZTDBVariant());
    }
    row->WriteValues();
    if (styles && db) styles->WriteRecord(*db, keep != 0);
}

// Returns true on every path; styles that could not be read show up only as an unread-part note.
bool ZTVectorLayerUtility::ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row,
                                                int32_t value, std::shared_ptr<void>, std::shared_ptr<void>) {
    if (!canvas || !row || !db || value != 0) return true;
    uint32_t id = 0;
    row->GetValue(kBrushStyles, ZTDBRecvVariant::Link(&id));
    row->ReadValues();
    const int32_t result = row->GetReadResult(kBrushStyles);
    if (result == kDBReadNotHeld) ZTCanvas::NoteUnreadPart(canvas, ZTUnreadPart::kBrushStyles);
    if (result != 1) return true;
    // A nonzero id whose record cannot be read is noted as unread, while id 0 counts as having no
    // styles.
    if (auto styles = ZTBrushStyleManager::ReadRecord(*db, canvas, id))
        canvas->SetParameter(CanvasParam::kBrushStyleManager, styles);
    else if (id != 0) ZTCanvas::NoteUnreadPart(canvas, ZTUnreadPart::kBrushStyles);
    return true;
}

bool ZTVectorLayerUtility::CompleteCanvasLoad(std::shared_ptr<ZTCanvas> canvas, std::shared_ptr<void>) {
    return ClearBrushStyleLists(canvas);
}
void ZTVectorLayerUtility::ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) { ReleaseBrushStyles(canvas); }
void ZTVectorLayerUtility::SuspendCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) { RefreshBrushStyles(canvas); }
void ZTVectorLayerUtility::ResumeCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) { ResetBrushStyles(canvas); }

// Lets the styles' loaded elements go once loading is over, unless something was left unread.
// Unread styles are tested on their own, as the scan of the notes looks only for vector data,
// rulers and layers. The result is true in all cases.
bool ZTVectorLayerUtility::ClearBrushStyleLists(const std::shared_ptr<ZTCanvas>& canvas) {
    auto styles = GetCanvasBrushStyleManager(canvas);
    if (!styles) return true;
    const bool unread = styles->HasUnreadElements();
    if (unread) ZTCanvas::NoteUnreadPart(canvas, ZTUnreadPart::kBrushStyles);
    // What the unread rows name (strokes, rulers, layers not reached) stays listed, and so saved, until the
    // canvas closes.
    const auto& parts = canvas->GetUnreadParts();
    if (unread || std::any_of(parts.begin(), parts.end(), [](const SUnreadLayerPart& p) {
            return p.part == ZTUnreadPart::kVectorData || p.part == ZTUnreadPart::kRulerData ||
                   p.part == ZTUnreadPart::kLayers;
        }))
        return true;
    styles->ReleaseLoadedElements();
    return true;
}

// Marks the manager first and then takes it off the canvas, so later lookups on this canvas find
// no styles.
void ZTVectorLayerUtility::ReleaseBrushStyles(const std::shared_ptr<ZTCanvas>& canvas) {
    if (auto styles = GetCanvasBrushStyleManager(canvas)) {
        styles->MarkGraphDataReleased();
        canvas->RemoveParameter(CanvasParam::kBrushStyleManager);
    }
}

// Unlike ReleaseBrushStyles, this leaves the manager on the canvas.
void ZTVectorLayerUtility::RefreshBrushStyles(const std::shared_ptr<ZTCanvas>& canvas) {
    if (auto styles = GetCanvasBrushStyleManager(canvas)) styles->MarkGraphDataReleased();
}

void ZTVectorLayerUtility::ResetBrushStyles(const std::shared_ptr<ZTCanvas>& canvas) {
    if (auto styles = GetCanvasBrushStyleManager(canvas)) styles->ClearModified();
}

// Codes other than 10 leave the layer's routine as it is, and the result is 0 either way.
int32_t ZTVectorLayerUtility::InstallDrawRoutine(std::shared_ptr<ZTLayer> layer, int32_t code) {
    // Vector layers (draw type 10) are drawn from their objects.
    if (layer && code == kVectorDrawType) SetLayerDrawToRenderOffscreen(layer, &DrawVectorObjectsOnThread, code);
    return 0;
}

} // namespace Zantor

/*
 * Keeps a layer material in the database as one row of flags and links, with the canvas, item bank
 * and time line behind those links in records of their own. Writing fills the row with ids first
 * and saves the linked objects after it. Reading collects the row, follows the ids and sets what
 * it opened as parameters of the material, which is where the getters look. The canvas's load
 * level decides how much a save covers: a canvas opened only in part is written as a link alone.
 */
#include "framework/document/material/ZTLayerMaterialUtility.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/animation/ZTTimeLine.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/material/LayerMaterialCanvas.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/material/MaterialToneParameters.h"
#include "framework/library/material/ZTMaterial.h"

namespace Zantor {

namespace {

// The code a material save that could not be written fails with.
constexpr int16_t kLayerMaterialNotWritten = 101;
// These names are part of the stored format: after a change to one, the cells of existing files
// are no longer found under it.
const ZTString kCanvasColumn("Canvas");
const ZTString kItemBankColumn("ItemBank");
const ZTString kTimeLineColumn("TimeLine");
const ZTString kFitColumn("LayerFit");
const ZTString kRemoveRootColumn("MaterialRemoveRootFolder");
const ZTString kCanvasTable("Canvas");
const ZTString kItemBankTable("CanvasItemBank");

// Made for the material and read from the file; false when the bank read only in part (what it read and the
// links it could not follow are kept).
bool ReadItemBank(const std::shared_ptr<ZTMaterial>& material, ZTDB& db, uint32_t id) {
    auto bank = ZTCanvasItemBank::Create(material, id);
    if (!bank) return true;
    const bool read = bank->Read(db, nullptr);
    material->SetCanvasItemBankParameter(kLayerMaterialItemBank, bank);
    return read;
}

// The time line with its tracks bound to the canvas's layer tree, kept as the material's parameter.
void ReadMaterialTimeLine(const std::shared_ptr<ZTMaterial>& material, ZTDB& db, const std::shared_ptr<ZTCanvas>& canvas,
                          uint32_t id) {
    // ReadParameters comes here even when the canvas could not be opened; the time line is then
    // loaded with no layer tree and a size of 0 x 0.
    auto root = canvas && canvas->GetLayerManager() ? canvas->GetLayerManager()->GetRoot() : nullptr;
    auto size = std::make_shared<ZTTrackBuildContentParameter>(canvas ? canvas->GetWidthInPixels() : 0,
                                                               canvas ? canvas->GetHeightInPixels() : 0,
                                                               canvas ? canvas->GetResolution() : 0.0, nullptr);
    uint32_t nextTimeLine = 0, nextScenario = 0;
    auto timeLine = ZTTimeLine::Load(material, db, id, ZTTimeLine::kLevelWhole, root, size, nextTimeLine, nextScenario);
    if (!timeLine) return;
    material->SetTimeLineParameter(kLayerMaterialTimeLine, timeLine);
    // The links it could not follow are kept for the save; the open tells of the tracks or labels behind them.
    if (timeLine->HasUnreadLinks()) ZTCanvas::NoteUnreadPart(canvas, ZTUnreadPart::kTimeLine);
}

} // namespace

std::shared_ptr<ZTCanvas> GetLayerMaterialCanvas(const std::shared_ptr<ZTMaterial>& material) {
    std::shared_ptr<ZTCanvas> canvas;
    if (material) material->GetCanvasParameter(kLayerMaterialCanvas, canvas);
    return canvas;
}

// Only a full read sets the code, so after a partial read this still gives the one from before, or
// 0 when there was none.
ZTCanvasOpenFailure GetLayerMaterialOpenFailure(const std::shared_ptr<ZTMaterial>& material) {
    int32_t failure = 0;
    if (material) material->GetIntParameter(kLayerMaterialOpenFailure, failure);
    return ZTCanvasOpenFailure(failure);
}

std::shared_ptr<ZTCanvasItemBank> GetLayerMaterialItemBank(const std::shared_ptr<ZTMaterial>& material) {
    std::shared_ptr<ZTCanvasItemBank> bank;
    if (material) material->GetCanvasItemBankParameter(kLayerMaterialItemBank, bank);
    return bank;
}

std::shared_ptr<ZTLayer> GetLayerMaterialTopLayer(const std::shared_ptr<ZTMaterial>& material) {
    auto canvas = GetLayerMaterialCanvas(material);
    return canvas ? FindCanvasTopLayer(canvas) : nullptr;
}

std::shared_ptr<ZTTimeLine> GetLayerMaterialTimeLine(const std::shared_ptr<ZTMaterial>& material) {
    std::shared_ptr<ZTTimeLine> timeLine;
    if (material) material->GetTimeLineParameter(kLayerMaterialTimeLine, timeLine);
    return timeLine;
}

int32_t GetLayerMaterialFit(const std::shared_ptr<ZTMaterial>& material) {
    int32_t fit = 0;
    if (material) material->GetIntParameter(kLayerMaterialFit, fit);
    return fit;
}

// The plain columns need nothing but the material's scheme; the links also need the scheme array,
// as each points at a table that must be declared by then.
void ZTLayerMaterialUtility::DeclareParameters(std::shared_ptr<ZTElementScheme> materialScheme) {
    if (!materialScheme) return;
    materialScheme->AddParameter(kFitColumn, 1, 0, 0, 0);
    materialScheme->AddParameter(kRemoveRootColumn, 1, 0, 0, 0);
    AddToneColumns(materialScheme);
    AddTilingColumns(materialScheme);
    auto schemes = materialScheme->GetArray();
    if (!schemes) return;
    if (!schemes->Find(kCanvasTable)) ZTCanvas::DeclareSchemes(*schemes);
    materialScheme->AddLinkedParameter(kCanvasColumn, schemes->Find(kCanvasTable), 4, 0, 0, 1);
    auto bank = schemes->Find(kItemBankTable);
    if (!bank) bank = ZTCanvasItemBank::DeclareScheme(*schemes);
    materialScheme->AddLinkedParameter(kItemBankColumn, bank, 4, 0, 0, 1);
    materialScheme->AddLinkedParameter(kTimeLineColumn, ZTTimeLine::DeclareTable(schemes), 4, 0, 0, 1);
}

namespace {

// Kept, the file would be registered as whole with a part fewer: the save rolls back and fails.
[[noreturn]] void FailUnwrittenPart(ZTDB& db, int32_t line, const char* reason) {
    // The caller passes its own __LINE__, so the exception names the write that failed. The flag
    // goes first, as nothing after the throw runs here.
    db.SetRollbackOnClose(true);
    throw ZTException(kLayerMaterialNotWritten, __FILE__, line, reason);
}

} // namespace

// The canvas link and the two flags each have three outcomes: a value that is there is stored, a
// parameter that was reset stores 0, and one that is neither set nor reset stays out of this
// write.
void ZTLayerMaterialUtility::WriteParameters(std::shared_ptr<ZTMaterial> material, ZTDB& db, ZTDBTableRow& row,
                                             uint32_t) {
    if (!material) return;
    auto canvas = GetLayerMaterialCanvas(material);
    bool writeCanvas = false;
    std::shared_ptr<ZTCanvasItemBank> bank;
    std::shared_ptr<ZTTimeLine> timeLine;
    if (canvas) {
        if (canvas->GetLayerManager()) {
            row.SetValue(kCanvasColumn, ZTDBVariant(uint32_t(canvas->GetMainId())));
            // Level 3 is a canvas loaded in full. One at a lower level has content that was not
            // read, so saving it could replace stored layers with the little that is in memory;
            // only its id goes out, and the bank and time line columns are not requested.
            if (canvas->GetLoadLevel() == 3) {
                writeCanvas = true;
                bank = GetLayerMaterialItemBank(material);
                if (bank) row.SetValue(kItemBankColumn, ZTDBVariant(uint32_t(bank->GetMainId())));
                timeLine = GetLayerMaterialTimeLine(material);
                if (timeLine) row.SetValue(kTimeLineColumn, ZTDBVariant(uint32_t(timeLine->GetMainId())));
            }
        }
    } else if (material->IsParameterReset(kLayerMaterialCanvas)) {
        row.SetValue(kCanvasColumn, ZTDBVariant(int32_t(0)));
    }
    int32_t fit = 0;
    if (material->GetIntParameter(kLayerMaterialFit, fit)) row.SetValue(kFitColumn, ZTDBVariant(fit));
    else if (material->IsParameterReset(kLayerMaterialFit)) row.SetValue(kFitColumn, ZTDBVariant(int32_t(0)));
    uint32_t removeRoot = 0;
    if (material->GetUIntParameter(kLayerMaterialRemoveRootFolder, removeRoot))
        row.SetValue(kRemoveRootColumn, ZTDBVariant(removeRoot));
    else if (material->IsParameterReset(kLayerMaterialRemoveRootFolder))
        row.SetValue(kRemoveRootColumn, ZTDBVariant(uint32_t(0)));
    row.WriteValues();
    // The tone and tiling writers below use the same row for columns of their own; the requests
    // already written are dropped first.
    row.ClearRequests();
    if (writeCanvas) {
        PrepareCanvasForStore(canvas);
        canvas->Save(db, false, false);
        if (bank && !bank->Write(db, false, nullptr))
            FailUnwrittenPart(db, __LINE__, "a 3D model of the layer material could not be written");
        // Remembering its rows, as the canvas and the bank do: written as a copy, every save added the time
        // line, its tracks and its labels again.
        if (timeLine && !timeLine->WriteRecord(db, false, 0, 0))
            FailUnwrittenPart(db, __LINE__, "a track of the layer material's time line could not be written");
    }
    ZTDBTable unused;
    WriteToneParameters(material, unused, row);
    WriteTilingParameters(material, unused, row);
}

// A partial of 0 reads everything. Any other value opens a new canvas at level 1, leaves the bank
// unread and does not touch a canvas that is already there. Flags, tone and tiling are read either
// way.
void ZTLayerMaterialUtility::ReadParameters(std::shared_ptr<ZTMaterial> material, ZTDB& db, ZTDBTableRow& row,
                                            uint32_t partial) {
    if (!material) return;
    uint32_t canvasId = 0, bankId = 0, timeLineId = 0, removeRoot = 0;
    int32_t fit = 0;
    // GetValue only notes where a value is to go; ReadValues fetches them all at once, and
    // GetReadResult has an answer only after that.
    row.GetValue(kCanvasColumn, &canvasId);
    row.GetValue(kItemBankColumn, &bankId);
    row.GetValue(kTimeLineColumn, &timeLineId);
    row.GetValue(kFitColumn, &fit);
    row.GetValue(kRemoveRootColumn, &removeRoot);
    row.ReadValues();
    // A null column leaves its value at 0.
    if (row.GetReadResult(kCanvasColumn) != 1) canvasId = 0;
    if (row.GetReadResult(kItemBankColumn) != 1) bankId = 0;
    if (row.GetReadResult(kTimeLineColumn) != 1) timeLineId = 0;
    if (row.GetReadResult(kFitColumn) != 1) fit = 0;
    if (row.GetReadResult(kRemoveRootColumn) != 1) removeRoot = 0;
    // canvasId is 0 both for a link that reads as 0 and for a column that gave nothing; this flag
    // keeps them apart, and only the second skips the open.
    const bool canvasDelivered = row.GetReadResult(kCanvasColumn) == 1;
    // A bank link that holds no id leaves the bank unread, its cell kept.
    bool bankRead = row.GetReadResult(kItemBankColumn) != kDBReadNotHeld;
    std::shared_ptr<ZTCanvas> opened;
    ZTCanvasOpenFailure failure = ZTCanvasOpenFailure::kNone;
    if (auto canvas = GetLayerMaterialCanvas(material)) {
        if (partial == 0) {
            if (bankId != 0) bankRead = ReadItemBank(material, db, bankId);
            // The material keeps the same canvas object, loaded in place. The time line comes
            // after it in both branches, because its tracks bind to the canvas's layer tree.
            if (!canvas->Load(db, 3, false)) failure = canvas->GetLoadFailure();
            opened = canvas;
            if (timeLineId != 0) ReadMaterialTimeLine(material, db, canvas, timeLineId);
        }
    } else if (db.HasTable(kCanvasTable) && canvasDelivered) {
        auto schemes = material->GetSchemes();
        auto scheme = schemes ? schemes->Find(kCanvasTable) : nullptr;
        if (partial == 0 && bankId != 0) bankRead = ReadItemBank(material, db, bankId);
        auto read = ZTCanvas::Open(db, material, scheme, canvasId, partial != 0 ? 1 : 3, false, &failure);
        if (read) material->SetCanvasParameter(kLayerMaterialCanvas, read);
        opened = read;
        if (timeLineId != 0) ReadMaterialTimeLine(material, db, read, timeLineId);
    }
    // The open tells of a bank read in part, as of any record left unread.
    if (!bankRead && opened) ZTCanvas::NoteUnreadPart(opened, ZTUnreadPart::kCanvasItems);
    if (partial == 0) material->SetIntParameter(kLayerMaterialOpenFailure, int32_t(failure));
    // Stored even when the column was null, so a later save finds a value and writes 0.
    material->SetIntParameter(kLayerMaterialFit, fit);
    material->SetUIntParameter(kLayerMaterialRemoveRootFolder, removeRoot);
    // The requests still hold addresses of this method's locals, so they go before the tone and
    // tiling readers use the row.
    row.ClearRequests();
    ZTDBTable unused;
    ReadToneParameters(material, unused, row);
    ReadTilingParameters(material, unused, row);
}

// The canvas stays as a parameter, taken down to level 1, so a later ReadParameters finds it and
// loads the same object again; a save in between writes its link only. The bank is dropped whole
// and comes back from its stored id.
void ZTLayerMaterialUtility::ReleaseParameters(std::shared_ptr<ZTMaterial> material) {
    if (!material) return;
    if (auto canvas = GetLayerMaterialCanvas(material)) canvas->Unload(1);
    material->ResetParameter(kLayerMaterialItemBank);
}

// The canvas is duplicated for the destination, so the two materials do not share one. A flag the
// source does not hold is skipped, and the destination keeps its own.
void ZTLayerMaterialUtility::CopyParameters(std::shared_ptr<ZTMaterial> destination, std::shared_ptr<ZTMaterial> source) {
    if (!destination || !source) return;
    if (auto canvas = GetLayerMaterialCanvas(source)) {
        auto copy = ZTCanvas::Duplicate(canvas, destination, true);
        copy->RenderMipmap(false);
        destination->SetCanvasParameter(kLayerMaterialCanvas, copy);
    }
    int32_t fit = 0;
    if (source->GetIntParameter(kLayerMaterialFit, fit)) destination->SetIntParameter(kLayerMaterialFit, fit);
    uint32_t removeRoot = 0;
    if (source->GetUIntParameter(kLayerMaterialRemoveRootFolder, removeRoot))
        destination->SetUIntParameter(kLayerMaterialRemoveRootFolder, removeRoot);
    CopyToneParameters(destination, source);
    CopyTilingParameters(destination, source);
}

// Materials reach the methods above through this registration, so it has to come before the first
// layer material is declared, read or written.
void RegisterLayerMaterialUtility() { AddMaterialParameterListener(std::make_shared<ZTLayerMaterialUtility>()); }

} // namespace Zantor

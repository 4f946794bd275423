/*
 * Stores crop frames for layers and for canvases, and lets plug-ins set the canvas one. A layer's
 * frame is a single big-endian blob made by WriteCropFrameRecord and parsed by
 * ReadCropFrameRecord, while a canvas's frame is spread over named columns, with its visibility as
 * a separate parameter. Both readers first name the columns, then call ReadValues, and only then
 * ask which ones were found. Copying differs as well: layers go on sharing one frame object,
 * canvases get their own. Plug-in calls check the handle and end in SetCanvasCropFrame, which
 * builds the frame and converts it to the canvas's unit.
 */
#include "framework/document/parameters/ZTFrameLineUtility.h"

#include <bit>
#include <iterator>
#include <string_view>

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

namespace {

// Holds the whole frame of a layer as one blob, unlike the canvas, which has a column for each
// value.
const ZTString kLayerColumn("CropFrame");

// The canvas columns in declaring order, with their declared types.
const struct {
    // The name is the key in stored rows, and the writer and reader below spell the same names out
    // again, so a rename has to be made in each place.
    const char* name;
    int32_t type;
} kCanvasColumns[] = {
    {"CropFrameOptionFlag", 1},     {"CropFrameUnitKind", 1},         {"CropFrameWidth", 2},
    {"CropFrameHeight", 2},         {"CropFrameDitch", 2},            {"CropFrameInnerWidth", 2},
    {"CropFrameInnerHeight", 2},    {"CropFrameInnerOffsetX", 2},     {"CropFrameInnerOffsetY", 2},
    {"CropFrameMergeDitch", 2},     {"CropFrameShow", 1},             {"CropFrameCropOffsetX", 1},
    {"CropFrameCropOffsetY", 1},    {"CropFrameSafeMarginLeft", 1},   {"CropFrameSafeMarginTop", 1},
    {"CropFrameSafeMarginRight", 1}, {"CropFrameSafeMarginBottom", 1}, {"CropFrameInnerOffsetBasePosition", 1},
    {"CropFrameDesignationType", 1}};

ZTString C(const char* name) { return ZTString(name); }

// The thirteen lengths in the record's order.
SLength* RecordLengths(SCropFrameSettings& s, SLength** out) {
    // This order is the blob's layout. Each length takes 12 bytes after a 28-byte head, so width
    // starts at byte 28, height at 40, and the bottom safe margin at 172, ending at 184. Moving or
    // inserting an entry would make stored records read into the wrong fields.
    SLength* order[13] = {&s.width,        &s.height,       &s.ditch,          &s.innerWidth,    &s.innerHeight,
                          &s.innerOffsetX, &s.innerOffsetY, &s.cropOffsetX,    &s.cropOffsetY,   &s.safeMarginLeft,
                          &s.safeMarginTop, &s.safeMarginRight, &s.safeMarginBottom};
    // The pointers lead into the caller's settings, so the reader can fill the fields through
    // them. The caller supplies room for 13 and keeps the settings alive while using them.
    for (int32_t i = 0; i < 13; ++i) out[i] = order[i];
    return out[0];
}

// The length columns in writing order (width to merge ditch, then offsets and margins).
struct SLengthColumn {
    const char* name;
    // Null marks the merge ditch, which belongs to the frame and not to the settings; the writer
    // and the reader both branch on it.
    SLength SCropFrameSettings::*field;
};
// ReadCanvasParameters keeps its values in an array indexed like this table, so entry i here and
// values[i] there belong together.
const SLengthColumn kLengthColumns[] = {
    {"CropFrameWidth", &SCropFrameSettings::width},
    {"CropFrameHeight", &SCropFrameSettings::height},
    {"CropFrameDitch", &SCropFrameSettings::ditch},
    {"CropFrameInnerWidth", &SCropFrameSettings::innerWidth},
    {"CropFrameInnerHeight", &SCropFrameSettings::innerHeight},
    {"CropFrameInnerOffsetX", &SCropFrameSettings::innerOffsetX},
    {"CropFrameInnerOffsetY", &SCropFrameSettings::innerOffsetY},
    {"CropFrameMergeDitch", nullptr},
    {"CropFrameCropOffsetX", &SCropFrameSettings::cropOffsetX},
    {"CropFrameCropOffsetY", &SCropFrameSettings::cropOffsetY},
    {"CropFrameSafeMarginLeft", &SCropFrameSettings::safeMarginLeft},
    {"CropFrameSafeMarginTop", &SCropFrameSettings::safeMarginTop},
    {"CropFrameSafeMarginRight", &SCropFrameSettings::safeMarginRight},
    {"CropFrameSafeMarginBottom", &SCropFrameSettings::safeMarginBottom},
};

} // namespace

// ---- layer record -------------------------------------------------------------------------------------------

std::shared_ptr<ZTData> WriteCropFrameRecord(const ZTCropFrame& frame) {
    auto stream = std::make_shared<ZTDataStream>();
    {
        // The inner block ends the writer's life, after its flush, before SwapData takes the bytes
        // out of the stream.
        ZTExportStream out(stream);
        out.WriteInt32BE(frame.GetUnit());
        out.WriteUInt32BE(frame.GetOptionFlags());
        out.WriteInt32BE(frame.GetMergeDitch().unit);
        // The double goes out as its raw 64 bits, high byte first, which ReadDoubleBE turns back
        // without rounding. A value of 1.0 becomes the bytes 3F F0 followed by six zeros.
        out.WriteUInt64BE(std::bit_cast<uint64_t>(frame.GetMergeDitch().value));
        out.WriteInt32BE(frame.GetInnerOffsetBasePosition());
        out.WriteInt32BE(frame.GetDesignationType());
        // A copy, because RecordLengths needs settings it may point into for writing, and the
        // frame is const here.
        SCropFrameSettings s = frame.GetSettings();
        SLength* lengths[13];
        RecordLengths(s, lengths);
        for (SLength* length : lengths) {
            out.WriteInt32BE(length->unit);
            out.WriteUInt64BE(std::bit_cast<uint64_t>(length->value));
        }
        out.Flush();
    }
    auto data = std::make_shared<ZTData>();
    stream->SwapData(*data);
    return data;
}

std::shared_ptr<ZTCropFrame> ReadCropFrameRecord(const ZTData& data) {
    // A cut record would read the next bytes of nothing: refuse it rather than make up a frame.
    if (data.GetSize() < kCropFrameRecordSize)
        throw ZTDBException(3, __FILE__, __LINE__, "the layer's crop frame record is shorter than 184 bytes");
    auto stream = std::make_shared<ZTDataStream>();
    // SwapData exchanges contents and the caller's data is const, so a local object is given up
    // instead.
    ZTData copy(data);
    stream->SwapData(copy);
    ZTImportStream in(stream);
    auto frame = std::make_shared<ZTCropFrame>(int32_t(in.ReadUInt32BE()));
    frame->SetOptionFlags(in.ReadUInt32BE());
    // Read in a statement of its own because the unit stands before the value in the record. C++
    // does not fix the order in which arguments are evaluated, so two reads inside the call below
    // could be swapped.
    const int32_t mergeUnit = int32_t(in.ReadUInt32BE());
    frame->SetMergeDitch(in.ReadDoubleBE(), mergeUnit);
    frame->SetInnerOffsetBasePosition(int32_t(in.ReadUInt32BE()));
    frame->SetDesignationType(int32_t(in.ReadUInt32BE()));
    SCropFrameSettings s;
    SLength* lengths[13];
    RecordLengths(s, lengths);
    for (SLength* length : lengths) {
        // Unit first, then value, as the writer puts them; the fields are filled through the
        // pointers, and SetSettings then hands them over together.
        length->unit = int32_t(in.ReadUInt32BE());
        length->value = in.ReadDoubleBE();
    }
    frame->SetSettings(s);
    return frame;
}

// ---- factory ------------------------------------------------------------------------------------------------

void ZTFrameLineUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (scheme) scheme->AddParameter(kLayerColumn, 4, 0, 0, 0);
}

void ZTFrameLineUtility::DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    for (const auto& column : kCanvasColumns) scheme->AddParameter(C(column.name), column.type, 0, 0, 0);
}

void ZTFrameLineUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row, int32_t,
                                              bool writeAll) {
    if (!writeAll || !layer || !row) return;
    std::shared_ptr<ZTCropFrame> frame;
    // Three cases: a frame is written as a record, a removed one clears the column with null, and
    // a layer with neither leaves the column unset.
    if (layer->GetParameter(LayerParam::kCropFrame, frame) && frame)
        row->SetValue(kLayerColumn, ZTDBVariant(WriteCropFrameRecord(*frame)));
    else if (layer->IsParameterRemoved(LayerParam::kCropFrame))
        row->SetValue(kLayerColumn, ZTDBVariant());
    row->WriteValues();
}

void ZTFrameLineUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                             std::shared_ptr<void>) {
    if (!layer || !row) return;
    ZTData record;
    row->GetValue(kLayerColumn, &record);
    row->ReadValues();
    // ReadCropFrameRecord throws on a short record, and the exception passes through to the caller
    // before SetParameter runs.
    if (row->GetReadResult(kLayerColumn) == 1) layer->SetParameter(LayerParam::kCropFrame, ReadCropFrameRecord(record));
}

// The pointer itself is handed on, so changing the frame in place through one layer changes it for
// the others. To alter a single layer, give it a new frame.
void ZTFrameLineUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    std::shared_ptr<ZTCropFrame> frame;
    // Layers share one frame object.
    if (info->GetSourceLayer()->GetParameter(LayerParam::kCropFrame, frame))
        info->GetNewLayer()->SetParameter(LayerParam::kCropFrame, frame);
    else if (info->GetRemoveAbsent())
        info->GetNewLayer()->RemoveParameter(LayerParam::kCropFrame);
}

void ZTFrameLineUtility::WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB*, ZTDBTableRow* row, int32_t,
                                               std::shared_ptr<void>) {
    if (!canvas || !row) return;
    std::shared_ptr<ZTCropFrame> frame;
    if (canvas->GetParameter(CanvasParam::kCropFrame, frame) && frame) {
        const SCropFrameSettings& s = frame->GetSettings();
        row->SetValue(C("CropFrameOptionFlag"), ZTDBVariant(frame->GetOptionFlags()));
        row->SetValue(C("CropFrameUnitKind"), ZTDBVariant(frame->GetUnit()));
        // Only the values are stored here, without each length's unit. The reader gives them all
        // the unit from CropFrameUnitKind, so a canvas frame's lengths have to be in the frame's
        // own unit.
        for (const SLengthColumn& column : kLengthColumns)
            row->SetValue(C(column.name),
                          ZTDBVariant(column.field ? (s.*column.field).value : frame->GetMergeDitch().value));
        row->SetValue(C("CropFrameInnerOffsetBasePosition"), ZTDBVariant(frame->GetInnerOffsetBasePosition()));
        row->SetValue(C("CropFrameDesignationType"), ZTDBVariant(frame->GetDesignationType()));
    } else if (canvas->IsParameterRemoved(CanvasParam::kCropFrame)) {
        // The visibility column is left out because it belongs to another parameter, which may
        // still be set when the frame is gone; it is handled on its own below.
        for (const auto& column : kCanvasColumns)
            if (std::string_view(column.name) != "CropFrameShow") row->SetValue(C(column.name), ZTDBVariant());
    }
    uint32_t shown = 0;
    if (canvas->GetParameterUInt(CanvasParam::kCropFrameShow, shown))
        row->SetValue(C("CropFrameShow"), ZTDBVariant(shown));
    else if (canvas->IsParameterRemoved(CanvasParam::kCropFrameShow))
        row->SetValue(C("CropFrameShow"), ZTDBVariant());
    row->WriteValues();
}

bool ZTFrameLineUtility::ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB*, ZTDBTableRow* row, int32_t,
                                              std::shared_ptr<void>, std::shared_ptr<void>) {
    if (!canvas || !row) return true;
    uint32_t flags = 0, shown = 0;
    // The base position 4 and designation 1 used here are also the fallbacks further down, applied
    // when their columns were not found.
    int32_t unit = 0, basePosition = 4, designation = 1;
    double values[std::size(kLengthColumns)] = {};
    row->GetValue(C("CropFrameOptionFlag"), &flags);
    row->GetValue(C("CropFrameUnitKind"), &unit);
    for (size_t i = 0; i < std::size(kLengthColumns); ++i) row->GetValue(C(kLengthColumns[i].name), &values[i]);
    row->GetValue(C("CropFrameShow"), &shown);
    row->GetValue(C("CropFrameInnerOffsetBasePosition"), &basePosition);
    row->GetValue(C("CropFrameDesignationType"), &designation);
    row->ReadValues();
    auto got = [&](const char* column) { return row->GetReadResult(C(column)) == 1; };
    // The option flag column decides whether there is a frame at all. Without it the other frame
    // columns are ignored and the canvas gets none, even if a width was stored.
    if (got("CropFrameOptionFlag")) {
        if (!got("CropFrameUnitKind")) unit = 0;
        auto frame = std::make_shared<ZTCropFrame>(unit);
        frame->SetOptionFlags(flags);
        // Starts from the new frame's own settings, so a field that has no column keeps the value
        // the frame was made with.
        SCropFrameSettings s = frame->GetSettings();
        for (size_t i = 0; i < std::size(kLengthColumns); ++i) {
            // A column that was not found counts as zero, in the frame's unit. With unit 1 and a
            // stored width of 210 but no height, the frame gets {210, 1} and {0, 1}.
            const double value = got(kLengthColumns[i].name) ? values[i] : 0.0;
            if (kLengthColumns[i].field) s.*kLengthColumns[i].field = SLength{value, unit};
            else frame->SetMergeDitch(value, unit);
        }
        frame->SetSettings(s);
        frame->SetInnerOffsetBasePosition(got("CropFrameInnerOffsetBasePosition") ? basePosition : 4);
        frame->SetDesignationType(got("CropFrameDesignationType") ? designation : 1);
        canvas->SetParameter(CanvasParam::kCropFrame, frame);
    }
    // Independent of the frame: a row may carry visibility alone, and an absent column leaves the
    // canvas's parameter as it is.
    if (got("CropFrameShow")) canvas->SetParameterUInt(CanvasParam::kCropFrameShow, shown);
    // The answer is true on each path, also when the canvas or row is null or no frame was found.
    return true;
}

void ZTFrameLineUtility::CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                                              bool removeAbsent) {
    if (!destination || !source) return;
    std::shared_ptr<ZTCropFrame> frame;
    if (source->GetParameter(CanvasParam::kCropFrame, frame) && frame) {
        // The destination gets a frame of its own, so that ConvertUnit or a setter used on one
        // canvas's frame does not reach the other.
        auto copy = std::make_shared<ZTCropFrame>(frame->GetUnit());
        copy->CopyFrom(*frame);
        destination->SetParameter(CanvasParam::kCropFrame, copy);
    } else if (removeAbsent) {
        // Without removeAbsent a destination keeps its own frame when the source has none. The
        // same rule is applied separately to visibility below.
        destination->RemoveParameter(CanvasParam::kCropFrame);
    }
    uint32_t shown = 0;
    if (source->GetParameterUInt(CanvasParam::kCropFrameShow, shown))
        destination->SetParameterUInt(CanvasParam::kCropFrameShow, shown);
    else if (removeAbsent)
        destination->RemoveParameter(CanvasParam::kCropFrameShow);
}

void RegisterFrameLineUtility() { ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTFrameLineUtility>()); }

// ---- canvas access ------------------------------------------------------------------------------------------

std::shared_ptr<ZTCropFrame> GetCanvasCropFrame(const std::shared_ptr<ZTCanvas>& canvas) {
    std::shared_ptr<ZTCropFrame> frame;
    if (canvas) canvas->GetParameter(CanvasParam::kCropFrame, frame);
    return frame;
}

// Returns the stored number as it is, and SetCropFrameShowEntry does not reduce its input to 0 or
// 1, so test the result against zero and not for equality with 1.
uint32_t IsCanvasCropFrameShown(const std::shared_ptr<ZTCanvas>& canvas) {
    uint32_t shown = 0;
    if (canvas) canvas->GetParameterUInt(CanvasParam::kCropFrameShow, shown);
    return shown;
}

std::shared_ptr<ZTCropFrame> CreateCanvasCropFrame(const std::shared_ptr<ZTCanvas>& canvas,
                                                   const SCropFrameSettings& settings, uint32_t flags) {
    // The frame takes its unit from the width alone, so the caller gives the other lengths in that
    // unit too.
    auto frame = std::make_shared<ZTCropFrame>(settings.width.unit);
    frame->SetOptionFlags(flags);
    frame->SetSettings(settings);
    if (canvas) {
        canvas->SetParameter(CanvasParam::kCropFrame, frame);
        canvas->SetParameterUInt(CanvasParam::kCropFrameShow, 1);
    }
    // The object just stored in the canvas, which lets SetCanvasCropFrame go on adjusting it. With
    // a null canvas the frame is still made and belongs to the caller alone.
    return frame;
}

void SetCanvasCropFrameCopy(const std::shared_ptr<ZTCanvas>& canvas, const ZTCropFrame& frame) {
    if (!canvas) return;
    // Copied so that the canvas does not depend on the caller's frame, which may change or go away
    // afterwards.
    auto copy = std::make_shared<ZTCropFrame>(frame.GetUnit());
    copy->CopyFrom(frame);
    canvas->SetParameter(CanvasParam::kCropFrame, copy);
    canvas->SetParameterUInt(CanvasParam::kCropFrameShow, 1);
}

void SetCanvasCropFrame(const std::shared_ptr<ZTCanvas>& canvas, uint32_t spreadFlag, int32_t unit, double width,
                        double height, double bleed, double innerWidth, double innerHeight, double innerOffsetX,
                        double innerOffsetY, int32_t finishedSize, int32_t merge, double mergeBleed) {
    if (!canvas) return;
    // Units outside 0 to 8 fall back to 0 with the numbers unchanged: a width of 100 in unit 9 is
    // taken as 100 in unit 0.
    const int32_t kind = unit >= 0 && unit <= 8 ? unit : 0;
    SCropFrameSettings s;
    SLength* all[13];
    RecordLengths(s, all);
    // Gives each length the same unit before the values go in. The crop offsets and safe margins
    // have no argument here and stay zero.
    for (SLength* length : all) *length = SLength{0.0, kind};
    s.width.value = width;
    s.height.value = height;
    s.ditch.value = bleed;
    s.innerWidth.value = innerWidth;
    s.innerHeight.value = innerHeight;
    s.innerOffsetX.value = innerOffsetX;
    s.innerOffsetY.value = innerOffsetY;
    // Exactly one of the two bits is set, 4 for a nonzero finishedSize and 2 for zero.
    uint32_t flags = finishedSize ? 4u : 2u;
    if (spreadFlag) flags |= ZTCropFrame::kSpread;
    // The merge flag needs the spread flag as well, while the merge length below depends on merge
    // alone. With spreadFlag 0, merge 1 and finishedSize 0, the flags stay 2 and the length is
    // still stored.
    if (spreadFlag && merge) flags |= ZTCropFrame::kMergeDitch;
    auto frame = CreateCanvasCropFrame(canvas, s, flags);
    if (merge) frame->SetMergeDitch(mergeBleed, kind);
    // Comes last, once the lengths and the merge ditch are all in the given unit. The canvas's
    // resolution is passed along for the conversion, which is skipped when the units already
    // agree.
    if (canvas->GetWidth().unit != kind) frame->ConvertUnit(canvas->GetWidth().unit, canvas->GetResolution());
}

// ---- plug-in entries: no throw crosses into a plug-in ----

namespace {

// The handle is tested for null and then for being live before GetCanvas is called on it, so a
// stale handle from a plug-in gives an empty canvas.
std::shared_ptr<ZTCanvas> CanvasOfLive(ZTWrapCanvas* handle) {
    return handle && ZTPlugInHandle::IsLive(handle) ? handle->GetCanvas() : nullptr;
}

void SetCropFrameEntry(ZTWrapCanvas* handle, int32_t unit, double width, double height, double bleed,
                       double innerWidth, double innerHeight, double innerOffsetX, double innerOffsetY,
                       int32_t finishedSize, int32_t merge, double mergeBleed) {
    PlugInEntry::Guarded([&] {
        auto canvas = CanvasOfLive(handle);
        if (!canvas) return;
        // What GetModifiedFlag returns serves as the spread flag: nonzero adds kSpread and lets
        // merge add kMergeDitch.
        SetCanvasCropFrame(canvas, handle->GetModifiedFlag(), unit, width, height, bleed, innerWidth, innerHeight,
                           innerOffsetX, innerOffsetY, finishedSize, merge, mergeBleed);
    });
}

// Changes visibility only, and neither needs nor creates a frame. Hiding stores 0 and does not
// remove the parameter, so a later save writes 0 to the column rather than null.
void SetCropFrameShowEntry(ZTWrapCanvas* handle, int32_t shown) {
    PlugInEntry::Guarded([&] {
        if (auto canvas = CanvasOfLive(handle)) canvas->SetParameterUInt(CanvasParam::kCropFrameShow, uint32_t(shown));
    });
}

} // namespace

// The two entries are local to this source file, so a plug-in gets at them through these table
// slots.
void ZTFrameLineUtility::RegisterCanvasOperations(SCanvasOperationTable* table) {
    if (!table) return;
    table->SetCropFrame = &SetCropFrameEntry;
    table->SetCropFrameShow = &SetCropFrameShowEntry;
}

} // namespace Zantor

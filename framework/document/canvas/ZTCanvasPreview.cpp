/*
 * Turns a canvas's preview image into PNG bytes for its row in the project database, and reads
 * that row back as a size or a decoded image. On a save, WriteFromCanvas has EncodeCanvasPreview
 * copy the image and compress it, then WriteRecord updates, adds or deletes the row. The canvas
 * carries the last encoding together with its source pixels, so an unchanged image skips
 * compression. Reading goes through ReadRecord, and FindRow serves both directions by looking up
 * canvas id and image type.
 */
#include "framework/document/canvas/ZTCanvasPreview.h"

#include <cstring>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTPng.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
// These names are stored in project files and are used alike for declaring, writing and reading,
// so changing one would cut the code off from rows already saved.
const ZTString kTable("CanvasPreview");
const ZTString kMainId("MainId");
const ZTString kCanvasId("CanvasId");
const ZTString kImageType("ImageType");
const ZTString kImageWidth("ImageWidth");
const ZTString kImageHeight("ImageHeight");
const ZTString kImageData("ImageData");
} // namespace

namespace {

// Each block of the image in order: whether it holds data and its bytes (null when absent).
template <class Visit>
bool VisitBlocks(ZTVOffscreen& image, Visit visit) {
    const size_t size = size_t(ZTVBlockDataLayout::BlockBytes(image.GetLayout()));
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
        ZTVOffscreenBlock::Hold held;
        // A block that is not allocated reaches the visitor as null, so visitors must test the
        // pointer before using size.
        const uint8_t* data = image.IsBlockAllocated(i) ? image.GetBlockData(i, false, nullptr, held) : nullptr;
        const bool go = visit(data, size);
        // The release comes before the early return, so a visitor that stops the walk still leaves
        // no block held.
        if (data) image.ReleaseBlockData(i, false, held);
        if (!go) return false;
    }
    return true;
}

// Absent blocks add no bytes to a comparison, so two images with the same blocks absent can differ
// in this colour alone.
bool SameInitColor(const ZTVInitColorData& a, const ZTVInitColorData& b) {
    return a.DoInitialize == b.DoInitialize && a.AlphaValue == b.AlphaValue && a.ImageValues == b.ImageValues;
}

} // namespace

// Packs the present blocks without gaps. With blocks present, absent, present, the flags are 1, 0,
// 1 and the third block's bytes start at offset size, not 2 * size.
std::shared_ptr<ZTEncodedPreview> ZTEncodedPreview::Of(ZTVOffscreen& image, const ZTData& bytes) {
    auto kept = std::make_shared<ZTEncodedPreview>();
    kept->width = image.GetWidth();
    kept->height = image.GetHeight();
    kept->keepsAlpha = image.KeepsAlpha();
    kept->layout = image.GetLayout();
    kept->initColor = image.GetInitColor();
    kept->bytes = bytes;
    VisitBlocks(image, [&](const uint8_t* data, size_t size) {
        kept->present.push_back(data ? 1 : 0);
        if (data) kept->pixels.insert(kept->pixels.end(), data, data + size);
        return true;
    });
    return kept;
}

bool ZTEncodedPreview::HoldsPixelsOf(ZTVOffscreen& image) const {
    // Settles the cheap differences before any pixel is touched. The equal block count also keeps
    // present[block++] below within range.
    if (image.GetWidth() != width || image.GetHeight() != height || image.KeepsAlpha() != keepsAlpha ||
        !(image.GetLayout() == layout) ||
        !SameInitColor(image.GetInitColor(), initColor) || size_t(image.GetBlockCount()) != present.size())
        return false;
    size_t block = 0, offset = 0;
    return VisitBlocks(image, [&](const uint8_t* data, size_t size) {
        const bool had = present[block++] != 0;
        // A block present on one side only counts as a difference, even if its pixels would look
        // the same.
        if (had != (data != nullptr)) return false;
        if (!data) return true;
        if (offset + size > pixels.size() || std::memcmp(pixels.data() + offset, data, size) != 0) return false;
        // Only present blocks advance the offset, mirroring how Of packed them; an absent block
        // has already returned above.
        offset += size;
        return true;
    });
}

ZTCanvasPreview::~ZTCanvasPreview() = default;

std::shared_ptr<ZTElementScheme> ZTCanvasPreview::DeclareTable(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.FindOrAdd(kTable, 0);
    // The scheme may already be there from an earlier call; the test keeps its columns from being
    // added twice.
    if (scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(2);
        scheme->AddParameter(kImageType, 1, 0, 0, 0);
        scheme->AddParameter(kImageWidth, 1, 0, 0, 0);
        scheme->AddParameter(kImageHeight, 1, 0, 0, 0);
        scheme->AddParameter(kImageData, 4, 0, 0, 0);
    }
    return scheme;
}

// Without a canvas, or with one whose scheme belongs to no array, the element is built with a null
// scheme.
std::shared_ptr<ZTCanvasPreview> ZTCanvasPreview::Create(const std::shared_ptr<ZTCanvas>& canvas) {
    auto scheme = canvas && canvas->GetScheme() && canvas->GetScheme()->GetArray()
                      ? canvas->GetScheme()->GetArray()->Find(kTable)
                      : nullptr;
    std::shared_ptr<ZTCanvasPreview> preview(new ZTCanvasPreview(ZTElementConstruction{scheme, canvas, 1}));
    // GetSelf locks this weak pointer, so it has to be set once the shared pointer exists.
    preview->m_self = preview;
    return preview;
}

bool ZTCanvasPreview::EncodeCanvasPreview(const std::shared_ptr<ZTCanvas>& canvas, int32_t& width, int32_t& height,
                                          ZTData& data) {
    try {
        auto image = ZTVOffscreen::Create();
        if (!image || !canvas || !canvas->CopyPreviewImage(*image)) return false;
        if (image->GetWidth() <= 0 || image->GetHeight() <= 0) return false;
        // A reference to the canvas's own slot, so the assignment after encoding replaces what the
        // next save compares with.
        std::shared_ptr<ZTEncodedPreview>& kept = canvas->GetEncodedPreview();
        if (kept && kept->HoldsPixelsOf(*image)) {
            data = kept->bytes;
            width = image->GetWidth();
            height = image->GetHeight();
            return true;
        }
        auto parameter = std::make_shared<ZTPngParameter>();
        parameter->SetFilterType(0);
        parameter->SetCompressionLevel(1);
        auto memory = std::make_shared<ZTDataStream>();
        bool written = false;
        {
            // The stream is flushed and destroyed in this inner scope before the bytes are taken
            // out of memory.
            ZTExportStream stream(memory);
            written = WriteImageStreamWithParameter(stream, 0, ZTString("png"), image, 33, 1, 8, 72.0, true, false,
                                                    parameter, nullptr, nullptr);
            stream.Flush();
        }
        if (!written) return false;
        ZTData bytes;
        memory->SwapData(bytes);
        data = bytes;
        width = image->GetWidth();
        height = image->GetHeight();
        // Replaced only after a successful write. A failed one leaves the older entry, which still
        // matches its own pixels.
        kept = ZTEncodedPreview::Of(*image, bytes);
        return true;
    } catch (...) {
        // The save goes on without a picture.
        return false;
    }
}

// Empty data passed on after a failed encoding makes WriteRecord delete the row, whereas a canvas
// without a layer manager leaves the row untouched.
void ZTCanvasPreview::WriteFromCanvas(ZTDB& db, const std::shared_ptr<ZTCanvas>& canvas) {
    // Opened without its layer tree the canvas has drawn no picture: the stored one still shows it.
    if (canvas && !canvas->GetLayerManager()) return;
    int32_t width = 0, height = 0;
    ZTData data;
    if (!canvas || !EncodeCanvasPreview(canvas, width, height, data)) {
        // An exception while the pixels are being kept comes after the outputs were filled, so
        // they are reset here.
        data = ZTData();
        width = height = 0;
    }
    WriteRecord(db, canvas, kImagePng, width, height, data);
}

bool ZTCanvasPreview::FindRow(ZTDBTable& table, uint32_t canvasId, uint32_t kind, int64_t& rowId) {
    // Conditions stay with the table: old ones would narrow this search, and those set here would
    // narrow the caller's next one.
    table.ClearConditions();
    table.SetCondition(ZTDBConditional(kCanvasId, 0, ZTDBVariant(canvasId)));
    table.AddCondition(ZTDBConditional(kImageType, 0, ZTDBVariant(kind)));
    ZTDBTableRow row;
    const bool found = table.FindFirstRow(row);
    table.ClearConditions();
    // Written on a hit only; otherwise the caller's value stays, which is -1 in both callers here.
    if (found) rowId = row.GetRowId();
    return found;
}

void ZTCanvasPreview::WriteRecord(ZTDB& db, const std::shared_ptr<ZTCanvas>& canvas, uint32_t kind, int32_t width,
                                  int32_t height, const ZTData& data) {
    ZTDBTable table;
    db.OpenTable(table, kTable);
    // Ids above 2147483647 turn negative as int32_t and are refused, as is 0. CanvasId is stored
    // signed but searched unsigned, and within this range both give the same number.
    if (!canvas || canvas->GetMainId() == 0 || int32_t(canvas->GetMainId()) <= 0) return;
    int64_t rowId = -1;
    const bool found = FindRow(table, canvas->GetMainId(), kind, rowId);
    if (data.GetSize() == 0) {
        // An earlier picture would show a state the canvas no longer has.
        if (found) table.DeleteRowById(rowId);
        return;
    }
    auto preview = Create(canvas);
    ZTDBTableRow row;
    bool added = false;
    if (found) {
        table.AttachRow(row, rowId);
    } else {
        table.AddRow(row);
        added = true;
        // Set for a new row only; an updated row keeps the MainId it was added with.
        row.SetValue(kMainId, ZTDBVariant(preview->GetMainId()));
        row.SetValue(kCanvasId, ZTDBVariant(int32_t(canvas->GetMainId())));
    }
    row.SetValue(kImageType, ZTDBVariant(kind));
    row.SetValue(kImageWidth, ZTDBVariant(width));
    row.SetValue(kImageHeight, ZTDBVariant(height));
    row.SetValue(kImageData, ZTDBVariant(data));
    preview->WriteUnknownParameters(db, table, row, added);
}

bool ZTCanvasPreview::ReadRecord(ZTDB& db, uint32_t canvasId, int32_t& width, int32_t& height, ZTData& data) {
    // A project without the table counts as having no picture.
    if (!db.HasTable(kTable)) return false;
    ZTDBTable table;
    db.OpenTable(table, kTable);
    int64_t rowId = -1;
    if (!FindRow(table, canvasId, kImagePng, rowId)) return false;
    ZTDBTableRow row;
    table.AttachRow(row, rowId);
    uint32_t kind = 0;
    int32_t w = 0, h = 0;
    ZTData bytes;
    // Each call names a destination, and ReadValues then fills them, so the results can be checked
    // only after it.
    row.GetValue(kImageType, &kind);
    row.GetValue(kImageWidth, &w);
    row.GetValue(kImageHeight, &h);
    row.GetValue(kImageData, &bytes);
    row.ReadValues();
    for (const ZTString* column : {&kImageType, &kImageWidth, &kImageHeight, &kImageData})
        if (row.GetReadResult(*column) != 1) return false;
    // The outputs are assigned after every column has passed, so a failed read leaves the caller's
    // values alone.
    width = w;
    height = h;
    data = bytes;
    return true;
}

// Reports the stored columns without decoding, though the PNG bytes are still fetched and dropped.
bool ZTCanvasPreview::ReadImageSize(ZTDB& db, uint32_t canvasId, int32_t& width, int32_t& height) {
    ZTData ignored;
    return ReadRecord(db, canvasId, width, height, ignored);
}

// Null when there is no complete row, its data is empty, or decoding yields no image.
std::shared_ptr<ZTVOffscreen> ZTCanvasPreview::ReadImage(ZTDB& db, uint32_t canvasId,
                                                         const std::shared_ptr<ZTProgress>&) {
    int32_t width = 0, height = 0;
    ZTData data;
    if (!ReadRecord(db, canvasId, width, height, data) || data.GetSize() == 0) return nullptr;
    auto image = DecodePngImage(data.GetBytes(), size_t(data.GetSize()));
    // 33 is the value the encoder passes when writing; a picture decoded to another channel order
    // is treated as none.
    if (image && image->GetChannelOrder() != 33) return nullptr;
    return image;
}

} // namespace Zantor

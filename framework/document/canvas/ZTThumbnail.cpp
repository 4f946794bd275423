/*
 * Moves a layer's thumbnail settings between memory and their "LayerThumbnail" row, and decides
 * when the thumbnail pictures are out of date. DeclareTable must have put the columns in the
 * scheme array before SchemeOf can find the table; WriteRecord and ReadRecord then address the
 * same columns by name. A setter that detects a change which affects the pictures advances all
 * fourteen refresh counters, so whoever draws can compare them with the values last drawn. The
 * source to draw from is either a mipmap or an offscreen, and setting one drops the other. The
 * setters and WriteRecord run under m_lock.
 */
#include "framework/document/canvas/ZTThumbnail.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
const ZTString kTable("LayerThumbnail");
const ZTString kOffscreen("Offscreen");
const ZTString kImageColumn("ThumbnailOffscreen");

// Size names in counter order; variant 1 columns end in "1".
const char* const kSizes[7] = {"Smaller", "Small", "Middle", "Large", "Larger", "Middle2x", "Larger2x"};
// Lock types of the variant-0 counters.
const int32_t kCounterLocks[7] = {0, 1, 1, 1, 0, 0, 0};

// A refresh counter only has to differ from the one last drawn: a stored counter at the top of the range
// starts again at 1 rather than overflowing.
int32_t NextCounter(int32_t counter) { return counter == INT32_MAX ? 1 : counter + 1; }

// Cells 0 to 6 are the first variant and 7 to 13 the second. Cell 9 gives 9 % 7 = 2, "Middle", and
// the suffix, so its column is ThumbnailMiddleNeedRefresh1. Saved rows are looked up by this text,
// so a changed spelling would no longer match their columns.
ZTString CounterColumn(int32_t cell) {
    std::string name = std::string("Thumbnail") + kSizes[cell % 7] + "NeedRefresh" + (cell >= 7 ? "1" : "");
    return ZTString(name.c_str());
}

// The columns after the counters and before the image link, with their lock types.
const struct {
    // The order of the entries matters as well as their names. WriteRecord takes entries 4 to 10
    // by index, ReadRecord takes 5 to 10 and 14 to 19, so a column inserted before any of these
    // shifts the loops onto the wrong names.
    const char* name;
    int32_t lock;
} kColumns[] = {{"ThumbnailDrewMode", 1},
                {"ThumbnailFixMode", 1},
                {"ThumbnailCanvasWidth", 1},
                {"ThumbnailCanvasHeight", 1},
                {"ThumbnailUseDrawColor", 1},
                {"ThumbnailMainColorRed", 1},
                {"ThumbnailMainColorGreen", 1},
                {"ThumbnailMainColorBlue", 1},
                {"ThumbnailSubColorRed", 1},
                {"ThumbnailSubColorGreen", 1},
                {"ThumbnailSubColorBlue", 1},
                {"ThumbnailColorTypeIndex", 0},
                {"ThumbnailColorTypeBlack", 0},
                {"ThumbnailColorTypeWhite", 0},
                {"ThumbnailPrewviewColorTypeIndex", 0},
                {"ThumbnailPrewviewColorTypeBlack", 0},
                {"ThumbnailPrewviewColorTypeWhite", 0},
                {"ThumbnailPrewviewColorTypeOpacity", 0},
                {"ThumbnailPrewviewColorTypeImage", 0},
                {"ThumbnailPrewviewColorTypeAlpha", 0},
                {"ThumbnailPrewviewColorTypeMask", 0},
                {"ThumbnailPrewviewMaskBinarize", 0},
                {"ThumbnailPrewviewMaskThreshold", 0},
                {"ThumbnailDrewUseCanvasAspect0", 0},
                {"ThumbnailDrewUseCanvasAspect1", 0}};

ZTString Col(const char* name) { return ZTString(name); }

// Gives null when the owner, its scheme, the scheme's array or the table itself is absent.
// ReadRecord treats that null as a failed read, while Create passes it on to the element.
std::shared_ptr<ZTElementScheme> SchemeOf(const std::shared_ptr<ZTElement>& owner) {
    auto scheme = owner ? owner->GetScheme() : nullptr;
    auto array = scheme ? scheme->GetArray() : nullptr;
    return array ? array->Find(kTable) : nullptr;
}
} // namespace

ZTThumbnail::~ZTThumbnail() = default;

// The 0 is the main id, the field that ReadRecord fills with the id of the row it found.
std::shared_ptr<ZTThumbnail> ZTThumbnail::Create(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTThumbnail> thumbnail(new ZTThumbnail(ZTElementConstruction{SchemeOf(layer), layer, 0}));
    // m_self is weak, so GetSelf can hand out a shared owner without the thumbnail keeping itself
    // alive.
    thumbnail->m_self = thumbnail;
    thumbnail->m_layer = layer;
    return thumbnail;
}

// Can be called repeatedly on the same array: existing tables are found and reused. The offscreen
// scheme has to exist first because the image column links to it.
std::shared_ptr<ZTElementScheme> ZTThumbnail::DeclareTable(ZTElementSchemeArray& schemes) {
    auto offscreen = schemes.Find(kOffscreen);
    if (!offscreen) offscreen = ZTVOffscreen::DeclareSchemes(schemes);
    auto scheme = schemes.FindOrAdd(kTable, 0);
    // A table that already has columns is taken as complete, so a second call doesn't add them
    // again.
    if (!scheme->GetParameters().empty()) return scheme;
    scheme->SetOwnerKeys(7);
    // Only the first variant takes its lock types from kCounterLocks. The test also keeps the
    // index inside that array's seven entries, since cell runs to 13.
    for (int32_t cell = 0; cell < kCellCount; ++cell)
        scheme->AddParameter(CounterColumn(cell), 1, 0, cell < 7 ? kCounterLocks[cell] : 0, 0);
    for (const auto& c : kColumns) scheme->AddParameter(Col(c.name), 1, 0, c.lock, 0);
    scheme->AddLinkedParameter(kImageColumn, offscreen, 4, 1, 0);
    return scheme;
}

// The lock is held for the whole write, so a setter on another thread can't mix old and new values
// in one row. If GetRow yields no row, nothing is written and the dirty state stays as it was.
void ZTThumbnail::WriteRecord(ZTDB& db, bool keep) {
    ZTAutoCriticalSection hold(m_lock);
    ZTDBTable table;
    db.OpenTable(table, kTable);
    ZTDBTableRow row;
    bool added = false;
    if (!GetRow(table, keep, row, added)) return;
    for (int32_t cell = 0; cell < kCellCount; ++cell) row.SetValue(CounterColumn(cell), ZTDBVariant(m_counters[cell]));
    // Must stay in the order of kColumns entries 4 to 10: element 0 goes to ThumbnailUseDrawColor,
    // element 1 to ThumbnailMainColorRed and element 6 to ThumbnailSubColorBlue.
    const uint32_t unsignedValues[] = {m_useDrawColor,     m_main.GetRed(), m_main.GetGreen(), m_main.GetBlue(),
                                       m_sub.GetRed(),     m_sub.GetGreen(), m_sub.GetBlue()};
    row.SetValue(Col("ThumbnailDrewMode"), ZTDBVariant(m_drewMode));
    row.SetValue(Col("ThumbnailFixMode"), ZTDBVariant(m_fixMode));
    row.SetValue(Col("ThumbnailCanvasWidth"), ZTDBVariant(m_canvasWidth));
    row.SetValue(Col("ThumbnailCanvasHeight"), ZTDBVariant(m_canvasHeight));
    for (int32_t i = 0; i < 7; ++i) row.SetValue(Col(kColumns[4 + i].name), ZTDBVariant(unsignedValues[i]));
    // An id of 0 stands for no image, and ReadRecord then skips loading one.
    row.SetValue(kImageColumn, ZTDBVariant(m_image ? m_image->GetMainId() : 0u));
    row.SetValue(Col("ThumbnailColorTypeIndex"), ZTDBVariant(m_colorType.index));
    row.SetValue(Col("ThumbnailColorTypeBlack"), ZTDBVariant(m_colorType.black));
    row.SetValue(Col("ThumbnailColorTypeWhite"), ZTDBVariant(m_colorType.white));
    row.SetValue(Col("ThumbnailPrewviewColorTypeIndex"), ZTDBVariant(m_preview.render.index));
    row.SetValue(Col("ThumbnailPrewviewColorTypeBlack"), ZTDBVariant(m_preview.render.black));
    row.SetValue(Col("ThumbnailPrewviewColorTypeWhite"), ZTDBVariant(m_preview.render.white));
    row.SetValue(Col("ThumbnailPrewviewColorTypeOpacity"), ZTDBVariant(m_preview.render.applyOpacity));
    row.SetValue(Col("ThumbnailPrewviewColorTypeImage"), ZTDBVariant(m_preview.render.imageThreshold));
    row.SetValue(Col("ThumbnailPrewviewColorTypeAlpha"), ZTDBVariant(m_preview.render.alphaThreshold));
    row.SetValue(Col("ThumbnailPrewviewMaskBinarize"), ZTDBVariant(m_preview.mask.binarize));
    row.SetValue(Col("ThumbnailPrewviewMaskThreshold"), ZTDBVariant(m_preview.mask.threshold));
    row.SetValue(Col("ThumbnailDrewUseCanvasAspect0"), ZTDBVariant(m_drewAspect[0]));
    row.SetValue(Col("ThumbnailDrewUseCanvasAspect1"), ZTDBVariant(m_drewAspect[1]));
    WriteUnknownParameters(db, table, row, added);
    // The row holds only the image's id, so the image has to be saved as an element of its own,
    // with the same keep setting.
    if (m_image) m_image->SaveElement(db, keep);
    ResetDirty(keep);
}

// Returns null when the scheme, the table or the row is missing. Otherwise the values go into
// locals first, because what is finally stored depends on which columns the row really delivered.
// No lock is needed, as nobody else holds the new object yet.
std::shared_ptr<ZTThumbnail> ZTThumbnail::ReadRecord(ZTDB& db, const std::shared_ptr<ZTLayer>& layer, uint32_t mainId) {
    auto scheme = SchemeOf(layer);
    ZTDBTable table;
    ZTDBTableRow row;
    if (!scheme || !db.OpenExistingTable(table, kTable) || !FindElementRow(table, row, scheme, mainId, layer))
        return nullptr;
    std::shared_ptr<ZTThumbnail> t(new ZTThumbnail(ZTElementConstruction{scheme, layer, mainId}));
    t->m_self = t;
    t->m_layer = layer;
    int32_t counters[kCellCount] = {};
    int32_t drewMode = 0, fixMode = 0, width = 0, height = 0;
    uint32_t aspect[2] = {1, 1}, useDraw = 0, colours[6] = {}, imageId = 0;
    SLayerColorType type;
    SPreviewColorRecord preview;
    for (int32_t cell = 0; cell < kCellCount; ++cell) row.GetValue(CounterColumn(cell), &counters[cell]);
    row.GetValue(Col("ThumbnailDrewMode"), &drewMode);
    row.GetValue(Col("ThumbnailFixMode"), &fixMode);
    row.GetValue(Col("ThumbnailCanvasWidth"), &width);
    row.GetValue(Col("ThumbnailCanvasHeight"), &height);
    row.GetValue(Col("ThumbnailUseDrawColor"), &useDraw);
    for (int32_t i = 0; i < 6; ++i) row.GetValue(Col(kColumns[5 + i].name), &colours[i]);
    row.GetValue(kImageColumn, &imageId);
    row.GetValue(Col("ThumbnailColorTypeIndex"), &type.index);
    row.GetValue(Col("ThumbnailColorTypeBlack"), &type.black);
    row.GetValue(Col("ThumbnailColorTypeWhite"), &type.white);
    row.GetValue(Col("ThumbnailPrewviewColorTypeIndex"), &preview.render.index);
    row.GetValue(Col("ThumbnailPrewviewColorTypeBlack"), &preview.render.black);
    row.GetValue(Col("ThumbnailPrewviewColorTypeWhite"), &preview.render.white);
    row.GetValue(Col("ThumbnailPrewviewColorTypeOpacity"), &preview.render.applyOpacity);
    row.GetValue(Col("ThumbnailPrewviewColorTypeImage"), &preview.render.imageThreshold);
    row.GetValue(Col("ThumbnailPrewviewColorTypeAlpha"), &preview.render.alphaThreshold);
    row.GetValue(Col("ThumbnailPrewviewMaskBinarize"), &preview.mask.binarize);
    row.GetValue(Col("ThumbnailPrewviewMaskThreshold"), &preview.mask.threshold);
    row.GetValue(Col("ThumbnailDrewUseCanvasAspect0"), &aspect[0]);
    row.GetValue(Col("ThumbnailDrewUseCanvasAspect1"), &aspect[1]);
    t->ReadUnknownParameters(db, table, row, false);
    // Tells a value that was really read from one that a row lacks, which a zero in the local
    // could not show. It is asked after the GetValue calls above.
    auto delivered = [&](const ZTString& column) { return row.GetReadResult(column) == 1; };
    // Older rows lack some counters.
    bool allVariant1 = true;
    // Looks at cells 7 to 11, the five plain sizes of the second variant. The 2x sizes are left
    // out here and handled one by one below.
    for (int32_t i = 7; i < 12; ++i) allVariant1 = allVariant1 && delivered(CounterColumn(i));
    if (allVariant1) {
        // With the second variant present, only Smaller and Larger of the first are filled in if
        // absent; cells 1 to 3 keep what was read.
        if (!delivered(CounterColumn(0))) counters[0] = 1;
        if (!delivered(CounterColumn(4))) counters[4] = 1;
    } else {
        // If even one of the five is missing, the first variant is moved on so that its pictures
        // count as stale, and all five of the second start at 1. A stored 5 becomes 6, which no
        // longer matches a picture drawn at 5.
        for (int32_t i = 0; i < 5; ++i) counters[i] = NextCounter(counters[i]), counters[7 + i] = 1;
    }
    // These are Middle2x and Larger2x of both variants. Each is judged alone, so one missing
    // column doesn't disturb the other three.
    for (int32_t i : {5, 6, 12, 13})
        if (!delivered(CounterColumn(i))) counters[i] = 1;
    // The colour type is taken whole or not at all: with one of the three columns missing,
    // m_colorType keeps its constructed value instead of a mixture.
    const bool typeDelivered = delivered(Col("ThumbnailColorTypeIndex")) && delivered(Col("ThumbnailColorTypeBlack")) &&
                               delivered(Col("ThumbnailColorTypeWhite"));
    bool previewDelivered = true;
    // Entries 14 to 19 are the preview's index, black, white, opacity, image and alpha columns.
    // The binarize and threshold columns are read too but have no say in whether the record is
    // accepted.
    for (int32_t i = 14; i < 20; ++i) previewDelivered = previewDelivered && delivered(Col(kColumns[i].name));
    if (imageId) {
        int32_t status = 0;
        // The thumbnail is passed as the image's owner, so it must already be held by a shared
        // pointer here.
        t->m_image = ZTVOffscreen::LoadElement(db, t, imageId, status);
        // Either edge being short is enough: a 512 x 300 image is extended to cover 512 x 512,
        // while one with both edges at 512 or more is left alone.
        if (t->m_image && (t->m_image->GetWidth() < kImageEdge || t->m_image->GetHeight() < kImageEdge)) {
            int32_t changed = 0;
            SPoint shift{0, 0};
            ZTVOffscreen::ExtendToRect(t->m_image.get(), SRect{0, 0, kImageEdge, kImageEdge}, &changed, &shift);
        }
    }
    for (int32_t i = 0; i < kCellCount; ++i) t->m_counters[i] = counters[i];
    t->m_drewMode = drewMode;
    t->m_drewAspect[0] = aspect[0];
    t->m_drewAspect[1] = aspect[1];
    t->m_fixMode = fixMode;
    t->m_canvasWidth = width;
    t->m_canvasHeight = height;
    t->m_useDrawColor = useDraw;
    t->m_main.SetRGB32(colours[0], colours[1], colours[2]);
    t->m_sub.SetRGB32(colours[3], colours[4], colours[5]);
    if (typeDelivered) t->m_colorType = type;
    if (previewDelivered) {
        // These two fields aren't read from the row. They get the values that SetPreviewColorType
        // also assumes when it compares, so setting the same preview again after a load doesn't
        // mark the pictures stale.
        preview.render.colorToAlpha = 1;
        preview.render.mask = 0;
        t->m_preview = preview;
    }
    return t;
}

// Takes no lock itself, so callers must already hold m_lock. The counters move together, whichever
// setting changed.
void ZTThumbnail::MarkAllStale() {
    for (int32_t& c : m_counters) c = NextCounter(c);
}

// Makes the mipmap the source, sees to it that there is an image of the right form to draw into,
// and marks every cell stale.
void ZTThumbnail::AttachSource(const std::shared_ptr<ZTMipmap>& mipmap, const std::shared_ptr<ZTLayer>& layer) {
    ZTAutoCriticalSection hold(m_lock);
    // A source that has expired locks to null. The extra test for a non-null mipmap keeps a null
    // argument from matching it and returning early.
    if (m_sourceMipmap.lock() == mipmap && mipmap && m_layer.lock() == layer) return;
    m_sourceMipmap = mipmap;
    m_sourceOffscreen.reset();
    m_layer = layer;
    // An image of the thumbnail's own form is drawn again in place: a new element would take a new id at
    // every open of a layer whose thumbnail is attached while it is read.
    const bool reusable = m_image && m_image->GetWidth() == kImageEdge && m_image->GetHeight() == kImageEdge &&
                          m_image->GetChannelDepth() == 1 && m_image->GetChannelOrder() == 33;
    if (!reusable) {
        auto image = ZTVOffscreen::CreateElement(GetSelf());
        image->InitKind(kImageEdge, kImageEdge, 1, 33);
        // Has to happen before m_image is replaced, while the old element can still be reached
        // from here.
        if (m_image) m_image->MarkRemoved();
        m_image = image;
    }
    // Needed for a reused image too, since its pixels still show the former source.
    MarkAllStale();
}

// Changes only where the pictures are drawn from. Unlike AttachSource it neither touches the image
// nor advances the counters, so call RequestRefresh as well if the pictures must be drawn again.
void ZTThumbnail::SetSourceMipmap(const std::shared_ptr<ZTMipmap>& mipmap, const std::shared_ptr<ZTLayer>& layer) {
    ZTAutoCriticalSection hold(m_lock);
    m_sourceMipmap = mipmap;
    m_sourceOffscreen.reset();
    m_layer = layer;
}

// The counterpart of SetSourceMipmap: the mipmap link is dropped, so GetSourceMipmap returns null
// afterwards.
void ZTThumbnail::SetSourceOffscreen(const std::shared_ptr<ZTVOffscreen>& offscreen, const std::shared_ptr<ZTLayer>& layer) {
    ZTAutoCriticalSection hold(m_lock);
    m_sourceOffscreen = offscreen;
    m_sourceMipmap.reset();
    m_layer = layer;
}

// Replaces the link alone. The size and channel form aren't checked, the counters don't move and
// the former image isn't marked removed.
void ZTThumbnail::SetImage(const std::shared_ptr<ZTVOffscreen>& image) {
    ZTAutoCriticalSection hold(m_lock);
    m_image = image;
}

// Sets the image to the size it already has, so m_image remains the same object with the same
// dimensions. Without an image it does nothing, and the counters stay put.
void ZTThumbnail::ClearImage() {
    ZTAutoCriticalSection hold(m_lock);
    if (m_image) m_image->SetSize(m_image->GetWidth(), m_image->GetHeight());
}

// Repeating the current size returns early, so callers may pass it on every update without causing
// a redraw.
void ZTThumbnail::SetCanvasSize(int32_t width, int32_t height) {
    ZTAutoCriticalSection hold(m_lock);
    if (width == m_canvasWidth && height == m_canvasHeight) return;
    m_canvasWidth = width;
    m_canvasHeight = height;
    MarkAllStale();
}

// Both values are copied under one lock, so a width is never paired with the height of another
// size.
void ZTThumbnail::GetCanvasSize(int32_t& width, int32_t& height) const {
    ZTAutoCriticalSection hold(m_lock);
    width = m_canvasWidth;
    height = m_canvasHeight;
}

// Marks the pictures stale whether or not m_useDrawColor is set.
void ZTThumbnail::SetMainColor(const ZTRGBColor& color) {
    ZTAutoCriticalSection hold(m_lock);
    if (m_main == color) return;
    m_main = color;
    MarkAllStale();
}

void ZTThumbnail::SetSubColor(const ZTRGBColor& color) {
    ZTAutoCriticalSection hold(m_lock);
    if (m_sub == color) return;
    m_sub = color;
    MarkAllStale();
}

// Compares the raw numbers, so going from 1 to 2 counts as a change although both are non-zero.
void ZTThumbnail::SetUseDrawColor(uint32_t on) {
    ZTAutoCriticalSection hold(m_lock);
    if (m_useDrawColor == on) return;
    m_useDrawColor = on;
    MarkAllStale();
}

void ZTThumbnail::SetColorType(const SLayerColorType& type) {
    ZTAutoCriticalSection hold(m_lock);
    if (m_colorType == type) return;
    m_colorType = type;
    MarkAllStale();
}

// The record is kept exactly as given, but the comparison first forces colorToAlpha to 1 and mask
// to 0 on both sides. A record that differs only in those two fields is therefore stored without
// marking anything stale.
void ZTThumbnail::SetPreviewColorType(const SPreviewColorRecord& record) {
    ZTAutoCriticalSection hold(m_lock);
    auto stored = [](SPreviewColorRecord r) {
        r.render.colorToAlpha = 1;
        r.render.mask = 0;
        return r;
    };
    const bool changed = !(stored(m_preview) == stored(record));
    m_preview = record;
    if (changed) MarkAllStale();
}

// Forces a redraw when no setting has changed, for instance after SetSourceMipmap or SetImage.
void ZTThumbnail::RequestRefresh() {
    ZTAutoCriticalSection hold(m_lock);
    MarkAllStale();
}

} // namespace Zantor

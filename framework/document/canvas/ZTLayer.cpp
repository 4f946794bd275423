/*
 * Creates, saves, loads and copies canvas layers, each kept as one row of the layer table with
 * links to its mipmaps and thumbnails. Loading finds the row, reads and checks its columns, lets
 * the parameter factories read theirs, and then clears the change count. Saving runs the same path
 * the other way, with the change count and the remembered column values in m_stored deciding what
 * is written. The next and first-child links pass through as numbers: the caller supplies them on
 * saving and follows them on loading, so no method here saves or loads a child layer.
 */
#include "framework/document/canvas/ZTLayer.h"

#include <cstring>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementLinkEntry.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
const ZTString kLayer("Layer");
const ZTString kOffscreenScheme("Offscreen");
// The position is the column's meaning: DeclareTable, WriteRecord and ReadRecord reach these names
// through C(i), and the offsets are taken as the run from 5 to 12. A name put in the middle shifts
// the columns after it in the three of them.
const char* const kFixedColumns[21] = {
    "LayerName",           "LayerType",           "LayerLock",
    "LayerClip",           "LayerMasking",        "LayerOffsetX",
    "LayerOffsetY",        "LayerRenderOffscrOffsetX", "LayerRenderOffscrOffsetY",
    "LayerMaskOffsetX",    "LayerMaskOffsetY",    "LayerMaskOffscrOffsetX",
    "LayerMaskOffscrOffsetY", "LayerOpacity",     "LayerComposite",
    "LayerUsePaletteColor", "LayerNoticeablePaletteColor", "LayerPaletteRed",
    "LayerPaletteGreen",   "LayerPaletteBlue",    "LayerFolder"};
// Runs parallel to kFixedColumns. DeclareTable takes entries 1 to 20 from here and declares column
// 0 by itself.
const int32_t kFixedLockTypes[21] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1};
const ZTString kVisibility("LayerVisibility"), kSelect("LayerSelect"), kUuid("LayerUuid"),
    kNext("LayerNextIndex"), kFirstChild("LayerFirstChildIndex"), kRenderMipmap("LayerRenderMipmap"),
    kMaskMipmap("LayerLayerMaskMipmap"), kRenderThumbnail("LayerRenderThumbnail"),
    kMaskThumbnail("LayerLayerMaskThumbnail");

// Made once: every layer read or written names them all.
const ZTString& C(int32_t i) {
    static const std::vector<ZTString> names(std::begin(kFixedColumns), std::end(kFixedColumns));
    return names[size_t(i)];
}

// A gap at any step, be it the owner, its scheme or the array, gives null, and Create then makes a
// layer without a scheme.
std::shared_ptr<ZTElementScheme> LayerSchemeOf(const std::shared_ptr<ZTElement>& owner) {
    auto scheme = owner ? owner->GetScheme() : nullptr;
    auto array = scheme ? scheme->GetArray() : nullptr;
    return array ? array->Find(kLayer) : nullptr;
}
} // namespace

ZTLayer::~ZTLayer() = default;

std::shared_ptr<ZTLayer> ZTLayer::Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                       const std::shared_ptr<ZTElement>& owner, uint32_t mainId) {
    std::shared_ptr<ZTLayer> layer(new ZTLayer(ZTElementConstruction{scheme, owner, mainId}));
    // A constructor can't hand out a shared pointer to its own object, so m_self is filled in
    // here, before images and links that need the layer are made.
    layer->m_self = layer;
    return layer;
}

std::shared_ptr<ZTLayer> ZTLayer::Create(const std::shared_ptr<ZTElement>& owner) {
    return Make(LayerSchemeOf(owner), owner, 0);
}

std::shared_ptr<ZTLayer> ZTLayer::CreateWithColorType(const std::shared_ptr<ZTElement>& owner, int32_t width,
                                                      int32_t height, const SLayerColorType& colorType,
                                                      int32_t channelBytes, int32_t canvasWidth, int32_t canvasHeight) {
    return WithColorType(Create(owner), width, height, colorType, channelBytes, canvasWidth, canvasHeight);
}

std::shared_ptr<ZTLayer> ZTLayer::CreateUnstoredWithColorType(const std::shared_ptr<ZTElement>& owner, int32_t width,
                                                              int32_t height, const SLayerColorType& colorType,
                                                              int32_t channelBytes, int32_t canvasWidth,
                                                              int32_t canvasHeight) {
    // The null scheme is the difference from CreateWithColorType, which takes the layer scheme
    // from the owner.
    return WithColorType(Make(nullptr, owner, 0), width, height, colorType, channelBytes, canvasWidth, canvasHeight);
}

std::shared_ptr<ZTLayer> ZTLayer::WithColorType(std::shared_ptr<ZTLayer> layer, int32_t width, int32_t height,
                                                const SLayerColorType& colorType, int32_t channelBytes,
                                                int32_t canvasWidth, int32_t canvasHeight) {
    auto image = ZTVOffscreen::CreateElement(layer);
    const int32_t flags = PixelFlagsFromColorType(colorType.index, colorType.black, colorType.white);
    // Colour type 2 has its own initialiser, and channelBytes plays no part in it.
    if (colorType.index == 2) image->InitBinary(width, height, flags);
    else image->InitKind(width, height, channelBytes, flags);
    layer->SetRenderOffscreen(image, true);
    // The list holds copies of the shared pointers, but the calls reach the layer's own
    // thumbnails. This comes after the image is set, and a thumbnail that is absent is passed
    // over.
    for (auto& t : {layer->m_renderThumbnail, layer->m_maskThumbnail})
        if (t) t->SetCanvasSize(canvasWidth, canvasHeight);
    // Also hands the type to the render thumbnail, so it has to follow the step that sets the
    // image.
    layer->SetLayerColorType(colorType);
    return layer;
}

std::shared_ptr<ZTLayer> ZTLayer::CreateWithOffscreen(const std::shared_ptr<ZTElement>& owner, int32_t width,
                                                      int32_t height, int32_t channelBytes, int32_t canvasWidth,
                                                      int32_t canvasHeight) {
    auto layer = Create(owner);
    // Bit 1 is what ReadRecord tests to treat a layer as a folder.
    layer->m_folder |= 1;
    layer->m_masking |= 0x20;
    // With either size zero the layer is still returned, but without an image.
    if (width != 0 && height != 0) {
        auto image = ZTVOffscreen::CreateElement(layer);
        // 33 is the value PixelFlagsFromColorType gives for colour type 0.
        image->InitKind(width, height, channelBytes, 33);
        layer->SetRenderOffscreen(image, false);
        for (auto& t : {layer->m_renderThumbnail, layer->m_maskThumbnail})
            if (t) t->SetCanvasSize(canvasWidth, canvasHeight);
    }
    return layer;
}

// Goes down through the children first, so the whole subtree is marked; UnmarkRemoved walks the
// same way.
void ZTLayer::MarkRemoved() {
    for (auto& child : m_children) child->MarkRemoved();
    ZTElement::MarkRemoved();
}

void ZTLayer::UnmarkRemoved() {
    for (auto& child : m_children) child->UnmarkRemoved();
    ZTElement::UnmarkRemoved();
}

void ZTLayer::NotifyChanged() {
    // A count above zero is what makes WriteRecord write the fixed columns. The call goes on to
    // the owning element through the base class's GetParent, not to the parent layer.
    ++m_changeCount;
    if (auto owner = ZTElement::GetParent()) owner->NotifyChanged();
}

int32_t ZTLayer::IsLocked() {
    // Starts at the layer itself and climbs through its parent layers, so a lock on a folder holds
    // for what is inside it. The owning element is asked last.
    for (auto layer = GetShared(); layer; layer = layer->GetParent())
        if (layer->HasOwnLock()) return 1;
    auto owner = ZTElement::GetParent();
    return owner ? owner->IsLocked() : 0;
}

// Sets the bit without counting a change, and WriteRecord's columns leave m_attributes out.
void ZTLayer::Lock() { m_attributes |= 0x2; }

bool ZTLayer::ResolveSelectFlag() const {
    // Bit 0x2 is asked before 0x4, and with neither set the answer is true. For m_select = 0x204
    // the answer is true while masking bit 0x40 is clear, and false once it is set, because then
    // 0x100 is the bit that counts.
    if (m_select & 0x2) return m_select & 0x100;
    if (m_select & 0x4) return (m_masking & 0x40) ? (m_select & 0x100) : (m_select & 0x200);
    return true;
}

int32_t PixelFlagsFromColorType(int32_t index, uint32_t black, uint32_t white) {
    // Type 0 ignores black and white. For the others both must be non-zero to give 17: black 1 and
    // white 0 give 1.
    if (index == 0) return 33;
    return black && white ? 17 : 1;
}

void SetColorTypeFromPixelFlags(SLayerColorType& type, int32_t channelOrder) {
    // The higher bits have to be tested first: 33 is 0x21 and 17 is 0x11, so both contain 0x1 and
    // would be taken for the last case. Type 2 isn't recovered: its flags come back as type 1.
    if (channelOrder & 0x20) {
        type.index = 0;
        type.white = 1;
    } else if (channelOrder & 0x10) {
        type.index = 1;
        type.white = 1;
    } else if (channelOrder & 0x1) {
        type.index = 1;
        type.white = 0;
    } else {
        // With none of the three bits set the caller's type stays as it was, black included.
        return;
    }
    type.black = 1;
}

void ZTLayer::SetLockBit(int32_t bit, bool on) {
    // A lock inherited from a folder or the owner counts as well, and the request is then dropped
    // without a word to the caller.
    if (IsLocked()) return;
    Apply(m_lock, 1u << bit, on);
}

// Leaves out the identity, the images, the thumbnails and the parameters, which Duplicate handles
// by its own rules. The bit set by Lock is part of m_attributes and comes along.
void ZTLayer::CopyAttributesFrom(const ZTLayer& s) {
    m_name = s.m_name;
    m_type = s.m_type;
    m_attributes = s.m_attributes;
    m_select = s.m_select;
    m_visibility = s.m_visibility;
    m_lock = s.m_lock;
    m_clip = s.m_clip;
    m_masking = s.m_masking;
    m_offset = s.m_offset;
    m_renderOffset = s.m_renderOffset;
    m_maskOffset = s.m_maskOffset;
    m_maskOffscreenOffset = s.m_maskOffscreenOffset;
    m_opacity = s.m_opacity;
    m_composite = s.m_composite;
    m_usePalette = s.m_usePalette;
    m_palette = s.m_palette;
    m_noticeable = s.m_noticeable;
    m_folder = s.m_folder;
}

uint32_t ZTLayer::GetUIntOrZero(uint32_t id) const {
    uint32_t v = 0;
    // A parameter that is absent and one that holds zero look the same to the caller.
    return m_parameters.Get(id, v) ? v : 0;
}

int32_t ZTLayer::GetIntOrZero(uint32_t id) const {
    int32_t v = 0;
    return m_parameters.Get(id, v) ? v : 0;
}

void ZTLayer::SetLayerColorType(const SLayerColorType& type) {
    m_parameters.Set(LayerParam::kLayerColorType, type);
    // A thumbnail made after this call isn't told the type by it.
    if (m_renderThumbnail) m_renderThumbnail->SetColorType(type);
}

// ---- records ---------------------------------------------------------------------------------------------

std::shared_ptr<ZTElementScheme> ZTLayer::DeclareScheme(ZTElementSchemeArray& schemes) {
    // The layer table has link columns to these two schemes, so they are found or declared before
    // it.
    auto mipmap = schemes.Find(ZTString("Mipmap"));
    if (!mipmap) mipmap = ZTMipmap::DeclareTable(schemes);
    auto thumbnail = schemes.Find(ZTString("LayerThumbnail"));
    if (!thumbnail) thumbnail = ZTThumbnail::DeclareTable(schemes);
    auto layer = schemes.FindOrAdd(kLayer, 4);
    // Parameters already present mean the table was declared earlier; going on would add its
    // columns a second time.
    if (!layer->GetParameters().empty()) return layer;
    layer->SetOwnerKeys(3);
    DeclareTable(*layer, mipmap, thumbnail);
    // The factories add their columns after the layer's own, on the same scheme.
    ZTProjectParameterManager::BroadcastDeclareLayerParameters(layer);
    return layer;
}

void ZTLayer::DeclareTable(ZTElementScheme& layer, const std::shared_ptr<ZTElementScheme>& mipmap,
                           const std::shared_ptr<ZTElementScheme>& thumbnail) {
    layer.AddParameter(C(0), 3, 0, 0, 0);
    for (int32_t i = 1; i < 21; ++i) layer.AddParameter(C(i), 1, 0, kFixedLockTypes[i], 0);
    layer.AddParameter(kVisibility, 1, 0, 0, 0);
    layer.AddParameter(kSelect, 1, 0, 0, 0);
    layer.AddParameter(kUuid, 3, 0, 0, 0);
    layer.AddParameter(kNext, 1, 6, 4, 2);
    layer.AddParameter(kFirstChild, 1, 6, 4, 2);
    layer.AddLinkedParameter(kRenderMipmap, mipmap, 4, 1, 0);
    layer.AddLinkedParameter(kMaskMipmap, mipmap, 4, 1, 0);
    layer.AddLinkedParameter(kRenderThumbnail, thumbnail, 4, 1, 0);
    layer.AddLinkedParameter(kMaskThumbnail, thumbnail, 4, 1, 0);
}

void ZTLayer::WriteRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool force, uint32_t next,
                          uint32_t firstChild, bool keep, std::vector<std::shared_ptr<void>>* factoryQueue) {
    auto name = std::make_shared<ZTString>(m_name);
    // The fixed columns go out together or not at all. A row just added passes force, since it
    // needs them even when the layer hasn't changed.
    if (m_changeCount != 0 || force) {
        row.SetValue(C(0), ZTDBVariant(name));
        row.SetValue(C(1), ZTDBVariant(m_type));
        row.SetValue(C(2), ZTDBVariant(m_lock));
        row.SetValue(C(3), ZTDBVariant(m_clip));
        row.SetValue(C(4), ZTDBVariant(m_masking));
        const int32_t offsets[8] = {m_offset.x,     m_offset.y,     m_renderOffset.x,        m_renderOffset.y,
                                    m_maskOffset.x, m_maskOffset.y, m_maskOffscreenOffset.x, m_maskOffscreenOffset.y};
        for (int32_t i = 0; i < 8; ++i) row.SetValue(C(5 + i), ZTDBVariant(offsets[i]));
        row.SetValue(C(13), ZTDBVariant(m_opacity));
        row.SetValue(C(14), ZTDBVariant(m_composite));
        row.SetValue(C(15), ZTDBVariant(m_usePalette));
        row.SetValue(C(16), ZTDBVariant(m_noticeable));
        row.SetValue(C(17), ZTDBVariant(m_palette.GetRed()));
        row.SetValue(C(18), ZTDBVariant(m_palette.GetGreen()));
        row.SetValue(C(19), ZTDBVariant(m_palette.GetBlue()));
        row.SetValue(C(20), ZTDBVariant(m_folder));
    }
    // Columns written on every save go into an unchanged row only when their values moved.
    const bool trusted = !force && !keep && IsRowCurrent();
    // The second argument is the slot under which m_stored remembers the column. Slots 4 and 5
    // belong to the UUID, and kSlotOf in ReadRecord has to name the same slots, or a column would
    // be compared with another one's value.
    m_stored.Put(row, 0, kVisibility, m_visibility, trusted);
    m_stored.Put(row, 1, kSelect, m_select, trusted);
    m_stored.Put(row, 2, kNext, next, trusted);
    m_stored.Put(row, 3, kFirstChild, firstChild, trusted);
    uint64_t uuidHalves[2] = {};
    // The UUID is compared as two 64-bit halves, so its text is built only when the column has to
    // be written.
    std::memcpy(uuidHalves, m_uuid.GetBytes().data(), sizeof(uuidHalves));
    auto uuid = std::make_shared<ZTString>();
    if (!trusted || !m_stored.Holds(4, uuidHalves[0]) || !m_stored.Holds(5, uuidHalves[1])) {
        m_uuid.ToString(*uuid);
        row.SetValue(kUuid, ZTDBVariant(uuid));
        m_stored.Expect(4, uuidHalves[0]);
        m_stored.Expect(5, uuidHalves[1]);
    }
    // A missing element is written as link 0, which ReadRecord takes as no link.
    auto id = [](const auto& e) { return e ? e->GetMainId() : 0u; };
    // A mipmap that couldn't be read keeps its link. If the row named record 57 and reading it
    // failed, m_unreadImageLinks holds 57 and the save writes 57 again instead of cutting the
    // picture off with 0. Thumbnails have no such fallback, as ReadRecord refreshes a missing one.
    m_stored.Put(row, 6, kRenderMipmap, m_renderMipmap ? id(m_renderMipmap) : m_unreadImageLinks[0], trusted);
    m_stored.Put(row, 7, kMaskMipmap, m_maskMipmap ? id(m_maskMipmap) : m_unreadImageLinks[1], trusted);
    m_stored.Put(row, 8, kRenderThumbnail, id(m_renderThumbnail), trusted);
    m_stored.Put(row, 9, kMaskThumbnail, id(m_maskThumbnail), trusted);
    // The factories queue their values before WriteUnknownParameters is called with the row, so
    // theirs can go along with the layer's own.
    if (factoryQueue)
        ZTProjectParameterManager::BroadcastQueueLayerRecordWrites(GetShared(), &row, keep ? 1 : 0,
                                                                   force || m_changeCount != 0, *factoryQueue);
    const bool written = WriteUnknownParameters(db, table, row, force);
    // The expected values become the remembered ones only once the row has been written. After a
    // failed write, or with keep set, a later save must not take them for what the row holds.
    if (written && !keep) m_stored.Commit();
    if (m_renderMipmap) m_renderMipmap->WriteRecord(db, keep);
    if (m_maskMipmap) m_maskMipmap->WriteRecord(db, keep);
    if (m_renderThumbnail) m_renderThumbnail->WriteRecord(db, keep);
    if (m_maskThumbnail) m_maskThumbnail->WriteRecord(db, keep);
}

void ZTLayer::SaveRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next, uint32_t firstChild) {
    ZTDBTableRow row;
    bool added = false;
    // Without a row nothing is written and ResetDirty isn't reached, so the changes stay pending
    // for a later save.
    if (!GetRow(table, keep, row, added)) return;
    // The factories' columns of the row go in its one statement; their other rows follow it.
    ZTProjectParameterManager::LayerRecordQueue queued;
    // A row that was just added counts as forced, so its fixed columns are filled in.
    WriteRecord(db, table, row, added, next, firstChild, keep, &queued);
    ZTDBTableRow factoryRow;
    // A second row object on the same row id, for what the factories write after the layer's own
    // statement.
    table.AttachRow(factoryRow, row.GetRowId());
    ZTProjectParameterManager::BroadcastWriteLayerParameters(GetShared(), &db, &factoryRow, keep ? 1 : 0,
                                                             added || m_changeCount != 0, &queued);
    // Comes last because WriteRecord and the broadcast above both read m_changeCount.
    ResetDirty(keep);
}

namespace {
// A canvas spans at most the 32-bit pixel range (ZTCanvas::IsReadableSetup); an image placed beyond it either
// way, or an offset outside 32 bits, is damage.
bool IsPlacementOnCanvasPlane(const int64_t (&o)[8]) {
    // The range is symmetric: -2147483647 passes and -2147483648 doesn't.
    const auto within = [](int64_t v) { return v >= -int64_t(INT32_MAX) && v <= int64_t(INT32_MAX); };
    for (int32_t axis = 0; axis < 2; ++axis) {
        const int64_t layer = o[axis], render = o[2 + axis], mask = o[4 + axis], maskImage = o[6 + axis];
        // Each alone first: the sums of values within 32 bits cannot leave 64.
        for (int64_t v : {layer, render, mask, maskImage})
            if (!within(v)) return false;
        // The sums are the places where images end up, and they can leave the range when their
        // parts don't: a layer offset of 2000000000 and a render offset of 200000000 pass alone,
        // but their sum of 2200000000 is refused.
        for (int64_t v : {layer + render, layer + mask, layer + mask + maskImage, mask + maskImage - render})
            if (!within(v)) return false;
    }
    return true;
}
} // namespace

bool ZTLayer::ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, uint32_t& next, uint32_t& firstChild,
                         int32_t canvasWidth, int32_t canvasHeight, bool& uuidMissing,
                         std::vector<std::shared_ptr<void>>* factoryQueue) {
    // Collects the columns first, checks them, and only then places offsets, links and images.
    // Some fields, such as the type and the lock, are read straight into the layer, so after a
    // false result it is half filled; Load drops it then.
    auto name = std::make_shared<ZTString>();
    auto uuidText = std::make_shared<ZTString>();
    uint32_t red = 0, green = 0, blue = 0, links[4] = {};
    next = firstChild = 0;
    row.GetValue(C(0), name);
    row.GetValue(C(1), &m_type);
    int64_t select = 0, visibility = 0;
    row.GetValue(kSelect, &select);
    row.GetValue(kVisibility, &visibility);
    row.GetValue(C(2), &m_lock);
    row.GetValue(C(3), &m_clip);
    row.GetValue(C(4), &m_masking);
    // Layer, render offscreen, mask and mask offscreen offsets, x then y.
    int64_t offsets[8] = {};
    // Read as 64 bits so that an oversized offset reaches the range check as it is, instead of
    // being cut to a number that looks valid.
    for (int32_t i = 0; i < 8; ++i) row.GetValue(C(5 + i), &offsets[i]);
    row.GetValue(C(13), &m_opacity);
    row.GetValue(C(14), &m_composite);
    row.GetValue(C(15), &m_usePalette);
    // A word of flags: a fraction in it is damage, not a word of other bits.
    row.GetValue(C(20), ZTDBRecvVariant::Whole(&m_folder));
    row.GetValue(C(16), &m_noticeable);
    row.GetValue(kUuid, uuidText);
    row.GetValue(C(17), &red);
    row.GetValue(C(18), &green);
    row.GetValue(C(19), &blue);
    uint32_t treeLinks[2] = {}, imageLinks[4] = {};
    row.GetValue(kNext, ZTDBRecvVariant::Link(&treeLinks[0]));
    row.GetValue(kFirstChild, ZTDBRecvVariant::Link(&treeLinks[1]));
    row.GetValue(kRenderMipmap, ZTDBRecvVariant::Link(&imageLinks[0]));
    row.GetValue(kMaskMipmap, ZTDBRecvVariant::Link(&imageLinks[1]));
    row.GetValue(kRenderThumbnail, ZTDBRecvVariant::Link(&imageLinks[2]));
    row.GetValue(kMaskThumbnail, ZTDBRecvVariant::Link(&imageLinks[3]));
    if (factoryQueue) ZTProjectParameterManager::BroadcastQueueLayerRecordReads(GetShared(), &row, *factoryQueue);
    // Runs after the columns above have named their destinations; the checks on values and read
    // results come after it.
    ReadUnknownParameters(db, table, row, false);
    if (!IsPlacementOnCanvasPlane(offsets)) return false;
    // Whether the layer holds others is part of the tree: a folder cell that holds no number cannot be told.
    if (const int32_t folder = row.GetReadResult(C(20)); folder == kDBReadNotHeld || folder == -11) return false;
    int32_t* placed[8] = {&m_offset.x,     &m_offset.y,     &m_renderOffset.x,        &m_renderOffset.y,
                          &m_maskOffset.x, &m_maskOffset.y, &m_maskOffscreenOffset.x, &m_maskOffscreenOffset.y};
    // The casts lose nothing, since each value passed the 32-bit check.
    for (int32_t i = 0; i < 8; ++i) *placed[i] = int32_t(offsets[i]);
    // Taken as the narrower fields take them; the row is known to hold what it delivered whole.
    m_select = uint32_t(select);
    m_visibility = uint32_t(visibility);
    next = treeLinks[0];
    firstChild = treeLinks[1];
    for (int32_t k = 0; k < 4; ++k) links[k] = imageLinks[k];
    // Starts from nothing remembered. Below, a column is learned only if its read result is 1, so
    // one that was missing or converted isn't taken as current at the next save.
    m_stored.Forget();
    const std::pair<const ZTString*, int64_t> held[] = {
        {&kVisibility, visibility},      {&kSelect, select},         {&kNext, treeLinks[0]},
        {&kFirstChild, treeLinks[1]},    {&kRenderMipmap, imageLinks[0]}, {&kMaskMipmap, imageLinks[1]},
        {&kRenderThumbnail, imageLinks[2]}, {&kMaskThumbnail, imageLinks[3]}};
    // Pairs the entries of held with WriteRecord's slots; 4 and 5 are skipped because the UUID is
    // learned separately further down.
    constexpr int32_t kSlotOf[8] = {0, 1, 2, 3, 6, 7, 8, 9};
    for (int32_t k = 0; k < 8; ++k)
        if (row.GetReadResult(*held[k].first) == 1) m_stored.Learn(kSlotOf[k], uint64_t(held[k].second));
    m_name = *name;
    // A folder doesn't own its render image, so RegisterOffscreenLinks makes no render link for
    // it.
    if (m_folder & 1) m_type &= ~LayerBits::kTypeRenderOwn;
    // Reported to the caller rather than treated as an error; the layer keeps the UUID it was
    // constructed with.
    uuidMissing = row.GetReadResult(kUuid) != 1;
    if (!uuidMissing) {
        m_uuid.FromString(*uuidText);
        // Only a text the UUID writes back unchanged is known to be held.
        ZTString written;
        m_uuid.ToString(written);
        if (ZTString::IsEqual(written, *uuidText)) {
            uint64_t halves[2] = {};
            std::memcpy(halves, m_uuid.GetBytes().data(), sizeof(halves));
            m_stored.Learn(4, halves[0]);
            m_stored.Learn(5, halves[1]);
        }
    }
    m_palette.SetRGB32(red, green, blue);
    auto self = GetShared();
    // Cleared first, so a link of 0 or a failed read can't leave an earlier image in place.
    m_renderMipmap.reset();
    m_renderOffscreen.reset();
    // The assignment sits inside the condition on purpose: a mipmap that was read but has no
    // levels stays in m_renderMipmap, while the offscreen stays null. The mask below follows the
    // same pattern.
    if (links[0] && (m_renderMipmap = ZTMipmap::ReadRecord(db, self, links[0])) && m_renderMipmap->GetLevelCount() > 0)
        m_renderOffscreen = m_renderMipmap->GetBaseLevel();
    m_maskMipmap.reset();
    m_maskOffscreen.reset();
    if (links[1] && (m_maskMipmap = ZTMipmap::ReadRecord(db, self, links[1])) && m_maskMipmap->GetLevelCount() > 0)
        m_maskOffscreen = m_maskMipmap->GetBaseLevel();
    // Zero once the mipmap is there, otherwise the link as read, so that WriteRecord can put it
    // back.
    m_unreadImageLinks[0] = m_renderMipmap ? 0 : links[0];
    m_unreadImageLinks[1] = m_maskMipmap ? 0 : links[1];
    // A folder's image only caches its layers' picture; a layer's own picture or mask left unread is told, as
    // is a level chain that loops back.
    const auto loops = [](const std::shared_ptr<ZTMipmap>& m) { return m && m->GetUnreadLevelLink() != 0; };
    // The layer still loads; the loss is only noted. A mipmap without levels counts as unread
    // here, since its link is set but no offscreen came of it.
    if (!(m_folder & 1) && ((links[0] && !m_renderOffscreen) || (links[1] && !m_maskOffscreen) ||
                            loops(m_renderMipmap) || loops(m_maskMipmap)))
        ZTCanvas::NoteUnreadPart(self, ZTUnreadPart::kLayerImage);
    // Has to follow the lines that set the offscreens, because it looks for exactly those
    // elements.
    RegisterOffscreenLinks();
    // A thumbnail without a link and one that failed to read end the same way: it is refreshed
    // instead of being tied to its source mipmap.
    m_renderThumbnail = links[2] ? ZTThumbnail::ReadRecord(db, self, links[2]) : nullptr;
    if (m_renderThumbnail) m_renderThumbnail->SetSourceMipmap(m_renderMipmap, self);
    else RefreshThumbnail();
    m_maskThumbnail = links[3] ? ZTThumbnail::ReadRecord(db, self, links[3]) : nullptr;
    if (m_maskThumbnail) m_maskThumbnail->SetSourceMipmap(m_maskMipmap, self);
    else RefreshMaskThumbnail();
    // After both branches, so thumbnails that were read and refreshed ones get the same canvas
    // size.
    for (auto& t : {m_renderThumbnail, m_maskThumbnail})
        if (t) t->SetCanvasSize(canvasWidth, canvasHeight);
    return true;
}

void ZTLayer::RegisterOffscreenLinks() {
    auto scheme = GetScheme();
    auto entries = CollectElementLinks(scheme ? scheme->GetArray() : nullptr);
    for (const auto& entry : entries) {
        // Entries hold their element weakly; one that is gone is skipped.
        auto element = entry.element.lock();
        if (!element) continue;
        // A link is registered only for an image the type bits mark as the layer's own: 1 for the
        // render image, 2 for the mask.
        if (m_renderOffscreen && element == m_renderOffscreen && (m_type & LayerBits::kTypeRenderOwn))
            RegisterElementLink(GetSelf(), 1);
        if (m_maskOffscreen && element == m_maskOffscreen && (m_type & LayerBits::kTypeMaskOwn))
            RegisterElementLink(GetSelf(), 2);
    }
}

std::shared_ptr<ZTLayer> ZTLayer::Load(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                                       const std::shared_ptr<ZTElement>& owner, uint32_t mainId, int32_t canvasWidth,
                                       int32_t canvasHeight, uint32_t& next, uint32_t& firstChild, bool& uuidMissing,
                                       bool linked) {
    ZTDBTableRow row;
    // The root is the row a search finds first; below it a link is one of the folder chains'.
    const bool found = linked ? FindLinkedElementRow(table, row, scheme, mainId, owner)
                              : FindElementRow(table, row, scheme, mainId, owner);
    // Null stands both for a row that isn't there and, below, for one whose record was refused.
    if (!found) return nullptr;
    auto layer = Make(scheme, owner, mainId);
    // The factories' columns of the row are read with the record; a factory takes them in its turn.
    ZTProjectParameterManager::LayerRecordQueue queued;
    // The queue is filled here and used up by the broadcast below, so it has to live through both
    // calls.
    if (!layer->ReadRecord(db, table, row, next, firstChild, canvasWidth, canvasHeight, uuidMissing, &queued))
        return nullptr;
    ZTDBTableRow factoryRow;
    table.AttachRow(factoryRow, row.GetRowId());
    ZTProjectParameterManager::BroadcastReadLayerParameters(layer, &db, &factoryRow, nullptr, &row, &queued);
    // ReadRecord sets none of the draw colour parameters itself, so the copy waits until the
    // factories have read theirs.
    layer->CopyParametersToThumbnail();
    // Changes counted while loading would make an untouched layer look edited, so they are cleared
    // last.
    layer->ResetAfterLoad();
    return layer;
}

void ZTLayer::CopyParametersToThumbnail() {
    if (!m_renderThumbnail) return;
    uint32_t enable = 0;
    ZTRGBColor color;
    // A parameter the layer doesn't have leaves the thumbnail's own setting alone.
    if (GetParameterUInt(LayerParam::kDrawColorEnable, enable)) m_renderThumbnail->SetUseDrawColor(enable);
    if (GetParameterColor(LayerParam::kDrawColorMain, color)) m_renderThumbnail->SetMainColor(color);
    if (GetParameterColor(LayerParam::kDrawColorSub, color)) m_renderThumbnail->SetSubColor(color);
}

void ZTLayer::ResetAfterLoad() {
    // From here an unforced WriteRecord skips the fixed columns until NotifyChanged is called.
    m_changeCount = 0;
    m_parameters.ClearRemoved();
    if (m_renderMipmap) m_renderMipmap->ResetLevelOffscreens();
    if (m_maskMipmap) m_maskMipmap->ResetLevelOffscreens();
    if (m_renderThumbnail) m_renderThumbnail->ClearImage();
    if (m_maskThumbnail) m_maskThumbnail->ClearImage();
    ZTProjectParameterManager::BroadcastInvalidateLayerCaches(GetShared());
}

// Reads through source without a test; Duplicate calls it only for images it has found present.
std::shared_ptr<ZTVOffscreen> ZTLayer::CopyImage(const std::shared_ptr<ZTVOffscreen>& source, bool fromSource) {
    auto image = ZTVOffscreen::CreateElement(GetSelf());
    if (fromSource) {
        image->InitFrom(*source);
        image->CopyInitColor(*source);
    } else {
        image->InitAs(*source);
    }
    return image;
}

std::shared_ptr<ZTLayer> ZTLayer::Duplicate(const std::shared_ptr<ZTElement>& owner, const std::shared_ptr<ZTLayer>& source,
                                            bool keepIdentity, bool fromSource, bool withMask,
                                            const std::shared_ptr<void>& first, const std::shared_ptr<ZTUuidMap>& second,
                                            bool update) {
    // Main id 0 marks a copy that isn't tied to the source's row, as for a layer made by Create.
    // Child layers aren't copied.
    auto layer = Make(LayerSchemeOf(owner), owner, keepIdentity ? source->GetMainId() : 0);
    layer->CopyAttributesFrom(*source);
    // The UUID and the unknown data go over only to a copy that stands for the same layer;
    // otherwise two layers would share one UUID.
    if (keepIdentity) {
        layer->m_uuid = source->m_uuid;
        layer->CopyUnknownData(*source);
    }
    if (source->m_renderOffscreen) {
        layer->AttachImage(layer->m_renderOffscreen, layer->m_renderMipmap, layer->CopyImage(source->m_renderOffscreen, fromSource));
        layer->RefreshThumbnail();
        // The canvas size is copied after the refresh, when the new thumbnail can be there to take
        // it.
        int32_t w = 0, h = 0;
        if (source->m_renderThumbnail && layer->m_renderThumbnail) {
            source->m_renderThumbnail->GetCanvasSize(w, h);
            layer->m_renderThumbnail->SetCanvasSize(w, h);
        }
    }
    // With a mask wanted but none in the source neither branch runs, and the copied select bits
    // stay as they are.
    if (withMask && source->m_maskOffscreen) {
        layer->AttachImage(layer->m_maskOffscreen, layer->m_maskMipmap, layer->CopyImage(source->m_maskOffscreen, fromSource));
        layer->RefreshMaskThumbnail();
        int32_t w = 0, h = 0;
        if (source->m_maskThumbnail && layer->m_maskThumbnail) {
            source->m_maskThumbnail->GetCanvasSize(w, h);
            layer->m_maskThumbnail->SetCanvasSize(w, h);
        }
    } else if (!withMask) {
        layer->SetMaskOffscreen(nullptr, false);
        // Clears 0x2 and 0x4 together, but only if 0x2 was set. A value of 0x102 becomes 0x100,
        // for which ResolveSelectFlag answers true; 0x4 on its own is kept.
        if (layer->m_select & 2) layer->m_select &= ~6u;
    }
    // Parameters no registered factory copies go over as they are; the common ones only by their factory,
    // which leaves some of them behind.
    const bool common = HasCommonParameterFactory();
    // Done before the broadcast, so a factory has the last word on a parameter it also copies.
    for (const auto& [id, value] : source->m_parameters.GetValues())
        if (!common || !IsCommonLayerParameterId(id)) layer->m_parameters.SetAny(id, value);
    auto info = std::make_shared<ZTLayerCopyParameterInfo>(layer, source);
    // The second reference counts only together with the first; given alone it is ignored.
    if (first) {
        if (second) info->SetReferences(first, second);
        else info->SetFirstReference(first);
    }
    if (update) info->SetUpdate();
    ZTProjectParameterManager::BroadcastCopyLayerParameters(info);
    // The thumbnails made above are older than the factories' work, so for this kind of copy they
    // are refreshed again.
    if (!fromSource) {
        if (source->m_renderOffscreen) layer->RefreshThumbnail();
        if (source->m_maskOffscreen) layer->RefreshMaskThumbnail();
    }
    return layer;
}

std::shared_ptr<ZTLayer> ZTLayer::DuplicateWithMask(const std::shared_ptr<ZTElement>& owner,
                                                    const std::shared_ptr<ZTLayer>& source, bool keepIdentity, bool update) {
    // Passes fromSource as false, so the images are set up through InitAs and the thumbnails are
    // refreshed a second time.
    return Duplicate(owner, source, keepIdentity, false, true, nullptr, nullptr, update);
}

// ---- kinds -----------------------------------------------------------------------------------------------

bool IsSelectAreaLayer(const std::shared_ptr<ZTLayer>& layer) {
    // The kind shows in the parameter being present, whatever its value; a null layer is of no
    // kind. The test below works the same way.
    return layer && layer->HasParameter(LayerParam::kSelectArea);
}
bool IsMonochromeFillLayer(const std::shared_ptr<ZTLayer>& layer) {
    return layer && layer->HasParameter(LayerParam::kMonochromeFill);
}

} // namespace Zantor

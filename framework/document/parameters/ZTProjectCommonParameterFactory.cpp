/*
 * Carries the parameters that layers of different kinds have in common, and the canvas's grid and
 * tone-area settings, between memory and database rows and from one layer or canvas to another.
 * Layer rows are handled either in one call, which runs the row itself, or in two steps with the
 * caller running the row in between; both ways share QueueCommonLayerWrites, QueueCommonLayerReads
 * and TakeCommonLayerReads. Layer objects are saved as a chain of their own, reached from the
 * layer's row through FirstLayerObject and written after that row. A new column therefore touches
 * the declaring, writing, reading and copying steps together. Plug-in entries, bank item copying
 * and layer kind tests complete the code.
 */
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"

#include <cmath>
#include <unordered_map>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerObject.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/items/ZTCanvasItemBase.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor {

using namespace LayerParam;

namespace {

// A column name made once for each thread: every layer read or written asks for the same few dozen. Kept by
// the address of its text: every name this file hands over is a literal.
const ZTString& C(const char* name) {
    // Being thread-local, the map needs no lock. Growth does not move its elements, so a reference
    // handed out earlier stays good while the thread lives.
    thread_local std::unordered_map<const char*, ZTString> names;
    // The key is the pointer, not the characters. The same text at two addresses merely makes two
    // entries, but a reused buffer would be answered with the name first stored for its address,
    // so pass literals or the constant tables below.
    ZTString& kept = names[name];
    if (kept.GetLength() == 0) kept = ZTString(name);
    return kept;
}

// Red, green, blue: Writer::Color and the SetRGB32 call on reading both rely on this order.
const char* const kDrawColorMainColumns[3] = {"DrawColorMainRed", "DrawColorMainGreen", "DrawColorMainBlue"};
const char* const kDrawColorSubColumns[3] = {"DrawColorSubRed", "DrawColorSubGreen", "DrawColorSubBlue"};
// Index, black, white. The writing and reading steps address these by position, so a reordering
// here has to be matched in both.
const char* const kLayerColorTypeColumns[3] = {"LayerColorTypeIndex", "LayerColorTypeBlackChecked",
                                               "LayerColorTypeWhiteChecked"};
// Declaration order.
const char* const kPreviewColumns[7] = {"PreviewColorTypeIndex",        "PreviewColorTypeBlackChecked",
                                        "PreviewColorTypeWhiteChecked", "PreviewColorTypeColorToAlpha",
                                        "PreviewColorTypeApplyOpacity", "PreviewColorTypeThresholdImage",
                                        "PreviewColorTypeThresholdAlpha"};
// Position 0 goes with the binarize field and position 1 with the threshold field.
const char* const kPreviewMaskColumns[2] = {"PreviewMaskBinarize", "PreviewMaskThreshold"};
// Red, green, blue, as for the draw colours.
const char* const kShowImageAreaColumns[3] = {"ShowImageAreaColorRed", "ShowImageAreaColorGreen",
                                              "ShowImageAreaColorBlue"};
// The position is the key in ZTDrawUpperMipmapMap: 0 monochrome, 1 line, 2 edge, 3 tone. The flag
// columns below run in the same order, so one key picks a matching pair.
const char* const kUpperIndexColumns[4] = {"DrawUpperMipmapForMonochromeIndex", "DrawUpperMipmapForLineIndex",
                                           "DrawUpperMipmapForEdgeIndex", "DrawUpperMipmapForToneIndex"};
const char* const kUpperFlagColumns[4] = {"DrawUpperMipmapForMonochromeUse", "DrawUpperMipmapForLineFlag",
                                          "DrawUpperMipmapForEdgeFlag", "DrawUpperMipmapForToneFlag"};

// Ties the parameter id of a hook's kind to the column that stores this kind as an integer.
struct HookColumn {
    uint32_t kindId;
    const char* column;
};
// Drives both the declaration and the writing of these columns. Keep the array size in step with
// the entries: too small a size does not compile, while too large a one leaves trailing entries
// with a null column name.
const HookColumn kHookColumns[18] = {
    {kDrawToRenderOffscreenType, "DrawToRenderOffscreenType"},
    {kDrawToMaskOffscreenType, "DrawToMaskOffscreenType"},
    {kSpecialRenderType, "SpecialRenderType"},
    {kDrawToRenderMipmapType, "DrawToRenderMipmapType"},
    {kDrawToMaskMipmapType, "DrawToMaskMipmapType"},
    {kEffectLayerRenderType, "EffectLayerRenderType"},
    {kEffectRenderType, "EffectRenderType"},
    {kEffectReferAreaType, "EffectReferAreaType"},
    {kEffectSetUpdateRectType, "EffectSetUpdateRectType"},
    {kEffectOffscreenFixType, "EffectOffscreenFixType"},
    {kEffectOffscreenMoveType, "EffectOffscreenMoveType"},
    {kMoveOffsetAndExpandType, "MoveOffsetAndExpandType"},
    {kFixOffsetAndExpandType, "FixOffsetAndExpandType"},
    {kRenderBoundForLayerMoveType, "RenderBoundForLayerMoveType"},
    {kMaskBoundForLayerMoveType, "MaskBoundForLayerMoveType"},
    {kSetRenderThumbnailInfoType, "SetRenderThumbnailInfoType"},
    {kSetMaskThumbnailInfoType, "SetMaskThumbnailInfoType"},
    {kDrawRenderThumbnailType, "DrawRenderThumbnailType"},
};
// Hooks with their kinds, in copy order.
const uint32_t kHookCopyOrder[36] = {30, 31, 34, 35, 32, 33, 50, 51, 52, 53, 60, 61, 62, 63, 64, 65, 66, 67,
                                     70, 71, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95};

const ZTString kLayerObjectTable("LayerObject");
// 32 hexadecimal digits and 4 hyphens, the usual text form of a UUID. UuidSetFromText cuts by this
// length, so joined texts can be split again without a separator.
constexpr int32_t kUuidTextLength = 36;

// Joins the texts with nothing between them, in the set's own order: two UUIDs give 72 units. An
// empty set gives an empty text, which the callers avoid storing by writing NULL instead.
ZTString UuidSetText(const ZTUuidSet& uuids) {
    ZTString out;
    for (const auto& uuid : uuids) {
        ZTString one;
        uuid.ToString(one);
        out.Append(one);
    }
    return out;
}

// Consecutive 36-unit pieces; a shorter tail is ignored.
std::shared_ptr<ZTUuidSet> UuidSetFromText(const ZTString& text) {
    auto uuids = std::make_shared<ZTUuidSet>();
    // Whole pieces only: 72 units give 2, and 80 units also give 2 with the last 8 left over. A
    // text shorter than 36 gives an empty set, not a null pointer.
    const int32_t count = text.GetLength() / kUuidTextLength;
    for (int32_t i = 0; i < count; ++i) {
        ZTUuid uuid;
        // SRange takes a start and a length, so the pieces are {0, 36}, {36, 36}, {72, 36} and so
        // on.
        uuid.FromString(ZTString(text, SRange{i * kUuidTextLength, kUuidTextLength}));
        // A UUID that occurs twice in the text is kept once.
        uuids->insert(uuid);
    }
    return uuids;
}

// Queues values on a row; texts are held by the queued values themselves.
class Writer {
public:
    // Keeps a reference to the row, so a Writer must not outlive it. Nothing is sent from here:
    // the values wait on the row until someone calls WriteValues.
    explicit Writer(ZTDBTableRow& row) : m_row(row) {}
    // A default-made ZTDBVariant stands for NULL.
    void Null(const char* column) { m_row.SetValue(C(column), ZTDBVariant()); }
    void Nulls(const char* const* columns, int32_t count) {
        for (int32_t i = 0; i < count; ++i) Null(columns[i]);
    }
    void Int(const char* column, int32_t value) { m_row.SetValue(C(column), ZTDBVariant(value)); }
    void UInt(const char* column, uint32_t value) { m_row.SetValue(C(column), ZTDBVariant(value)); }
    void Double(const char* column, double value) { m_row.SetValue(C(column), ZTDBVariant(value)); }
    // Puts a copy of the text behind a shared pointer, so callers may pass a temporary such as the
    // result of UuidSetText, which is gone long before the row is written.
    void Text(const char* column, const ZTString& text) {
        m_row.SetValue(C(column), ZTDBVariant(std::make_shared<ZTString>(text)));
    }
    // Expects three column names in the order red, green, blue.
    void Color(const char* const* columns, const ZTRGBColor& color) {
        UInt(columns[0], color.GetRed());
        UInt(columns[1], color.GetGreen());
        UInt(columns[2], color.GetBlue());
    }

private:
    ZTDBTableRow& m_row;
};

// Present: its value; removed: NULL in its columns; otherwise nothing.
template <class T, class Owner, class F>
void ApplyRule(const Owner& owner, uint32_t id, Writer& w, const char* const* columns, int32_t count, F write) {
    // T has to be named at each call because it cannot be deduced from the arguments, while Owner
    // may be a layer or a canvas. A parameter that is neither present nor marked as removed queues
    // no value at all; that is how it differs from a removed one, whose columns are set to NULL.
    T value{};
    if (owner->GetParameter(id, value)) write(value);
    else if (owner->IsParameterRemoved(id)) w.Nulls(columns, count);
}

// Copies one typed value; what the source lacks goes from the destination only with remove-absent.
template <class T, class Owner>
bool CopyTyped(const Owner& source, const Owner& destination, uint32_t id, bool removeAbsent, T* out = nullptr) {
    // Copying a T that is a shared pointer would leave source and destination with the same object
    // behind it. For this reason the bank item sets and the layer object list are copied by their
    // own code and not through here.
    T value{};
    if (source->GetParameter(id, value)) {
        destination->SetParameter(id, value);
        // Written only on success. On a false answer the caller's variable still holds its earlier
        // value, so test the result before using it.
        if (out) *out = value;
        return true;
    }
    if (removeAbsent) destination->RemoveParameter(id);
    return false;
}

// Copies a value whatever its type (the hooks, each of its own signature).
void CopyRaw(const std::shared_ptr<ZTLayer>& source, const std::shared_ptr<ZTLayer>& destination, uint32_t id,
             bool removeAbsent) {
    // Looks the value up in the raw store and hands it on as it is, since no single T would fit
    // hooks of differing signatures.
    const auto& values = source->Parameters().GetValues();
    auto it = values.find(id);
    if (it != values.end()) destination->Parameters().SetAny(id, it->second);
    else if (removeAbsent) destination->RemoveParameter(id);
}

// ---- plug-in entries: no throw crosses into a plug-in ----

std::shared_ptr<ZTLayer> LayerOf(ZTWrapLayer* handle) { return handle ? handle->GetLayer() : nullptr; }

// Answers 1 and fills rgb[0] to rgb[2] with red, green and blue only if the layer's draw colour is
// switched on and the wanted colour, sub for a nonzero sub and main otherwise, is there. On a 0
// answer rgb is left as it was.
int32_t GetDrawColorEntry(ZTWrapLayer* handle, int32_t sub, uint32_t* rgb) {
    try {
        auto layer = LayerOf(handle);
        ZTRGBColor color;
        if (!rgb || GetLayerDrawColorEnable(layer) == 0) return 0;
        if (!(sub ? GetLayerSubDrawColor(layer, color) : GetLayerDrawColor(layer, color))) return 0;
        rgb[0] = color.GetRed();
        rgb[1] = color.GetGreen();
        rgb[2] = color.GetBlue();
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t SetDrawColorEntry(ZTWrapLayer* handle, int32_t sub, uint32_t red, uint32_t green, uint32_t blue) {
    try {
        auto layer = LayerOf(handle);
        if (!layer) return 0;
        // Setting a colour also switches the draw colour on. Without that, GetDrawColorEntry would
        // go on answering 0 for the colour just set.
        SetLayerDrawColorEnable(layer, 1);
        ZTRGBColor color;
        // Takes the channels as 32-bit values, the same scale in which GetDrawColorEntry gives
        // them out.
        color.SetRGB32(red, green, blue);
        if (sub) SetLayerSubDrawColor(layer, color);
        else SetLayerDrawColor(layer, color);
    } catch (...) {
    }
    return 0;
}

void SetReferLayerEntry(ZTWrapLayer* handle, uint32_t value) {
    try {
        SetLayerReferLayer(LayerOf(handle), value);
    } catch (...) {
    }
}

// Any nonzero value counts as on.
void SetDraftLayerEntry(ZTWrapLayer* handle, int32_t on) {
    try {
        SetLayerDraft(LayerOf(handle), on != 0);
    } catch (...) {
    }
}

} // namespace

// ---- registration ------------------------------------------------------------------------------------

void RegisterCommonParameterFactory(uint32_t option) {
    // Makes a new factory on each call and does not ask HasCommonParameterFactory first; a caller
    // that must not register twice has to ask for itself.
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTProjectCommonParameterFactory>(option));
}

// Goes by the dynamic type, so a factory of a derived class counts too. Before there is a global
// manager the answer is false.
bool HasCommonParameterFactory() {
    auto manager = ZTProjectParameterManager::GetGlobal();
    if (!manager) return false;
    for (const auto& factory : manager->GetFactories())
        if (dynamic_cast<ZTProjectCommonParameterFactory*>(factory.get())) return true;
    return false;
}

bool IsCommonLayerParameterId(uint32_t id) {
    // Takes in the ids listed in kHookCopyOrder, hooks and kinds alike, and also the numbers
    // between its groups: 36 is answered true although it is not in that list.
    if (id >= 30 && id <= 95) return true;
    switch (id) {
    case kDrawColorMain: case kDrawColorSub: case kDrawColorEnable: case kReferLayer: case kClipGroup:
    case kOutputAttribute: case kMaterialContentType: case kPreviewColorType: case kLayerColorType:
    case kUsePreviewColorType: case kPreviewMaskColorType: case kUsePreviewMaskColorType: case kEffectRangeType:
    case kDrawUpperMipmapInUse: case kDrawUpperMipmapInfo: case kEffectLevelFixed: case kEffectMipmapInUse:
    case kShowImageArea: case kShowImageAreaColor: case kBankItemUuid: case kLayerObjectList:
    case kCurrentLayerObjectUUID: case kEnableSelectLayerObject: case kLayerObjectUnreadLink: case kSeparateCache:
    case kSeparateCacheMipmap:
        return true;
    default:
        return false;
    }
}

// ---- plug-in table -------------------------------------------------------------------------------------

void ZTProjectCommonParameterFactory::RegisterLayerOperations(SLayerOperationTable* table) {
    // Sets just these four entries and leaves the rest of the table alone, so entries filled in by
    // others survive.
    if (!table) return;
    table->GetDrawColor = &GetDrawColorEntry;
    table->SetDrawColor = &SetDrawColorEntry;
    table->SetReferLayer = &SetReferLayerEntry;
    table->SetDraftLayer = &SetDraftLayerEntry;
}

// ---- layer columns -------------------------------------------------------------------------------------

void ZTProjectCommonParameterFactory::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    auto array = scheme->GetArray();
    // The object table is looked up before it is declared, so that a table already in the array is
    // reused. It has to be settled ahead of the FirstLayerObject column below, which links to it.
    std::shared_ptr<ZTElementScheme> objects = array ? array->Find(kLayerObjectTable) : nullptr;
    if (!objects && array) objects = ZTLayerObject::DeclareScheme(*array);
    // Type 1 is the one used here for columns written through Int and UInt. The varying argument
    // is the lock type: 0 for plain settings, 1 for the hook kinds.
    auto integer = [&](const char* column, int32_t lockType) { scheme->AddParameter(C(column), 1, 0, lockType, 0); };
    for (const char* c : kDrawColorMainColumns) integer(c, 0);
    for (const char* c : kDrawColorSubColumns) integer(c, 0);
    integer("DrawColorEnable", 0);
    integer("ReferLayer", 0);
    integer("DraftLayer", 0);
    integer("MaterialContentType", 0);
    for (const char* c : kLayerColorTypeColumns) integer(c, 0);
    for (const char* c : kPreviewColumns) integer(c, 0);
    integer("UsePreviewColorType", 0);
    for (const char* c : kPreviewMaskColumns) integer(c, 0);
    integer("UsePreviewMaskColorType", 0);
    integer("EffectRangeType", 0);
    for (const auto& hook : kHookColumns) integer(hook.column, 1);
    for (const char* c : kShowImageAreaColumns) integer(c, 0);
    // Type 3 is used for columns that hold text; this one takes the joined UUIDs made by
    // UuidSetText.
    scheme->AddParameter(C("BankItemUuid"), 3, 0, 1, 0);
    scheme->AddLinkedParameter(C("FirstLayerObject"), objects, 4, 1, 0);
    integer("EnableSelectLayerObject", 0);
    scheme->AddParameter(C("CurrentLayerObjectUUID"), 3, 0, 0, 0);
}

namespace {

// Queues the layer's common columns on its row; answers the object list to save after the row, if any.
std::shared_ptr<ZTLayerObjectList> QueueCommonLayerWrites(const std::shared_ptr<ZTLayer>& layer, ZTDBTableRow& row) {
    // Only queues: the caller runs WriteValues, and saves the returned list afterwards. The result
    // is null if the layer has no object list parameter.
    Writer w(row);
    ApplyRule<ZTRGBColor>(layer, kDrawColorMain, w, kDrawColorMainColumns, 3,
                          [&](const ZTRGBColor& c) { w.Color(kDrawColorMainColumns, c); });
    ApplyRule<ZTRGBColor>(layer, kDrawColorSub, w, kDrawColorSubColumns, 3,
                          [&](const ZTRGBColor& c) { w.Color(kDrawColorSubColumns, c); });
    // ApplyRule takes an array of names so that it can set several columns to NULL at once; a
    // single column is therefore wrapped in an array of one, here and below.
    static const char* const kEnable[1] = {"DrawColorEnable"};
    ApplyRule<uint32_t>(layer, kDrawColorEnable, w, kEnable, 1, [&](uint32_t v) { w.UInt(kEnable[0], v); });
    ApplyRule<SLayerColorType>(layer, kLayerColorType, w, kLayerColorTypeColumns, 3, [&](const SLayerColorType& t) {
        w.Int(kLayerColorTypeColumns[0], t.index);
        w.UInt(kLayerColorTypeColumns[1], t.black);
        w.UInt(kLayerColorTypeColumns[2], t.white);
    });
    ApplyRule<SPreviewRenderColorType>(layer, kPreviewColorType, w, kPreviewColumns, 7,
                                       [&](const SPreviewRenderColorType& t) {
                                           w.Int(kPreviewColumns[0], t.index);
                                           w.UInt(kPreviewColumns[1], t.black);
                                           w.UInt(kPreviewColumns[2], t.white);
                                           w.UInt(kPreviewColumns[3], t.colorToAlpha);
                                           w.UInt(kPreviewColumns[4], t.applyOpacity);
                                           w.UInt(kPreviewColumns[5], t.imageThreshold);
                                           w.UInt(kPreviewColumns[6], t.alphaThreshold);
                                       });
    // The two switches and the range type are always written.
    uint32_t u = 0;
    int32_t i = 0;
    // Does not go through ApplyRule: a layer that never had this parameter gets an explicit NULL,
    // where ApplyRule would have queued nothing.
    if (layer->GetParameterUInt(kUsePreviewColorType, u)) w.UInt("UsePreviewColorType", u);
    else w.Null("UsePreviewColorType");
    ApplyRule<SPreviewMaskColorType>(layer, kPreviewMaskColorType, w, kPreviewMaskColumns, 2,
                                     [&](const SPreviewMaskColorType& t) {
                                         w.UInt(kPreviewMaskColumns[0], t.binarize);
                                         w.UInt(kPreviewMaskColumns[1], t.threshold);
                                     });
    if (layer->GetParameterUInt(kUsePreviewMaskColorType, u)) w.UInt("UsePreviewMaskColorType", u);
    else w.Null("UsePreviewMaskColorType");
    if (layer->GetParameterInt(kEffectRangeType, i)) w.Int("EffectRangeType", i);
    else w.Null("EffectRangeType");
    static const char* const kRefer[1] = {"ReferLayer"};
    ApplyRule<uint32_t>(layer, kReferLayer, w, kRefer, 1, [&](uint32_t v) { w.UInt(kRefer[0], v); });
    // The draft mark lives in the output attribute.
    w.Null("DraftLayer");
    // Also carries the draft state: on reading, this column takes precedence and DraftLayer is
    // consulted only in its absence.
    static const char* const kOutput[1] = {"OutputAttribute"};
    ApplyRule<uint32_t>(layer, kOutputAttribute, w, kOutput, 1, [&](uint32_t v) { w.UInt(kOutput[0], v); });
    static const char* const kMaterial[1] = {"MaterialContentType"};
    ApplyRule<int32_t>(layer, kMaterialContentType, w, kMaterial, 1, [&](int32_t v) { w.Int(kMaterial[0], v); });
    // The address of the entry's own column pointer serves as an array of one name. What is stored
    // is the integer kind, not the hook function.
    for (const auto& hook : kHookColumns)
        ApplyRule<int32_t>(layer, hook.kindId, w, &hook.column, 1, [&](int32_t v) { w.Int(hook.column, v); });
    ApplyRule<ZTRGBColor>(layer, kShowImageAreaColor, w, kShowImageAreaColumns, 3,
                          [&](const ZTRGBColor& c) { w.Color(kShowImageAreaColumns, c); });
    ZTDrawUpperMipmapMap upper;
    if (layer->GetParameter(kDrawUpperMipmapInfo, upper)) {
        // Once the map exists, all eight columns are set, so an entry dropped from it cannot leave
        // an old value behind. A map holding just key 1 with index 2 and flag 1 writes 2 and 1 to
        // the two line columns and NULL to the other six.
        for (int32_t key = 0; key < 4; ++key) {
            auto it = upper.find(key);
            if (it == upper.end()) {
                w.Null(kUpperIndexColumns[key]);
                w.Null(kUpperFlagColumns[key]);
            } else {
                w.Int(kUpperIndexColumns[key], it->second.index);
                w.Int(kUpperFlagColumns[key], it->second.flag);
            }
        }
    } else if (layer->IsParameterRemoved(kDrawUpperMipmapInfo)) {
        w.Nulls(kUpperIndexColumns, 4);
        w.Nulls(kUpperFlagColumns, 4);
    }
    static const char* const kBank[1] = {"BankItemUuid"};
    ApplyRule<std::shared_ptr<ZTUuidSet>>(layer, kBankItemUuid, w, kBank, 1, [&](const std::shared_ptr<ZTUuidSet>& s) {
        // A set that is present but empty or null is stored as NULL, the same as a removed one.
        if (s && !s->empty()) w.Text(kBank[0], UuidSetText(*s));
        else w.Null(kBank[0]);
    });
    std::shared_ptr<ZTLayerObjectList> objects;
    static const char* const kFirst[1] = {"FirstLayerObject"};
    ApplyRule<std::shared_ptr<ZTLayerObjectList>>(layer, kLayerObjectList, w, kFirst, 1,
                                                  [&](const std::shared_ptr<ZTLayerObjectList>& list) {
                                                      // Kept even when the list is empty; the callers test
                                                      // for that before they save a chain.
                                                      objects = list;
                                                      // Links to the first object by its main id. With no
                                                      // objects in memory it falls back to the link that
                                                      // could not be followed when the layer was read, so
                                                      // saving the layer keeps pointing at those records;
                                                      // without such a link the value is 0.
                                                      w.UInt(kFirst[0], list && !list->empty() ? list->front()->GetMainId()
                                                                                               : layer->GetUIntOrZero(kLayerObjectUnreadLink));
                                                  });
    static const char* const kSelectable[1] = {"EnableSelectLayerObject"};
    ApplyRule<uint32_t>(layer, kEnableSelectLayerObject, w, kSelectable, 1, [&](uint32_t v) { w.UInt(kSelectable[0], v); });
    std::optional<ZTUuid> current;
    if (layer->GetParameter(kCurrentLayerObjectUUID, current) && current) {
        ZTString text;
        current->ToString(text);
        w.Text("CurrentLayerObjectUUID", text);
    } else if (layer->IsParameterRemoved(kCurrentLayerObjectUUID)) {
        w.Null("CurrentLayerObjectUUID");
    }
    return objects;
}

// A non-null answer that holds nothing: the columns were queued, and there is no object list to save.
const int kQueuedWithoutObjects = 0;

} // namespace

void ZTProjectCommonParameterFactory::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                                           int32_t keep, bool writeAll) {
    // With writeAll off nothing is queued and the row is not written.
    if (!layer || !row || !writeAll) return;
    auto objects = QueueCommonLayerWrites(layer, *row);
    // The row goes first and the object chain second. The returned pointer keeps the list alive in
    // between.
    row->WriteValues();
    // An empty list saves no chain; any unread link has then already gone into FirstLayerObject.
    // For a list with objects the unread link is passed along to the chain.
    if (db && objects && !objects->empty())
        SaveLayerObjectChain(*db, *objects, keep != 0, layer->GetUIntOrZero(kLayerObjectUnreadLink));
}

std::shared_ptr<void> ZTProjectCommonParameterFactory::QueueLayerRecordWrites(std::shared_ptr<ZTLayer> layer,
                                                                              ZTDBTableRow* row, int32_t, bool writeAll) {
    // A null answer means that nothing was queued, which is why a row queued without objects has
    // to answer with something other than null.
    if (!layer || !row || !writeAll) return nullptr;
    if (auto objects = QueueCommonLayerWrites(layer, *row); objects && !objects->empty()) return objects;
    // Uses the shared pointer constructor that pairs an empty owner with a foreign address: get()
    // is not null, yet nothing is counted or deleted. The address is only compared with in
    // FinishLayerRecordWrites and never written through, so casting away const does no harm.
    return std::shared_ptr<void>(std::shared_ptr<void>(), const_cast<int*>(&kQueuedWithoutObjects));
}

void ZTProjectCommonParameterFactory::FinishLayerRecordWrites(std::shared_ptr<ZTLayer> layer, ZTDB* db, int32_t keep,
                                                              bool, const std::shared_ptr<void>& queued) {
    // The chain follows the layer's row, as it did when the row was written on its own.
    if (!db || !layer || queued.get() == &kQueuedWithoutObjects) return;
    // The void pointer must be the list given out by QueueLayerRecordWrites, since the static cast
    // does not check the type.
    const auto& objects = *std::static_pointer_cast<ZTLayerObjectList>(queued);
    if (!objects.empty()) SaveLayerObjectChain(*db, objects, keep != 0, layer->GetUIntOrZero(kLayerObjectUnreadLink));
}

namespace {

// The common columns of one layer as they are read: queued on the row, then taken once it was read.
struct SCommonLayerRead {
    // The row is given the addresses of these fields and fills them when its values are read. The
    // struct must therefore stay at one place in memory from queueing until ReadValues has run.
    // The zeros also matter afterwards, as they remain in fields for which nothing was delivered.
    uint32_t mainColor[3] = {}, subColor[3] = {}, areaColor[3] = {};
    uint32_t enable = 0, refer = 0, draft = 0, usePreview = 0, useMask = 0, output = 0, selectable = 0, first = 0;
    int32_t material = 0, range = 0;
    SLayerColorType colorType;
    SPreviewRenderColorType preview;
    SPreviewMaskColorType mask;
    int32_t upperIndex[4] = {}, upperFlag[4] = {};
    ZTString bank, current;
};

// No value may be used when this returns: the fields are filled by the later ReadValues. Each
// field has to have the type of its column, and the names must match those asked for in
// TakeCommonLayerReads.
void QueueCommonLayerReads(ZTDBTableRow& row, SCommonLayerRead& r) {
    for (int32_t k = 0; k < 3; ++k) {
        row.GetValue(C(kDrawColorMainColumns[k]), &r.mainColor[k]);
        row.GetValue(C(kDrawColorSubColumns[k]), &r.subColor[k]);
    }
    row.GetValue(C("DrawColorEnable"), &r.enable);
    row.GetValue(C("ReferLayer"), &r.refer);
    row.GetValue(C("DraftLayer"), &r.draft);
    row.GetValue(C("MaterialContentType"), &r.material);
    row.GetValue(C(kLayerColorTypeColumns[0]), &r.colorType.index);
    row.GetValue(C(kLayerColorTypeColumns[1]), &r.colorType.black);
    row.GetValue(C(kLayerColorTypeColumns[2]), &r.colorType.white);
    row.GetValue(C(kPreviewColumns[0]), &r.preview.index);
    row.GetValue(C(kPreviewColumns[1]), &r.preview.black);
    row.GetValue(C(kPreviewColumns[2]), &r.preview.white);
    row.GetValue(C(kPreviewColumns[3]), &r.preview.colorToAlpha);
    row.GetValue(C(kPreviewColumns[4]), &r.preview.applyOpacity);
    row.GetValue(C(kPreviewColumns[5]), &r.preview.imageThreshold);
    row.GetValue(C(kPreviewColumns[6]), &r.preview.alphaThreshold);
    row.GetValue(C("UsePreviewColorType"), &r.usePreview);
    row.GetValue(C(kPreviewMaskColumns[0]), &r.mask.binarize);
    row.GetValue(C(kPreviewMaskColumns[1]), &r.mask.threshold);
    row.GetValue(C("UsePreviewMaskColorType"), &r.useMask);
    row.GetValue(C("EffectRangeType"), &r.range);
    for (int32_t k = 0; k < 3; ++k) row.GetValue(C(kShowImageAreaColumns[k]), &r.areaColor[k]);
    row.GetValue(C("BankItemUuid"), &r.bank);
    // Only layers that have held objects have the cell: NULL is none.
    row.GetValue(C("FirstLayerObject"), ZTDBRecvVariant::Link(&r.first, true));
    row.GetValue(C("EnableSelectLayerObject"), &r.selectable);
    row.GetValue(C("CurrentLayerObjectUUID"), &r.current);
    row.GetValue(C("OutputAttribute"), &r.output);
    for (int32_t k = 0; k < 4; ++k) {
        row.GetValue(C(kUpperIndexColumns[k]), &r.upperIndex[k]);
        row.GetValue(C(kUpperFlagColumns[k]), &r.upperFlag[k]);
    }
}

void TakeCommonLayerReads(const std::shared_ptr<ZTLayer>& layer, ZTDB* db, const ZTDBTableRow& row, SCommonLayerRead& r) {
    // A read result of 1 is taken as delivered. The fields alone cannot tell a stored 0 from a
    // missing column, so each parameter is set only after asking for its result, and the layer
    // otherwise keeps it as it was.
    auto got = [&](const char* column) { return row.GetReadResult(C(column)) == 1; };
    auto all = [&](const char* const* columns, int32_t count) {
        for (int32_t k = 0; k < count; ++k)
            if (!got(columns[k])) return false;
        return true;
    };
    auto color = [](const uint32_t* c) {
        ZTRGBColor value;
        value.SetRGB32(c[0], c[1], c[2]);
        return value;
    };
    // Channels that were not delivered stay 0.
    if (got(kDrawColorMainColumns[0])) layer->SetParameterColor(kDrawColorMain, color(r.mainColor));
    // Red alone decides. With red delivered and green missing, the colour is still set, with green
    // 0.
    if (got(kDrawColorSubColumns[0])) layer->SetParameterColor(kDrawColorSub, color(r.subColor));
    if (got("DrawColorEnable")) layer->SetParameterUInt(kDrawColorEnable, r.enable);
    if (got("ReferLayer")) layer->SetParameterUInt(kReferLayer, r.refer);
    // Needs all three columns; a partly delivered type is dropped as a whole.
    if (all(kLayerColorTypeColumns, 3)) layer->SetParameter(kLayerColorType, r.colorType);
    // A folder never takes a preview colour type from the file.
    const bool folder = layer->IsFolder();
    // Six of the seven columns are required. Position 3, colour to alpha, is left out of the test
    // because it has a default below.
    if (!folder && got(kPreviewColumns[0]) && got(kPreviewColumns[1]) && got(kPreviewColumns[2]) &&
        got(kPreviewColumns[4]) && got(kPreviewColumns[5]) && got(kPreviewColumns[6])) {
        if (!got(kPreviewColumns[3])) r.preview.colorToAlpha = 1;
        // No column holds this field, so it is given a fixed value and does not depend on how the
        // struct was initialised.
        r.preview.mask = 0;
        layer->SetParameter(kPreviewColorType, r.preview);
    }
    if (got("EffectRangeType")) layer->SetParameterInt(kEffectRangeType, r.range);
    // Uses the same setter as CopyLayerParameters instead of storing the parameter directly.
    // Folders skip the switch along with the colour type.
    if (!folder && got("UsePreviewColorType")) SetLayerUsePreviewColorType(layer, r.usePreview);
    if (all(kPreviewMaskColumns, 2)) layer->SetParameter(kPreviewMaskColorType, r.mask);
    if (got("UsePreviewMaskColorType")) SetLayerUsePreviewMaskColorType(layer, r.useMask);
    // Files written before the output attribute carry only the draft column.
    if (got("OutputAttribute")) layer->SetParameterUInt(kOutputAttribute, r.output);
    else if (got("DraftLayer") && r.draft != 0) layer->SetParameterUInt(kOutputAttribute, 1);
    if (got("MaterialContentType")) layer->SetParameterInt(kMaterialContentType, r.material);
    // Stricter than the draw colours above: one missing channel is enough to leave the parameter
    // unset.
    if (all(kShowImageAreaColumns, 3)) layer->SetParameterColor(kShowImageAreaColor, color(r.areaColor));
    ZTDrawUpperMipmapMap upper;
    // A key enters the map only if both its index and its flag were delivered. The struct takes
    // the flag first and the index second, the reverse of the order in which the columns are
    // handled.
    for (int32_t k = 0; k < 4; ++k)
        if (got(kUpperIndexColumns[k]) && got(kUpperFlagColumns[k]))
            upper[k] = tagDrawUpperMipmapInfo{r.upperFlag[k], r.upperIndex[k]};
    if (!upper.empty()) {
        layer->SetParameter(kDrawUpperMipmapInfo, upper);
        // The in-use parameter has no column of its own among those read here, so it is brought up
        // to date after the map has been set.
        UpdateLayerDrawUpperMipmapInUse(layer);
    }
    // An empty text sets no parameter, so that the layer does not end up with an empty set.
    if (got("BankItemUuid") && r.bank.GetLength() > 0) layer->SetParameter(kBankItemUuid, UuidSetFromText(r.bank));
    if (got("EnableSelectLayerObject")) layer->SetParameterUInt(kEnableSelectLayerObject, r.selectable);
    if (got("CurrentLayerObjectUUID")) {
        ZTUuid uuid;
        uuid.FromString(r.current);
        layer->SetParameter(kCurrentLayerObjectUUID, std::optional<ZTUuid>(uuid));
    }
    // A result of kDBReadNotHeld also gives the layer a list, which stays empty when the link is
    // 0. With any other result the object list parameter is not touched.
    if (got("FirstLayerObject") || row.GetReadResult(C("FirstLayerObject")) == kDBReadNotHeld) {
        auto list = std::make_shared<ZTLayerObjectList>();
        uint32_t unread = 0;
        // Fills the list from the linked record onwards. A link at which reading stopped comes
        // back in unread.
        if (r.first != 0 && db) *list = OpenLayerObjectChain(*db, layer, r.first, &unread);
        layer->SetParameter(kLayerObjectList, list);
        // Remembers the link so that the next save can write it out again. If link 7 yields no
        // objects and comes back as unread, the list is empty, and QueueCommonLayerWrites puts 7
        // back into FirstLayerObject.
        if (unread != 0) {
            layer->SetParameterUInt(kLayerObjectUnreadLink, unread);
            ZTCanvas::NoteUnreadPart(layer, ZTUnreadPart::kLayerObjects);
        }
    }
}

} // namespace

void ZTProjectCommonParameterFactory::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                                          std::shared_ptr<void>) {
    if (!layer || !row) return;
    SCommonLayerRead read;
    QueueCommonLayerReads(*row, read);
    // Has to stand between the two calls: before it the struct holds just its initial values and
    // the row has no results to ask for.
    row->ReadValues();
    TakeCommonLayerReads(layer, db, *row, read);
}

std::shared_ptr<void> ZTProjectCommonParameterFactory::QueueLayerRecordReads(std::shared_ptr<ZTLayer> layer,
                                                                             ZTDBTableRow* row) {
    if (!layer || !row) return nullptr;
    // Lives on the heap because the row keeps the field addresses after this function returns. The
    // caller must hold the pointer until the row has been read and TakeLayerRecordReads has run.
    auto read = std::make_shared<SCommonLayerRead>();
    QueueCommonLayerReads(*row, *read);
    return read;
}

void ZTProjectCommonParameterFactory::TakeLayerRecordReads(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                                           const std::shared_ptr<void>& queued) {
    // The caller must have run ReadValues on this same row since queueing, because both the fields
    // and the read results are used. The pointer has to be the one from QueueLayerRecordReads, as
    // the cast is unchecked.
    if (!layer || !row || !queued) return;
    TakeCommonLayerReads(layer, db, *row, *std::static_pointer_cast<SCommonLayerRead>(queued));
}

void ZTProjectCommonParameterFactory::InvalidateLayerCaches(std::shared_ptr<ZTLayer> layer) {
    // The work is confined to the change counts of the layer's objects; a layer without an object
    // list is left as it is.
    if (auto list = GetLayerObjectList(layer))
        for (const auto& object : *list)
            if (object) object->ResetChangeCount();
}

// Adds to the set without clearing it, so that one set can gather from many layers. It looks at
// the layer's objects; the UUIDs stored on the layer itself are gathered by
// CollectLayerTreeBankItemUuids.
void ZTProjectCommonParameterFactory::CollectReferencedItemUuids(std::shared_ptr<ZTLayer> layer, std::set<ZTUuid>* uuids) {
    if (!uuids) return;
    if (auto list = GetLayerObjectList(layer))
        for (const auto& object : *list)
            if (object && object->GetBankItemUuid()) uuids->insert(*object->GetBankItemUuid());
}

// ---- layer copy ----------------------------------------------------------------------------------------

void ZTProjectCommonParameterFactory::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& to = info->GetNewLayer();
    const auto& from = info->GetSourceLayer();
    // Decides what happens to a parameter that the source lacks: with it on, most are removed from
    // the new layer as well; with it off, the new layer keeps its own value.
    const bool removeAbsent = info->GetRemoveAbsent() != 0;
    // The destination's thumbnail keeps its own copies of the draw colours, the enable switch and
    // the colour type, so each is passed on as the parameter is copied.
    auto thumbnail = to->GetRenderThumbnail();
    ZTRGBColor color;
    if (CopyTyped(from, to, kDrawColorMain, removeAbsent, &color) && thumbnail) thumbnail->SetMainColor(color);
    if (CopyTyped(from, to, kDrawColorSub, removeAbsent, &color) && thumbnail) thumbnail->SetSubColor(color);
    uint32_t u = 0;
    if (CopyTyped(from, to, kDrawColorEnable, removeAbsent, &u) && thumbnail) thumbnail->SetUseDrawColor(u);
    CopyTyped<int32_t>(from, to, kEffectRangeType, removeAbsent);
    CopyTyped<SPreviewRenderColorType>(from, to, kPreviewColorType, removeAbsent);
    // Goes through the setter instead of CopyTyped, as the reading step does.
    if (from->GetParameterUInt(kUsePreviewColorType, u)) SetLayerUsePreviewColorType(to, u);
    else if (removeAbsent) to->RemoveParameter(kUsePreviewColorType);
    CopyTyped<SPreviewMaskColorType>(from, to, kPreviewMaskColorType, removeAbsent);
    if (from->GetParameterUInt(kUsePreviewMaskColorType, u)) SetLayerUsePreviewMaskColorType(to, u);
    else if (removeAbsent) to->RemoveParameter(kUsePreviewMaskColorType);
    SLayerColorType type;
    if (CopyTyped(from, to, kLayerColorType, removeAbsent, &type) && thumbnail) thumbnail->SetColorType(type);
    CopyTyped<uint32_t>(from, to, kReferLayer, removeAbsent);
    CopyTyped<uint32_t>(from, to, kClipGroup, removeAbsent);
    CopyTyped<uint32_t>(from, to, kOutputAttribute, removeAbsent);
    CopyTyped<int32_t>(from, to, kMaterialContentType, removeAbsent);
    // Hooks and their kinds are both in this list, so the new layer gets the functions together
    // with the numbers that name them.
    for (uint32_t id : kHookCopyOrder) CopyRaw(from, to, id, removeAbsent);
    CopyTyped<ZTRGBColor>(from, to, kShowImageAreaColor, removeAbsent);
    CopyTyped<uint32_t>(from, to, kDrawUpperMipmapInUse, removeAbsent);
    CopyTyped<ZTDrawUpperMipmapMap>(from, to, kDrawUpperMipmapInfo, removeAbsent);
    std::shared_ptr<ZTUuidSet> bank;
    if (from->GetParameter(kBankItemUuid, bank)) {
        // Builds a new set instead of sharing the source's, and replaces each UUID that the map
        // knows. With a map of A to B, a set of A and C becomes B and C. Without a map the UUIDs
        // are taken over as they are.
        auto uuids = std::make_shared<ZTUuidSet>();
        auto map = info->GetBankItemUuidMap();
        if (bank)
            for (const auto& uuid : *bank) {
                auto it = map ? map->find(uuid) : ZTUuidMap::iterator();
                uuids->insert(map && it != map->end() ? it->second : uuid);
            }
        to->SetParameter(kBankItemUuid, uuids);
    } else if (removeAbsent) {
        to->RemoveParameter(kBankItemUuid);
    }
    CopyTyped<uint32_t>(from, to, kEnableSelectLayerObject, removeAbsent);

    std::optional<ZTUuid> sourceCurrent, newCurrent;
    const bool hadCurrent = from->GetParameter(kCurrentLayerObjectUUID, sourceCurrent);
    if (auto list = GetLayerObjectList(from)) {
        auto existing = GetLayerObjectList(to);
        // With equal counts the existing objects are overwritten pairwise by position and stay the
        // same objects, so pointers to them remain valid. Any difference in count, or
        // remove-absent being off, leads to a fresh list.
        if (removeAbsent && existing && existing->size() == list->size()) {
            for (size_t k = 0; k < list->size(); ++k) (*existing)[k]->CopyFrom((*list)[k]);
            // The current object's UUID is carried over unchanged here, whereas the other branch
            // has to look for the matching copy.
            newCurrent = sourceCurrent;
        } else {
            auto copies = std::make_shared<ZTLayerObjectList>();
            for (const auto& object : *list) {
                auto copy = ZTLayerObject::Create(to, object, info->IsUpdate());
                copies->push_back(copy);
                // A copy may bear another UUID than its source, so the current one is translated:
                // if the source's second object is current, the second copy's UUID becomes
                // current.
                if (sourceCurrent && object->GetObjectUuid() == sourceCurrent) newCurrent = copy->GetObjectUuid();
            }
            to->SetParameter(kLayerObjectList, copies);
        }
    }
    // Set after the objects, when the new UUID is known. If the source had the parameter but none
    // of its objects matched, an empty optional is stored.
    if (hadCurrent) to->SetParameter(kCurrentLayerObjectUUID, newCurrent);
}

// ---- canvas parameters ---------------------------------------------------------------------------------

namespace {
// Value column first, unit column second; the length helper in WriteCanvasParameters writes a
// double to the first and an integer to the second.
const char* const kGridDitchColumns[2] = {"GridDitch", "GridDitchUnit"};
const char* const kGridOriginXColumns[2] = {"GridOriginX", "GridOriginXUnit"};
const char* const kGridOriginYColumns[2] = {"GridOriginY", "GridOriginYUnit"};
// Leaves out the bank item set, which CopyCanvasParameters copies on its own. An id added here is
// copied as int32_t unless the type choice there names it.
const uint32_t kCanvasCopyOrder[8] = {CanvasParam::kShowGrid,      CanvasParam::kGridDitch,    CanvasParam::kGridDivide,
                                      CanvasParam::kGridOriginType, CanvasParam::kGridOriginX, CanvasParam::kGridOriginY,
                                      CanvasParam::kShowToneArea,  CanvasParam::kShowToneAreaWithImage};
} // namespace

void ZTProjectCommonParameterFactory::DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    // The number is the column type: 2 for the three lengths, which are written as doubles, and 1
    // for the integer columns.
    const std::pair<const char*, int32_t> columns[11] = {
        {"ShowGrid", 1},        {"GridDitch", 2},   {"GridDitchUnit", 1}, {"GridDivide", 1},
        {"GridOriginType", 1},  {"GridOriginX", 2}, {"GridOriginXUnit", 1}, {"GridOriginY", 2},
        {"GridOriginYUnit", 1}, {"ShowToneArea", 1}, {"ShowToneAreaWithImage", 1}};
    for (const auto& [name, type] : columns) scheme->AddParameter(C(name), type, 0, 0, 0);
    scheme->AddParameter(C("BankItemUuid"), 3, 0, 1, 0);
}

void ZTProjectCommonParameterFactory::WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB*, ZTDBTableRow* row,
                                                            int32_t, std::shared_ptr<void>) {
    // A canvas at any other load level writes nothing, so its row keeps the stored values.
    if (!canvas || !row || canvas->GetLoadLevel() != 3) return;
    Writer w(*row);
    static const char* const kShowGrid[1] = {"ShowGrid"};
    ApplyRule<uint32_t>(canvas, CanvasParam::kShowGrid, w, kShowGrid, 1, [&](uint32_t v) { w.UInt(kShowGrid[0], v); });
    // Writes a length as a pair of value and unit; when the parameter has been removed, both
    // columns become NULL.
    auto length = [&](uint32_t id, const char* const* columns) {
        ApplyRule<SLength>(canvas, id, w, columns, 2, [&](const SLength& l) {
            w.Double(columns[0], l.value);
            w.Int(columns[1], l.unit);
        });
    };
    length(CanvasParam::kGridDitch, kGridDitchColumns);
    static const char* const kDivide[1] = {"GridDivide"};
    ApplyRule<int32_t>(canvas, CanvasParam::kGridDivide, w, kDivide, 1, [&](int32_t v) { w.Int(kDivide[0], v); });
    static const char* const kOriginType[1] = {"GridOriginType"};
    ApplyRule<int32_t>(canvas, CanvasParam::kGridOriginType, w, kOriginType, 1, [&](int32_t v) { w.Int(kOriginType[0], v); });
    length(CanvasParam::kGridOriginX, kGridOriginXColumns);
    length(CanvasParam::kGridOriginY, kGridOriginYColumns);
    static const char* const kTone[1] = {"ShowToneArea"};
    ApplyRule<int32_t>(canvas, CanvasParam::kShowToneArea, w, kTone, 1, [&](int32_t v) { w.Int(kTone[0], v); });
    static const char* const kToneImage[1] = {"ShowToneAreaWithImage"};
    ApplyRule<uint32_t>(canvas, CanvasParam::kShowToneAreaWithImage, w, kToneImage, 1,
                        [&](uint32_t v) { w.UInt(kToneImage[0], v); });
    static const char* const kBank[1] = {"BankItemUuid"};
    ApplyRule<std::shared_ptr<ZTUuidSet>>(canvas, CanvasParam::kBankItemUuid, w, kBank, 1,
                                          [&](const std::shared_ptr<ZTUuidSet>& s) {
                                              if (s && !s->empty()) w.Text(kBank[0], UuidSetText(*s));
                                              else w.Null(kBank[0]);
                                          });
    // Sends what was queued above. Unlike a layer's row, no records of its own follow it.
    row->WriteValues();
}

bool ZTProjectCommonParameterFactory::ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB*, ZTDBTableRow* row,
                                                           int32_t level2, std::shared_ptr<void>, std::shared_ptr<void>) {
    // A nonzero level2, like a null argument, reads nothing and still answers true, so true does
    // not mean that values were set.
    if (!canvas || !row || level2 != 0) return true;
    uint32_t showGrid = 0, toneWithImage = 0;
    // The locals are filled by ReadValues below, so they have to stay in scope until then. Their
    // initial values never reach the canvas by themselves, because each parameter is set only when
    // its column was delivered.
    int32_t divide = 1, originType = 0, tone = 0;
    SLength ditch, originX, originY;
    ZTString bank;
    row->GetValue(C("ShowGrid"), &showGrid);
    row->GetValue(C("GridDitch"), &ditch.value);
    row->GetValue(C("GridDitchUnit"), &ditch.unit);
    row->GetValue(C("GridDivide"), &divide);
    row->GetValue(C("GridOriginType"), &originType);
    row->GetValue(C("GridOriginX"), &originX.value);
    row->GetValue(C("GridOriginXUnit"), &originX.unit);
    row->GetValue(C("GridOriginY"), &originY.value);
    row->GetValue(C("GridOriginYUnit"), &originY.unit);
    row->GetValue(C("ShowToneArea"), &tone);
    row->GetValue(C("ShowToneAreaWithImage"), &toneWithImage);
    row->GetValue(C("BankItemUuid"), &bank);
    row->ReadValues();
    auto got = [&](const char* column) { return row->GetReadResult(C(column)) == 1; };
    if (got("ShowGrid")) canvas->SetParameterUInt(CanvasParam::kShowGrid, showGrid);
    // The value column alone is tested, for the two origins as well; if the unit is missing, the
    // length goes in with the unit SLength starts with.
    if (got("GridDitch")) canvas->SetParameter(CanvasParam::kGridDitch, ditch);
    if (got("GridDivide")) canvas->SetParameterInt(CanvasParam::kGridDivide, divide);
    if (got("GridOriginType")) canvas->SetParameterInt(CanvasParam::kGridOriginType, originType);
    if (got("GridOriginX")) canvas->SetParameter(CanvasParam::kGridOriginX, originX);
    if (got("GridOriginY")) canvas->SetParameter(CanvasParam::kGridOriginY, originY);
    if (got("ShowToneArea")) canvas->SetParameterInt(CanvasParam::kShowToneArea, tone);
    if (got("ShowToneAreaWithImage")) canvas->SetParameterUInt(CanvasParam::kShowToneAreaWithImage, toneWithImage);
    // An empty text leaves the canvas without the parameter, as with layers.
    if (got("BankItemUuid") && bank.GetLength() > 0) canvas->SetParameter(CanvasParam::kBankItemUuid, UuidSetFromText(bank));
    return true;
}

void ZTProjectCommonParameterFactory::CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination,
                                                           std::shared_ptr<ZTCanvas> source, bool removeAbsent) {
    if (!destination || !source) return;
    for (uint32_t id : kCanvasCopyOrder) {
        // Picks the type in which each parameter is stored: SLength for the three lengths,
        // uint32_t for the two switches, int32_t for the rest. These are the same types the
        // writing and reading steps use.
        const bool copied = id == CanvasParam::kGridDitch || id == CanvasParam::kGridOriginX || id == CanvasParam::kGridOriginY
                                ? CopyTyped<SLength>(source, destination, id, false)
                            : id == CanvasParam::kShowGrid || id == CanvasParam::kShowToneAreaWithImage
                                ? CopyTyped<uint32_t>(source, destination, id, false)
                                : CopyTyped<int32_t>(source, destination, id, false);
        // CopyTyped is told not to remove, so that removal is handled here once for the three
        // types.
        if (!copied && removeAbsent) destination->RemoveParameter(id);
    }
    // The copy gets a set of its own.
    std::shared_ptr<ZTUuidSet> bank;
    // A null set in the source becomes an empty set in the copy.
    if (source->GetParameter(CanvasParam::kBankItemUuid, bank))
        destination->SetParameter(CanvasParam::kBankItemUuid, std::make_shared<ZTUuidSet>(bank ? *bank : ZTUuidSet()));
    else if (removeAbsent)
        destination->RemoveParameter(CanvasParam::kBankItemUuid);
}

void ZTProjectCommonParameterFactory::ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) {
    if (!canvas) return;
    // Drops the six grid parameters. The tone area parameters and the bank item set stay on the
    // canvas.
    for (uint32_t id : {CanvasParam::kShowGrid, CanvasParam::kGridDitch, CanvasParam::kGridDivide,
                        CanvasParam::kGridOriginType, CanvasParam::kGridOriginX, CanvasParam::kGridOriginY})
        canvas->RemoveParameter(id);
}

// ---- bank items ----------------------------------------------------------------------------------------

void CollectLayerTreeBankItemUuids(const std::shared_ptr<ZTLayer>& layer, bool withSubtree, ZTUuidSet& uuids) {
    if (!layer) return;
    std::shared_ptr<ZTUuidSet> own;
    // Adds to whatever the set already holds; a UUID used by several layers is kept once.
    if (layer->GetParameter(kBankItemUuid, own) && own) uuids.insert(own->begin(), own->end());
    if (!withSubtree) return;
    // Goes down the tree by recursion, each layer adding its own UUIDs before those of its
    // children.
    for (int32_t i = 0; i < layer->GetChildCount(); ++i) CollectLayerTreeBankItemUuids(layer->GetChildAt(i), true, uuids);
}

void CopyReferencedBankItems(const std::shared_ptr<ZTCanvasItemBank>& source, const std::shared_ptr<ZTLayer>& layer,
                             const std::shared_ptr<ZTLayerObject>& object,
                             const std::shared_ptr<ZTCanvasItemBank>& destination, bool withSubtree) {
    if (!source || !destination) return;
    ZTUuidSet uuids;
    // An object takes precedence: when one is given, the layer and withSubtree are ignored, and an
    // object without an item UUID leads to nothing being copied.
    if (object) {
        if (object->GetBankItemUuid()) uuids.insert(*object->GetBankItemUuid());
    } else {
        CollectLayerTreeBankItemUuids(layer, withSubtree, uuids);
    }
    for (const auto& uuid : uuids) {
        // An item already in the destination under this UUID is kept and not overwritten, so
        // repeating the call adds no second copy.
        if (destination->FindItem(uuid)) continue;
        auto item = source->FindItem(uuid);
        // A UUID unknown to the source is passed over, and the remaining items are still copied.
        if (!item) continue;
        // The copy is added under the source's UUID, so layers that refer to the item by that UUID
        // find it in the destination bank too.
        if (auto copy = item->Clone(destination, source)) destination->AddItem(copy, uuid, false);
    }
}

// ---- geometry and kinds --------------------------------------------------------------------------------

SPoint RoundPointD(const SPointD& point) { return SPoint{RoundToNearest(point.x), RoundToNearest(point.y)}; }

// The kind tests here and below go by the presence of a parameter, not its value, and answer false
// for a null layer.
bool IsGradationFillLayer(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(kGradationFill); }
bool IsFilterLayer(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(kFilterLayer); }
bool IsRulerLayer(const std::shared_ptr<ZTLayer>& layer) {
    // Either of the two parameters is enough.
    return layer && (layer->HasParameter(kRulerVectorData) || layer->HasParameter(kSpecialRuler));
}
bool Is3DLayer(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(k3DManager); }
bool IsResizableImageLayer(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(kResizableImage); }
bool IsComicStoryLayer(const std::shared_ptr<ZTLayer>& layer) {
    int32_t value = 0;
    // Story and nombre layers share one parameter and differ in its value, 1 here and 2 below, so
    // no layer is both. Without the parameter both tests answer false.
    return layer && layer->GetParameterInt(kComicStoryInfoType, value) && value == 1;
}
bool IsComicNombreLayer(const std::shared_ptr<ZTLayer>& layer) {
    int32_t value = 0;
    return layer && layer->GetParameterInt(kComicStoryInfoType, value) && value == 2;
}

} // namespace Zantor

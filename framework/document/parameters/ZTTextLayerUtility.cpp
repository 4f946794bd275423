/*
 * Gives a layer its text: builds text layers, moves their text objects between the document's
 * table rows and memory, lays them out again after a load, and draws them into the layer's render
 * image and its reduced levels. The layer's state is one ZTTextLayerManager held as a layer
 * parameter; without it the functions here do nothing or answer 0 or null. Saving, loading,
 * copying and cache clearing come in through ZTTextLayerUtility, drawing and moving through
 * function pointers installed on the layer together with a numeric code. Drawing shares one global
 * lock, created by RegisterTextLayerUtility, which therefore has to run before any layer is drawn.
 */
#include "framework/document/parameters/ZTTextLayerUtility.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTTextLayerPlugIn.h"
#include "framework/document/canvas/ZTMarkedFolder.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/render/ZTLayerTransform.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/text/ZTAttributedStringFromRichText.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/document/text/ZTTextLayout.h"
#include "framework/document/text/ZTTextLayoutDecorators.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/ui/text/ZTRichTextInput.h"

namespace Zantor {

namespace {

// These codes go with the hooks when they are installed, and ReadLayerParameters puts a hook back
// only where the stored code equals the one here. Changing a value would leave layers saved with
// the old one without their drawing or moving function.
constexpr int32_t kDrawCode = 40, kMoveCode = 50;
constexpr uint32_t kTypeTwoMoveFlag = 0x10000000u;

// These strings are the column names in stored documents, so renaming one makes the values already
// saved under it unreachable.
const ZTString kType("TextLayerType");
const ZTString kString("TextLayerString");
const ZTString kAttributes("TextLayerAttributes");
const ZTString kStringArray("TextLayerStringArray");
const ZTString kAttributesArray("TextLayerAttributesArray");
const ZTString kAddAttributes("TextLayerAddAttributesV01");
const ZTString kAttributesVersion("TextLayerAttributesVersion");
const ZTString kOffscreenType("DrawToRenderOffscreenType");
const ZTString kMipmapType("DrawToRenderMipmapType");
const ZTString kMoveType("MoveOffsetAndExpandType");

// Null until RegisterTextLayerUtility has run and again once a ZTTextLayerUtility is destroyed. It
// is an atomic shared pointer so that a thread that has loaded it keeps the lock object alive even
// if the global is cleared meanwhile.
std::atomic<std::shared_ptr<ZTCriticalSection>> g_textLock;

std::shared_ptr<ZTTextLayerManager> NewManager(int32_t type, const SLayerColorType& color) {
    return std::make_shared<ZTTextLayerManager>(type, color.index, int32_t(color.black), int32_t(color.white));
}

void ClearRenderThumbnailSource(const std::shared_ptr<ZTLayer>& layer) {
    if (auto thumbnail = layer->GetRenderThumbnail()) thumbnail->SetFixMode(0);
}

void InstallHooks(const std::shared_ptr<ZTLayer>& layer) {
    SetLayerDrawToRenderMipmap(layer, &TextDrawToRenderMipmap, kDrawCode);
    SetLayerDrawToRenderOffscreen(layer, &TextDrawToRenderOffscreen, kDrawCode);
    SetLayerMoveOffsetAndExpand(layer, &TextMoveOffsetAndExpand, kMoveCode);
}

// Drawing the image, like every text drawing, holds the text lock while there is one: the renderer's
// workers may be drawing text meanwhile.
void RenderObject(ZTTextObject& object, const std::shared_ptr<ZTVOffscreen>& target) {
    // The local copy is declared before the guard, so the guard lets go first and the lock object
    // cannot vanish while it is held.
    const auto lock = GetTextLock();
    if (!lock) return object.Render(nullptr, target);
    ZTAutoCriticalSection hold(*lock);
    object.Render(nullptr, target);
}

// Each text object's image becomes an image element of the layer's file, sized to the object.
void StoreObjectImages(const std::shared_ptr<ZTLayer>& layer, ZTTextLayerManager& manager, ZTDB* db, bool keep) {
    for (int32_t i = 0; i < manager.GetTextObjectCount(); ++i) {
        auto object = manager.GetTextObject(i);
        auto image = object->GetImage();
        // An image emptied by an invalidation or no longer showing the text is drawn anew first.
        if (!image || object->IsContentStale()) {
            RenderObject(*object, layer->GetRenderOffscreen());
            image = object->GetImage();
        }
        // An object that still has no image after the drawing is skipped; its text and attributes
        // are saved all the same.
        if (!image) continue;
        // An image with main id 0 is not yet an element of the file, so a new element of this
        // layer is set up from it and takes its place in the object below.
        if (image->GetMainId() == 0) {
            auto element = ZTVOffscreen::CreateElement(layer);
            element->InitAs(*image);
            image = element;
        }
        const SSize size = object->GetContentSize();
        image->Resize(size.width, size.height);
        // Without a database the images are still resized and handed back to their objects, just
        // not written.
        if (db) image->SaveElement(*db, keep);
        object->SetImage(image);
    }
}

} // namespace

// From here on TextDrawToRenderOffscreen finds no lock and draws nothing, while RenderObject goes
// on without one.
ZTTextLayerUtility::~ZTTextLayerUtility() { g_textLock.store(nullptr); }

void ZTTextLayerUtility::RegisterLayerOperations(SLayerOperationTable* table) {
    if (table) table->TextFunctions = GetTextLayerFunctions();
}

void RegisterTextLayerUtility() {
    // A lock that already exists is kept on a repeated call, so that threads holding it and later
    // callers still exclude one another.
    if (!g_textLock.load()) g_textLock.store(std::make_shared<ZTCriticalSection>());
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTTextLayerUtility>());
}

// Hands out a strong reference or null; callers must test it and keep it for as long as they hold
// the lock.
std::shared_ptr<ZTCriticalSection> GetTextLock() { return g_textLock.load(); }

bool IsTextLayer(const std::shared_ptr<ZTLayer>& layer) {
    return layer && layer->HasParameter(LayerParam::kTextLayerManager);
}

std::shared_ptr<ZTTextLayerManager> GetTextLayerManager(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTTextLayerManager> manager;
    if (layer) layer->GetParameter(LayerParam::kTextLayerManager, manager);
    return manager;
}

int32_t IsTextLayerTypeZero(const std::shared_ptr<ZTLayer>& layer) {
    auto manager = GetTextLayerManager(layer);
    // A layer without a manager also answers 0, so 0 alone does not show that the layer holds text
    // of another type.
    return manager && manager->GetLayerType() == 0 ? 1 : 0;
}

int32_t IsTextLayerTypeOne(const std::shared_ptr<ZTLayer>& layer) {
    auto manager = GetTextLayerManager(layer);
    return manager && manager->GetLayerType() == 1 ? 1 : 0;
}

// Changes the mode alone: nothing is laid out or redrawn here. The answer is 1 when at least one
// object had another mode, which tells the caller that a new layout is due.
int32_t SetTextLayoutVersion(const std::shared_ptr<ZTLayer>& layer, int32_t version) {
    auto manager = GetTextLayerManager(layer);
    if (!manager) return 0;
    int32_t changed = 0;
    for (int32_t i = 0; i < manager->GetTextObjectCount(); ++i) {
        auto object = manager->GetTextObject(i);
        if (object->GetEngineMode() == version) continue;
        object->SetEngineMode(version);
        changed = 1;
    }
    return changed;
}

std::shared_ptr<ZTLayer> BuildTextLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                        const SLayerColorType& colorType, int32_t channelBytes) {
    if (!canvas) return nullptr;
    auto layer = ZTLayer::CreateWithColorType(canvas, width, height, colorType, channelBytes, width, height);
    if (!layer) return nullptr;
    // Made with the reduced levels the reduced views take, as every drawn kind is.
    layer->UpdateMipmapsToQuarter(SRect{0, 0, width, height}, false);
    layer->SetUpdateState(2);
    // The manager has to be there before anything is drawn, since both drawing hooks return at
    // once on a layer without one.
    layer->SetParameter(LayerParam::kTextLayerManager, NewManager(0, colorType));
    InstallHooks(layer);
    ClearRenderThumbnailSource(layer);
    return layer;
}

void ZTTextLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    scheme->AddParameter(kType, 1, 0, 1, 0);
    for (const auto* column : {&kString, &kAttributes, &kStringArray, &kAttributesArray})
        scheme->AddParameter(*column, 4, 0, 1, 0);
    scheme->AddParameter(kAddAttributes, 4, 0, 0, 0);
    scheme->AddParameter(kAttributesVersion, 1, 0, 0, 0);
}

namespace {

// The further objects' arrays and the added attributes as stored, kept while the objects stay unread.
struct SUnreadTextArrays {
    std::shared_ptr<ZTData> texts, attributes, added;
};

} // namespace

void ZTTextLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                              int32_t keep, bool writeAll) {
    // A call without writeAll leaves the row untouched, including the final WriteValues.
    if (!writeAll || !layer || !row) return;
    if (auto manager = GetTextLayerManager(layer)) {
        row->SetValue(kType, ZTDBVariant(manager->GetLayerType()));
        // Must come before the attributes are packed: on reading, an object's image id is known
        // from its stored bytes alone, so an image replaced here has to be in its object by then.
        StoreObjectImages(layer, *manager, db, keep != 0);
        const int32_t count = manager->GetTextObjectCount();
        // The first object has columns of its own; the others go into the two arrays, so array
        // entry 0 belongs to object 1.
        row->SetValue(kString, ZTDBVariant(manager->GetTextBytes(0)));
        row->SetValue(kAttributes, ZTDBVariant(manager->GetAttributes(0, 0)));
        std::shared_ptr<SUnreadTextArrays> unread;
        // Objects added since the open take the arrays' place; until then the unread objects stay stored.
        if (count < 2 && layer->GetParameter(LayerParam::kTextArraysUnread, unread) && unread) {
            // The three blocks go back as the bytes that were read, without being packed again.
            // The row is written here because this branch returns before the common write at the
            // end.
            row->SetValue(kStringArray, ZTDBVariant(unread->texts));
            row->SetValue(kAttributesArray, ZTDBVariant(unread->attributes));
            row->SetValue(kAddAttributes, unread->added ? ZTDBVariant(unread->added) : ZTDBVariant());
            row->SetValue(kAttributesVersion, ZTDBVariant(int32_t(1)));
            row->WriteValues();
            return;
        }
        // With fewer than two objects the array columns are emptied, otherwise arrays from an
        // earlier save would bring removed objects back on the next open.
        if (count < 2) {
            row->SetValue(kStringArray, ZTDBVariant());
            row->SetValue(kAttributesArray, ZTDBVariant());
        } else {
            std::vector<std::shared_ptr<ZTData>> texts, attributes;
            for (int32_t i = 1; i < count; ++i) {
                texts.push_back(manager->GetTextBytes(i));
                attributes.push_back(manager->GetAttributes(0, i));
            }
            row->SetValue(kStringArray, ZTDBVariant(PackBlocks(texts)));
            row->SetValue(kAttributesArray, ZTDBVariant(PackBlocks(attributes)));
        }
        // Unlike the two arrays, this one includes the first object: three text objects give two
        // blocks in each array and three here. ReadLayerParameters compares this number with its
        // object count.
        std::vector<std::shared_ptr<ZTData>> added;
        for (int32_t i = 0; i < count; ++i) added.push_back(manager->GetAttributes(1, i));
        row->SetValue(kAddAttributes, ZTDBVariant(PackBlocks(added)));
        row->SetValue(kAttributesVersion, ZTDBVariant(int32_t(1)));
    } else if (layer->IsParameterRemoved(LayerParam::kTextLayerManager)) {
        // A layer whose text was removed gets its columns emptied, so that it does not open as a
        // text layer again. One that never had text keeps its columns as they are.
        for (const auto* column : {&kType, &kString, &kAttributes, &kStringArray, &kAttributesArray, &kAttributesVersion,
                                   &kAddAttributes})
            row->SetValue(*column, ZTDBVariant());
    }
    row->WriteValues();
}

void ZTTextLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                             std::shared_ptr<void>) {
    if (!layer || !row) return;
    // These locals are the targets of the GetValue calls below and must outlive ReadValues; none
    // of them is used before it has run.
    int32_t offscreenCode = 0, mipmapCode = 0, moveCode = 0, type = 0;
    uint32_t version = 0;
    auto text = std::make_shared<ZTData>(), attributes = std::make_shared<ZTData>();
    auto textArray = std::make_shared<ZTData>(), attributesArray = std::make_shared<ZTData>();
    auto added = std::make_shared<ZTData>();
    row->GetValue(kOffscreenType, &offscreenCode);
    row->GetValue(kMipmapType, &mipmapCode);
    row->GetValue(kType, &type);
    row->GetValue(kString, text);
    row->GetValue(kAttributes, attributes);
    row->GetValue(kStringArray, textArray);
    row->GetValue(kAttributesArray, attributesArray);
    row->GetValue(kAttributesVersion, &version);
    row->GetValue(kAddAttributes, added);
    row->GetValue(kMoveType, &moveCode);
    row->ReadValues();
    // Tells a column that gave a value from one that did not. Without it a missing type would read
    // as the initial 0, which is a valid layer type.
    auto delivered = [&](const ZTString& column) { return row->GetReadResult(column) == 1; };
    // Hooks are restored before the type is checked, so a layer can get them and still have no
    // manager; the drawing hooks then return without drawing.
    if (delivered(kOffscreenType) && offscreenCode == kDrawCode)
        SetLayerDrawToRenderOffscreen(layer, &TextDrawToRenderOffscreen, kDrawCode);
    if (delivered(kMipmapType) && mipmapCode == kDrawCode)
        SetLayerDrawToRenderMipmap(layer, &TextDrawToRenderMipmap, kDrawCode);
    if (delivered(kMoveType) && moveCode == kMoveCode)
        SetLayerMoveOffsetAndExpand(layer, &TextMoveOffsetAndExpand, kMoveCode);
    // The type column decides whether this is a text layer at all: without it no manager is set
    // and IsTextLayer stays false.
    if (!delivered(kType)) return;

    auto manager = NewManager(type, layer->GetEffectiveColorType());
    // Missing text or attributes become empty data, so the first object is always given both.
    manager->SetTextBytes(delivered(kString) ? text : std::make_shared<ZTData>(), 0);
    manager->SetAttributes(delivered(kAttributes) ? attributes : std::make_shared<ZTData>(), 0, 0);
    layer->SetParameter(LayerParam::kTextLayerManager, manager);
    // An array that is present but empty counts as absent, and then there are no further objects
    // to read.
    const bool textsStored = delivered(kStringArray) && textArray->GetSize() > 0;
    const bool attributesStored = delivered(kAttributesArray) && attributesArray->GetSize() > 0;
    if (textsStored || attributesStored) {
        std::vector<std::shared_ptr<ZTData>> texts, blocks;
        if (textsStored) UnpackBlocks(textArray, texts);
        if (attributesStored) UnpackBlocks(attributesArray, blocks);
        // Text j and attributes j describe the same object, so both arrays must unpack to the same
        // number of blocks. If just one is stored, say three texts and no attributes, the sizes
        // are 3 and 0 and nothing is appended.
        if (texts.size() == blocks.size()) {
            // Each object is appended before it is filled. Entry j goes to object j + 1, because
            // object 0 came from its own columns.
            for (size_t j = 0; j < texts.size(); ++j) {
                manager->AppendTextObject();
                manager->SetTextBytes(texts[j], int32_t(j) + 1);
                manager->SetAttributes(blocks[j], 0, int32_t(j) + 1);
            }
        } else {
            // Arrays that disagree hold objects this reader cannot place: they stay as stored.
            auto unread = std::make_shared<SUnreadTextArrays>();
            unread->texts = textArray;
            unread->attributes = attributesArray;
            // Left null when the column gave nothing, so that the save can write an empty value
            // rather than an empty block.
            if (delivered(kAddAttributes)) unread->added = added;
            layer->SetParameter(LayerParam::kTextArraysUnread, unread);
            ZTCanvas::NoteUnreadPart(layer, ZTUnreadPart::kTextObjects);
        }
    }
    if (delivered(kAttributesVersion)) {
        std::vector<std::shared_ptr<ZTData>> blocks;
        UnpackBlocks(delivered(kAddAttributes) ? added : nullptr, blocks);
        // Block i belongs to object i, counting the first one, so the blocks are used only when
        // there is one for every object. When the arrays above were left unread, the blocks for
        // their objects make the numbers differ and none is applied.
        if (!blocks.empty() && int32_t(blocks.size()) == manager->GetTextObjectCount())
            for (size_t i = 0; i < blocks.size(); ++i) manager->SetAttributes(blocks[i], 1, int32_t(i));
    }
    for (int32_t i = 0; i < manager->GetTextObjectCount(); ++i) {
        auto object = manager->GetTextObject(i);
        // The layout size is the fallback; when a stored image loads, the image's own size
        // replaces it, so the content size matches the pixels on hand.
        SSize size = object->GetLayoutSize();
        const int32_t id = object->GetImageIdentifier();
        // An id below 1 means no image was stored, and without a database none can be fetched. The
        // object then keeps its layout size and has its image drawn when it is next needed.
        if (id >= 1 && db) {
            int32_t status = 0;
            if (auto image = ZTVOffscreen::LoadElement(*db, layer, uint32_t(id), status)) {
                object->SetImage(image);
                size = SSize{image->GetWidth(), image->GetHeight()};
                // The stored image shows the stored text.
                object->ClearContentStale();
            }
        }
        object->SetContentSize(size);
    }
    layer->SetUpdateState(2);
    ClearRenderThumbnailSource(layer);
}

void ZTTextLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& destination = info->GetNewLayer();
    if (auto source = GetTextLayerManager(info->GetSourceLayer())) {
        // The new manager takes the destination's colour type instead of the source's, since a
        // copy may land in a layer with other colour settings.
        auto manager = NewManager(source->GetLayerType(), destination->GetEffectiveColorType());
        manager->CopyTextObjectsFrom(*source);
        destination->SetParameter(LayerParam::kTextLayerManager, manager);
        ClearRenderThumbnailSource(destination);
    } else if (info->GetRemoveAbsent()) {
        destination->RemoveParameter(LayerParam::kTextLayerManager);
    }
}

void ZTTextLayerUtility::InvalidateLayerCaches(std::shared_ptr<ZTLayer> layer) {
    auto manager = GetTextLayerManager(layer);
    if (!manager) return;
    // An image its object cannot draw again keeps its pixels: emptied, the next save would store it empty.
    for (int32_t i = 0; i < manager->GetTextObjectCount(); ++i) {
        auto object = manager->GetTextObject(i);
        if (auto image = object->GetImage(); image && object->CanRender()) {
            // Frees the pixels but leaves the image attached to its object. The stale mark is what
            // makes StoreObjectImages draw it again before saving; without it the emptied image
            // would be written.
            image->FreeAllBlockData();
            object->MarkContentStale();
        }
    }
}

// Runs after the layers are read and brings text objects to the current engine version. It answers
// true in every case, also when the canvas has no layers to walk.
bool ZTTextLayerUtility::CompleteCanvasLoad(std::shared_ptr<ZTCanvas> canvas, std::shared_ptr<void>) {
    if (!canvas || !canvas->GetLayerManager() || !canvas->GetLayerManager()->GetRoot()) return true;
    const int32_t version = GetTextEngineVersionCode();
    auto walk = canvas->GetLayerManager()->GetLayerIterator();
    std::shared_ptr<ZTLayer> layer;
    while (walk.Next(layer)) {
        auto manager = GetTextLayerManager(layer);
        if (!manager) continue;
        bool stamped = false;
        for (int32_t i = 0; i < manager->GetTextObjectCount(); ++i) {
            auto object = manager->GetTextObject(i);
            const int32_t mode = object->GetEngineMode();
            // An object with mode 0 has no version yet and gets the current one. In a type 2 layer
            // any other version is replaced as well, while the other types keep a non-zero mode as
            // stored.
            if (mode == 0 || (manager->GetLayerType() == 2 && mode != version)) {
                object->SetEngineMode(version);
                stamped = true;
            }
        }
        // Layers where nothing was stamped are not laid out again, so their stored images and
        // boxes stay as loaded.
        if (!stamped) continue;
        SRect rect{0, 0, 0, 0};
        RelayoutTextLayer(layer, rect);
        int32_t edge = 0;
        double width = 0;
        if (HasLayerEffect(layer) && GetLayerEdgeEnabled(layer, edge) && edge && GetLayerEdgeWidth(layer, width)) {
            // An edge reaches beyond the text boxes, so the refreshed area grows on all sides by
            // the width plus one, cut to a whole number: 2.5 gives 3, and 2.0 gives 3 too.
            const int32_t grow = int32_t(width + 1.0);
            rect.Inflate(grow, grow);
        }
        SRect out{0, 0, 0, 0};
        // The area covers the boxes before and after the new layout, so pixels of text that shrank
        // or moved are refreshed along with the new ones.
        layer->UpdateMipmapRectForced(out, rect, layer->GetRenderOffscreen());
        layer->NotifyChanged();
    }
    return true;
}

// Fits every object's box to its layout size and collects in out the union of old and new boxes,
// in layer coordinates. The answer is 1 when at least one object was drawn anew, 0 also when the
// layer has no text.
int32_t RelayoutTextLayer(const std::shared_ptr<ZTLayer>& layer, SRect& out) {
    out = SRect{0, 0, 0, 0};
    auto manager = GetTextLayerManager(layer);
    if (!manager) return 0;
    const int32_t version = GetTextEngineVersionCode();
    int32_t laidOut = 0;
    for (int32_t i = 0; i < manager->GetTextObjectCount(); ++i) {
        auto object = manager->GetTextObject(i);
        // A balloon's text keeps its box relative to the balloon's centre.
        const SPoint balloon = object->GetFrameLink() >= 0 ? GetBalloonCenter(layer, object->GetFrameLink()) : SPoint{0, 0};
        SRect before = object->GetFrame();
        before.Offset(balloon.x, balloon.y);
        out.Union(before);
        // An object of another engine version is not drawn again, but its box is still fitted to
        // its layout size below.
        if (object->GetEngineMode() == version) {
            RenderObject(*object, layer->GetRenderOffscreen());
            laidOut = 1;
        }
        // The box keeps its top edge and its horizontal centre.
        const SSize size = object->GetLayoutSize();
        // A box from 100 to 200 has its centre at 150; a new width of 60 puts it at 120 to 180. An
        // odd width of 61 gives 120 to 181, whose centre again comes out as 150, so repeated
        // layouts do not make the box drift.
        const int32_t centre = before.left + (before.right - before.left) / 2;
        SRect after{centre - size.width / 2, before.top, centre - size.width / 2 + size.width, before.top + size.height};
        out.Union(after);
        // Takes the balloon's centre off again, because the frame is stored relative to it; out
        // has already received the absolute box.
        after.Offset(-balloon.x, -balloon.y);
        object->SetFrame(after);
    }
    return laidOut;
}

// Prepares one object for drawing through a transform: lays it out unscaled, finds where it sits
// in its box, then scales, clips and rotates it. The result's x and y stay in unscaled box units,
// for DrawPlacedText to carry through the matrix. A null layout means there is no text to draw.
SPlacedTextLayout MakePlacedTextLayout(const std::shared_ptr<ZTTextObject>& object,
                                       const std::shared_ptr<ZTResizableImageInfo>& placement) {
    SPlacedTextLayout placed;
    if (!object) return placed;
    const SSize box = object->GetLayoutSize();
    ZTRichTextInput input;
    object->FillInput(input);
    std::shared_ptr<ZTTextLayout> layout;
    const bool vertical = input.IsVertical();
    const bool inBox = input.GetWrapInFrame() == 1;
    SRect r{0, 0, 0, 0};
    try {
        layout = MakeTextLayout(input);
        if (!layout) return placed;
        layout->SetAttributedString(CreateAttributedStringFromRichTextInput(input));
        // Must precede the measuring below, since the bounds depend on the rectangle the text is
        // laid out in.
        if (inBox) layout->SetDrawRect(SRect{0, 0, box.width, box.height});
        r = GetTextLayoutBounds(layout);
        r.Union(GetTextLayoutCellBounds(layout));
    } catch (const ZTException&) {
        // No face to lay the text out with: the object draws nothing.
        return placed;
    }
    int32_t c = 0, d = 0;
    if (inBox) {
        // Alignment moves the text across the direction its lines run in. With a box 200 wide and
        // vertical text 140 wide the room is 60, so alignment 0 shifts by 60, 1 by 30 and others
        // by 0. Horizontal text uses the height instead, where 0 stays at the top, 1 is the middle
        // and 2 the bottom.
        const int32_t alignment = input.GetFrameAlignment();
        const int32_t roomAcross = box.width - (r.right - r.left), roomDown = box.height - (r.bottom - r.top);
        if (vertical) c = alignment == 0 ? roomAcross : alignment == 1 ? roomAcross / 2 : 0;
        else d = alignment == 1 ? roomDown / 2 : alignment == 2 ? roomDown : 0;
    }
    // Across the lines the bounds are moved exactly to the aligned edge. Along them only an
    // overhang before zero is made up for: in horizontal text a left of -4 shifts by 4, while a
    // left of 3 shifts by 0 and keeps its indent.
    placed.x = vertical ? c - r.left : c - std::min(r.left, 0);
    placed.y = vertical ? d - std::min(r.top, 0) : d - r.top;

    double sx = 1.0, sy = 1.0;
    // Scale is taken from kinds 0 and 1 and the angle from kind 1 alone; with any other kind, or
    // no placement, the text is laid out at its own size and upright.
    const bool affine = placement && (placement->TransformKind == 0 || placement->TransformKind == 1);
    if (affine) sx = placement->ScaleX, sy = placement->ScaleY;
    auto unscaled = [](double s) { return s >= 0.99999999 && s <= 1.00000001; };
    if (!unscaled(sx) || !unscaled(sy)) layout = CreateScaledLayout(layout, sx, sy);
    // Maps a box coordinate into the scaled layout as (x - placed.x) * sx. With a scale of 2, an
    // offset of 5 and a box 100 wide, the clip runs from -10 to 190.
    const double toLayout[6] = {sx, 0, -placed.x * sx, 0, sy, -placed.y * sy};
    SRectD clip{};
    TransformedBounds(clip, SRectD{0, 0, double(box.width), double(box.height)}, toLayout);
    layout = CreateClippedLayout(layout, clip.ToEnclosingRect());
    // Rotation comes after clipping so that the clip turns with the text; the other way round an
    // upright rectangle would cut corners off the turned text.
    if (affine && placement->TransformKind == 1 && std::fabs(placement->Angle) > 1e-8)
        layout = CreateRotatedLayout(layout, placement->Angle);
    placed.layout = layout;
    return placed;
}

namespace {

// A solid box of the size, its corner at p, carried by the matrix less the drawing origin: the block's
// pixels whose centres the matrix takes back into the box get the colour and opacity as they are.
void FillPlacedBox(ZTVOffscreen& offscreen, const SRect& block, SPoint p, SSize size, const double placement[6],
                   SPoint origin, const ZTRGBColor& colour, const ZTChannel& opacity) {
    // The placement matrix with the box corner p folded into its translation and the drawing
    // origin taken off, so it leads from box coordinates straight to pixels of the offscreen.
    const double m[6] = {placement[0], placement[1], placement[0] * p.x + placement[1] * p.y + placement[2] - origin.x,
                         placement[3], placement[4], placement[3] * p.x + placement[4] * p.y + placement[5] - origin.y};
    double back[6];
    // The loop works backwards from pixels to the box, so a matrix without an inverse, such as one
    // with a zero scale, fills nothing.
    if (size.width <= 0 || size.height <= 0 || !InvertAffine(m, back)) return;
    SRectD covered{};
    TransformedBounds(covered, SRectD{0, 0, double(size.width), double(size.height)}, m);
    SRect area = covered.ToEnclosingRect();
    if (!area.Intersect(block) || !area.Intersect(offscreen.GetBounds())) return;
    // The colour values use all 32 bits and are cut down to the channel's depth in bytes: depth 1
    // shifts by 24, so 0xFF000000 becomes 255, depth 2 shifts by 16, and depth 4 leaves them
    // whole.
    const int32_t shift = 32 - 8 * offscreen.GetChannelDepth();
    auto atDepth = [shift](uint32_t full) { return shift > 0 ? full >> shift : full; };
    ZTVOffscreenAccessor pixels(&offscreen);
    if (pixels.Lock(1, area) != 1) return;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x) {
            // The pixel's centre is tested, and the box includes its left and top edges but not
            // its right and bottom ones, so boxes that share an edge do not both claim a pixel on
            // it.
            const double cx = x + 0.5, cy = y + 0.5;
            const double bx = back[0] * cx + back[1] * cy + back[2], by = back[3] * cx + back[4] * cy + back[5];
            if (bx < 0 || by < 0 || bx >= size.width || by >= size.height || !pixels.PixelAddress(x, y)) continue;
            // The pixel is replaced, not blended, so whatever lay there is gone; the fill
            // therefore has to come before the object's own text.
            pixels.SetPixel(atDepth(opacity.Get32()), atDepth(colour.GetBlue()), atDepth(colour.GetGreen()),
                            atDepth(colour.GetRed()));
        }
}

// Every object's placed layout drawn into the block, over a box of the current object's fill when it has one.
void DrawPlacedObjects(ZTTextLayerManager& manager, const std::shared_ptr<ZTVOffscreen>& offscreen, const SRect& block,
                       const std::vector<SPlacedTextLayout>& layouts, const double placement[6], SPoint origin) {
    std::optional<STextBoxFill> fill;
    if (manager.GetTextObjectCount() > 0 && manager.HasBackground())
        fill = STextBoxFill{manager.GetCurrentFrameSize(), manager.GetCurrentBackgroundColor(),
                            manager.GetCurrentBackgroundAlpha()};
    // Layouts must hold an entry for every object at the same index, including those with a null
    // layout. Objects are drawn in index order, so where they overlap a later one lies on top.
    for (int32_t i = 0; i < manager.GetTextObjectCount(); ++i)
        DrawPlacedText(offscreen, block, layouts[size_t(i)], manager.GetFrameOrigin(i), placement, origin,
                       fill ? &*fill : nullptr);
}

} // namespace

void GetPlacedTextMatrix(const ZTResizableImageInfo& placement, int32_t dx, int32_t dy, double matrix[6]) {
    // The matrix starts as a plain move by (dx, dy) and GetAffineMatrix then works on it in place.
    // Entries 0 to 2 give x and 3 to 5 give y, the order the drawing functions here rely on.
    const double move[6] = {1, 0, double(dx), 0, 1, double(dy)};
    std::copy(move, move + 6, matrix);
    const double scale = 1.0;
    placement.GetAffineMatrix(matrix, scale);
}

void DrawPlacedText(const std::shared_ptr<ZTVOffscreen>& target, const SRect& block, const SPlacedTextLayout& placed,
                    SPoint p, const double matrix[6], SPoint origin, const STextBoxFill* fill) {
    if (!target) return;
    // The fill is drawn before the layout is tested, so an object whose text could not be laid out
    // still shows its box.
    if (fill) FillPlacedBox(*target, block, p, fill->size, matrix, origin, fill->colour, fill->opacity);
    if (!placed.layout) return;
    ZTVOffscreenGraphicContext context;
    context.SetTarget(target);
    context.BeginDraw();
    // The whole layout is drawn for every block; the clip keeps each pass inside its own block, so
    // blocks already finished are not drawn over a second time.
    context.SetClipRect(block);
    const double x = placed.x + p.x, y = placed.y + p.y;
    // Only the anchor point goes through the matrix, because the layout was already scaled and
    // rotated when it was made. It is rounded to a whole pixel, so every block places the text
    // identically.
    const SPoint at{RoundToNearest(matrix[0] * x + matrix[1] * y + matrix[2]) - origin.x,
                    RoundToNearest(matrix[3] * x + matrix[4] * y + matrix[5]) - origin.y};
    DrawTextLayout(placed.layout, context, at);
    context.EndDraw();
}

void TextDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress> progress) {
    auto manager = GetTextLayerManager(layer);
    auto lock = GetTextLock();
    if (!manager || !lock) return;
    // Held until the function returns, over all blocks and the making of the layouts, so other
    // text drawing waits for the whole call.
    ZTAutoCriticalSection hold(*lock);
    auto offscreen = layer->GetRenderOffscreen();
    if (!offscreen) return;
    const auto placement = ZTGradationFillInfo::GetPlacementTransform(layer);
    SPoint origin = layer->GetRenderOffscreenOffset();
    // The box corners' move, then the transform's matrix (none for the free forms: the move alone).
    double matrix[6] = {1, 0, 0, 0, 1, 0};
    std::vector<SPlacedTextLayout> layouts;
    if (placement) {
        int32_t dx = 0, dy = 0;
        GetPlacementOffsets(layer, dx, dy, origin);
        GetPlacedTextMatrix(*placement, dx, dy, matrix);
    }
    int64_t position = progress ? progress->GetPosition() : 0;
    ZTVBlockGetter getter(offscreen.get(), rect, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        // Read before drawing because it stands for the state this drawing is based on; read
        // afterwards, it could take in a change that came meanwhile and was never drawn.
        const uint32_t seen = offscreen->BlockDirtyMarkAt(piece.left, piece.top);
        if (!offscreen->IsBlockCleanAt(piece.left, piece.top)) {
            // The block is emptied first, since text is drawn over what is there and the old
            // glyphs would otherwise remain.
            ZTVOffscreen::ClearRect(offscreen.get(), piece);
            if (!placement) {
                for (int32_t i = 0; i < manager->GetTextObjectCount(); ++i) {
                    const SPoint at = manager->GetFrameOrigin(i);
                    manager->DrawTextObject(offscreen, piece, at.x - origin.x, at.y - origin.y, i);
                }
            } else {
                // Laid out once per call, on the first block that needs them.
                if (layouts.empty())
                    for (int32_t i = 0; i < manager->GetTextObjectCount(); ++i)
                        layouts.push_back(MakePlacedTextLayout(manager->GetTextObject(i), placement));
                DrawPlacedObjects(*manager, offscreen, piece, layouts, matrix, origin);
            }
            offscreen->MarkBlockCleanAt(piece.left, piece.top, seen);
        }
        if (!progress) continue;
        // Blocks that were already clean count as well, so the position advances once for every
        // block of the rectangle.
        ProgressSetPosition(progress, ++position);
        // Cancelling takes effect between blocks: finished ones are marked clean and the rest stay
        // dirty, so a later call draws just what is left.
        if (ProgressIsCancelled(progress)) return;
        progress->Update();
    }
}

void TextDrawToRenderMipmap(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t level) {
    auto mipmap = layer ? layer->GetRenderMipmap() : nullptr;
    if (!GetTextLayerManager(layer) || !mipmap) return;
    auto image = mipmap->GetLevel(level);
    auto base = mipmap->GetBaseLevel();
    if (!image || !base) return;
    const double scale = MipmapLevelScale(level);
    if (!layer->ClipRectToDrawableArea(rect, scale)) return;
    const SRect area = ZTVOffscreen::BlockAlignedRect(rect);
    // A level that is already clean over these blocks needs neither the base nor a new reduction.
    if (image->IsRectClean(area.left, area.top, area.right, area.bottom)) return;
    SRect baseArea = rect;
    if (level != 0 && std::fabs(scale) > 1e-8) {
        // Takes an edge from the level back to the base by dividing by the scale and rounding: at
        // a scale of 0.25, 129 becomes 516. The result is then widened to whole blocks, as the
        // base is drawn and marked clean by the block.
        auto up = [&](int32_t v) { return int32_t(double(v) / scale + 0.50000001); };
        baseArea = SRect{up(rect.left), up(rect.top), up(rect.right), up(rect.bottom)};
        baseArea = ZTVOffscreen::BlockAlignedRect(baseArea);
    }
    // The base has to be current before the level is reduced from it. No progress object is
    // passed, so this drawing cannot be cancelled halfway and leave the level built from
    // unfinished blocks.
    if (!base->IsRectClean(baseArea.left, baseArea.top, baseArea.right, baseArea.bottom))
        TextDrawToRenderOffscreen(layer, baseArea, nullptr);
    // Level 0 needs no reduction, the drawing into the render offscreen being all it takes.
    if (level > 0) mipmap->UpdateLevelFromBase(rect, level);
}

uint32_t TextMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t dx, int32_t dy, uint32_t flag, uint32_t& out) {
    if (!layer) return 0;
    // In a type 2 layer every object is flagged before the layer moves; the objects' other flags
    // are kept. The detour through uint32_t keeps the bit operation unsigned.
    if (auto manager = GetTextLayerManager(layer); manager && manager->GetLayerType() == 2)
        for (int32_t i = 0; i < manager->GetTextObjectCount(); ++i)
            manager->SetTextFlags(int32_t(uint32_t(manager->GetTextFlags(i)) | kTypeTwoMoveFlag), i);
    if (flag) layer->RemoveParameter(LayerParam::kEffectLevelFixed);
    else SetLayerFlag1520(layer);
    // The move itself is left to the layer, whose answer and out value are passed on unchanged.
    return layer->MoveOffsetAndExpand(dx, dy, flag, out);
}

} // namespace Zantor

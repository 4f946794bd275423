/*
 * Stores the comic page settings of canvases and layers as database columns, reads them back and
 * copies them between objects. Tables pair parameter ids with column names, and the declare,
 * write, read and copy methods loop over them. The story information is one object on the canvas
 * but 26 separate columns, so it is flattened into a record whose fields are visited in the same
 * order as the column names. Reading takes three steps: the address of a variable is given for
 * each column, the row is read, and only columns that report a result of 1 are applied.
 */
#include "framework/document/parameters/ZTComicStoryInfoUtility.h"

#include <iterator>
#include <type_traits>
#include <vector>

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTComicStoryInfo.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"

namespace Zantor {

namespace {

ZTString C(const char* name) { return ZTString(name); }

// Shared by the declaring, writing and reading of layers, so that the three cannot drift apart in
// spelling.
const ZTString kInfoType("ComicStoryInfoType"), kRightPage("ComicStoryInfoForRightPage");

// These parameters are all unsigned, so one loop each serves for writing, reading and copying. A
// further flag needs a row here and an entry in the declared columns.
const struct {
    uint32_t id;
    const char* column;
} kCreatedFlags[] = {{CanvasParam::kComicStoryLayerCreated, "ComicStoryLayerCreated"},
                     {CanvasParam::kComicNombreLayerCreated, "ComicNombreLayerCreated"},
                     {CanvasParam::kComicStoryRightLayerCreated, "ComicStoryRightLayerCreated"},
                     {CanvasParam::kComicNombreRightLayerCreated, "ComicNombreRightLayerCreated"}};

// The page columns in writing order, and whether each is signed.
const struct {
    // The signed mark decides which pair of canvas accessors is used, and it must match how the
    // parameter is set elsewhere in the program.
    uint32_t id;
    const char* column;
    bool isSigned;
} kPageValues[] = {{CanvasParam::kComicBindPosition, "ComicBindPosition", true},
                   {CanvasParam::kComicHasComicCover, "ComicHasComicCover", false},
                   {CanvasParam::kComicHasDoubleCover, "ComicHasDoubleCover", false},
                   {CanvasParam::kComicPageIndex, "ComicPageIndex", true},
                   {CanvasParam::kComicIsLeftPage, "ComicIsLeftPage", false}};

// Each column that WriteCanvasParameters sets has an entry here, so a column added to one of the
// other tables needs one here too.
const struct {
    const char* name;
    int32_t type;
} kDeclaredCanvas[] = {
    {"ComicStoryLayerCreated", 1},          {"ComicNombreLayerCreated", 1},
    {"ComicStoryRightLayerCreated", 1},     {"ComicNombreRightLayerCreated", 1},
    {"ComicStoryStoryName", 3},             {"ComicStoryUseStoryIndex", 1},
    {"ComicStoryStoryIndex", 1},            {"ComicStorySubTitle", 3},
    {"ComicStoryStoryPosition", 1},         {"ComicStoryAuthorName", 3},
    {"ComicStoryAuthorPosition", 1},        {"ComicStoryUsePageNumber", 1},
    {"ComicStoryPageNumberStart", 1},       {"ComicStoryPageNumberPosition", 1},
    {"ComicStoryNombreStart", 1},           {"ComicStoryNombreFont", 3},
    {"ComicStoryNombreFontSize", 2},        {"ComicStoryUseShownNombre", 1},
    {"ComicStoryNombrePosition", 1},        {"ComicStoryNombrePrefix", 3},
    {"ComicStoryNombreSuffix", 3},          {"ComicStoryUseHiddenNombre", 1},
    {"ComicStoryNombreColor", 1},           {"ComicStoryNombreUseEdge", 1},
    {"ComicStoryNombreEdgeWidth", 2},       {"ComicStoryNombreEdgeUnit", 1},
    {"ComicStoryYPageNombreOffset", 2},     {"ComicStoryYPageNombreOffsetUnit", 1},
    {"ComicBindPosition", 1},               {"ComicPageIndex", 1},
    {"ComicIsLeftPage", 1},                 {"ComicStoryBackupNombreFont", 3},
    {"ComicStoryBackupNombreFontSize", 2},  {"ComicStoryBackupNombrePosition", 1},
    {"ComicStoryBackupNombreColor", 1},     {"ComicStoryBackupNombreUseEdge", 1},
    {"ComicStoryBackupNombreEdgeWidth", 2}, {"ComicStoryBackupNombreEdgeUnit", 1},
    {"ComicStoryNeedRefresh", 1},           {"ComicHasComicCover", 1},
    {"ComicHasDoubleCover", 1},
    // Declared too, so that a story removed later leaves no stale horizontal offset behind.
    {"ComicStoryXPageNombreOffset", 2},     {"ComicStoryXPageNombreOffsetUnit", 1}};

// The story columns in writing order.
const char* const kStoryColumns[] = {
    "ComicStoryStoryName",          "ComicStoryUseStoryIndex",     "ComicStoryStoryIndex",
    "ComicStorySubTitle",           "ComicStoryStoryPosition",     "ComicStoryAuthorName",
    "ComicStoryAuthorPosition",     "ComicStoryUsePageNumber",     "ComicStoryPageNumberStart",
    "ComicStoryPageNumberPosition", "ComicStoryNombreStart",       "ComicStoryNombreFont",
    "ComicStoryNombreFontSize",     "ComicStoryUseShownNombre",    "ComicStoryNombrePosition",
    "ComicStoryNombrePrefix",       "ComicStoryNombreSuffix",      "ComicStoryUseHiddenNombre",
    "ComicStoryNombreColor",        "ComicStoryNombreUseEdge",     "ComicStoryNombreEdgeWidth",
    "ComicStoryNombreEdgeUnit",     "ComicStoryYPageNombreOffset", "ComicStoryYPageNombreOffsetUnit",
    "ComicStoryXPageNombreOffset",  "ComicStoryXPageNombreOffsetUnit"};
// The names are matched to SStoryFields::Visit purely by position: entry 11, ComicStoryNombreFont,
// belongs to the twelfth visited field, the font. A new field has to be inserted at the same place
// in both, and this count raised with it.
static_assert(std::size(kStoryColumns) == 26);

// The story's fields as one flat record, in column order.
struct SStoryFields {
    // Works as a go-between: From fills it from a ZTComicStoryInfo, Visit exposes its members one
    // at a time, and To puts them back. The initial values below are replaced by From.
    SComicStorySettings story;
    ZTString authorName;
    int32_t authorPosition = 2;
    uint32_t usePageNumber = 0;
    int32_t pageNumberStart = 1, pageNumberPosition = 3;
    SComicNombreSettings nombre;

    static SStoryFields From(const ZTComicStoryInfo& info) {
        SStoryFields f;
        f.story = info.GetStory();
        info.GetAuthor(f.authorName, f.authorPosition);
        info.GetPageNumber(f.usePageNumber, f.pageNumberStart, f.pageNumberPosition);
        info.GetNombre(f.nombre);
        return f;
    }
    // Sets all four groups at once, so the record must be complete beforehand; a record filled
    // only in part would overwrite good values with its initial ones.
    void To(ZTComicStoryInfo& info) const {
        info.SetStory(story);
        info.SetAuthor(authorName, authorPosition);
        info.SetPageNumber(usePageNumber, pageNumberStart, pageNumberPosition);
        info.SetNombre(nombre);
    }
    // Hands each field's address to visit in column order.
    template <class F>
    void Visit(F&& visit) {
        // The visitor receives modifiable references of differing types, so it has to be a generic
        // callable. The references point into this record and stay valid only while it exists and
        // is not moved.
        SComicNombreSettings& n = nombre;
        visit(story.storyName); visit(story.useStoryIndex); visit(story.storyIndex); visit(story.subTitle);
        visit(story.storyPosition); visit(authorName); visit(authorPosition); visit(usePageNumber);
        visit(pageNumberStart); visit(pageNumberPosition); visit(n.start); visit(n.font); visit(n.fontSize);
        visit(n.useShown); visit(n.position); visit(n.prefix); visit(n.suffix); visit(n.useHidden); visit(n.color);
        visit(n.useEdge); visit(n.edgeWidth); visit(n.edgeUnit); visit(n.yOffset); visit(n.yOffsetUnit);
        visit(n.xOffset); visit(n.xOffsetUnit);
    }
};

void SetStoryKind(const std::shared_ptr<ZTLayer>& layer, int32_t kind) {
    // The kind and the output attribute are set together, so a layer that gets its kind by reading
    // or by copying ends up with the same attribute as well.
    layer->SetParameterInt(LayerParam::kComicStoryInfoType, kind);
    SetLayerOutputAttribute(layer, 3);
}

} // namespace

void ZTComicStoryInfoUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    // The two declarations differ in their fourth argument, 1 here and 0 for the page side.
    scheme->AddParameter(kInfoType, 1, 0, 1, 0);
    scheme->AddParameter(kRightPage, 1, 0, 0, 0);
}

void ZTComicStoryInfoUtility::DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    for (const auto& column : kDeclaredCanvas) scheme->AddParameter(C(column.name), column.type, 0, 0, 0);
}

void ZTComicStoryInfoUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row, int32_t,
                                                   bool writeAll) {
    // Without the write-all switch nothing is set and the row is not written, so columns already
    // stored stay as they are.
    if (!writeAll || !layer || !row) return;
    int32_t kind = 0;
    // There are three cases: a present parameter is written with its value, one that was removed
    // is written as an empty value to clear what was stored, and one that was never set leaves its
    // column alone.
    if (layer->GetParameterInt(LayerParam::kComicStoryInfoType, kind)) row->SetValue(kInfoType, ZTDBVariant(kind));
    else if (layer->IsParameterRemoved(LayerParam::kComicStoryInfoType)) row->SetValue(kInfoType, ZTDBVariant());
    uint32_t right = 0;
    if (layer->GetParameterUInt(LayerParam::kComicStoryInfoForRightPage, right)) row->SetValue(kRightPage, ZTDBVariant(right));
    else if (layer->IsParameterRemoved(LayerParam::kComicStoryInfoForRightPage)) row->SetValue(kRightPage, ZTDBVariant());
    row->WriteValues();
}

void ZTComicStoryInfoUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                                  std::shared_ptr<void>) {
    if (!layer || !row) return;
    int32_t kind = 0;
    uint32_t right = 0;
    // The variables are handed over by address and get their values in ReadValues, so they must
    // outlive that call and are not to be used before it.
    row->GetValue(kInfoType, &kind);
    row->GetValue(kRightPage, &right);
    row->ReadValues();
    // The initial 0 cannot be told from a stored 0, so the read result decides whether the
    // parameter is set at all.
    if (row->GetReadResult(kInfoType) == 1) SetStoryKind(layer, kind);
    if (row->GetReadResult(kRightPage) == 1) layer->SetParameterUInt(LayerParam::kComicStoryInfoForRightPage, right);
}

void ZTComicStoryInfoUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& source = info->GetSourceLayer();
    const auto& destination = info->GetNewLayer();
    int32_t kind = 0;
    if (source->GetParameterInt(LayerParam::kComicStoryInfoType, kind)) SetStoryKind(destination, kind);
    else if (info->GetRemoveAbsent()) destination->RemoveParameter(LayerParam::kComicStoryInfoType);
    uint32_t right = 0;
    if (source->GetParameterUInt(LayerParam::kComicStoryInfoForRightPage, right))
        destination->SetParameterUInt(LayerParam::kComicStoryInfoForRightPage, right);
    else if (info->GetRemoveAbsent())
        destination->RemoveParameter(LayerParam::kComicStoryInfoForRightPage);
}

void ZTComicStoryInfoUtility::WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB*, ZTDBTableRow* row, int32_t,
                                                    std::shared_ptr<void>) {
    if (!canvas || !row) return;
    for (const auto& flag : kCreatedFlags) {
        uint32_t value = 0;
        if (canvas->GetParameterUInt(flag.id, value)) row->SetValue(C(flag.column), ZTDBVariant(value));
        else if (canvas->IsParameterRemoved(flag.id)) row->SetValue(C(flag.column), ZTDBVariant());
    }
    std::shared_ptr<ZTComicStoryInfo> info;
    if (canvas->GetParameter(CanvasParam::kComicStoryInfo, info) && info) {
        // Works on a flattened copy, so the canvas's own story object is not changed by writing.
        SStoryFields fields = SStoryFields::From(*info);
        size_t i = 0;
        fields.Visit([&](auto& field) {
            using T = std::decay_t<decltype(field)>;
            // The counter moves on once for each visited field, which is what ties a field to its
            // column name.
            const ZTString column = C(kStoryColumns[i++]);
            // The choice is made at compile time because one lambda body serves every field type.
            // Strings are wrapped in a shared object of their own; the other types go into the
            // variant directly.
            if constexpr (std::is_same_v<T, ZTString>) row->SetValue(column, ZTDBVariant(std::make_shared<ZTString>(field)));
            else row->SetValue(column, ZTDBVariant(field));
        });
    } else if (canvas->IsParameterRemoved(CanvasParam::kComicStoryInfo)) {
        // A removed story clears all 26 columns, including the story name, whose presence is what
        // makes the reader create a story object.
        for (const char* column : kStoryColumns) row->SetValue(C(column), ZTDBVariant());
    }
    for (const auto& page : kPageValues) {
        // A signed page value such as the page index is fetched through the signed accessor, and
        // an unsigned one such as the left-page flag through the other.
        if (page.isSigned) {
            int32_t value = 0;
            if (canvas->GetParameterInt(page.id, value)) row->SetValue(C(page.column), ZTDBVariant(value));
        } else {
            uint32_t value = 0;
            if (canvas->GetParameterUInt(page.id, value)) row->SetValue(C(page.column), ZTDBVariant(value));
        }
    }
    row->WriteValues();
}

bool ZTComicStoryInfoUtility::ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB*, ZTDBTableRow* row, int32_t,
                                                   std::shared_ptr<void>, std::shared_ptr<void>) {
    // A missing canvas or row counts as success, and so does a row that delivers none of the
    // columns: this method has no failing result.
    if (!canvas || !row) return true;
    uint32_t created[std::size(kCreatedFlags)] = {};
    for (size_t i = 0; i < std::size(kCreatedFlags); ++i) row->GetValue(C(kCreatedFlags[i].column), &created[i]);
    // Serves only as a landing place for the row's values. It must stay where it is until
    // ReadValues has run, since the row was given the addresses of its members.
    SStoryFields read;
    {
        size_t i = 0;
        read.Visit([&](auto& field) { row->GetValue(C(kStoryColumns[i++]), &field); });
    }
    // Both arrays have a slot for each page column, but an index uses just one of them: the bind
    // position at 0 lands in signedValues[0], the comic cover flag at 1 in unsignedValues[1]. The
    // unused slots stay 0.
    int32_t signedValues[std::size(kPageValues)] = {};
    uint32_t unsignedValues[std::size(kPageValues)] = {};
    for (size_t i = 0; i < std::size(kPageValues); ++i) {
        if (kPageValues[i].isSigned) row->GetValue(C(kPageValues[i].column), &signedValues[i]);
        else row->GetValue(C(kPageValues[i].column), &unsignedValues[i]);
    }
    row->ReadValues();
    // Valid only after ReadValues; a result other than 1 is treated as a column without a value.
    auto got = [&](const char* column) { return row->GetReadResult(C(column)) == 1; };
    for (size_t i = 0; i < std::size(kCreatedFlags); ++i)
        if (got(kCreatedFlags[i].column)) canvas->SetParameterUInt(kCreatedFlags[i].id, created[i]);
    // The story name decides whether there is a story at all. If it delivers nothing, the other
    // story columns are ignored and the canvas keeps whatever story information it had.
    if (got("ComicStoryStoryName")) {
        auto info = std::make_shared<ZTComicStoryInfo>();
        // Fields whose column delivered nothing keep the new object's defaults; both records walk in step.
        SStoryFields fields = SStoryFields::From(*info);
        // Collects the addresses of the destination fields by position, so that the second walk
        // can reach the field that matches the one it is visiting.
        std::vector<void*> targets;
        fields.Visit([&](auto& field) { targets.push_back(&field); });
        size_t i = 0;
        read.Visit([&](auto& field) {
            using T = std::decay_t<decltype(field)>;
            // The cast is sound because both records are the same type and are visited in the same
            // order. If the name was delivered but the font size was not, the font size keeps the
            // value the new object came with.
            if (got(kStoryColumns[i])) *static_cast<T*>(targets[i]) = field;
            // Moves on for skipped fields too; otherwise every field after a missing column would
            // be paired with the wrong name and target.
            ++i;
        });
        fields.To(*info);
        canvas->SetParameter(CanvasParam::kComicStoryInfo, info);
    }
    for (size_t i = 0; i < std::size(kPageValues); ++i) {
        if (!got(kPageValues[i].column)) continue;
        if (kPageValues[i].isSigned) canvas->SetParameterInt(kPageValues[i].id, signedValues[i]);
        else canvas->SetParameterUInt(kPageValues[i].id, unsignedValues[i]);
    }
    return true;
}

void ZTComicStoryInfoUtility::CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination,
                                                   std::shared_ptr<ZTCanvas> source, bool removeAbsent) {
    if (!destination || !source) return;
    for (const auto& flag : kCreatedFlags) {
        uint32_t value = 0;
        // A flag with the value 0 is still present and is copied as 0; only a flag the source does
        // not have at all reaches the removal.
        if (source->GetParameterUInt(flag.id, value)) destination->SetParameterUInt(flag.id, value);
        else if (removeAbsent) destination->RemoveParameter(flag.id);
    }
    std::shared_ptr<ZTComicStoryInfo> info;
    // Always an object of the destination's own; a source without one leaves the destination's as it is.
    if (source->GetParameter(CanvasParam::kComicStoryInfo, info) && info) {
        // Sharing the source's object instead would make a later change to one canvas's story show
        // up in the other.
        auto copy = std::make_shared<ZTComicStoryInfo>();
        copy->CopyFrom(*info);
        destination->SetParameter(CanvasParam::kComicStoryInfo, copy);
    }
    for (const auto& page : kPageValues) {
        if (page.isSigned) {
            int32_t value = 0;
            if (source->GetParameterInt(page.id, value)) destination->SetParameterInt(page.id, value);
        } else {
            uint32_t value = 0;
            if (source->GetParameterUInt(page.id, value)) destination->SetParameterUInt(page.id, value);
        }
    }
}

void RegisterComicStoryInfoUtility() {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTComicStoryInfoUtility>());
}

uint32_t IsComicRightPageLayer(const std::shared_ptr<ZTLayer>& layer) {
    // The stored number is returned as it is, not reduced to 0 or 1, so test it against zero. A
    // missing layer gives 0.
    uint32_t value = 0;
    if (layer) layer->GetParameterUInt(LayerParam::kComicStoryInfoForRightPage, value);
    return value;
}

} // namespace Zantor

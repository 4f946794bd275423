/*
 * Holds a canvas's size, colour settings and layer tree, and moves them between memory and a
 * database row. Open and Load go through LoadLevel, which reads as much as the load level asks:
 * the row's values at 1, the root's mipmap as well at 2, the whole tree at 3. Save refreshes
 * composites and the preview image, writes the row and, when something changed, the parameters and
 * layers. Colour management objects carry their temporary profile files in their shared pointer's
 * deleter, so copies keep the files alive and a save can write back what was read.
 */
#include "framework/document/canvas/ZTCanvas.h"

#include <climits>
#include <cmath>
#include <limits>
#include <utility>
#include <algorithm>
#include <vector>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTCanvasPreview.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerLinks.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerObject.h"
#include "framework/document/canvas/ZTSelectArea.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/render/ZTLayerRender.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/color/ZTICCProfile.h"
#include "framework/graphics/color/ZTToneCurves.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
const ZTString kCanvas("Canvas");
const ZTString kLayer("Layer");
const ZTString kCanvasPreview("CanvasPreview");
const ZTString kUnit("CanvasUnit"), kWidth("CanvasWidth"), kHeight("CanvasHeight"), kResolution("CanvasResolution"),
    kChannelBytes("CanvasChannelBytes"), kChannelOrder("CanvasDefaultChannelOrder"),
    kTypeIndex("CanvasDefaultColorTypeIndex"), kBlack("CanvasDefaultColorBlackChecked"),
    kWhite("CanvasDefaultColorWhiteChecked"), kRoot("CanvasRootFolder"), kCurrent("CanvasCurrentLayer"),
    kDoSimulate("CanvasDoSimulateColor"), kProgressStep("CanvasProgressStep"), kDoublePage("CanvasDoublePage"),
    kToneLine("CanvasDefaultToneLine");

// Used by position in reading, writing and declaring: for profile i, entry 2 * i is the name and 2
// * i + 1 the bytes; entry 4 is the rendering intent and 5 the library type. The column types
// below follow the same order.
const ZTCanvas::ProfileColumns kDisplayColumns = {
    ZTString("CanvasSrcProfileName"), ZTString("CanvasSrcProfile"),      ZTString("CanvasDstProfileName"),
    ZTString("CanvasDstProfile"),     ZTString("CanvasRenderingIntent"), ZTString("CanvasUseLibraryType")};
const ZTCanvas::ProfileColumns kProofColumns = {
    ZTString("CanvasSimulateSrcProfileName"), ZTString("CanvasSimulateSrcProfile"),
    ZTString("CanvasSimulateDstProfileName"), ZTString("CanvasSimulateDstProfile"),
    ZTString("CanvasSimulateRenderingIntent"), ZTString("CanvasSimulateUseLibraryType")};
const ZTCanvas::AdjustmentColumns kAdjustmentColumns = {ZTString("CanvasUseColorAdjustment"),
                                                        ZTString("CanvasColorAdjustmentToneCurve"),
                                                        ZTString("CanvasColorAdjustmentLevel")};
const int32_t kProfileColumnTypes[6] = {3, 4, 3, 4, 1, 1};

// One stored profile of a settings row as read: its name and bytes (each absent when the column was not
// read), and the temporary file the object was given for them (empty when none was made).
struct SStoredProfile {
    bool hasName = false;
    bool hasBytes = false;
    ZTString name;
    std::shared_ptr<ZTData> bytes;
    ZTString path;
};

// Temporary profile files, removed when the last colour management using them goes: copies of an object
// share its files, so a copied canvas keeps its profiles after the source is released. The stored
// profiles go with them, so that a save writes back what was read while the object still uses it.
struct STemporaryProfiles {
    std::vector<ZTString> paths;
    // Index 0 belongs to the first profile of the object, index 1 to the second.
    SStoredProfile stored[2];
    ~STemporaryProfiles() {
        for (const ZTString& path : paths) {
            try {
                if (PathExists(path)) DeleteFile(path);
            } catch (...) {
                // A file removed or locked by someone else is left; a destructor cannot report it.
            }
        }
    }
};

// Carrying the files in the deleter ties their life to the object without a field in its class.
// Any shared pointer to the object can give them back through std::get_deleter.
struct SProfileFilesDeleter {
    std::shared_ptr<STemporaryProfiles> files;
    void operator()(ZTColorManagement* object) const { delete object; }
};

std::shared_ptr<ZTColorManagement> MakeColorManagement(std::shared_ptr<STemporaryProfiles> files) {
    return std::shared_ptr<ZTColorManagement>(new ZTColorManagement, SProfileFilesDeleter{std::move(files)});
}

std::shared_ptr<ZTColorManagement> CopyColorManagement(const std::shared_ptr<ZTColorManagement>& source) {
    // An object not made by MakeColorManagement has no such deleter; its copy then holds no files,
    // and a save treats it as having nothing stored.
    const auto* owner = std::get_deleter<SProfileFilesDeleter>(source);
    auto copy = MakeColorManagement(owner ? owner->files : nullptr);
    copy->Assign(source);
    return copy;
}

// The whole file, or null when the path is empty or names nothing.
std::shared_ptr<ZTData> ReadProfileFile(const ZTString& path) {
    if (path.GetLength() == 0 || !PathExists(path) || IsFolder(path)) return nullptr;
    ZTImportStream in(std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0));
    const int64_t size = in.GetStreamSize();
    // The data object is sized with a 32-bit count, so a longer file is refused before the size is
    // narrowed.
    if (size > INT32_MAX) throw ZTFileException(2, "", 0, "", path);
    auto data = std::make_shared<ZTData>();
    uint8_t* bytes = data->SetSize(int32_t(size));
    if (size > 0) in.ReadBytes(bytes, int32_t(size));
    return data;
}

void WriteProfile(ZTDBTableRow& row, const ZTString& nameColumn, const ZTString& bytesColumn, const ZTString& path) {
    auto bytes = ReadProfileFile(path);
    // Without a readable file both columns are set to null, so that a name never stays behind
    // without its bytes.
    if (!bytes) {
        row.SetValue(nameColumn, ZTDBVariant());
        row.SetValue(bytesColumn, ZTDBVariant());
        return;
    }
    auto name = std::make_shared<ZTString>();
    // The profile's own description is preferred; the file's title stands in when there is none or
    // it is empty.
    if (!GetICCProfileDescription(*name, path) || name->GetLength() == 0) GetFileTitle(*name, path);
    row.SetValue(nameColumn, ZTDBVariant(name));
    row.SetValue(bytesColumn, ZTDBVariant(bytes));
}

// Unit 0 is pixels, so the length is converted to pixels at the resolution and rounded.
int32_t ToPixels(const SLength& length, double resolution) {
    return RoundToNearest(ConvertLength(length, 0, resolution));
}

// A size a canvas can have: a number, not negative, and at most 32-bit pixels at the resolution.
bool IsPlausibleLength(const SLength& length, double resolution) {
    if (!std::isfinite(length.value) || length.value < 0) return false;
    const double pixels = ConvertLength(length, 0, resolution);
    return std::isfinite(pixels) && pixels <= double(std::numeric_limits<int32_t>::max());
}
} // namespace

// The order of the tests matters. The resolution is checked before lengths are converted with it,
// and the lengths are known to fit 32 bits before ToPixels rounds them for the size test at the
// end. A NaN fails the finite tests.
bool ZTCanvas::IsReadableSetup(const SLength& width, const SLength& height, double resolution, int32_t channelBytes) {
    if (!std::isfinite(resolution) || resolution <= 0 || !IsPlausibleLength(width, resolution) ||
        !IsPlausibleLength(height, resolution) || (channelBytes != 1 && channelBytes != 2))
        return false;
    // The root's composite is a colour image of the canvas's size: one it cannot hold is no canvas to open.
    constexpr int32_t kColourOrder = 33;
    return ZTVOffscreen::CanHoldSize(ToPixels(width, resolution), ToPixels(height, resolution), kColourOrder,
                                     channelBytes);
}

int32_t CanvasPixelFlags(const SCanvasColorType& type) {
    return PixelFlagsFromColorType(type.index, type.black, type.white);
}

// Gives a colour type to rows that hold pixel flags but no type index. Values other than 17 and 1,
// zero included, get the default entry.
SCanvasColorType CanvasColorTypeFromPixelFlags(int32_t flags) {
    switch (flags) {
    case 17: return SCanvasColorType{1, 1, 1, 60.0};
    case 1: return SCanvasColorType{1, 1, 0, 60.0};
    default: return SCanvasColorType{0, 1, 1, 60.0};
    }
}

ZTCanvas::~ZTCanvas() = default;

// ---- schemes and records -------------------------------------------------------------------------------

void ZTCanvas::DeclareSchemes(ZTElementSchemeArray& schemes) {
    // The layer scheme must exist first, because the canvas's root column is declared as a link to
    // it. Each part is declared just when it is still absent, so a repeated call adds nothing
    // twice. The registered kinds add their columns after the canvas's own.
    auto layer = schemes.Find(kLayer);
    if (!layer) layer = ZTLayer::DeclareScheme(schemes);
    auto canvas = schemes.FindOrAdd(kCanvas, 2);
    if (canvas->GetParameters().empty()) {
        canvas->SetOwnerKeys(1);
        DeclareTable(*canvas, layer);
        ZTProjectParameterManager::BroadcastDeclareCanvasParameters(canvas);
    }
    if (!schemes.Find(kCanvasPreview)) ZTCanvasPreview::DeclareTable(schemes);
}

void ZTCanvas::DeclareTable(ZTElementScheme& canvas, const std::shared_ptr<ZTElementScheme>& layer) {
    canvas.AddParameter(kUnit, 1, 0, 1, 0);
    canvas.AddParameter(kWidth, 2, 0, 1, 0);
    canvas.AddParameter(kHeight, 2, 0, 1, 0);
    canvas.AddParameter(kResolution, 2, 0, 1, 0);
    canvas.AddParameter(kChannelBytes, 1, 0, 1, 0);
    canvas.AddParameter(kChannelOrder, 1, 0, 0, 0);
    canvas.AddParameter(kTypeIndex, 1, 0, 0, 0);
    canvas.AddParameter(kBlack, 1, 0, 0, 0);
    canvas.AddParameter(kWhite, 1, 0, 0, 0);
    canvas.AddLinkedParameter(kRoot, layer, 4, 1, 0);
    canvas.AddParameter(kCurrent, 1, 0, 1, 0);
    for (int32_t i = 0; i < 6; ++i) canvas.AddParameter(kDisplayColumns[i], kProfileColumnTypes[i], 0, 0, 0);
    canvas.AddParameter(kDoSimulate, 1, 0, 0, 0);
    for (int32_t i = 0; i < 6; ++i) canvas.AddParameter(kProofColumns[i], kProfileColumnTypes[i], 0, 0, 0);
    canvas.AddParameter(kProgressStep, 1, 0, 0, 0);
    canvas.AddParameter(kDoublePage, 1, 0, 0, 0);
}

// Writes the canvas's values into a row that Save has already found or added. The pixel flags are
// stored beside the colour type they derive from, since ReadRecord falls back on them when the
// type index is absent.
void ZTCanvas::WriteRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added) {
    row.SetValue(kUnit, ZTDBVariant(m_width.unit));
    row.SetValue(kWidth, ZTDBVariant(m_width.value));
    row.SetValue(kHeight, ZTDBVariant(m_height.value));
    row.SetValue(kResolution, ZTDBVariant(m_resolution));
    row.SetValue(kChannelBytes, ZTDBVariant(m_channelBytes));
    row.SetValue(kChannelOrder, ZTDBVariant(uint32_t(CanvasPixelFlags(m_colorType))));
    // The layer links are written just when the tree is loaded. At a lower level there is no root
    // to ask, and writing 0 would cut the row off from its layers.
    if (m_loadLevel == 3 && m_layerManager) {
        auto root = m_layerManager->GetRoot();
        auto current = m_layerManager->GetCurrentLayer();
        // A link that stands for its target saves the target as the current layer.
        if (auto target = GetLinkTargetLayer(GetShared(), current)) current = target;
        row.SetValue(kRoot, ZTDBVariant(root ? root->GetMainId() : 0u));
        // When no current layer is set, the id that the layer manager kept as unread is written
        // instead.
        row.SetValue(kCurrent, ZTDBVariant(current ? current->GetMainId() : m_layerManager->GetUnreadCurrentId()));
    }
    row.SetValue(kDoSimulate, ZTDBVariant(m_doSimulateColor));
    WriteColorManagement(m_colorManagement, row, kDisplayColumns);
    WriteColorManagement(m_simulateColorManagement, row, kProofColumns);
    // The adjustment lives in the proof object, so without proof settings its columns become null.
    WriteColorAdjustment(m_simulateColorManagement, row, kAdjustmentColumns);
    row.SetValue(kTypeIndex, ZTDBVariant(m_colorType.index));
    row.SetValue(kBlack, ZTDBVariant(m_colorType.black));
    row.SetValue(kWhite, ZTDBVariant(m_colorType.white));
    row.SetValue(kToneLine, ZTDBVariant(m_colorType.toneLine));
    row.SetValue(kDoublePage, ZTDBVariant(m_doublePage));
    WriteUnknownParameters(db, table, row, added);
    ZTCanvasPreview::WriteFromCanvas(db, GetShared());
}

// Reads the row into locals, checks them, and assigns the canvas's fields after that, so a refused
// row leaves size, depth and colour settings untouched. The two ids go straight to the caller's
// variables and mean nothing when false is returned.
bool ZTCanvas::ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, uint32_t& rootId, uint32_t& currentId) {
    SLength width, height;
    double resolution = 72.0;
    int32_t channelOrder = 0;
    // A file whose table has no depth column holds one byte a channel.
    uint32_t channelBytes = 1;
    SCanvasColorType type;
    uint32_t doSimulate = 0, doublePage = 0;
    uint32_t unit = 0;
    row.GetValue(kUnit, ZTDBRecvVariant::Whole(&unit));
    row.GetValue(kWidth, &width.value);
    row.GetValue(kHeight, &height.value);
    row.GetValue(kResolution, &resolution);
    row.GetValue(kChannelBytes, ZTDBRecvVariant::Whole(&channelBytes));
    row.GetValue(kChannelOrder, &channelOrder);
    // The root is a link: a cell that names no row leaves every layer unreachable and the open refused.
    row.GetValue(kRoot, ZTDBRecvVariant::Link(&rootId));
    row.GetValue(kCurrent, ZTDBRecvVariant::Link(&currentId, true));
    row.GetValue(kDoSimulate, &doSimulate);
    // Display and proof: names, profiles, intent and library type; then the adjustment.
    ZTString names[2][2];
    ZTData profiles[2][2];
    int32_t intents[2] = {1, 1}, libraries[2] = {2, 2};
    const ProfileColumns* groups[2] = {&kDisplayColumns, &kProofColumns};
    for (int32_t g = 0; g < 2; ++g) {
        const ProfileColumns& c = *groups[g];
        row.GetValue(c[0], &names[g][0]);
        row.GetValue(c[1], &profiles[g][0]);
        row.GetValue(c[2], &names[g][1]);
        row.GetValue(c[3], &profiles[g][1]);
        row.GetValue(c[4], &intents[g]);
        row.GetValue(c[5], &libraries[g]);
    }
    uint32_t useAdjustment = 0;
    ZTData curve, level;
    row.GetValue(kAdjustmentColumns[0], &useAdjustment);
    row.GetValue(kAdjustmentColumns[1], &curve);
    row.GetValue(kAdjustmentColumns[2], &level);
    row.GetValue(kTypeIndex, &type.index);
    row.GetValue(kBlack, &type.black);
    row.GetValue(kWhite, &type.white);
    row.GetValue(kToneLine, &type.toneLine);
    row.GetValue(kDoublePage, &doublePage);
    ReadUnknownParameters(db, table, row, false);
    // One unit column serves both lengths.
    width.unit = height.unit = int32_t(unit);
    // Values from the file size images and divide by the resolution: refuse what no canvas can hold, and a
    // size, unit, resolution or depth the row does not hold as a number (a default would give the canvas
    // another size than its layers', a default depth would read every block wrong). A column the table lacks
    // is an older writer's and takes its default: one byte a channel, pixels, the default resolution.
    for (const ZTString* held : {&kWidth, &kHeight})
        if (row.GetReadResult(*held) != 1) return false;
    // A unit, resolution or depth column may be absent from the table, but a column that exists
    // must have given a value. Width and height have no such exception.
    for (const ZTString* held : {&kUnit, &kResolution, &kChannelBytes})
        if (const int32_t read = row.GetReadResult(*held); read != 1 && read != kDBReadColumnUnknown) return false;
    if (!IsReadableSetup(width, height, resolution, int32_t(channelBytes))) return false;
    m_width = width;
    m_height = height;
    m_resolution = resolution;
    m_channelBytes = int32_t(channelBytes);
    m_doublePage = doublePage;
    m_colorManagement = ReadColorManagement(row, kDisplayColumns, intents[0], libraries[0], names[0], profiles[0]);
    m_simulateColorManagement = ReadColorManagement(row, kProofColumns, intents[1], libraries[1], names[1], profiles[1]);
    // Without proof settings there is nothing to simulate.
    m_doSimulateColor = m_simulateColorManagement ? doSimulate : 0;
    // Has to follow the reading of the proof settings, as the adjustment is stored in that object.
    ReadColorAdjustment(row, m_simulateColorManagement, kAdjustmentColumns, useAdjustment, curve, level);
    // Without a stored type index the type is rebuilt from the pixel flags, or takes the defaults
    // when those were not read either. The tone line is then set to 60, replacing what was read
    // above.
    if (row.GetReadResult(kTypeIndex) != 1) {
        type = row.GetReadResult(kChannelOrder) == 1 ? CanvasColorTypeFromPixelFlags(channelOrder) : SCanvasColorType{};
        type.toneLine = 60.0;
    }
    m_colorType = type;
    return true;
}

// ---- lifecycle ------------------------------------------------------------------------------------------

std::shared_ptr<ZTCanvas> ZTCanvas::Create(const std::shared_ptr<ZTElement>& owner) {
    // Without an owner, or with one that has no scheme array, the canvas is made with a null
    // scheme. Its main id starts at 0.
    auto ownerScheme = owner ? owner->GetScheme() : nullptr;
    auto array = ownerScheme ? ownerScheme->GetArray() : nullptr;
    std::shared_ptr<ZTCanvas> canvas(
        new ZTCanvas(ZTElementConstruction{array ? array->Find(kCanvas) : nullptr, owner, 0}));
    // The canvas keeps a handle to itself, set here because a constructor has no shared pointer to
    // its own object yet.
    canvas->m_self = canvas;
    return canvas;
}

// Makes an empty canvas that counts as fully loaded. Size and resolution are stored first, since
// the pixel sizes are worked out from them and the root is created with those.
void ZTCanvas::Setup(const SLength& width, const SLength& height, double resolution, int32_t channelBytes) {
    m_width = width;
    m_height = height;
    // Zero, negative and NaN resolutions all fail this comparison and become 72, which keeps later
    // conversions from dividing by zero.
    m_resolution = resolution > 1e-8 ? resolution : 72.0;
    m_channelBytes = channelBytes;
    m_loadLevel = 3;
    const int32_t w = GetWidthInPixels(), h = GetHeightInPixels();
    m_selectArea = ZTSelectArea::Create(GetShared());
    m_extension = ZTProjectParameterManager::CreateByCallback();
    m_layerManager = std::make_shared<ZTLayerManager>(GetShared());
    m_layerManager->CreateRoot(w, h, channelBytes);
    m_layerManager->GetRoot()->UpdateMipmapsToQuarter(SRect{0, 0, w, h}, false);
}

// Makes a canvas with one layer that shows the image, which must not be null. The image's pixel
// counts are stored as lengths in the given unit, and the canvas's depth is the image's.
void ZTCanvas::SetupFromImage(const std::shared_ptr<ZTVOffscreen>& image, int32_t unit, double resolution,
                              const ZTString& layerName, bool buildMipmaps) {
    m_width = SLength{double(image->GetWidth()), unit};
    m_height = SLength{double(image->GetHeight()), unit};
    m_resolution = resolution > 1e-8 ? resolution : 72.0;
    m_channelBytes = image->GetChannelDepth();
    m_loadLevel = 3;
    const int32_t w = GetWidthInPixels(), h = GetHeightInPixels();
    m_selectArea = ZTSelectArea::Create(GetShared());
    m_extension = ZTProjectParameterManager::CreateByCallback();
    m_layerManager = std::make_shared<ZTLayerManager>(GetShared());
    m_layerManager->CreateRoot(w, h, m_channelBytes);
    auto layer = ZTLayer::Create(GetShared());
    layer->SetRenderOffscreen(image, true);
    layer->SetName(layerName);
    if (buildMipmaps) layer->UpdateMipmapsToQuarter(SRect{0, 0, w, h}, false);
    layer->SetThumbnailRefresh(w, h);
    // The layer is filled and named before it joins the root. The root's smaller levels are built
    // last, so that they include it; with buildMipmaps false neither the layer's nor the root's
    // levels are built here.
    m_layerManager->GetRoot()->AppendChild(layer);
    if (buildMipmaps) m_layerManager->GetRoot()->UpdateMipmapsToQuarter(SRect{0, 0, w, h}, false);
}

// Shared by Open, for a new object, and Load, for an existing one. Scopes declared first stay
// alive through the whole read. A failure records its reason and leaves the load level as it was.
bool ZTCanvas::LoadLevel(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, int32_t level, bool zeroId, bool existing) {
    (void)zeroId;
    // The layers, their objects and records are each found by MainId: one index per table for the whole open;
    // the layer and object rows are read in one pass each and handed to their elements by row id.
    ZTElementRowIndexScope rowIndexes;
    ZTDBRowSnapshotScope rowPasses(db, {kLayer, ZTString("LayerObject")});
    uint32_t rootId = 0, currentId = 0;
    // Counted from here: layers that the load itself marks (a missing UUID) make the next save write them.
    const int32_t changeCount = m_changeCount;
    m_changeCount = 0;
    auto fail = [&](ZTCanvasOpenFailure why) {
        // A failed load must not lose the fact that the canvas had unsaved changes, so the count
        // set to zero above is put back.
        m_changeCount = changeCount;
        m_loadFailure = why;
        return false;
    };
    m_loadFailure = ZTCanvasOpenFailure::kNone;
    if (level >= 1 && !ReadRecord(db, table, row, rootId, currentId)) return fail(ZTCanvasOpenFailure::kCanvasValues);
    auto self = GetShared();
    if (level == 3) {
        auto selectArea = ZTSelectArea::Create(self);
        auto extension = existing ? ZTProjectParameterManager::CreateByCallback() : m_extension;
        ZTDBTableRow factoryRow;
        // The kinds get a row object of their own attached to the same row, apart from the one
        // used here.
        table.AttachRow(factoryRow, row.GetRowId());
        if (!ZTProjectParameterManager::BroadcastReadCanvasParameters(self, &db, &factoryRow, 0, nullptr, nullptr))
            return fail(ZTCanvasOpenFailure::kKindRefused);
        auto manager = std::make_shared<ZTLayerManager>(self);
        m_unreadParts.clear();
        // Without its root no layer can be reached: the canvas stays unopened. Layers a damaged link hides are
        // kept through that link by the folder that holds it.
        if (!manager->Load(db, rootId, currentId, GetWidthInPixels(), GetHeightInPixels(), nullptr))
            return fail(ZTCanvasOpenFailure::kRootLayer);
        // The objects are read by the common parameters; without them every object row would seem unreached.
        if (HasCommonParameterFactory()) TellUnreachedLayerObjects(db, self, manager->GetRoot());
        // The kinds finish the load by walking the tree they just read, so it is in place while they run.
        auto previousManager = std::exchange(m_layerManager, manager);
        if (!ZTProjectParameterManager::BroadcastCompleteCanvasLoad(self, nullptr)) {
            // The new tree was put in place for the kinds; when one of them refuses, the earlier
            // tree returns.
            m_layerManager = previousManager;
            return fail(ZTCanvasOpenFailure::kKindRefused);
        }
        m_selectArea = selectArea;
        m_extension = existing ? extension : ZTProjectParameterManager::CreateByCallback();
        if (existing) {
            if (auto root = manager->GetRoot(); root && root->GetRenderMipmap())
                ValidateMipmap(root->GetRenderMipmap(), db);
            // From here on the root of the loaded tree supplies the mipmap, so the one kept at
            // level 2 can go.
            m_keptMipmap.reset();
        }
    } else if (level == 2) {
        ZTDBTableRow factoryRow;
        table.AttachRow(factoryRow, row.GetRowId());
        if (!ZTProjectParameterManager::BroadcastReadCanvasParameters(self, &db, &factoryRow, 1, nullptr, nullptr))
            return fail(ZTCanvasOpenFailure::kKindRefused);
        // Just the root is read, through a manager that lives for this block. Its mipmap outlives
        // it because m_keptMipmap shares ownership.
        ZTLayerManager temporary(self);
        temporary.LoadRootOnly(db, rootId, GetWidthInPixels(), GetHeightInPixels());
        auto root = temporary.GetRoot();
        m_keptMipmap = root ? root->GetRenderMipmap() : nullptr;
        if (m_keptMipmap) ValidateMipmap(m_keptMipmap, db);
    }
    m_loadLevel = level;
    m_parameters.ClearRemoved();
    return true;
}

// Accepts the canvas itself, noted with id 0, or an element whose parent is a canvas, noted with
// its main id. Anything else is ignored.
void ZTCanvas::NoteUnreadPart(const std::shared_ptr<ZTElement>& layer, ZTUnreadPart part) {
    if (!layer) return;
    if (auto canvas = std::dynamic_pointer_cast<ZTCanvas>(layer)) {
        canvas->m_unreadParts.push_back({0, part});
        return;
    }
    if (auto canvas = std::dynamic_pointer_cast<ZTCanvas>(layer->GetParent()))
        canvas->m_unreadParts.push_back({layer->GetMainId(), part});
}

std::shared_ptr<ZTCanvas> ZTCanvas::Open(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                         const std::shared_ptr<ZTElementScheme>& scheme, uint32_t mainId, int32_t level,
                                         bool zeroId, ZTCanvasOpenFailure* failure) {
    // Set before the search, so both early exits report a missing canvas. After LoadLevel it is
    // replaced by that call's result, which is kNone on success.
    if (failure) *failure = ZTCanvasOpenFailure::kNoCanvas;
    ZTDBTable table;
    ZTDBTableRow row;
    if (!db.OpenExistingTable(table, kCanvas) || !FindElementRow(table, row, scheme, mainId, owner)) return nullptr;
    std::shared_ptr<ZTCanvas> canvas(new ZTCanvas(ZTElementConstruction{scheme, owner, mainId}));
    canvas->m_self = canvas;
    const bool read = canvas->LoadLevel(db, table, row, level, zeroId, false);
    if (failure) *failure = canvas->m_loadFailure;
    return read ? canvas : nullptr;
}

bool ZTCanvas::Load(ZTDB& db, int32_t level, bool zeroId) {
    // Asking again for a level whose data is present costs nothing: the tree stands for level 3,
    // the kept mipmap for level 2 and a nonzero width for level 1.
    if ((level == 3 && m_layerManager) || (level == 2 && m_keptMipmap) || (level == 1 && m_width.value != 0.0))
        return true;
    ZTDBTable table;
    ZTDBTableRow row;
    if (!db.OpenExistingTable(table, kCanvas) ||
        !FindElementRow(table, row, GetScheme(), GetMainId(), ZTElement::GetParent())) {
        m_loadFailure = ZTCanvasOpenFailure::kNoCanvas;
        return false;
    }
    const SLength width = m_width, height = m_height;
    const double resolution = m_resolution;
    const int32_t channelBytes = m_channelBytes;
    if (LoadLevel(db, table, row, level, zeroId, true)) return true;
    // ReadRecord may have replaced these values before a later step failed. They are put back so
    // that the size still fits what the canvas holds.
    m_width = width;
    m_height = height;
    m_resolution = resolution;
    m_channelBytes = channelBytes;
    return false;
}

// Drops the layer tree and keeps as much as the level allows: the mipmap at 2, the colour settings
// at 1, neither at 0. A later Load at level 3 finds no layer manager and reads the tree again.
void ZTCanvas::Unload(int32_t level) {
    auto self = GetShared();
    if (level <= 1) {
        ZTProjectParameterManager::BroadcastSuspendCanvasRuntimeData(self);
        m_parameters.Clear();
        m_keptMipmap.reset();
    } else if (level == 2) {
        ZTProjectParameterManager::BroadcastReleaseCanvasRuntimeData(self);
        // GetMipmap looks through the layer tree and the old load level, so it must be called
        // before either changes below.
        m_keptMipmap = GetMipmap();
    }
    if (level <= 0) {
        m_colorManagement.reset();
        m_simulateColorManagement.reset();
    }
    m_loadLevel = level;
    m_layerManager.reset();
    m_selectArea.reset();
    m_extension.reset();
    m_parameters.ClearRemoved();
}

void ZTCanvas::Save(ZTDB& db, bool keep, bool zeroId) {
    (void)zeroId;
    ZTElementRowIndexScope rowIndexes;
    // Each table's columns are listed once for the whole save, however many elements open it.
    ZTDBRowSnapshotScope columnLists(db, {});
    auto self = GetShared();
    int32_t showTone = 0;
    uint32_t withImage = 0;
    GetParameterInt(CanvasParam::kShowToneArea, showTone);
    GetParameterUInt(CanvasParam::kShowToneAreaWithImage, withImage);
    // Mode 0 switches the image area display off in all layers, so the saved composites and
    // preview do not show it. The same function runs with the user's mode afterwards, on success
    // and on failure, to bring the display back. Folder composites are refreshed each time after
    // the switch.
    auto passes = [&](int32_t mode) {
        if (showTone != 0) UpdateShowImageArea(mode, withImage != 0);
        int32_t refreshFolders = 0, refreshCurrent = 0;
        GetParameterInt(CanvasParam::kRefreshFolders, refreshFolders);
        GetParameterInt(CanvasParam::kRefreshCurrentFolder, refreshCurrent);
        if (refreshFolders != 0) RefreshFolderComposites();
        else if (refreshCurrent & 3) RefreshCurrentLayerFolder();
    };
    passes(0);
    try {
        // The preview is drawn before the row is written, because WriteRecord stores it. A double
        // page gets a larger size, as two pages share the width.
        UpdatePreviewImage(m_doublePage ? 1400 : 1000);
        ZTDBTable table;
        db.OpenTable(table, kCanvas);
        ZTDBTableRow row;
        bool added = false;
        GetRow(table, keep, row, added);
        // The row and the preview are written at each save. The parameters and layers follow when
        // the row is new or something changed since the count was last zero.
        const bool changed = added || m_changeCount != 0;
        WriteRecord(db, table, row, added);
        if (changed) {
            ZTDBTableRow factoryRow;
            table.AttachRow(factoryRow, row.GetRowId());
            ZTProjectParameterManager::BroadcastWriteCanvasParameters(self, &db, &factoryRow, keep ? 1 : 0, nullptr);
            if (m_layerManager) m_layerManager->Save(db, keep, nullptr);
        }
        // Reached after everything is written, so a save that throws leaves the canvas marked as
        // changed and the next one writes it again.
        ResetDirty(keep);
    } catch (...) {
        passes(showTone);
        throw;
    }
    passes(showTone);
}

// The sizes are copied first, because the rectangle handed to the layer copy is worked out from
// them. A source without a layer tree gives a copy without one.
std::shared_ptr<ZTCanvas> ZTCanvas::Duplicate(const std::shared_ptr<ZTCanvas>& source,
                                              const std::shared_ptr<ZTElement>& targetOwner, bool withMipmaps) {
    auto copy = Create(targetOwner);
    copy->m_width = source->m_width;
    copy->m_height = source->m_height;
    copy->m_resolution = source->m_resolution;
    copy->m_channelBytes = source->m_channelBytes;
    copy->m_colorType = source->m_colorType;
    copy->m_stateFlags = source->m_stateFlags;
    copy->m_doublePage = source->m_doublePage;
    copy->m_loadLevel = 3;
    ZTProjectParameterManager::BroadcastCopyCanvasParameters(copy, source, false);
    if (source->m_layerManager) {
        const SRect whole{0, 0, copy->GetWidthInPixels(), copy->GetHeightInPixels()};
        copy->m_layerManager = withMipmaps
                                   ? ZTLayerManager::CreateCopyWithMipmaps(*source->m_layerManager, copy, whole, false, false, false, false)
                                   : ZTLayerManager::CreateCopy(*source->m_layerManager, copy, false, false);
    }
    copy->m_selectArea = ZTSelectArea::Create(copy);
    copy->m_extension = ZTProjectParameterManager::CreateByCallback();
    // The proof is not derived here. The next line copies the source's own, which may differ from
    // what the display settings would give.
    copy->SetColorManagement(source->m_colorManagement, false);
    copy->SetSimulateColorManagement(source->m_simulateColorManagement);
    copy->m_doSimulateColor = source->m_doSimulateColor;
    return copy;
}

// ---- colour management --------------------------------------------------------------------------------

void ZTCanvas::SetColorManagement(const std::shared_ptr<ZTColorManagement>& source, bool deriveProof) {
    // The canvas takes its own copy, so later changes to the source object do not reach it. The
    // copy shares the temporary files, which therefore outlive the source.
    m_colorManagement = source ? CopyColorManagement(source) : nullptr;
    if (!deriveProof) return;
    // The old proof is dropped before the colour space is looked at, so spaces other than the two
    // handled below end without proof settings.
    m_simulateColorManagement.reset();
    if (!m_colorManagement) return;
    const int32_t space = m_colorManagement->GetFirstColorSpace();
    if (space == 6) {
        // A CMYK document proofs through the display pair turned round.
        auto proof = CopyColorManagement(m_colorManagement);
        // Both paths are read from the display object before either is set, so the swap does not
        // lose one.
        ZTString first, second;
        m_colorManagement->GetFirstProfile(first);
        m_colorManagement->GetSecondProfile(second);
        proof->SetFirstProfile(second);
        proof->SetSecondProfile(first);
        m_simulateColorManagement = proof;
    } else if (space == 2) {
        // This space proofs through the same pair in the same direction.
        m_simulateColorManagement = CopyColorManagement(m_colorManagement);
    }
}

void ZTCanvas::SetSimulateColorManagement(const std::shared_ptr<ZTColorManagement>& source) {
    m_simulateColorManagement = source ? CopyColorManagement(source) : nullptr;
}

std::shared_ptr<ZTColorManagement> ZTCanvas::ReadColorManagement(const ZTDBTableRow& row, const ProfileColumns& columns,
                                                                 int32_t intent, int32_t libraryType,
                                                                 const ZTString (&names)[2], const ZTData (&profiles)[2]) {
    // A profile counts when both its name and its bytes were read. With neither profile complete
    // there is no object at all; with one, the other is left unset.
    const bool hasSource = row.GetReadResult(columns[0]) == 1 && row.GetReadResult(columns[1]) == 1;
    const bool hasDestination = row.GetReadResult(columns[2]) == 1 && row.GetReadResult(columns[3]) == 1;
    if (!hasSource && !hasDestination) return nullptr;
    auto files = std::make_shared<STemporaryProfiles>();
    auto object = MakeColorManagement(files);
    object->SetRenderingIntent(row.GetReadResult(columns[4]) == 1 ? intent : 1);
    object->SetModuleKind(row.GetReadResult(columns[5]) == 1 ? libraryType : 2);
    const bool has[2] = {hasSource, hasDestination};
    for (int32_t i = 0; i < 2; ++i) {
        // What the row held is remembered even for an incomplete profile, so that a save can
        // return it to the row. The files object is already shared with the deleter, so filling it
        // now still reaches it.
        SStoredProfile& stored = files->stored[i];
        stored.hasName = row.GetReadResult(columns[2 * i]) == 1;
        stored.hasBytes = row.GetReadResult(columns[2 * i + 1]) == 1;
        if (stored.hasName) stored.name = names[i];
        if (stored.hasBytes) stored.bytes = std::make_shared<ZTData>(profiles[i]);
        // Each read takes fresh names, so files another canvas still uses are never overwritten.
        ZTString path;
        // When no file could be written, the stored path stays empty. WriteColorManagement then
        // does not take the profile as read, but it still writes the stored name and bytes back if
        // the object fell back on a default.
        if (!has[i] || !WriteExtractedProfile(profiles[i].GetBytes(), size_t(profiles[i].GetSize()), path)) continue;
        files->paths.push_back(path);
        stored.path = path;
        // The path was listed for removal first, so the file is deleted with the object even if
        // setting the profile throws.
        if (i == 0) object->SetFirstProfile(path);
        else object->SetSecondProfile(path);
    }
    object->Update();
    return object;
}

void ZTCanvas::WriteColorManagement(const std::shared_ptr<ZTColorManagement>& colorManagement, ZTDBTableRow& row,
                                    const ProfileColumns& columns) {
    if (!colorManagement) {
        // Null in all six columns is how a row says that it has no colour management;
        // ReadColorManagement returns null for it.
        for (const ZTString& column : columns) row.SetValue(column, ZTDBVariant());
        return;
    }
    row.SetValue(columns[4], ZTDBVariant(colorManagement->GetRenderingIntent()));
    row.SetValue(columns[5], ZTDBVariant(colorManagement->GetModuleKind()));
    const auto* owner = std::get_deleter<SProfileFilesDeleter>(colorManagement);
    const STemporaryProfiles* files = owner ? owner->files.get() : nullptr;
    for (int32_t i = 0; i < 2; ++i) {
        const ZTString& nameColumn = columns[2 * i];
        const ZTString& bytesColumn = columns[2 * i + 1];
        ZTString path;
        if (i == 0) colorManagement->GetFirstProfile(path);
        else colorManagement->GetSecondProfile(path);
        const bool fallback = i == 0 ? colorManagement->IsFirstProfileFallback() : colorManagement->IsSecondProfileFallback();
        const SStoredProfile* stored = files ? &files->stored[i] : nullptr;
        // A profile chosen since the load has another path, which shows that the stored bytes no
        // longer describe it.
        const bool asRead = stored && stored->path.GetLength() > 0 && IsSamePathText(path, stored->path);
        // A profile that is neither the one read nor a fallback is taken from its file. The other
        // two cases write the row's old values, or null when the object did not come from a row.
        if (!asRead && !fallback) {
            WriteProfile(row, nameColumn, bytesColumn, path);
            continue;
        }
        // What the row held stays, whatever became of its temporary file; a default the object fell back
        // on is not the document's own.
        const bool keep = stored != nullptr;
        row.SetValue(nameColumn, keep && stored->hasName ? ZTDBVariant(std::make_shared<ZTString>(stored->name)) : ZTDBVariant());
        row.SetValue(bytesColumn, keep && stored->hasBytes ? ZTDBVariant(stored->bytes) : ZTDBVariant());
    }
}

void ZTCanvas::ReadColorAdjustment(const ZTDBTableRow& row, const std::shared_ptr<ZTColorManagement>& proof,
                                   const AdjustmentColumns& columns, uint32_t useFlag, const ZTData& curve,
                                   const ZTData& level) {
    // The adjustment needs a proof object to hold it and all three columns read. Otherwise the
    // proof keeps the settings it has.
    if (!proof) return;
    for (const ZTString& column : columns)
        if (row.GetReadResult(column) != 1) return;
    auto curves = std::make_unique<SToneCurves>();
    auto levels = std::make_unique<SToneLevels>();
    ResetToneCurves(*curves);
    ResetToneLevels(*levels);
    auto read = [](const ZTData& bytes, auto&& reader) {
        auto stream = std::make_shared<ZTDataStream>();
        // SwapData exchanges contents with its argument, so the constant bytes are copied and the
        // copy is given away.
        ZTData copy(bytes);
        stream->SwapData(copy);
        ZTImportStream in(stream);
        reader(in);
    };
    read(curve, [&](ZTImportStream& in) { ReadToneCurves(*curves, in); });
    read(level, [&](ZTImportStream& in) { ReadToneLevels(*levels, in); });
    proof->SetToneSettings(int32_t(useFlag), *curves, *levels);
}

void ZTCanvas::WriteColorAdjustment(const std::shared_ptr<ZTColorManagement>& proof, ZTDBTableRow& row,
                                    const AdjustmentColumns& columns) {
    if (!proof) {
        for (const ZTString& column : columns) row.SetValue(column, ZTDBVariant());
        return;
    }
    int32_t flag = 0;
    auto curves = std::make_unique<SToneCurves>();
    auto levels = std::make_unique<SToneLevels>();
    proof->GetToneSettings(flag, *curves, *levels);
    auto write = [](auto&& writer) {
        auto stream = std::make_shared<ZTDataStream>();
        {
            ZTExportStream out(stream);
            writer(out);
            // Flushed, and the export stream ended with the scope, before the bytes are taken out
            // of the stream below.
            out.Flush();
        }
        auto data = std::make_shared<ZTData>();
        stream->SwapData(*data);
        return data;
    };
    row.SetValue(columns[0], ZTDBVariant(uint32_t(flag)));
    row.SetValue(columns[1], ZTDBVariant(write([&](ZTExportStream& out) { WriteToneCurves(*curves, out); })));
    row.SetValue(columns[2], ZTDBVariant(write([&](ZTExportStream& out) { WriteToneLevels(*levels, out); })));
}

// ---- element and fields ---------------------------------------------------------------------------------

void ZTCanvas::NotifyChanged() {
    // Save compares this count with zero to decide whether layers and parameters must be written.
    // The owner is told as well, so a change inside a canvas also marks what contains it.
    ++m_changeCount;
    if (auto owner = ZTElement::GetParent()) owner->NotifyChanged();
}

int32_t ZTCanvas::IsLocked() {
    // Either of the two lowest state bits locks the canvas; otherwise the owner decides, and a
    // canvas without one is unlocked.
    if (m_stateFlags & 3) return 1;
    auto owner = ZTElement::GetParent();
    return owner ? owner->IsLocked() : 0;
}

int32_t ZTCanvas::GetWidthInPixels() const { return ToPixels(m_width, m_resolution); }
int32_t ZTCanvas::GetHeightInPixels() const { return ToPixels(m_height, m_resolution); }

void ZTCanvas::SetDefaultColorType(const SCanvasColorType& type) {
    m_colorType = type;
    // Index 0 has no choice of black or white, so both are switched on whatever the caller passed.
    if (type.index == 0) m_colorType.black = m_colorType.white = 1;
}

// At level 3 the mipmap belongs to the root layer, at level 2 it is the one kept by LoadLevel or
// Unload. At lower levels there is none.
std::shared_ptr<ZTMipmap> ZTCanvas::GetMipmap() const {
    if (m_loadLevel == 3 && m_layerManager && m_layerManager->GetRoot()) return m_layerManager->GetRoot()->GetRenderMipmap();
    if (m_loadLevel == 2) return m_keptMipmap;
    return nullptr;
}

int32_t ZTCanvas::GetLayerPixelFlags() const {
    if (!m_layerManager) return 0;
    // The channel orders of all layers that have an image and are not owned by the canvas are
    // merged bit by bit. The result tells which bits occur somewhere: 17 and 33 together give 49,
    // which need not be the order of any one layer.
    int32_t flags = 0;
    ZTLayerIterator it = m_layerManager->GetLayerIterator();
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer))
        if (!layer->TestTypeFlags(LayerBits::kTypeCanvasOwned) && layer->GetRenderOffscreen())
            flags |= layer->GetRenderOffscreen()->GetChannelOrder();
    return flags;
}

int32_t ZTCanvas::CountLayers() const { return m_layerManager ? m_layerManager->CountLayers(true) : 0; }

bool ZTCanvas::CopyPreviewImage(ZTVOffscreen& target) const {
    // There is a picture once UpdatePreviewImage has made one; before that the target is left as
    // it was.
    if (!m_previewImage) return false;
    target.InitAs(*m_previewImage);
    return true;
}

// ---- save passes and previews ---------------------------------------------------------------------------

bool ZTCanvas::UpdateShowImageArea(int32_t mode, bool withImage) {
    // Mode 0 clears the display in all layers, mode 1 allows it in selected ones and mode 2 in
    // all, and a layer also needs a resizable image and the caller's withImage. Returns whether a
    // layer asked its parent for a redraw.
    if (!m_layerManager) return false;
    const SRect whole{0, 0, GetWidthInPixels(), GetHeightInPixels()};
    bool any = false;
    ZTLayerIterator it = m_layerManager->GetLayerIterator();
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer)) {
        // Tone and edge effects belong to the effect kind; without its data a layer has neither.
        int32_t value = 0;
        const bool considered = mode == 2 || (mode == 1 && layer->IsSelectedInHierarchy());
        if (considered && withImage && layer->HasParameter(LayerParam::kResizableImage)) value = 1;
        int32_t previous = 0;
        const bool had = layer->GetParameterInt(LayerParam::kShowImageArea, previous);
        layer->SetParameterInt(LayerParam::kShowImageArea, value);
        // A layer that never had the parameter counts as changed even when the new value is 0. The
        // value is set before the parent is told, so a redraw sees the new state. The root has no
        // parent and is not counted.
        if ((!had || previous != value) && layer->GetParent()) {
            layer->PropagateRectToParent(whole, layer, true);
            any = true;
        }
    }
    return any;
}

bool ZTCanvas::RefreshFolderComposites() {
    if (!m_layerManager) return false;
    ZTLayerIterator it = m_layerManager->GetLayerIterator();
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer))
        if (layer->IsFolder()) layer->UpdateWholeFolderComposite(nullptr, true);
    return true;
}

void ZTCanvas::RefreshCurrentLayerFolder() {
    // Climbs from the current layer until it finds one whose parent has a composite group,
    // invalidates that parent's composite and stops. With no such parent nothing happens.
    auto layer = m_layerManager ? m_layerManager->GetCurrentLayer() : nullptr;
    for (; layer; layer = layer->GetParent()) {
        auto parent = layer->GetParent();
        if (parent && parent->GetUIntOrZero(LayerParam::kFolderCompositeGroup) != 0) {
            layer->InvalidateParentComposite();
            return;
        }
    }
}

int32_t ZTCanvas::ChoosePreviewLevel(int32_t size, int32_t levelCount) const {
    const int32_t longer = std::max(GetWidthInPixels(), GetHeightInPixels());
    if (longer <= 0) return 0;
    // The percentage of the canvas that the wanted size is: 1000 on a longer side of 4000 gives
    // 25. The loop starts at the smallest level and takes the first whose scale is at least that,
    // so the picture is not enlarged. A canvas of 800 asks for 125 percent and gets level 0. The
    // 64-bit product cannot overflow.
    const double x = double(int64_t(size) * 100) / double(longer);
    for (int32_t n = levelCount - 1; n >= 1; --n)
        if (x <= MipmapLevelScalePercent(n)) return n;
    return 0;
}

// Draws what is out of date in levels first to end - 1, each composited from the layers at its own
// scale rather than reduced from the level above. Without a layer tree nothing is drawn, so a
// mipmap kept at level 2 stays as it is.
void ZTCanvas::RenderPreviewLevels(const std::shared_ptr<ZTMipmap>& mipmap, int32_t first, int32_t end) {
    auto root = m_layerManager ? m_layerManager->GetRoot() : nullptr;
    if (!mipmap || !root) return;
    ZTLayerRender renderer;
    ZTBlockRender render;
    for (int32_t n = first; n < end && n < mipmap->GetLevelCount(); ++n) {
        auto image = mipmap->GetLevel(n);
        if (!image) continue;
        // Fetched afresh for each level, because a later call to EmptyBlocksOf may move the list
        // and leave the reference invalid.
        std::vector<bool>& drawnEmpty = EmptyBlocksOf(image);
        for (int32_t i = 0; i < image->GetBlockCount(); ++i) {
            if (image->IsBlockClean(i)) {
                // A block drawn here that came out empty and was not marked since holds what the layers show.
                if (image->IsBlockAllocated(i) || drawnEmpty[size_t(i)]) continue;
                // A block never drawn holds no picture, whatever its mark says.
                image->MarkBlockUpdated(i);
            }
            SRect block = image->BlockRect(i);
            // Blocks at the right and bottom can stick out of the image, so they are cut to it.
            block.Intersect(image->GetBounds());
            ZTLayerRender::CompositeLevelBlockDefault(renderer, root, nullptr, block, render, MipmapLevelScalePercent(n));
            // A clean block without memory could be one never drawn or one that came out empty.
            // This note tells them apart, so that empty blocks are not composited again at each
            // save.
            drawnEmpty[size_t(i)] = image->IsBlockClean(i) && !image->IsBlockAllocated(i);
        }
    }
}

std::vector<bool>& ZTCanvas::EmptyBlocksOf(const std::shared_ptr<ZTVOffscreen>& image) {
    // Entries are found by comparing the live image, not its address, so a new image placed where
    // a dropped one lay does not inherit its notes. When the block count has changed, the old
    // notes are discarded.
    const size_t blocks = size_t(image->GetBlockCount());
    for (auto& [level, drawn] : m_emptyBlocks) {
        if (level.lock() != image) continue;
        if (drawn.size() != blocks) drawn.assign(blocks, false);
        return drawn;
    }
    // Levels dropped since (a composite made afresh) give their place.
    m_emptyBlocks.erase(std::remove_if(m_emptyBlocks.begin(), m_emptyBlocks.end(),
                                       [](const auto& entry) { return entry.first.expired(); }),
                        m_emptyBlocks.end());
    m_emptyBlocks.emplace_back(image, std::vector<bool>(blocks, false));
    return m_emptyBlocks.back().second;
}

void ZTCanvas::UpdatePreviewImage(int32_t size) {
    auto mipmap = m_layerManager && m_layerManager->GetRoot() ? m_layerManager->GetRoot()->GetRenderMipmap() : nullptr;
    if (!mipmap) return;
    const int32_t count = mipmap->GetLevelCount();
    if (count == 0) return;
    const int32_t level = ChoosePreviewLevel(size, count);
    // The smaller levels are brought up to date along with the chosen one.
    RenderPreviewLevels(mipmap, level, count);
    auto source = mipmap->GetLevel(level);
    if (!source) return;
    // The picture taken at an earlier save still shows the composite while no block of it was drawn since.
    if (m_previewImage && m_previewSource.lock() == source && !source->HasChangedBlocks()) return;
    // A new image is made instead of drawing over the old one, so anyone still holding the earlier
    // preview keeps it unchanged. The source is remembered beside it, so a composite made afresh
    // is noticed at the next save.
    auto image = ZTVOffscreen::Create();
    image->InitAs(*source);
    m_previewImage = image;
    m_previewSource = source;
}

void ZTCanvas::RenderMipmap(bool fullSizeOnly) {
    auto mipmap = GetMipmap();
    // With fullSizeOnly just level 0 is drawn.
    if (mipmap) RenderPreviewLevels(mipmap, 0, fullSizeOnly ? 1 : mipmap->GetLevelCount());
}

// Fills gaps in a loaded mipmap from the preview picture stored with the canvas. Returns 0 when
// there is no mipmap, no stored size or a picture that does not fit, and 1 otherwise, also when no
// level has the stored size and nothing was done.
int32_t ZTCanvas::ValidateMipmap(const std::shared_ptr<ZTMipmap>& mipmap, ZTDB& db) {
    int32_t width = 0, height = 0;
    if (!mipmap || !ZTCanvasPreview::ReadImageSize(db, GetMainId(), width, height)) return 0;
    const int32_t count = mipmap->GetLevelCount();
    int32_t level = -1;
    for (int32_t n = 0; n < count && level < 0; ++n) {
        auto image = mipmap->GetLevel(n);
        if (image && image->GetBounds() == (SRect{0, 0, width, height})) level = n;
    }
    if (level < 0) return 1;
    auto target = mipmap->GetLevel(level);
    bool complete = true;
    // One block without memory is enough to call the level incomplete, and the whole level is then
    // taken from the stored picture.
    for (int32_t i = 0; i < target->GetBlockCount() && complete; ++i) complete = target->IsBlockAllocated(i);
    if (!complete) {
        auto stored = ZTCanvasPreview::ReadImage(db, GetMainId(), nullptr);
        if (!stored || stored->GetWidth() != width || stored->GetHeight() != height) return 0;
        // Channel order and depth must match too, or the picture is left unused.
        if (stored->GetChannelOrder() != target->GetChannelOrder() ||
            stored->GetChannelDepth() != target->GetChannelDepth())
            return 0;
        ZTVOffscreen::CopyRect(target.get(), 0, 0, width, height, stored.get(), 0, 0, 0);
        // Marked clean after the copy, so RenderPreviewLevels takes the filled blocks as drawn and
        // does not composite them again.
        target->MarkRectClean(0, 0, width, height);
    }
    auto smallest = mipmap->GetLevel(count - 1);
    // Levels smaller than the checked one are rebuilt from it; larger ones are not touched. When
    // it is already the smallest there is nothing below it to update.
    if (level < count - 1 && smallest)
        mipmap->UpdateLevelsInRect(count - 1, level, ZTVOffscreen::BlockAlignedRect(smallest->GetBounds()));
    return 1;
}

} // namespace Zantor

#pragma once
// The builders of the layer-kind views table (LayerKindViews.h): each kind's layers over an opaque base on a
// canvas of either depth, with the pixels varying in cells of four so that each reduction of them is exact but
// for rounding, and the comparisons the table's runners make of the views. A fixture holds the registrations
// the kinds need; the document, book view and hub tests derive their runners from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/render/SImageExportSettings.h"
#include "framework/document/render/ZTCanvasImageExporter.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/tests/BrushDrawTestKit.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/tests/ComposerTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/document/text/ZTTextObject.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/document/tests/RenderTestKit.h"
#include "testkit/ImagePlanes.h"
#include "testkit/LayerKindViews.h"

namespace layerkindtest {

using namespace projecttest;
using testkit::LayerKind;

constexpr int32_t kW = testkit::kViewCanvasWidth, kH = testkit::kViewCanvasHeight;
// The side of the cells the pixels vary in: what the smallest zoom reduces to one pixel.
constexpr int32_t kCell = 4;
// Layers and masks whose far edges lie on the cells too: a reduced level keeps the whole pixels of its finer one.
constexpr int32_t kLayerW = 200, kLayerH = 152;
constexpr int32_t kMaskW = 160, kMaskH = 128;
constexpr int32_t kMultiply = 2;
// A text layer's placement: its record and rectangle, of a move-and-scale or a turning kind.
constexpr uint32_t kTransformParameter = 2100, kPlacementRectParameter = 2130;
constexpr int32_t kPlacementScaled = 0, kPlacementTurned = 1;
// The threads of the table's parallel loops, and the count that restores the process's setting.
constexpr int32_t kWorkers = 2, kWorkersOfTheSetting = 0;

inline uint32_t CellValue(uint32_t seed, int32_t x, int32_t y, int32_t channel, bool opaque) {
    return rendertest::PatternValue(seed, x / kCell, y / kCell, channel, opaque);
}

inline int32_t Worst(const testkit::Plane& a, const testkit::Plane& b) {
    if (a.width != b.width || a.height != b.height) return 256;
    int32_t worst = 0;
    const uint8_t *p = a.bytes.data(), *q = b.bytes.data();
    for (const uint8_t* end = p + a.bytes.size(); p != end; ++p, ++q) worst = std::max(worst, std::abs(int32_t(*p) - *q));
    return worst;
}

// How many pixels of two planes of one size are apart by more than the tolerance in some channel.
inline int32_t PixelsApart(const testkit::Plane& a, const testkit::Plane& b, int32_t tolerance) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels) return a.width * a.height + 1;
    int32_t apart = 0;
    for (size_t i = 0; i < a.bytes.size(); i += size_t(a.channels)) {
        bool far = false;
        for (int32_t k = 0; k < a.channels; ++k) far |= std::abs(int32_t(a.bytes[i + k]) - b.bytes[i + k]) > tolerance;
        apart += far ? 1 : 0;
    }
    return apart;
}

// The plane averaged over squares of the factor, rounded.
inline testkit::Plane Reduced(const testkit::Plane& full, int32_t factor) {
    testkit::Plane out = testkit::MakePlane(full.height / factor, full.width / factor, full.channels);
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x)
            for (int32_t c = 0; c < full.channels; ++c) {
                int32_t sum = 0;
                for (int32_t dy = 0; dy < factor; ++dy)
                    for (int32_t dx = 0; dx < factor; ++dx) sum += full.At(y * factor + dy, x * factor + dx)[c];
                out.At(y, x)[c] = uint8_t((sum + factor * factor / 2) / (factor * factor));
            }
    return out;
}

// The worst difference of two planes whose last channel is alpha, in alpha everywhere and in colour where
// both show: a clear pixel's colour is not seen.
inline int32_t WorstShown(const testkit::Plane& a, const testkit::Plane& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels) return 256;
    const int32_t alpha = a.channels - 1;
    int32_t worst = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            const uint8_t *p = a.At(y, x), *q = b.At(y, x);
            worst = std::max(worst, std::abs(int32_t(p[alpha]) - q[alpha]));
            if (p[alpha] == 0 || q[alpha] == 0) continue;
            for (int32_t c = 0; c < alpha; ++c) worst = std::max(worst, std::abs(int32_t(p[c]) - q[c]));
        }
    return worst;
}

// The top-left part of the plane of the given size.
inline testkit::Plane Cropped(const testkit::Plane& plane, int32_t width, int32_t height) {
    testkit::Plane out = testkit::MakePlane(std::min(height, plane.height), std::min(width, plane.width), plane.channels);
    for (int32_t y = 0; y < out.height; ++y)
        std::copy(plane.At(y, 0), plane.At(y, 0) + out.width * plane.channels, out.At(y, 0));
    return out;
}

inline std::string RowName(const testkit::LayerViewRow& row) {
    return std::string(testkit::LayerKindName(row.kind)) + ", opacity " + std::to_string(row.opacity) + ", " +
           row.placement.name + ", mode " + std::to_string(row.mode) + ", " + std::to_string(row.width) + " x " +
           std::to_string(row.height);
}

inline testkit::Plane DrawAtZoom(const std::shared_ptr<ZTCanvas>& canvas, int32_t zoom) {
    const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
    ZTRender render;
    render.SetShowBackground(0);
    render.SetCanvas(canvas);
    render.SetViewTransform(zoom, 0, 0, 0);
    bool drawn = false;
    const testkit::Plane view = rendertest::DrawView(render, &drawn);
    EXPECT_TRUE(drawn) << "at " << zoom << " %";
    return Cropped(view, w * zoom / 100, h * zoom / 100);
}

// The canvas exported whole at its own depth, as a page of it is written; empty when the export fails.
inline std::shared_ptr<ZTVOffscreen> Exported(const std::shared_ptr<ZTCanvas>& canvas) {
    SImageExportSettings settings;
    InitImageExportSettings(settings, canvas, 0);
    settings.renderFlags = 1;
    ZTCanvasImageExporter exporter(canvas, canvas, &settings, 0, ZTRGBColor(), ZTString());
    return exporter.Run(nullptr, nullptr);
}

// As an edit does: the blocks of the layer's picture hold data, stale at every level.
inline void MarkDrawnStale(const std::shared_ptr<ZTLayer>& layer) {
    auto target = layer->GetRenderOffscreen();
    {
        ZTVOffscreenAccessor a(target.get());
        EXPECT_TRUE(a.LockAll(1));
        for (int32_t i = 0; i < target->GetBlockCount(); ++i) {
            const SRect block = target->BlockRect(i);
            EXPECT_TRUE(a.PixelAddress(block.left, block.top));
            *a.AlphaAddress() = 0;
        }
    }
    target->MarkAllUpdated();
    layer->GetRenderMipmap()->InvalidateLevels(false);
}

// The kinds' registrations and builders.
class LayerKindFixture : public composertest::ComposerTest {
protected:
    void SetUp() override {
        ComposerTest::SetUp();
        dbtest::RegisterPlainSources();
        ZTProjectParameterManager::CreateGlobal();
        RegisterCommonParameterFactory(0);
        RegisterFilterLayerUtility(0);
        RegisterGradationFillLayerUtility();
        RegisterMonochromeFillLayerUtility();
        RegisterResizableLayerUtility();
        RegisterMaskLayerUtility(0);
        RegisterTextLayerUtility();
        ZTTemporaryVector::CreateGlobal();
        project = std::make_unique<Project>();
        // The rows' canvases are a few blocks each: a loop over them on the machine's every thread spends its
        // time waking them. Two still draw in parallel, as a small machine does.
        ZTParallelLoop::SetWorkerCount(kWorkers);
    }
    void TearDown() override {
        ZTParallelLoop::SetWorkerCount(kWorkersOfTheSetting);
        pictures.clear();
        project.reset();
        ZTTemporaryVector::DestroyGlobal();
        ZTProjectParameterManager::DestroyGlobal();
        DestroyDBSourceRegistry();
        ComposerTest::TearDown();
    }

    // The image's pixels varied by cell. The rows paint the same few pictures thousands of times: each is
    // painted once a test, at its size, depth and order, and copied block by block into every image showing it.
    void PaintCells(ZTVOffscreen& image, uint32_t seed, bool opaque) {
        const auto key = std::make_tuple(seed, opaque, image.GetWidth(), image.GetHeight(), image.GetChannelDepth(),
                                         image.GetChannelOrder());
        std::shared_ptr<ZTVOffscreen>& picture = pictures[key];
        if (!picture) {
            picture = rendertest::MakeImage(image.GetWidth(), image.GetHeight(), image.GetChannelDepth(),
                                            image.GetChannelOrder());
            rendertest::Paint(*picture, [&](int32_t x, int32_t y, int32_t c) { return CellValue(seed, x, y, c, opaque); });
        }
        const int32_t noInkMask = 0;
        EXPECT_EQ(ZTVOffscreen::CopyRect(&image, 0, 0, image.GetWidth(), image.GetHeight(), picture.get(), 0, 0,
                                         noInkMask),
                  1);
    }

    // A layer of the canvas's depth whose pixels vary by cell, placed at the offset.
    std::shared_ptr<ZTLayer> Painted(const std::shared_ptr<ZTCanvas>& into, const std::shared_ptr<ZTLayer>& parent,
                                     uint32_t seed, bool opaque, int32_t width, int32_t height, SPoint offset) {
        const int32_t w = into->GetWidthInPixels(), h = into->GetHeightInPixels();
        auto layer = ZTLayer::CreateWithColorType(into, width, height, SLayerColorType{}, into->GetChannelBytes(), w, h);
        EXPECT_TRUE(parent->AppendChild(layer));
        PaintCells(*layer->GetRenderOffscreen(), seed, opaque);
        layer->SetOffset(offset.x, offset.y);
        layer->UpdateMipmapsToQuarter(SRect{0, 0, width, height}, true);
        return layer;
    }

    // The kind's layers over an opaque base; the layer the row's opacity goes to.
    std::shared_ptr<ZTLayer> BuildKind(const std::shared_ptr<ZTCanvas>& into, LayerKind kind, SPoint at) {
        const int32_t bytes = into->GetChannelBytes();
        const int32_t w = into->GetWidthInPixels(), h = into->GetHeightInPixels();
        auto top = into->GetLayerManager()->GetRoot();
        Painted(into, top, 7, true, w, h, SPoint{0, 0});
        const auto append = [&](const std::shared_ptr<ZTLayer>& layer) {
            EXPECT_TRUE(layer && top->AppendChild(layer));
            return layer;
        };
        switch (kind) {
        case LayerKind::kRaster: return Painted(into, top, 3, false, kLayerW, kLayerH, at);
        case LayerKind::kFill: return append(NewMonochromeFillLayer(into, w, h, w, h));
        case LayerKind::kGradation: return append(NewGradationFillLayer(into, w, h, w, h));
        case LayerKind::kImageMaterial: {
            auto picture = rendertest::MakeImage(120, 80, 1, 33);
            rendertest::Paint(*picture, [](int32_t x, int32_t y, int32_t c) { return CellValue(5, x, y, c, false); });
            return append(CreateResizableImageLayer(into, w, h, picture, SRect{at.x, at.y, at.x + 120, at.y + 80}, 0,
                                                    w, h));
        }
        case LayerKind::kPassThroughFolder:
        case LayerKind::kFolderWithMode: {
            auto folder = append(ZTLayer::CreateWithOffscreen(into, w, h, bytes, w, h));
            const bool through = kind == LayerKind::kPassThroughFolder;
            folder->SetComposite(through ? LayerBits::kCompositePassThrough : kMultiply);
            folder->UpdateMipmapsToQuarter(SRect{0, 0, w, h}, false);
            auto inside = Painted(into, folder, 3, false, kLayerW, kLayerH, at);
            if (through) inside->SetComposite(kMultiply);
            Painted(into, folder, 4, false, kLayerW / 2, kLayerH / 2, SPoint{at.x + 2 * kCell, at.y + 3 * kCell});
            return folder;
        }
        case LayerKind::kAdjustment: {
            auto adjustment = append(NewFilterLayer(into, 33, bytes, 1));
            SetLayerAdjustmentSettings(adjustment, SAdjustmentBrightnessAndContrast{20, 30});
            return adjustment;
        }
        case LayerKind::kMasked: {
            auto layer = Painted(into, top, 3, false, kLayerW, kLayerH, at);
            auto mask = ZTVOffscreen::CreateElement(layer);
            mask->InitAlpha(kMaskW, kMaskH, bytes);
            rendertest::Paint(*mask, [](int32_t x, int32_t y, int32_t) { return CellValue(9, x, y, 0, false); });
            layer->SetMaskOffscreen(mask, true);
            layer->SetMaskOffscreenOffset(at.x + 3 * kCell, at.y + 2 * kCell);
            layer->SetMasking(true);
            return layer;
        }
        case LayerKind::kClipped: {
            Painted(into, top, 3, false, kLayerW, kLayerH, at);
            auto clipped = Painted(into, top, 4, false, kLayerW, kLayerH, SPoint{at.x + 5 * kCell, at.y + 4 * kCell});
            clipped->SetClipping(true);
            return clipped;
        }
        case LayerKind::kVector: {
            EnsureCanvasBrushStyleManager(into);
            auto layer = append(CreateVectorLayer(into, w, h, SLayerColorType{}, bytes, w, h,
                                                  GetCanvasBrushStyleManager(into)));
            auto style = ZTBrushStyle::Create(layer);
            style->antiAlias = 2;
            style->autoIntervalType = 0;
            style->intervalBase = brushdrawtest::kHardInterval;
            const double x = at.x, y = at.y;
            brushdrawtest::MakeStroke(*GetLayerVectorManager(layer), style, 12.0,
                                      {{x + 10, y + 20}, {x + 150, y + 120}, {x + 60, y + 140}},
                                      ZTRGBColor(uint8_t(30), uint8_t(160), uint8_t(90)));
            MarkDrawnStale(layer);
            return layer;
        }
        case LayerKind::kText: return Text(into, at);
        case LayerKind::kTextWithEdge: {
            auto layer = Text(into, at);
            auto object = GetTextLayerManager(layer)->GetTextObject(0);
            object->SetEdge(1);
            object->SetEdgeWidth(3);
            object->SetEdgeColor(ZTRGBColor(uint8_t(240), uint8_t(220), uint8_t(20)));
            return layer;
        }
        case LayerKind::kTurnedText: return Placed(Text(into, at), at, kPlacementTurned, 30, 1, 1);
        case LayerKind::kShrunkText: return Placed(Text(into, at), at, kPlacementScaled, 0, 0.5, 0.5);
        case LayerKind::kMirroredText: return Placed(Text(into, at), at, kPlacementScaled, 0, 1, -1);
        case LayerKind::kBaseLevelOnly: return WithoutLevels(Painted(into, top, 3, false, kLayerW, kLayerH, at));
        case LayerKind::kBaseLevelOnlyMasked: {
            auto layer = WithoutLevels(Painted(into, top, 3, false, kLayerW, kLayerH, at));
            auto mask = ZTVOffscreen::CreateElement(layer);
            mask->InitAlpha(kMaskW, kMaskH, bytes);
            // The upper half shown, the lower hidden.
            rendertest::Paint(*mask, [](int32_t, int32_t y, int32_t) { return y < kMaskH / 2 ? 255u : 0u; });
            layer->SetMaskOffscreen(mask, true);
            layer->SetMaskOffscreenOffset(at.x, at.y);
            layer->SetMasking(true);
            return layer;
        }
        }
        ADD_FAILURE() << "no builder for " << testkit::LayerKindName(kind);
        return nullptr;
    }

    // A text layer of the table: one object laid out by the text layout in a frame at the offset.
    std::shared_ptr<ZTLayer> Text(const std::shared_ptr<ZTCanvas>& into, SPoint at) {
        auto layer = BuildTextLayer(into, into->GetWidthInPixels(), into->GetHeightInPixels(), SLayerColorType{},
                                    into->GetChannelBytes());
        EXPECT_TRUE(layer && into->GetLayerManager()->GetRoot()->AppendChild(layer));
        auto object = GetTextLayerManager(layer)->GetTextObject(0);
        object->SetFont(std::make_shared<ZTFont>(ZTString(u"QvSquare"), 40, 0));
        object->SetColor(std::make_shared<ZTRGBColor>(uint8_t(200), uint8_t(40), uint8_t(10)));
        object->SetPlainText(ZTString(u"AgB"));
        object->SetEngineMode(1000);
        object->SetFrame(SRect{at.x + 8, at.y + 8, at.x + 180, at.y + 80});
        layer->GetRenderOffscreen()->MarkAllUpdated();
        layer->GetRenderMipmap()->InvalidateLevels(false);
        return layer;
    }

    // The text layer drawn through a placement of its frame about the frame's centre.
    static std::shared_ptr<ZTLayer> Placed(const std::shared_ptr<ZTLayer>& layer, SPoint at, int32_t kind, double angle,
                                           double sx, double sy) {
        const SRect frame{at.x + 8, at.y + 8, at.x + 180, at.y + 80};
        auto record = ZTResizableImageInfo::Create(kind, frame.right - frame.left, frame.bottom - frame.top,
                                                   (frame.left + frame.right) / 2.0, (frame.top + frame.bottom) / 2.0);
        record->SetAngle(angle);
        record->SetScale(sx, sy);
        layer->SetParameter(kTransformParameter, record);
        layer->SetParameter(kPlacementRectParameter, frame);
        return layer;
    }

    // The layer's picture put in again, as a new image of its own holding its base level alone.
    std::shared_ptr<ZTLayer> WithoutLevels(const std::shared_ptr<ZTLayer>& layer) {
        const auto old = layer->GetRenderOffscreen();
        auto fresh = ZTVOffscreen::CreateElement(layer);
        fresh->InitKind(old->GetWidth(), old->GetHeight(), old->GetChannelDepth(), old->GetChannelOrder());
        PaintCells(*fresh, 3, false);
        layer->SetRenderOffscreen(fresh, true);
        EXPECT_EQ(layer->GetRenderMipmap()->GetLevelCount(), 1) << "the picture comes without its reduced levels";
        return layer;
    }

    std::shared_ptr<ZTCanvas> Tree(const testkit::LayerViewRow& row, int32_t bytes) {
        auto made = NewCanvas(*project, row.width, row.height, bytes);
        auto layer = BuildKind(made, row.kind, SPoint{row.placement.x, row.placement.y});
        if (layer) layer->SetOpacity(row.opacity);
        if (layer && row.mode != 0) layer->SetComposite(row.mode);
        auto top = made->GetLayerManager()->GetRoot();
        top->UpdateMipmapsToQuarter(SRect{0, 0, row.width, row.height}, false);
        top->GetRenderMipmap()->InvalidateLevels(false);
        return made;
    }

    std::unique_ptr<Project> project;
    std::map<std::tuple<uint32_t, bool, int32_t, int32_t, int32_t, int32_t>, std::shared_ptr<ZTVOffscreen>> pictures;
};

} // namespace layerkindtest

/*
 * Builds a canvas with layers of many kinds under its root and reads the written project file back
 * as raw bytes. RegisterKinds registers the layer utilities, and BuildEveryKind then creates the
 * layers, passing most of the finished ones through Append, which names them and hangs them on the
 * root. Painted supplies raster layers with patterned pixels, both directly and as the callback
 * that AddEffectLayers calls for its four layers. The canvas, root and file used here come from
 * the base fixture.
 */
#pragma once
// A project file holding a layer of every kind the test kit makes, written by the engine's own writer.
#include <fstream>
#include <iterator>
#include <string>

#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTLayerEffectUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/tests/EffectLayersTestKit.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/RenderTestKit.h"

namespace projecttest {

class EveryLayerKindFileTest : public LayerKindFileTest {
protected:
    static constexpr int32_t kW = 240, kH = 160;
    // The named layers BuildEveryKind adds.
    static constexpr int32_t kNamedLayers = 27;

    explicit EveryLayerKindFileTest(const char* fileName) : LayerKindFileTest(fileName, kW, kH) {}
    // A kind added to BuildEveryKind that has a registration function needs its call here as well.
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterMaskLayerUtility(0);
        RegisterRulerLayerUtility();
        RegisterFilterLayerUtility(0);
        RegisterLayerEffectUtility(0, 0);
        RegisterGradationFillLayerUtility();
        RegisterMonochromeFillLayerUtility();
        RegisterSelectAreaLayerUtility();
        RegisterResizableLayerUtility();
        RegisterTextLayerUtility();
        RegisterBalloonLayerUtility(0);
    }
    // The assertions return from Append alone: a null layer fails the test, but BuildEveryKind
    // goes on to the next layer.
    void Append(const std::shared_ptr<ZTLayer>& layer, const char* name) {
        ASSERT_TRUE(layer) << name;
        layer->SetName(S(name));
        ASSERT_TRUE(root->AppendChild(layer)) << name;
    }
    // Pixels that vary across the layer, so that every block holds something.
    std::shared_ptr<ZTLayer> Painted(const char* name, uint32_t seed) {
        auto layer = AddRaster(canvas, root, name, kW, kH);
        rendertest::Paint(*layer->GetRenderOffscreen(), [&](int32_t x, int32_t y, int32_t c) -> uint32_t {
            // Channel 0 is either full or empty: upright bands 5 wide every 37 columns and level
            // bands 3 high every 29 rows, moved by the seed. With seed 1, pixel (0, 0) gives 13
            // and 1, so the second test makes it 255. The other channels are ramps in x that wrap
            // at 256.
            if (c == 0) return ((x + int32_t(seed) * 13) % 37 < 5 || (y + int32_t(seed)) % 29 < 3) ? 255u : 0u;
            return (seed * 50 + uint32_t(c) * 30 + uint32_t(x)) % 256;
        });
        return layer;
    }
    // The count has to agree with kNamedLayers: 4 layers up to the ruler, 12 adjustments, 4 effect
    // layers and 7 from the gradation to the balloon make 27.
    void BuildEveryKind() {
        Painted("raster", 1);
        auto folder = AddFolder(canvas, root, "folder");
        AddRaster(canvas, folder, "inside");
        auto ruler = AddRaster(canvas, root, "ruler");
        SetLayerRulerRange(ruler, 2);
        for (int32_t kind = 1; kind <= 12; ++kind) {
            const std::string name = "adjustment " + std::to_string(kind);
            Append(NewFilterLayer(canvas, 33, 1, kind), name.c_str());
        }
        // Seeds 1 to 4 become 2 to 5, so no effect layer repeats the pixels of "raster", which has
        // seed 1.
        AddEffectLayers([&](const char* name, uint32_t seed) { return Painted(name, seed + 1); });
        Append(NewGradationFillLayer(canvas, kW, kH, kW, kH), "gradation");
        Append(NewMonochromeFillLayer(canvas, kW, kH, kW, kH), "fill");
        Append(BuildSelectAreaLayer(canvas), "selection");
        auto picture = rendertest::MakeImage(90, 70, 1, 33);
        rendertest::Paint(*picture, [](int32_t x, int32_t y, int32_t c) { return uint32_t(x * 3 + y * 5 + c * 40) % 256; });
        Append(CreateResizableImageLayer(canvas, kW, kH, picture, SRect{20, 10, 200, 150}, 0, kW, kH), "image");
        Append(BuildTextLayer(canvas, kW, kH, SLayerColorType{}, 1), "text");
        // Must precede the vector and balloon layers, since both are handed the canvas's brush
        // style manager.
        EnsureCanvasBrushStyleManager(canvas);
        Append(CreateVectorLayer(canvas, kW, kH, SLayerColorType{}, 1, kW, kH, GetCanvasBrushStyleManager(canvas)), "vector");
        Append(CreateBalloonLayer(canvas, kW, kH, SLayerColorType{}, 1, kW, kH, GetCanvasBrushStyleManager(canvas)), "balloon");
    }
    // Binary mode and stream buffer iterators keep every byte, whitespace included. A file that
    // can't be opened gives an empty string, not an error.
    std::string Bytes() const {
        std::ifstream in(file.host, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

} // namespace projecttest

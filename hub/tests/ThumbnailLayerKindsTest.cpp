// Every row of the layer-kind views table through the thumbnail the hub writes for a project it makes a
// template of: the canvas at one byte a channel and at two, each made into a template material by the hub's
// builder, whose package thumbnail (the canvas whole, within the package's thumbnail box) is read back. The
// two depths' thumbnails agree within the table's tolerance, and the one-byte thumbnail is the canvas's 100 %
// view. The library the builds leave is whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTNamedString.h"
#include "framework/document/material/ZTLayerMaterialUtility.h"
#include "framework/document/material/LayerMaterialBounds.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "hub/import/RDMaterialBuilders.h"
#include "testkit/CheckerFindings.h"
#include "testkit/LayerKindBuilders.h"
#include "testkit/LibraryChecker.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"

using namespace layerkindtest;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kWriteNew = 0, kNoNotice = 0, kKeepScaling = 0;
constexpr const char* kTemporaryRootId = "{5E0B7C21-94A3-4F6D-8B12-3C7D9E4A6F08}";

ZTString Win(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }

class ThumbnailLayerKinds : public LayerKindFixture {
protected:
    void SetUp() override {
        LayerKindFixture::SetUp();
        // The catalog saves through brief folders below a temporary root of the program's own.
        SetUpTemporaryRoot(ZTString(kTemporaryRootId));
        CreateNamedStrings();
        CreateMaterialParameterManager();
        RegisterLayerMaterialUtility();
        SetCurrentCatalogVersion(ZTString("2.0.8"));
        w32c::clock::EnableTestClock();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(ZTString("VANDREL"));
        const std::string root = testkit::CurrentPrefix();
        material = root + "/Material";
        common = root + "/Common/Material";
        for (const std::string& d : {material, common, root + "/mdb"}) fs::create_directories(d);
        SetNamedString(MaterialFolder.Get(), Win(material));
        SetNamedString(CommonMaterialFolder.Get(), Win(common));
        catalog = root + "/mdb/CatalogMaterial.cmdb";
        manager = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(root + "/mdb/MaterialFolderTag.mfta"),
                                                      Win(common), Win(material));
        manager->Initialize();
    }
    void TearDown() override {
        manager.reset();
        const testkit::LibraryPlaces store{catalog, Win(material), Win(common), std::string(), ZTString()};
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckLibrary(store), "\n  "), "")
            << "the library the builds left is not whole";
        ReleaseProcessLocks();
        w32c::clock::DisableTestClock();
        SetCurrentCatalogVersion(ZTString("1.0.0"));
        DeleteMaterialParameterManager();
        ReleaseTemporaryRoot();
        LayerKindFixture::TearDown();
    }

    // The thumbnail of the canvas made a template material; empty when the build or the file fails.
    testkit::Plane Thumbnail(const std::shared_ptr<ZTCanvas>& canvas) {
        ZTString made;
        const int32_t answer = Rhodane::BuildTemplateMaterial(manager, Win(material), canvas, ZTString(),
                                                              ZTString("Kinds"), kWriteNew, kNoNotice, made);
        return ThumbnailOf(answer, made);
    }
    // The thumbnail of the canvas's layers above its base made a layer material.
    testkit::Plane LayersThumbnail(const std::shared_ptr<ZTCanvas>& canvas) {
        const auto root = canvas->GetLayerManager()->GetRoot();
        std::vector<std::shared_ptr<ZTLayer>> layers;
        for (int32_t i = 1; i < root->GetChildCount(); ++i) layers.push_back(root->GetChildAt(i));
        ZTString made;
        const int32_t answer = Rhodane::BuildLayerMaterial(manager, Win(material), layers, canvas, ZTString(),
                                                           ZTString("Kinds"), kWriteNew, kKeepScaling, kNoNotice, made);
        return ThumbnailOf(answer, made);
    }
    // The package's thumbnail of a build that answered.
    static testkit::Plane ThumbnailOf(int32_t answer, const ZTString& made) {
        EXPECT_EQ(answer, Rhodane::kBuildMade) << "the material built";
        if (answer != Rhodane::kBuildMade) return {};
        const fs::path package = w32c::ToUnixPath(made.GetView(), false);
        const auto image = ReadImageFileWithDefaults(Win((package / "thumbnail" / "thumbnail.png").string()));
        EXPECT_TRUE(image) << "the thumbnail read in " << package;
        return image ? rendertest::PlaneOf(*image, image->GetBounds()) : testkit::Plane{};
    }

    // The 100 % view of the row's one-byte canvas with its text's placement records taken away, as a
    // template's copy of the layer draws it.
    testkit::Plane UnplacedView(const testkit::LayerViewRow& row) {
        const auto tree = Tree(row, 1);
        const auto root = tree->GetLayerManager()->GetRoot();
        int32_t unplaced = 0;
        for (int32_t i = 0; i < root->GetChildCount(); ++i) {
            const auto layer = root->GetChildAt(i);
            if (!layer->HasParameter(kTransformParameter)) continue;
            layer->RemoveParameter(kTransformParameter);
            layer->RemoveParameter(kPlacementRectParameter);
            ++unplaced;
        }
        EXPECT_EQ(unplaced, 1) << "the placed text layer";
        return DrawAtZoom(tree, 100);
    }

    std::string material, common, catalog;
    std::shared_ptr<ZTMaterialManager> manager;
};

// Whether the kind's template is compared with its canvas: a template places the canvas's layers as a
// material's, and text drawn through a placement of its frame holds that placement in records no layer copy
// carries (the layer material's own runner leaves it out likewise).
bool TemplateCompared(LayerKind kind) {
    return kind != LayerKind::kTurnedText && kind != LayerKind::kShrunkText && kind != LayerKind::kMirroredText;
}

// The rows a template's thumbnail is drawn for: each kind in the normal mode at every opacity and placement,
// and in its other modes at the origin. The template draws the canvas as its view does, whose every mode and
// placement the view's runner compares; a build costs a package and a catalog entry.
bool ThumbnailRow(const testkit::LayerViewRow& row) {
    return testkit::InTheKindsOwnModes(row) && (row.mode == 0 || row.placement.x == testkit::kViewPlacements[0].x);
}

// The canvas is made a template as built, before anything draws it, as a canvas read from a file is.
TEST_F(ThumbnailLayerKinds, EveryRowsTemplateThumbnailIsItsViewAtTwoBytesAsAtOne) {
    for (LayerKind kind : testkit::LayerKinds())
        for (const testkit::LayerViewRow& row : testkit::LayerViewRows(kind)) {
            if (!ThumbnailRow(row)) continue;
            SCOPED_TRACE(RowName(row));
            testkit::Plane thumbnails[std::size(testkit::kViewDepths)];
            testkit::Plane view;
            for (size_t d = 0; d < std::size(testkit::kViewDepths); ++d) {
                const auto tree = Tree(row, testkit::kViewDepths[d]);
                thumbnails[d] = Thumbnail(tree);
                if (d == 0) view = DrawAtZoom(tree, 100);
            }
            if (TemplateCompared(kind)) {
                EXPECT_LE(Worst(thumbnails[0], view), testkit::kDepthViewTolerance) << "the thumbnail against the view";
            } else {
                EXPECT_LE(Worst(thumbnails[0], UnplacedView(row)), testkit::kDepthViewTolerance)
                    << "the thumbnail against the view of the text unplaced";
            }
            if (testkit::DepthsCompared(kind, row.mode, row.opacity, 100)) {
                EXPECT_LE(Worst(thumbnails[0], thumbnails[1]), testkit::kDepthViewTolerance) << "two bytes against one";
            }
        }
}

// A layer material of a canvas not yet drawn has the thumbnail of one made after the canvas was drawn, for
// each kind at full opacity at both depths.
TEST_F(ThumbnailLayerKinds, ALayerMaterialOfACanvasNotYetDrawnHasTheDrawnCanvasThumbnail) {
    for (LayerKind kind : testkit::LayerKinds())
        for (const int32_t bytes : testkit::kViewDepths) {
            const testkit::LayerViewRow row{kind, testkit::kFullOpacity, testkit::kViewPlacements[0], 0};
            SCOPED_TRACE(RowName(row) + ", " + std::to_string(bytes) + " bytes");
            const testkit::Plane undrawn = LayersThumbnail(Tree(row, bytes));
            const auto drawnTree = Tree(row, bytes);
            DrawAtZoom(drawnTree, 100);
            EXPECT_LE(Worst(undrawn, LayersThumbnail(drawnTree)), testkit::kDepthViewTolerance);
        }
}

} // namespace

namespace {
// A canvas twice the table's in each direction, larger than the package's thumbnail box, has the thumbnail of
// its 100 % view reduced by two, for each kind at full opacity; a kind whose template draws unplaced has the
// same thumbnail at both depths.
TEST_F(ThumbnailLayerKinds, ACanvasLargerThanTheThumbnailBoxHasItsViewReduced) {
    constexpr int32_t kShrink = 2;
    for (LayerKind kind : testkit::LayerKinds()) {
        testkit::Plane thumbnails[std::size(testkit::kViewDepths)];
        for (size_t d = 0; d < std::size(testkit::kViewDepths); ++d) {
            const int32_t bytes = testkit::kViewDepths[d];
            testkit::LayerViewRow row{kind, testkit::kFullOpacity, testkit::kViewPlacements[1], 0};
            row.width *= kShrink;
            row.height *= kShrink;
            SCOPED_TRACE(RowName(row) + ", " + std::to_string(bytes) + " bytes");
            const auto tree = Tree(row, bytes);
            thumbnails[d] = Thumbnail(tree);
            if (TemplateCompared(kind)) {
                EXPECT_LE(Worst(thumbnails[d], Reduced(DrawAtZoom(tree, 100), kShrink)),
                          testkit::ZoomViewTolerance(100 / kShrink));
            }
        }
        SCOPED_TRACE(testkit::LayerKindName(kind));
        EXPECT_LE(Worst(thumbnails[0], thumbnails[1]), testkit::kDepthViewTolerance) << "two bytes against one";
    }
}
} // namespace

namespace {
constexpr int32_t kMaterialFullLoad = 3;

// A hidden layer of a canvas not yet drawn (as one read from a file) keeps its picture in the template made of
// the canvas: shown there, it draws as on its own canvas shown, for the drawn kinds at both depths.
TEST_F(ThumbnailLayerKinds, AHiddenLayerOfACanvasNotYetDrawnKeepsItsPictureInTheTemplate) {
    for (const LayerKind kind : {LayerKind::kVector, LayerKind::kText, LayerKind::kTextWithEdge})
        for (const int32_t bytes : testkit::kViewDepths) {
            const testkit::LayerViewRow row{kind, testkit::kFullOpacity, testkit::kViewPlacements[0], 0};
            SCOPED_TRACE(RowName(row) + ", " + std::to_string(bytes) + " bytes");
            const auto tree = Tree(row, bytes);
            const auto hidden = tree->GetLayerManager()->GetRoot()->GetChildAt(1);
            hidden->SetVisible(false);
            ZTString made;
            ASSERT_EQ(Rhodane::BuildTemplateMaterial(manager, Win(material), tree, ZTString(), ZTString("Kinds"),
                                                     kWriteNew, kNoNotice, made),
                      Rhodane::kBuildMade);
            const fs::path package = w32c::ToUnixPath(made.GetView(), false);
            const std::string unpacked = testkit::CurrentPrefix() + "/unpacked.layer";
            ASSERT_TRUE(UnpackCatalogContainer(Win((package / "data" / "material.layer").string()), Win(unpacked)));
            const auto read = OpenMaterial(Win(unpacked), kMaterialFullLoad);
            ASSERT_TRUE(read);
            const auto copy = GetLayerMaterialCanvas(read);
            ASSERT_TRUE(copy);
            int32_t shown = 0;
            ZTLayerIterator it(copy->GetLayerManager()->GetRoot());
            for (std::shared_ptr<ZTLayer> walk; it.Next(walk);)
                if (!walk->IsVisible()) {
                    walk->SetVisible(true);
                    walk->InvalidateParentComposite();
                    ++shown;
                }
            ASSERT_EQ(shown, 1) << "the hidden layer in the template";
            hidden->SetVisible(true);
            hidden->InvalidateParentComposite();
            EXPECT_LE(Worst(DrawAtZoom(copy, 100), DrawAtZoom(tree, 100)), testkit::kDepthViewTolerance);
        }
}
} // namespace

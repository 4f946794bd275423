// Reaching a 3D layer's run-time manager through layer parameter 401, with a fake manager, viewer and
// objects: values of another type, the camera object, fitting to a pixel size and modified holders.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "framework/document/3d/ZT3DCameraInfo.h"
#include "framework/document/3d/ZT3DVkManager.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerObject.h"

namespace {

using namespace Zantor;

// Stands in for a layer object whose modified state the tests switch by hand between two calls;
// IsModified just hands that field back.
class FakeObject : public ZTLayerObject {
public:
    FakeObject() : ZTLayerObject(ZTElementConstruction{nullptr, nullptr, 1}) {}
    bool IsModified() override { return modified; }
    bool modified = false;
};

// Keeps the last size it was given and counts the calls, so a test can tell "not resized at all"
// from "resized to the same numbers".
class FakeViewer : public ZT3DVkViewer {
public:
    void Resize(int32_t w, int32_t h) override {
        width = w;
        height = h;
        ++calls;
    }
    int32_t width = 0, height = 0, calls = 0;
};

// Keeps the manager's state in public fields: a test sets the view, flags and holders there, and
// reads back from the same fields what the functions under test wrote through the interface.
class FakeManager : public ZT3DVkManager {
public:
    S3DViewRect GetViewRect() const override { return view; }
    void SetViewRect(const S3DViewRect& rect) override { view = rect; }
    uint32_t GetFlags() const override { return flags; }
    void SetFlags(uint32_t f) override { flags = f; }
    std::shared_ptr<ZT3DVkViewer> GetViewer() const override { return viewer; }
    std::shared_ptr<ZT3DVkObjectList> GetObjects() const override { return objects; }
    // Goes one step up the chain of holders. The lookup is by address and the keys own nothing, so
    // an object entered here must outlive its entry. An object without an entry yields null, which
    // ends a walk.
    std::shared_ptr<ZTLayerObject> FindHolder(const std::shared_ptr<ZTLayerObject>& object) const override {
        auto it = holders.find(object.get());
        return it == holders.end() ? nullptr : it->second;
    }

    S3DViewRect view;
    uint32_t flags = 0;
    std::shared_ptr<FakeViewer> viewer = std::make_shared<FakeViewer>();
    std::shared_ptr<ZT3DVkObjectList> objects = std::make_shared<ZT3DVkObjectList>();
    std::map<const ZTLayerObject*, std::shared_ptr<ZTLayerObject>> holders;
};

class VkManagerAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer = ZTLayer::Create(nullptr);
        ASSERT_TRUE(layer);
        // The conversion to the interface pointer matters: the parameter is read back by its exact
        // type, and a pointer to the derived class stored under the same id is not found as a
        // manager.
        layer->SetParameter(kLayerParameter3DVkManager, std::shared_ptr<ZT3DVkManager>(manager));
        plain = std::make_shared<FakeObject>();
        cameraObject = std::make_shared<FakeObject>();
        // The second object alone gets a camera, so a search has to pass over the plain one before
        // it finds a match.
        cameraObject->GetParameters().Set(kObjectParameterCamera, camera);
        manager->objects->push_back(plain);
        manager->objects->push_back(cameraObject);
    }

    std::shared_ptr<ZTLayer> layer;
    std::shared_ptr<FakeManager> manager = std::make_shared<FakeManager>();
    std::shared_ptr<FakeObject> plain, cameraObject;
    // The fitting tests count on the default edges: left -1, right 1, top 1, bottom -1.
    std::shared_ptr<ZT3DCameraInfo> camera = std::make_shared<ZT3DCameraInfo>();
};

} // namespace

TEST_F(VkManagerAccessTest, TheManagerItsObjectsAndTheFirstObjectHoldingACamera) {
    EXPECT_TRUE(Has3DVkManager(layer));
    EXPECT_EQ(Get3DVkManager(layer).get(), manager.get());
    EXPECT_EQ(Get3DVkManagerObjects(layer), manager->objects);
    EXPECT_EQ(Get3DVkManagerCameraObject(layer), cameraObject);
    const std::shared_ptr<ZTLayer> none;
    EXPECT_FALSE(Has3DVkManager(none));
    EXPECT_FALSE(Get3DVkManager(none));
    EXPECT_FALSE(Get3DVkManagerObjects(none));
    EXPECT_FALSE(Get3DVkManagerCameraObject(none));
    EXPECT_EQ(Fit3DLayerToSize(none, 10, 10), 0);
}

TEST_F(VkManagerAccessTest, AValueOfAnotherTypeCountsAsNoManager) {
    manager->view = S3DViewRect{0, 0, 200, 100};
    // The manager itself rather than its interface: another type under the same id.
    layer->SetParameter(kLayerParameter3DVkManager, manager);
    // Presence is judged by the id alone, so a true answer here does not promise that
    // Get3DVkManager returns something.
    EXPECT_TRUE(Has3DVkManager(layer));
    EXPECT_FALSE(Get3DVkManager(layer));
    EXPECT_FALSE(Get3DVkManagerCameraObject(layer));
    EXPECT_EQ(Fit3DLayerToSize(layer, 400, 400), 0);
    EXPECT_EQ(manager->view.right, 200);
}

TEST_F(VkManagerAccessTest, FittingScalesTheCameraByTheViewsChange) {
    manager->view = S3DViewRect{0, 0, 200, 100};
    manager->flags = 0x5;
    // The factors are 400 / 200 = 2 across and 400 / 100 = 4 down. Being unequal, they would show
    // up swapped axes or one factor used for both.
    EXPECT_EQ(Fit3DLayerToSize(layer, 400, 400), 1);
    EXPECT_EQ(manager->flags, 0u);
    EXPECT_DOUBLE_EQ(manager->view.left, 0);
    EXPECT_DOUBLE_EQ(manager->view.top, 0);
    EXPECT_DOUBLE_EQ(manager->view.right, 400);
    EXPECT_DOUBLE_EQ(manager->view.bottom, 400);
    EXPECT_EQ(manager->viewer->width, 400);
    EXPECT_EQ(manager->viewer->height, 400);
    // By 2 across and 4 down.
    EXPECT_DOUBLE_EQ(camera->left, -2);
    EXPECT_DOUBLE_EQ(camera->right, 2);
    EXPECT_DOUBLE_EQ(camera->top, 4);
    EXPECT_DOUBLE_EQ(camera->bottom, -4);
}

TEST_F(VkManagerAccessTest, AnEmptyViewChangesNothingButStillAnswersOne) {
    // Left equals right, so the width is 0 and no horizontal factor can be formed from it.
    manager->view = S3DViewRect{5, 0, 5, 100};
    EXPECT_EQ(Fit3DLayerToSize(layer, 400, 400), 1);
    EXPECT_DOUBLE_EQ(manager->view.left, 5);
    EXPECT_DOUBLE_EQ(manager->view.right, 5);
    EXPECT_EQ(manager->viewer->calls, 0);
    EXPECT_DOUBLE_EQ(camera->right, 1);
    // Without a camera object the answer is 0.
    cameraObject->GetParameters().Remove(kObjectParameterCamera);
    EXPECT_EQ(Fit3DLayerToSize(layer, 400, 400), 0);
}

TEST_F(VkManagerAccessTest, ASizeWithoutAreaChangesNothingAndALaterSizeStillFits) {
    for (const auto& size : {std::pair{0, 400}, {400, 0}, {-400, 400}, {400, -1}}) {
        // The successful fit at the end of each pass leaves a 400 by 400 view and a scaled camera.
        // Without this reset the next pass would fit by a factor of 1 instead of 2 and 4.
        manager->view = S3DViewRect{0, 0, 200, 100};
        camera->left = -1, camera->right = 1, camera->top = 1, camera->bottom = -1;
        manager->viewer->calls = 0;
        EXPECT_EQ(Fit3DLayerToSize(layer, size.first, size.second), 1);
        EXPECT_DOUBLE_EQ(manager->view.right, 200) << size.first << " " << size.second;
        EXPECT_DOUBLE_EQ(manager->view.bottom, 100);
        EXPECT_EQ(manager->viewer->calls, 0);
        EXPECT_DOUBLE_EQ(camera->right, 1);
        EXPECT_DOUBLE_EQ(camera->top, 1);
        // Had the refused size been stored, a width of 0 would leave an empty view here and this
        // fit would change nothing.
        EXPECT_EQ(Fit3DLayerToSize(layer, 400, 400), 1);
        EXPECT_DOUBLE_EQ(camera->right, 2) << "from the view kept";
        EXPECT_DOUBLE_EQ(camera->top, 4);
    }
}

TEST_F(VkManagerAccessTest, ModifiedHoldersAndTheItemsOwnState) {
    auto item = std::make_shared<FakeObject>();
    item->modified = true;
    // An item no object holds: its own state when asked for.
    EXPECT_EQ(Is3DObjectChainModified(layer, item, true), 1);
    // With false the item's own state is left out, so a modified item without holders still gives
    // 0.
    EXPECT_EQ(Is3DObjectChainModified(layer, item, false), 0);
    item->modified = false;
    EXPECT_EQ(Is3DObjectChainModified(layer, item, true), 0);
    // Held through two objects; the outer one is modified.
    manager->holders[item.get()] = plain;
    manager->holders[plain.get()] = cameraObject;
    EXPECT_EQ(Is3DObjectChainModified(layer, item, false), 0);
    // The change sits two steps up, from item over plain to cameraObject, so looking at the direct
    // holder alone would miss it.
    cameraObject->modified = true;
    EXPECT_EQ(Is3DObjectChainModified(layer, item, false), 1);
    // Holders that come back on themselves end the walk.
    cameraObject->modified = false;
    // The loop runs between plain and cameraObject and never returns to item, so comparing with
    // the starting item would not end the walk. Both are unmodified, as a modified holder would
    // give 1 before the loop mattered.
    manager->holders[cameraObject.get()] = plain;
    EXPECT_EQ(Is3DObjectChainModified(layer, item, false), 0);
}

/*
 * Exercises the notifier, the skeleton root comparison, the scene's layers, lights and clearing,
 * and the inversion of projection matrices, without drawing anything. Recording handlers write
 * into a log owned by the test, each entry tagged with the handler's own answer, so one vector
 * shows who was called, with which code and in what order. The notifier tests use a local
 * notifier; the layer test registers with the process-wide one and has to unregister before its
 * log goes away.
 */
#include <gtest/gtest.h>

#include <Imath/ImathFrustum.h>

#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNotify.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DScene.h"

using namespace N3DCore;

namespace {

// The answer doubles as the handler's tag in the log, so handlers sharing a log need different
// answers. The log is borrowed and must outlive the registration.
struct Recorder : N3DNotifyHandler {
    explicit Recorder(intptr_t answer, std::vector<std::pair<intptr_t, int32_t>>* log) : answer(answer), log(log) {}
    intptr_t OnNotify(int32_t code, N3DNode*) override {
        log->emplace_back(answer, code);
        return answer;
    }
    intptr_t answer;
    std::vector<std::pair<intptr_t, int32_t>>* log;
};

// Makes destruction visible: the counter goes up once per deleted item, so a leak reads 0 and a
// double delete more than 1.
struct Counted : N3D2DBase {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

} // namespace

TEST(N3DNotify, HandlersInRegistrationOrder) {
    std::vector<std::pair<intptr_t, int32_t>> log;
    Recorder a(1, &log), b(2, &log);
    N3DNotify n;
    n.AddHandler(&a);
    // A second registration of the same handler and a null one are both ignored, so the count
    // stays at 1.
    n.AddHandler(&a);
    n.AddHandler(nullptr);
    EXPECT_EQ(n.GetCount(), 1);
    n.AddHandler(&b);
    // Both handlers run, and the result is the later one's answer, 2, not the 1 given first.
    EXPECT_EQ(n.Send(2012, nullptr), 2);
    EXPECT_EQ(log, (std::vector<std::pair<intptr_t, int32_t>>{{1, 2012}, {2, 2012}}));
    n.RemoveHandler(&a);
    Recorder stranger(3, &log);
    // Removing a handler that was never registered changes nothing; b stays.
    n.RemoveHandler(&stranger);
    EXPECT_EQ(n.GetCount(), 1);
    n.RemoveHandler(&b);
    EXPECT_EQ(n.GetCount(), 0);
    log.clear();
    n.Send(1, nullptr);
    EXPECT_TRUE(log.empty());
}

// The first handler unregisters itself in the middle of a Send. The handler behind it must still
// be reached in that same round, which is why the log holds two entries after two sends while the
// leaving handler was called once.
TEST(N3DNotify, AHandlerMayLeaveWhileCalled) {
    struct Leaving : N3DNotifyHandler {
        N3DNotify* notify = nullptr;
        int calls = 0;
        intptr_t OnNotify(int32_t, N3DNode*) override {
            ++calls;
            notify->RemoveHandler(this);
            return 5;
        }
    };
    std::vector<std::pair<intptr_t, int32_t>> log;
    N3DNotify n;
    Leaving leaving;
    leaving.notify = &n;
    Recorder after(9, &log);
    n.AddHandler(&leaving);
    n.AddHandler(&after);
    EXPECT_EQ(n.Send(2014, nullptr), 9);
    EXPECT_EQ(n.Send(2014, nullptr), 9);
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(log.size(), 2u);
}

TEST(N3DNotify, SameSkeletonRoot) {
    N3DNode top;
    auto* a = new N3DNode;
    auto* b = new N3DNode;
    auto* c = new N3DNode;
    top.AddChild(a);
    a->AddChild(b);
    top.AddChild(c);
    // The top node stays unmarked, so climbing from b ends at a, while c is a skeleton root of its
    // own.
    a->isskeleton = b->isskeleton = c->isskeleton = true;
    EXPECT_TRUE(SameSkeletonRoot(a, b));
    EXPECT_FALSE(SameSkeletonRoot(b, c));
    EXPECT_TRUE(SameSkeletonRoot(&top, nullptr)) << "no skeleton root on either side";
}

TEST(N3DScene, LayersAndCurrentLayer) {
    std::vector<std::pair<intptr_t, int32_t>> log;
    Recorder r(7, &log);
    GetNotify().AddHandler(&r);
    {
        N3DScene scene;
        auto* first = new N3DObjectLayer;
        auto* second = new N3DObjectLayer;
        // Holds only while no other layer is created between the two allocations.
        EXPECT_EQ(second->GetId(), first->GetId() + 1) << "ids come from one counter";
        EXPECT_TRUE(first->IsVisible());
        scene.AddLayer(first);
        scene.AddLayer(nullptr);
        scene.AddLayer(second);
        EXPECT_EQ(scene.GetLayers().size(), 2u);
        EXPECT_EQ(scene.GetLayer(0), first);
        EXPECT_EQ(scene.GetLayer(1), second);
        EXPECT_EQ(scene.GetLayer(2), nullptr);
        EXPECT_EQ(scene.GetLayer(-1), nullptr);
        // An id that neither layer has is refused, and no event goes out even though one was asked
        // for.
        EXPECT_FALSE(scene.SelectLayerById(second->GetId() + 100, true));
        EXPECT_TRUE(log.empty());
        // The second argument decides about the event: false switches silently, true sends 2002
        // once.
        EXPECT_TRUE(scene.SelectLayerById(second->GetId(), false));
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(scene.SelectLayerById(first->GetId(), true));
        EXPECT_EQ(scene.GetCurrentLayer(), first);
        EXPECT_EQ(log, (std::vector<std::pair<intptr_t, int32_t>>{{7, 2002}}));
        N3DObjectLayer outsider;
        // A layer outside the scene cannot become current, and the refusal keeps the old one.
        EXPECT_FALSE(scene.SetCurrentLayer(&outsider, false));
        EXPECT_EQ(scene.GetCurrentLayer(), first);
        // Removing the current layer leaves the scene without one, and the removed layer is still
        // alive: the test deletes it itself.
        scene.RemoveLayer(first);
        EXPECT_EQ(scene.GetCurrentLayer(), nullptr);
        EXPECT_EQ(scene.GetLayers().size(), 1u);
        delete first;
        // Null is accepted as "no current layer", unlike a layer the scene does not hold.
        EXPECT_TRUE(scene.SetCurrentLayer(nullptr, false));
    }
    GetNotify().RemoveHandler(&r);
}

TEST(N3DScene, DefaultLightsAndClear) {
    N3DScene scene;
    scene.SetDefaultLights();
    ASSERT_EQ(scene.GetLights().size(), 2u);
    const N3DLight& key = *scene.GetLights()[0];
    EXPECT_EQ(key.kind, N3DLight::kDirectional);
    EXPECT_EQ(key.enabled, 1);
    EXPECT_EQ(key.effectiveDiffuse, (N3DColorRGBA{1.6f, 1.6f, 1.6f, 1}));
    EXPECT_EQ(key.effectiveSpecular, (N3DColorRGBA{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(key.position, Imath::V3f(1.2f, 1.0f, 1.4f));
    const N3DLight& fill = *scene.GetLights()[1];
    EXPECT_EQ(fill.effectiveDiffuse, (N3DColorRGBA{1.2f, 1.2f, 1.2f, 1}));
    EXPECT_EQ(fill.position, Imath::V3f(-1.0f, -0.2f, -2.0f));
    EXPECT_EQ(scene.ambient, (N3DColorRGBA{0.4f, 0.4f, 0.4f, 1}));

    // The counter is declared after the scene and so goes out of scope before it; the item has to
    // die in Clear, while the counter still exists.
    int deaths = 0;
    scene.AddOverlayItem(new Counted(&deaths));
    scene.AddLayer(new N3DObjectLayer);
    scene.name = N3DString("stage");
    scene.Clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(scene.GetLayers().empty());
    EXPECT_TRUE(scene.GetLights().empty());
    EXPECT_TRUE(scene.name.IsEmpty());
    EXPECT_EQ(scene.ambient, (N3DColorRGBA{0.4f, 0.4f, 0.4f, 1})) << "clearing keeps the ambient colour";
}

TEST(N3DObjectLayer, InvertProjectionMatrix) {
    for (bool ortho : {false, true}) {
        // Unequal left and right, top and bottom put off-centre terms into the matrix, so an
        // inverse that handles only symmetric views would miss the identity.
        const Imath::Frustumf f(0.5f, 30, -0.4f, 0.6f, 0.3f, -0.5f, ortho);
        const M44f p = f.projectionMatrix();
        const M44f product = p * InvertProjectionMatrix(p);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(product[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << ortho;
    }
    // A default M44f is the identity. With the x scale zeroed it has no inverse, and the answer is
    // then the identity; the perspective matrix without its y scale below takes the same way out.
    M44f flat;
    flat[0][0] = 0;
    EXPECT_EQ(InvertProjectionMatrix(flat), M44f());
    M44f perspective = Imath::Frustumf(0.5f, 30, -1, 1, 1, -1, false).projectionMatrix();
    perspective[1][1] = 0;
    EXPECT_EQ(InvertProjectionMatrix(perspective), M44f());
}

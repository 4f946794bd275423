// One frame of the scene manager on Mesa: what a frame draws with and without a camera, the gradient
// background, the output frame, the 2D overlay items against numpy rasters, the manipulators' gate and
// balanced stacks after a camera that cannot be loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTOpenGLTexture.h"
#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/scene/N3D2DItems.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tests/N3DFeedback.h"
#include "n3dcore/tests/N3DSceneManagerTestKit.h"
#include "n3dcore/tools/N3DOpenGLManipulator.h"
#include "n3dcore/tools/N3DSceneManager.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace N3DCore;

// The context, the view and the read-back buffer share this size. The Python models below have 64
// written into them as n, so a change here has to be made there as well.
constexpr int kSize = 64;

// Top row first, RGBA.
std::vector<uint8_t> ReadFrame() {
    ::glFinish();
    // GL returns the bottom row first. The loop below copies rows of 64 * 4 = 256 bytes from the
    // last to the first, so that y counts downwards as in the overlay coordinates.
    std::vector<uint8_t> raw(size_t(kSize) * kSize * 4), top;
    ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ::glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    for (int y = kSize - 1; y >= 0; --y) top.insert(top.end(), raw.begin() + y * kSize * 4, raw.begin() + (y + 1) * kSize * 4);
    return top;
}

// Takes x from the left and y from the top, both 0 to 63, without a range check. Pixel (32, 60)
// starts at byte (60 * 64 + 32) * 4 = 15488.
std::array<int, 4> Pixel(const std::vector<uint8_t>& frame, int x, int y) {
    const size_t at = (size_t(y) * kSize + size_t(x)) * 4;
    return {frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
}

// The frame as one line of numbers for a Python model.
std::string Line(const std::vector<uint8_t>& frame) {
    // The models read a frame with a single readline, so its 64 * 64 * 4 = 16384 numbers must stay
    // on one line. The trailing blank is dropped by Python's split.
    std::ostringstream s;
    for (uint8_t v : frame) s << int(v) << ' ';
    return s.str();
}

// Stands in for a manipulator and draws nothing. It counts the calls and keeps the highlight flag
// of the latest one, so a test can see whether a frame reached it.
struct CountingManipulator : N3DOpenGLManipulator {
    void Draw(bool highlighted, bool, bool) override {
        ++draws;
        lastHighlighted = highlighted;
    }
    int draws = 0;
    bool lastHighlighted = false;
};

// Holds one manager with a view of the whole context and a request that already names its scene
// and camera. Tests change single fields of the request or the manager and render again, so
// settings carry over from one Render to the next within a test.
class N3DSceneManagerRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.Ok());
        manager_.SetViewSize(manager_.GetCamera(), kSize, kSize, 0, 0);
        request_.scene = manager_.scene;
        request_.camera = manager_.GetCamera();
    }
    void TearDown() override {
        // The fixture owns the textures, while overlay items merely point at them. Two items may
        // therefore share one texture. They are deleted here because the context still exists.
        for (auto* t : textures_) delete t;
    }

    // Clears with plain GL calls rather than through the drawer, so a test can tell pixels the
    // manager painted from those it left alone.
    void ClearTo(float r, float g, float b) {
        ::glViewport(0, 0, kSize, kSize);
        ::glClearColor(r, g, b, 1.0f);
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // All 16 texels have the same colour, so scaling or turning an item does not alter the colour
    // inside it and a comparison tests coverage alone. The fixture deletes the result.
    Zantor::ZTOpenGLTexture* SolidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        auto* texture = new Zantor::ZTOpenGLTexture;
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {r, g, b, a});
        EXPECT_EQ(texture->Upload(4, 4, 4, GL_RGBA, pixels.data(), false), 1);
        textures_.push_back(texture);
        return texture;
    }

    gltest::PbufferContext context_{kSize, kSize};
    N3DSceneManager manager_{true};
    N3DRenderRequest request_;
    std::vector<Zantor::ZTOpenGLTexture*> textures_;
};

TEST_F(N3DSceneManagerRenderTest, WithoutACameraNothingIsDrawn) {
    ClearTo(0.0f, 0.0f, 1.0f);
    request_.camera = nullptr;
    {
        n3dfeedback::BalancedStacks stacks("no camera");
        manager_.Render(&request_);
        // A null request must be accepted too and, like the null camera, leave the blue in place.
        manager_.Render(nullptr);
    }
    const auto frame = ReadFrame();
    // Samples every seventh pixel from 0 to 63, ten per axis, which includes the first and last
    // row and column.
    for (int y = 0; y < kSize; y += 7)
        for (int x = 0; x < kSize; x += 7) ASSERT_EQ(Pixel(frame, x, y), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST_F(N3DSceneManagerRenderTest, TheGradientBackgroundOnlyInRenderModeZero) {
    // Blue is no part of the white to grey gradient, so any pixel the background missed would
    // stand out.
    ClearTo(0.0f, 0.0f, 1.0f);
    {
        n3dfeedback::BalancedStacks stacks("background");
        manager_.Render(&request_);
    }
    // In the model the bottom row has v = 0.5 / 64 and comes to about 254.6, the top row has v =
    // 63.5 / 64 and comes to about 204.4. A channel may be off by at most 1, which leaves room for
    // rounding to bytes.
    const auto gradient = ReadFrame();
    // The model: white at the bottom to 0.8 grey at the top, interpolated at pixel centres.
    const auto answer = testkit::RunPython(
        "import sys\nimport numpy as np\n"
        "n = 64\nf = np.array([int(t) for t in sys.stdin.readline().split()]).reshape(n, n, 4)\n"
        "v = (np.arange(n)[::-1] + 0.5) / n\n"
        "c = (1.0 + (0.8 - 1.0) * v) * 255.0\n"
        "want = np.repeat(c[:, None], n, axis=1)\n"
        "d = np.abs(f[:, :, :3] - want[:, :, None])\n"
        "print(int((d > 1.0).sum()), float(d.max()))\n",
        {Line(gradient)});
    // The script prints the number of wrong channels and the largest difference on one line. The
    // first word has to be 0, the second is there for the failure message.
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].substr(0, answer[0].find(' ')), "0") << "pixels off the gradient, largest difference: " << answer[0];

    // Render mode 2 unarmed draws the scene as mode 0 but without the background; the clear colour shows.
    manager_.renderMode = 2;
    // As bytes this is 0.25 * 255 = 63.75, so 64, then 127.5, so 128, and 191.25, so 191. None of
    // the gradient's greys has these values.
    manager_.GetDrawer()->clearColour = {0.25f, 0.5f, 0.75f, 1.0f};
    manager_.Render(&request_);
    auto frame = ReadFrame();
    EXPECT_EQ(Pixel(frame, 5, 5), (std::array<int, 4>{64, 128, 191, 255}));
    EXPECT_EQ(Pixel(frame, 60, 60), (std::array<int, 4>{64, 128, 191, 255}));
    // A solid background also skips it in mode 0.
    manager_.renderMode = 0;
    manager_.GetDrawer()->solidBackground = true;
    manager_.Render(&request_);
    frame = ReadFrame();
    EXPECT_EQ(Pixel(frame, 32, 60), (std::array<int, 4>{64, 128, 191, 255}));
}

TEST_F(N3DSceneManagerRenderTest, TheOutputFrameOutlinesTheOutputAspectInsideTheMargins) {
    manager_.GetDrawer()->solidBackground = true;
    manager_.GetDrawer()->clearColour = {0, 0, 0, 1};
    // The last two arguments are the margins, taken off on both sides: 64 - 2 * 4 = 56 across and
    // 64 - 2 * 8 = 48 down.
    manager_.SetViewSize(manager_.GetCamera(), kSize, kSize, 4, 8);
    manager_.outputWidth = 512;
    manager_.outputHeight = 256;
    manager_.ReleaseTextures();
    request_.drawOutputFrame = 1;
    manager_.Render(&request_);
    const auto frame = ReadFrame();
    // The usable area is 56 x 48; a 2:1 rectangle of width 56 and height 28 centred in the view.
    int minX = kSize, maxX = -1, minY = kSize, maxY = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const auto p = Pixel(frame, x, y);
            // Picks out the outline by its green on the black background. The threshold of 100
            // also accepts a green below full strength.
            if (p[1] > 100 && p[0] == 0 && p[2] == 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    // Columns run from 4 to 4 + 56 - 1 = 59. The height of 28 is centred at (64 - 28) / 2 = 18, so
    // rows run from 18 to 45. One pixel of slack covers how GL places lines on pixel edges.
    EXPECT_NEAR(minX, 4, 1);
    EXPECT_NEAR(maxX, 59, 1);
    EXPECT_NEAR(minY, 18, 1);
    EXPECT_NEAR(maxY, 45, 1);
    // Inside the outline nothing is drawn without a texture.
    EXPECT_EQ(Pixel(frame, 32, 32), (std::array<int, 4>{0, 0, 0, 255}));
    // An output height of 0 suppresses it.
    manager_.outputHeight = 0;
    manager_.Render(&request_);
    const auto none = ReadFrame();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) ASSERT_EQ(Pixel(none, x, y)[1], 0) << x << "," << y;
}

TEST_F(N3DSceneManagerRenderTest, OverlayItemsAgainstNumpyRasters) {
    // The model starts from an all-black image, so the gradient must be off and the clear colour
    // black.
    manager_.GetDrawer()->solidBackground = true;
    manager_.GetDrawer()->clearColour = {0, 0, 0, 1};
    Zantor::ZTOpenGLTexture* red = SolidTexture(255, 0, 0, 255);
    Zantor::ZTOpenGLTexture* green = SolidTexture(0, 255, 0, 255);
    struct Spec {
        int w, h;
        float x, y, sx, sy, angle;
        int px, py, behind, order;
        Zantor::ZTOpenGLTexture* texture;
    };
    // Plain, scaled about its corner, turned about a pivot off its centre, and one behind the scene.
    const Spec specs[] = {
        {20, 10, 4, 6, 1, 1, 0, 0, 0, 0, 2, red},
        {10, 12, 30, 30, 2, 0.5f, 0, 0, 0, 0, 1, green},
        {12, 8, 40, 8, 1, 1, 90, 2, -3, 0, 3, green},
        {8, 6, 6, 44, 1, 1, 0, 0, 0, 1, 0, red},
    };
    std::ostringstream model;
    for (const Spec& s : specs) {
        auto* item = new N3D2DTexture;
        item->width = s.w;
        item->height = s.h;
        item->x = s.x;
        item->y = s.y;
        item->scaleX = s.sx;
        item->scaleY = s.sy;
        item->angle = s.angle;
        item->pivotX = s.px;
        item->pivotY = s.py;
        item->behind = s.behind;
        item->order = s.order;
        item->texture = s.texture;
        manager_.scene->AddOverlayItem(item);
        // Ten numbers per item, in the order the script unpacks them in steps of 10. The last is 0
        // for red and 1 for green. A new field must be added on both sides.
        model << s.w << ' ' << s.h << ' ' << s.x << ' ' << s.y << ' ' << s.sx << ' ' << s.sy << ' ' << s.angle << ' '
              << s.px << ' ' << s.py << ' ' << (s.texture == red ? 0 : 1) << ' ';
    }
    // Items that draw nothing: invisible, without a texture, a text item without glyphs.
    auto* hidden = new N3D2DTexture;
    // As large as the view and red, so drawing this item by mistake would spoil the whole frame
    // and not just a few pixels.
    hidden->width = hidden->height = 64;
    hidden->texture = red;
    hidden->visible = false;
    manager_.scene->AddOverlayItem(hidden);
    auto* bare = new N3D2DTexture;
    bare->width = bare->height = 64;
    manager_.scene->AddOverlayItem(bare);
    auto* text = new N3D2DText;
    text->width = text->height = 64;
    text->texture = red;
    text->hasGlyphs = true;
    manager_.scene->AddOverlayItem(text);
    manager_.scene->AddOverlayItem(new N3D2DBase);
    {
        n3dfeedback::BalancedStacks stacks("overlays");
        manager_.Render(&request_);
    }
    const auto frame = ReadFrame();
    // Each quad's corners go through the same steps (scale, move, turn about the pivot point); pixel
    // centres inside the quad take its colour, drawn in list order.
    const auto answer = testkit::RunPython(
        "import sys\nimport numpy as np\n"
        "n = 64\nf = np.array([int(t) for t in sys.stdin.readline().split()]).reshape(n, n, 4)\n"
        "v = [float(t) for t in sys.stdin.readline().split()]\n"
        "want = np.zeros((n, n, 3))\n"
        "ys, xs = np.mgrid[0:n, 0:n] + 0.5\n"
        "for i in range(0, len(v), 10):\n"
        "    w, h, x, y, sx, sy, ang, px, py, tex = v[i:i + 10]\n"
        "    tx = sx * (-px - w * 0.5); ty = sy * (-py - h * 0.5)\n"
        "    a = np.radians(ang); c, s = np.cos(a), np.sin(a)\n"
        "    pts = []\n"
        "    for cx, cy in ((int(x), int(y)), (int(x), int(y) + h), (int(x) + w, int(y) + h), (int(x) + w, int(y))):\n"
        "        qx = cx * sx + tx - x * sx; qy = cy * sy + ty - y * sy\n"
        "        pts.append((c * qx - s * qy + x - tx, s * qx + c * qy + y - ty))\n"
        "    inside = np.ones((n, n), bool)\n"
        "    for k in range(4):\n"
        "        (ax, ay), (bx, by) = pts[k], pts[(k + 1) % 4]\n"
        "        cross = (bx - ax) * (ys - ay) - (by - ay) * (xs - ax)\n"
        "        inside &= cross >= 0 if np.sign(sum((pts[(j + 1) % 4][0] - pts[j][0]) * (pts[(j + 1) % 4][1] + pts[j][1]) for j in range(4))) < 0 else cross <= 0\n"
        "    want[inside] = (0, 255, 0) if tex else (255, 0, 0)\n"
        "print(int((np.abs(f[:, :, :3] - want) > 1).any(axis=2).sum()), int((want.sum(axis=2) > 0).sum()))\n",
        {Line(frame), model.str()});
    ASSERT_EQ(answer.size(), 1u);
    std::istringstream words(answer[0]);
    // Reads the two counts the script prints. An answer without a second number leaves covered at
    // 0 and fails the last check.
    int wrong = -1, covered = 0;
    words >> wrong >> covered;
    EXPECT_EQ(wrong, 0) << "pixels that differ from the model";
    // The quads cover 200 + 120 + 96 + 48 = 464 pixels. The lower bound makes sure the match above
    // was not between two black images.
    EXPECT_GT(covered, 400);
}

TEST_F(N3DSceneManagerRenderTest, AnItemWithoutItsOwnWrapKeepsThePreviousItems) {
    Zantor::ZTOpenGLTexture* first = SolidTexture(255, 0, 0, 255);
    Zantor::ZTOpenGLTexture* second = SolidTexture(0, 255, 0, 255);
    Zantor::ZTOpenGLTexture* third = SolidTexture(0, 0, 255, 255);
    // Wrap 2 clamps to the edge and 1 clamps to the border, while 3 sets no mode of its own. The
    // order matters: the second item has to follow the first to take over its clamping.
    const std::pair<Zantor::ZTOpenGLTexture*, int> items[] = {{first, 2}, {second, 3}, {third, 1}};
    std::vector<N3D2DTexture*> list;
    for (const auto& [texture, wrap] : items) {
        auto* item = new N3D2DTexture;
        item->width = item->height = 4;
        item->texture = texture;
        item->wrap = wrap;
        manager_.scene->AddOverlayItem(item);
        list.push_back(item);
    }
    // Called directly with the list, so no frame has to be rendered and the items are handled in
    // the order given here.
    manager_.DrawOverlayItems(list);
    // Wrap modes belong to the texture object, so they can still be read after the draw by binding
    // the texture again. The binding is put back to 0 afterwards.
    const auto wrapOf = [](Zantor::ZTOpenGLTexture* texture) {
        GLint s = 0, t = 0;
        ::glBindTexture(GL_TEXTURE_2D, texture->GetName());
        ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        ::glBindTexture(GL_TEXTURE_2D, 0);
        return std::make_pair(s, t);
    };
    EXPECT_EQ(wrapOf(first), std::make_pair(GLint(GL_CLAMP_TO_EDGE), GLint(GL_CLAMP_TO_EDGE)));
    EXPECT_EQ(wrapOf(second), std::make_pair(GLint(GL_CLAMP_TO_EDGE), GLint(GL_CLAMP_TO_EDGE)));
    EXPECT_EQ(wrapOf(third), std::make_pair(GLint(GL_CLAMP_TO_BORDER), GLint(GL_CLAMP_TO_BORDER)));
}

TEST_F(N3DSceneManagerRenderTest, ManipulatorsAreDrawnOnlyWhenAskedAndEnabled) {
    auto* extra = new CountingManipulator;
    // The null entry has to be passed over. It also puts the counting manipulator at index 1, the
    // value activeManipulator gets below, so it is drawn highlighted.
    manager_.extraManipulators = {nullptr, extra};
    request_.drawManipulators = 1;
    manager_.Render(&request_);
    // The request alone is not enough. The count goes up once the manager enables manipulators
    // too, and then stays at 1 for the rest of the test.
    EXPECT_EQ(extra->draws, 0);
    manager_.manipulatorsEnabled = 1;
    manager_.activeManipulator = 1;
    manager_.Render(&request_);
    EXPECT_EQ(extra->draws, 1);
    EXPECT_TRUE(extra->lastHighlighted);
    manager_.rootManipulatorOnly = 1;
    manager_.Render(&request_);
    EXPECT_EQ(extra->draws, 1);
    request_.drawManipulators = 0;
    // Lifted again so that the request's flag is the one thing left that can hold back the draw.
    manager_.rootManipulatorOnly = 0;
    manager_.Render(&request_);
    EXPECT_EQ(extra->draws, 1);
}

TEST_F(N3DSceneManagerRenderTest, ACameraThatCannotBeLoadedLeavesTheStacksBalanced) {
    // Works on a copy, so the manager's own camera stays usable. The request points at this local,
    // which outlives the Render call below.
    N3DCamera broken = *manager_.GetCamera();
    // The first two arguments are equal, which leaves the frustum without extent on one axis. The
    // next line makes sure that this does make the projection matrix throw, since the test would
    // otherwise prove nothing.
    broken.SetFrustum(1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, false);
    ASSERT_THROW(broken.GetProjectionMatrix(), std::exception);
    request_.camera = &broken;
    manager_.GetDrawer()->solidBackground = true;
    manager_.GetDrawer()->clearColour = {0, 0, 0, 1};
    auto* item = new N3D2DTexture;
    item->width = item->height = 10;
    item->x = item->y = 20;
    item->texture = SolidTexture(255, 255, 255, 255);
    manager_.scene->AddOverlayItem(item);
    {
        n3dfeedback::BalancedStacks stacks("broken camera");
        manager_.Render(&request_);
    }
    // The front overlays are still drawn.
    const auto frame = ReadFrame();
    // The item covers 20 to 29 on both axes. Pixel (25, 25) lies inside it, and (5, 5) shows the
    // black the frame was cleared to.
    EXPECT_EQ(Pixel(frame, 25, 25), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(frame, 5, 5), (std::array<int, 4>{0, 0, 0, 255}));
}

} // namespace

namespace {

// Every node of a layer that leaves the scene, by its removal or by the scene's deletion of all layers,
// leaves every selection set and every manipulator with it: framing, twisting and drawing afterwards reach
// none of them (the addresses are only compared, never followed).
TEST_F(N3DSceneManagerRenderTest, ALayerThatLeavesTakesItsNodesOutOfEverySetAndTarget) {
    const struct {
        const char* how;
        bool deleteAll;
    } ways[] = {{"removed", false}, {"deleted with all layers", true}};
    // Both rounds use the same manager. The Reset at the end of the loop clears it for the next
    // one.
    for (const auto& way : ways) {
        N3DObjectLayer* kept = n3dmanagertest::MakeBoxLayer(Imath::V3f(-1), Imath::V3f(1));
        N3DObjectLayer* leaving = n3dmanagertest::MakeBoxLayer(Imath::V3f(2), Imath::V3f(3));
        manager_.scene->AddLayer(kept);
        manager_.scene->AddLayer(leaving);
        manager_.SetCurrentLayer(leaving, false);
        N3DNode* root = leaving->root;
        N3DNode* hips = root->GetChildren()[0];
        N3DNode* keptRoot = kept->root;
        // The addresses are noted while the nodes still exist. As void pointers they can be
        // searched for later without touching the deleted nodes.
        const std::vector<const void*> gone{root, hips};
        auto* extra = new N3DOpenGLManipulator;
        manager_.extraManipulators = {extra};
        for (N3DSelect* set : {&manager_.selection, &manager_.selectionA, &manager_.hoverSet, &manager_.routeSetA,
                               &manager_.routeSetB}) {
            set->maxcount = 8;
            set->Add(hips);
        }
        // This set and the highlight list hold one node that leaves and one from the other layer,
        // so the test can tell a precise removal from simply emptying them.
        manager_.multiSet.Add(root);
        manager_.multiSet.Add(keptRoot);
        manager_.highlightNodes = {hips, keptRoot};
        // From here on each kind of link a manipulator can hold is pointed at a leaving node: a
        // target, an extra manipulator's route set and a second node.
        manager_.SetManipulatorTarget(manager_.scene, hips);
        extra->SetTargetNode(hips);
        extra->routeSet->Add(root);
        manager_.mainManipulator->secondNode = root;
        if (way.deleteAll) {
            manager_.scene->DeleteAllLayers();
        } else {
            manager_.scene->RemoveLayer(leaving);
            // RemoveLayer only takes the layer out of the scene, so its nodes are deleted here. In
            // the other round DeleteAllLayers has already done that, for the kept layer as well.
            delete leaving;
        }
        const auto holds = [&](const N3DSelect& set) {
            for (int32_t i = 0; i < set.GetCount(); ++i)
                if (std::find(gone.begin(), gone.end(), set.GetAt(i)) != gone.end()) return true;
            return false;
        };
        for (const N3DSelect* set : {&manager_.selection, &manager_.selectionA, &manager_.multiSet, &manager_.hoverSet,
                                     &manager_.routeSetA, &manager_.routeSetB, extra->routeSet.get()})
            EXPECT_FALSE(holds(*set)) << way.how;
        // The kept root must survive the removal of the other layer, but not the deletion of all
        // layers, where it goes too.
        EXPECT_EQ(manager_.multiSet.Contains(keptRoot), !way.deleteAll) << way.how;
        for (const void* node : gone)
            EXPECT_EQ(std::count(manager_.highlightNodes.begin(), manager_.highlightNodes.end(), node), 0) << way.how;
        // The casts bring the pointers to common types, which a braced list in a range-based for
        // needs.
        for (N3DOpenGLManipulator* m : {manager_.mainManipulator, static_cast<N3DOpenGLManipulator*>(manager_.rootManipulator), extra})
            for (const void* node : {static_cast<const void*>(m->targetNode), static_cast<const void*>(m->secondNode),
                                     static_cast<const void*>(m->grabbedNode)})
                EXPECT_EQ(std::count(gone.begin(), gone.end(), node), 0) << way.how;
        // These calls would follow any node left behind. Framing and rendering have no result to
        // compare and just have to get through, while twisting reports false because no selected
        // node remains.
        manager_.FrameSelection(true);
        EXPECT_FALSE(manager_.TwistSelection(0, 0, 3)) << way.how;
        request_.selection = &manager_.selection;
        request_.setA = &manager_.multiSet;
        request_.setB = &manager_.hoverSet;
        request_.drawManipulators = 1;
        request_.drawRouteHighlights = 1;
        manager_.manipulatorsEnabled = 1;
        manager_.Render(&request_);
        // The list is emptied before the manipulator is deleted, so the manager does not hold a
        // dangling pointer when Reset runs.
        manager_.extraManipulators.clear();
        delete extra;
        manager_.Reset();
    }
}

} // namespace

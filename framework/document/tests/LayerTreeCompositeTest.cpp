// The layer renderer against a numpy compositor written from the rules: random trees of raster layers
// (normal, multiply, screen, opacities), folders (plain and pass-through), clipping groups in all four
// states, masks, hidden layers, separately output layers and mask overlays, rendered through the canvas
// renderer at full size with 1, 2 and 8 workers; a saved project opened and rendered the same way.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "framework/document/render/ZTLayerIterator.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/render/ZTRender.h"
#include "framework/document/render/ZTRenderVOffscreen.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "testkit/ImagePlanes.h"

using namespace projecttest;

namespace {

// The width exceeds the 256 columns of the block composited on its own further down, so a whole
// picture does not fit into one such block.
constexpr int32_t kW = 300, kH = 200;
// The block compositor works in 8-bit integers and the model in floating point: each blend may round a
// channel by one or two, and a tree stacks up to a dozen of them.
constexpr int32_t kTolerance = 6;

// One line of the tree's description for the model, in the renderer's walk order.
struct Node {
    // The id is the node's index in both nodes and layers, and it also names the plane files L and
    // M that the model loads.
    int32_t id = 0, parent = -1;
    bool folder = false;
    // The model reads mode 2 as multiply, 8 as screen and 30 on a folder as pass-through; other
    // values replace the colour. Opacity is divided by 256, so 256 is full and 128 is half.
    int32_t mode = 0, opacity = 256;
    bool visible = true, clip = false, mask = false;
    // Output 0 draws the layer at its place in the tree. Layers with 3 and then those with 2 go on
    // top of the finished tree. In masking, the bit of value 2 asks for the mask overlay.
    int32_t output = 0, masking = 0;
};

// Each tree is built in the same steps: Reset makes an empty canvas, the caller sets prefix, and
// Raster and Folder add layers bottom first while writing their planes for the model. Description
// then turns the recorded nodes into the text that the model parses.
class LayerTreeCompositeTest : public ProjectTest {
protected:
    // The node comes by value, so the id that Configure fills in stays in this copy and a caller
    // may pass the same Node for several layers.
    std::shared_ptr<ZTLayer> Raster(const std::shared_ptr<ZTLayer>& parent, Node node, uint32_t seed, bool opaque) {
        auto layer = ZTLayer::CreateWithColorType(canvas, kW, kH, SLayerColorType{}, 1, kW, kH);
        EXPECT_TRUE(parent->AppendChild(layer));
        // Channel 0 is alpha here and takes the steps 0, 85, 170 and 255. With seed 1, the pixel
        // (40, 30) gives (1 + 1 + 1) % 4 = 3 and so 255, while (80, 30) gives 4 % 4 = 0 and is
        // clear.
        rendertest::Paint(*layer->GetRenderOffscreen(), [&](int32_t x, int32_t y, int32_t c) {
            // Broad bands of alpha so that partial coverage is common, but some pixels stay clear.
            if (c == 0 && !opaque) return ((x / 37 + y / 23 + seed) % 4) * 85u;
            // Dividing the coordinates by 3 gives each 3 by 3 cell one value.
            return rendertest::PatternValue(seed, x / 3, y / 3, c, true);
        });
        return Configure(layer, node, seed);
    }
    // Nothing is painted, because a folder's picture comes from its children. The model composites
    // them itself, so Configure writes no L plane for a folder.
    std::shared_ptr<ZTLayer> Folder(const std::shared_ptr<ZTLayer>& parent, Node node, uint32_t seed) {
        auto layer = ZTLayer::CreateWithOffscreen(canvas, kW, kH, 1, kW, kH);
        EXPECT_TRUE(parent->AppendChild(layer));
        return Configure(layer, node, seed);
    }
    std::shared_ptr<ZTLayer> Configure(const std::shared_ptr<ZTLayer>& layer, Node& node, uint32_t seed) {
        // The id must be taken before the push at the end, when the size still equals the index
        // this node will get. The two vectors are pushed together and must stay in step.
        node.id = int32_t(nodes.size());
        layer->SetComposite(node.mode);
        layer->SetOpacity(node.opacity);
        layer->SetVisible(node.visible);
        layer->SetClipping(node.clip);
        if (node.output) SetLayerOutputAttribute(layer, uint32_t(node.output));
        layer->SetMaskingBit1((node.masking & 2) != 0);
        if (node.mask) {
            auto mask = ZTVOffscreen::CreateElement(layer);
            mask->InitAlpha(kW, kH, 1);
            // A ramp from 0 to 255 that wraps, so masks have both soft slopes and hard edges. With
            // seed 1, the pixel (10, 5) gets 20 + 5 + 40 = 65, and seeds that differ by one shift
            // the ramp by 40.
            rendertest::Paint(*mask, [&](int32_t x, int32_t y, int32_t) { return (uint32_t(x * 2 + y + seed * 40) % 256); });
            layer->SetMaskOffscreen(mask, true);
            testkit::WritePlane(prefix + "M" + std::to_string(node.id), rendertest::PlaneOf(*mask, mask->GetBounds()));
        }
        // The model multiplies the mask into the layer's alpha itself, so picture and mask go out
        // as separate planes.
        if (!node.folder)
            testkit::WritePlane(prefix + "L" + std::to_string(node.id),
                                rendertest::PlaneOf(*layer->GetRenderOffscreen(), layer->GetRenderOffscreen()->GetBounds()));
        nodes.push_back(node);
        layers.push_back(layer);
        return layer;
    }

    // A tree of one seed: an opaque base, then raster layers, folders and clipping runs picked at random.
    void BuildTree(uint32_t seed) {
        // The standard fixes the sequence of this generator, and plain remainders are used instead
        // of distributions, whose results may differ between libraries. A seed therefore names the
        // same tree everywhere. An added, removed or reordered draw changes everything picked
        // after it.
        std::mt19937 random(seed);
        const auto chance = [&](int32_t percent) { return int32_t(random() % 100) < percent; };
        // Half of the layers are fully opaque at 256; the others get 64 to 255, so none of them is
        // so faint that an error in it would hide within the tolerance.
        const auto opacity = [&]() { return chance(50) ? 256 : int32_t(64 + random() % 192); };
        auto root = canvas->GetLayerManager()->GetRoot();
        Node base;
        // The base has to be a raster layer and the first node, since the model reads the picture
        // size from plane L0. Being visible and unclipped, it can also serve as base for a
        // clipping run that starts right above it.
        Raster(root, base, seed * 10 + 1, true);
        const int32_t count = 4 + int32_t(random() % 3);
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t s = seed * 10 + uint32_t(i) + 2;
            if (chance(30)) {
                Node f;
                f.folder = true;
                f.mode = chance(40) ? 30 : 0;
                f.opacity = opacity();
                f.visible = chance(90);
                f.masking = 2;
                // Only folders that are not pass-through get a mask. For the others the second
                // operand is not evaluated, so no random number is drawn.
                f.mask = f.mode == 0 && chance(40);
                auto folder = Folder(root, f, s);
                const int32_t inner = 2 + int32_t(random() % 3);
                for (int32_t j = 0; j < inner; ++j) {
                    Node r;
                    r.mode = chance(30) ? 2 : 0;
                    r.opacity = opacity();
                    r.visible = chance(85);
                    // The first child is never clipped, as it has no sibling below it to clip to.
                    r.clip = j > 0 && chance(40);
                    if (r.clip) r.mode = 0;
                    r.mask = chance(25);
                    // The overlay bit is only given to raster layers that have a mask; without one
                    // there is nothing to show.
                    r.masking = r.mask && chance(60) ? 2 : 0;
                    Raster(folder, r, s * 7 + uint32_t(j), false);
                }
            } else {
                Node r;
                const uint32_t pick = random() % 3;
                r.mode = pick == 0 ? 0 : pick == 1 ? 2 : 8;
                r.opacity = opacity();
                r.visible = chance(85);
                r.clip = chance(30);
                if (r.clip) r.mode = 0;
                r.mask = chance(25);
                // Clipped layers are kept in the tree, and about one in eight of the others is
                // output separately. In the model such a layer also ends the clipping run beneath
                // it and cannot be a base itself.
                r.output = !r.clip && chance(12) ? (chance(50) ? 2 : 3) : 0;
                Raster(root, r, s, false);
            }
        }
        // This waits until the tree is complete, because whether a layer belongs to a clipping
        // group depends on its siblings above and below.
        canvas->GetLayerManager()->UpdateClipComposites(kW, kH, 1);
        // The current layer: the last one with a mask overlay bit, if any.
        for (size_t i = nodes.size(); i-- > 0;)
            if (!nodes[i].folder && (nodes[i].masking & 2)) {
                bool changed = false;
                canvas->GetLayerManager()->SetCurrentLayer(layers[i], false, changed);
                current = int32_t(i);
                break;
            }
    }
    // Each node becomes ten numbers in the order the model unpacks them, closed by a semicolon,
    // and the current index follows the last one. A tree of the plain base alone reads
    // "0,-1,0,0,256,1,0,0,0,0;-1". A field added or moved here needs the same change in the model.
    std::string Description() const {
        std::ostringstream out;
        for (const Node& n : nodes) {
            const auto parent = layers[size_t(n.id)]->GetParent();
            int32_t p = -1;
            // The parent is looked up in the real layer tree. The root folder is not in layers, so
            // its direct children keep -1, which is also the id the model gives its root.
            for (size_t i = 0; i < layers.size(); ++i)
                if (layers[i] == parent) p = int32_t(i);
            out << n.id << "," << p << "," << n.folder << "," << n.mode << "," << n.opacity << "," << n.visible << ","
                << n.clip << "," << n.mask << "," << n.output << "," << n.masking << ";";
        }
        out << current;
        return out.str();
    }
    testkit::Plane Render() {
        bool drawn = false;
        auto plane = rendertest::DrawCanvas(canvas, &drawn);
        EXPECT_TRUE(drawn);
        return plane;
    }
    // This has to run before anything is built, as the canvas pointer starts out empty. The prefix
    // is left alone, and a caller must set it before adding layers because Configure writes files
    // at once.
    void Reset() {
        canvas = ZTCanvas::Create(project.root);
        canvas->Setup(SLength{double(kW), 0}, SLength{double(kH), 0}, 72.0, 1);
        nodes.clear();
        layers.clear();
        current = -1;
    }

    // Members are destroyed in reverse order, so the fixture lets go of its layers and canvas
    // before the project they were made in.
    Project project;
    std::shared_ptr<ZTCanvas> canvas;
    std::vector<Node> nodes;
    std::vector<std::shared_ptr<ZTLayer>> layers;
    int32_t current = -1;
    std::string prefix;
};

// The model, from the rules of the folder walk, clipping groups, masks, separate outputs and overlays.
const char* const kModel = R"PY(
import sys
import numpy as np

def over(dst, rgb, a, mode, lock):
    drgb, da = dst
    a = a[..., None]
    dA = da[..., None]
    if mode == 2:
        mix = drgb * rgb
    elif mode == 8:
        mix = drgb + rgb - drgb * rgb
    else:
        mix = rgb
    if lock:
        return drgb + (mix - drgb) * a, da
    blended = (1 - dA) * rgb + dA * mix
    out = a + dA * (1 - a)
    safe = np.where(out > 0, out, 1)
    col = np.where(out > 0, (a * blended + dA * (1 - a) * drgb) / safe, drgb)
    return col, out[..., 0]

def through(dst, src, o):
    (drgb, da), (srgb, sa) = dst, src
    na = da + (sa - da) * o
    pc = drgb * da[..., None] + (srgb * sa[..., None] - drgb * da[..., None]) * o
    safe = np.where(na > 0, na, 1)[..., None]
    return np.where(na[..., None] > 0, pc / safe, drgb), na

def run(line, prefix):
    text, cur = line.strip().split(';')[:-1], int(line.strip().split(';')[-1])
    nodes = []
    for t in text:
        i, p, f, m, o, v, c, k, out, mb = map(int, t.split(','))
        nodes.append(dict(id=i, parent=p, folder=bool(f), mode=m, op=o / 256.0, vis=bool(v), clip=bool(c),
                          mask=bool(k), out=out, mbits=mb))
    H, W = load_plane(prefix + 'L0').shape[:2]
    def image(n):
        p = load_plane(prefix + 'L%d' % n['id']).astype(float) / 255.0
        a = p[..., 3]
        if n['mask']:
            a = a * load_plane(prefix + 'M%d' % n['id'])[..., 3].astype(float) / 255.0
        return p[..., :3], a
    def children(pid):
        return [n for n in nodes if n['parent'] == pid]
    def visible(n):
        while n is not None:
            if not n['vis']:
                return False
            n = nodes[n['parent']] if n['parent'] >= 0 else None
        return True
    def drawn(n):
        return n['out'] == 0 and visible(n)
    def passthrough(n):
        return n['folder'] and n['mode'] == 30
    def has_base(kids, j):
        # The nearest layer below that is not clipped, when it can be a base.
        for b in reversed(kids[:j]):
            if not b['clip']:
                return not passthrough(b) and b['out'] == 0
        return False
    def clipped_above(kids, i, inclip):
        if not inclip and (passthrough(kids[i]) or kids[i]['out'] != 0):
            return False
        for j in range(i + 1, len(kids)):
            n = kids[j]
            if not n['clip'] or n['out'] != 0 or not has_base(kids, j):
                return False
            if drawn(n):
                return True
        return False
    def composite(n, dst, op, mode, inclip):
        if mode == 30 and inclip:
            mode = 0
        if n['folder']:
            cache = folder(n, dst, inclip)
            a = cache[1]
            if n['mask']:
                a = a * load_plane(prefix + 'M%d' % n['id'])[..., 3].astype(float) / 255.0
            if mode == 30:
                return through(dst, (cache[0], a), op)
            return over(dst, cache[0], a * op, mode, inclip)
        rgb, a = image(n)
        return over(dst, rgb, a * op, mode, inclip)
    def folder(f, beneath, inclip):
        if passthrough(f) and not inclip:
            d = (beneath[0].copy(), beneath[1].copy())
        else:
            d = (np.ones((H, W, 3)), np.zeros((H, W)))
        kids = children(f['id'])
        c, group, base = 0, None, None
        for i, x in enumerate(kids):
            k = clipped_above(kids, i, c != 0) and i + 1 < len(kids)
            if drawn(x) and c != 3:
                op, mode = x['op'], x['mode']
                if k and c == 0:
                    group = (np.ones((H, W, 3)), np.zeros((H, W)))
                    op, mode, base, c = 1.0, 0, x, 1
                if op != 0:
                    if group is not None:
                        group = composite(x, group, op, mode, c == 2)
                    else:
                        d = composite(x, d, op, mode, c == 2)
                if c == 1:
                    c = 2
            elif not drawn(x) and k and c == 0:
                c = 3
            if not k and c != 0:
                if c == 2:
                    bm = base['mode']
                    if bm == 30 and not passthrough(base):
                        bm = 0
                    d = over(d, group[0], group[1] * base['op'], bm, False)
                group, base, c = None, None, 0
        return d
    root = dict(id=-1, folder=True, mode=0)
    t = folder(root, None, False)
    for attribute in (3, 2):
        for n in nodes:
            if n['out'] == attribute and visible(n):
                rgb, a = image(n)
                t = over(t, rgb, a * n['op'], n['mode'], False)
    if cur >= 0:
        alpha = 128
        chain = [nodes[cur]]
        p = nodes[cur]['parent']
        while p >= 0:
            chain.append(nodes[p])
            p = nodes[p]['parent']
        for j, n in enumerate(chain):
            if not (n['mbits'] & 2):
                continue
            if j > 0:
                alpha //= 2
            elif not visible(n):
                continue
            if not n['mask']:
                continue
            m = load_plane(prefix + 'M%d' % n['id'])[..., 3].astype(float) / 255.0
            t = over(t, np.array([0.0, 0.0, 1.0]), m * alpha / 256.0, 0, False)
    return t

for line in sys.stdin:
    name, prefix, desc = line.strip().split('|')
    rgb, a = run(desc, prefix)
    got = load_plane(name).astype(int)
    want = np.dstack([np.round(rgb * 255), np.round(a * 255)]).astype(int)
    seen = want[..., 3] > 0
    da = np.abs(got[..., 3] - want[..., 3]).max()
    dc = np.abs(got[..., :3] - want[..., :3])[seen].max() if seen.any() else 0
    print(name, int(da), int(dc))
)PY";

} // namespace

TEST_F(LayerTreeCompositeTest, RandomTreesMatchTheModelWithOneTwoAndEightWorkers) {
    std::vector<std::string> lines;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        Reset();
        prefix = "S" + std::to_string(seed);
        BuildTree(seed);
        std::vector<testkit::Plane> views;
        for (int32_t workers : {1, 2, 8}) {
            ZTParallelLoop::SetWorkerCount(workers);
            // Every round starts from stale levels. Otherwise the renders with 2 and 8 workers
            // could hand back what the first one left in the caches, and comparing them would
            // prove nothing.
            ZTLayerIterator it(canvas->GetLayerManager()->GetRoot());
            std::shared_ptr<ZTLayer> layer;
            while (it.Next(layer))
                if (auto m = layer->GetRenderMipmap()) m->InvalidateLevels(layer->IsFolder() ? false : true);
            views.push_back(Render());
        }
        // The worker count is a static setting and would otherwise carry over into later tests.
        ZTParallelLoop::SetWorkerCount(0);
        // No tolerance here: how the work is divided must not change a single byte. That is also
        // why the first view alone is enough for the model.
        EXPECT_TRUE(views[0].bytes == views[1].bytes) << "seed " << seed;
        EXPECT_TRUE(views[0].bytes == views[2].bytes) << "seed " << seed;
        const std::string name = "T" + std::to_string(seed);
        testkit::WritePlane(name, views[0]);
        // The line has three parts split at the bars: the rendered plane, the prefix of the input
        // planes and the tree, as in "T1|S1|0,-1,...".
        lines.push_back(name + "|" + prefix + "|" + Description());
    }
    // One Python run answers for all seeds, with the largest alpha and colour difference for each
    // line. Colour is compared only where the model's rounded alpha is above 0, since a clear
    // pixel has no meaningful colour.
    rendertest::ExpectAnswersWithin(testkit::RunPythonWithPlanes(kModel, lines), lines, kTolerance);
}

TEST_F(LayerTreeCompositeTest, ASavedProjectOpensAndRendersTheSame) {
    Reset();
    prefix = "P";
    BuildTree(3);
    const auto before = Render();
    const DBFile file = FileInRoot("tree.clip");
    SaveCanvas(file, project, canvas);
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    // Render draws whatever this member points to, so swapping it is enough. The nodes and layers
    // still belong to the tree that was saved.
    canvas = opened.canvas;
    // Every cache stale, so that the opened tree is composited afresh from its layers.
    ZTLayerIterator it(canvas->GetLayerManager()->GetRoot());
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer))
        if (layer->IsFolder() && layer->GetRenderMipmap()) layer->GetRenderMipmap()->InvalidateLevels(false);
    // Both pictures come from the same renderer, so they must agree to the byte and not just
    // within the tolerance.
    EXPECT_TRUE(Render().bytes == before.bytes);
}

TEST_F(LayerTreeCompositeTest, TasksCompositingOneBlockTogetherLeaveItWhole) {
    Reset();
    prefix = "C";
    BuildTree(4);
    auto root = canvas->GetLayerManager()->GetRoot();
    const SRect block{0, 0, 256, kH};
    const auto stale = [&]() {
        ZTLayerIterator it(root);
        std::shared_ptr<ZTLayer> layer;
        while (it.Next(layer))
            if (layer->IsFolder() && layer->GetRenderMipmap()) layer->GetRenderMipmap()->InvalidateLevels(false);
    };
    stale();
    ZTLayerRender alone;
    ZTBlockRender one;
    // One task alone gives the reference. It has to follow stale(), so that the folders are really
    // composited, and its pixels must be read before the next stale() call.
    alone.Composite(root, nullptr, block, one, 100.0, nullptr, nullptr, 0, 0, 0);
    const auto want = rendertest::PlaneOf(*root->GetRenderMipmap()->GetLevel(0), block);
    // How the tasks interleave differs from run to run, so the race is repeated, each time from
    // stale caches.
    for (int32_t round = 0; round < 3; ++round) {
        stale();
        ZTParallelLoop::SetWorkerCount(8);
        ZTLayerRender shared;
        ZTParallelLoop::For(8, [&](int32_t) {
            // The layer renderer is shared by all eight tasks, while each has a block renderer of
            // its own. They all ask for the same block at once.
            ZTBlockRender own;
            shared.Composite(root, nullptr, block, own, 100.0, nullptr, nullptr, 0, 0, 0);
        });
        ZTParallelLoop::SetWorkerCount(0);
        auto level = root->GetRenderMipmap()->GetLevel(0);
        // The block must end up marked as finished and also hold the right pixels; either check
        // alone would miss a block marked clean too early or left stale.
        EXPECT_TRUE(level->IsBlockClean(0));
        EXPECT_TRUE(rendertest::PlaneOf(*level, block).bytes == want.bytes) << "round " << round;
    }
}

TEST_F(LayerTreeCompositeTest, MaskOverlaysHalveAtEachParentThatShowsItsMask) {
    // L in F2 in M in F1: L, F2 and F1 show their masks (128, 64, 32), M between them does not.
    Reset();
    prefix = "O";
    auto root = canvas->GetLayerManager()->GetRoot();
    Node base;
    Raster(root, base, 3, true);
    Node shown;
    shown.folder = true;
    shown.mask = true;
    shown.masking = 2;
    auto f1 = Folder(root, shown, 5);
    // Neither mask nor overlay bit: the model passes over this folder without halving, so F1 gets
    // 32 and not 16.
    Node plain;
    plain.folder = true;
    auto middle = Folder(f1, plain, 6);
    auto f2 = Folder(middle, shown, 7);
    Node top;
    top.mask = true;
    top.masking = 2;
    auto layer = Raster(f2, top, 8, false);
    bool changed = false;
    canvas->GetLayerManager()->SetCurrentLayer(layer, false, changed);
    // The layer was added last, so its index is the last one. The model starts its chain of
    // overlays from this node and climbs through the parents.
    current = int32_t(nodes.size()) - 1;
    testkit::WritePlane("overlays", Render());
    const auto answers = testkit::RunPythonWithPlanes(kModel, {"overlays|" + prefix + "|" + Description()});
    // This must stop the test on failure, because the next line reads the first answer.
    ASSERT_EQ(answers.size(), 1u);
    std::istringstream in(answers[0]);
    std::string name;
    int32_t alpha = -1, color = -1;
    in >> name >> alpha >> color;
    EXPECT_LE(alpha, kTolerance) << answers[0];
    EXPECT_LE(color, kTolerance) << answers[0];
    // Without the overlays the picture differs: they were drawn.
    canvas->GetLayerManager()->SetCurrentLayer(nullptr, false, changed);
    ZTLayerIterator it(root);
    std::shared_ptr<ZTLayer> each;
    while (it.Next(each))
        if (each->IsFolder() && each->GetRenderMipmap()) each->GetRenderMipmap()->InvalidateLevels(false);
    // With no current layer the overlays are gone, so an equal picture would mean that they had
    // never been drawn.
    EXPECT_FALSE(Render().bytes == testkit::ReadPlane("overlays").bytes);
}

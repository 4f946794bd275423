#pragma once
// A test with the book viewer's package readable (its built-in pictures), page images written by Pillow in
// one call, and binding files written from a page list.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bookview/ZTBookViewerPageDrawer.h"
#include "bookview/tests/BookTestFiles.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "testkit/PythonOracle.h"

namespace booktest {

inline int32_t English() { return 3; }

struct PageFile {
    std::string name;  // "" for a page without a file
    std::string crop;  // attributes of the ImagePath element
};

// The drawer's drawing of the clip into a w x h image filled with (1, 2, 3) first.
inline std::shared_ptr<Zantor::ZTVOffscreen> DrawnByDrawer(Zantor::ZTBookViewerPageDrawer& drawer, int32_t w, int32_t h,
                                                           const Zantor::SRect& clip) {
    using namespace Zantor;
    auto target = ZTVOffscreen::Create();
    target->InitColor(w, h, 1);
    ZTVOffscreenGraphicContext gc;
    gc.SetTarget(target);
    gc.SetClipRect(SRect{0, 0, w, h});
    gc.BeginDraw();
    gc.FillRect(0, 0, w, h, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)), ZTChannel(uint8_t(255)));
    drawer.Draw(gc, clip);
    gc.EndDraw();
    return target;
}

class BookTest : public ::testing::Test {
public:
    void SetUp() override {
        Zantor::SetResourceLanguage(&English);
        Zantor::InstallResourceServices();
        Zantor::InstallResourceImageServices();
        Zantor::ZTResourceManager::Create();
    }
    void TearDown() override {
        Zantor::DestroyResourceManager();
        Zantor::SetResourceImageServices(Zantor::SResourceImageServices{});
        Zantor::SetResourceLanguage(nullptr);
    }

    // Each line "name width height kind": kind "gradient" (r = x, g = y, b = x + y, all mod 256), a colour
    // "r,g,b", or "noise" (seeded); PNG unless the name ends in .jpg.
    static void MakeImages(const std::vector<std::string>& lines) {
        const std::string script = "root = '" + testkit::CurrentPrefix() + "'\n" + R"PY(
import os, sys, numpy as np
from PIL import Image
for line in sys.stdin:
    name, w, h, kind = line.split()
    w, h = int(w), int(h)
    if kind == 'gradient':
        y, x = np.mgrid[0:h, 0:w]
        a = np.stack([x % 256, y % 256, (x + y) % 256], axis=-1).astype(np.uint8)
    elif kind == 'noise':
        a = np.random.default_rng(7).integers(0, 256, (h, w, 3), dtype=np.uint8)
    else:
        a = np.zeros((h, w, 3), np.uint8) + np.array([int(v) for v in kind.split(',')], np.uint8)
    im = Image.fromarray(a, 'RGB')
    im.save(os.path.join(root, name), quality=92) if name.endswith('.jpg') else im.save(os.path.join(root, name))
    print(name)
)PY";
        const auto out = testkit::RunPython(script, lines);
        ASSERT_EQ(out.size(), lines.size());
    }

    // A binding file of that story and pages; its Windows path.
    static Zantor::ZTString Binding(const std::string& story, const std::vector<PageFile>& pages,
                                    const std::string& name = "BookViewerData.xml", const std::string& cover = "") {
        std::ostringstream x;
        x << "<BookViewerData><Story>" << story << "</Story>";
        int n = 1;
        for (const auto& p : pages) {
            x << "<Page><Number>" << n++ << "</Number>";
            if (!p.name.empty()) x << "<ImagePath " << p.crop << ">" << p.name << "</ImagePath>";
            x << "</Page>";
        }
        x << cover << "</BookViewerData>";
        return Win(Write(name, x.str()));
    }

    // Top row first, four bytes a pixel (red, green, blue, alpha).
    static std::vector<uint8_t> Pixels(const std::shared_ptr<Zantor::ZTVOffscreen>& image) {
        std::vector<uint8_t> out;
        EXPECT_TRUE(Zantor::ReadOffscreenRGBA(image, out, false));
        return out;
    }
};

} // namespace booktest

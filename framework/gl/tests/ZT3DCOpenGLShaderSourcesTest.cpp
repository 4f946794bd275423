// The start-up shader sources behind every variant's header, for light counts 0 to 8 of each kind: the
// reference compiler accepts them all in one run, and Mesa's compile and link agree.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/gl/ZT3DCOpenGLShader.h"
#include "framework/gl/ZT3DCOpenGLShaderProgram.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/gl/tests/GlslReference.h"
#include "framework/gl/tests/ShaderSources.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace Zantor;

// Assembles the full vertex and fragment text of each shader variant and checks it with two
// compilers. Variants lists the combinations of key, texture, light and counts; the test puts the
// matching header before both sources and writes them to files. The reference compiler's verdicts
// are then compared with building the same texts in a GL context. Results are matched by position,
// so paths, texts and variants must stay in the same order.
struct Variant {
    int key, texture, light, point, directional;
    // Used as file name and as failure message, so it has to be unique: key 1, no texture, lit, 2
    // point and 1 directional light gives k1_t0_l1_p2_d1.
    std::string Name() const {
        return "k" + std::to_string(key) + "_t" + std::to_string(texture) + "_l" + std::to_string(light) + "_p" +
               std::to_string(point) + "_d" + std::to_string(directional);
    }
};

std::vector<Variant> Variants() {
    std::vector<Variant> v;
    std::set<std::pair<int, int>> counts;
    // The set removes pairs reached twice, such as {0, 0} and {8, 0}. That leaves 24, and {8, 8}
    // makes 25, so each key has 2 unlit and 50 lit variants, 104 in all.
    for (int n = 0; n <= 8; ++n) counts.insert({n, 0}), counts.insert({0, n}), counts.insert({n, 8 - n});
    counts.insert({8, 8});
    for (int key : {1, 2}) {
        for (int t : {0, 1}) v.push_back({key, t, 0, 0, 0});
        for (const auto& [p, d] : counts)
            for (int t : {0, 1}) v.push_back({key, t, 1, p, d});
    }
    return v;
}

TEST(ShaderSourcesTest, EveryVariantCompilesAndLinksAsTheReferenceCompilerSays) {
    const std::string folder = testkit::CurrentPrefix();
    const auto variants = Variants();
    std::map<int, std::pair<ZTString, ZTString>> sources;
    for (int key : {1, 2}) sources[key] = shadersources::ForKey(key);
    std::vector<std::string> paths;
    std::vector<std::pair<ZTString, ZTString>> texts;
    for (const Variant& v : variants) {
        const ZTString header = ZT3DCOpenGLShader::MakeHeader(v.texture, v.light, v.point, v.directional);
        // The header goes first because GLSL requires #version ahead of the other code.
        ZTString vertex = header, fragment = header;
        vertex.Append(sources[v.key].first);
        fragment.Append(sources[v.key].second);
        texts.emplace_back(vertex, fragment);
        for (const auto& [text, ext] : {std::pair{&vertex, ".vert"}, std::pair{&fragment, ".frag"}}) {
            paths.push_back(folder + "/" + v.Name() + ext);
            // Binary mode keeps the header's line ends as they are. The temporary stream closes at
            // the end of the statement, so the file is complete before it is compiled.
            std::ofstream(paths.back(), std::ios::binary) << shadersources::Utf8(*text);
        }
    }
    const auto reference = glslreference::Accepted(paths);
    // Also catches two variants sharing a name, which would leave fewer results than paths.
    ASSERT_EQ(reference.size(), paths.size());

    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    for (size_t i = 0; i < variants.size(); ++i) {
        // Each variant added its vertex path and then its fragment path, so variant 3 owns entries
        // 6 and 7.
        const bool accepted = reference.at(paths[2 * i]) && reference.at(paths[2 * i + 1]);
        EXPECT_TRUE(accepted) << variants[i].Name();
        auto program = ZT3DCOpenGLShaderProgram::Create(texts[i].first, texts[i].second);
        // Compared with the reference verdict, not with true, so a disagreement between the
        // compilers shows up separately from a rejected source.
        EXPECT_EQ(bool(program), accepted) << variants[i].Name();
    }
}

TEST(ShaderSourcesTest, TheHeaderNamesTheVersionAndTheFourDefinesInOrder) {
    // The point count of 2 differs from the other arguments, so swapping the two light counts
    // would be noticed.
    EXPECT_EQ(shadersources::Utf8(ZT3DCOpenGLShader::MakeHeader(1, 1, 2, 1)),
              "#version 110\r\n#define _USE_TEXTURE_ 1\r\n#define _USE_LIGHT_ 1\r\n#define _USE_POINTLIGHTNUM_ 2\r\n"
              "#define _USE_DIRLIGHTNUM_ 1\r\n");
}

} // namespace

#include "testkit/ImageTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testkit {

namespace {

bool ReadCommand(const std::string& command, std::string& out) {
    out.clear();
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return pclose(p) == 0;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

Plane WithImageMagick(const std::string& path) {
    std::string size, pixels;
    if (!ReadCommand("/usr/bin/identify -format '%w %h' " + Quoted(path + "[0]") + " 2>/dev/null", size)) {
        ADD_FAILURE() << "identify cannot read " << path;
        return {};
    }
    std::istringstream s(size);
    int32_t width = 0, height = 0;
    s >> width >> height;
    if (!ReadCommand("/usr/bin/convert " + Quoted(path + "[0]") + " -auto-orient -depth 8 rgba:- 2>/dev/null", pixels) ||
        pixels.size() != size_t(width) * size_t(height) * 4) {
        ADD_FAILURE() << "convert cannot read " << path;
        return {};
    }
    Plane p = MakePlane(height, width, 4);
    p.bytes.assign(pixels.begin(), pixels.end());
    return p;
}

Plane WithPillow(const std::string& path) {
    const auto lines = RunPythonWithPlanes("import sys\n"
                                           "from PIL import Image\n"
                                           "im = Image.open(sys.stdin.readline().strip())\n"
                                           "save_plane('pillow', np.asarray(im.convert('RGBA')))\n"
                                           "print('ok')\n",
                                           {path});
    if (lines.empty() || lines.back() != "ok") {
        ADD_FAILURE() << "Pillow cannot read " << path;
        return {};
    }
    return ReadPlane("pillow");
}

} // namespace

const char* ImageToolName(ImageTool tool) { return tool == ImageTool::kImageMagick ? "ImageMagick" : "Pillow"; }

Plane DecodeImageWithTool(const std::string& path, ImageTool tool) {
    return tool == ImageTool::kImageMagick ? WithImageMagick(path) : WithPillow(path);
}

bool RunToolCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

} // namespace testkit

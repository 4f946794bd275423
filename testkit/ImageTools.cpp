/*
 * Decodes picture files by running ImageMagick or Pillow as child processes and turning what they
 * hand back into planes or 16-bit samples. The ImageMagick paths first ask identify for the size,
 * then check convert's raw byte count against it, as the raw stream carries no dimensions. The
 * Pillow path gets its pixels through a saved plane instead of a pipe. A failed decode adds a test
 * failure and returns an empty result, so the calling test goes on running.
 */
#include "testkit/ImageTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testkit {

namespace {

// Reads to the end of the pipe before pclose, whose zero status means a normal exit with 0. A
// program the shell cannot find therefore shows up there, not at popen. On false, out may still
// hold partial output.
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
    // "[0]" picks the first picture, so a file of several frames yields one size pair.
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
    // The script prints "ok" after save_plane, so a script that stopped earlier never reaches
    // ReadPlane.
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

bool RunToolCommandOutput(const std::string& command, std::string& out) { return ReadCommand(command, out); }

std::vector<uint16_t> DecodeImage16WithImageMagick(const std::string& path, int32_t& width, int32_t& height) {
    std::string size, pixels;
    // Both stay 0 when identify fails; when only convert fails they keep the size identify gave.
    width = height = 0;
    if (!ReadCommand("/usr/bin/identify -format '%w %h' " + Quoted(path + "[0]") + " 2>/dev/null", size)) {
        ADD_FAILURE() << "identify cannot read " << path;
        return {};
    }
    std::istringstream s(size);
    s >> width >> height;
    const size_t count = size_t(width) * size_t(height) * 4;
    // Raw samples of 16 bits are most significant byte first.
    if (!ReadCommand("/usr/bin/convert " + Quoted(path + "[0]") + " -depth 16 -endian MSB rgba:- 2>/dev/null", pixels) ||
        pixels.size() != count * 2) {
        ADD_FAILURE() << "convert cannot read " << path;
        return {};
    }
    std::vector<uint16_t> out(count);
    // The uint8_t casts stop a signed char from extending its sign: bytes 0x12 0x80 give 0x1280.
    for (size_t i = 0; i < count; ++i)
        out[i] = uint16_t((uint8_t(pixels[2 * i]) << 8) | uint8_t(pixels[2 * i + 1]));
    return out;
}

} // namespace testkit

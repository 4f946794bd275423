#pragma once
// Image files turned into raw pixels by an outside tool, for tests that exchange files with them:
// ImageMagick ("/usr/bin/convert", "/usr/bin/identify") or Pillow (run by Debian's python3).
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/ImagePlanes.h"

namespace testkit {

enum class ImageTool { kImageMagick, kPillow };

const char* ImageToolName(ImageTool tool);
// The file's first picture as height x width x 4 bytes (red, green, blue, alpha; opaque where the file
// has no alpha); an empty plane and a test failure when the tool cannot read it.
Plane DecodeImageWithTool(const std::string& path, ImageTool tool);
// Runs a shell command line of the tests' own making; true when it exits with 0.
bool RunToolCommand(const std::string& command);
// The same, keeping what the command writes on its standard output.
bool RunToolCommandOutput(const std::string& command, std::string& out);
// The file's first picture by ImageMagick at 16 bits a channel: height x width x 4 values (red, green,
// blue, alpha); empty and a test failure when it cannot read it.
std::vector<uint16_t> DecodeImage16WithImageMagick(const std::string& path, int32_t& width, int32_t& height);

} // namespace testkit

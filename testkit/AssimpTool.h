#pragma once
#include <cstdint>
#include <string>

namespace testkit {

// Debian's assimp command-line tool as an independent reader of 3D model files. "assimp info" answers its
// report (raw: without post-processing, "-r"); "assimp dump" the scene as XML text. Empty when the tool is
// not installed or fails.
bool AssimpAvailable();
std::string AssimpInfo(const std::string& modelPath, bool raw = false);
std::string AssimpDumpXml(const std::string& modelPath, bool raw = false);
// The number after a line "<field>:" of an "assimp info" report ("Faces", "Meshes" ...); -1 without one.
int64_t AssimpInfoCount(const std::string& report, const std::string& field);

// The path of a helper script of the test kit (its source folder).
std::string TestkitScript(const std::string& name);

} // namespace testkit

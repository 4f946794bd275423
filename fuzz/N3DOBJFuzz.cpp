// OBJ files with their material library, both texts from one input: the OBJ text up to the first zero
// byte, the library after it. The library is written under the name the first "mtllib" line gives when
// that name is plain, so that the reader finds it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/FuzzKit.h"
#include "n3dcore/readers/N3DOBJReader.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "win32compat/kernel/DataRoot.h"

namespace fs = std::filesystem;

namespace {

std::string g_work;
std::string g_root;

void CleanUp() {
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
}

void SetUp() {
    std::string rootPattern = fuzzkit::ScratchPattern("objfuzz-XXXXXX");
    char* root = rootPattern.data();
    if (!mkdtemp(root)) abort();
    setenv("QUILVANE_PREFIX", root, 1);
    g_root = root;
    atexit(CleanUp);
    g_work = w32c::DriveC() + "/m";
    fs::create_directories(g_work);
}

std::string LibraryName(const std::string& obj) {
    const size_t at = obj.find("mtllib ");
    if (at == std::string::npos || (at > 0 && obj[at - 1] != '\n')) return "model.mtl";
    std::string name;
    for (size_t i = at + 7; i < obj.size() && name.size() < 64; ++i) {
        const char c = obj[i];
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) break;
        name += c;
    }
    return name.empty() || name[0] == '.' ? "model.mtl" : name;
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    if (g_work.empty()) SetUp();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string obj = input.substr(0, split);
    const std::string mtl = split == std::string::npos ? std::string() : input.substr(split + 1);
    const std::string library = LibraryName(obj);
    Write(g_work + "/model.obj", obj);
    Write(g_work + "/" + library, mtl);
    const N3DCore::N3DModelScaleSettings settings{1.0f, 59.5f};
    std::unique_ptr<N3DCore::N3DObjectLayer> layer(
        N3DCore::LoadOBJFile(N3DCore::N3DString(Zantor::ZTString("C:\\m\\model.obj")), &settings));
    std::error_code ignored;
    fs::remove(g_work + "/" + library, ignored);
    return 0;
}

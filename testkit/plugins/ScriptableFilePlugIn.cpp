// A file plug-in library for the document tests ("QvTestFilePlugIn.so", loaded as copies named ".qfpi"), driven by a
// script file beside each copy of it ("<copy>.script") and recording every call it receives ("<copy>.log"), so that a
// test can load several differently scripted copies from a temporary folder below the program folder.
//
// Script lines: "owner PID" (another process that finds the copy, scanning the same program folder, is refused at
// initialisation and leaves no record), "init N" (the initialisation answer), "throw-init", "id HEX32", "kept N",
// "kinds N", "kind I NAME EXT[,EXT...]" (described through the file-kind table at initialisation), "records N",
// "convert N", "result TEXT", "workfolder NAME [FILE...] [dir:NAME...]" (made inside the call's temporary folder and
// handed back), "workpath WINDOWS-PATH" (handed back as it is), "worklink NAME UNIX-TARGET" (a link made in the
// temporary folder and handed back), "pages N" (N temporary page files attached to the canvas, the first without a
// name), "throw-convert" (the conversion throws). Layers built through the canvas and layer tables, in script order:
// "raster NAME UNIX-PNG" (a raster layer holding the picture, the canvas set up at its size when it is not yet),
// "canvas W H" (the canvas set up), "selection NAME" (a selection layer), "frame NAME" (a frame folder).
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/document/canvas/ZTPlugInServices.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/items/ZTFilePlugInBlock.h"
#include "framework/document/render/ZTOffscreenPlugIn.h"

using namespace Zantor;

namespace {

std::string Narrow(const char16_t* units) {
    std::string s;
    for (; units && *units; ++units) s += *units < 0x80 ? char(*units) : '?';
    return s;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Drive Z: is the root, drive C: the data root's "drive_c".
std::string UnixPath(const std::string& windows) {
    std::string rest;
    std::string root;
    if (windows.size() >= 3 && (windows[0] == 'Z' || windows[0] == 'z') && windows[1] == ':') {
        root = "";
        rest = windows.substr(2);
    } else if (windows.size() >= 3 && (windows[0] == 'C' || windows[0] == 'c') && windows[1] == ':') {
        const char* prefix = std::getenv("QUILVANE_PREFIX");
        root = std::string(prefix ? prefix : "") + "/drive_c";
        rest = windows.substr(2);
    } else {
        return windows;
    }
    for (char& c : rest)
        if (c == '\\') c = '/';
    return root + rest;
}

std::vector<std::vector<std::string>> Script(const SFilePlugInParameterBlock* block) {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(UnixPath(Narrow(block->modulePath)) + ".script");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (!w.empty()) lines.push_back(w);
    }
    return lines;
}

long Number(const std::vector<std::vector<std::string>>& script, const char* key, long fallback) {
    for (const auto& w : script)
        if (w[0] == key && w.size() > 1) return std::strtol(w[1].c_str(), nullptr, 0);
    return fallback;
}

void Log(const SFilePlugInParameterBlock* block, int32_t selector) {
    std::ofstream out(UnixPath(Narrow(block->modulePath)) + ".log", std::ios::app);
    const int tables = (block->offscreenTable ? 1 : 0) | (block->layerTable ? 2 : 0) | (block->canvasTable ? 4 : 0) |
                       (block->importStreamTable ? 8 : 0) | (block->exportStreamTable ? 16 : 0) |
                       (block->fileKindTable ? 32 : 0) | (block->mixedFontTable ? 64 : 0) |
                       (block->imageProjectTable ? 128 : 0);
    out << "selector=" << selector << " size=" << block->blockSize << " kind=" << block->kindIndex
        << " records=" << (block->kindRecords ? 1 : 0) << " filters=" << (block->fileFilters ? 1 : 0)
        << " lock=" << (block->lock ? 1 : 0) << " unoffered=" << block->unofferedTable << " tables=" << tables
        << " canvas=" << (block->canvas ? 1 : 0) << " alloc=" << (block->AllocateUnits ? 1 : 0)
        << " source=" << Narrow(block->sourcePath) << " temp=" << Narrow(block->temporaryFolder) << "\n";
}

void HandBack(SFilePlugInParameterBlock* block, char16_t*& units, intptr_t& count, const std::string& text) {
    const std::u16string w = Wide(text);
    units = block->AllocateUnits(intptr_t(w.size()));
    if (!units) return;
    std::memcpy(units, w.data(), w.size() * sizeof(char16_t));
    count = intptr_t(w.size());
}

int32_t Initialise(SFilePlugInParameterBlock* block) {
    const auto script = Script(block);
    for (const auto& w : script)
        if (w[0] == "throw-init") throw std::runtime_error("scripted failure");
    const long answer = Number(script, "init", 0);
    if (answer != 0) return int32_t(answer);
    for (const auto& w : script) {
        if (w[0] == "id" && w.size() > 1 && w[1].size() == 32)
            for (int i = 0; i < 16; ++i)
                block->identifier[i] = uint8_t(std::strtoul(w[1].substr(size_t(i) * 2, 2).c_str(), nullptr, 16));
    }
    block->keptValue = uintptr_t(Number(script, "kept", 0));
    block->kindCount = Number(script, "kinds", 0);
    block->recordSize = Number(script, "records", 0);
    const auto* table = static_cast<const SServiceFunctionsForPlugIn*>(block->fileKindTable);
    auto* filters = static_cast<ZTPlugInFileFilterList*>(block->fileFilters);
    for (const auto& w : script) {
        if (w[0] != "kind" || w.size() < 4 || !table || !filters) continue;
        const int32_t index = int32_t(std::strtol(w[1].c_str(), nullptr, 10));
        const std::u16string name = Wide(w[2]);
        table->SetFilterName(filters, index, name.c_str(), int32_t(name.size()));
        std::istringstream exts(w[3]);
        for (std::string ext; std::getline(exts, ext, ',');) table->AddFilterExtension(filters, index, ext.c_str());
    }
    return 0;
}

using FCreateSelection = ZTWrapLayer* (*)(ZTWrapLayer*, int32_t, const char16_t*, int32_t, int32_t, int32_t);
using FCreateFrame = ZTWrapLayer* (*)(ZTWrapLayer*, int32_t, const char16_t*, int32_t, int32_t, int32_t);
using FApplyMask = int32_t (*)(ZTWrapLayer*);

bool SetUpCanvas(SFilePlugInParameterBlock* block, int32_t width, int32_t height) {
    const auto* canvas = static_cast<const SCanvasFunctionsForPlugIn*>(block->canvasTable);
    auto* handle = static_cast<ZTWrapCanvas*>(block->canvas);
    int32_t w = 0, h = 0;
    canvas->GetPixelSize(handle, &w, &h);
    if (w > 0 && h > 0) return true;
    return canvas->Setup(handle, width, height, 0, 72.0, 1) == 1;
}

// The picture's pixels written one by one through the offscreen table into the layer's image.
int32_t AddRasterLayer(SFilePlugInParameterBlock* block, const std::string& name, const std::string& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str())) return 90;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return 91;
    const int32_t w = int32_t(image.width), h = int32_t(image.height);
    if (!SetUpCanvas(block, w, h)) return 92;
    const auto* canvas = static_cast<const SCanvasFunctionsForPlugIn*>(block->canvasTable);
    const auto* layers = static_cast<const SLayerFunctionsForPlugIn*>(block->layerTable);
    const auto* offscreens = static_cast<const SOffscreenFunctionsForPlugIn*>(block->offscreenTable);
    ZTWrapLayer* root = canvas->GetRootFolder(static_cast<ZTWrapCanvas*>(block->canvas));
    const std::u16string wide = Wide(name);
    ZTWrapLayer* layer = layers->CreateLayer(root, -1, wide.c_str(), int32_t(wide.size()), 0, 0, 0, 1, 1);
    ZTWrapOffscreen* target = layer ? layers->GetRenderOffscreen(layer) : nullptr;
    int32_t answer = target ? 0 : 93;
    if (target && offscreens->LockRect(target, 0, 0, w, h, 1)) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (!offscreens->MoveToPixel(target, x, y)) continue;
                const uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
                // The image keeps its colour values blue, green, red.
                if (uint8_t* c = offscreens->GetColorPointer(target)) c[0] = p[2], c[1] = p[1], c[2] = p[0];
                if (uint8_t* a = offscreens->GetAlphaPointer(target)) *a = p[3];
            }
        offscreens->Unlock(target);
        layers->UpdateAfterEdit(layer);
    } else if (target) {
        answer = 94;
    }
    if (target) offscreens->Release(target);
    if (layer) layers->ReleaseWrapper(layer);
    if (root) layers->ReleaseWrapper(root);
    return answer;
}

// A selection layer or a frame folder in the root; the canvas keeps a size set up before, else 64 x 48.
int32_t AddKindLayer(SFilePlugInParameterBlock* block, const std::string& kind, const std::string& name) {
    if (!SetUpCanvas(block, 64, 48)) return 95;
    const auto* canvas = static_cast<const SCanvasFunctionsForPlugIn*>(block->canvasTable);
    const auto* layers = static_cast<const SLayerFunctionsForPlugIn*>(block->layerTable);
    ZTWrapLayer* root = canvas->GetRootFolder(static_cast<ZTWrapCanvas*>(block->canvas));
    const std::u16string wide = Wide(name);
    ZTWrapLayer* layer = nullptr;
    if (kind == "selection" && layers->SelectAreaEntry)
        layer = reinterpret_cast<FCreateSelection>(layers->SelectAreaEntry)(root, -1, wide.c_str(),
                                                                            int32_t(wide.size()), 0, 0);
    if (kind == "frame" && layers->MaskLayerEntries[0]) {
        layer = reinterpret_cast<FCreateFrame>(layers->MaskLayerEntries[0])(root, -1, wide.c_str(),
                                                                            int32_t(wide.size()), 0, 0);
        if (layer && layers->MaskLayerEntries[1]) reinterpret_cast<FApplyMask>(layers->MaskLayerEntries[1])(layer);
    }
    const int32_t answer = layer ? 0 : 96;
    if (layer) layers->ReleaseWrapper(layer);
    if (root) layers->ReleaseWrapper(root);
    return answer;
}

int32_t Convert(SFilePlugInParameterBlock* block) {
    const auto script = Script(block);
    for (const auto& w : script) {
        if (w[0] == "throw-convert") throw std::runtime_error("scripted conversion failure");
        int32_t built = 0;
        if (w[0] == "canvas" && w.size() > 2)
            built = SetUpCanvas(block, int32_t(std::strtol(w[1].c_str(), nullptr, 10)),
                                int32_t(std::strtol(w[2].c_str(), nullptr, 10))) ? 0 : 92;
        if (w[0] == "raster" && w.size() > 2) built = AddRasterLayer(block, w[1], w[2]);
        if ((w[0] == "selection" || w[0] == "frame") && w.size() > 1) built = AddKindLayer(block, w[0], w[1]);
        if (built != 0) return built;
    }
    const std::string temp = Narrow(block->temporaryFolder);
    for (const auto& w : script) {
        if (w[0] == "result" && w.size() > 1) HandBack(block, block->resultText, block->resultUnits, w[1]);
        if (w[0] == "workpath" && w.size() > 1) HandBack(block, block->workFolder, block->workFolderUnits, w[1]);
        if (w[0] == "worklink" && w.size() > 2) {
            if (symlink(w[2].c_str(), (UnixPath(temp) + "/" + w[1]).c_str()) != 0) return 97;
            HandBack(block, block->workFolder, block->workFolderUnits, temp + "\\" + w[1]);
        }
        if (w[0] == "workfolder" && w.size() > 1) {
            const std::string folder = UnixPath(temp) + "/" + w[1];
            if (mkdir(folder.c_str(), 0700) != 0) return 98;
            for (size_t i = 2; i < w.size(); ++i) {
                if (w[i].rfind("dir:", 0) == 0) {
                    if (mkdir((folder + "/" + w[i].substr(4)).c_str(), 0700) != 0) return 99;
                    std::ofstream(folder + "/" + w[i].substr(4) + "/kept.txt") << "inner";
                } else {
                    std::ofstream(folder + "/" + w[i]) << "work";
                }
            }
            HandBack(block, block->workFolder, block->workFolderUnits, temp + "\\" + w[1]);
        }
    }
    const long pages = Number(script, "pages", 0);
    const auto* project = static_cast<const SImageProjectFunctions*>(block->imageProjectTable);
    for (long i = 0; i < pages && project; ++i) {
        const std::u16string path = Wide("page" + std::to_string(i) + ".png"), name = Wide("name" + std::to_string(i));
        project->AddTempPageFileData(block->canvas, path.c_str(), int32_t(path.size()), int32_t(10 + i),
                                     i == 0 ? nullptr : name.c_str(), int32_t(name.size()));
    }
    return int32_t(Number(script, "convert", 0));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t FZTFilePlugInEntryPoint(int32_t selector,
                                                                                  SFilePlugInParameterBlock* block) {
    if (!block) return -1;
    if (Number(Script(block), "owner", long(getpid())) != long(getpid())) return 1;
    Log(block, selector);
    switch (selector) {
    case kFilePlugInInitialise: return Initialise(block);
    case kFilePlugInConvert: return Convert(block);
    default: return 0;
    }
}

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
// name).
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
#include "framework/document/items/ZTFilePlugInBlock.h"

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

int32_t Convert(SFilePlugInParameterBlock* block) {
    const auto script = Script(block);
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

// respack <module source folder> <resource folder>: writes <resource folder>/<language>/<module GUID>
// for every language folder of the module.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tools/respack/PackageSource.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: respack <module source folder> <resource folder>\n");
        return 2;
    }
    try {
        const fs::path source = argv[1];
        const fs::path target = argv[2];
        const respack::ModuleSource module = respack::ReadModule(source);
        if (module.languages.empty()) throw respack::SourceError(source.string() + ": no language folder");
        for (const std::string& language : module.languages) {
            const respack::Package package = respack::ReadLanguage(source, language);
            respack::CheckPackage(package);
            const respack::Bytes bytes = respack::WritePackage(package);
            const fs::path folder = target / language;
            fs::create_directories(folder);
            // Written beside the target and renamed over it, so that a reader never sees half a package.
            const fs::path file = folder / module.guid;
            const fs::path part = folder / (module.guid + ".part");
            {
                std::ofstream out(part, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
                if (!out) throw respack::SourceError(part.string() + ": cannot be written");
            }
            fs::rename(part, file);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "respack: %s\n", e.what());
        return 1;
    }
    return 0;
}

#pragma once
// The data root of a benchmark that builds catalog packages: a fresh prefix under /tmp with the XML
// reader and the temporary root set up, removed at exit.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTXmlText.h"

struct BenchPackageRoot {
    std::string path;
    // pattern: a mkdtemp pattern ("/tmp/namebench-XXXXXX"); guid: the temporary root's name.
    BenchPackageRoot(const char* pattern, const char* guid) {
        std::string root(pattern);
        if (!mkdtemp(root.data())) abort();
        path = root;
        setenv("QUILVANE_PREFIX", root.c_str(), 1);
        if (!Zantor::InitializeXml()) abort();
        Zantor::SetUpTemporaryRoot(Zantor::ZTString(guid));
    }
    ~BenchPackageRoot() { std::filesystem::remove_all(path); }
};

#pragma once
// A document package as the tests make them: a group holding one page item whose data file "page.qvd"
// lies in the package folder; edit, when given, changes the package's facts before it is saved.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/kernel/Paths.h"

inline Zantor::ZTString BenchWindowsPath(const std::string& path) {
    return Zantor::ZTString(std::u16string_view(w32c::ToWindowsPath(path)));
}

inline void MakeBenchDocumentPackage(const std::string& dir, const std::string& uuid,
                                     const std::function<void(Zantor::SCatalogInfo&)>& edit = nullptr) {
    using namespace Zantor;
    std::filesystem::create_directories(dir);
    ZTCatalogData d;
    if (!d.CreateCatalog(BenchWindowsPath(dir), ZTString(uuid.c_str()), 2, ZTString(("Doc " + uuid).c_str()),
                         ZTString("2.0.2")))
        std::abort();
    Q4TCatalogGroup* group = d.AddGroup(nullptr, ZTString("Group"), ZTString("document"), false);
    Q4TCatalogItem* item = d.AddItem(group, ZTString(("Item " + uuid).c_str()), ZTString("page"), false);
    std::FILE* f = std::fopen((dir + "/page.qvd").c_str(), "wb");
    if (!f) std::abort();
    std::fputs("pages", f);
    std::fclose(f);
    auto refs = std::make_shared<ZTStringList>();
    refs->push_back(std::make_shared<ZTString>(".\\page.qvd"));
    if (d.AddFileRefs(item, 0, refs, 0) != 1) std::abort();
    if (edit) {
        SCatalogInfo facts;
        if (InitCatalogInfo(facts) != 1 || d.ReadCatalogInfo(facts, ZTString()) != 1) std::abort();
        edit(facts);
        if (d.WriteCatalogInfo(facts, ZTString()) != 1) std::abort();
    }
    if (!d.Save()) std::abort();
}

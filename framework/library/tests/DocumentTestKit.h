#pragma once
// Document package folders on disk for the catalog document, document model and document manager tests: a
// registered documents root with its update folder, and document packages written by the catalog writer.
#include <gtest/gtest.h>

#include <string>

#include "framework/library/material/MaterialFolders.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"

namespace documenttest {

using namespace Zantor;
using namespace materialpackage;

class DocumentPackageTest : public MaterialCatalogTest {
protected:
    void SetUp() override {
        MaterialCatalogTest::SetUp();
        documents = root + "/Document";
        fs::create_directories(documents + "/Update");
        fs::create_directories(root + "/ddb");
        SetNamedString(DocumentFolder.Get(), Win(documents));
        SetNamedString(DocumentUpdateFolder.Get(), Win(documents + "/Update"));
        documentCatalog = root + "/ddb/CatalogDocument.cmdb";
    }

    // A document package at dir, catalog uuid uuid: a group holding the item "it-<uuid>" with the data file
    // "page.qvd"; typeCode 1 makes a catalog of catalogs whose member is that item.
    static void MakeDocument(const std::string& dir, const std::string& uuid, int32_t typeCode = 2) {
        fs::create_directories(dir);
        ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(Win(dir), U16(uuid), typeCode, U16("Doc " + uuid), U16("2.0.2")));
        Q4TCatalogGroup* group = d.AddGroup(nullptr, U16("Group"), U16("document"), false);
        group->uuid = U16("g-" + uuid);
        Q4TCatalogItem* item = d.AddItem(group, U16("Item " + uuid), U16("page"), false);
        item->uuid = U16("it-" + uuid);
        Write(dir + "/page.qvd", "pages");
        ASSERT_EQ(d.AddFileRefs(item, 0, List({".\\page.qvd"}), 0), 1);
        ASSERT_TRUE(d.Save());
    }

    testkit::LibraryPlaces LibraryStore() const override {
        testkit::LibraryPlaces places = MaterialCatalogTest::LibraryStore();
        places.documentCatalog = documentCatalog;
        places.documentFolder = Win(documents);
        return places;
    }

    std::string documents, documentCatalog;
};

} // namespace documenttest

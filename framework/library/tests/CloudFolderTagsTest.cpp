// The folder tags of a downloaded catalog made to exist in the local stores, on both sides; the stores are
// read back with Python's sqlite3.
#include <gtest/gtest.h>

#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/jobs/CloudFolderTags.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tests/FolderTagTestKit.h"

namespace {

using namespace foldertagtest;

// A test that calls neither Store helper runs without a stored tree, and Stored then gives
// "(none)". The second test relies on this to make the creation of any path fail.
class CloudFolderTagsTest : public FolderTagManagersTest {
protected:
    void StoreDefaultMaterialTree() {
        ZTFolderTagTrees defaults;
        BuildDefaultMaterialFolderTagTrees(defaults);
        materials->SetFolderTagTrees(defaults);
        SyncMaterialFolderTagTrees(materials, false, true);
    }
    void StoreDefaultDocumentTree() {
        ZTFolderTagTrees defaults;
        BuildDefaultDocumentFolderTagTrees(defaults);
        documents->SetFolderTagTrees(defaults);
        SyncDocumentFolderTagTrees(documents, false, true);
    }
    // The list is allocated even for no tags, so WithTags({}) gives an empty list and not a null
    // one. The null case needs a plain SCatalogInfo.
    static SCatalogInfo WithTags(const std::vector<std::string>& tags) {
        SCatalogInfo info;
        info.folderTags = std::make_shared<ZTStringList>();
        for (const auto& tag : tags) info.folderTags->push_back(std::make_shared<ZTString>(U16(tag)));
        return info;
    }
    // A missing list and an empty one both read as an empty vector, so a test that must tell them
    // apart checks folderTags itself. A null entry shows up as "(null)" instead of crashing the
    // test.
    static std::vector<std::string> Tags(const SCatalogInfo& info) {
        std::vector<std::string> out;
        if (info.folderTags)
            for (const auto& tag : *info.folderTags) out.push_back(tag ? U8(*tag) : "(null)");
        return out;
    }
};

TEST_F(CloudFolderTagsTest, MaterialEntriesAreMadeBelowTheRoot) {
    StoreDefaultMaterialTree();
    const std::string root = Module(0x180018), color = Module(0x18001B);
    const std::string before = Stored(materialStore);
    // The two flags are independent: "changed" is the return value and speaks of the catalog's
    // list, "storeChanged" of the local store. The root's name alone is rewritten to "" without
    // making a tag, while "Mine:Deeper" is made without touching the list. The rows share one
    // store, so their order counts: after the third row only "Other" is left for the fourth to
    // make.
    const struct {
        std::vector<std::string> tags;
        bool changed, storeChanged;
        std::vector<std::string> after;
    } cases[] = {
        {{color}, false, false, {color}},
        {{root}, true, false, {""}},
        {{"", "Mine:Deeper", color}, false, true, {"", "Mine:Deeper", color}},
        {{"Mine:Deeper", root, "Other"}, true, true, {"Mine:Deeper", "", "Other"}},
        {{}, false, false, {}},
    };
    for (const auto& c : cases) {
        SCatalogInfo info = WithTags(c.tags);
        // Starts as the opposite of the expected value, so a call that forgets to write the flag
        // fails in either direction.
        bool storeChanged = !c.storeChanged;
        EXPECT_EQ(ReconcileMaterialFolderTags(storeChanged, materials, info), c.changed) << c.tags.size();
        EXPECT_EQ(storeChanged, c.storeChanged) << c.tags.size();
        EXPECT_EQ(Tags(info), c.after);
    }
    EXPECT_TRUE(materials->FindFolderTagItemByPath(ZTString("Mine:Deeper")));
    EXPECT_TRUE(materials->FindFolderTagItemByPath(ZTString("Other")));
    const std::string stored = Stored(materialStore);
    EXPECT_NE(stored, before);
    // The stored text puts children in brackets behind their parent, so this also shows that the
    // missing parent "Mine" was made on the way to "Deeper".
    EXPECT_NE(stored.find("Mine[Deeper]"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Other"), std::string::npos) << stored;

    SCatalogInfo none;
    bool storeChanged = true;
    EXPECT_FALSE(ReconcileMaterialFolderTags(storeChanged, materials, none));
    EXPECT_FALSE(storeChanged);
    EXPECT_FALSE(none.folderTags);
}

TEST_F(CloudFolderTagsTest, AnEntryThatCannotBeMadeIsDroppedAndOnlyTheMaterialSideFallsBack) {
    // Without a store no path can be made.
    SCatalogInfo material = WithTags({"Lost:Path"});
    bool storeChanged = true;
    EXPECT_TRUE(ReconcileMaterialFolderTags(storeChanged, materials, material));
    EXPECT_FALSE(storeChanged);
    // The fallback stands in for a list that lost its entries; a list that was empty from the
    // start stays empty, as the test above shows.
    EXPECT_EQ(Tags(material), std::vector<std::string>{Module(0x180085)});
    EXPECT_EQ(Stored(materialStore), "(none)");

    // Dropping "Lost" moves "Also:Lost" to index 0. A loop that stepped on after the removal would
    // skip it and leave it in the list. The result also holds one fallback, not one for each
    // dropped entry.
    SCatalogInfo two = WithTags({"Lost", "Also:Lost"});
    EXPECT_TRUE(ReconcileMaterialFolderTags(storeChanged, materials, two));
    EXPECT_EQ(Tags(two), std::vector<std::string>{Module(0x180085)}) << "the next entry moves into the place";

    SCatalogInfo document = WithTags({"Lost:Path"});
    storeChanged = true;
    EXPECT_TRUE(ReconcileDocumentFolderTags(storeChanged, documents, document));
    EXPECT_FALSE(storeChanged);
    EXPECT_TRUE(Tags(document).empty());
}

TEST_F(CloudFolderTagsTest, DocumentEntriesAreMadeBelowTheRoot) {
    StoreDefaultDocumentTree();
    const std::string root = Module(0x130001);
    // One call does both things here: the root's name becomes "", which makes the return value
    // true, and "Comics:2024" is made, which sets storeChanged. The entry that is "" already
    // stays.
    SCatalogInfo info = WithTags({"Comics:2024", root, ""});
    bool storeChanged = false;
    EXPECT_TRUE(ReconcileDocumentFolderTags(storeChanged, documents, info));
    EXPECT_TRUE(storeChanged);
    EXPECT_EQ(Tags(info), (std::vector<std::string>{"Comics:2024", "", ""}));
    EXPECT_TRUE(documents->FindFolderTagByPath(ZTString("Comics:2024")));
    EXPECT_EQ(Stored(documentStore), root + "*[" + Module(0x130003) + "*,Comics[2024]]");

    SCatalogInfo again = WithTags({"Comics:2024"});
    // storeChanged still holds true from the first call, so the next check also proves that the
    // flag is cleared.
    EXPECT_FALSE(ReconcileDocumentFolderTags(storeChanged, documents, again));
    EXPECT_FALSE(storeChanged) << "nothing new to make";
}

} // namespace

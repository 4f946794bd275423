// The document set controller over a catalog the manager's registration wrote: streaming and id-list
// searches on the real job thread, checked against the sqlite3 tool, and the suspension by a catalog write,
// also of another process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "framework/library/lists/ZTDocumentSetController.h"
#include "framework/library/tests/DocumentSetTestKit.h"
#include "framework/library/tests/MaterialSetTestKit.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace documenttest;
using C = ZTDocumentSetController;

// Plain copy of one delivered block, which tests can read after the delivery has ended. Entries at
// the same place in indexes and serials belong to the same item.
struct SBlock {
    std::vector<int32_t> indexes;
    std::vector<int32_t> serials;
    int32_t finished = 0;
    int32_t position = 0, remaining = 0, total = 0;
};

// Stands in for the list view: it overrides the controller's notifications and only records them.
// The counters run on over all searches of one controller, so a test that searches twice compares
// with an earlier value or with the total.
class RecordingDocumentSetController : public ZTDocumentSetController {
public:
    // CompleteCreation takes the shared pointer, so the object must already be owned by one when
    // it runs. The model is attached last, to a completed controller.
    static std::shared_ptr<RecordingDocumentSetController> Create(const std::shared_ptr<ZTDocumentSetModel>& model) {
        auto controller = std::make_shared<RecordingDocumentSetController>();
        ZTController::CompleteCreation(controller);
        controller->SetModel(model);
        return controller;
    }
    void OnSearchStarted() override { ++started; }
    void OnResultCountKnown(int32_t count) override { counts.push_back(count); }
    void OnResultsAdded(const SSearchResultDocumentBlock& block) override {
        SBlock b;
        // A block can come without an item list. It is recorded all the same, because an empty
        // final block still has to count as an end.
        if (block.items)
            for (const auto& item : *block.items) {
                b.indexes.push_back(item->index);
                b.serials.push_back(item->document->GetSerialNumber());
            }
        b.finished = block.finished;
        b.position = block.position;
        b.remaining = block.remaining;
        b.total = block.total;
        blocks.push_back(b);
        if (block.finished) ++finishedBlocks;
    }
    // Keeps the delivered lists by sharing them. The separate count is needed because a second
    // report would simply replace the first one's pointers.
    void OnTagsCounted(const std::shared_ptr<SearchResultDocumentTagItems>& t,
                       const std::shared_ptr<SearchResultDocumentSystemTagItems>& s) override {
        tags = t;
        systemTags = s;
        ++tagCounts;
    }
    // Every index delivered, sorted.
    std::vector<int32_t> Indexes() const {
        std::vector<int32_t> out;
        // Duplicates are kept on purpose: a row delivered twice appears twice here and breaks the
        // comparison with the expected positions.
        for (const auto& b : blocks) out.insert(out.end(), b.indexes.begin(), b.indexes.end());
        std::sort(out.begin(), out.end());
        return out;
    }

    int32_t started = 0;
    std::vector<int32_t> counts;
    std::vector<SBlock> blocks;
    // Goes on counting when a test clears blocks, so it still tells how many searches have ended
    // since the controller was made.
    int32_t finishedBlocks = 0;
    std::shared_ptr<SearchResultDocumentTagItems> tags;
    std::shared_ptr<SearchResultDocumentSystemTagItems> systemTags;
    int32_t tagCounts = 0;
};

// Fixture for one model and one controller over the catalog of the base class. A test registers
// documents, calls Make, starts a search with Restart and then pumps the window's messages until
// the jobs have ended.
class DocumentSetControllerTest : public DocumentCatalogTest {
protected:
    // Lets go of the controller before the model it works on; the tests that loop over cases keep
    // the same order.
    void ReleaseControllers() override {
        controller.reset();
        model.reset();
    }
    // Replaces both objects. The new ones are created while the old controller is still held, so
    // loops reset controller and model before they call this again.
    void Make(const ZTDocumentSetAttribute& conditions = ZTDocumentSetAttribute()) {
        model = ZTDocumentSetModel::Create(manager, conditions);
        controller = RecordingDocumentSetController::Create(model);
    }
    // For searches that end in a final block. After an earlier search finishedBlocks is already
    // above zero, and then only the job count and the pending restart make this wait.
    void PumpUntilFinished(const char* what) {
        window->PumpUntil(
            [&] {
                return controller->finishedBlocks > 0 && controller->GetRunningJobCount() == 0 &&
                       !controller->IsRestartPending();
            },
            what);
    }
    // For work that sends no final block to wait for, such as the id-list search and the tag jobs.
    // It would never return while a restart is held back for a write end.
    void PumpUntilIdle(const char* what) {
        window->PumpUntil([&] { return controller->GetRunningJobCount() == 0 && !controller->IsRestartPending(); },
                          what);
    }
    // The names of the model's results, sorted.
    std::string ResultNames() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < model->GetResultCount(); ++i) {
            ZTString name;
            model->GetResult(i)->GetName(name);
            names.push_back(U8(name));
        }
        // Sorted by bytes and ended with a newline each, which is how the sqlite3 tool prints one
        // column in its default order, so the two texts can be compared directly.
        std::sort(names.begin(), names.end());
        std::string out;
        for (const auto& n : names) out += n + "\n";
        return out;
    }

    std::shared_ptr<ZTDocumentSetModel> model;
    std::shared_ptr<RecordingDocumentSetController> controller;
};

TEST_F(DocumentSetControllerTest, AStreamingSearchDeliversEveryCatalogRowOnceAndFinishesOnce) {
    AddDocuments(5);
    Make();
    // The list flag alone selects the streaming search, which delivers the documents themselves in
    // blocks.
    controller->Restart(C::kSearchFlagList);
    PumpUntilFinished("the streaming search");
    EXPECT_EQ(controller->started, 1);
    EXPECT_EQ(controller->finishedBlocks, 1);
    ASSERT_FALSE(controller->blocks.empty());
    EXPECT_TRUE(controller->blocks.back().finished) << "nothing follows the final block";
    EXPECT_EQ(controller->Indexes(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // With at most three per block, five documents need at least two blocks, so the test also
    // covers a block that is not the final one.
    for (const auto& b : controller->blocks) EXPECT_LE(b.indexes.size(), 3u) << "batches of three at most";
    EXPECT_EQ(controller->blocks.back().total, 5);
    EXPECT_EQ(ResultNames(), Sql("SELECT DocumentName FROM DocumentModifier ORDER BY DocumentName;"));
    EXPECT_EQ(controller->GetOpenCount(), 0) << "the read-only open is given back";
}

// Zero, four and eight documents divide evenly by four, so no odd row is left over to carry the
// end mark. Exactly one finished block must come even then, and also when a condition matches
// nothing.
TEST_F(DocumentSetControllerTest, ChunksOfFourAndNoMatchEndInOneFinalBlock) {
    struct SCase {
        int documents;  // in the catalog, added to those of the cases before
        const char* uuid;  // a condition; empty for none
        size_t results;
    };
    const SCase cases[] = {{0, "", 0}, {4, "", 4}, {8, "", 8}, {8, "none", 0}};
    int registered = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.documents) + " documents, uuid '" + c.uuid + "'");
        // The catalog is kept between the cases and only topped up: c0 to c3 for the second, c4 to
        // c7 for the third, none for the last.
        for (; registered < c.documents; ++registered) AddDocument("c" + std::to_string(registered));
        ZTDocumentSetAttribute conditions;
        const ZTString uuid = U16(c.uuid);
        // Without a uuid the condition is left unset. Setting an empty one would be a condition of
        // its own, not the lack of one.
        if (*c.uuid) conditions.SetCatalogUuid(&uuid);
        Make(conditions);
        controller->Restart(C::kSearchFlagList);
        PumpUntilFinished("the search");
        EXPECT_EQ(controller->finishedBlocks, 1);
        EXPECT_TRUE(controller->blocks.back().finished);
        EXPECT_EQ(size_t(model->GetResultCount()), c.results);
        EXPECT_EQ(controller->Indexes().size(), c.results);
        if (c.results == 0) {
            EXPECT_EQ(controller->blocks.size(), 1u) << "one empty final block";
        }
        controller.reset();
        model.reset();
    }
}

TEST_F(DocumentSetControllerTest, TheIdListSearchLoadsOnlyThePositionsAskedFor) {
    AddDocuments(6);
    Make();
    // With the id-list flag added, the search reports only the count and fills the find map with
    // record ids; documents are loaded later, by position.
    controller->Restart(C::kSearchFlagList | C::kSearchFlagIdList);
    PumpUntilIdle("the id-list search");
    ASSERT_EQ(controller->counts, std::vector<int32_t>{6});
    const std::string ids = Sql("SELECT _ZT_ID FROM DocumentModifier ORDER BY _ZT_ID;");
    std::string mapIds;
    // Not sorted here, so the comparison also proves that the map stands in record id order.
    for (const auto& entry : *controller->GetFindMap()) mapIds += std::to_string(entry->recordId) + "\n";
    EXPECT_EQ(mapIds, ids);
    EXPECT_TRUE(controller->blocks.empty()) << "nothing is loaded before it is asked for";

    // Six entries take the positions 0 to 5, so 99 lies outside the map.
    controller->RequestItems({1, 3, 99});
    PumpUntilIdle("the first item request");
    EXPECT_EQ(controller->Indexes(), (std::vector<int32_t>{1, 3})) << "a position outside the map is ignored";
    EXPECT_EQ(model->GetResultCount(), 2);
    const auto& map = *controller->GetFindMap();
    // Ties each delivered position to its map entry: once loaded, the entry carries the serial
    // number of the document delivered for it.
    for (const auto& b : controller->blocks)
        for (size_t i = 0; i < b.indexes.size(); ++i)
            EXPECT_EQ(map[size_t(b.indexes[i])]->serial, b.serials[i]) << "the map entry names the loaded document";
    // A serial of -1 marks an entry whose document has not been loaded.
    EXPECT_EQ(map[0]->serial, -1);
    EXPECT_EQ(map[4]->serial, -1);
}

TEST_F(DocumentSetControllerTest, APositionDroppedBeforeTheItemJobRunsIsSkipped) {
    AddDocuments(6);
    Make();
    controller->Restart(C::kSearchFlagList | C::kSearchFlagIdList);
    PumpUntilIdle("the id-list search");
    ASSERT_EQ(controller->counts, std::vector<int32_t>{6});
    {
        // The item job waits at its first row for the catalog's lock until the position has been dropped.
        // The catalog is open already, so that the request's own open only counts up under that lock.
        ASSERT_EQ(manager->OpenReadOnly(), 1);
        ZTAutoCriticalSection hold(manager->GetConnections().GetLock());
        controller->RequestItems({1, 3, 4});
        // Must come while the lock is still held: once the job has read position 4, dropping it
        // would be too late to keep the row out.
        controller->SkipItems({4});
    }
    // Balances the read-only open taken above. It follows the inner block, so the lock is already
    // released here.
    manager->CloseReadOnly();
    PumpUntilIdle("the item request");
    EXPECT_EQ(controller->Indexes(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ((*controller->GetFindMap())[4]->serial, -1);
}

// Item jobs must find their rows by entry, not by the position asked for. Of the entries 0 to 5
// the first two are deleted, so the old 3, 4 and 5 move to 1, 2 and 3 while the request is under
// way.
TEST_F(DocumentSetControllerTest, RowsLoadedAcrossADeletionLandAtTheirEntriesAndADeletedOneStaysOut) {
    AddDocuments(6);
    Make();
    controller->Restart(C::kSearchFlagList | C::kSearchFlagIdList);
    PumpUntilIdle("the id-list search");
    controller->RequestItems({0, 1, 5});
    PumpUntilIdle("the first rows");
    ASSERT_EQ(model->GetResultCount(), 3);
    // A reference to the live map, so that the checks after the deletion see the shifted entries.
    const auto& map = *controller->GetFindMap();
    const int32_t first = map[0]->serial, second = map[1]->serial;
    // Copies of the entry pointers rather than their positions, because the same entries are
    // looked for at other places later.
    const auto fourth = map[3], fifth = map[4];

    // Drops the blocks of the first request, so that Indexes shows only what the second one
    // delivers.
    controller->blocks.clear();
    {
        // The item job waits at its first row while both loaded entries are deleted: the rows asked for at
        // 3 and 4 now sit at 1 and 2, and the one asked for at 1 is gone.
        ASSERT_EQ(manager->OpenReadOnly(), 1);
        ZTAutoCriticalSection hold(manager->GetConnections().GetLock());
        controller->RequestItems({1, 3, 4});
        // Removes the documents from the results and their entries from the map, which shrinks
        // from six to four.
        model->RemoveResults({first, second}, 1);
        ASSERT_EQ(map.size(), 4u);
    }
    manager->CloseReadOnly();
    PumpUntilIdle("the rows across the deletion");
    EXPECT_EQ(controller->Indexes(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(map[1], fourth);
    EXPECT_EQ(map[2], fifth);
    // Three were loaded, two of them deleted and two new ones added, which gives three again. A
    // revived row would make it four.
    EXPECT_EQ(model->GetResultCount(), 3) << "the deleted row is not added again";
    EXPECT_GE(model->FindResultBySerial(fourth->serial), 0);
    EXPECT_GE(model->FindResultBySerial(fifth->serial), 0);
}

TEST_F(DocumentSetControllerTest, ATagJobCancelledByANewSearchDeliversNothing) {
    AddDocument("a", {"blue"}, {});
    Make();
    {
        materialset::JobThreadBlocker blocker;
        controller->Restart(C::kSearchFlagTags);
        controller->Restart(C::kSearchFlagTags);
        EXPECT_EQ(controller->IsRestartPending(), 1) << "the second search waits for the first one's end";
    }
    PumpUntilIdle("both searches");
    // Both searches ask for the same tags, so the content could not show which of them reported;
    // only the count can.
    EXPECT_EQ(controller->tagCounts, 1) << "only the search that was not cancelled reports its tags";
    ASSERT_TRUE(controller->tags);
    ASSERT_EQ(controller->tags->size(), 1u);
    EXPECT_EQ(U8((*controller->tags)[0]->tag->GetName()), "blue");
}

TEST_F(DocumentSetControllerTest, LoadingPositionsNowAddsThemOnTheCallingThread) {
    AddDocuments(4);
    Make();
    controller->Restart(C::kSearchFlagList | C::kSearchFlagIdList);
    PumpUntilIdle("the id-list search");
    ASSERT_EQ(controller->counts, std::vector<int32_t>{4});
    // No pumping follows: the documents must be in the model when the call returns. Position 50
    // lies outside the four entries and is ignored.
    EXPECT_EQ(controller->LoadItemsNow({2, 0, 50}, nullptr), 1);
    ASSERT_EQ(controller->blocks.size(), 1u) << "one delivery, no job";
    // Read from the block itself instead of through Indexes, which sorts, because the delivery
    // keeps the order asked for.
    EXPECT_EQ(controller->blocks[0].indexes, (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(controller->blocks[0].finished, 1) << "the id list leaves nothing remaining";
    EXPECT_EQ(model->GetResultCount(), 2);
    EXPECT_EQ(controller->GetOpenCount(), 0);
    EXPECT_EQ(controller->LoadItemsNow({}, nullptr), 0) << "nothing asked";
}

// In SQL a bare quote would end the string literal, and in a LIKE pattern % stands for any run of
// characters and _ for any single one. Unescaped, either wildcard would find all five documents
// instead of one.
TEST_F(DocumentSetControllerTest, QuotesAndLikeWildcardsInSearchWordsMatchOnlyThemselves) {
    // Each name is also given as the document's tag, so the same character is present in both
    // places.
    for (const char* name : {"a'b", "a%b", "a_b", "axb", "ab"}) AddDocument(name, {name});
    struct SCase {
        const char* word;
        const char* names;
    };
    const SCase cases[] = {{"a'b", "a'b\n"}, {"%", "a%b\n"}, {"_", "a_b\n"}, {"x", "axb\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ZTDocumentSetAttribute conditions;
        conditions.AddFreeWords(U16(c.word), false);
        Make(conditions);
        controller->Restart(C::kSearchFlagList);
        PumpUntilFinished("the word search");
        EXPECT_EQ(ResultNames(), c.names);
        controller.reset();
        model.reset();
    }
}

// Runs the same conditions through the streaming and the id-list search and compares both with SQL
// written independently of the controller. Each case becomes one line such as "0:a,b", so a
// failure shows which condition went wrong.
TEST_F(DocumentSetControllerTest, TagAndFolderTagConditionsFindWhatTheCatalogHoldsInBothModesButUnreadableEntries) {
    LeaveLibraryNotWhole("an entry is made unreadable by hand");
    AddDocument("a", {"blue", "red"}, {"Favorite"}, {"Comics:A"});
    AddDocument("b", {"blue"}, {"Work"}, {"Comics"});
    AddDocument("c", {"red"}, {"Favorite", "Work"}, {"Other"});
    AddDocument("d", {}, {});
    // The lower-case "comics:B" checks that a tree ignores letter case. "ComicsX" in the next line
    // only shares the first letters and must not count as lying below "Comics".
    AddDocument("e", {"blue"}, {"Work"}, {"comics:B"});
    AddDocument("f", {"red"}, {}, {"ComicsX"});
    // Registered, then its package gone: its row matches, but it never reaches the list.
    const std::vector<std::string> unreadable = {"e"};
    // Must follow the registration: the row has to stay in the catalog while the package behind it
    // is missing.
    for (const auto& name : unreadable) fs::remove_all(documents + "/" + name);
    struct SCase {
        // A document must carry all tags and all system tags listed, so blue with red finds only
        // "a". The groups are joined by AND as well: "Work" with the folder "Other" finds only
        // "c".
        std::vector<const char*> tags;
        std::vector<const char*> systemTags;
        // Any of these folder tags, or (trees) any of these with the tags below them, letter case ignored.
        std::vector<const char*> folders;
        std::vector<const char*> trees;
    };
    const SCase cases[] = {{{"blue"}, {}, {}, {}},           {{}, {"Favorite"}, {}, {}},
                           {{"red"}, {"Work"}, {}, {}},      {{"blue", "red"}, {}, {}, {}},
                           {{"none"}, {}, {}, {}},           {{}, {}, {"Comics:A"}, {}},
                           {{}, {}, {"Comics", "Other"}, {}}, {{}, {}, {}, {"Comics"}},
                           {{"blue"}, {}, {}, {"comics"}},   {{}, {"Work"}, {"Other"}, {}},
                           {{}, {}, {}, {"Comics:A", "Other"}}};
    // The oracle: the names of the documents matching each case, readable ones only, one query per case.
    const auto having = [](const char* map, const char* table, const std::string& condition) {
        return std::string(" AND _ZT_ID IN (SELECT m.ElementId FROM ") + map + " m JOIN " + table +
               " t ON t._ZT_ID = m.TagId WHERE " + condition + ")";
    };
    const auto titled = [](const char* title) { return std::string("t.Title = '") + title + "'"; };
    // Joins the conditions with OR. An empty list would give an empty condition and broken SQL,
    // which is why the callers test for that first.
    const auto anyOf = [](const std::vector<const char*>& titles, auto each) {
        std::string condition;
        for (const char* t : titles) condition += (condition.empty() ? "" : " OR ") + each(t);
        return condition;
    };
    // A condition that is always true, so that everything after it can be appended with a leading
    // AND.
    std::string readable = "1";
    for (const auto& name : unreadable) readable += " AND DocumentName <> '" + name + "'";
    std::string script;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string where = readable;
        for (const char* t : cases[i].tags) where += having("TableTagElementMap", "Tag", titled(t));
        for (const char* t : cases[i].systemTags) where += having("TableSystemTagElementMap", "SystemTag", titled(t));
        if (!cases[i].folders.empty())
            where += having("TableFolderTagElementMap", "FolderTag", anyOf(cases[i].folders, titled));
        // The tree itself or whatever starts with its title and a colon. The colon keeps "ComicsX"
        // out of the tree "Comics".
        if (!cases[i].trees.empty())
            where += having("TableFolderTagElementMap", "FolderTag", anyOf(cases[i].trees, [](const char* t) {
                                return std::string("lower(t.Title) = lower('") + t + "') OR lower(t.Title) LIKE lower('" +
                                       t + ":%')";
                            }));
        // For no rows group_concat gives NULL, which would swallow the case number as well; ifnull
        // keeps a line like "4:". The inner query puts the names in order before they are joined.
        script += "SELECT '" + std::to_string(i) + ":' || ifnull(group_concat(DocumentName, ','), '') FROM (SELECT DocumentName FROM "
                  "DocumentModifier WHERE " + where + " ORDER BY DocumentName);\n";
    }
    const std::string expected = Sql(script);
    for (const bool idList : {false, true}) {
        std::string seen;
        for (size_t i = 0; i < std::size(cases); ++i) {
            ZTDocumentSetAttribute conditions;
            for (const char* t : cases[i].tags) {
                ZTTagCloudItem tag;
                tag.SetName(U16(t));
                conditions.AddTag(tag);
            }
            for (const char* t : cases[i].systemTags) {
                ZTSystemTagCloudItem tag;
                tag.SetName(U16(t));
                conditions.AddSystemTag(tag);
            }
            ZTFolderTagItemList folders;
            for (const char* t : cases[i].folders) {
                folders.push_back(std::make_shared<ZTFolderTagCloudItem>());
                // Only the title is set, since the queries above match folder tags by title as
                // well.
                folders.back()->SetTitle(U16(t));
            }
            if (!folders.empty()) conditions.AppendFolderTags(folders);
            for (const char* t : cases[i].trees) {
                ZTFolderTagCloudItem tree;
                tree.SetTitle(U16(t));
                conditions.AddFolderTagWithSubTags(tree);
            }
            Make(conditions);
            if (idList) {
                controller->Restart(C::kSearchFlagList | C::kSearchFlagIdList);
                PumpUntilIdle("the id-list search");
                // The id-list search loads nothing by itself, so every position of the map is
                // asked for to make the results comparable with the streaming search.
                std::vector<int32_t> all(controller->GetFindMap()->size());
                for (size_t k = 0; k < all.size(); ++k) all[k] = int32_t(k);
                if (!all.empty()) controller->LoadItemsNow(all, nullptr);
            } else {
                controller->Restart(C::kSearchFlagList);
                PumpUntilFinished("the streaming search");
            }
            std::string names = ResultNames();
            // Brings the names into the form of the SQL line: "a\nb\n" becomes "a,b," and then
            // loses the last comma. An empty result stays empty.
            std::replace(names.begin(), names.end(), '\n', ',');
            if (!names.empty()) names.pop_back();
            seen += std::to_string(i) + ":" + names + "\n";
            controller.reset();
            model.reset();
        }
        EXPECT_EQ(seen, expected) << (idList ? "id-list mode" : "streaming mode");
    }
}

TEST_F(DocumentSetControllerTest, TagsAreMarkedByTheConditionsWithCaseForTagsAndWithoutForSystemTags) {
    AddDocument("a", {"blue", "red"}, {"Favorite"});
    AddDocument("b", {"Blue"}, {"favorite", "Work"});
    ZTDocumentSetAttribute conditions;
    // The condition is a free word and not a tag, yet it marks the tag of that name.
    conditions.AddFreeWords(ZTString(u"red"), false);
    Make(conditions);
    controller->Restart(C::kSearchFlagTags | C::kSearchFlagTagsInConditions | C::kSearchFlagSystemTags |
                        C::kSearchFlagSystemTagsInConditions);
    PumpUntilIdle("the tag job");
    ASSERT_EQ(controller->tagCounts, 1);
    ASSERT_TRUE(controller->tags);
    std::string tags;
    for (const auto& t : *controller->tags) tags += U8(t->tag->GetName()) + "=" + std::to_string(t->state) + ";";
    // Looks for single "name=state;" pieces, so neither the order of the tags nor further ones
    // matter. "Blue" and "Work" sit on "b" alone, which has no tag "red", and are still listed,
    // with state 0.
    EXPECT_EQ(tags.find("red=1;") != std::string::npos, true) << tags;
    EXPECT_EQ(tags.find("Blue=0;") != std::string::npos, true) << tags;
    ASSERT_TRUE(controller->systemTags);
    std::string systemTags;
    for (const auto& t : *controller->systemTags)
        systemTags += U8(t->tag->GetName()) + "=" + std::to_string(t->state) + ";";
    EXPECT_EQ(systemTags.find("Work=0;") != std::string::npos, true) << systemTags;
}

TEST_F(DocumentSetControllerTest, AWriteBeginSuspendsTheSearchAndTheWriteEndRunsItAgain) {
    AddDocuments(3);
    Make();
    controller->Restart(C::kSearchFlagList);
    PumpUntilFinished("the first search");
    ASSERT_EQ(model->GetResultCount(), 3);

    // The begin of another party's write while a search runs: the jobs are cancelled and the open given
    // back; nothing restarts before the write has ended.
    controller->Restart(C::kSearchFlagList);
    // Sending the event by hand plays the part of a writer without any real write. The checks
    // right after it run without pumping, so the controller must have given back its open within
    // Send.
    ZTEvent begin(ZTDocumentManager::BeginWriteEvent.Get());
    manager->GetEventSender().Send(begin);
    EXPECT_EQ(controller->GetOpenCount(), 0);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    // Cancelled jobs remain in the count until their ends have been handled, which takes the
    // pumping below.
    ASSERT_GT(controller->GetRunningJobCount(), 0u) << "the search's jobs were started";
    EXPECT_EQ(controller->IsSuspended(), 1);
    // PumpUntilIdle would not do here, because the restart stays pending until the write end is
    // sent.
    window->PumpUntil([&] { return controller->GetRunningJobCount() == 0; }, "the cancelled jobs' ends");
    EXPECT_EQ(controller->IsRestartPending(), 1) << "held until the write end";
    // The first search has already ended once, so the search after the write shows only as a count
    // above this one.
    const int32_t finishedBefore = controller->finishedBlocks;
    ZTEvent end(ZTDocumentManager::EndWriteEvent.Get());
    manager->GetEventSender().Send(end);
    window->PumpUntil([&] { return controller->finishedBlocks > finishedBefore && controller->GetRunningJobCount() == 0; },
                      "the search after the write");
    // Three and not six: the search that ran again replaced the entries instead of adding to them.
    EXPECT_EQ(model->GetResultCount(), 3);
    EXPECT_EQ(controller->IsSuspended(), 0);
    EXPECT_EQ(controller->IsRestartPending(), 0);
}

TEST_F(DocumentSetControllerTest, ASecondProcessWritingSuspendsTheSearchAndItsLockHeldPastTheWaitKeepsTheEntries) {
    AddDocuments(3);
    Make();
    controller->Restart(C::kSearchFlagList);
    PumpUntilFinished("the first search");
    ASSERT_EQ(model->GetResultCount(), 3);

    // The other process asks for the lock while a search holds its shared side; the write begin it
    // announces suspends the search, which gives the catalog up to it.
    controller->Restart(C::kSearchFlagList);
    ASSERT_EQ(manager->IsReadOnlyOpen(), 1);
    // Asks for the lock while the search still holds the shared side, so it cannot have it before
    // the controller closes the catalog.
    materialset::OtherProcessCatalogLock other("ReadDBProcessLockD");
    ZTEvent begin(ZTDocumentManager::BeginWriteEvent.Get()), end(ZTDocumentManager::EndWriteEvent.Get());
    manager->GetEventSender().Send(begin);
    EXPECT_EQ(controller->IsSuspended(), 1);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    // Only works after the write begin above: that is what made the search give up its shared
    // side.
    ASSERT_TRUE(other.AwaitHeld());
    window->PumpUntil([&] { return controller->GetRunningJobCount() == 0; }, "the cancelled jobs");
    EXPECT_EQ(controller->IsRestartPending(), 1) << "held until the write end";
    // The first search and the cancelled one. Being suspended neither starts another nor removes
    // the entries of the first.
    EXPECT_EQ(controller->started, 2);
    EXPECT_EQ(model->GetResultCount(), 3);

    // A write end while the other process still holds the lock: the open of the search run again times
    // out, so it starts nothing, keeps the entries and waits for the next write end.
    controller->blocks.clear();
    manager->GetEventSender().Send(end);
    EXPECT_EQ(controller->started, 2) << "no search without the catalog";
    EXPECT_EQ(controller->GetRunningJobCount(), 0u);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    EXPECT_EQ(model->GetResultCount(), 3) << "the entries stay";
    EXPECT_TRUE(controller->blocks.empty()) << "no empty result reaches the list";
    EXPECT_EQ(controller->IsRestartPending(), 1);

    // The lock has to be free before the end is announced, or the open would time out again as it
    // did above.
    ASSERT_TRUE(other.Release());
    manager->GetEventSender().Send(end);
    PumpUntilFinished("the search after the write");
    EXPECT_EQ(controller->started, 3);
    // Three searches were started but only two ended, the first and the last.
    EXPECT_EQ(controller->finishedBlocks, 2) << "the cancelled search never ended; the last one ended once";
    EXPECT_EQ(model->GetResultCount(), 3);
    EXPECT_EQ(controller->IsSuspended(), 0);
}

TEST_F(DocumentSetControllerTest, ASearchThatCannotOpenTheCatalogKeepsItsEntriesAndRunsAtTheWriteEnd) {
    AddDocuments(3);
    Make();
    controller->Restart(C::kSearchFlagList);
    PumpUntilFinished("the first search");
    ASSERT_EQ(model->GetResultCount(), 3);

    // Another party's manager on the same catalog holds the writable open: its write begin reaches only its
    // own observers, as another process's would.
    auto other = std::make_shared<ZTDocumentManager>(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                     Win(documents));
    other->Initialize();
    // Starts at -1, which means that the writer thread has not answered yet; the result of the
    // open replaces it.
    std::atomic<int> opened{-1};
    std::atomic<bool> close{false};
    // Opens and closes on one and the same thread, and keeps the catalog open between the two
    // until close is set.
    std::thread writer([&] {
        opened = other->OpenWritable();
        while (!close) std::this_thread::yield();
        if (opened == 1) other->CloseWritable();
    });
    while (opened == -1) std::this_thread::yield();
    ASSERT_EQ(opened, 1);
    // The open's lock wait runs on the fixture's test clock: it times out at once.
    controller->blocks.clear();
    controller->Restart(C::kSearchFlagList);
    EXPECT_EQ(controller->GetRunningJobCount(), 0u) << "no job without the catalog";
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    EXPECT_EQ(model->GetResultCount(), 3) << "the entries stay";
    EXPECT_TRUE(controller->blocks.empty()) << "no empty result reaches the list";
    EXPECT_EQ(controller->IsRestartPending(), 1);

    // The order matters: the writer closes the catalog, its thread ends and its manager goes, and
    // only then is the end announced. Sent any earlier, the end could restart the search against a
    // lock still held.
    close = true;
    writer.join();
    other.reset();
    ZTEvent end(ZTDocumentManager::EndWriteEvent.Get());
    // Sent through the controller's own manager, because the end of the other one would not reach
    // it.
    manager->GetEventSender().Send(end);
    PumpUntilFinished("the search after the write");
    EXPECT_EQ(controller->finishedBlocks, 2) << "the restarted search ended once";
    EXPECT_EQ(model->GetResultCount(), 3);
    EXPECT_EQ(controller->IsSuspended(), 0);
}

// Both cases reach one more finished search than before, by different ways: with the begin on this
// thread the search waits and the write end runs it, with the begin elsewhere it runs at once and
// ends before the write end.
TEST_F(DocumentSetControllerTest, OnlyTheWritingThreadsOwnSearchesWaitForTheWriteEnd) {
    AddDocuments(3);
    Make();
    // The write begin reaches the controller on the writing thread. A search asked for on that thread is
    // kept for the write end; one asked for on another thread opens the catalog as usual (no lock is held
    // here).
    struct Case {
        const char* what;
        bool beginHere;
    } cases[] = {{"begin on this thread", true}, {"begin on another thread", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t finishedBefore = controller->finishedBlocks;
        ZTEvent begin(ZTDocumentManager::BeginWriteEvent.Get()), end(ZTDocumentManager::EndWriteEvent.Get());
        // The helper thread in the other branch is joined at once, so the controller has handled
        // the begin before the search is asked for.
        if (c.beginHere) manager->GetEventSender().Send(begin);
        else std::thread([&] { manager->GetEventSender().Send(begin); }).join();
        controller->Restart(C::kSearchFlagList);
        EXPECT_EQ(controller->IsRestartPending(), c.beginHere ? 1 : 0);
        EXPECT_EQ(controller->GetRunningJobCount() > 0, !c.beginHere);
        if (!c.beginHere) PumpUntilFinished("the search beside the other thread's write");
        // The kept search must not have delivered an end yet; the other one has been pumped to its
        // end in the line above.
        EXPECT_EQ(controller->finishedBlocks, finishedBefore + (c.beginHere ? 0 : 1));
        if (c.beginHere) manager->GetEventSender().Send(end);
        else std::thread([&] { manager->GetEventSender().Send(end); }).join();
        window->PumpUntil(
            [&] { return controller->finishedBlocks == finishedBefore + 1 && controller->GetRunningJobCount() == 0; },
            "the search after the write end");
        EXPECT_EQ(model->GetResultCount(), 3);
        EXPECT_EQ(controller->IsRestartPending(), 0);
        EXPECT_EQ(controller->IsSuspended(), 0);
    }
}

TEST_F(DocumentSetControllerTest, SearchesRunWhileANormalJobHoldsTheJobThread) {
    AddDocument("a", {"blue"}, {});
    AddDocuments(5);
    Make();
    // Occupies the job thread with a normal job from here to the end of the test, so each search
    // below has to get past it.
    materialset::JobThreadBlocker transfer;
    // The pumps run on the fixture's test clock: a search queued behind the blocker ends only when that
    // lets go by itself, and the last check fails.
    constexpr uint64_t kLimitMs = 60000;
    // List and tags are asked for together but reported through different notifications, so the
    // wait below needs both.
    controller->Restart(C::kSearchFlagList | C::kSearchFlagTags);
    window->PumpUntil(
        [&] { return controller->finishedBlocks == 1 && controller->tagCounts == 1 && controller->GetRunningJobCount() == 0; },
        "the streaming search and its tags", kLimitMs);
    // One document with a tag and five more make six positions.
    EXPECT_EQ(controller->Indexes(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // The wait for the items counts the recorded positions, so those of the streaming search must
    // go first.
    controller->blocks.clear();
    controller->Restart(C::kSearchFlagList | C::kSearchFlagIdList);
    // The id-list search sends no final block; its reported count is the sign that it has run.
    window->PumpUntil([&] { return !controller->counts.empty() && controller->GetRunningJobCount() == 0; },
                      "the id-list search", kLimitMs);
    controller->RequestItems({0, 2, 4});
    window->PumpUntil([&] { return controller->Indexes().size() == 3 && controller->GetRunningJobCount() == 0; },
                      "the items", kLimitMs);
    EXPECT_EQ(controller->Indexes(), (std::vector<int32_t>{0, 2, 4}));
    // Checked last, while the blocker is still in place: had it let go earlier, the searches could
    // have run after it rather than beside it.
    EXPECT_TRUE(transfer.IsHolding()) << "nothing waited for the normal job";
}

} // namespace

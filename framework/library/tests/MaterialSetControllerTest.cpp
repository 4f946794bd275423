// The material set controller over a real catalog on disk: streamed and id-query searches on the job
// thread, the batches they arrive in, restarts while jobs run, and catalog writes by others.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "framework/app/ZTEventSender.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/tests/MaterialSetTestKit.h"
#include "framework/library/tests/WriteBeginWatch.h"
#include "testkit/TestClockHold.h"

namespace materialset {

namespace {

// The low five bits together ask for the streamed material search and both tag lists. 0x1 is the
// material search, 0x2 the tag list and 0x4 its marks for the result; 0x18 gives the system tag
// list with its marks.
constexpr uint32_t kStreamAll = 0x1F;
// The 0x100 bit turns the material search of 0x1 into an id query, which counts the rows first and
// loads them when RequestItems asks.
constexpr uint32_t kIdQuery = 0x101;

} // namespace

// Runs the whole path of a streamed search: Restart starts the jobs, the pump delivers their
// blocks to the controller, and the controller adds the entries to the model. The batch sizes are
// exact because the row count is fixed, so a change to the batch limits shows up here.
TEST_F(MaterialSetTest, AStreamedSearchOfTenRowsArrivesInBatchesOfThreeAndOneAndEndsOnce) {
    AddMaterials(10);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 7, 0x1);
    EXPECT_EQ(controller->started, std::vector<int32_t>{7});
    EXPECT_EQ(manager->IsReadOnlyOpen(), 1) << "the search holds the catalog open";
    PumpUntilIdle("the search");
    // Three streaming jobs read 4, 4 and 2 rows; five load jobs hand 3 + 1, 3 + 1 and 2 items.
    EXPECT_EQ(controller->Sizes(), "1,1,2,3,3*");
    EXPECT_EQ(controller->lastBlocks, 1);
    // Blocks come from several load jobs, so the indexes are gathered and sorted before comparing.
    // Equality with 0 to 9 then proves that no row was lost and none was delivered twice.
    std::vector<int32_t> indexes;
    for (const auto& b : controller->blocks) indexes.insert(indexes.end(), b.indexes.begin(), b.indexes.end());
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The isNew list runs parallel to the indexes, with 1 for an entry that the model did not hold
    // before.
    for (const auto& b : controller->blocks) EXPECT_EQ(b.isNew, std::vector<int32_t>(b.indexes.size(), 1));
    EXPECT_EQ(controller->blocks.back().total, 10);
    EXPECT_EQ(controller->blocks.back().remaining, 0);
    EXPECT_EQ(model->GetEntryCount(), 10);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0) << "the last job gave the open back";
    EXPECT_EQ(controller->GetOpenCount(), 0);
    EXPECT_EQ(Events(), "");

    // The same search again finds the same entries: nothing is new, nothing goes stale.
    controller->blocks.clear();
    controller->Restart(nullptr, 0, 0x1);
    PumpUntilIdle("the second search");
    for (const auto& b : controller->blocks) EXPECT_EQ(b.isNew, std::vector<int32_t>(b.indexes.size(), 0));
    EXPECT_EQ(model->GetEntryCount(), 10);
    EXPECT_EQ(Events(), "");
}

// A search without hits has to deliver a last block all the same, because that block is how the
// owner learns that the search has ended. It is also the point at which entries left from the
// earlier search are dropped from the model.
TEST_F(MaterialSetTest, ASearchThatFindsNothingDeliversOneEmptyLastBlockAndDropsTheStaleEntries) {
    AddMaterials(2);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 0, 0x1);
    PumpUntilIdle("the first search");
    ASSERT_EQ(model->GetEntryCount(), 2);
    // The serial numbers are read now because the entries are gone from the model once the empty
    // search has run.
    const int32_t first = model->GetEntry(0)->GetSerialNumber(), second = model->GetEntry(1)->GetSerialNumber();
    // The returned text is dropped on purpose: the call empties the record, so that the count of
    // one below covers the empty searches alone.
    Events();

    // The conditions are changed in place on the model, and the next Restart searches with them.
    // No material carries this uuid.
    const ZTString none("none");
    model->GetConditions()->SetCatalogUuid(&none);
    // The streamed search and the id query find their rows in different ways but must end alike.
    // The first pass removes the two stale entries, the second finds the model already empty and
    // so records no removal.
    for (uint32_t flags : {0x1u, kIdQuery}) {
        controller->blocks.clear();
        controller->Restart(nullptr, 0, flags);
        PumpUntilIdle("the empty search");
        ASSERT_EQ(controller->blocks.size(), 1u) << flags;
        EXPECT_TRUE(controller->blocks[0].indexes.empty());
        EXPECT_EQ(controller->blocks[0].isLast, 1);
        EXPECT_EQ(model->GetEntryCount(), 0);
    }
    ASSERT_EQ(records.size(), 1u) << "only the first empty search had stale entries";
    // Stale entries leave as a release, with deleted 0: the materials are still in the catalog and
    // merely no longer match.
    EXPECT_EQ(Removal(records[0].second),
              "[" + std::to_string(first) + " " + std::to_string(second) + "] empty 1 deleted 0");
}

// An id query fills the find map with one entry for each row found, and a position in that map is
// what RequestItems and SkipItems take.
TEST_F(MaterialSetTest, AnIdQueryCountsFirstAndLoadsTheRequestedRowsInBatches) {
    AddMaterials(10);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 1, kIdQuery);
    PumpUntilIdle("the id query");
    EXPECT_EQ(controller->counts, std::vector<int32_t>{10});
    EXPECT_TRUE(controller->blocks.empty()) << "rows load only on request";
    ASSERT_EQ(controller->GetFindMap()->size(), 10u);
    // A materialId of -1 marks a position whose row has not been loaded yet.
    for (const auto& entry : *controller->GetFindMap()) EXPECT_EQ(entry->materialId, -1);

    // A request takes its positions off the skip list; a skip that comes while the job waits holds.
    controller->SkipItems({9});
    {
        // The job waits at its first row for the catalog's lock. The catalog is open already, so that the
        // request's own open only counts up under that lock.
        ASSERT_EQ(manager->OpenReadOnly(), 1);
        // Holding the lock makes the order certain: the request is made and position 6 is skipped
        // before the job can read its first row. Without it the job might load row 6 before the
        // skip arrives.
        ZTAutoCriticalSection hold(manager->GetConnections().GetLock());
        // The map has positions 0 to 9, so 40 and -1 fall outside it and must be ignored. Of 9, 8,
        // 7, 6 and 5 the later skip takes 6 out, which leaves four rows.
        controller->RequestItems({9, 8, 7, 6, 5, 40, -1});
        EXPECT_EQ(controller->GetSkipList(), std::vector<int32_t>{});
        controller->SkipItems({6});
    }
    // Gives back the open taken by the test itself, after the lock is free; the check for 0
    // further down depends on it.
    manager->CloseReadOnly();
    PumpUntilIdle("the find loading");
    // Four rows load (the skipped one and the positions outside the map do not): 3 + 1.
    EXPECT_EQ(controller->Sizes(), "1,3*");
    ASSERT_TRUE(controller->BlockOfSize(3) && controller->BlockOfSize(1));
    EXPECT_EQ(controller->BlockOfSize(3)->indexes, (std::vector<int32_t>{9, 8, 7}));
    EXPECT_EQ(controller->BlockOfSize(1)->indexes, (std::vector<int32_t>{5}));
    EXPECT_EQ(model->GetEntryCount(), 4);
    for (int32_t position : {9, 8, 7, 5}) {
        // A loaded position gets its material id written into the find map, and that id leads to
        // the entry in the model.
        const int32_t id = (*controller->GetFindMap())[size_t(position)]->materialId;
        EXPECT_GE(model->IndexOf(id), 0) << position;
    }
    // A skipped position stays unloaded and stays on the skip list until a later request takes it
    // off.
    EXPECT_EQ((*controller->GetFindMap())[6]->materialId, -1);
    EXPECT_EQ(controller->GetSkipList(), std::vector<int32_t>{6});
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);

    // Every requested position skipped: a job runs and loads nothing.
    controller->blocks.clear();
    // Two calls put each position on the skip list twice. The request takes one copy of each off,
    // and the copies that remain make the job pass over both rows.
    controller->SkipItems({0, 1});
    controller->SkipItems({0, 1});
    controller->RequestItems({0, 1});
    EXPECT_EQ(controller->GetRunningJobCount(), 1u) << "the first equal element only leaves the list";
    PumpUntilIdle("the skipped loading");
    EXPECT_TRUE(controller->blocks.empty());
}

// Restart cannot start a new search beside running jobs. It cancels them and remembers that a
// restart is due, and the end of the last cancelled job starts it. The start argument is not
// remembered, so 6 turns into 0.
TEST_F(MaterialSetTest, ARestartWhileJobsRunStartsOnceWhenTheLastCancelledJobHasEnded) {
    AddMaterials(10);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 5, 0x1);
    // The case needs jobs that are still running; with none, the next Restart would start at once
    // and the pending path would go untested.
    ASSERT_GT(controller->GetRunningJobCount(), 0u);
    controller->Restart(nullptr, 6, 0x1);
    EXPECT_EQ(controller->started, std::vector<int32_t>{5}) << "nothing starts while jobs run";
    EXPECT_EQ(controller->IsRestartPending(), 1);
    PumpUntilIdle("the restarted search");
    EXPECT_EQ(controller->started, (std::vector<int32_t>{5, 0})) << "the restart runs with start argument 0";
    // The cancelled search must not report an end of its own, so the count is one for both
    // searches together.
    EXPECT_EQ(controller->lastBlocks, 1);
    EXPECT_EQ(model->GetEntryCount(), 10);

    // With nothing running the start argument is used at once.
    controller->Restart(nullptr, 6, 0x1);
    EXPECT_EQ(controller->started, (std::vector<int32_t>{5, 0, 6}));
    PumpUntilIdle("the third search");
}

// Follows the hand-over of the catalog to a writer. The write begin cancels the jobs, gives back
// the read-only open and suspends the controller; the write end lifts the suspension and starts
// the interrupted search again from the beginning.
TEST_F(MaterialSetTest, AWriteBeginClosesTheReadOnlyOpenAndTheSearchRestartsOnlyAfterTheWriteEnd) {
    AddMaterials(10);
    MakeModel();
    MakeController();
    // Without running jobs a write begin changes nothing and leads to no restart.
    ZTEvent begin(CatalogWriteBeginEvent.Get()), end(CatalogWriteEndEvent.Get());
    manager->GetEventSender().Send(begin);
    manager->GetEventSender().Send(end);
    EXPECT_EQ(controller->IsRestartPending(), 0);
    EXPECT_TRUE(controller->started.empty());

    controller->Restart(nullptr, 3, 0x1);
    ASSERT_EQ(manager->IsReadOnlyOpen(), 1);
    // The open is given back during this call and not when the cancelled jobs end, since the
    // writer may already be waiting for the catalog.
    manager->GetEventSender().Send(begin);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0) << "another party can take the exclusive side";
    EXPECT_EQ(controller->GetOpenCount(), 0);
    EXPECT_EQ(controller->IsSuspended(), 1);
    // Waits for the job count alone, because the search itself cannot finish before the write end.
    window->PumpUntil([&] { return controller->GetRunningJobCount() == 0; }, "the cancelled jobs");
    EXPECT_EQ(controller->started, std::vector<int32_t>{3}) << "nothing restarts during the write";
    // Opening for writing succeeds here because no read-only open is left on the catalog.
    ASSERT_EQ(manager->OpenWritable(), 1);
    manager->CloseWritable();

    manager->GetEventSender().Send(end);
    EXPECT_EQ(controller->started, (std::vector<int32_t>{3, 0}));
    // Drops whatever the interrupted search delivered, so that the sizes below belong to the
    // restarted one.
    controller->blocks.clear();
    PumpUntilIdle("the search after the write");
    EXPECT_EQ(controller->Sizes(), "1,1,2,3,3*") << "one full search";
    EXPECT_EQ(model->GetEntryCount(), 10);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
}

// Jobs remember the model they were started for. When the controller has moved to another model,
// their results fit neither: the old model is no longer the controller's and the new one has other
// conditions, so both stay empty. The jobs still have to end normally to give back the catalog
// open.
TEST_F(MaterialSetTest, ResultsOfAJobStartedForAnotherModelAreDropped) {
    AddMaterials(4);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 0, 0x1);
    auto other = ZTMaterialSetModel::Create(manager, ZTMaterialSetAttribute());
    controller->SetModel(other);
    window->PumpUntil([&] { return controller->GetRunningJobCount() == 0; }, "the first model's jobs");
    EXPECT_TRUE(controller->blocks.empty());
    EXPECT_EQ(model->GetEntryCount(), 0);
    EXPECT_EQ(other->GetEntryCount(), 0);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
}

// The controller can go away while its jobs are queued or running, so those must neither keep the
// catalog open nor call back into it.
TEST_F(MaterialSetTest, AControllerDestroyedDuringASearchLeavesNoJobAndNoOpenBehind) {
    AddMaterials(10);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 0, 0x1);
    ASSERT_EQ(manager->IsReadOnlyOpen(), 1);
    // The model holds its observers; the owner detaches the controller before dropping it.
    controller->DetachModel();
    controller.reset();
    // Checked without pumping: the open is given back by the destruction itself and does not wait
    // for a job to end.
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    // The job thread's queue empties: a probe job posted now completes.
    bool probed = false;
    // The probe reports through the window's pump like other jobs. The receiver writes to a local
    // variable by reference, so the test has to wait for it before returning.
    ZTJobThread::AddJobDetached([](ZTEvent&) {}, ZTEvent(),
                                ZTJobThread::Receiver([&](ZTEvent&) -> uint32_t {
                                    probed = true;
                                    return 1;
                                }),
                                2);
    window->PumpUntil([&] { return probed; }, "the probe job");
    EXPECT_EQ(model->GetEntryCount(), 0) << "no completion applied anything";
}

} // namespace materialset

namespace materialset {

namespace {

// Gives "name:inResult" pairs in list order, so one comparison covers the order, the names and the
// marks. A missing list and an empty one both give an empty string.
std::string TagItems(const std::shared_ptr<SearchResultMaterialTagItems>& items) {
    std::string out;
    if (items)
        for (const auto& i : *items) out += (out.empty() ? "" : ",") + U8(i->tag->GetName()) + ":" + std::to_string(i->inResult);
    return out;
}

// The same form as TagItems, for the separate item type of the system tags.
std::string SystemTagItems(const std::shared_ptr<SearchResultMaterialSystemTagItems>& items) {
    std::string out;
    if (items)
        for (const auto& i : *items)
            out += (out.empty() ? "" : ",") + U8(i->systemTag->GetName()) + ":" + std::to_string(i->inResult);
    return out;
}

// Returns a shared pointer because IsSystemTagBefore compares pointers to tags, including a null
// one.
std::shared_ptr<ZTSystemTagCloudItem> SystemTag(const char* name) {
    auto tag = std::make_shared<ZTSystemTagCloudItem>();
    tag->SetName(U16(name));
    return tag;
}

} // namespace

// Restarts three times with different flags and conditions. The lists name the tags of the whole
// catalog, and inResult tells whether a tag occurs on a material that the conditions let through.
TEST_F(MaterialSetTest, TheTagListMarksTheTagsOfTheResultOnlyWhenTheConditionsFilter) {
    AddMaterial("a", {"cat", "dog"}, {"Ruler"});
    AddMaterial("b", {"cat"}, {"ToneLine_100", "Balloon"});
    AddMaterial("d", {"fish"}, {"ToneLine_60", "BrushPattern"});
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 0, kStreamAll);
    PumpUntilIdle("the unfiltered search");
    EXPECT_EQ(controller->tagCounts, 1);
    EXPECT_EQ(TagItems(controller->tags), "cat:1,dog:1,fish:1") << "without a filter every tag is in the result";
    // The order is that of IsSystemTagBefore and not alphabetical: Ruler, BrushPattern and Balloon
    // by rank, then the tone lines by number, so 60 comes before 100.
    EXPECT_EQ(SystemTagItems(controller->systemTags), "Ruler:1,BrushPattern:1,Balloon:1,ToneLine_60:1,ToneLine_100:1");
    EXPECT_EQ(Cloud(model->GetTagCloud()), "cat:2,dog:1,fish:1");

    ZTTagCloudItem cat;
    cat.SetName(U16("cat"));
    model->GetConditions()->AddTag(cat);
    controller->Restart(nullptr, 0, kStreamAll);
    PumpUntilIdle("the filtered search");
    EXPECT_EQ(controller->tagCounts, 2);
    // The filter on cat lets a and b through. Material a also has dog, which keeps its 1, while
    // fish is found on d alone and drops to 0 but stays in the list.
    EXPECT_EQ(TagItems(controller->tags), "cat:1,dog:1,fish:0");
    EXPECT_EQ(SystemTagItems(controller->systemTags),
              "Ruler:1,BrushPattern:0,Balloon:1,ToneLine_60:0,ToneLine_100:1");
    EXPECT_EQ(model->GetEntryCount(), 2) << "the material without the tag went stale";

    // Only the tag list: no material search, the entries stay.
    controller->Restart(nullptr, 0, 0x2);
    EXPECT_TRUE(controller->GetFindMap()->empty());
    PumpUntilIdle("the tag recount");
    EXPECT_EQ(controller->tagCounts, 3);
    EXPECT_EQ(TagItems(controller->tags), "cat:1,dog:1,fish:1") << "0x4 not asked: every tag counts as in the result";
    // A list that was not asked for is handed over as null, not as the list of the search before.
    EXPECT_EQ(controller->systemTags, nullptr);
    EXPECT_EQ(model->GetEntryCount(), 2);
}

// Kinds are ordered by their rank in the table, and names of the same tone kind by the number
// after the kind. So ToneLine_100 comes before ToneDensity_5 in spite of its larger number. The
// kind is looked for inside the name and not just at its start, as xToneScreening_2 shows.
TEST(MaterialSetSystemTagOrder, ToneKindsByNumberOthersByRankUnknownFirst) {
    using C = ZTMaterialSetController;
    EXPECT_EQ(C::GetKindOrderTable().size(), 46u);
    EXPECT_EQ(C::GetKindOrderTable().at(u"ToneLine_"), 30);
    EXPECT_EQ(C::GetKindOrderTable().at(u"CharacterPartsHair"), 45);
    const struct {
        const char *a, *b;
        bool before;
    } cases[] = {
        {"ToneLine_60", "ToneLine_100", true},   {"ToneLine_100", "ToneLine_60", false},
        {"ToneLine_100", "ToneDensity_5", true}, {"ToneDensity_5", "ToneLine_100", false},
        {"BrushPattern", "Balloon", true},       {"Balloon", "BrushPattern", false},
        {"Unknown", "VectorLayer", true},        {"Catalog", "Unknown", false},
        {"Unknown", "Catalog", false},           {"xToneScreening_2", "ToneScreening_10", true},
        {"ToneLine_7", "ToneLine_7", false},
    };
    // Unknown and Catalog are each not before the other, so they rank as equal. Equal names must
    // give false as well, since a sort needs a strict order.
    for (const auto& c : cases)
        EXPECT_EQ(C::IsSystemTagBefore(SystemTag(c.a), SystemTag(c.b)), c.before) << c.a << " < " << c.b;
    EXPECT_TRUE(C::IsSystemTagBefore(nullptr, SystemTag("VectorLayer"))) << "a missing tag has an empty name";
    // Unknown names were looked up above. Reading a map with the index operator would have
    // inserted them and made the table grow.
    EXPECT_EQ(C::GetKindOrderTable().size(), 46u) << "lookups never add names";
}

} // namespace materialset

namespace materialset {

// The second argument of RemoveEntries decides what happens here. With 0 the entries just leave
// the model and their rows can still be found; with 1 the materials are gone, so their rows must
// leave the find map and the owner must hear the new count.
TEST_F(MaterialSetTest, DeletedEntriesLeaveTheFindMapOfAnIdQueryAndReleasesDoNot) {
    AddMaterials(6);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 0, 0x11F);
    PumpUntilIdle("the id query");
    controller->RequestItems({0, 1, 2, 3});
    PumpUntilIdle("the rows");
    ASSERT_EQ(model->GetEntryCount(), 4);
    // Both ids are taken before any removal, while positions 1 and 2 still mean the rows that were
    // loaded there.
    const int32_t second = (*controller->GetFindMap())[1]->materialId;
    const int32_t third = (*controller->GetFindMap())[2]->materialId;

    model->RemoveEntries({third}, 0);
    EXPECT_EQ(controller->GetFindMap()->size(), 6u) << "a release is no deletion";
    EXPECT_EQ(controller->GetRunningJobCount(), 0u);

    // Sets up a skip that the deletion makes outdated: the row at position 5 moves to 4 when
    // position 1 goes. The skip list is not renumbered but ends up empty.
    controller->SkipItems({5});
    const int32_t tagsBefore = controller->tagCounts;
    model->RemoveEntries({second}, 1);
    EXPECT_EQ(controller->GetFindMap()->size(), 5u);
    for (const auto& entry : *controller->GetFindMap()) EXPECT_NE(entry->materialId, second);
    EXPECT_EQ(controller->counts.back(), 5);
    EXPECT_EQ(controller->GetSkipList(), std::vector<int32_t>{});
    PumpUntilIdle("the recount");
    EXPECT_EQ(controller->tagCounts, tagsBefore + 1) << "the tags are counted again";

    // Every entry deleted: the set is empty and so is the find map.
    std::vector<int32_t> all;
    // The serial numbers are collected first, because removing entries changes the model that the
    // loop walks through.
    for (int32_t i = 0; i < model->GetEntryCount(); ++i) all.push_back(model->GetEntry(i)->GetSerialNumber());
    // The model holds two entries at this point, the rows first loaded at 0 and 3, while the find
    // map still has five. Emptying the model by deletion clears the unloaded rows from the map
    // too.
    model->RemoveEntries(all, 1);
    EXPECT_TRUE(controller->GetFindMap()->empty());
    EXPECT_EQ(controller->counts.back(), 0);
    PumpUntilIdle("the last recount");
}

// Jobs work on find map entries and not on bare positions, so a deletion between request and load
// cannot put a row in the wrong place. The positions reported in the block are those at the time
// of delivery.
TEST_F(MaterialSetTest, RowsLoadedAcrossADeletionLandAtTheirEntriesAndADeletedOneStaysOut) {
    AddMaterials(6);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 1, kIdQuery);
    PumpUntilIdle("the id query");
    controller->RequestItems({0, 1, 5});
    PumpUntilIdle("the first rows");
    ASSERT_EQ(model->GetEntryCount(), 3);
    // A reference, so the checks below see the map shrink; this needs the deletion to change the
    // map in place.
    const auto& map = *controller->GetFindMap();
    const int32_t first = map[0]->materialId, second = map[1]->materialId;
    // These are copies of the pointers, which keep the entries at hand after their positions
    // change.
    const auto fourth = map[3], fifth = map[4];

    controller->blocks.clear();
    {
        // The job waits at its first row while both loaded entries are deleted: the rows asked for at 3
        // and 4 now sit at 1 and 2, and the one asked for at 1 is gone.
        ASSERT_EQ(manager->OpenReadOnly(), 1);
        ZTAutoCriticalSection hold(manager->GetConnections().GetLock());
        controller->RequestItems({1, 3, 4});
        // Runs while the job is held, so rows 0 and 1 are gone before it reads: the map shrinks
        // from six to four, and the old positions 3 and 4 become 1 and 2.
        model->RemoveEntries({first, second}, 1);
        ASSERT_EQ(map.size(), 4u);
    }
    manager->CloseReadOnly();
    PumpUntilIdle("the rows across the deletion");
    // One load of two rows; the find-loading job's end may close the request after it.
    EXPECT_EQ(controller->Sizes(), "2*");
    ASSERT_TRUE(controller->BlockOfSize(2));
    EXPECT_EQ(controller->BlockOfSize(2)->indexes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(map[1], fourth);
    EXPECT_EQ(map[2], fifth);
    // Three rows were loaded, two of them were deleted and two new ones arrived: 3 - 2 + 2 = 3.
    // Adding the deleted row again would give 4.
    EXPECT_EQ(model->GetEntryCount(), 3) << "the deleted row is not added again";
    EXPECT_GE(model->IndexOf(fourth->materialId), 0);
    EXPECT_GE(model->IndexOf(fifth->materialId), 0);
}

// LoadItemsNow does its work inside the call, so the results are checked straight after it without
// pumping.
TEST_F(MaterialSetTest, RowsLoadedWithoutAJobReportToTheProgressAndArriveAsOneBlock) {
    AddMaterials(6);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 0, kIdQuery);
    PumpUntilIdle("the id query");
    // An empty request returns 0 and needs no progress object.
    EXPECT_EQ(controller->LoadItemsNow({}, nullptr), 0);
    auto progress = ZTProgress::Create(0, true);
    ProgressSetRange(progress, 100);
    ProgressSetPosition(progress, 10);
    // Position 99 is outside the map and loads nothing, yet it counts for the progress: three
    // positions move it from 10 to 13, while the block holds two rows in the order they were asked
    // for.
    EXPECT_EQ(controller->LoadItemsNow({4, 99, 2}, progress), 1);
    EXPECT_EQ(ProgressGetPosition(progress), 13);
    ASSERT_EQ(controller->blocks.size(), 1u);
    EXPECT_EQ(controller->blocks[0].indexes, (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(controller->blocks[0].isNew, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(controller->blocks[0].isLast, 1);
    EXPECT_EQ(model->GetEntryCount(), 2);
    EXPECT_GE(model->IndexOf((*controller->GetFindMap())[4]->materialId), 0);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0) << "the open is given back";
    EXPECT_EQ(controller->GetRunningJobCount(), 0u) << "no job";
}

// The check after loading offers the contents found to a callback of the owner, which names those
// to mark. Marking creates a file with the name of the material in the Update folder and announces
// the change.
TEST_F(MaterialSetTest, ThePostLoadCheckMarksTheContentsTheOwnerNames) {
    AddMaterial("a", {}, {}, 11);
    AddMaterial("b", {}, {}, 22);
    AddMaterial("c");
    MakeModel();
    MakeController();
    std::map<int32_t, std::string> offered;
    // Names content 22 whatever it is offered, so exactly one of the two numbered materials gets
    // marked.
    controller->SetOwnerCallback([&](std::vector<int32_t>& out, const std::map<int32_t, ZTString>& contents) {
        for (const auto& [number, text] : contents) offered[number] = U8(text);
        out.push_back(22);
        return true;
    });
    // Without a check target the callback is never asked.
    controller->Restart(nullptr, 0, 0x1);
    PumpUntilIdle("the unchecked search");
    EXPECT_TRUE(offered.empty());

    // A non-null pointer switches the check on. Static storage keeps it valid for as long as jobs
    // may use it.
    static const int target = 1;
    // Empties the record, so that the single change expected below comes from the checked search.
    Events();
    controller->Restart(&target, 0, 0x1);
    PumpUntilIdle("the checked search");
    EXPECT_EQ(offered, (std::map<int32_t, std::string>{{11, "a"}, {22, "b"}})) << "content number 0 is left out";
    EXPECT_TRUE(std::filesystem::exists(material + "/Update/b"));
    EXPECT_FALSE(std::filesystem::exists(material + "/Update/a"));
    EXPECT_EQ(Events(), "changed") << "the marked material is announced";
}

} // namespace materialset

namespace materialset {

// With up to four jobs at once the blocks can arrive in any order and the last streaming job need
// not finish last. So the test checks the set of rows and the number of ends, and leaves batch
// sizes and order alone.
TEST_F(MaterialSetTest, WithSeveralJobsRunningAtOnceASearchStillEndsOnceWithEveryRow) {
    ZTJobThread::SetMaxRunning(4);
    AddMaterials(13);
    MakeModel();
    MakeController();
    for (uint32_t flags : {kStreamAll, 0x11Fu}) {
        controller->blocks.clear();
        controller->lastBlocks = 0;
        controller->Restart(nullptr, 0, flags);
        PumpUntilIdle("the search");
        if (flags & 0x100) {
            controller->RequestItems({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
            PumpUntilIdle("the rows");
        }
        std::vector<int32_t> indexes;
        for (const auto& b : controller->blocks) indexes.insert(indexes.end(), b.indexes.begin(), b.indexes.end());
        std::sort(indexes.begin(), indexes.end());
        std::vector<int32_t> all(13);
        for (int32_t i = 0; i < 13; ++i) all[size_t(i)] = i;
        EXPECT_EQ(indexes, all) << flags;
        EXPECT_EQ(model->GetEntryCount(), 13) << flags;
        // An id query is left out here because its rows come by request, and the end of a request
        // is not counted as strictly as that of a search.
        if (!(flags & 0x100)) {
            EXPECT_EQ(controller->lastBlocks, 1) << "the search ends once";
        }
        EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    }
    // The limit belongs to the job thread and not to the fixture, so it is set back for the tests
    // that rely on jobs running one by one.
    ZTJobThread::SetMaxRunning(1);
}

} // namespace materialset

namespace materialset {

TEST_F(MaterialSetTest, EachSystemTagOfTheResultMarksOneTagOfTheListOnly) {
    AddMaterial("a", {"x"}, {"Brush"});
    AddMaterial("b", {"y"}, {"brush"});
    MakeModel();
    ZTTagCloudItem x;
    x.SetName(U16("x"));
    // The filter leaves material a as the result, so its Brush is the one system tag that can set
    // a mark. Without a filter both spellings would be marked.
    model->GetConditions()->AddTag(x);
    MakeController();
    controller->Restart(nullptr, 0, 0x18);
    PumpUntilIdle("the system tag list");
    // Both spellings are listed; the one system tag of the result marks the first of them only.
    EXPECT_EQ(SystemTagItems(controller->systemTags), "Brush:1,brush:0");
}

} // namespace materialset

namespace materialset {

// The same hand-over as with the events sent by hand, but with a real writer: its open blocks on
// another thread until the UI thread has given the catalog back. The UI thread must therefore keep
// pumping while the writer waits.
TEST_F(MaterialSetTest, AWriterOnAnotherThreadGetsTheCatalogAndTheSearchRunsAgainAfterItsClose) {
    AddMaterials(10);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 0, 0x1);
    ASSERT_EQ(manager->IsReadOnlyOpen(), 1);
    // The writer's lock wait must not run out before the UI thread has answered its write begin.
    testkit::TestClockHold hold;
    // Stays at -1 until the writable open has returned, then holds its result, so the pump can
    // tell a failed open from one still waiting.
    std::atomic<int> opened{-1};
    std::atomic<bool> close{false};
    librarytest::WriteBeginWatch began(*manager, CatalogWriteBeginEvent.Get());
    std::thread writer([&] {
        hold.HoldThisThread();
        // Its write begin reaches the model on this thread and is answered on the UI thread, within the
        // lock wait of the writable open.
        opened = manager->OpenWritable();
        hold.StopHolding();
        // Setting the atomic does not wake the window's message loop. The empty event does, so
        // that the condition of the pump is looked at again.
        PostEventWithHandler(ZTEvent(), [](ZTEvent&) { return 1u; });
        while (!close) std::this_thread::yield();
        // The close is done on the thread that did the open, and is skipped when the open failed.
        if (opened == 1) manager->CloseWritable();
        PostEventWithHandler(ZTEvent(), [](ZTEvent&) { return 1u; });
    });
    // An expectation and not an assertion: returning from the test here would destroy a thread
    // that is still joinable, which ends the program.
    EXPECT_TRUE(began.WaitSent()) << "the writer never sent its write begin";
    window->PumpUntil(
        [&] {
            // Once the controller is suspended it has answered the write begin, so the writer's
            // clock may run again.
            if (controller->IsSuspended()) hold.Let();
            return opened != -1;
        },
        "the writable open");
    // Let go once more, in case the open returned before the condition saw the suspension.
    hold.Let();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(controller->IsSuspended(), 1);
    window->PumpUntil([&] { return controller->GetRunningJobCount() == 0; }, "the cancelled jobs");
    EXPECT_EQ(controller->started.size(), 1u) << "nothing restarts during the write";
    controller->blocks.clear();
    // Set after the blocks are cleared, since the writer's close is what brings the write end and
    // with it the new search.
    close = true;
    // Joining before pumping works because the close does not wait for the UI thread; the restart
    // itself happens in the pump that follows.
    writer.join();
    PumpUntilIdle("the search after the write");
    EXPECT_EQ(controller->started.size(), 2u);
    EXPECT_EQ(controller->IsSuspended(), 0);
    EXPECT_EQ(controller->Sizes(), "1,1,2,3,3*");
    EXPECT_EQ(model->GetEntryCount(), 10);
}

TEST_F(MaterialSetTest, SearchesRunWhileANormalJobHoldsTheJobThread) {
    AddMaterials(6);
    MakeModel();
    MakeController();
    // Takes the job thread before the first search is started, so each search below has to get
    // past a normal job that does not end.
    materialset::JobThreadBlocker transfer;
    // The pumps run on the fixture's test clock: a search queued behind the blocker ends only when that
    // lets go by itself, and the last check fails.
    constexpr uint64_t kLimitMs = 60000;
    // The job count alone is not enough, because it is also zero between the last cancelled job
    // and a pending restart.
    const auto idle = [&] { return controller->GetRunningJobCount() == 0 && !controller->IsRestartPending(); };
    controller->Restart(nullptr, 0, kStreamAll);
    window->PumpUntil([&] { return controller->lastBlocks == 1 && controller->tagCounts == 1 && idle(); },
                      "the streamed search and its tags", kLimitMs);
    EXPECT_EQ(model->GetEntryCount(), 6);
    controller->blocks.clear();
    controller->Restart(nullptr, 0, kIdQuery);
    // An id query delivers no block of its own, so its count is the sign that it has run.
    window->PumpUntil([&] { return !controller->counts.empty() && idle(); }, "the id query", kLimitMs);
    // Every second row of six is asked for, so a load that ignored the request and took
    // neighbouring rows would show in the indexes.
    controller->RequestItems({0, 2, 4});
    window->PumpUntil([&] { return !controller->blocks.empty() && idle(); }, "the rows", kLimitMs);
    std::vector<int32_t> indexes;
    for (const auto& b : controller->blocks) indexes.insert(indexes.end(), b.indexes.begin(), b.indexes.end());
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 2, 4}));
    // Without this check the test would also pass if the blocker had let go early and the searches
    // had simply run after it.
    EXPECT_TRUE(transfer.IsHolding()) << "nothing waited for the normal job";
}

} // namespace materialset

/*
 * Drives the swap file, its segments and the clean-up of leftover segment files against real files
 * on disk, without an allocator in between. The usual path is to fill the slots of a loaded
 * collector, reserve a range in a segment, write the dirty slots there, spoil the memory and read
 * it back, so that matching bytes can only have come from the file. Block flags carry the state
 * between these steps: a slot is dirty until a write succeeds and swapped until a read succeeds.
 * Failures are caused from outside, by swapping the descriptor, cutting or patching the file, or
 * killing a process, and are checked by exception code. A range must be reserved before the first
 * write, and the base folder must exist before a swap file is created in it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/raster/ZTSwapFile.h"
#include "framework/raster/ZTSwapMemoryBlock.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"
#include "framework/raster/tests/SwapTestKit.h"
#include "testkit/ChildProcess.h"

using namespace Zantor;
using namespace swaptest;

namespace {

// SmallFile uses this as unit and initial size too, so a collector of one slot fills a fresh
// segment exactly.
constexpr int32_t kSlot = 8192;

// A loaded collector without allocator, its blocks taken and freed by the test.
struct LoadedCollector {
    // Declared before the blocks, so it is destroyed after them: the fixture's blocks let go of
    // their slots while the collector still exists.
    std::unique_ptr<ZTSwapMemoryBlockCollector> collector;
    std::vector<std::shared_ptr<ZTSwapMemoryBlock>> blocks;

    // With no allocator to supply memory, the area is attached by hand and every slot is taken up
    // front. Tests rely on blocks[i] being slot i, for instance when they work out a slot's offset
    // in the file.
    explicit LoadedCollector(int32_t slots) : collector(ZTSwapMemoryBlockCollector::Create(nullptr, kSlot, slots, 0)) {
        SVirtualMemoryArea area;
        ZTAllocator::AllocateVirtualRegion(area, ZTAllocator::GetDefault(), size_t(kSlot) * size_t(slots));
        collector->AttachArea(std::move(area));
        for (int32_t i = 0; i < slots; ++i) blocks.push_back(collector->TakeSlot());
    }
    // Passing false locks for writing, which is what leaves the block flagged kDirty and so due
    // for the next swap write.
    uint8_t* Write(int32_t slot, uint32_t seed) {
        uint8_t* p = collector->LockSlot(*blocks[size_t(slot)], false);
        Fill(p, kSlot, seed, false);
        collector->UnlockSlot(*blocks[size_t(slot)]);
        return p;
    }
    // Bypasses the lock, so changing memory through this pointer leaves the block's flags as they
    // are. Tests use it to spoil a slot without making it dirty.
    uint8_t* Slot(int32_t slot) { return collector->SlotPointer(*blocks[size_t(slot)]); }
    // A range of the file, and the dirty slots written to it.
    void SwapOut(ZTSwapFile& file) {
        // Reserve has to come first, because Write needs a range to write to. The area stays
        // attached afterwards, so a test must overwrite the memory before Read proves anything.
        file.Reserve(*collector);
        file.Write(*collector);
    }
};

// The default maximum is 4194304 bytes, or 512 slots, which leaves room for one growth step of 256
// ranges on top of the first slot.
std::shared_ptr<ZTSwapFile> SmallFile(int64_t maximum = 1 << 22) {
    MakeBase("swap");
    return ZTSwapFile::Create(Folders({"C:\\swap"}), kSlot, kSlot, maximum, Guid());
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Makes a segment's descriptor refuse writes or reads, as a failing disk would.
void Sabotage(ZTSwapFileSegment& segment, int mode) {
    // Opened through the path, so the segment's file must still carry its name. O_RDONLY makes
    // writes fail, O_WRONLY makes reads fail, and O_RDWR repairs the segment.
    const int fd = open(segment.GetPath().c_str(), mode | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The segment keeps its descriptor number while the open file behind it is replaced, so it
    // goes on working without noticing the new access mode.
    ASSERT_GE(dup2(fd, segment.GetHandle()->GetDescriptor()), 0);
    close(fd);
}

} // namespace

TEST(SwapFile, SizesAreWholeUnitsBelowTheMaximum) {
    // An empty folder list is enough, as only the sizes worked out by the constructor are looked
    // at.
    const auto none = std::make_shared<std::vector<ZTString>>();
    ZTSwapFile hub(none, 1310720, 67108864, 2147483648LL, Guid());
    EXPECT_EQ(hub.GetUnit(), 1310720);
    // The initial size is rounded up: 67108864 / 1310720 is 51.2, so 52 units.
    EXPECT_EQ(hub.GetInitialSize(), 68157440);
    // The maximum is rounded down: 2147483648 / 1310720 is 1638.4, so 1638 units.
    EXPECT_EQ(hub.GetMaximumSize(), 2146959360);
    ZTSwapFile tiny(none, 1310720, 67108864, 8192, Guid());
    // 8192 bytes hold no whole unit, so the maximum becomes 0 and caps the initial size at 0 as
    // well.
    EXPECT_EQ(tiny.GetMaximumSize(), 0);
    EXPECT_EQ(tiny.GetInitialSize(), 0);
    ZTSwapFile odd(none, 1000, 1, 3 * 8192, Guid());
    // The unit itself is rounded up to a multiple of 8192, here from 1000, and the initial size of
    // 1 then becomes one such unit.
    EXPECT_EQ(odd.GetUnit(), 8192);
    EXPECT_EQ(odd.GetInitialSize(), 8192);
    EXPECT_EQ(odd.GetMaximumSize(), 3 * 8192);
}

TEST(SwapFile, SegmentNamesTakeTheFirstFreeNumberAndIdsCountFromOne) {
    MakeBase("swap");
    const std::string folder = SwapFolder("C:\\swap");
    Touch(folder + "/SWP_0");
    Touch(folder + "/SWP_1");
    auto file = ZTSwapFile::Create(Folders({"C:\\swap"}), kSlot, kSlot, 2 * kSlot, Guid());
    ASSERT_TRUE(file);
    auto segments = file->GetSegments();
    ASSERT_EQ(segments.size(), 1u);
    // The id is counted within this swap file and has nothing to do with the number in the name,
    // which depends on what the folder already holds.
    EXPECT_EQ(segments.begin()->first, 1);
    EXPECT_EQ(segments.begin()->second->GetPath(), folder + "/SWP_2");
    EXPECT_EQ(segments.begin()->second->GetSize(), kSlot);

    // Full, and too close to the maximum to grow: the next range needs a new segment.
    ASSERT_TRUE(file->AcquireSegment(kSlot));
    LoadedCollector a(1);
    // Takes the segment's only slot. One more slot would still fit under the maximum of two, but
    // growth goes by 256 ranges at a time and is not cut down to what is left.
    file->Reserve(*a.collector);
    auto second = file->AcquireSegment(kSlot);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetId(), 2);
    EXPECT_EQ(second->GetPath(), folder + "/SWP_3");
}

TEST(SwapFile, AFullSegmentGrowsBy256RangesWhileUnderTheMaximum) {
    auto file = SmallFile();
    ASSERT_TRUE(file);
    LoadedCollector a(1), b(1);
    file->Reserve(*a.collector);
    // The first range used up the initial slot, so this one forces the growth: 1 + 256 slots are
    // 2105344 bytes, below the maximum of 4194304.
    file->Reserve(*b.collector);
    auto segments = file->GetSegments();
    ASSERT_EQ(segments.size(), 1u);
    const auto& segment = segments.begin()->second;
    EXPECT_EQ(segment->GetSize(), kSlot + 256 * kSlot);
    EXPECT_EQ(b.collector->GetFileSegment().offset, kSlot);
    struct stat st;
    ASSERT_EQ(stat(segment->GetPath().c_str(), &st), 0);
    // Checks the file on disk as well, since the recorded size alone would not show that the file
    // was really extended.
    EXPECT_EQ(st.st_size, kSlot + 256 * kSlot);
}

TEST(SwapFile, ASegmentAtTheMaximumIsNeverGrown) {
    auto file = SmallFile(kSlot);
    ASSERT_TRUE(file);
    LoadedCollector a(1), b(1);
    file->Reserve(*a.collector);
    // The initial slot already equals the maximum, so the second range has to open another
    // segment.
    file->Reserve(*b.collector);
    EXPECT_EQ(file->GetSegments().size(), 2u);
    EXPECT_EQ(b.collector->GetFileSegment().segmentId, 2);
}

// A maximum below one unit leaves segments that cannot grow: the file still serves, one new segment per
// range, each exactly that range's size.
TEST(SwapFile, AMaximumBelowOneUnitStillGivesAFileWithASegmentPerRange) {
    auto file = SmallFile(kSlot / 2);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetMaximumSize(), 0);
    auto segments = file->GetSegments();
    ASSERT_EQ(segments.size(), 1u);
    // Segment 1 is made with the capped initial size of 0 and can never hold a range, which is why
    // the collectors below start at segment 2.
    EXPECT_EQ(segments.begin()->second->GetSize(), 0);
    LoadedCollector a(1), b(2);
    file->Reserve(*a.collector);
    file->Reserve(*b.collector);
    EXPECT_EQ(a.collector->GetFileSegment().segmentId, 2);
    EXPECT_EQ(b.collector->GetFileSegment().segmentId, 3);
    EXPECT_EQ(b.collector->GetFileSegment().offset, 0);
    segments = file->GetSegments();
    ASSERT_EQ(segments.size(), 3u);
    // The keys are segment ids, not positions, so these are the segments made for a and b.
    EXPECT_EQ(segments[2]->GetSize(), kSlot);
    EXPECT_EQ(segments[3]->GetSize(), 2 * kSlot);
    // Uses the second slot, so the round trip also covers an offset inside the range that is not
    // 0.
    b.Write(1, 7);
    file->Write(*b.collector);
    std::memset(b.Slot(1), 0, kSlot);
    file->Read(*b.collector);
    std::vector<uint8_t> expected(kSlot);
    Fill(expected.data(), kSlot, 7, false);
    EXPECT_EQ(std::memcmp(b.Slot(1), expected.data(), kSlot), 0);
}

TEST(SwapFolder, TheDefaultIsTheRootOfTheSystemDrive) {
    ZTString root;
    GetSpecialFolderPath(root, kSpecialFolderSystemDrive);
    const ZTSwapFolderList folders = GetDefaultSwapFolders();
    ASSERT_TRUE(folders);
    ASSERT_EQ(folders->size(), 1u);
    EXPECT_TRUE(IsRootPath(folders->front()));
    EXPECT_TRUE(ZTString::IsEqual(folders->front(), root));
}

TEST(SwapFileSegment, FreeRangesMergeWithTheirNeighbours) {
    const std::string path = MakeBase("seg") + "/SWP_0";
    // The test never grows this segment: the ranges below are bookkeeping only, with no file bytes
    // needed behind them.
    ZTSwapFileSegment segment(path);
    segment.AddFreeRange(0, 100);
    segment.AddFreeRange(200, 100);
    // Touches both neighbours: 0 to 100 and 200 to 300 join with 100 to 200 into one range of 300.
    segment.AddFreeRange(100, 100);
    // An empty range must leave no entry, or the count below would be 2.
    segment.AddFreeRange(500, 0);
    ASSERT_EQ(segment.GetFreeRanges().size(), 1u);
    EXPECT_EQ(segment.GetFreeRanges().begin()->offset, 0);
    EXPECT_EQ(segment.GetFreeRanges().begin()->length, 300);
    EXPECT_TRUE(segment.HasFreeRange(300));
    EXPECT_FALSE(segment.HasFreeRange(301));
}

TEST(SwapFileSegment, PlaceTakesTheFirstRangeThatFits) {
    const std::string path = MakeBase("seg") + "/SWP_0";
    ZTSwapFileSegment segment(path);
    segment.SetId(7);
    segment.AddFreeRange(0, 50);
    segment.AddFreeRange(100, 900);
    ZTSwapMemoryBlockCollector collector(kSlot, 1);
    // The range of 50 at offset 0 is too short for 60, so the one at 100 is used. Its front is cut
    // off, leaving 840 bytes from offset 160.
    segment.Place(collector, 60);
    const SSwapFileLocation location = collector.GetFileSegment();
    EXPECT_EQ(location.segmentId, 7);
    EXPECT_EQ(location.offset, 100);
    EXPECT_EQ(location.length, 60);
    std::vector<std::pair<int64_t, int64_t>> left;
    for (const auto& range : segment.GetFreeRanges()) left.emplace_back(range.offset, range.length);
    EXPECT_EQ(left, (std::vector<std::pair<int64_t, int64_t>>{{0, 50}, {160, 840}}));
}

TEST(SwapFileSegment, IsPrivateAndRefusesAnExistingName) {
    const std::string folder = MakeBase("seg");
    {
        ZTSwapFileSegment segment(folder + "/SWP_0");
        struct stat st;
        ASSERT_EQ(stat((folder + "/SWP_0").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The name is refused while the first segment still holds it, so two segments can never
        // share one file.
        EXPECT_EQ(Code([&] { ZTSwapFileSegment again(folder + "/SWP_0"); }), 103);
    }
    // The segment went out of scope above, and its file went with it.
    EXPECT_FALSE(Exists(folder + "/SWP_0"));
    // A link planted at the name is not followed.
    Touch(folder + "/target");
    ASSERT_EQ(symlink((folder + "/target").c_str(), (folder + "/SWP_1").c_str()), 0);
    EXPECT_EQ(Code([&] { ZTSwapFileSegment linked(folder + "/SWP_1"); }), 103);
    std::ifstream target(folder + "/target");
    // The single byte is still there, so the refused open neither truncated nor wrote the link's
    // target.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "x");
}

TEST(SwapFile, WritesDirtySlotsAndReadsBackOnlyWhatTheFileHolds) {
    auto file = SmallFile();
    ASSERT_TRUE(file);
    LoadedCollector c(3);
    c.Write(0, 11);
    c.collector->LockSlot(*c.blocks[2], true);  // read once: zeros, which count as data
    c.collector->UnlockSlot(*c.blocks[2]);
    file->Reserve(*c.collector);
    file->Write(*c.collector);
    // A successful write trades kDirty for kSwapped, while kInitialised stays to say that the slot
    // has content to read back.
    EXPECT_EQ(c.blocks[0]->GetFlags(), uint32_t(ZTSwapMemoryBlock::kInitialised | ZTSwapMemoryBlock::kSwapped));
    EXPECT_EQ(c.blocks[1]->GetFlags(), uint32_t(ZTSwapMemoryBlock::kSwapped));  // never locked: never written

    // A pattern that no slot was filled with shows which slots Read really touches.
    for (int i = 0; i < 3; ++i) std::memset(c.Slot(i), 0xAA, kSlot);
    file->Read(*c.collector);
    EXPECT_TRUE(Holds(c.Slot(0), kSlot, 11, false));
    // Without kInitialised there is nothing in the file for this slot, so Read leaves its memory
    // alone.
    EXPECT_EQ(c.Slot(1)[0], 0xAA);
    EXPECT_EQ(c.Slot(2)[kSlot - 1], 0);
    EXPECT_EQ(c.blocks[0]->GetFlags(), uint32_t(ZTSwapMemoryBlock::kInitialised));

    // Clean slots are not written again; the file still holds them.
    std::memset(c.Slot(0), 0x55, kSlot);
    // The 0x55 bytes went in without a lock, so the slot is not dirty. Had Write stored it anyway,
    // the read below would return 0x55 instead of the pattern for seed 11.
    file->Write(*c.collector);
    file->Read(*c.collector);
    EXPECT_TRUE(Holds(c.Slot(0), kSlot, 11, false));
}

TEST(SwapFile, ACollectorOfAnUnknownSegmentIsLeftAlone) {
    auto file = SmallFile();
    ASSERT_TRUE(file);
    LoadedCollector c(1);
    c.Write(0, 3);
    SSwapFileLocation location;
    // Ids count up from 1, so 99 names no segment of this file.
    location.segmentId = 99;
    location.length = kSlot;
    c.collector->SetFileSegment(location);
    EXPECT_EQ(Code([&] { file->Write(*c.collector); }), -1);
    EXPECT_EQ(Code([&] { file->Read(*c.collector); }), -1);
    // The pixels exist in memory only, so the slot has to stay due for writing.
    EXPECT_TRUE(c.blocks[0]->GetFlags() & ZTSwapMemoryBlock::kDirty);
}

TEST(SwapFile, AFailedWriteKeepsTheSlotsDirtyAndReports101) {
    auto file = SmallFile();
    ASSERT_TRUE(file);
    LoadedCollector c(2);
    c.Write(0, 5);
    c.Write(1, 6);
    file->Reserve(*c.collector);
    auto segment = file->GetSegments()[c.collector->GetFileSegment().segmentId];
    Sabotage(*segment, O_RDONLY);
    EXPECT_EQ(Code([&] { file->Write(*c.collector); }), 101);
    // Both flags matter: a slot that lost kDirty would be skipped by the next write, and one
    // marked kSwapped would be taken for stored.
    for (auto& block : c.blocks) {
        EXPECT_TRUE(block->GetFlags() & ZTSwapMemoryBlock::kDirty);
        EXPECT_FALSE(block->GetFlags() & ZTSwapMemoryBlock::kSwapped);
    }
}

TEST(SwapFile, AFailedReadLeavesTheCollectorReadableLater) {
    auto file = SmallFile();
    ASSERT_TRUE(file);
    LoadedCollector c(2);
    c.Write(0, 7);
    c.Write(1, 8);
    c.SwapOut(*file);
    auto segment = file->GetSegments()[c.collector->GetFileSegment().segmentId];
    Sabotage(*segment, O_WRONLY);
    EXPECT_EQ(Code([&] { file->Read(*c.collector); }), 100);
    // kSwapped has to survive the failure, because it makes the later read fetch the slot again.
    EXPECT_TRUE(c.blocks[1]->GetFlags() & ZTSwapMemoryBlock::kSwapped);
    Sabotage(*segment, O_RDWR);
    std::memset(c.Slot(1), 0, kSlot);
    file->Read(*c.collector);
    EXPECT_TRUE(Holds(c.Slot(1), kSlot, 8, false));
}

// Another program cuts a segment file through its path between swap-outs (a clean-up tool, a shell's
// "> file"): a later write past the cut must not leave a hole that reads back as zeros.
TEST(SwapFile, ASegmentCutThroughItsPathReadsAsAnErrorAndItsCollectorsMove) {
    // The collectors lie one after another from offset 0, so the cuts leave nothing, half of the
    // first slot, exactly the first slot, and the first slot plus half of the second.
    for (const int64_t cut : {int64_t(0), int64_t(kSlot / 2), int64_t(kSlot), int64_t(kSlot + kSlot / 2)}) {
        SCOPED_TRACE("cut to " + std::to_string(cut));
        auto file = SmallFile();
        ASSERT_TRUE(file);
        LoadedCollector first(1), second(1), third(2);
        first.Write(0, 30);
        second.Write(0, 31);
        third.Write(0, 32);
        third.Write(1, 33);
        for (LoadedCollector* c : {&first, &second, &third}) c->SwapOut(*file);
        const int32_t cutId = first.collector->GetFileSegment().segmentId;
        auto segment = file->GetSegments()[cutId];
        ASSERT_EQ(second.collector->GetFileSegment().segmentId, cutId);
        ASSERT_EQ(third.collector->GetFileSegment().segmentId, cutId);
        // Cuts the same file that the segment has open, so its recorded size is now larger than
        // the file.
        ASSERT_EQ(truncate(segment->GetPath().c_str(), off_t(cut)), 0);

        // A swap-out after the cut: only one slot is dirty, yet the whole collector goes to a new segment.
        third.Write(1, 34);
        // Slot 0 is clean but its copy lies in the cut segment, so it must be written again along
        // with slot 1. That works only because the collector's memory still holds it.
        file->Write(*third.collector);
        EXPECT_NE(third.collector->GetFileSegment().segmentId, cutId);
        EXPECT_TRUE(segment->IsDamaged());
        // A new range never lands in the cut segment.
        LoadedCollector fourth(1);
        fourth.Write(0, 35);
        fourth.SwapOut(*file);
        EXPECT_NE(fourth.collector->GetFileSegment().segmentId, cutId);

        // What only the cut file held is an error, never zeros.
        for (LoadedCollector* c : {&first, &second}) {
            std::memset(c->Slot(0), 0xAA, kSlot);
            // With a cut at 8192 or beyond, the first collector's bytes are still in the file, yet
            // its read fails too: damage rules out the whole segment, not just the part past the
            // cut.
            EXPECT_EQ(Code([&] { file->Read(*c->collector); }), 100);
            EXPECT_TRUE(c->blocks[0]->GetFlags() & ZTSwapMemoryBlock::kSwapped);
        }
        for (int i = 0; i < 2; ++i) std::memset(third.Slot(i), 0, kSlot);
        file->Read(*third.collector);
        EXPECT_TRUE(Holds(third.Slot(0), kSlot, 32, false));
        // Seed 34 rather than 33 shows that the newest content was the one moved.
        EXPECT_TRUE(Holds(third.Slot(1), kSlot, 34, false));
        std::memset(fourth.Slot(0), 0, kSlot);
        file->Read(*fourth.collector);
        EXPECT_TRUE(Holds(fourth.Slot(0), kSlot, 35, false));
        // A cut segment is not grown again either.
        EXPECT_FALSE(segment->Grow(kSlot, 1));
    }
}

// A slot changed in the file from outside (same size) does not read back as pixels.
TEST(SwapFile, ASlotThatDoesNotReadBackAsWrittenIsAnError) {
    auto file = SmallFile();
    ASSERT_TRUE(file);
    LoadedCollector c(2);
    c.Write(0, 40);
    c.Write(1, 41);
    c.SwapOut(*file);
    const SSwapFileLocation at = c.collector->GetFileSegment();
    const std::string path = file->GetSegments()[at.segmentId]->GetPath();
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const uint8_t flipped[4] = {1, 2, 3, 4};
    // Lands 100 bytes into the second slot and leaves the file's length unchanged, so only the
    // content can reveal the change.
    ASSERT_EQ(pwrite(fd, flipped, sizeof flipped, off_t(at.offset + kSlot + 100)), ssize_t(sizeof flipped));
    close(fd);
    EXPECT_EQ(Code([&] { file->Read(*c.collector); }), 100);
    EXPECT_TRUE(c.blocks[1]->GetFlags() & ZTSwapMemoryBlock::kSwapped) << "nothing counts as read";
}

TEST(SwapFile, ReleaseGivesTheRangeBackOnlyWhenNothingIsLocked) {
    auto file = SmallFile();
    ASSERT_TRUE(file);
    LoadedCollector c(1);
    file->Reserve(*c.collector);
    auto segment = file->GetSegments().begin()->second;
    EXPECT_FALSE(segment->HasFreeRange(kSlot));
    c.collector->LockSlot(*c.blocks[0], true);
    // Has no effect while a slot is locked, and reports nothing: the caller has to release again
    // after the unlock.
    file->Release(*c.collector);
    EXPECT_TRUE(c.collector->HasFileSegment());
    c.collector->UnlockSlot(*c.blocks[0]);
    file->Release(*c.collector);
    EXPECT_FALSE(c.collector->HasFileSegment());
    EXPECT_TRUE(segment->HasFreeRange(kSlot));
}

TEST(SwapFile, WithoutRoomInAnyFolderThereIsNoFileAndReserveThrows500) {
    EXPECT_FALSE(ZTSwapFile::Create(Folders({"C:\\missing"}), kSlot, kSlot, 1 << 20, Guid()));
    // Create gives back null here, but the constructor accepts folders that cannot be used, so the
    // failure first shows in Reserve.
    ZTSwapFile file(Folders({"C:\\missing", "Q:\\nowhere"}), kSlot, kSlot, 1 << 20, Guid());
    LoadedCollector c(1);
    EXPECT_EQ(Code([&] { file.Reserve(*c.collector); }), 500);
}

TEST(SwapFile, FoldersArePrivateAndTheFileGoesWithTheObject) {
    auto file = SmallFile();
    ASSERT_TRUE(file);
    // Only the path string is kept, not the segment, as a segment removes its file when it is
    // destroyed.
    const std::string path = file->GetSegments().begin()->second->GetPath();
    const std::string folder = path.substr(0, path.rfind('/'));
    for (const std::string& dir : {folder, folder.substr(0, folder.rfind('/'))}) {
        struct stat st;
        // lstat does not follow links, so a link to a directory would not pass as one.
        ASSERT_EQ(lstat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    file.reset();
    EXPECT_FALSE(Exists(path));
}

TEST(SwapFolder, ALinkWhereAFolderBelongsIsRefused) {
    const std::string good = SwapFolder("C:\\");
    // Picks the last folder but one from the path: with /r/F/U, the inner substr gives /r/F, and
    // the part after its last slash is F.
    const std::string frameworkName = good.substr(0, good.rfind('/')).substr(good.substr(0, good.rfind('/')).rfind('/') + 1);
    const std::string base = MakeBase("linked");
    const std::string elsewhere = MakeBase("elsewhere");
    // The link points to a real, usable directory, so the refusal is about the link itself and not
    // about a broken target.
    ASSERT_EQ(symlink(elsewhere.c_str(), (base + "/" + frameworkName).c_str()), 0);
    EXPECT_EQ(Code([] { SwapFolder("C:\\linked"); }), 200);
    // A plain file in the same place is refused with the same code, whereas a base folder that
    // does not exist gives 303.
    Touch(MakeBase("filed") + "/" + frameworkName);
    EXPECT_EQ(Code([] { SwapFolder("C:\\filed"); }), 200);
    EXPECT_EQ(Code([] { SwapFolder("C:\\absent"); }), 303);
}

TEST(StaleSwapFiles, OnlyNumberedSegmentFilesGo) {
    MakeBase("swap");
    const std::string folder = SwapFolder("C:\\swap");
    // The first two end in a hexadecimal number, and case does not matter. The others have no
    // number, a G that is no hexadecimal digit, or a different prefix.
    for (const char* name : {"SWP_1F", "swp_a0", "SWP_", "SWP_1G", "SWAP_1"}) Touch(folder + "/" + name);
    // The name matches but it is a directory, so it has to stay, as does the link named SWP_5
    // below.
    mkdir((folder + "/SWP_2").c_str(), 0700);
    const std::string outside = MakeBase("outside") + "/keep";
    Touch(outside);
    ASSERT_EQ(symlink(outside.c_str(), (folder + "/SWP_5").c_str()), 0);

    // The second folder was never made, and that must not raise an error.
    RemoveStaleSwapFiles(Folders({"C:\\swap", "C:\\missing"}), Guid());
    EXPECT_FALSE(Exists(folder + "/SWP_1F"));
    EXPECT_FALSE(Exists(folder + "/swp_a0"));
    for (const char* name : {"SWP_", "SWP_1G", "SWAP_1", "SWP_2", "SWP_5"}) EXPECT_TRUE(Exists(folder + "/" + name)) << name;
    EXPECT_TRUE(Exists(outside));
}

TEST(StaleSwapFiles, ASegmentInUseStays) {
    auto file = SmallFile();
    ASSERT_TRUE(file);
    const std::string path = file->GetSegments().begin()->second->GetPath();
    RemoveStaleSwapFiles(Folders({"C:\\swap"}), Guid());
    EXPECT_TRUE(Exists(path));
}

QV_CHILD_MAIN(HoldSwapSegment) {
    auto file = ZTSwapFile::Create(Folders({"C:\\swap"}), kSlot, kSlot, 1 << 20, Guid());
    // An empty string tells the parent that no file could be made, so it fails its assertion
    // instead of waiting.
    testkit::ChildSend(file ? file->GetSegments().begin()->second->GetPath() : "");
    // Blocks here so that the file object, and with it the segment, stays alive until the parent
    // kills the process.
    testkit::ChildReceive();
    return 0;
}

TEST(StaleSwapFiles, ARunningProcessKeepsItsSegmentAndACrashedOneLosesIt) {
    // The child does not make the base folder itself, so it has to exist before the child starts.
    MakeBase("swap");
    testkit::ChildProcess child("HoldSwapSegment");
    const std::string path = child.Expect();
    ASSERT_FALSE(path.empty());
    RemoveStaleSwapFiles(Folders({"C:\\swap"}), Guid());
    EXPECT_TRUE(Exists(path));
    child.Kill();
    // The process must be gone before the second clean-up, since its segment counts as in use
    // while it runs.
    child.Wait();
    EXPECT_TRUE(Exists(path));  // a crash leaves it behind
    // The same call spared the file before. Only the end of its owner has changed, so being in use
    // must not outlast the process.
    RemoveStaleSwapFiles(Folders({"C:\\swap"}), Guid());
    EXPECT_FALSE(Exists(path));
}

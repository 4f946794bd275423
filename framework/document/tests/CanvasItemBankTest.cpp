// The item bank: its chain of rows, saves that write nothing, damaged chains, progress, temporary files,
// copies between banks, outside paths that are no files, and a document edited between two saves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "framework/document/tests/CanvasItemTestKit.h"
#include "framework/document/tests/DamagedLinkTestKit.h"

using namespace itemtest;

namespace {

class CanvasItemBankTest : public ItemsTest {};

std::string Id(const std::shared_ptr<ZTCanvasItemBase>& item) { return std::to_string(item->GetMainId()); }

std::string TempPath(const std::shared_ptr<ZTCanvasItemBase>& item) {
    ZTString path;
    return item && item->GetTemporaryFilePath(path) ? Host(path) : std::string();
}

// A saved bank of movies (three unless told) in uuid order.
std::vector<std::shared_ptr<ZTCanvasItemBase>> WriteMovies(const DBFile& file, uint8_t count = 3) {
    std::vector<std::shared_ptr<ZTCanvasItemBase>> items;
    Document doc(file);
    for (uint8_t i = 1; i <= count; ++i) {
        items.push_back(doc.Add<ZTCanvasItemMovie>(Uuid(i)));
        items.back()->SetExternalFilePath(S("C:\\m.mov"));
    }
    SaveDocument(file, doc);
    return items;
}

// Runs f on a thread of its own that has given up the powers to pass over file permissions, so that a
// folder's mode counts even for the superuser (capabilities belong to a thread).
template <class F>
void WithoutPermissionOverride(F f) {
    std::thread worker([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) == 0) {
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                data[cap / 32].effective &= ~(1u << (cap % 32));
            EXPECT_EQ(syscall(SYS_capset, &header, data), 0);
        }
        f();
    });
    worker.join();
}

} // namespace

TEST_F(CanvasItemBankTest, ItemsChainInUuidOrderWhateverTheAddingOrder) {
    std::vector<std::shared_ptr<ZTCanvasItemBase>> items;
    {
        Document doc(file);
        for (uint8_t first : {0x30, 0x10, 0xF0, 0x20}) {
            auto item = doc.Add<ZTCanvasItemMovie>(Uuid(first, 0xAB));
            item->SetCaption(S(std::to_string(first).c_str()));
            items.push_back(item);
        }
        // A second item under a UUID already there: true, the first stays.
        auto second = MakeCanvasItem<ZTCanvasItemMovie>(doc.bank, 0, true);
        second->SetCaption(S("second"));
        EXPECT_TRUE(doc.bank->AddItem(second, Uuid(0x10, 0xAB), true));
        EXPECT_FALSE(doc.bank->AddItem(nullptr, Uuid(0x11), true));
        EXPECT_EQ(Narrow(doc.bank->FindItem(Uuid(0x10, 0xAB))->GetCaption()), "16");
        EXPECT_FALSE(doc.bank->FindItem(Uuid(0x11)));
        SaveDocument(file, doc);
        // Sorted: 0x10, 0x20, 0x30, 0xF0.
        EXPECT_EQ(Ask("SELECT BankRootItemMainIndex, ModelBankMainIndex FROM CanvasItemBank;\n"), Id(items[1]) + "|0\n");
        EXPECT_EQ(Ask("SELECT ItemCaption, ItemNextItemMainIndex, ItemUuid FROM CanvasItem ORDER BY ItemNextItemMainIndex = 0, "
                      "ItemUuid;\n"),
                  "16|" + Id(items[3]) + "|" + UuidText(Uuid(0x10, 0xAB)) + "\n32|" + Id(items[0]) + "|" +
                      UuidText(Uuid(0x20, 0xAB)) + "\n48|" + Id(items[2]) + "|" + UuidText(Uuid(0x30, 0xAB)) +
                      "\n240|0|" + UuidText(Uuid(0xF0, 0xAB)) + "\n");
    }
    EXPECT_EQ(Ask("SELECT count(*) FROM CanvasItem;\n"), "4\n");
    OpenedDocument opened(file);
    ASSERT_TRUE(opened.read);
    std::string captions;
    for (const auto& [uuid, item] : opened.Bank().GetItems()) captions += Narrow(item->GetCaption()) + ",";
    EXPECT_EQ(captions, "16,32,48,240,");
}

TEST_F(CanvasItemBankTest, AnUnchangedBankWritesNothing) {
    {
        Document doc(file);
        WriteHost(root + "/s.wav", "sound");
        ASSERT_TRUE(doc.Add<ZTCanvasItemAudio>(Uuid(1))->SetInternalFileByCopy(Win(root + "/s.wav"), ZTString()));
        doc.Add<ZTCanvasItemImage>(Uuid(2))->SetExternalFilePath(S("C:\\i.png"));
        SaveDocument(file, doc);
    }
    const std::string before = ReadHost(file.host);
    auto progress = ZTProgress::Create(0, false);
    {
        OpenedDocument opened(file);
        ASSERT_TRUE(opened.read);
        ProgressSetPosition(progress, 10);
        EXPECT_TRUE(opened.Bank().Write(opened.db, false, progress));
        EXPECT_FALSE(opened.Bank().IsDirty());
        EXPECT_TRUE(opened.db.Close());
    }
    EXPECT_EQ(ProgressGetPosition(progress), 10);
    EXPECT_TRUE(ReadHost(file.host) == before) << "an unchanged bank changed its file";
}

TEST_F(CanvasItemBankTest, ProgressAdvancesByOnePerItem) {
    auto progress = ZTProgress::Create(0, false);
    {
        Document doc(file);
        for (uint8_t i = 1; i <= 3; ++i) doc.Add<ZTCanvasItemMovie>(Uuid(i))->SetExternalFilePath(S("C:\\m.mov"));
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        ProgressSetPosition(progress, 4);
        SaveDocument(db, doc, progress);
        EXPECT_EQ(ProgressGetPosition(progress), 7);
        ASSERT_TRUE(db.Close());
    }
    ProgressSetPosition(progress, 100);
    OpenedDocument opened(file, true, progress);
    ASSERT_TRUE(opened.read);
    EXPECT_EQ(ProgressGetPosition(progress), 103);
}

TEST_F(CanvasItemBankTest, EmptyBanksAndMissingRows) {
    const DBFile other = FileInRoot("docs/empty.clip");
    {
        Document doc(other);
        SaveDocument(other, doc);
    }
    EXPECT_EQ(Sqlite3(other.host, "SELECT BankRootItemMainIndex, ModelBankMainIndex FROM CanvasItemBank;\n"), "0|0\n");
    EXPECT_EQ(Sqlite3(other.host, "SELECT count(*) FROM CanvasItem;\n"), "0\n");
    Sqlite3(other.host, "DROP TABLE CanvasItem;\n");
    {
        OpenedDocument opened(other);
        EXPECT_TRUE(opened.read);
        EXPECT_TRUE(opened.Bank().GetItems().empty());
    }
    // A file without the bank's table has nothing to read; one without the bank's row fails.
    Sqlite3(other.host, "DELETE FROM CanvasItemBank;\n");
    {
        OpenedDocument opened(other);
        EXPECT_FALSE(opened.read);
    }
    Sqlite3(other.host, "DROP TABLE CanvasItemBank;\n");
    OpenedDocument opened(other);
    EXPECT_TRUE(opened.read);
    // A file that declares no bank makes none.
    auto bare = ZTElementSchemeArray::Create();
    auto rootOnly = DocumentRoot::Make(bare->FindOrAdd(S("Material"), kOwnerRoot), ZTString());
    EXPECT_FALSE(ZTCanvasItemBank::Create(rootOnly, 0));
}

TEST_F(CanvasItemBankTest, DamagedChainsEndTheRead) {
    const auto items = WriteMovies(file);
    const std::string first = Id(items[0]), second = Id(items[1]), third = Id(items[2]);
    // NULL is no link: the read fails after that item, whose link is kept.
    Ask("UPDATE CanvasItem SET ItemNextItemMainIndex = NULL WHERE MainId = " + second + ";\n");
    {
        OpenedDocument opened(file);
        EXPECT_FALSE(opened.read);
        EXPECT_EQ(opened.Bank().GetItems().size(), 2u);
    }
    // A chain that comes back to a row already read stops there, keeping what it read.
    Ask("UPDATE CanvasItem SET ItemNextItemMainIndex = " + third + " WHERE MainId = " + second + ";\n"
        "UPDATE CanvasItem SET ItemNextItemMainIndex = " + first + " WHERE MainId = " + third + ";\n");
    {
        OpenedDocument opened(file);
        EXPECT_FALSE(opened.read);
        EXPECT_EQ(opened.Bank().GetItems().size(), 3u);
    }
    Ask("UPDATE CanvasItem SET ItemNextItemMainIndex = " + third + " WHERE MainId = " + third + ";\n");
    {
        OpenedDocument opened(file);
        EXPECT_FALSE(opened.read);
        EXPECT_EQ(opened.Bank().GetItems().size(), 3u);
    }
    // A link to a row that is not there fails after the rows before it.
    Ask("UPDATE CanvasItem SET ItemNextItemMainIndex = 999 WHERE MainId = " + second + ";\n");
    {
        OpenedDocument opened(file);
        EXPECT_FALSE(opened.read);
        EXPECT_EQ(opened.Bank().GetItems().size(), 2u);
    }
    // A row of another bank is not this bank's.
    Ask("UPDATE CanvasItem SET ItemNextItemMainIndex = " + third + " WHERE MainId = " + second + ";\n"
        "UPDATE CanvasItem SET ItemNextItemMainIndex = 0, BankId = 77 WHERE MainId = " + third + ";\n");
    {
        OpenedDocument opened(file);
        EXPECT_FALSE(opened.read);
        EXPECT_EQ(opened.Bank().GetItems().size(), 2u);
    }
    // Items but no item table.
    Ask("DROP TABLE CanvasItem;\n");
    OpenedDocument opened(file);
    EXPECT_FALSE(opened.read);
    EXPECT_TRUE(opened.Bank().GetItems().empty());
}

// A chain that comes back to an item read before keeps that link through a save of every item: every open
// stops at it alike, none gains the items it passes over or loses the link.
TEST_F(CanvasItemBankTest, AChainThatComesBackKeepsItsLinkThroughASave) {
    const auto items = WriteMovies(file);
    Ask("UPDATE CanvasItem SET ItemNextItemMainIndex = " + Id(items[0]) + " WHERE MainId = " + Id(items[2]) + ";\n");
    const std::string kLinks = "SELECT count(*) FROM CanvasItem WHERE ItemNextItemMainIndex != 0;\n";
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        OpenedDocument opened(file);
        EXPECT_FALSE(opened.read) << "the open tells of the link it stopped at";
        EXPECT_EQ(opened.Bank().GetItems().size(), 3u);
        opened.Bank().NotifyChanged();
        for (const auto& item : opened.Bank().GetItems()) item.second->NotifyChanged();
        opened.Save();
        opened.db.Close();
        EXPECT_EQ(Ask(kLinks), "3\n") << "the link back is written again";
    }
}

// An item link that finds no row (its row's keys or the link damaged with the sqlite3 tool, or its id also held
// by another, different row) is kept: the bank,
// changed and saved, writes it back after the items it read, and every other row as the undamaged save does.
TEST_F(CanvasItemBankTest, AnItemLinkThatFindsNoRowIsWrittenBackAsItWas) {
    const auto items = WriteMovies(file);
    const auto saveChanged = [&](bool* unread) {
        OpenedDocument opened(file);
        if (unread) *unread = opened.Bank().HasUnreadItems();
        const size_t count = opened.Bank().GetItems().size();
        opened.Bank().NotifyChanged();
        opened.Save();
        return std::to_string(count);
    };
    const auto keys = dbtest::DamagedKeys();
    // The third item given the second's id: the second's link names two different rows, so neither.
    const std::string second = Id(items[1]);
    dbtest::CheckDamagedLinksAreKept(file, {"CanvasItemBank", "CanvasItem"},
                                     {
                                         {"CanvasItem", "MainId", Id(items[1]), keys, "1"},
                                         {"CanvasItem", "MainId", Id(items[2]), {second.c_str()}, "1"},
                                         {"CanvasItem", "BankId", Id(items[2]), keys, "2"},
                                         {"CanvasItem", "MainId", Id(items[0]), keys, "0"},
                                         {"CanvasItem", "ItemNextItemMainIndex", Id(items[0]), keys, "1", true},
                                         {"CanvasItemBank", "BankRootItemMainIndex", "1", keys, "0", true},
                                     },
                                     saveChanged);
}

// A chain long enough that its later rows are found through the open's row index: an item link to an id that
// another, different row also holds still reads as a link to no row there, and an exact copy as the one row.
TEST_F(CanvasItemBankTest, AnIndexedItemLinkToAnIdTwoRowsHoldReadsAsNoRowUnlessTheyAreCopies) {
    const auto items = WriteMovies(file, 48);
    const std::string pristine = file.host + ".pristine";
    std::filesystem::copy_file(file.host, pristine);
    const auto read = [&] {
        OpenedDocument opened(file);
        return std::to_string(opened.Bank().GetItems().size()) + (opened.Bank().HasUnreadItems() ? " unread" : "");
    };
    // The last item given the id of the fortieth.
    Ask("UPDATE CanvasItem SET MainId = " + Id(items[39]) + " WHERE MainId = " + Id(items[47]) + ";\n");
    EXPECT_EQ(read(), "39 unread");
    // The fortieth row copied cell for cell, its copy placed first.
    std::filesystem::copy_file(pristine, file.host, std::filesystem::copy_options::overwrite_existing);
    Ask("CREATE TEMP TABLE copied AS SELECT * FROM CanvasItem WHERE MainId = " + Id(items[39]) + ";\n"
        "UPDATE copied SET _ZT_ID = -1;\nINSERT INTO CanvasItem SELECT * FROM copied;\n");
    ASSERT_EQ(Ask("SELECT count(*) FROM CanvasItem WHERE MainId = " + Id(items[39]) + ";\n"), "2\n");
    EXPECT_EQ(read(), "48");
}

// An item of any kind that can hold a file inside whose stored bytes are not found (its binary link, its
// binary row's keys damaged) or that is held in a way its kind cannot hold is kept as stored: the read fails and tells,
// the item stays in the bank, and a save writes its row and its bytes back as they were.
TEST_F(CanvasItemBankTest, AnItemWhoseStoredBytesAreNotFoundIsKeptAsStored) {
    std::vector<std::shared_ptr<ZTCanvasItemBase>> items;
    {
        Document doc(file);
        const char* names[] = {"loud.wav", "stand.pose", "walk.bvh", "intro.mp4", "cover.png", "ch1.clip"};
        items = {doc.Add<ZTCanvasItemAudio>(Uuid(1)), doc.Add<ZTCanvasItemPose>(Uuid(2)),
                 doc.Add<ZTCanvasItemMotion>(Uuid(3)), doc.Add<ZTCanvasItemMovie>(Uuid(4)),
                 doc.Add<ZTCanvasItemImage>(Uuid(5)), doc.Add<ZTCanvasItemQuilProject>(Uuid(6))};
        for (size_t i = 0; i < items.size(); ++i) {
            WriteHost(root + "/" + names[i], std::string("bytes of ") + names[i]);
            ASSERT_TRUE(items[i]->SetInternalFileByCopy(Win(root + "/" + names[i]), ZTString()));
        }
        SaveDocument(file, doc);
    }
    const auto saveChanged = [&](bool* unread) {
        OpenedDocument opened(file);
        if (unread) *unread = opened.Bank().HasUnreadItems() && !opened.read;
        const size_t count = opened.Bank().GetItems().size();
        opened.Bank().NotifyChanged();
        opened.Save();
        return std::to_string(count);
    };
    const auto keys = dbtest::DamagedKeys();
    const auto binaryOf = [&](size_t i) {
        return "(SELECT ItemBinaryMainIndex FROM CanvasItem WHERE MainId = " + Id(items[i]) + ")";
    };
    std::vector<dbtest::DamagedLinkCase> cases;
    for (size_t i = 0; i < items.size(); ++i) {
        cases.push_back({"CanvasItem", "ItemBinaryMainIndex", Id(items[i]), keys, "6", true});
        cases.push_back({"CanvasItemBinary", "MainId", binaryOf(i), keys, "6"});
        cases.push_back({"CanvasItem", "ItemDataHoldMethod", Id(items[i]),
                         {"'MemoryData'", "'Instance'", "'abc'", "NULL", "x'00'", "'internalfilepath'"}, "6"});
    }
    dbtest::CheckDamagedLinksAreKept(file, {"CanvasItemBank", "CanvasItem", "CanvasItemBinary"}, cases, saveChanged);
}

TEST_F(CanvasItemBankTest, TemporaryFilesOfEveryKindGoWithTheBankAndTheUsersFilesStay) {
    WriteHost(root + "/loud.WAV", "wave");
    WriteHost(root + "/pic.png", "png");
    WriteHost(root + "/walk.Bvh", "motion");
    std::string wav, png, bvh;
    {
        Document doc(file);
        auto a = MakeCanvasItem<ZTCanvasItemAudio>(doc.bank, 0, true);
        ASSERT_TRUE(a->SetInternalFileByCopy(Win(root + "/loud.WAV"), ZTString()));
        EXPECT_TRUE(doc.bank->AddItem(a, Uuid(1), true));
        EXPECT_TRUE(doc.bank->AddItem(a, Uuid(1), true));  // again: kept once, recorded again
        auto p = MakeCanvasItem<ZTCanvasItemAudio>(doc.bank, 0, true);
        ASSERT_TRUE(p->SetInternalFileByCopy(Win(root + "/pic.png"), ZTString()));
        EXPECT_TRUE(doc.bank->AddItem(p, Uuid(2), true));
        auto m = MakeCanvasItem<ZTCanvasItemMotion>(doc.bank, 0, true);
        ASSERT_TRUE(m->SetInternalFileByCopy(Win(root + "/walk.Bvh"), ZTString()));
        EXPECT_TRUE(doc.bank->AddItem(m, Uuid(3), true));
        // A held file outside the temporary folder is never the bank's to delete.
        auto o = MakeCanvasItem<ZTCanvasItemAudio>(doc.bank, 0, true);
        EXPECT_TRUE(doc.bank->AddItem(o, Uuid(4), true));
        wav = TempPath(a);
        png = TempPath(p);
        bvh = TempPath(m);
        EXPECT_EQ(wav.substr(wav.rfind('.')), ".WAV");
        EXPECT_EQ(doc.bank->GetTemporaryFiles().size(), 4u);
        for (const auto& f : {wav, png, bvh}) EXPECT_TRUE(std::filesystem::exists(f)) << f;
    }
    EXPECT_FALSE(std::filesystem::exists(wav));
    EXPECT_FALSE(std::filesystem::exists(bvh));
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_EQ(ReadHost(root + "/loud.WAV"), "wave");
    EXPECT_EQ(ReadHost(root + "/pic.png"), "png");
    EXPECT_EQ(ReadHost(root + "/walk.Bvh"), "motion");
}

// Every kind held inside gets a temporary copy of its bytes at each open, whatever its stored extension (one
// no kind lists, none at all), and so does an item given a file while in the bank; all go when the document
// closes.
TEST_F(CanvasItemBankTest, EveryTemporaryCopyGoesWhenItsDocumentCloses) {
    const auto before = TempFiles();
    struct Case {
        std::shared_ptr<ZTCanvasItemBase> (*add)(Document&, const ZTUuid&);
        const char* source;
    };
    const Case cases[] = {
        {[](Document& d, const ZTUuid& u) -> std::shared_ptr<ZTCanvasItemBase> { return d.Add<ZTCanvasItemAudio>(u); }, "s.wav"},
        {[](Document& d, const ZTUuid& u) -> std::shared_ptr<ZTCanvasItemBase> { return d.Add<ZTCanvasItemAudio>(u); }, "s.xyz"},
        {[](Document& d, const ZTUuid& u) -> std::shared_ptr<ZTCanvasItemBase> { return d.Add<ZTCanvasItemPose>(u); }, "a.pose"},
        {[](Document& d, const ZTUuid& u) -> std::shared_ptr<ZTCanvasItemBase> { return d.Add<ZTCanvasItemMotion>(u); }, "b.bvh"},
        {[](Document& d, const ZTUuid& u) -> std::shared_ptr<ZTCanvasItemBase> { return d.Add<ZTCanvasItemMovie>(u); }, "m.mp4"},
        {[](Document& d, const ZTUuid& u) -> std::shared_ptr<ZTCanvasItemBase> { return d.Add<ZTCanvasItemMovie>(u); }, "film"},
        {[](Document& d, const ZTUuid& u) -> std::shared_ptr<ZTCanvasItemBase> { return d.Add<ZTCanvasItemImage>(u); }, "i.PNG"},
        {[](Document& d, const ZTUuid& u) -> std::shared_ptr<ZTCanvasItemBase> { return d.Add<ZTCanvasItemQuilProject>(u); }, "ch1.clip"},
        {[](Document& d, const ZTUuid& u) -> std::shared_ptr<ZTCanvasItemBase> { return d.Add<ZTCanvasItemQuilProject>(u); }, "work"},
    };
    {
        Document doc(file);
        uint8_t next = 1;
        for (const auto& c : cases) {
            WriteHost(root + "/media/" + c.source, std::string("bytes of ") + c.source);
            ASSERT_TRUE(c.add(doc, Uuid(next++))->SetInternalFileByCopy(Win(root + "/media/" + c.source), ZTString()))
                << c.source;
        }
        SaveDocument(file, doc);
    }
    EXPECT_EQ(TempFiles(), before) << "the saving document's copies";
    WriteHost(root + "/media/late.ogg", "late");
    WriteHost(root + "/media/again.mov", "again");
    {
        OpenedDocument opened(file);
        ASSERT_TRUE(opened.read);
        ASSERT_EQ(opened.Bank().GetItems().size(), std::size(cases));
        EXPECT_EQ(TempFiles().size(), before.size() + std::size(cases));
        for (const auto& [uuid, item] : opened.Bank().GetItems()) {
            ZTString temp;
            ASSERT_TRUE(item->GetTemporaryFilePath(temp));
        }
        // Given a file while in the bank: a sound embedded, a movie given another.
        auto late = opened.doc->Add<ZTCanvasItemAudio>(Uuid(0x40));
        late->SetExternalFilePath(Win(root + "/media/late.ogg"));
        ASSERT_TRUE(late->EmbedExternalFile());
        ASSERT_TRUE(opened.Bank().FindItem(Uuid(5))->SetInternalFileByCopy(Win(root + "/media/again.mov"), ZTString()));
        EXPECT_EQ(TempFiles().size(), before.size() + std::size(cases) + 2);
    }
    EXPECT_EQ(TempFiles(), before);
    EXPECT_EQ(ReadHost(root + "/media/late.ogg"), "late");
    EXPECT_EQ(ReadHost(root + "/media/again.mov"), "again");
    for (const auto& c : cases) EXPECT_EQ(ReadHost(root + "/media/" + c.source), std::string("bytes of ") + c.source);
}

TEST_F(CanvasItemBankTest, ClonesIntoAnotherBankHoldFilesOfTheirOwn) {
    WriteHost(root + "/voice.wav", std::string("voice\0\1\2", 8));
    auto source = std::make_unique<Document>(file);
    auto audio = MakeCanvasItem<ZTCanvasItemAudio>(source->bank, 0, true);
    ASSERT_TRUE(audio->SetInternalFileByCopy(Win(root + "/voice.wav"), ZTString()));
    ASSERT_TRUE(source->bank->AddItem(audio, Uuid(9), true));
    audio->SetCaption(S("voice"));
    audio->SetRegisteredDirect(3);
    auto outside = source->Add<ZTCanvasItemImage>(Uuid(10));
    outside->SetExternalFilePath(S("C:\\pictures\\x.png"));

    const DBFile otherFile = FileInRoot("docs/other.clip");
    auto target = std::make_unique<Document>(otherFile);
    for (uint8_t i : {9, 10}) {
        auto found = source->bank->FindItem(Uuid(i));
        auto clone = found->Clone(target->bank, source->bank);
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->GetParent(), target->bank);
        EXPECT_TRUE(target->bank->AddItem(clone, Uuid(i), true));
    }
    auto copy = target->bank->FindItem(Uuid(9));
    EXPECT_EQ(copy->GetKindCode(), kCanvasItemAudio);
    EXPECT_EQ(Narrow(copy->GetCaption()), "voice");
    EXPECT_EQ(copy->GetRegisteredDirect(), 3u);
    const std::string mine = TempPath(audio), theirs = TempPath(copy);
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(theirs.empty());
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(std::filesystem::path(theirs).filename().string().rfind("qvdata_tmp", 0), 0u);
    EXPECT_EQ(ReadHost(theirs), ReadHost(mine));
    EXPECT_EQ(HeldPath(target->bank->FindItem(Uuid(10))), "C:\\pictures\\x.png");
    // Either bank's files go with it alone.
    audio.reset();
    outside.reset();
    source.reset();
    EXPECT_FALSE(std::filesystem::exists(mine));
    EXPECT_EQ(ReadHost(theirs), std::string("voice\0\1\2", 8));
    SaveDocument(otherFile, *target);
    EXPECT_EQ(Sqlite3(otherFile.host, "SELECT hex(ItemBinaryData) FROM CanvasItemBinary;\n"),
              Hex(std::string("voice\0\1\2", 8)) + "\n");
    copy.reset();
    target.reset();
    EXPECT_FALSE(std::filesystem::exists(theirs));
}

TEST_F(CanvasItemBankTest, APipeAtAnOutsidePathIsNeverOpened) {
    const std::string pipe = root + "/media/pipe.wav";
    std::filesystem::create_directories(root + "/media");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    Document doc(file);
    auto audio = doc.Add<ZTCanvasItemAudio>(Uuid(1));
    audio->SetExternalFilePath(Win(pipe));
    const auto before = TempFiles();
    auto answer = std::async(std::launch::async, [&] {
        ZTString copy;
        ZTData bytes;
        return std::vector<bool>{audio->EmbedExternalFile(), CopyToTempFile(Win(pipe), ZTString(), copy),
                                 ReadFileData(Win(pipe), bytes), audio->SetInternalFileByCopy(Win(pipe), ZTString())};
    });
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Something opened the pipe and waits for a writer: give it one so that the test ends.
        const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        FAIL() << "a pipe named by a document was opened";
    }
    EXPECT_EQ(answer.get(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(audio->GetHoldMethod(), kHoldExternalFilePath);
    EXPECT_EQ(TempFiles(), before);
}

TEST_F(CanvasItemBankTest, AnUnwritableTemporaryFolderFailsEveryWriteAndLeavesNothing) {
    WriteHost(root + "/s.wav", "sound");
    Document doc(file);
    auto inside = doc.Add<ZTCanvasItemAudio>(Uuid(1));
    ASSERT_TRUE(inside->SetInternalFileByCopy(Win(root + "/s.wav"), ZTString()));
    auto outside = doc.Add<ZTCanvasItemAudio>(Uuid(2));
    outside->SetExternalFilePath(Win(root + "/s.wav"));
    const Document target(FileInRoot("docs/t.clip"));
    const std::string folder = Host(TempFolder());
    const auto before = TempFiles();
    // The platform keeps its user's temporary folder at mode 0700: a folder of another owner keeps its mode.
    if (geteuid() != 0) GTEST_SKIP() << "needs to give the temporary folder to another user";
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    WithoutPermissionOverride([&] {
        ZTString path;
        EXPECT_FALSE(MakeTempFilePath(S("qvdata_tmp"), S("wav"), path));
        EXPECT_FALSE(CopyToTempFile(Win(root + "/s.wav"), ZTString(), path));
        EXPECT_FALSE(WriteTempFile(dbtest::Pattern(10, 1), S("wav"), path));
        EXPECT_FALSE(outside->EmbedExternalFile());
        EXPECT_EQ(outside->GetHoldMethod(), kHoldExternalFilePath);
        EXPECT_FALSE(outside->SetInternalFileByCopy(Win(root + "/s.wav"), ZTString()));
        EXPECT_FALSE(outside->SetInternalFileFromData(dbtest::Pattern(10, 1), S("wav")));
        EXPECT_EQ(outside->GetHoldMethod(), kHoldExternalFilePath);
        auto clone = inside->Clone(target.bank, doc.bank);
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->GetHoldMethod(), kHoldNone);
    });
    EXPECT_EQ(chown(folder.c_str(), 0, 0), 0);
    EXPECT_EQ(chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(TempFiles(), before);
}

TEST_F(CanvasItemBankTest, ASavedDocumentOpenedEditedAndSavedChangesOnlyWhatWasEdited) {
    WriteHost(root + "/media/theme.ogg", "theme music");
    WriteHost(root + "/media/a.pose", "pose bytes");
    {
        Document doc(file);
        auto music = doc.Add<ZTCanvasItemAudio>(Uuid(1));
        music->SetExternalFilePath(Win(root + "/media/theme.ogg"));
        music->SetCaption(S("theme"));
        auto pose = doc.Add<ZTCanvasItemPose>(Uuid(2));
        ASSERT_TRUE(pose->SetInternalFileByCopy(Win(root + "/media/a.pose"), ZTString()));
        doc.Add<ZTCanvasItemImage>(Uuid(3))->SetExternalFilePath(S("C:\\art\\cover.png"));
        doc.Add<ZTCanvasItemQuilProject>(Uuid(4))->SetExternalFilePath(S("C:\\work\\ch1.clip"));
        SaveDocument(file, doc);
    }
    const std::string dump = ".mode quote\nSELECT * FROM CanvasItem ORDER BY MainId;\nSELECT * FROM CanvasItemBinary ORDER BY MainId;\n"
                             "SELECT * FROM CanvasItemBank;\n";
    const std::string first = Ask(dump);
    {
        OpenedDocument opened(file);
        ASSERT_TRUE(opened.read);
        ASSERT_EQ(opened.Bank().GetItems().size(), 4u);
        // Saved again unedited: the same rows.
        opened.Save();
        opened.db.Close();
    }
    EXPECT_EQ(Ask(dump), first);
    {
        OpenedDocument opened(file);
        ASSERT_TRUE(opened.read);
        // The edit: the cover gets a caption; the music is embedded; a new movie comes in.
        auto cover = opened.Bank().FindItem(Uuid(3));
        cover->SetCaption(S("cover art"));
        cover->NotifyChanged();
        auto music = opened.Bank().FindItem(Uuid(1));
        ASSERT_TRUE(music->EmbedExternalFile());
        music->NotifyChanged();
        auto movie = MakeCanvasItem<ZTCanvasItemMovie>(opened.doc->bank, 0, true);
        movie->SetExternalFilePath(S("C:\\films\\intro.mp4"));
        ASSERT_TRUE(opened.Bank().AddItem(movie, Uuid(5), true));
        EXPECT_GT(opened.doc->root->changes, 0);
        opened.Save();
    }
    const std::string second = Ask(dump);
    // Line by line: the pose, its binary row and the bank row are unchanged.
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        return out;
    };
    const auto a = lines(first), b = lines(second);
    std::vector<std::string> gone, added;
    for (const auto& l : a)
        if (std::find(b.begin(), b.end(), l) == b.end()) gone.push_back(l);
    for (const auto& l : b)
        if (std::find(a.begin(), a.end(), l) == a.end()) added.push_back(l);
    // Gone: the theme, the cover and the project, whose next link now names the movie; added: those three,
    // the movie and the theme's new binary row.
    ASSERT_EQ(gone.size(), 3u) << first << "\n---\n" << second;
    EXPECT_EQ(added.size(), 5u) << second;
    EXPECT_EQ(Ask("SELECT ItemCaption, ItemDataHoldMethod, ItemExternalFilePath IS NULL, ItemBinaryMainIndex IS NOT NULL "
                  "FROM CanvasItem ORDER BY ItemUuid;\n"),
              "theme|InternalFilePath|1|1\n|InternalFilePath|1|1\ncover art|ExternalFilePath|0|0\n"
              "|ExternalFilePath|0|0\n|ExternalFilePath|0|0\n");
    EXPECT_EQ(Ask("SELECT hex(y.ItemBinaryData) FROM CanvasItemBinary y JOIN CanvasItem i ON i.ItemBinaryMainIndex = y.MainId "
                  "WHERE i.ItemCaption = 'theme';\n"),
              Hex(std::string("theme music")) + "\n");
    OpenedDocument opened(file);
    ASSERT_TRUE(opened.read);
    EXPECT_EQ(opened.Bank().GetItems().size(), 5u);
    EXPECT_EQ(HeldPath(opened.Bank().FindItem(Uuid(5))), "C:\\films\\intro.mp4");
}

TEST_F(CanvasItemBankTest, ACopyThatFailsAnswersFalseAndLeavesNoWorkFile) {
    WriteHost(root + "/s.wav", "sound");
    const auto before = TempFiles();
    // Without the identifiers its event needs, the file copy throws; the item code answers for it.
    ZTIdentifierRegistry::Destroy();
    ZTString copy;
    EXPECT_FALSE(CopyToTempFile(Win(root + "/s.wav"), ZTString(), copy));
    Document doc(file);
    auto audio = doc.Add<ZTCanvasItemAudio>(Uuid(1));
    audio->SetExternalFilePath(Win(root + "/s.wav"));
    EXPECT_FALSE(audio->EmbedExternalFile());
    EXPECT_EQ(audio->GetHoldMethod(), kHoldExternalFilePath);
    ZTIdentifierRegistry::Create();
    EXPECT_EQ(TempFiles(), before);
    EXPECT_EQ(copy.GetLength(), 0);
}

// An open that cannot make an item's temporary copy (no temporary folder) keeps the item's row and bytes as
// stored and tells of it: a save writes neither another hold method nor loses the bytes, and a later open
// reads every item held inside with its bytes.
TEST_F(CanvasItemBankTest, AnOpenThatCannotCopyAnItemOutKeepsItAsStored) {
    const char* names[] = {"s.wav", "a.pose", "b.bvh", "m.mp4", "i.png", "ch1.clip"};
    {
        Document doc(file);
        std::shared_ptr<ZTCanvasItemBase> items[] = {
            doc.Add<ZTCanvasItemAudio>(Uuid(1)), doc.Add<ZTCanvasItemPose>(Uuid(2)),
            doc.Add<ZTCanvasItemMotion>(Uuid(3)), doc.Add<ZTCanvasItemMovie>(Uuid(4)),
            doc.Add<ZTCanvasItemImage>(Uuid(5)), doc.Add<ZTCanvasItemQuilProject>(Uuid(6))};
        for (size_t i = 0; i < std::size(items); ++i) {
            WriteHost(root + "/media/" + names[i], std::string("bytes\0of ", 9) + names[i]);
            ASSERT_TRUE(items[i]->SetInternalFileByCopy(Win(root + "/media/" + names[i]), ZTString()));
        }
        SaveDocument(file, doc);
    }
    const std::string dump = ".mode quote\nSELECT * FROM CanvasItem ORDER BY MainId;\n"
                             "SELECT * FROM CanvasItemBinary ORDER BY MainId;\n";
    const std::string stored = Ask(dump);
    // A file where the temporary folder should be: the platform makes no folder there.
    const std::string folder = Host(TempFolder());
    std::filesystem::rename(folder, folder + ".away");
    WriteHost(folder, "no folder");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        OpenedDocument opened(file);
        EXPECT_FALSE(opened.read);
        EXPECT_TRUE(opened.Bank().HasUnreadItems());
        EXPECT_EQ(opened.Bank().GetItems().size(), std::size(names));
        opened.Bank().NotifyChanged();
        opened.Save();
    }
    EXPECT_EQ(ReadHost(folder), "no folder");
    std::filesystem::remove(folder);
    std::filesystem::rename(folder + ".away", folder);
    EXPECT_EQ(Ask(dump), stored);
    OpenedDocument opened(file);
    ASSERT_TRUE(opened.read);
    ASSERT_EQ(opened.Bank().GetItems().size(), std::size(names));
    for (uint8_t i = 1; i <= std::size(names); ++i) {
        auto item = opened.Bank().FindItem(Uuid(i));
        ASSERT_TRUE(item);
        EXPECT_EQ(Narrow(item->GetHoldMethodName()), "InternalFilePath") << names[i - 1];
        ZTString temp;
        ASSERT_TRUE(item->GetTemporaryFilePath(temp)) << names[i - 1];
        EXPECT_EQ(ReadHost(Host(temp)), std::string("bytes\0of ", 9) + names[i - 1]);
    }
}

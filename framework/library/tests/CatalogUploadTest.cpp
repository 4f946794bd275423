/*
 * Checks how a catalog decides what may be uploaded and how each element is rendered as one
 * comma-separated text line. Each test gets a new one-catalog package from the fixture, builds
 * groups and items through the shared data object, sets their id and reservation fields directly,
 * then compares the answers with literals. State queries see such edits at once, while upload
 * permission depends on catalog.zip, so those tests save before asking. The line tests reuse the
 * same setup and add thumbnail and data files on disk, because addresses and completeness depend
 * on which files exist.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/tests/PackageTestKit.h"

using namespace Zantor;
using namespace packagetest;

namespace {

class UploadTest : public PackageTest {
protected:
    // The base setup runs first. The catalog pointer is fetched only after NewCatalog, since it
    // points into the tree held by data and is not owned here.
    void SetUp() override {
        PackageTest::SetUp();
        // These two templates reappear in ThumbnailAddresses, filled with the content id and then
        // the file id: "first cid t3".
        ASSERT_TRUE(InitializeCatalogLibrary(ZTString("first %s %s"), ZTString("second %s %s")));
        NewCatalog(1);
        catalog = data.GetCatalogElement();
    }
    void ReadOnly(bool on) { catalog->readonly = on ? 1 : 0; }
    // The loaded tree saved as the package's zipped and packed catalog.
    void SaveZipped() {
        // The path given ends in catalog.xml, but with both flags true the result is expected at
        // catalog.zip beside it. The ASSERT macros leave only this helper on failure, not the
        // calling test.
        ASSERT_TRUE(data.documents.Save(data.documents.GetArchive(), Win(package + "/catalog.xml"), true, true));
        ASSERT_TRUE(Exists(package + "/catalog.zip"));
    }
    Q4TCatalog* catalog = nullptr;
};

TEST_F(UploadTest, UploadStatesByTable) {
    auto* group = data.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
    auto* fresh = data.AddItem(group, ZTString("new"), ZTString("brush"), false);
    auto* reserved = data.AddItem(group, ZTString("reserved"), ZTString("brush"), false);
    // A reservation alone, without a server id, makes this the reserved case. The waiting item
    // below has both a server id and the wait flag.
    reserved->reserveId = 9;
    auto* waiting = data.AddItem(group, ZTString("waiting"), ZTString("brush"), false);
    waiting->itemId = ZTString("srv");
    waiting->reserveWait = 1;
    auto* done = data.AddItem(group, ZTString("done"), ZTString("brush"), false);
    done->itemId = ZTString("srv2");
    // The state is one number, but the kinds are separate yes/no answers and can overlap: the
    // reserved item in a read-only package has state 2 and matches kinds 2 and 4. They can also
    // disagree: a waiting item in a writable package keeps state 3 yet matches no kind.
    const struct {
        bool readOnly;
        Q4TCatalogItem* item;
        int32_t state;
        // Kinds are numbered from 1, so kind k is stored at index k - 1.
        bool kinds[4];
    } cases[] = {
        {true, fresh, 1, {true, false, false, false}},     {false, fresh, 0, {false, false, false, false}},
        {true, reserved, 2, {false, true, false, true}},   {false, reserved, 4, {false, false, false, true}},
        {true, waiting, 3, {false, false, true, false}},   {false, waiting, 3, {false, false, false, false}},
        {true, done, 0, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        ReadOnly(c.readOnly);
        EXPECT_EQ(data.GetUploadState(c.item->uuid), c.state) << U8(c.item->name) << c.readOnly;
        for (int kind = 1; kind <= 4; ++kind)
            EXPECT_EQ(data.IsInUploadState(c.item->uuid, kind), c.kinds[kind - 1]) << U8(c.item->name) << kind;
    }
    // An unknown uuid and the catalog's own uuid both give 0, the same value as an item with
    // nothing to upload.
    EXPECT_EQ(data.GetUploadState(ZTString("unknown")), 0);
    EXPECT_EQ(data.GetUploadState(catalog->uuid), 0);
    EXPECT_TRUE(data.HasServerId(done->uuid));
    EXPECT_FALSE(data.HasServerId(fresh->uuid));
    EXPECT_FALSE(data.HasServerId(catalog->uuid));
    // A read-only package in an install folder counts as installed.
    ReadOnly(true);
    // Only the folder changes here, yet the answers become those of the writable rows: fresh goes
    // from 1 to 0 and reserved from 2 to 4.
    data.packageFolder = Win(root + "/Material/Install2/pkg");
    EXPECT_EQ(data.GetUploadState(fresh->uuid), 0);
    EXPECT_EQ(data.GetUploadState(reserved->uuid), 4);
}

// A group's answer is gathered from its descendants, not from its own fields. The lonely 3D group
// has no server id and nothing below it, so kind 1 is false even in a read-only package.
TEST_F(UploadTest, GroupStatesLookBelowTheGroup) {
    ReadOnly(true);
    auto* lonely = data.AddGroup(nullptr, ZTString("L"), ZTString("character_v4"), false);
    EXPECT_FALSE(data.IsInUploadState(lonely->uuid, 1));
    auto* outer = data.AddGroup(nullptr, ZTString("O"), ZTString("group"), false);
    outer->groupId = ZTString("srv");
    auto* model = data.AddGroup(outer, ZTString("M"), ZTString("room_v3"), false);
    model->reserveWait = 1;
    ReadOnly(false);
    EXPECT_TRUE(data.IsInUploadState(outer->uuid, 3));  // a 3D group below waits, writable or not
    // The model carries the wait flag itself but has nothing below it, so the same flag that makes
    // outer true leaves model false.
    EXPECT_FALSE(data.IsInUploadState(model->uuid, 3));
    auto* plain = data.AddGroup(outer, ZTString("P"), ZTString("group"), false);
    plain->reserveId = 5;
    EXPECT_FALSE(data.IsInUploadState(outer->uuid, 4));  // only 3D groups and items count
    // The item has the same reservation number as its plain parent, but it is the item that turns
    // the answer for outer to true.
    data.AddItem(plain, ZTString("I"), ZTString("brush"), false)->reserveId = 5;
    EXPECT_TRUE(data.IsInUploadState(outer->uuid, 4));
}

TEST_F(UploadTest, ReservationsAndIdentity) {
    auto* plain = data.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
    auto* model = data.AddGroup(plain, ZTString("M"), ZTString("character_v4"), false);
    auto* item = data.AddItem(model, ZTString("I"), ZTString("brush"), false);
    // The null entry is skipped without ending the list, as the two uuids after it still receive
    // 77. The plain group is named too but keeps 0. The temporary strings behind these pointers
    // live until the call's full expression ends.
    data.SetReserveId(List({U8(plain->uuid).c_str(), nullptr, U8(model->uuid).c_str(), U8(item->uuid).c_str()}), 77,
                      nullptr);
    EXPECT_EQ(plain->reserveId, 0);
    EXPECT_EQ(model->reserveId, 77);
    EXPECT_EQ(item->reserveId, 77);
    catalog->contentId = ZTString("c");
    catalog->userId = ZTString("u");
    catalog->originContentId = ZTString("o");
    catalog->registeredAt = ZTString("r");
    // ServerId() yields an assignable reference, so one loop over the common base type fills
    // groups and items alike.
    for (Q4TCatalogEntry* e : std::initializer_list<Q4TCatalogEntry*>{plain, model, item}) {
        e->ServerId() = ZTString("s");
        e->userId = ZTString("u");
        e->registeredAt = ZTString("r");
        e->ver = ZTString("v");
    }
    EXPECT_FALSE(data.HasUnregisteredContent());
    // Copied before the reset, so the later comparison is with the old value and not with the
    // field itself.
    const std::string uuid = U8(item->uuid);
    data.ResetCatalogIdentity();
    // The joined text is empty only if each of the four fields is empty. The catalog's uuid must
    // survive, as it is not part of the server identity.
    EXPECT_EQ(U8(catalog->contentId) + U8(catalog->userId) + U8(catalog->originContentId) + U8(catalog->registeredAt), "");
    EXPECT_EQ(U8(catalog->uuid), "cat-uuid");
    for (Q4TCatalogEntry* e : std::initializer_list<Q4TCatalogEntry*>{plain, model, item})
        EXPECT_EQ(U8(e->ServerId()) + U8(e->userId) + U8(e->registeredAt) + U8(e->ver), "");
    EXPECT_EQ(U8(item->uuid), uuid);
    EXPECT_EQ(U8(item->name), "I");
    // Resetting the identity leaves reservations alone; they are cleared by the separate call
    // below.
    EXPECT_EQ(item->reserveId, 77);
    item->reserveWait = 1;
    data.ResetCatalogReservations();
    EXPECT_EQ(item->reserveId + model->reserveId + item->reserveWait, 0);
}

TEST_F(UploadTest, UnregisteredContent) {
    auto* plain = data.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
    EXPECT_FALSE(data.HasUnregisteredContent());  // plain folder groups never count
    // With the plain group given an id, the true answers that follow can come only from the model
    // and then the item.
    plain->groupId = ZTString("s");
    auto* model = data.AddGroup(plain, ZTString("M"), ZTString("room_v2"), false);
    EXPECT_TRUE(data.HasUnregisteredContent());
    model->groupId = ZTString("s2");
    auto* item = data.AddItem(model, ZTString("I"), ZTString("brush"), false);
    EXPECT_TRUE(data.HasUnregisteredContent());
    EXPECT_TRUE(data.HasUnregisteredContentBelow(plain->uuid));
    // The starting element is included in the search: the item has no children and still reports
    // itself.
    EXPECT_TRUE(data.HasUnregisteredContentBelow(item->uuid));
    item->itemId = ZTString("s3");
    EXPECT_FALSE(data.HasUnregisteredContentBelow(plain->uuid));
    EXPECT_FALSE(data.HasUnregisteredContentBelow(ZTString("unknown")));
    // Every group and item has a server id by now, yet asking with the catalog's own uuid gives
    // true, whereas an unknown uuid gives false.
    EXPECT_TRUE(data.HasUnregisteredContentBelow(catalog->uuid));
}

// In a read-only package the share-edit flag decides. In a writable one uploadable must be set,
// and then a foreign owner blocks the user only while there is no content id: owner "other" with
// user "me" is refused without one and allowed with "c1". An empty user name passes the owner
// check.
TEST_F(UploadTest, UploadPermissionComesFromTheZippedCatalog) {
    const struct {
        bool readOnly, shareEdit, uploadable;
        const char* owner;
        const char* contentId;
        const char* user;
        bool allowed;
    } cases[] = {
        {true, true, true, "", "", "me", true},      {true, false, true, "", "", "me", false},
        {false, false, false, "", "", "me", false},  {false, false, true, "other", "", "me", false},
        {false, false, true, "other", "c1", "me", true}, {false, false, true, "other", "", "", true},
        {false, false, true, "me", "", "me", true},
    };
    EXPECT_FALSE(data.CanUpload(ZTString("me")));  // no catalog.zip
    for (const auto& c : cases) {
        catalog->readonly = c.readOnly;
        catalog->shareEdit = c.shareEdit;
        catalog->uploadable = c.uploadable;
        catalog->userId = ZTString(c.owner);
        catalog->contentId = ZTString(c.contentId);
        // Each row must be saved before the question, because the answer is taken from the zipped
        // catalog and would otherwise reflect the previous row.
        SaveZipped();
        EXPECT_EQ(data.CanUpload(ZTString(c.user)), c.allowed) << c.owner << c.contentId << c.user;
    }
    // A catalog.zip that exists but cannot be read gives the same refusal as a missing one.
    Write(package + "/catalog.zip", "no container");
    EXPECT_FALSE(data.CanUpload(ZTString("me")));
    LeaveCatalogNotWhole("its catalog.zip is no container, the case the test reads");
}

TEST_F(UploadTest, UpdatePermissionNeedsAnEarlierUpload) {
    catalog->userId = ZTString("me");
    SaveZipped();
    EXPECT_FALSE(data.CanUpdateUpload(ZTString("me")));  // never uploaded
    // There is no save between this line and the next check, so the content id is taken from the
    // loaded tree, not from catalog.zip.
    catalog->contentId = ZTString("c1");
    EXPECT_TRUE(data.CanUpdateUpload(ZTString("me")));
    EXPECT_FALSE(data.CanUpdateUpload(ZTString("other")));
    EXPECT_TRUE(data.CanUpdateUpload(ZTString()));
    // This pair of flags is enough for CanUpload in the table above, but not for an update.
    catalog->shareEdit = 1;
    catalog->readonly = 1;
    SaveZipped();
    EXPECT_FALSE(data.CanUpdateUpload(ZTString("me")));  // share editing does not help
}

TEST_F(UploadTest, TwoThreadsAskForUploadPermissionAtOnce) {
    catalog->readonly = 0;
    catalog->uploadable = 1;
    SaveZipped();
    // Both threads add to this counter, so it must be atomic. Each asks 15 times, and a single
    // refusal under concurrent reading would leave the total below 30.
    std::atomic<int> allowed{0};
    auto ask = [&] {
        for (int i = 0; i < 15; ++i)
            if (data.CanUpload(ZTString("me"))) ++allowed;
    };
    std::thread other(ask);
    ask();
    // The lambda captures locals by reference, so the thread must end before they go away, and
    // before the total is read.
    other.join();
    EXPECT_EQ(allowed.load(), 30);
}

// ---- Part lines ----

class PartLineTest : public UploadTest {
protected:
    // Content id and row text are fixed as "cid" and "row" so they can be recognised in the
    // output. On refusal the result is "false:" plus the buffer, so "false:unchanged" also proves
    // that the output was not touched.
    std::string Line(const Q4TCatalogElement* e, bool topLevel, bool serverState, bool serialIds = false,
                     bool editMark = false, bool featurePoint = false) {
        ZTString line("unchanged");
        if (!data.MakePartLine(line, e, ZTString("cid"), ZTString("row"), topLevel, serverState, serialIds, editMark,
                               featurePoint))
            return "false:" + U8(line);
        return U8(line);
    }
    // Builds the expected address from the Windows form of the path, with backslashes turned into
    // slashes.
    std::string Url(const std::string& unixPath) {
        std::string w = U8(Win(unixPath));
        for (char& c : w)
            if (c == '\\') c = '/';
        return "file://" + w;
    }
};

TEST_F(PartLineTest, GroupLinesInBothForms) {
    auto* room = data.AddGroup(nullptr, ZTString("Room, \"big\""), ZTString("room_v2"), false);
    room->ver = ZTString("1.0");
    const std::string u = U8(room->uuid);
    // serverState picks the form: false gives the long one with the row text, true the short one.
    // Quotes inside the name are not escaped. For this group type the long form leaves the id
    // field empty, while the short form fills it.
    EXPECT_EQ(Line(room, false, false), "\"Room, \"big\"\",,,,row,1,0,0,1.0");
    EXPECT_EQ(Line(room, false, true), "\"Room, \"big\"\",,," + u + ",0,,1.0");
    auto* other = data.AddGroup(nullptr, ZTString("Other"), ZTString("other_3dmodel"), false);
    other->required = 1;
    other->overrideValue = 1;
    other->groupId = ZTString("srv");
    EXPECT_EQ(Line(other, false, false, false, true), "\"Other\",,," + U8(other->uuid) + ",row,1,1,1,");
    auto* parts = data.AddGroup(nullptr, ZTString("Parts"), ZTString("faceparts"), false);
    EXPECT_EQ(Line(parts, false, true), "\"Parts\",,," + U8(parts->uuid) + ",0,1,");
    // Serials must be assigned before a line can use them; with serialIds set, the serial takes
    // the place of the uuid.
    data.NumberElements();
    EXPECT_EQ(Line(room, false, true, true), "\"Room, \"big\"\",,," + U8(room->serial) + ",0,,1.0");
    auto* feature = data.AddGroup(nullptr, ZTString("F"), ZTString("group"), false);
    feature->ver = ZTString("2");
    data.AddItem(feature, ZTString("a"), ZTString("brush"), false)->ver = ZTString("1");
    data.AddItem(feature, ZTString("b"), ZTString("brush"), false);
    // With featurePoint set the version field is empty here, though the group has "2" and one of
    // its two items "1". Without it, the group's own "2" is shown.
    EXPECT_EQ(Line(feature, false, true, false, false, true), "\"F\",,," + U8(feature->uuid) + ",0,,");
    EXPECT_EQ(Line(feature, false, true), "\"F\",,," + U8(feature->uuid) + ",0,,2");
    EXPECT_EQ(Line(catalog, false, true), "false:unchanged");
    EXPECT_EQ(Line(nullptr, false, true), "false:unchanged");
}

TEST_F(PartLineTest, ThumbnailAddresses) {
    auto* group = data.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
    auto* one = data.AddItem(group, ZTString("one"), ZTString("brush"), false);
    auto* installed = data.AddItem(group, ZTString("inst"), ZTString("brush"), false);
    auto* two = data.AddItem(group, ZTString("two"), ZTString("brush"), false);
    auto* none = data.AddItem(group, ZTString("none"), ZTString("brush"), false);
    AddFile("t1", ".\\thumbnail\\one.png");
    AddFile("t2", ".\\thumbnail\\inst.png");
    AddFile("t3", ".\\thumbnail\\a.png");
    AddFile("t4", ".\\thumbnail\\b.png");
    AddRefs(one, 1, {"t1"});
    AddRefs(installed, 1, {"t2"});
    AddRefs(two, 1, {"t3", "t4"});
    // Empty content is enough, since only the file's existence matters for the address.
    Write(package + "/thumbnail/one.png", "");
    // The install copy lies under the common install folder in the package's parent's and own names.
    Write(root + "/Common/Install/ziptest/pkg/thumbnail/inst.png", "");
    // The package's own file comes first, then the install copy. With neither on disk the address
    // comes from the templates, one per thumbnail: t3 fills the first field and t4 the second. An
    // item with no thumbnail reference gets "img".
    EXPECT_EQ(Line(one, true, true), "\"one\"," + Url(package + "/thumbnail/one.png") + ",," + U8(one->uuid) + ",0,,");
    EXPECT_EQ(Line(installed, true, true),
              "\"inst\"," + Url(root + "/Common/Install/ziptest/pkg/thumbnail/inst.png") + ",," + U8(installed->uuid) +
                  ",0,,");
    EXPECT_EQ(Line(two, true, true), "\"two\",first cid t3,second cid t4," + U8(two->uuid) + ",0,,");
    EXPECT_EQ(Line(none, true, true), "\"none\",img,," + U8(none->uuid) + ",0,,");
    // The missing thumbnails show in the long form's completeness fields.
    EXPECT_EQ(Line(two, false, false), "\"two\",,," + U8(two->uuid) + ",row,0,0,1,");
    EXPECT_EQ(Line(one, false, false), "\"one\",,," + U8(one->uuid) + ",row,1,0,0,");
}

TEST_F(PartLineTest, UploadStateField) {
    ReadOnly(true);
    auto* group = data.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
    group->groupId = ZTString("srv");
    auto* fresh = data.AddItem(group, ZTString("n"), ZTString("brush"), false);
    auto* waiting = data.AddItem(group, ZTString("w"), ZTString("brush"), false);
    waiting->itemId = ZTString("s");
    waiting->reserveWait = 1;
    // The upload state is an extra field after the version. The number after the uuid is 0 for
    // this item without a server id and 1 for the two elements below that have one.
    EXPECT_EQ(Line(fresh, false, true), "\"n\",,," + U8(fresh->uuid) + ",0,,,1");
    EXPECT_EQ(Line(waiting, false, true), "\"w\",,," + U8(waiting->uuid) + ",1,,");  // state 3: no field
    EXPECT_EQ(Line(group, false, true), "\"G\",,," + U8(group->uuid) + ",1,,,1");    // from the items below
    // In an install folder the field stays but its value falls to 0, for the group as well as for
    // the item.
    data.packageFolder = Win(root + "/Material/Install/pkg");
    EXPECT_EQ(Line(fresh, false, true), "\"n\",,," + U8(fresh->uuid) + ",0,,,0");
    EXPECT_EQ(Line(group, false, true), "\"G\",,," + U8(group->uuid) + ",1,,,0");
}

TEST_F(PartLineTest, MissingFilesAndHostileReferences) {
    auto* group = data.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
    auto* item = data.AddItem(group, ZTString("I"), ZTString("brush"), false);
    AddFile("d", ".\\data\\d.bin");
    AddFile("t", ".\\thumbnail\\t.png");
    AddRefs(item, 0, {"d"});
    AddRefs(item, 1, {"t"});
    Write(package + "/data/d.bin", "");
    Write(package + "/thumbnail/t.png", "");
    // An empty uuid asks about the whole catalog.
    EXPECT_FALSE(data.HasMissingFile(ZTString()));
    EXPECT_FALSE(data.HasMissingFile(group->uuid));
    fs::remove(package + "/data/d.bin");
    EXPECT_TRUE(data.HasMissingFile(ZTString()));
    EXPECT_TRUE(data.HasMissingFile(ZTString("unknown")));  // the whole catalog
    EXPECT_TRUE(data.HasMissingFile(item->uuid));
    data.NumberElements();
    EXPECT_TRUE(data.HasMissingFileBySerial(item->serial));
    Write(root + "/outside.png", "");
    // Both ids are registered again with a path that climbs out of the package.
    AddFile("d", "..\\outside.png");
    AddFile("t", "..\\outside.png");
    EXPECT_TRUE(data.HasMissingFile(item->uuid)) << "a path out of the package names no file of it";
    // A thumbnail path leaving the package refuses the whole line; it does not fall back to a
    // template address or "img".
    EXPECT_EQ(Line(item, true, true), "false:unchanged");
}

} // namespace

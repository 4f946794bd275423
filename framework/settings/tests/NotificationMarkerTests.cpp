/*
 * Marker files in the temporary folder carry notifications between programs, and these tests check
 * how they are named, written, taken and deleted. A write turns a known message text into an empty
 * file under a prefix; a later consume call deletes the files it finds for that prefix and answers
 * with one bit per marker kind. The copy-data endpoint is state shared by the process: while one
 * exists, consuming also takes the markers left for the endpoint's name. Taking a marker removes
 * it, so the order of the consume calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTData.h"
#include "framework/settings/ZTNotificationMarkers.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "testkit/SideNames.h"

using namespace Zantor;

namespace {

// Creates the temporary folder before appending the name, so the entry's parent exists whether or
// not the entry does. Tests call it with an empty name just for that side effect.
ZTString TempEntry(const char* name) {
    ZTString path;
    GetSpecialFolderPath(path, kSpecialFolderTemporary);
    CreateFolderTree(path);
    AppendPath(path, ZTString(name));
    return path;
}

// These eight texts match the eight bits set in 0x1F7, so a text added here also changes that
// expected mask.
const char* const kMessages[] = {"RefreshFolderTagMessage",     "RefreshMaterialListMessage",
                                 "RefreshMaterialMessage",      "RefreshDocumentMessage",
                                 "ChangeDataFolderPathMessage", "FinishSaveGulvaneMessage",
                                 "FinishFanzineDataOutputMessage", "FinishPlugInDownloadMessage"};

// Takes the length from GetSize, so the bytes need no terminator to be copied whole.
std::string Utf8Bytes(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

} // namespace

TEST(NotificationMarkers, TwoWritesMakeOneEmptyFileCountedOnce) {
    TempEntry("");
    EXPECT_TRUE(WriteNotificationMarker(ZTString("RefreshDocumentMessage"), ZTString("RD")));
    EXPECT_TRUE(WriteNotificationMarker(ZTString("RefreshDocumentMessage"), ZTString("RD")));
    const ZTString file = TempEntry("RDRefreshDocument");
    ASSERT_TRUE(PathExists(file));
    EXPECT_EQ(GetFileSizeOfPath(file), 0u);
    // The answer is a set of bits, not a count: two writes reach the same file and give 16 once,
    // not 32.
    EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 16u);
    EXPECT_FALSE(PathExists(file));
    EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 0u);
}

TEST(NotificationMarkers, UnknownOrDifferentlyCasedTextWritesNothing) {
    TempEntry("");
    // Just the first letter differs from a known text, so the lookup has to respect case.
    EXPECT_FALSE(WriteNotificationMarker(ZTString("refreshDocumentMessage"), ZTString("RD")));
    EXPECT_FALSE(WriteNotificationMarker(ZTString(""), ZTString("RD")));
    EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 0u);
}

TEST(NotificationMarkers, EveryMarkerGives1F7AndOtherPrefixesStay) {
    TempEntry("");
    for (const char* m : kMessages) {
        ASSERT_TRUE(WriteNotificationMarker(ZTString(m), ZTString("RD")));
        ASSERT_TRUE(WriteNotificationMarker(ZTString(m), ZTString("XY")));
    }
    // 0x1F7 is 1+2+4+16+32+64+128+256; the bit of value 8 belongs to none of the eight messages.
    EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 0x1F7u);
    EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 0u);
    EXPECT_TRUE(PathExists(TempEntry("XYFinishPlugInDownloadFile")));
    // Deleting clears a prefix without answering bits. The file names need not repeat the message
    // text: RefreshFolderTagMessage leaves a file ending in RemakeFolderTag.
    DeleteNotificationMarkers(ZTString("XY"));
    EXPECT_FALSE(PathExists(TempEntry("XYFinishPlugInDownloadFile")));
    EXPECT_FALSE(PathExists(TempEntry("XYRemakeFolderTag")));
}

TEST(NotificationMarkers, FolderOfAMarkersNameIsIgnored) {
    const ZTString folder = TempEntry("RDRefreshMaterial");
    CreateFolder(folder);
    // The write answers true although a folder already holds the name.
    EXPECT_TRUE(WriteNotificationMarker(ZTString("RefreshMaterialMessage"), ZTString("RD")));
    EXPECT_TRUE(WriteNotificationMarker(ZTString("RefreshFolderTagMessage"), ZTString("RD")));
    // With the folder counted as a marker this would be 1 + 4 = 5.
    EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 1u);
    DeleteNotificationMarkers(ZTString("RD"));
    EXPECT_TRUE(IsFolder(folder));
}

TEST(NotificationMarkers, MarkerNameIsPrefixThenName) {
    ZTString name;
    MakeMarkerName(name, ZTString("RD"), ZTString("RefreshMaterial"));
    EXPECT_EQ(name.GetView(), u"RDRefreshMaterial");
    // The same string is passed again to show that the name is replaced; appending would give
    // RDRefreshMaterialX.
    MakeMarkerName(name, ZTString(""), ZTString("X"));
    EXPECT_EQ(name.GetView(), u"X");
}

// A marker that cannot be deleted (held open by another handle) stays for the next call; the markers
// before and after it are taken and their bits answered.
TEST(NotificationMarkers, AMarkerThatCannotBeDeletedCostsTheOthersNothing) {
    TempEntry("");
    for (const char* m : {"RefreshFolderTagMessage", "RefreshMaterialListMessage", "RefreshMaterialMessage"})
        ASSERT_TRUE(WriteNotificationMarker(ZTString(m), ZTString("RD")));
    {
        ZTFileHandle held(TempEntry("RDRemakeMaterialList"), ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
        // Two files are already deleted when this call returns, so throwing here would lose their
        // bits. The held marker's bit 2 is left out.
        EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 1u | 4u);
        EXPECT_TRUE(PathExists(TempEntry("RDRemakeMaterialList")));
        // With only the held one left, nothing can be taken: the failure is told.
        try {
            ConsumeNotificationMarkers(ZTString("RD"));
            ADD_FAILURE() << "no exception";
        } catch (const ZTFileException& e) {
            EXPECT_EQ(e.GetCode(), 103);
        }
    }
    // The handle closed with the block above, so the marker that stayed behind can now be taken.
    EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 2u);
    EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 0u);
}

// A member's registered name comes from a file any program of the user writes: the markers left for it
// lie in the temporary folder under a short prefix, whatever the name holds, and only that member takes them.
TEST(NotificationMarkers, MarkersLeftForAMemberAreTakenByThatMemberOnly) {
    TempEntry("");
    std::vector<std::string> names{"QvMember", "../../outside", "a/b\\c", ""};
    for (const testkit::STargetName& target : testkit::TargetNames()) names.push_back(target.name);
    for (const std::string& bytes : names) {
        ZTString member, prefix;
        try {
            UTF8ToString(member, bytes.data(), int32_t(bytes.size()));
        } catch (const ZTException&) {
            continue;  // the registry lists no name it cannot decode
        }
        MakeMemberMarkerPrefix(prefix, member);
        // The length is the same for a short name, a path-like one and an empty one, so no part of
        // the name can lengthen the prefix.
        ASSERT_EQ(prefix.GetLength(), 17) << bytes;
        // The range test must come first: isalnum is defined only for values that fit an unsigned
        // char, and a char16_t can be larger.
        for (char16_t c : prefix.GetView()) EXPECT_TRUE(c < 0x80 && std::isalnum(int(c))) << bytes;
        ASSERT_TRUE(LeaveMemberNotificationMarker(ZTString("RefreshDocumentMessage"), member)) << bytes;
        EXPECT_FALSE(LeaveMemberNotificationMarker(ZTString("Hello"), member)) << bytes;
        ZTString markerName;
        MakeMarkerName(markerName, prefix, ZTString("RefreshDocument"));
        EXPECT_TRUE(PathExists(TempEntry(Utf8Bytes(markerName).c_str()))) << bytes;
        // The two consumers that must get nothing run before the right one, because a successful
        // call deletes the file and would hide a wrong match.
        EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 0u) << "taken by a program of no registered name";
        CreateCopyDataEndpoint(ZTString("SomeoneElse"), ZTString("user"));
        EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 0u) << "taken by another member";
        DestroyCopyDataEndpoint();
        // The prefix passed stays RD; only the endpoint's name changes, and that is what brings
        // the member's marker into the answer.
        CreateCopyDataEndpoint(member, ZTString("user"));
        EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 16u) << bytes;
        EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 0u) << bytes;
        DestroyCopyDataEndpoint();
    }
}

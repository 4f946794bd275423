// The pose-correction records: defaults, the correction table handed out and taken back in string order,
// copies that share nothing, and the configuration's bone lengths keyed by identifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKDPoseCorrectionData.h"

using namespace Velkor;
using Zantor::ZTString;

namespace {

// Builds correction tables from short literals, sends them through the records' setters and
// getters, and compares the results as plain text. Table makes a fresh map of fresh lists, filling
// them through Info, and Describe turns a map back into entries such as "AB:2,3,", so one
// comparison covers keys, order and list contents. The tables travel as shared pointers, so the
// tests for sharing change one side after the handover and look at the other. The bone length
// tests use two names with one identifier to show what the key is.
std::string Utf8(const ZTString& s) { return std::string(s.GetView().begin(), s.GetView().end()); }

// The point of interest and the move part make the record more than a bare name, but Describe does
// not print them.
VKDPoseCorrectionInfo Info(const char* name, int32_t kind = 0) {
    VKDPoseCorrectionInfo info;
    info.SetName(ZTString(name));
    info.AddPointOfInterest(VKDName(ZTString("p")));
    VKDMovePartInfo part;
    part.partKind = kind;
    info.AddMovePart(part);
    return info;
}

// Key, then the record names of its list, as one text per entry.
std::vector<std::string> Describe(const VKDPoseCorrectionInfoTable& table) {
    std::vector<std::string> out;
    for (const auto& [key, list] : table) {
        std::string entry = Utf8(key) + ":";
        // The list pointer is followed unchecked, so a table with a null entry must go through a
        // record first, which hands back an empty list in its place.
        for (const auto& info : *list) entry += Utf8(info.GetName()) + ",";
        out.push_back(entry);
    }
    return out;
}

VKDPoseCorrectionInfoMap Table(const std::vector<std::pair<const char*, std::vector<const char*>>>& entries) {
    auto map = std::make_shared<VKDPoseCorrectionInfoTable>();
    for (const auto& [key, names] : entries) {
        // A new list per key, so that changing one entry cannot reach another.
        auto list = std::make_shared<VKDPoseCorrectionInfoList>();
        for (const char* n : names) list->push_back(Info(n));
        (*map)[ZTString(key)] = list;
    }
    return map;
}

} // namespace

TEST(VelkorPoseCorrection, NewRecordsHoldTheirDefaults) {
    const VKDPoseCorrectionData data;
    const VKDAttachInfo& attach = data.GetAttachInfo();
    // A name that was never set has the nil identifier.
    EXPECT_TRUE(attach.boneName.GetUuid().IsNil());
    EXPECT_EQ(attach.GetRatio(), 0.0);
    EXPECT_EQ(attach.GetOffsetPosition(), V3d(0, 0, 0));
    // The default rotation is the identity with the real part first, not four zeros, which would
    // be no rotation.
    EXPECT_EQ(attach.GetOffsetRotation(), Quatd(1, 0, 0, 0));
    EXPECT_EQ(attach.GetScale(), 1.0);
    EXPECT_TRUE(data.GetBoneLengthInfo().empty());
    EXPECT_TRUE(data.GetFeaturePointInfoList().empty());
    const VKDPoseCorrectionInfoMap map = data.GetCorrectionInfoMap();
    // The getter gives an empty table, not a null pointer, so callers may iterate over it without
    // a test. The assertion stops the test before the pointer is followed.
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->empty());

    const VKDMovePartInfo part;
    EXPECT_EQ(part.partKind, 0);
    EXPECT_EQ(part.weight, 1.0);
    EXPECT_EQ(part.isAssistPart, 0);
    const VKDPoseCorrectionInfo info;
    EXPECT_EQ(info.GetName().GetLength(), 0);
    EXPECT_TRUE(info.GetPointsOfInterest().empty() && info.GetMoveParts().empty());
    const VKDFeaturePointInfo point;
    EXPECT_TRUE(point.name.GetUuid().IsNil());
    EXPECT_TRUE(point.GetBone().GetUuid().IsNil());
    EXPECT_EQ(point.GetTranslation(), V3d(0, 0, 0));
    EXPECT_EQ(VKDPoseCorrectionConfig::GetBoneCount(), 66);
}

TEST(VelkorPoseCorrection, TableComesBackInStringOrderWithEmptyListsKept) {
    VKDPoseCorrectionData data;
    data.SetCorrectionInfoMap(Table({{"a", {"1"}}, {"B", {}}, {"AB", {"2", "3"}}, {"A", {"4"}}}));
    const auto map = data.GetCorrectionInfoMap();
    // Capitals come before small letters and a prefix before the longer key, so A, AB, B, a. The
    // empty list of B keeps its key.
    EXPECT_EQ(Describe(*map), (std::vector<std::string>{"A:4,", "AB:2,3,", "B:", "a:1,"}));
    VKDPoseCorrectionData again;
    // What the getter returns is valid input for the setter, and a second trip changes nothing.
    again.SetCorrectionInfoMap(map);
    EXPECT_EQ(Describe(*again.GetCorrectionInfoMap()), Describe(*map));
}

TEST(VelkorPoseCorrection, TableAndRecordShareNothing) {
    VKDPoseCorrectionData data;
    auto given = Table({{"k", {"x"}}});
    data.SetCorrectionInfoMap(given);
    // Changes the list behind the given table's pointer; copying just the map and its pointers
    // would let this reach the record.
    given->at(ZTString("k"))->push_back(Info("added to the given table"));
    (*given)[ZTString("new")] = std::make_shared<VKDPoseCorrectionInfoList>();
    auto out = data.GetCorrectionInfoMap();
    EXPECT_EQ(Describe(*out), (std::vector<std::string>{"k:x,"}));
    // The same test in the other direction: emptying the list handed out must leave the record's
    // own list alone.
    out->at(ZTString("k"))->clear();
    EXPECT_EQ(Describe(*data.GetCorrectionInfoMap()), (std::vector<std::string>{"k:x,"}));
    data.SetCorrectionInfoMap(Table({{"z", {"y"}}}));
    // The earlier result shows just the clearing done above and not the new key z, so it is no
    // view into the record.
    EXPECT_EQ(Describe(*out), (std::vector<std::string>{"k:"}));
}

TEST(VelkorPoseCorrection, SettingTheTableReplacesOnlyTheLists) {
    VKDPoseCorrectionData data;
    data.SetCorrectionInfoMap(Table({{"a", {"1"}}, {"b", {"2"}}, {"c", {"3"}}}));
    VKDAttachInfo attach;
    attach.SetRatio(0.25);
    data.SetAttachInfo(attach);
    VKDBoneLengthInfo lengths;
    lengths[GetHumanoidBoneNameById(2002)] = V3d(1, 2, 3);
    data.SetBoneLengthInfo(lengths);
    // Two default entries are enough, since only the size is compared later.
    data.SetFeaturePointInfoList(VKDFeaturePointInfoList(2));

    data.SetCorrectionInfoMap(Table({{"d", {"4"}}, {"e", {}}}));
    // The old keys a, b and c are gone: the setter replaces the table and does not merge into it.
    EXPECT_EQ(Describe(*data.GetCorrectionInfoMap()), (std::vector<std::string>{"d:4,", "e:"}));
    EXPECT_EQ(data.GetAttachInfo().GetRatio(), 0.25);
    EXPECT_EQ(data.GetBoneLengthInfo().size(), 1u);
    EXPECT_EQ(data.GetFeaturePointInfoList().size(), 2u);
    // An empty pointer (or entry) stands for nothing.
    auto withEmptyEntry = Table({{"f", {}}});
    (*withEmptyEntry)[ZTString("g")] = nullptr;
    data.SetCorrectionInfoMap(withEmptyEntry);
    // The null entry g comes back as a key with an empty list, so the key itself is not lost.
    EXPECT_EQ(Describe(*data.GetCorrectionInfoMap()), (std::vector<std::string>{"f:", "g:"}));
    // A null table clears the lists and leaves the record usable.
    data.SetCorrectionInfoMap(nullptr);
    EXPECT_TRUE(data.GetCorrectionInfoMap()->empty());
}

TEST(VelkorPoseCorrection, AssignmentCopiesDeeply) {
    VKDPoseCorrectionData source;
    source.SetCorrectionInfoMap(Table({{"a", {"1"}}}));
    VKDFeaturePointInfo point;
    point.name = GetFeaturePointName(ZTString("nose_fp_"));
    point.SetBone(GetHumanoidBoneNameById(2008));
    point.SetTranslation(1, 2, 3);
    source.SetFeaturePointInfoList({point, point, point, point, point});
    VKDPoseCorrectionData target;
    target = source;
    EXPECT_EQ(Describe(*target.GetCorrectionInfoMap()), Describe(*source.GetCorrectionInfoMap()));
    // The source changes after the assignment; a target that shared its lists would now show b and
    // three points.
    source.SetCorrectionInfoMap(Table({{"b", {"2"}}}));
    source.SetFeaturePointInfoList({point, point, point});
    EXPECT_EQ(Describe(*target.GetCorrectionInfoMap()), (std::vector<std::string>{"a:1,"}));
    // Element 4 is read next, so a shorter list has to end the test here.
    ASSERT_EQ(target.GetFeaturePointInfoList().size(), 5u);
    EXPECT_EQ(source.GetFeaturePointInfoList().size(), 3u);
    EXPECT_TRUE(target.GetFeaturePointInfoList()[4].GetBone().Equals(GetHumanoidBoneNameById(2008)));
    EXPECT_EQ(target.GetFeaturePointInfoList()[4].GetTranslation(), V3d(1, 2, 3));
    // A copy that cleared the target before reading the source would lose the five points here.
    target = target;
    EXPECT_EQ(target.GetFeaturePointInfoList().size(), 5u);
}

TEST(VelkorPoseCorrection, BoneLengthsAreKeyedByIdentifier) {
    VKDPoseCorrectionConfig config;
    const VKDName hips = GetHumanoidBoneNameById(2002);
    // The identifier is that of hips and the text differs, so the two names tell apart a lookup by
    // identifier from one by text.
    const VKDName sameId(hips.GetUuid(), ZTString("renamed"));
    config.SetBoneLength(hips, 1, 2, 3);
    config.SetBoneLength(sameId, 4, 5, 6);
    ASSERT_EQ(config.GetBoneLengthInfo().size(), 1u);
    // The second call replaced (1, 2, 3) instead of adding an entry, and the first name finds the
    // new value.
    EXPECT_EQ(config.GetBoneLengthInfo().at(hips), V3d(4, 5, 6));
    config.SetBoneLength(GetHumanoidBoneNameById(2004), 7, 8, 9);
    // The setter receives what its own getter returned; both entries must survive even if the two
    // are the same map.
    config.SetBoneLengthInfo(config.GetBoneLengthInfo());
    EXPECT_EQ(config.GetBoneLengthInfo().size(), 2u);
    config.ClearBoneLengths();
    EXPECT_TRUE(config.GetBoneLengthInfo().empty());

    VKDPoseCorrectionData data;
    VKDBoneLengthInfo lengths{{hips, V3d(1, 1, 1)}, {sameId, V3d(2, 2, 2)}};
    data.SetBoneLengthInfo(lengths);
    data.SetBoneLengthInfo(data.GetBoneLengthInfo());
    // Two keys with one identifier make one entry, and setting the record's own lengths again
    // keeps it.
    EXPECT_EQ(data.GetBoneLengthInfo().size(), 1u);
}

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using exceptiontest::CodeOf;
using fixture::Bytes;

namespace {

std::string Plain(const ZTString& s) {
    std::string out;
    for (char16_t c : s.GetView()) out += c < 0x80 ? char(c) : '?';
    return out;
}

int32_t English() { return 3; }

// Module strings 0x20001 to 0x20010 ("text 1" ...) and three colon folders.
fixture::Package Strings() {
    fixture::Package p;
    for (uint32_t i = 1; i <= 16; ++i) p.Add(0x20000 + i, 1, fixture::StringItem("text " + std::to_string(i)));
    p.Add(0x20021, 1, fixture::StringItem(".:Vandrel:Hub"));
    p.Add(0x20022, 1, fixture::StringItem(".:Hub Documents"));
    p.Add(0x20023, 1, fixture::StringItem(".:Vandrel:Hub:Settings"));
    p.Add(0x20024, 1, fixture::StringItem(".:..:Elsewhere"));
    return p;
}

// A module record whose position p holds ids[p] (0 for none).
Bytes Record(const std::map<int32_t, uint32_t>& ids, const char* section = "ZTModuleInfo") {
    std::vector<fixture::Field> fields{fixture::Empty()};
    for (int32_t p = 1; p <= 14; ++p) fields.push_back(fixture::UInt32(ids.count(p) ? ids.at(p) : 0));
    return fixture::Record(section, fields);
}

ZTString Special(int32_t kind, const char* tail) {
    ZTString path;
    GetSpecialFolderPath(path, kind);
    path.Append(ZTString(tail));
    return path;
}

class ModuleInfo : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testkit::CurrentPrefix() + "/res";
        mkdir(root_.c_str(), 0755);
        mkdir((root_ + "/other").c_str(), 0755);
        SetResourceLanguage(&English);
        InstallResourceServices();
    }
    void TearDown() override { SetResourceLanguage(nullptr); }

    std::shared_ptr<ZTResource> Package(const fixture::Package& p, const char* name = "MOD") {
        fixture::WriteFile(root_ + "/other/" + name, p.Build());
        if (!manager_)
            manager_ = std::make_unique<ZTResourceManager>(ZTString(std::u16string_view(w32c::ToWindowsPath(root_))));
        return manager_->OpenPackage(ZTString(name));
    }
    // Reads a record held in memory with the strings of the package.
    void ReadInto(ZTModuleInfo& info, const Bytes& record, const std::shared_ptr<ZTResource>& package) {
        auto stream = std::make_shared<ZTDataStream>();
        stream->Write(record.data(), int32_t(record.size()));
        ZTImportStream in(stream);
        ZTImportResourceStream r(in);
        info.Read(r, package);
    }

    std::string root_;
    std::unique_ptr<ZTResourceManager> manager_;
};

} // namespace

TEST_F(ModuleInfo, FillsTheSlotsOfEveryPosition) {
    auto package = Package(Strings());
    std::map<int32_t, uint32_t> ids;
    for (int32_t p = 1; p <= 14; ++p) ids[p] = 0x20000 + uint32_t(p);
    ids[8] = 0x20021;
    ids[9] = 0x20022;
    ids[12] = 0x20023;
    ZTModuleInfo info;
    ReadInto(info, Record(ids), package);
    // Plain positions and their slots.
    const std::pair<int32_t, int32_t> plain[] = {{1, 0}, {2, 1}, {13, 2}, {3, 3}, {4, 4}, {14, 5},
                                                 {5, 6}, {6, 7}, {7, 8},  {10, 9}, {11, 10}};
    for (auto [position, slot] : plain) {
        ASSERT_TRUE(info.GetSlot(slot)) << slot;
        EXPECT_EQ(Plain(*info.GetSlot(slot)), "text " + std::to_string(position)) << slot;
    }
    ZTString s;
    info.GetText7(s);
    EXPECT_EQ(Plain(s), "text 6");
    info.GetText11(s);
    EXPECT_EQ(Plain(s), Plain(Special(7, "\\Vandrel\\Hub")));
    EXPECT_EQ(Plain(*info.GetSlot(13)), Plain(Special(11, "\\Vandrel\\Hub")));
    info.GetText12(s);
    EXPECT_EQ(Plain(s), Plain(Special(8, "\\Hub Documents")));
    EXPECT_EQ(Plain(*info.GetSlot(14)), Plain(Special(12, "\\Hub Documents")));
    info.GetText15(s);
    EXPECT_EQ(Plain(s), Plain(Special(7, "\\Vandrel\\Hub\\Settings")));
}

TEST_F(ModuleInfo, ZeroPositionsLeaveTheirSlotsAbsent) {
    auto package = Package(Strings());
    ZTModuleInfo info;
    ReadInto(info, Record({{1, 0x20001}, {8, 0x20021}, {12, 0x20023}}), package);
    ZTString s("stale");
    info.GetText1(s);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_TRUE(info.GetSlot(11));
    EXPECT_TRUE(info.GetSlot(13));
    EXPECT_FALSE(info.GetSlot(12));
    EXPECT_FALSE(info.GetSlot(14));
    EXPECT_TRUE(info.GetSlot(15));
    for (int32_t slot : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) EXPECT_FALSE(info.GetSlot(slot)) << slot;
}

TEST_F(ModuleInfo, ARecordOfAnotherSectionReadsNothing) {
    auto package = Package(Strings());
    ZTModuleInfo info;
    ReadInto(info, Record({{1, 0x20001}, {2, 0x20002}}, "ZTView"), package);
    for (int32_t slot = 0; slot < ZTModuleInfo::kSlotCount; ++slot) EXPECT_FALSE(info.GetSlot(slot));
    ZTString s("x");
    info.GetText0(s);
    EXPECT_EQ(s.GetLength(), 0);
}

TEST_F(ModuleInfo, CopiesShareTheTexts) {
    auto package = Package(Strings());
    ZTModuleInfo info;
    ReadInto(info, Record({{1, 0x20001}, {6, 0x20006}, {8, 0x20021}}), package);
    ZTModuleInfo copy;
    copy = info;
    for (int32_t slot = 0; slot < ZTModuleInfo::kSlotCount; ++slot) EXPECT_EQ(copy.GetSlot(slot), info.GetSlot(slot));
    ZTString a, b;
    info.GetText7(a);
    copy.GetText7(b);
    EXPECT_EQ(Plain(a), Plain(b));
}

TEST_F(ModuleInfo, FailuresEndTheReadKeepingWhatWasFilled) {
    auto package = Package(Strings());
    ZTModuleInfo info;
    // Position 3 names no string: positions 1, 2 and 13 come before it.
    EXPECT_EQ(CodeOf([&] { ReadInto(info, Record({{1, 0x20001}, {13, 0x20013}, {3, 0x20099}, {4, 0x20004}}), package); }), 2);
    EXPECT_TRUE(info.GetSlot(0));
    EXPECT_TRUE(info.GetSlot(2));
    EXPECT_FALSE(info.GetSlot(4));
    // A folder that climbs out of its base is refused.
    ZTModuleInfo escaping;
    EXPECT_EQ(CodeOf([&] { ReadInto(escaping, Record({{8, 0x20024}}), package); }), 2);
    // A folder text that is not relative.
    ZTModuleInfo absolute;
    EXPECT_EQ(CodeOf([&] { ReadInto(absolute, Record({{9, 0x20001}}), package); }), 2);
}

TEST_F(ModuleInfo, ThePackageRecordIsReadOnceAndCopiedOut) {
    fixture::Package p = Strings();
    p.Add(0x30005, 10, Record({{1, 0x20001}, {2, 0x20002}}));
    p.Add(0x30006, 10, Record({{1, 0x20003}}));
    p.packageInfo = fixture::Record("", {fixture::Empty(), fixture::UInt32(0x30005)});
    auto package = Package(p);
    ZTModuleInfo a, b;
    GetResourceModuleInfo(a, package);
    GetResourceModuleInfo(b, package);
    ZTString s;
    a.GetText0(s);
    EXPECT_EQ(Plain(s), "text 1");
    b.GetText1(s);
    EXPECT_EQ(Plain(s), "text 2");
    EXPECT_EQ(a.GetSlot(0), b.GetSlot(0));
    EXPECT_EQ(CodeOf([&] { GetResourceModuleInfo(a, nullptr); }), 2);

    fixture::Package missing = Strings();
    missing.packageInfo = fixture::Record("", {fixture::Empty(), fixture::UInt32(0x20007)});
    EXPECT_EQ(CodeOf([&] { GetResourceModuleInfo(a, Package(missing, "NOREC")); }), 2);
}

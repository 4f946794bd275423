#include <gtest/gtest.h>

#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTData.h"
#include "framework/library/material/ZTMaterialDragData.h"
#include "framework/library/tests/MaterialTestKit.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace materialtest;

namespace {

class MaterialDragDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        CreateClipboardFormatTable();
        RegisterPrivateClipboardFormat(MaterialDragAndDropDataKind, ZTString("MaterialDragAndDropData"));
    }
    void TearDown() override {
        DestroyClipboardFormatTable();
        ZTIdentifierRegistry::Destroy();
    }
};

ZTData Bytes(const std::string& hex) {
    const auto b = testkit::FromHex(hex);
    return ZTData(b.data(), int32_t(b.size()));
}

std::shared_ptr<ZTFreeFormData> g_ownItem;

} // namespace

TEST_F(MaterialDragDataTest, PayloadsMatchPythonsStructOnBothSides) {
    const std::vector<std::shared_ptr<ZTString>> paths{P(u"C:\\Mat\\\u30C8\u30FC\u30F3"), P(u"")};
    const std::vector<std::shared_ptr<ZTString>> uuids{P(u"u-1"), P(u"u-2")};
    auto item = MakeMaterialDragData(paths, uuids);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetFormat(), MaterialDragAndDropDataKind.Get());
    ZTData bytes;
    ASSERT_TRUE(item->GetData(bytes));

    const auto python = testkit::RunPython(R"PY(
import sys, struct
def pack(lists):
    out = b''
    for texts in lists:
        out += struct.pack('<I', len(texts))
        for t in texts:
            b = t.encode('utf-8'); out += struct.pack('<I', len(b)) + b
    return out.hex()
def unpack(h):
    b = bytes.fromhex(h); at = 0; lists = []
    for _ in range(2):
        n, = struct.unpack_from('<I', b, at); at += 4; texts = []
        for _ in range(n):
            k, = struct.unpack_from('<I', b, at); at += 4
            texts.append(b[at:at + k].decode('utf-8')); at += k
        lists.append(texts)
    return '|'.join(','.join(t for t in texts) for texts in lists) + ('' if at == len(b) else ' trailing')
lines = sys.stdin.read().split('\n')
print(pack([['C:\\Mat\\\u30c8\u30fc\u30f3', ''], ['u-1', 'u-2']]))
print(unpack(lines[0]))
)PY",
                                           {testkit::Hex(bytes.GetBytes(), size_t(bytes.GetSize()))});
    ASSERT_EQ(python.size(), 2u);
    EXPECT_EQ(testkit::Hex(bytes.GetBytes(), size_t(bytes.GetSize())), python[0]);
    EXPECT_EQ(python[1], "C:\\Mat\\\xE3\x83\x88\xE3\x83\xBC\xE3\x83\xB3,|u-1,u-2");

    std::vector<std::shared_ptr<ZTString>> readPaths{P(u"kept")}, readUuids;
    ParseMaterialDragData(readPaths, readUuids, Bytes(python[0]));
    EXPECT_EQ(Texts(readPaths), (std::vector<std::string>{"kept", "C:\\Mat\\\xE3\x83\x88\xE3\x83\xBC\xE3\x83\xB3", ""}));
    EXPECT_EQ(Texts(readUuids), (std::vector<std::string>{"u-1", "u-2"}));

    EXPECT_EQ(MakeMaterialDragData({P(u"a"), nullptr}, {P(u"x"), P(u"y")}), nullptr)
        << "a null entry is counted but not written, so the payload does not read back";
}

TEST_F(MaterialDragDataTest, ShortAndDamagedPayloadsNeverReadPastTheirEnd) {
    struct Case {
        const char* what;
        std::string hex;
        std::vector<std::string> paths;
        std::vector<std::string> uuids;
    };
    const Case cases[] = {
        {"empty", "", {}, {}},
        {"three bytes", "010000", {}, {}},
        {"paths only", "02000000" "0100000061" "0100000062", {"a", "b"}, {"", ""}},
        {"paths and a stray byte", "01000000" "0100000061" "ff", {"a"}, {}},
        {"length past the end", "02000000" "0100000061" "0900000062", {"a"}, {}},
        {"huge counts", "ffffffff" "0100000061", {"a"}, {""}},
        {"huge counts, no text", "fffffffe", {}, {}},
        {"count above the texts read pads only what was read", "05000000" "0100000061", {"a"}, {""}},
        {"malformed UTF-8 is left out", "02000000" "01000000ff" "0100000062" "00000000", {"b"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<ZTString>> paths, uuids;
        ParseMaterialDragData(paths, uuids, Bytes(c.hex));
        EXPECT_EQ(Texts(paths), c.paths) << c.what;
        EXPECT_EQ(Texts(uuids), c.uuids) << c.what;
    }
}

TEST_F(MaterialDragDataTest, ADropReadsThisProcesssOwnDragAndIgnoresOtherKinds) {
    g_ownItem = MakeMaterialDragData({P(u"C:\\m")}, {P(u"uuid")});
    ASSERT_NE(g_ownItem, nullptr);
    SPlatformServices services;
    services.isOwnDrag = [](const Legacy::SLegacyDrag*) { return true; };
    services.ownDragHasFormat = [](uint32_t f) { return g_ownItem && f == g_ownItem->GetFormat(); };
    services.ownDragItem = [](uint32_t f) -> std::shared_ptr<ZTFreeFormData> {
        return g_ownItem && f == g_ownItem->GetFormat() ? g_ownItem : nullptr;
    };
    SetPlatformServices(services);
    static const int kDrag = 0;
    ZTDropTargetEventParameter drop;
    drop.SetPlatformDrag(reinterpret_cast<const Legacy::SLegacyDrag*>(&kDrag));
    ASSERT_EQ(drop.GetFromThisProcess(), 1);

    std::vector<std::shared_ptr<ZTString>> paths, uuids;
    ReadMaterialDragData(paths, uuids, drop);
    EXPECT_EQ(Texts(paths), (std::vector<std::string>{"C:\\m"}));
    EXPECT_EQ(Texts(uuids), (std::vector<std::string>{"uuid"}));

    g_ownItem = std::make_shared<ZTFreeFormData>(std::make_shared<ZTString>("file names only"));
    paths.clear();
    uuids.clear();
    ReadMaterialDragData(paths, uuids, drop);
    EXPECT_TRUE(paths.empty() && uuids.empty());
    g_ownItem.reset();
    SetPlatformServices(SPlatformServices{});
}

/*
 * Saves brush managers to SQLite files, reopens them and checks both the loaded records and the
 * raw table contents. The usual path is to list records through a manager, Save it, optionally
 * edit the file with Sql, and load it again through Reopened. The manager stores the first id of
 * each chain, rows link onward through NextIndex, and 0 ends a chain. Records must be held by the
 * test until Save, because the manager's weak lists are purged of expired entries there. Several
 * tests alter stored rows to pin down what loading tolerates and what a later save must leave
 * untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/document/brush/ZTBrushEffectorGraphData.h"
#include "framework/document/brush/ZTBrushFixedSpray.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushPatternStyle.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/BrushTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace brushtest;

// Only trailing line breaks go. Breaks between rows stay, so results of several rows can be
// compared as one string.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The columns are read from the database itself, in table order. The table name is pasted into the
// statement, so pass plain literal names only.
std::string Columns(const dbtest::DBFile& f, const char* table) {
    return Trim(Sql(f, std::string("SELECT group_concat(name, ',') FROM pragma_table_info('") + table + "');\n"));
}

// An alpha-only image with a gradient, so that its reduced levels differ from it.
std::shared_ptr<ZTVOffscreen> Tip(int32_t w, int32_t h) {
    auto image = ZTVOffscreen::Create();
    image->InitAlpha(w, h, 1);
    ZTVOffscreenAccessor accessor(image.get());
    // PixelAddress positions the accessor for AlphaAddress, so it has to be called before each
    // write. Values wrap at 256; the pixel at 17, 9 gets 17 + 18 = 35, which the round trip reads
    // back.
    EXPECT_EQ(1, accessor.Lock(1, SRect{0, 0, w, h}));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (accessor.PixelAddress(x, y)) *accessor.AlphaAddress() = uint8_t((x + 2 * y) & 0xFF);
    accessor.Unlock();
    return image;
}

// Every kind of record, held as strokes and fills of a layer would hold them.
struct Holding {
    // These vectors own the records. Without them the manager's weak entries would expire before
    // the save and no rows would be written for them.
    std::vector<std::shared_ptr<ZTBrushStyle>> styles;
    std::vector<std::shared_ptr<ZTFillStyle>> fills;
};

// Only the rotation and flowBase depend on the variant. Variants 0 and 1 are therefore two styles
// that share equal curves, images, pattern styles and sprays, which the manager should list once.
std::shared_ptr<ZTBrushStyle> RichStyle(BrushFile& source, ZTBrushStyleManager& sourceManager, int32_t variant) {
    auto style = ZTBrushStyle::Create(source.owner);
    style->SetUpPen(sourceManager, 10.0 * variant, 0.5, 1, true, true, false);
    style->flowBase = 0.25 + variant;
    style->hardness = 0.5;
    // 0x181 is 1 plus 0x80 and 0x100, set together with minimums 3 and 4. The values 0.125 and
    // 0.75 are exact in binary, so storing them as floats loses nothing.
    style->opacityEffector.SetFlags(0x181);
    style->opacityEffector.SetMinimum(3, 0.125f);
    style->opacityEffector.SetMinimum(4, 0.75f);
    style->styleFlag |= 0x10;
    auto image = ZTBrushPatternImage::Create(source.owner);
    const uint8_t uuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    image->SetUuid(ZTUuid(uuid, 16));
    image->SetName(ZTString("tip"));
    image->SetImage(Tip(300, 200));
    auto pattern = ZTBrushPatternStyle::Create(source.owner);
    // The empty middle slot must survive storage, and the repeated image must come back as one
    // shared object.
    pattern->SetImages({image, nullptr, image});
    pattern->SetOrder(3, 0x22);
    style->patternStyle = sourceManager.FindOrAddPatternStyle(*pattern);
    // Bit 1 has to be part of the flag, because copying into another manager drops the pattern of
    // a texture that is off. The spray flag of 3 likewise includes the bit that lets the fixed
    // spray follow.
    style->texture.flag = 0x11;
    style->texture.scale = 1.5;
    style->texture.pattern = sourceManager.FindOrAddPatternImage(*image);
    style->sprayFlag = 3;
    auto spray = ZTBrushFixedSpray::Create(source.owner);
    spray->SetPoints({{0.25, -0.5}, {1e-3, 3.5}, {-2, 0}});
    style->fixedSpray = sourceManager.FindOrAddFixedSpray(*spray);
    style->waterEdgeFlag = 0x101;
    style->waterEdgeBlur = 0.3;
    return style;
}

class BrushTablesTest : public BrushTest {};

TEST_F(BrushTablesTest, EveryKindRoundTripsAndEqualRecordsShareOneRow) {
    // The styles are built in one file and listed in another, so each FindOrAdd call has to import
    // the sub-records as well as the parameters.
    BrushFile source;
    auto sourceManager = ZTBrushStyleManager::Create(source.owner);
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    Holding held;
    for (int32_t variant = 0; variant < 2; ++variant) {
        auto style = RichStyle(source, *sourceManager, variant);
        // Two strokes given equal brushes hold one listed style.
        held.styles.push_back(manager->FindOrAddBrushStyle(*style));
        held.styles.push_back(manager->FindOrAddBrushStyle(*style));
        EXPECT_EQ(held.styles[held.styles.size() - 1], held.styles[held.styles.size() - 2]);
    }
    auto fill = ZTFillStyle::Create(source.owner);
    fill->SetSettings({5, 3, true, 0.5});
    held.fills.push_back(manager->FindOrAddFillStyle(*fill));
    // Four calls leave two styles. Both variants use the same pattern style, its image is also the
    // texture pattern, and the two curves are the two-point and four-point ones of the pen set-up.
    EXPECT_EQ(2u, manager->BrushStyles().list.size());
    EXPECT_EQ(1u, manager->PatternStyles().list.size());
    EXPECT_EQ(1u, manager->PatternImages().list.size());
    EXPECT_EQ(2u, manager->GraphData().list.size());
    const auto f = File("round.db");
    Save(f, file, *manager);
    // Clearing happens right after the save so that the pixel check on the original tip further
    // down covers the state after it.
    manager->ClearModified();
    EXPECT_EQ("2", Trim(Sql(f, "SELECT count(*) FROM BrushStyle;\n")));

    Reopened back(f, manager->GetMainId());
    ASSERT_TRUE(back.manager);
    auto& m = *back.manager;
    ASSERT_EQ(2u, m.BrushStyles().list.size());
    for (size_t i = 0; i < 2; ++i) {
        auto read = m.BrushStyles().list[i].lock();
        // Each variant was pushed twice, so index 2 * i picks the first entry of variant i: 0 for
        // the first and 2 for the second.
        const auto& written = held.styles[2 * i];
        ASSERT_TRUE(read);
        EXPECT_EQ(written->GetMainId(), read->GetMainId());
        EXPECT_TRUE(read->IsEquivalent(*written));
        EXPECT_TRUE(written->IsEquivalent(*read));
        EXPECT_EQ(written->flowBase, read->flowBase);
        EXPECT_EQ(written->texture.flag, read->texture.flag);
        EXPECT_FLOAT_EQ(0.125f, read->opacityEffector.GetMinimum(3));
        ASSERT_TRUE(read->patternStyle);
        EXPECT_EQ(3, read->patternStyle->GetImageCount());
        // The empty slot comes back as null in its place, so the third image is still at index 2.
        EXPECT_FALSE(read->patternStyle->GetImages()[1]);
        // Both references were stored as ids and must resolve to one object. Loading the image
        // once per reference would pass a comparison of contents but fail this one.
        EXPECT_EQ(read->patternStyle->GetImages()[0], read->texture.pattern);
        ASSERT_TRUE(read->fixedSpray);
        EXPECT_TRUE(read->fixedSpray->Equals(*written->fixedSpray));
        EXPECT_EQ(read->sizeEffector.GetGraph1(), m.FindGraphData(read->sizeEffector.GetGraph1()->GetMainId()));
    }
    ASSERT_EQ(1u, m.FillStyles().list.size());
    auto readFill = m.FillStyles().list[0].lock();
    EXPECT_TRUE(readFill->IsEqual(*held.fills[0]));
    // A copy keeps its own density.
    EXPECT_EQ(1.0, readFill->GetTextureDensity());
    EXPECT_EQ(5, readFill->GetCompositeMode());
    EXPECT_TRUE(m.HasPatternStyles());

    // The tip reloads its full-size image and its levels.
    auto image = m.PatternImages().list[0].lock();
    ASSERT_TRUE(image && image->GetMipmap());
    // The 300 by 200 tip halves to 150 by 100 and then to 75 by 50, which makes three levels
    // counting the full-size one.
    ASSERT_EQ(3, image->GetMipmap()->GetLevelCount());
    EXPECT_EQ(300, image->GetImage()->GetWidth());
    EXPECT_EQ(150, image->GetMipmap()->GetLevel(1)->GetWidth());
    EXPECT_EQ(50, image->GetMipmap()->GetLevel(2)->GetHeight());
    auto original = held.styles[0]->texture.pattern;
    // The furthest point, 70, 45, still lies inside the smallest level of 75 by 50, so the same
    // three points can be read on each level.
    for (int32_t level = 0; level < 3; ++level)
        for (auto [x, y] : {std::pair{0, 0}, std::pair{17, 9}, std::pair{70, 45}}) {
            auto a = rendertest::ReadPixel(*original->GetMipmap()->GetLevel(level), x, y);
            auto b = rendertest::ReadPixel(*image->GetMipmap()->GetLevel(level), x, y);
            EXPECT_EQ(a.alpha, b.alpha) << level << " " << x << "," << y;
        }
    EXPECT_EQ(uint32_t((17 + 18) & 0xFF), rendertest::ReadPixel(*image->GetImage(), 17, 9).alpha);
    // The saved tip still draws: clearing the changes after a save keeps its pixels.
    EXPECT_EQ(uint32_t((17 + 18) & 0xFF), rendertest::ReadPixel(*original->GetImage(), 17, 9).alpha);

    // The stored blobs, against an independent packer.
    const std::string spray = Trim(Sql(f, "SELECT PlotNumber, PlotDataSize, hex(PlotPoints) FROM BrushFixedSpray;\n"));
    const std::string index = Trim(Sql(f, "SELECT ImageNumber, hex(ImageIndex) FROM BrushPatternStyle;\n"));
    // Image ids are assigned at run time, so the id goes to the script on its standard input. The
    // script packs big-endian: six doubles for the spray, and id, 0, id for the index, where 0
    // stands for the empty slot.
    const auto expected = testkit::RunPython(R"(import struct, sys
ids = [int(w) for w in sys.stdin.readline().split()]
print('3|16|' + struct.pack('>6d', 0.25, -0.5, 1e-3, 3.5, -2.0, 0.0).hex().upper())
print('3|' + struct.pack('>3I', ids[0], 0, ids[0]).hex().upper())
)",
                                             {std::to_string(image->GetMainId())});
    // Both lines must be there before they are indexed, hence an assertion that ends the test.
    ASSERT_EQ(2u, expected.size());
    EXPECT_EQ(expected[0], spray);
    EXPECT_EQ(expected[1], index);
}

TEST_F(BrushTablesTest, TablesHaveTheDeclaredColumnsInOrder) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    BrushFile source;
    auto sourceManager = ZTBrushStyleManager::Create(source.owner);
    Holding held;
    // One rich style brings in curves, a pattern image, a pattern style and a spray, and the
    // default fill adds the last kind, so every table checked below receives a record.
    held.styles.push_back(manager->FindOrAddBrushStyle(*RichStyle(source, *sourceManager, 0)));
    held.fills.push_back(manager->FindOrAddFillStyle(*ZTFillStyle::Create(source.owner)));
    const auto f = File("columns.db");
    Save(f, file, *manager);
    const std::string keys = "_ZT_ID,MainId,CanvasId,";
    // The comparison is on one joined string, so a column that is renamed, added or moved fails as
    // clearly as one that is missing.
    EXPECT_EQ(keys + "FirstGraphData,FirstPatternImage,FirstPattern,FirstPatternStyle,FirstFixedSpray,FirstBrushStyle,"
                     "FirstFillStyle",
              Columns(f, "BrushStyleManager"));
    EXPECT_EQ(keys + "NextIndex,StyleFlag,SizeEffector,FlowBase,FlowEffector,AntiAlias,Hardness,IntervalBase,"
                     "IntervalEffector,AutoIntervalType,ThicknessBase,ThicknessEffector,RotationBase,"
                     "RotationInSprayBase,RotationEffector,RotationRandom,RotationEffectorInSpray,"
                     "RotationRandomInSpray,PatternStyle,CompositeMode,TexturePattern,TextureFlag,TextureComposite,"
                     "TextureScale,TextureRotate,TextureOffsetX,TextureOffsetY,TextureDensityBase,"
                     "TextureDensityEffector,UseWaterColor,WaterColorType,MixColorBase,MixColorEffector,MixAlphaBase,"
                     "MixAlphaEffector,ColorExtension,BlurBase,BlurEffector,SubColorBase,SubColorEffector,SprayFlag,"
                     "SpraySizeBase,SpraySizeEffector,SprayDensityBase,SprayDensityEffector,SprayBias,FixedSpray,"
                     "WaterEdgeFlag,WaterEdgeRadius,WaterEdgeAlphaPower,WaterEdgeValuePower,WaterEdgeBlur,"
                     "OpacityEffector",
              Columns(f, "BrushStyle"));
    EXPECT_EQ(keys + "NextIndex,PlotNumber,PlotDataSize,PlotPoints", Columns(f, "BrushFixedSpray"));
    EXPECT_EQ(keys + "NextIndex,Uuid,Name,Mipmap", Columns(f, "BrushPatternImage"));
    EXPECT_EQ(keys + "NextIndex,ImageNumber,ImageIndex,OrderType,Reverse", Columns(f, "BrushPatternStyle"));
    EXPECT_EQ(keys + "NextIndex,ControlNumber,ControlDataSize,ControlPoints", Columns(f, "BrushEffectorGraphData"));
    EXPECT_EQ(keys + "NextIndex,StyleFlag,AntiAlias,CompositeMode,TextureDensity", Columns(f, "FillStyle"));
    // FirstPatternStyle stays NULL even though a pattern style was saved. The column exists, but
    // it can't be used as the head of a chain.
    EXPECT_EQ("1|" + std::to_string(kCanvasId),
              Trim(Sql(f, "SELECT FirstPatternStyle IS NULL, CanvasId FROM BrushStyleManager;\n")));
    EXPECT_EQ("BLOB", Trim(Sql(f, "SELECT type FROM pragma_table_info('BrushStyle') WHERE name='OpacityEffector';\n")));
}

TEST_F(BrushTablesTest, ChainsFollowListOrderAndSkipPurgedStyles) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    std::vector<std::shared_ptr<ZTBrushStyle>> held;
    for (int32_t i = 0; i < 3; ++i) {
        auto style = ZTBrushStyle::Create(nullptr);
        // The hardness values 0.1, 0.2 and 0.3 keep the styles apart; equal ones would be merged
        // into a single entry.
        style->hardness = 0.1 * (i + 1);
        held.push_back(manager->FindOrAddBrushStyle(*style));
    }
    const auto f = File("chain.db");
    Save(f, file, *manager);
    // The id is looked up at each call, so after the erase below id(1) names what used to be the
    // third style.
    auto id = [&](int i) { return std::to_string(held[size_t(i)]->GetMainId()); };
    EXPECT_EQ(id(0), Trim(Sql(f, "SELECT FirstBrushStyle FROM BrushStyleManager;\n")));
    // Each row points to the next in list order and the last one holds 0. Sorting by MainId
    // matches that order as long as ids rise in the order of creation.
    EXPECT_EQ(id(0) + "|" + id(1) + "\n" + id(1) + "|" + id(2) + "\n" + id(2) + "|0",
              Trim(Sql(f, "SELECT MainId, NextIndex FROM BrushStyle ORDER BY MainId;\n")));
    // The change counts must be cleared here, or the next save would treat the manager as modified
    // and write the chains again.
    manager->ClearModified();

    // Nothing changed: the manager and its chains are left alone, whatever the file says now.
    Sql(f, "UPDATE BrushStyleManager SET FirstBrushStyle = 999; UPDATE BrushStyle SET NextIndex = 555;\n");
    Save(f, file, *manager);
    EXPECT_EQ("999", Trim(Sql(f, "SELECT FirstBrushStyle FROM BrushStyleManager;\n")));
    EXPECT_EQ("555", Trim(Sql(f, "SELECT DISTINCT NextIndex FROM BrushStyle;\n")));

    // The middle style goes: the purge counts as a change and the chain links past it.
    const std::string middle = id(1);
    held.erase(held.begin() + 1);
    Save(f, file, *manager);
    // The count was 0 after the clearing, so this single change comes from the purge during Save.
    // It is what makes the save repair the head and the links overwritten above.
    EXPECT_EQ(1, manager->GetChangeCount());
    EXPECT_EQ(2u, manager->BrushStyles().list.size());
    EXPECT_EQ(id(0), Trim(Sql(f, "SELECT FirstBrushStyle FROM BrushStyleManager;\n")));
    // The row of the removed style is left out of the query, so the check covers only the chain of
    // the two that remain.
    EXPECT_EQ(id(0) + "|" + id(1) + "\n" + id(1) + "|0",
              Trim(Sql(f, "SELECT MainId, NextIndex FROM BrushStyle WHERE MainId <> " + middle + " ORDER BY MainId;\n")));

    // A new style reuses no slot here (the purge removed it) and is appended.
    auto extra = ZTBrushStyle::Create(nullptr);
    extra->hardness = 0.9;
    held.push_back(manager->FindOrAddBrushStyle(*extra));
    EXPECT_EQ(held.back(), manager->BrushStyles().list.back().lock());

    // An empty manager writes zeros.
    BrushFile other;
    auto empty = ZTBrushStyleManager::Create(other.owner);
    const auto g = File("empty.db");
    Save(g, other, *empty);
    // FirstPatternStyle is not in this list, as it is NULL and not 0 in saved files.
    EXPECT_EQ("0|0|0|0|0|0", Trim(Sql(g, "SELECT FirstGraphData, FirstPatternImage, FirstPattern, FirstFixedSpray, "
                                         "FirstBrushStyle, FirstFillStyle FROM BrushStyleManager;\n")));
}

TEST_F(BrushTablesTest, OlderAndDamagedFilesLoad) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    std::vector<std::shared_ptr<ZTBrushStyle>> held;
    for (int32_t i = 0; i < 3; ++i) {
        auto style = ZTBrushStyle::Create(nullptr);
        // The flags and the minimum give the column a value that differs from the defaults. When
        // the column is dropped below, the flags must read 0 and not 0x41.
        style->opacityEffector.SetFlags(0x41);
        style->opacityEffector.SetMinimum(2, 0.5f);
        style->hardness = 0.1 * (i + 1);
        held.push_back(manager->FindOrAddBrushStyle(*style));
    }
    auto spray = ZTBrushFixedSpray::Create(nullptr);
    spray->SetPoints({{1, 2}});
    auto sprayed = ZTBrushStyle::Create(nullptr);
    sprayed->sprayFlag = 3;
    sprayed->fixedSpray = spray;
    held.push_back(manager->FindOrAddBrushStyle(*sprayed));
    held.push_back(nullptr);
    // The fill gets a row of its own, so the empty fill list after loading comes from the
    // manager's missing column and not from a missing record.
    auto fills = manager->FindOrAddFillStyle(*ZTFillStyle::Create(nullptr));
    const auto f = File("old.db");
    Save(f, file, *manager);
    // These ids are used to link the third style back to the first, which turns the chain into a
    // loop.
    const std::string first = std::to_string(held[0]->GetMainId());
    const std::string third = std::to_string(held[2]->GetMainId());

    // 24-byte records: x and y for every point plus 8 bytes that the reader skips.
    std::vector<uint8_t> wide;
    // The first point takes 16 bytes and the filler 8, so the second begins at offset 24. A reader
    // that stepped by 16 would take the filler for its x. The second point ends at 40, and the
    // resize pads the blob to 2 * 24 = 48 bytes.
    for (double v : {0.5, -1.5}) rendertest::PutDouble(wide, v);
    rendertest::PutU32(wide, 0xDEADBEEF);
    rendertest::PutU32(wide, 0);
    for (double v : {2.25, 8.0}) rendertest::PutDouble(wide, v);
    wide.resize(48, 0);
    std::string hex;
    for (uint8_t b : wide) {
        char t[3];
        std::snprintf(t, sizeof t, "%02X", b);
        hex += t;
    }
    // The doubled quote is the escape inside a quoted SQL identifier, so the column's real name
    // has one quote. In ParamScheme the name is an ordinary string and is written with that single
    // quote. Code that put the name into a statement without quoting it would break there.
    const std::string label = "a\"\"b; DROP TABLE BrushStyle";
    // The two dropped columns imitate an older layout, and the rest damages or extends the file: a
    // wider spray record, a looping style chain, and an extra column that is announced in
    // ParamScheme.
    Sql(f, "ALTER TABLE BrushStyle DROP COLUMN OpacityEffector;\n"
           "ALTER TABLE BrushStyleManager DROP COLUMN FirstFillStyle;\n"
           "UPDATE BrushFixedSpray SET PlotNumber = 2, PlotDataSize = 24, PlotPoints = X'" + hex + "';\n"
           "UPDATE BrushStyle SET NextIndex = " + first + " WHERE MainId = " + third + ";\n"
           "ALTER TABLE BrushStyle ADD COLUMN \"" + label + "\" INTEGER;\n"
           "UPDATE BrushStyle SET \"" + label + "\" = 42;\n"
           "INSERT INTO ParamScheme(TableName, LabelName, DataType, Flag, OwnerType, LockType, LockSpecified, LinkTable) "
           "VALUES('BrushStyle', 'a\"b; DROP TABLE BrushStyle', 1, 0, 0, 0, 0, '');\n");

    {
        Reopened back(f, manager->GetMainId());
        ASSERT_TRUE(back.manager);
        // The looping chain stops where it comes back; the spray style behind it is not reached.
        ASSERT_EQ(3u, back.manager->BrushStyles().list.size());
        for (const auto& slot : back.manager->BrushStyles().list) {
            auto style = slot.lock();
            EXPECT_EQ(0u, style->opacityEffector.GetFlags());
            // A column the style has no field for is kept as unknown data on each style, which
            // lets a later save preserve it.
            ASSERT_EQ(1u, style->GetUnknownData().size());
            EXPECT_EQ(42u, std::get<uint64_t>(style->GetUnknownData()[0]->GetValue()));
        }
        EXPECT_TRUE(back.manager->FillStyles().list.empty());
        // Sprays have a chain of their own from the manager, so this one loads even though the
        // style that uses it was never reached.
        ASSERT_EQ(1u, back.manager->FixedSprays().list.size());
        const auto points = back.manager->FixedSprays().list[0].lock()->GetPoints();
        ASSERT_EQ(2u, points.size());
        EXPECT_EQ(2.25, points[1].x);
        EXPECT_EQ(8.0, points[1].y);

        // Written again with a new style: the unknown column's values stay, the table stays.
        auto extra = ZTBrushStyle::Create(nullptr);
        // No loaded style has a hardness of 0.75, so this becomes a new row. The returned pointer
        // has to live until the save below.
        extra->hardness = 0.75;
        auto added = back.manager->FindOrAddBrushStyle(*extra);
        Save(f, back.project, *back.manager);
    }
    // The 42 stays in four rows: the three loaded styles and the spray style that the loop cut
    // off, whose row must survive. The new style has NULL in that column, printed as nothing
    // before the bar, and SQLite sorts NULL last in descending order.
    EXPECT_EQ("42|4\n|1", Trim(Sql(f, "SELECT \"" + label + "\", count(*) FROM BrushStyle GROUP BY 1 ORDER BY 1 DESC;\n")));
    // Exactly one row means that the save neither removed the description of the extra column nor
    // added a second one.
    EXPECT_EQ("1", Trim(Sql(f, "SELECT count(*) FROM ParamScheme WHERE LabelName = 'a\"b; DROP TABLE BrushStyle';\n")));
    (void)fills;
}

TEST_F(BrushTablesTest, RowsOfAnotherCanvasAreNotTaken) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    auto style = ZTBrushStyle::Create(nullptr);
    style->hardness = 0.5;
    auto held = manager->FindOrAddBrushStyle(*style);
    const auto f = File("canvases.db");
    Save(f, file, *manager);
    // The same MainId under another canvas comes first in the table.
    Sql(f, "INSERT INTO BrushStyle(MainId, CanvasId, NextIndex, Hardness) SELECT MainId, 99, 0, 0.125 FROM BrushStyle;\n"
           "UPDATE BrushStyle SET CanvasId = CASE CanvasId WHEN 99 THEN " + std::to_string(kCanvasId) + " ELSE 99 END;\n");
    // After the swap the original row, hardness 0.5, belongs to canvas 99, and the copy with 0.125
    // belongs to kCanvasId. Looking up by MainId alone could find the 0.5 row first, so the canvas
    // must be part of the key.
    Reopened back(f, manager->GetMainId());
    ASSERT_TRUE(back.manager);
    ASSERT_EQ(1u, back.manager->BrushStyles().list.size());
    EXPECT_EQ(0.125, back.manager->BrushStyles().list[0].lock()->hardness);
}

// A hostile stored count costs its record only: the manager reads, the spray is left unread and its row kept.
TEST_F(BrushTablesTest, HostileStoredCountsLeaveTheirRecordUnread) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    auto spray = ZTBrushFixedSpray::Create(nullptr);
    spray->SetPoints({{1, 2}, {3, 4}});
    auto held = manager->FindOrAddFixedSpray(*spray);
    const auto f = File("hostile.db");
    Save(f, file, *manager);
    // The first UPDATE in the loop restores the number and the size, so each change is tested
    // alone. It does not restore PlotPoints, so the NULL case has to stay last. The largest count
    // would need 2147483647 * 16 = 34359738352 bytes, far beyond 32 bits, while a size of 8 can't
    // hold a point's x and y.
    for (const char* change : {"PlotNumber = 2147483647", "PlotNumber = -1", "PlotDataSize = 0", "PlotDataSize = -1",
                               "PlotDataSize = 8", "PlotPoints = NULL"}) {
        Sql(f, std::string("UPDATE BrushFixedSpray SET PlotNumber = 2, PlotDataSize = 16; UPDATE BrushFixedSpray SET ") +
                   change + ";\n");
        // quote() keeps NULL, numbers and blobs distinct in the text. The snapshot is taken after
        // the change and before loading, so the comparison at the end shows whether opening the
        // file altered the row.
        const std::string stored = Sql(f, "SELECT quote(PlotNumber), quote(PlotDataSize), quote(PlotPoints) FROM BrushFixedSpray;\n");
        EXPECT_EQ(-1, ExceptionCode([&] {
            Reopened back(f, manager->GetMainId());
            // A fatal assertion inside a lambda leaves only the lambda, so the loop still goes on
            // to the remaining changes.
            ASSERT_TRUE(back.manager) << change;
            EXPECT_TRUE(back.manager->FixedSprays().list.empty()) << change;
            EXPECT_TRUE(back.manager->HasUnreadElements()) << change;
        })) << change;
        EXPECT_EQ(stored, Sql(f, "SELECT quote(PlotNumber), quote(PlotDataSize), quote(PlotPoints) FROM BrushFixedSpray;\n"));
    }
}

TEST_F(BrushTablesTest, DyingGraphsReportQuietlyEvenWithoutTheirFile) {
    // The file is held by pointer so that it can be destroyed before a graph that was created from
    // it.
    auto file = std::make_unique<BrushFile>();
    auto graph = ZTBrushEffectorGraphData::Create(file->owner);
    // The id must be read now, because the graph is gone when the removal is compared.
    const uint32_t id = graph->GetMainId();
    auto scheme = file->schemes->Find(ZTString("BrushEffectorGraphData"));
    // Releasing the last reference makes the graph report its own removal to the scheme, with its
    // main id and its canvas as the key.
    graph.reset();
    ASSERT_EQ(1u, scheme->GetRemovals().size());
    EXPECT_EQ(id, scheme->GetRemovals()[0].mainId);
    EXPECT_EQ(kCanvasId, scheme->GetRemovals()[0].keys.Get(kOwnerCanvas));

    auto detached = ZTBrushEffectorGraphData::Create(file->owner);
    // A detached graph leaves no removal behind, so the count stays at the one from the first
    // graph.
    detached->SetDetached();
    detached.reset();
    EXPECT_EQ(1u, scheme->GetRemovals().size());

    // The file and its owner go first: the graph's end reports nothing and lets nothing out.
    auto orphan = ZTBrushEffectorGraphData::Create(file->owner);
    // The local reference to the scheme goes first, so that it does not keep the scheme alive past
    // the file. The graph then ends with neither left.
    scheme.reset();
    file.reset();
    EXPECT_NO_THROW(orphan.reset());
}

} // namespace

namespace {

// A pattern image whose level chain links back to its first level is told as unread, and a save of the
// manager leaves the link and the count as stored.
TEST_F(BrushTablesTest, APatternImageWhoseLevelsLinkBackIsUnreadAndKept) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    auto image = ZTBrushPatternImage::Create(file.owner);
    const uint8_t uuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    image->SetUuid(ZTUuid(uuid, 16));
    // The image must be large enough to get several levels, because the test depends on a chain
    // with links in it.
    image->SetImage(Tip(300, 200));
    // The returned pointer is needed although it is not read: it keeps the listed image alive
    // until the save.
    auto held = manager->FindOrAddPatternImage(*image);
    const auto f = File("levels.db");
    Save(f, file, *manager);
    // The first level now names itself as the next one, so a reader that merely followed the links
    // would never come to an end.
    Sql(f, "UPDATE MipmapInfo SET NextIndex = MainId WHERE MainId = (SELECT BaseMipmapInfo FROM Mipmap);\n");
    const std::string query = "SELECT quote(MipmapCount), quote(BaseMipmapInfo) FROM Mipmap; SELECT MainId, "
                              "quote(NextIndex) FROM MipmapInfo ORDER BY MainId;\n";
    // Taken after the edit, this is the state to be preserved, including the link back and the
    // unchanged count.
    const std::string stored = Sql(f, query);
    ASSERT_EQ(Trim(Sql(f, "SELECT MipmapCount > 1 FROM Mipmap;\n")), "1");
    {
        Reopened back(f, manager->GetMainId());
        ASSERT_TRUE(back.manager);
        ASSERT_EQ(1u, back.manager->PatternImages().list.size());
        // The image stays in the list although its levels could not be read, and the manager
        // reports the loss. That report is separate from the record being present.
        EXPECT_TRUE(back.manager->HasUnreadElements());
        // This save runs with the levels unread. Writing the image from what was loaded would
        // replace the stored count and links, so they must be left alone.
        Save(f, back.project, *back.manager);
    }
    EXPECT_EQ(stored, Sql(f, query));
    Reopened again(f, manager->GetMainId());
    ASSERT_TRUE(again.manager);
    // A second load reports the same condition, which shows that the save did not quietly turn the
    // damaged chain into a shorter one.
    EXPECT_TRUE(again.manager->HasUnreadElements());
}

} // namespace

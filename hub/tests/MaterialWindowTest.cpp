// The material window on a configured data root with the program's own resources: the hub's kind filter
// checked against the same SQL in the sqlite3 tool, the folder-tag store's fallback, the sources of the
// material kinds, the window's splitters, local catalog list, catalog and uploadable filters, its buttons
// and notifications, the layout keys of the material controller, and the information area that builds
// both windows, switches between them and converts the traditional-Chinese folder tags once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/platform/PlatformServicesWin.h"
#include "hub/tests/HubProcess.h"
#include "win32compat/testing/TestSettings.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/lists/ZTMaterialListController.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tags/ZTSplitViewContainer.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "hub/documents/RDDocumentController.h"
#include "hub/materials/RDMaterialCollect.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/materials/RDMaterialFeatureController.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/tests/AppRegistryTestKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "hub/tests/MaterialWindowTestKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace infoareatest;
using namespace materialwindowtest;
namespace fs = std::filesystem;

// ---- the manager model ----

TEST_F(MaterialWindow, TheHubFilterListsWhatTheSameConditionsSelectInTheCatalog) {
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    ASSERT_TRUE(manager);
    const struct {
        const char* name;
        const char* kind;
        int alias;
    } rows[] = {{"model", "3dmodel", 0},  {"model-aliased", "3dmodel", 2}, {"char-hidden", "character_v2", 2},
                {"char-listed", "character_v2", 0}, {"room-hidden", "room_v3", 2}, {"image-aliased", "image", 2},
                {"image", "image", 0}};
    for (const auto& row : rows) ASSERT_TRUE(Material(manager, row.name)) << row.name;
    // The rows are changed directly in the catalog file before the enumerator exists, so the
    // listing below reads the new kinds and aliases. Each UPDATE finds its row through the catalog
    // uuid, which is "cat-" plus the name passed to Material; a change to that prefix in the
    // helper would make the statements match nothing.
    std::string update;
    for (const auto& row : rows)
        update += "UPDATE CatalogMetaData SET MaterialKind = '" + std::string(row.kind) + "', MaterialAlias = " +
                  std::to_string(row.alias) + " WHERE ModifierID = (SELECT _ZT_ID FROM MaterialModifier WHERE "
                  "CatalogUuid = 'cat-" + row.name + "');\n";
    testkit::Sqlite3(CatalogFile(), update);

    // ApplyHubMaterialFilter only fills the attribute; the enumerator applies it. Of the seven
    // rows, both 3dmodel rows drop out by kind alone, char-hidden and room-hidden drop out because
    // a listed kind meets alias 2, and image-aliased stays because image is not in that list of
    // kinds. That leaves three.
    ZTMaterialSetAttribute attribute;
    ApplyHubMaterialFilter(attribute);
    ZTMaterialEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    std::vector<std::string> listed;
    ZTMaterialModifier record(1);
    while (enumerator.Next(record, true)) {
        // The catalog keeps its folder separators as colons.
        std::string path = browsertest::U(*record.GetPathText());
        // The separators are changed before sorting, because the sorted lines must match the
        // tool's output character for character.
        std::replace(path.begin(), path.end(), '\\', ':');
        listed.push_back(path);
    }
    // The enumerator's own order is not under test. Sorting by bytes gives the same order as ORDER
    // BY on m.Path, and the line break added after each path matches the tool's one row per line.
    std::sort(listed.begin(), listed.end());
    std::string found;
    for (const auto& path : listed) found += path + "\n";
    const std::string expected = testkit::Sqlite3(
        CatalogFile(),
        "SELECT m.Path FROM MaterialModifier m JOIN CatalogMetaData c ON c.ModifierID = m._ZT_ID WHERE "
        "c.MaterialKind <> '3dmodel' AND NOT (c.MaterialKind IN ('character', 'character_v2', 'character_v3', "
        "'smallobject', 'smallobject_v3', 'room', 'room_v2', 'room_v3', '3dmodel', 'characterparts_face', "
        "'characterparts_body', 'characterparts_hair') AND c.MaterialAlias = 2) ORDER BY m.Path;\n");
    EXPECT_EQ(found, expected);
    // Two empty or equally wrong lists would pass the comparison above, so the count and the names
    // are also pinned down. The line break in the search keeps "image" from being satisfied by
    // "image-aliased".
    ASSERT_EQ(listed.size(), 3u) << found;
    for (const char* shown : {"char-listed", "image-aliased", "image"})
        EXPECT_NE(found.find(std::string(shown) + "\n"), std::string::npos) << shown << " is listed";
    EXPECT_EQ(found.find("model"), std::string::npos) << "no 3D model is ever listed";
}

TEST_F(MaterialWindow, ADamagedFolderTagStoreGivesWayToTheDefaultTree) {
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    // Provide has to come before LoadFolderTags and Destroy, since these static calls work on the
    // model handed over here. The test still reaches the same manager through its own pointer,
    // which lets it check the store independently.
    RDMaterialManagerModel::Provide(c->GetMaterialManageModel());
    EXPECT_EQ(RDMaterialManagerModel::GetMaterialManager(), manager);
    ZTString store;
    manager->GetFolderTagPath(store);
    const std::string file = w32c::ToUnixPath(store.GetView(), true);
    browsertest::WriteText(file, "not a folder-tag store at all");
    // The first load answers 0 because the store could not be read, yet it has a lasting effect:
    // it writes the default tree to the same path. The manager's direct load then succeeds with 1,
    // and so does the second LoadFolderTags.
    EXPECT_EQ(RDMaterialManagerModel::LoadFolderTags(), 0);
    ZTFolderTagDBTrees stored;
    ASSERT_EQ(manager->LoadFolderTags(stored), 1) << "the default tree was written over the damaged store";
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(RDMaterialManagerModel::LoadFolderTags(), 1);
    // At the end the tree the manager holds is stored again, and the model is gone.
    fs::remove(file);
    RDMaterialManagerModel::Destroy();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(RDMaterialManagerModel::GetMaterialManager());
}

// ---- collection sources ----

TEST_F(MaterialWindow, EveryKindHasItsNameLabelAndPictures) {
    const struct {
        const ZTIdentifier& kind;
        const char* name;
        bool pictures;
    } kinds[] = {{kMaterialKindPageTemplate, "PageTemplate", true}, {kMaterialKindPanel, "Panel", true},
                 {kMaterialKind3DCharactor, "3DCharactor", true},   {kMaterialKind3DItem, "3DItem", true},
                 {kMaterialKind3DModel, "3DModel", false},          {kMaterialKind3DBG, "3DBG", true},
                 {kMaterialKind3DPose, "3DPose", true},             {kMaterialKind3DBodyProportion, "3DBodyProportion", true},
                 {kMaterialKindBalloon, "Balloon", true},           {kMaterialKindVectorLayer, "VectorLayer", false},
                 {kMaterialKindToneEffect, "ToneEffect", false},    {kMaterialKindGradation, "Gradation", false},
                 {kMaterialKindMonochrome, "Monochrome", false},    {kMaterialKindResizable, "Resizable", false},
                 {kMaterialKindRuler, "Ruler", false},              {kMaterialKindSpecialRuler, "SpecialRuler", false},
                 {kMaterialKindPersRuler, "PersRuler", false},      {kMaterialKindSelectAreaStock, "SelectAreaStock", false},
                 {kMaterialKind3DLayer, "3DLayer", false},          {kMaterialKindPaperTexture, "PaperTexture", false},
                 {kMaterialKindBrushPattern, "BrushPattern", false}, {kMaterialKindCollection, "", true}};
    // The two paths differ so that the checks below can tell where each goes: the first becomes
    // the path filter, the second both the root path filter and the material folder filter.
    const RDMaterialCollect collect(Z("C:\\common"), Z("C:\\material"));
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        // The output starts with text in it, so a call that failed to write the name would show up
        // as "left over" in the comparison.
        ZTString name(Z("left over"));
        uint32_t kind = k.kind.Get();
        // The last argument picks the direction. With false the id is the input and the name is
        // written; with true, as in the call below, the name is the input and the id is written.
        // Running both on one row proves that name and id lead back to each other.
        EXPECT_EQ(RDMaterialCollect::KindName(name, kind, false), *k.name != 0);
        EXPECT_EQ(U(name), k.name);
        if (*k.name) {
            uint32_t found = 0;
            ZTString text = Z(k.name);
            EXPECT_TRUE(RDMaterialCollect::KindName(text, found, true));
            EXPECT_EQ(found, k.kind.Get());
        }
        ZTString label;
        EXPECT_TRUE(RDMaterialCollect::KindLabel(label, k.kind.Get()));
        EXPECT_GT(label.GetLength(), 0) << "the framework's package holds the label";
        SMaterialCollectSource source;
        // With no record and no uuids the source is built from the kind alone, so its title and
        // the attribute's title must both equal the kind's label.
        collect.BuildSource(source, k.kind.Get(), nullptr, {});
        ASSERT_TRUE(source.attribute && source.title);
        EXPECT_EQ(U(*source.title), U(label));
        EXPECT_EQ(U(source.attribute->GetTitle()), U(label));
        EXPECT_EQ(bool(source.firstPicture), k.pictures);
        EXPECT_EQ(bool(source.secondPicture), k.pictures);
        if (k.pictures) {
            EXPECT_GT(source.firstPicture->GetWidth(), 0) << "the hub's package holds the picture";
        }
        // These pointers are dereferenced right below, so a missing filter must end the test here
        // instead of crashing it.
        ASSERT_TRUE(source.attribute->GetPathFilter() && source.attribute->GetRootPathFilter() &&
                    source.attribute->GetMaterialFolderPathFilter());
        EXPECT_EQ(U(*source.attribute->GetPathFilter()), "C:\\common");
        EXPECT_EQ(U(*source.attribute->GetRootPathFilter()), "C:\\material");
        EXPECT_EQ(U(*source.attribute->GetMaterialFolderPathFilter()), "C:\\material");
        // Tags may be absent, so the pointer is tested before its first entry is read. A kind with
        // a system tag must carry exactly the name that KindName gave for it.
        const auto& tags = source.attribute->GetSystemTagsAll();
        EXPECT_EQ(tags ? U(tags->at(0)->GetName()) : "", k.name) << "a named kind filters by its system tag";
    }
    // A failed lookup by name does not leave the id alone: 77 must become 0. KindLabel below
    // behaves differently, keeping the caller's text when it fails, so callers cannot treat the
    // two outputs alike.
    uint32_t kind = 77;
    ZTString unknown = Z("3dmodel");
    EXPECT_FALSE(RDMaterialCollect::KindName(unknown, kind, true)) << "names compare with their case";
    EXPECT_EQ(kind, 0u);
    SMaterialCollectSource source;
    ZTString label = Z("kept");
    EXPECT_FALSE(RDMaterialCollect::KindLabel(label, 0));
    EXPECT_EQ(U(label), "kept");
    EXPECT_FALSE(RDMaterialCollect::KindPictures(source, kMaterialKind3DModel.Get()));
    EXPECT_FALSE(source.firstPicture);
}

TEST_F(MaterialWindow, ACollectionsTitleFollowsTheLanguageAndItsUuidsBecomeAConditionWhenThereAreAny) {
    const RDMaterialCollect collect(Z("C:\\common"), Z("C:\\material"));
    // A record carries two names, and the source shows them in two places. The source's own title
    // follows the language, while the attribute's title is the Japanese name whichever language is
    // set.
    SMaterialCollectRecord record;
    record.japaneseName = std::make_shared<ZTString>(Z("jp-name"));
    record.otherName = std::make_shared<ZTString>(Z("other-name"));
    const std::vector<std::shared_ptr<ZTString>> none, two{std::make_shared<ZTString>(Z("u1")), std::make_shared<ZTString>(Z("u2"))};
    // Code 2 is the only one here that selects the Japanese name; 3, 5 and 1 all fall to the other
    // name, so the choice is one language against the rest and not a lookup per language.
    const struct {
        int32_t code;
        const char* title;
    } languages[] = {{2, "jp-name"}, {3, "other-name"}, {5, "other-name"}, {1, "other-name"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        // The language must be set before BuildSource, because the title is chosen while the
        // source is being built and is stored in it.
        Language(language.code);
        SMaterialCollectSource source;
        collect.BuildSource(source, kMaterialKindCollection.Get(), &record, two);
        ASSERT_TRUE(source.title && source.attribute);
        EXPECT_EQ(U(*source.title), language.title);
        EXPECT_EQ(U(source.attribute->GetTitle()), "jp-name");
        // The collection kind built without a record has pictures; built with one, as here, it has
        // no first picture.
        EXPECT_FALSE(source.firstPicture);
        ASSERT_TRUE(source.attribute->GetMaterialUuids());
        EXPECT_EQ(source.attribute->GetMaterialUuids()->size(), 2u);
    }
    SMaterialCollectSource empty, off, kind;
    collect.BuildSource(empty, kMaterialKindCollection.Get(), &record, none);
    EXPECT_FALSE(empty.attribute->GetMaterialUuids()) << "an empty uuid list sets no condition";
    // The flag is set only after the empty case has been built, and the same two uuids that gave a
    // condition in the loop are passed again. The missing condition is therefore due to the flag
    // and not to the list.
    record.noUuidFilter = 1;
    collect.BuildSource(off, kMaterialKindCollection.Get(), &record, two);
    EXPECT_FALSE(off.attribute->GetMaterialUuids()) << "the record's flag turns the uuid condition off";
    collect.BuildSource(kind, kMaterialKindBalloon.Get(), nullptr, none);
    EXPECT_FALSE(kind.attribute->GetMaterialUuids());
}

TEST_F(MaterialWindow, AUuidConditionSelectsOnlyThoseMaterials) {
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(Material(manager, name));
    // The material uuids are not known in advance, so they are read back from the catalog.
    // Ordering by catalog uuid makes the lines come out as a, b, c, whatever order the rows were
    // stored in.
    const std::string uuids = testkit::Sqlite3(CatalogFile(), "SELECT MaterialUuid FROM MaterialModifier ORDER BY CatalogUuid;\n");
    std::vector<std::shared_ptr<ZTString>> chosen;
    std::stringstream lines(uuids);
    std::string line, first, third;
    // Index 1 is skipped, so the uuids of a and c are chosen and b is left out. A condition that
    // was ignored would count 3, and one that took only the first uuid would count 1.
    for (int i = 0; std::getline(lines, line); ++i)
        if (i != 1) chosen.push_back(std::make_shared<ZTString>(Z(line)));
    ASSERT_EQ(chosen.size(), 2u) << uuids;
    ZTMaterialSetAttribute attribute;
    attribute.SetMaterialUuids(chosen);
    ZTMaterialEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    EXPECT_EQ(enumerator.Count(true), 2);
}

// ---- the feature controller ----

TEST_F(MaterialWindow, SplittersAnswerZeroBeforeTheWindowAndMinusOneWithoutAPosition) {
    // This controller's view is never asked for, so its split containers do not exist. The getters
    // answer 0 then, which a caller must keep apart from the -1 that an existing container gives
    // while no position has been set.
    auto bare = RDMaterialFeatureController::Create();
    EXPECT_EQ(bare->GetRootSplitterPosition(), 0);
    EXPECT_EQ(bare->GetFolderSplitterPosition(), 0);
    EXPECT_EQ(bare->GetListSplitterPosition(), 0);
    bare->SetRootSplitterPosition(40);
    bare->ResetSplitterPositions();
    EXPECT_EQ(bare->GetRootSplitterPosition(), 0) << "setters do nothing without the containers";

    auto feature = Feature();
    EXPECT_EQ(feature->GetRootSplitterPosition(), -1);
    EXPECT_EQ(feature->GetFolderSplitterPosition(), -1);
    EXPECT_EQ(feature->GetListSplitterPosition(), -1);
    // The defaults are design sizes passed through the screen scale: the root splitter divides the
    // width and uses ScaleX, the other two divide the height and use ScaleY. The setter further
    // down takes its number as it is, so 77 comes back as 77 at any scale.
    feature->ResetSplitterPositions();
    EXPECT_EQ(feature->GetRootSplitterPosition(), ScaleX(210));
    EXPECT_EQ(feature->GetFolderSplitterPosition(), ScaleY(500));
    EXPECT_EQ(feature->GetListSplitterPosition(), ScaleY(100));
    feature->SetListSplitterPosition(77);
    EXPECT_EQ(feature->GetListSplitterPosition(), 77);
    EXPECT_EQ(GetSplitPosition(feature->GetListSplit()), 77);
}

TEST_F(MaterialWindow, LocationOperationsTouchTheFirstMatchOnly) {
    auto feature = RDMaterialFeatureController::Create();
    // A location is identified by uuid and content id together. The label is only carried along,
    // which is why entries passed for removal can leave it blank.
    auto entry = [](const char* uuid, int32_t id, const char* label) { return SCatalogLocation{Z(uuid), id, Z(label)}; };
    auto listing = [&] {
        std::string out;
        for (int32_t i = 0; i < feature->GetLocationCount(); ++i) {
            SCatalogLocation e;
            feature->GetLocation(i, e);
            out += U(e.uuid) + ":" + std::to_string(e.contentId) + ":" + U(e.label) + " ";
        }
        return out;
    };
    // The four entries are chosen to collide: the first and the last share uuid and id, the second
    // differs in id only, and the third in letter case only. Relabelling u1 with id 1 must
    // therefore change the first and leave the last at "d".
    for (const auto& e : {entry("u1", 1, "a"), entry("u1", 2, "b"), entry("U1", 1, "c"), entry("u1", 1, "d")})
        feature->AddLocation(e);
    feature->SetLocationLabel(entry("u1", 1, "x"));
    EXPECT_EQ(listing(), "u1:1:x u1:2:b U1:1:c u1:1:d ");
    feature->SetLocationLabel(entry("u2", 1, "y"));
    EXPECT_EQ(listing(), "u1:1:x u1:2:b U1:1:c u1:1:d ") << "no match, no change";
    // FindLocation reports nothing about failure in these calls; the caller sees it only because
    // the output keeps its earlier contents. Filling it with "none" beforehand makes a miss
    // visible.
    SCatalogLocation found = entry("none", 9, "none");
    feature->FindLocation(found, Z("U1"));
    EXPECT_EQ(U(found.label), "c") << "uuids compare with their case";
    found = entry("none", 9, "none");
    feature->FindLocation(found, Z("u3"));
    EXPECT_EQ(U(found.label), "none");
    feature->GetLocation(feature->GetLocationCount(), found);
    EXPECT_EQ(U(found.label), "none") << "an index at the count leaves the output alone";
    // Removal takes the first u1 with id 1 and closes the gap, so the entry labelled "d" survives
    // and moves from index 3 to index 2.
    feature->RemoveLocation(entry("u1", 1, ""));
    EXPECT_EQ(listing(), "u1:2:b U1:1:c u1:1:d ");
    feature->RemoveLocation(entry("u1", 3, ""));
    EXPECT_EQ(listing(), "u1:2:b U1:1:c u1:1:d ") << "the same uuid with another content id is not touched";
    feature->ClearLocations();
    EXPECT_EQ(feature->GetLocationCount(), 0);
}

TEST_F(MaterialWindow, TheCatalogFilterSurvivesExactlyOneFolderSelection) {
    auto feature = Feature();
    // Each call starts from a fresh attribute, so the text shows only what the feature adds at
    // that moment. A -1 means the condition is not set, and a dash stands for a missing text.
    auto conditions = [&] {
        ZTMaterialSetAttribute attribute;
        int32_t changed = 0;
        feature->AddConditions(attribute, changed);
        const auto& uuid = attribute.GetCatalogUuid();
        return (uuid ? U(*uuid) : std::string("-")) + " in " + std::to_string(attribute.GetInCatalog()) + " alias " +
               std::to_string(attribute.GetMaterialAlias()) + " content " +
               (attribute.GetCatalogContentId() ? U(*attribute.GetCatalogContentId()) : std::string("-"));
    };
    EXPECT_EQ(conditions(), "- in -1 alias -1 content -");
    // Setting the filter causes one folder selection itself, and that one must not cancel it. The
    // first OnFolderChosen is therefore absorbed and the second clears the conditions; cancelling
    // at once would make the filter vanish before the list used it.
    feature->ShowCatalogMaterials(Z("cat-1"));
    EXPECT_EQ(conditions(), "cat-1 in 1 alias -1 content -");
    feature->OnFolderChosen();  // the selection the filter's setter makes
    EXPECT_EQ(conditions(), "cat-1 in 1 alias -1 content -");
    feature->OnFolderChosen();  // the user's next one
    EXPECT_EQ(conditions(), "- in -1 alias -1 content -");

    // The same cycle runs again with the other filter, which shows that the first one left no
    // count behind. This filter sets alias 3 and content id 0 and no catalog, so nothing of cat-1
    // may remain.
    feature->ShowUploadableMaterials();
    EXPECT_EQ(conditions(), "- in -1 alias 3 content 0");
    feature->OnFolderChosen();
    EXPECT_EQ(conditions(), "- in -1 alias 3 content 0");
    feature->OnFolderChosen();
    EXPECT_EQ(conditions(), "- in -1 alias -1 content -");
    EXPECT_EQ(feature->IsFilterArmed(), 1);
}

// A material window whose folder-tag edits are recorded instead of made.
class ProbeFeature : public RDMaterialFeatureController {
public:
    // The overrides keep the row number, so the test sees which command got through without
    // changing a stored folder tree.
    void NewFolderTag(int32_t row) override { added.push_back(row); }
    void DeleteFolderTag(int32_t row) override { deleted.push_back(row); }
    std::vector<int32_t> added, deleted;
};

TEST_F(MaterialWindow, FolderButtonsNeedExactlyOneSelectedRow) {
    auto feature = std::make_shared<ProbeFeature>();
    // The object is made directly because the probe type is needed, so its creation has to be
    // completed by hand before the view is asked for.
    ZTController::CompleteCreation(feature);
    auto view = feature->GetView();
    view->SetFrame(SRect{0, 0, 760, 560});
    window_->AddSubview(view);
    const auto& tree = feature->GetFolderTree();
    ASSERT_TRUE(tree);
    auto node = [](const char* title, int32_t editable) {
        auto item = std::make_shared<SFolderTagTreeItem>();
        item->title = std::make_shared<ZTString>(Z(title));
        item->alternateTitle = item->title;
        item->IsEditable = editable;
        return item;
    };
    // The tree keeps its items weakly.
    const ZTFolderTagTrees items{node("fixed", 0), node("mine", 1), node("other", 1)};
    FolderTagTreeSetItems(tree, items);
    // With the single-selection flag set the tree could not hold two rows, and the last case needs
    // two. Only that bit is cleared; the other flags stay.
    FolderTagTreeSetFlags(tree, FolderTagTreeGetFlags(tree) & ~uint32_t(ZTFolderTagTree::SingleSelection));
    const bool notify = false, force = true;
    // Adding needs one selected row, and deleting also needs that row to be editable: row 0 is
    // fixed, so it allows only adding, while row 1 allows both. The empty case must stay first,
    // since the loop below makes no call for it and would not clear an earlier selection.
    const struct {
        std::vector<int32_t> rows;
        int32_t add, remove;
    } cases[] = {{{}, 0, 0}, {{0}, 1, 0}, {{1}, 1, 1}, {{1, 2}, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.size());
        // The control key adds a row to the selection; without it a row replaces the selection.
        const uint32_t controlKey = 4;
        // The first row of a case goes in without the key and so replaces what the previous case
        // selected; later rows are added to it. For {1, 2} this gives row 1 alone, then rows 1 and
        // 2.
        for (size_t i = 0; i < c.rows.size(); ++i) FolderTagTreeSelectRow(tree, c.rows[i], i ? controlKey : 0, notify, force);
        std::vector<int32_t> selected;
        ASSERT_EQ(FolderTagTreeGetSelectedRows(tree, selected), int32_t(c.rows.size()));
        // Selections are made with notification off, so the buttons are brought up to date by an
        // explicit call.
        feature->UpdateFolderButtons();
        EXPECT_EQ(Enabled(feature->GetAddFolderButton()), c.add);
        EXPECT_EQ(Enabled(feature->GetDeleteFolderButton()), c.remove);
        for (const ZTIdentifier* command : {&MaterialFolderAddCommand, &MaterialFolderDeleteCommand}) {
            // The command travels as an event parameter: the typed object is written into a plain
            // event, the form in which OnFolderCommand receives it.
            ZTCommandEventParameter execute(CommandExecuteEvent);
            execute.SetCommand(command->Get());
            ZTEvent event;
            execute.WriteTo(event);
            feature->OnFolderCommand(event);
        }
        // The handler's expected calls follow the number of selected rows alone, so the rows {0}
        // and {1} each record one add and one delete, and the cases with no row or two rows record
        // none.
        const size_t made = c.rows.size() == 1 ? 1 : 0;
        EXPECT_EQ(feature->added.size(), made) << "pressing does nothing without exactly one row";
        EXPECT_EQ(feature->deleted.size(), made) << "an empty folder is deleted without a question";
        feature->added.clear();
        feature->deleted.clear();
    }
}

TEST_F(MaterialWindow, AListNotificationWithoutAnIndexIsAnsweredAndSendsNothing) {
    auto feature = Feature();
    // Handlers for all the window's outgoing list notifications write into one vector, so a
    // message sent under the wrong id is noticed as well as a missing one.
    std::vector<uint32_t> sent;
    for (const ZTIdentifier* id : {&NotifyMaterialListA, &NotifyMaterialListB, &NotifyMaterialListC, &NotifyMaterialListD,
                                   &NotifyMaterialListE, &NotifyMaterialListF})
        feature->GetView()->ConnectSenderHandler(
            [&sent](ZTEvent& e) -> uint32_t {
                sent.push_back(uint32_t(GetSenderId(e)));
                return 1;
            },
            id->Get());
    using List = ZTMaterialListController;
    for (const ZTIdentifier* request : {&List::kMaterialListOpenRequest, &List::kMaterialListExportRequest,
                                        &List::kMaterialListPublishRequest, &NotifyMaterialListE, &NotifyMaterialListF}) {
        // The event carries no parameters, so there is no index to pass on. The answer is still 1:
        // the list's request counts as handled even though nothing leaves the window.
        ZTEvent bare;
        EXPECT_EQ(feature->GetListView()->NotifyWith(request->Get(), bare), 1u);
    }
    EXPECT_TRUE(sent.empty());
    // The plain request needs no index, so an equally bare event does go through, once, as
    // NotifyMaterialListC. This also proves that the handlers above were connected, without which
    // the empty vector would mean nothing.
    ZTEvent plain;
    EXPECT_EQ(feature->GetListView()->NotifyWith(List::kMaterialListPlainRequest.Get(), plain), 1u);
    EXPECT_EQ(sent, std::vector<uint32_t>{NotifyMaterialListC.Get()});
}

TEST_F(MaterialWindow, ACollectionDeletionCopiesBackOnlyAnAnswerTheAreaGave) {
    auto feature = Feature();
    const auto list = feature->GetCollectionListController();
    ASSERT_TRUE(list);
    const auto entry = std::make_shared<ZTMaterialModifier>(1);
    // The pass without an answer shows that no result is invented, the one with an answer that it
    // is copied back. The connection is scoped to the loop body, so the first handler is gone
    // before the second is connected.
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered);
        std::shared_ptr<ZTMaterialModifier> passed;
        boost::signals2::scoped_connection c = feature->GetView()->ConnectSenderHandler(
            [&](ZTEvent& e) -> uint32_t {
                e.GetParameters().GetValue(ParamCollectionModifier.Get(), passed);
                if (answered) e.GetParameters().SetUnsignedValue(ParamCollectionDeleteResult.Get(), 1);
                return 1;
            },
            NotifyCollectionDelete.Get());
        // The list sends the entry under ParamCollectionEntry, while the handler on the window's
        // view reads it under ParamCollectionModifier. The feature in between has to translate the
        // key on the way out and carry the result back into this event.
        ZTEvent asked;
        asked.GetParameters().SetValue(ParamCollectionEntry.Get(), entry);
        asked.GetParameters().SetIntValue(ParamCollectionCloseDetail.Get(), 1);
        list->GetView()->NotifyWith(NotifyCollectionDelete.Get(), asked);
        EXPECT_EQ(passed, entry) << "the entry goes on under the window's key";
        uint32_t result = 0;
        // The return value tells whether the key is present, which is what matters here: a result
        // of 0 written without an answer would be wrong too.
        EXPECT_EQ(asked.GetParameters().GetUIntValue(ParamCollectionDeleteResult.Get(), result), answered);
    }
}

} // namespace

namespace {

using namespace materialwindowtest;

// At each screen scale, with the menu font the hub gives its controls, every button of the material window
// is as wide as its caption and picture need in the window's first layout.
TEST_F(MaterialWindow, EveryButtonShowsItsWholeCaptionAtEachScale) {
    // The services are process-wide and replaced for every scale, so the ones in use are kept here
    // and put back after the loop.
    const SPlatformServices before = GetPlatformServices();
    w32c::testsettings::ScopedSetting desktop("QUILVANE_DESKTOP", hubtest::kDesktop);
    // The scale follows the menu font: 9 points is 1.
    for (const char* points : {"9", "11", "13.5", "18"}) {
        SCOPED_TRACE(std::string("menu font ") + points);
        w32c::testsettings::ScopedSetting font("QUILVANE_MENU_FONT_SIZE", points);
        // The order counts: the font setting is in place first, then the services are installed
        // anew and the cached scale is dropped, and only then are the fonts chosen and the
        // controls built. A view created earlier would be laid out for the previous scale.
        InstallPlatformServices();
        ResetScreenScaleForTesting();
        SetSystemFontKind(6);
        SetSystemFont(FontIdInterface.Get(), 6);
        // The information area of the hub's first window, beside the menu area.
        auto feature = RDMaterialFeatureController::Create();
        auto view = feature->GetView();
        view->SetFrame(SRect{0, 0, ScaleX(824), ScaleY(640)});
        window_->AddSubview(view);
        Pump();
        for (const auto& [name, button] : {std::pair{"new folder", feature->GetAddFolderButton()},
                                           std::pair{"delete folder", feature->GetDeleteFolderButton()},
                                           std::pair{"update", feature->GetUpdateButton()},
                                           std::pair{"details", feature->GetShowDetailButton()},
                                           std::pair{"delete", feature->GetDeleteButton()}}) {
            ASSERT_TRUE(button) << name;
            // Widths are compared only after the view is in the window and Pump has run, so the
            // frames are those of the first layout. A button may be wider than its fitting
            // rectangle but not narrower; heights are not checked.
            const SRect frame = button->GetFrame(), fitting = button->GetFittingRect();
            EXPECT_GE(frame.right - frame.left, fitting.right - fitting.left)
                << name << " \"" << U(button->GetTitle()) << "\" is clipped";
        }
        // The window is shared by all four passes, so each view is taken out before the next scale
        // builds its own.
        view->RemoveFromParent();
    }
    // The font setting ended with the loop body, so dropping the scale after the old services are
    // back lets later tests work it out from their own settings.
    SetPlatformServices(before);
    ResetScreenScaleForTesting();
}

} // namespace

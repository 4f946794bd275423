// The invokers of the import and maintenance members with a gone or foreign controller, the answers the
// two answering ones hand back, the code events in their order, and the code reader's types.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/app/ZTEventSender.h"
#include "hub/import/RDInfoAreaInvokers.h"
#include "hub/infoarea/RDInfoAreaCall.h"
#include "hub/tests/InfoAreaTestKit.h"

namespace {

using namespace infoareatest;

using Invoker = std::function<int32_t(const InfoAreaRef&)>;
const std::vector<std::pair<const char*, Invoker>>& Invokers() {
    static const std::vector<std::pair<const char*, Invoker>> all = {
        {"RefreshMaterialLists", InvokeRefreshMaterialLists},
        {"ReloadMaterialFeatureList", InvokeReloadMaterialFeatureList},
        {"ReloadDocumentFeatureList", InvokeReloadDocumentFeatureList},
        {"ImportTAMaterials", InvokeImportTAMaterials},
        {"ImportMO4Materials", InvokeImportMO4Materials},
        {"ImportMO3Materials", InvokeImportMO3Materials},
        {"ImportToneCollection", InvokeImportToneCollection},
        {"Import3DCollection", InvokeImport3DCollection},
        {"InstallPendingMaterials", InvokeInstallPendingMaterials},
        {"MigrateMaterialCatalog", InvokeMigrateMaterialCatalog},
        {"MigrateDocumentCatalog", InvokeMigrateDocumentCatalog},
        {"ConfirmLeavePage", InvokeConfirmLeavePage},
        {"RemoveOldCommonDataFolders", InvokeRemoveOldCommonDataFolders},
    };
    return all;
}

// Records the leave questions' variants and answers as told.
class LeaveProbe : public RDInfoAreaController {
public:
    int32_t ConfirmLeavePage(int32_t variant) override {
        variants.push_back(variant);
        return answer;
    }
    std::vector<int32_t> variants;
    int32_t answer = 1;
};

using InfoAreaImportInvokers = InfoAreaTest;

TEST_F(InfoAreaImportInvokers, AGoneOrForeignControllerRunsNothingAndAnswersZero) {
    auto other = std::make_shared<ZTController>();
    ZTController::CompleteCreation(other);
    const std::weak_ptr<ZTController> foreign = other;
    std::weak_ptr<ZTController> gone;
    {
        auto c = std::make_shared<RDInfoAreaController>();
        ZTController::CompleteCreation(c);
        gone = c;
    }
    ASSERT_TRUE(gone.expired());
    for (const auto& [name, invoke] : Invokers()) {
        EXPECT_EQ(invoke(foreign), 0) << name << " on another class";
        EXPECT_EQ(invoke(gone), 0) << name << " on a gone controller";
        EXPECT_EQ(invoke(InfoAreaRef()), 0) << name << " on an empty reference";
    }
    // The import asks for its archive first: only without a controller is it safe to call here.
    for (const InfoAreaRef& none : {foreign, gone, InfoAreaRef()}) EXPECT_EQ(InvokeImportIntoMaterialRoot(none), 0);
}

TEST_F(InfoAreaImportInvokers, AliveMembersRunAndTheAnsweringOnesHandTheirAnswerBack) {
    auto probe = std::make_shared<LeaveProbe>();
    ZTController::CompleteCreation(probe);
    const std::weak_ptr<ZTController> weak = probe;
    // Without a model the import and maintenance members end at once; the invoker still ran them.
    for (const auto& [name, invoke] : Invokers()) {
        if (std::string(name) == "ConfirmLeavePage" || std::string(name) == "RemoveOldCommonDataFolders") continue;
        EXPECT_EQ(invoke(weak), 1) << name;
    }
    probe->answer = 0;
    EXPECT_EQ(InvokeConfirmLeavePage(weak), 0) << "the user chose to stay";
    probe->answer = 1;
    EXPECT_EQ(InvokeConfirmLeavePage(weak), 1);
    EXPECT_EQ(probe->variants, (std::vector<int32_t>{1, 1})) << "the main window's variant";
    // No data-folder change in this run: nothing to recycle, answer 1.
    EXPECT_EQ(InvokeRemoveOldCommonDataFolders(weak), 1);
}

TEST_F(InfoAreaImportInvokers, CodeEventsReachTheHandlersInOrderBeforeTheSendReturns) {
    auto c = Controller();
    std::vector<std::string> heard;
    auto record = [&heard](const char* kind) {
        return [&heard, kind](ZTEvent& event) -> uint32_t {
            int32_t code = 0;
            EXPECT_EQ(GetEventCode(code, event), 1);
            heard.push_back(std::string(kind) + std::to_string(code));
            return 0;
        };
    };
    boost::signals2::scoped_connection first = c->GetEventSender().ConnectKind(record("mark"), MarkPageEvent);
    boost::signals2::scoped_connection second = c->GetEventSender().ConnectKind(record("select"), SelectPageEvent);
    c->PostCodeEvent(7);
    EXPECT_EQ(heard, std::vector<std::string>{"mark7"}) << "seen before the member returned";
    c->PostCodeEvent2(-3);
    c->PostCodeEvent(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"mark7", "select-3", "mark0"}));
}

TEST_F(InfoAreaImportInvokers, TheCodeIsReadOnlyUnderItsExactType) {
    struct Case {
        const char* what;
        std::function<void(ZTEvent&)> store;
        int32_t answer, code;
    };
    const std::vector<Case> cases = {
        {"an int", [](ZTEvent& e) { e.SetIntParameter(PageNumberKey, 12); }, 1, 12},
        {"an int replaced", [](ZTEvent& e) { e.SetIntParameter(PageNumberKey, 1), e.SetIntParameter(PageNumberKey, -5); }, 1, -5},
        {"a 64-bit integer", [](ZTEvent& e) { e.GetParameters().SetInt64Value(PageNumberKey, 12); }, 0, -1},
        {"an unsigned", [](ZTEvent& e) { e.SetUnsignedParameter(PageNumberKey, 12); }, 0, -1},
        {"nothing", [](ZTEvent&) {}, 0, -1},
    };
    for (const Case& k : cases) {
        ZTEvent event;
        k.store(event);
        int32_t code = 99;
        EXPECT_EQ(GetEventCode(code, event), k.answer) << k.what;
        EXPECT_EQ(code, k.code) << k.what;
    }
    // The low 32 bits of a 64-bit value; absent or another type reads 0.
    ZTEvent wide;
    wide.GetParameters().SetInt64Value(PageNumberKey, (int64_t(5) << 32) | 0xFFFFFFF0);
    uint32_t low = 1;
    EXPECT_EQ(wide.GetInt64ParameterAsUInt(PageNumberKey, low), 1);
    EXPECT_EQ(low, 0xFFFFFFF0u);
    wide.SetIntParameter(PageNumberKey, 3);
    EXPECT_EQ(wide.GetInt64ParameterAsUInt(PageNumberKey, low), 0);
    EXPECT_EQ(low, 0u);
    // The list readers take only their own form.
    ZTEvent lists;
    auto shared = std::make_shared<ZTStringList>();
    ZTStringList owned;
    lists.GetParameters().SetValue(PageNumberKey.Get(), shared);
    lists.GetParameters().SetValue(MarkPageEvent.Get(), &owned);
    std::shared_ptr<ZTStringList> readShared;
    ZTStringList* readPointer = nullptr;
    EXPECT_EQ(lists.GetParameters().GetStringListValue(PageNumberKey.Get(), readShared), 1);
    EXPECT_EQ(readShared, shared);
    EXPECT_EQ(lists.GetParameters().GetStringListPointerValue(PageNumberKey.Get(), readPointer), 0);
    EXPECT_EQ(lists.GetParameters().GetStringListPointerValue(MarkPageEvent.Get(), readPointer), 1);
    EXPECT_EQ(readPointer, &owned);
    EXPECT_EQ(lists.GetParameters().GetStringListValue(MarkPageEvent.Get(), readShared), 0);
    EXPECT_EQ(readShared, shared) << "a mismatch leaves the output";
}

} // namespace

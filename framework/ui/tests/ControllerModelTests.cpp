// Controllers owning their views and observing models; models closing their controllers.
#include <gtest/gtest.h>

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTEventSourceScope.h"
#include "framework/foundation/ZTException.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTVault.h"

using namespace Zantor;
using namespace viewtest;

namespace {

// A shared log of what controllers and models announce, each line tagged with the object's name.
struct Journal {
    std::vector<std::string> lines;
    void Watch(ZTEventSender& sender, const std::string& name) {
        sender.Connect([this, name](ZTEvent& e) -> uint32_t {
            std::string what = "?";
            if (e.GetKind() == ModelChangedEvent) what = "model changed";
            if (e.GetKind() == ObserversEmptyEvent) what = "observers empty";
            if (e.GetKind() == CloseRequestEvent) what = "close query";
            if (e.GetKind() == ClosedEvent) what = "closed";
            lines.push_back(name + ": " + what);
            return 0;
        });
    }
};

class TestModel : public ZTModel {
public:
    static std::shared_ptr<TestModel> Create() {
        auto model = std::make_shared<TestModel>();
        ZTModel::CompleteCreation(model);
        return model;
    }
};

class TestController : public ZTControllerT<TestModel> {
public:
    int creates = 0;
    int viewCreated = 0;
    bool giveView = true;
    TestModel* typedAtChange = nullptr;

    static std::shared_ptr<TestController> Create() {
        auto c = std::make_shared<TestController>();
        ZTController::CompleteCreation(c);
        return c;
    }
    std::shared_ptr<ZTView> CreateView() override {
        ++creates;
        return giveView ? MakeView(40) : nullptr;
    }
    void OnViewCreated(const std::shared_ptr<ZTView>&) override { ++viewCreated; }
    void OnModelChanged() override {
        typedAtChange = GetTypedModel().get();
        ZTController::OnModelChanged();
    }
};

} // namespace

TEST_F(ViewTest, TheViewIsCreatedOnceAndAnEmptyAnswerIsNotRemembered) {
    auto controller = TestController::Create();
    controller->giveView = false;
    EXPECT_EQ(controller->GetView(), nullptr);
    EXPECT_EQ(controller->viewCreated, 0);
    controller->giveView = true;
    auto view = controller->GetView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(controller->GetView(), view);
    EXPECT_EQ(controller->creates, 2);
    EXPECT_EQ(controller->viewCreated, 1);
}

TEST_F(ViewTest, SettingAModelRegistersTheObserverAndAnnouncesTheChangeOnce) {
    Journal journal;
    auto model = TestModel::Create();
    auto controller = TestController::Create();
    journal.Watch(model->GetEventSender(), "model");
    journal.Watch(controller->GetEventSender(), "controller");
    controller->SetModel(model);
    EXPECT_EQ(controller->typedAtChange, model.get()) << "the typed reference is set first";
    EXPECT_EQ(model->GetObservers().size(), 1u);
    controller->SetModel(model);
    EXPECT_EQ(journal.lines, std::vector<std::string>{"controller: model changed"});
    journal.lines.clear();
    controller->SetModel(nullptr);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"model: observers empty", "controller: model changed"}));
    EXPECT_EQ(controller->GetModel(), nullptr);
    EXPECT_EQ(controller->GetTypedModel(), nullptr);
    EXPECT_TRUE(model->GetObservers().empty());
}

TEST_F(ViewTest, AControllerNotYetCompletedStoresTheModelWithoutObservingIt) {
    auto model = TestModel::Create();
    auto controller = std::make_shared<TestController>();
    Journal journal;
    journal.Watch(controller->GetEventSender(), "controller");
    controller->SetModel(model);
    EXPECT_EQ(controller->GetModel(), model);
    EXPECT_TRUE(model->GetObservers().empty());
    EXPECT_EQ(journal.lines, std::vector<std::string>{"controller: model changed"});
}

TEST_F(ViewTest, DetachingFromAModelThatIsGoneDoesNothing) {
    auto controller = TestController::Create();
    Journal journal;
    {
        auto model = TestModel::Create();
        controller->SetModel(model);
        journal.Watch(controller->GetEventSender(), "controller");
    }
    controller->DetachModel();
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(ViewTest, QueryCloseAsksTheHandlersWhoMayRefuseOnlyByAnsweringNonzero) {
    struct Case {
        bool connect;
        bool clear;
        uint32_t answer;
        int result;
    } cases[] = {{false, false, 0, 1}, {true, false, 1, 1}, {true, true, 1, 0}, {true, true, 0, 1}};
    for (const Case& c : cases) {
        auto model = TestModel::Create();
        std::shared_ptr<ZTModel> seenModel;
        if (c.connect) {
            model->GetEventSender().ConnectKind(
                [&, c](ZTEvent& e) -> uint32_t {
                    ZTCloseEventParameter close(e);
                    seenModel = close.GetModel();
                    if (c.clear) {
                        close.SetPermission(0);
                        close.WriteTo(e);
                    }
                    return c.answer;
                },
                CloseRequestEvent);
        }
        EXPECT_EQ(model->QueryClose(), c.result) << c.connect << c.clear << c.answer;
        if (c.connect) {
            EXPECT_EQ(seenModel, model);
        }
    }
    auto unowned = std::make_shared<TestModel>();
    EXPECT_EQ(unowned->QueryClose(), 1);
}

TEST_F(ViewTest, ClosingAModelDetachesItsControllersInOrderThenAnnouncesTheClose) {
    Journal journal;
    auto model = TestModel::Create();
    auto first = TestController::Create();
    auto second = TestController::Create();
    first->SetModel(model);
    second->SetModel(model);
    journal.Watch(model->GetEventSender(), "model");
    journal.Watch(first->GetEventSender(), "first");
    journal.Watch(second->GetEventSender(), "second");
    model->Close();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"first: model changed", "model: observers empty",
                                                       "second: model changed", "model: closed"}));
    EXPECT_TRUE(model->GetObservers().empty());
    EXPECT_EQ(first->GetModel(), nullptr);
    EXPECT_EQ(second->GetTypedModel(), nullptr);
}

TEST_F(ViewTest, SendEventRecordsTheSenderOnlyWhileHandlersRunAndFallsBackToHandleEvent) {
    struct Answering : ZTController {
        uint32_t HandleEvent(ZTEvent&) override { return 5; }
    };
    auto controller = std::make_shared<Answering>();
    ZTController::CompleteCreation(controller);
    ZTIdentifier kind;
    ZTEvent event(kind);
    EXPECT_EQ(controller->SendEvent(event), 5u);
    EXPECT_FALSE(event.GetParameters().Contains(ZTEvent::SourceObjectKey)) << "no handlers: the event is untouched";
    std::shared_ptr<ZTController> seen;
    controller->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            const auto* stored = e.GetParameters().FindAs<std::shared_ptr<ZTController>>(ZTEvent::SourceObjectKey);
            seen = stored ? *stored : nullptr;
            return 1;
        },
        kind);
    EXPECT_EQ(controller->GetEventSender().Send(event), 1u);
    EXPECT_EQ(seen, controller);
    EXPECT_EQ(event.GetParameters().FindAs<std::shared_ptr<ZTController>>(ZTEvent::SourceObjectKey), nullptr);
}

TEST_F(ViewTest, ControllersAndModelsCompleteOnceAndBindTheirVaults) {
    auto controller = TestController::Create();
    EXPECT_THROW(ZTController::CompleteCreation(controller), ZTException);
    EXPECT_THROW(ZTController::CompleteCreation(nullptr), ZTException);
    auto model = TestModel::Create();
    EXPECT_THROW(ZTModel::CompleteCreation(model), ZTException);
    struct Watching : ZTModel {
        int sets = 0;
        void SetPropertyValue(uint32_t id, std::any& v) override {
            ++sets;
            ZTModel::SetPropertyValue(id, v);
        }
    };
    auto watching = std::make_shared<Watching>();
    watching->GetVault().SetUInt(3, 1);
    EXPECT_EQ(watching->sets, 1);
}

/*
 * Checks how command queries and executions travel down the chain of dispatchers, from the one
 * linked last to the oldest. A query asks whether a command is enabled, and an execution runs it
 * only after an enabled answer. The tests build chains from local dispatchers, so construction
 * order decides who is asked first, and handlers log what they see in one list. The stop and
 * pass-all flags, the pass set, the block and the busy state each limit what gets through.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

namespace {

ZTIdentifier CopyCommand("ns-commands", "copy", 1);
ZTIdentifier PasteCommand("ns-commands", "paste", 1);
ZTIdentifier OtherEvent;

bool g_busy = false;
bool BusyQuery() { return g_busy; }

// Each test starts and ends with an empty chain, no busy state and no block.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        // Dispatchers are locals of the test bodies and unlink when destroyed, so one left over
        // from an earlier test would show here.
        ASSERT_EQ(ZTCommandDispatcher::GetHead(), nullptr);
        g_busy = false;
        SetFrameworkBusyQuery(&BusyQuery);
    }
    void TearDown() override {
        SetFrameworkBusyQuery(nullptr);
        // A block is process-wide and would silence the tests that follow, so each test must
        // release its own.
        EXPECT_FALSE(ZTCommandDispatcher::IsBlocked());
    }

    // Answers queries with the given enabled state and records every event it sees.
    void Answer(ZTCommandDispatcher& dispatcher, uint32_t command, const std::string& name, int32_t enabled) {
        dispatcher.Connect(
            [this, name, enabled](ZTEvent& event) -> uint32_t {
                // The payload holds its own record, so the answers reach the caller only through
                // WriteTo.
                ZTCommandEventParameter payload(event);
                if (event.GetKind() == CommandQueryEvent) {
                    calls.push_back(name + " query " + std::to_string(payload.GetArgument()));
                    payload.SetEnabled(enabled);
                    payload.SetChecked(1);
                    payload.WriteTo(event);
                } else {
                    calls.push_back(name + " execute " + std::to_string(payload.GetArgument()));
                }
                // Returning 1 marks the event as handled, which ends the search further down the
                // chain.
                return 1;
            },
            command);
    }

    static ZTEvent Query(uint32_t command) {
        ZTCommandEventParameter payload(CommandQueryEvent);
        payload.SetCommand(command);
        ZTEvent event;
        payload.WriteTo(event);
        return event;
    }

    static ZTEvent ExecuteEvent(uint32_t command) {
        ZTCommandEventParameter payload(CommandExecuteEvent);
        payload.SetCommand(command);
        ZTEvent event;
        payload.WriteTo(event);
        return event;
    }

    std::vector<std::string> calls;
};

TEST_F(CommandTest, StopFlagAtTheHeadDisablesAnswersFromBelow) {
    // The three arguments are detached, stop and pass-all. The dialog is constructed last and is
    // therefore the head.
    ZTCommandDispatcher application(0, 0, 1);
    Answer(application, CopyCommand, "app", 1);
    ZTCommandDispatcher modalDialog(0, 1, 0);

    ZTEvent query = Query(CopyCommand);
    EXPECT_EQ(DispatchCommandEvent(query), 1);
    ZTCommandEventParameter answer(query);
    EXPECT_EQ(answer.GetEnabledGiven(), 1);
    EXPECT_EQ(answer.GetEnabled(), 0);
    EXPECT_EQ(answer.GetChecked(), 1);  // other answers stand

    ZTEvent execute = ExecuteEvent(CopyCommand);
    EXPECT_EQ(DispatchCommandEvent(execute), 0);
    // Neither execution attempt reaches the application: the log still holds only the entry of the
    // first query.
    EXPECT_EQ(ExecuteCommand(CopyCommand, 0), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"app query 0"}));
}

TEST_F(CommandTest, UnansweredQueryStaysUnanswered) {
    ZTCommandDispatcher application(0, 0, 1);
    ZTCommandDispatcher editBox(0, 0, 1);
    Answer(application, PasteCommand, "app", 1);
    // The copy command is connected nowhere in this chain, so the query passes both dispatchers
    // and no enabled state is given.
    ZTEvent query = Query(CopyCommand);
    EXPECT_EQ(DispatchCommandEvent(query), 0);
    EXPECT_EQ(ZTCommandEventParameter(query).GetEnabledGiven(), 0);
}

TEST_F(CommandTest, ExecuteRunsOnlyWhereTheQueryWasAnsweredEnabled) {
    ZTCommandDispatcher application(0, 0, 1);
    Answer(application, CopyCommand, "app", 1);
    ZTCommandDispatcher window(0, 0, 1);
    Answer(window, CopyCommand, "window", 1);
    // The edit box is the head but has no handler for the copy command, so the window below it
    // answers and the application is never asked.
    ZTCommandDispatcher editBox(0, 0, 1);
    Answer(editBox, PasteCommand, "edit", 0);

    // The first dispatcher that answers runs it, with the argument passed through.
    EXPECT_EQ(ExecuteCommand(CopyCommand, 7), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"window query 7", "window execute 7"}));

    // A disabled command counts as found, and runs nothing.
    calls.clear();
    EXPECT_EQ(ExecuteCommandFiltered(PasteCommand), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"edit query 0"}));

    EXPECT_EQ(ExecuteCommand(0, 0), 0);
}

TEST_F(CommandTest, BlockedEntriesCallNothing) {
    ZTCommandDispatcher application(0, 0, 1);
    Answer(application, CopyCommand, "app", 1);
    ZTCommandDispatcher::SetBlocked(true);
    ZTCommandDispatcher::SetBlocked(true);
    // Blocks are counted: two were set and one is released, so one still holds. Only the second
    // release further down lets commands through again.
    ZTCommandDispatcher::SetBlocked(false);
    ZTEvent query = Query(CopyCommand);
    ZTEvent execute = ExecuteEvent(CopyCommand);
    EXPECT_EQ(DispatchCommandEvent(query), 0);
    EXPECT_EQ(DispatchCommandEventFiltered(execute), 0);
    EXPECT_EQ(ExecuteCommand(CopyCommand, 0), 0);
    EXPECT_EQ(ExecuteCommandFiltered(CopyCommand, 0), 0);
    EXPECT_TRUE(calls.empty());
    ZTCommandDispatcher::SetBlocked(false);
    EXPECT_EQ(ExecuteCommand(CopyCommand, 0), 1);
}

TEST_F(CommandTest, BusyInterfaceDisablesQueriesAndRefusesExecution) {
    ZTCommandDispatcher application(0, 0, 1);
    Answer(application, CopyCommand, "app", 1);
    ZTCommandDispatcher window(0, 0, 1);
    Answer(window, PasteCommand, "window", 1);
    g_busy = true;

    // Handlers are still asked while the interface is busy, and both answer enabled; the result is
    // forced to disabled afterwards.
    for (uint32_t command : {CopyCommand.Get(), PasteCommand.Get()}) {
        ZTEvent query = Query(command);
        EXPECT_EQ(DispatchCommandEvent(query), 1);
        EXPECT_EQ(ZTCommandEventParameter(query).GetEnabled(), 0);
        EXPECT_EQ(ZTCommandEventParameter(query).GetEnabledGiven(), 1);
    }
    ZTEvent execute = ExecuteEvent(CopyCommand);
    EXPECT_EQ(DispatchCommandEvent(execute), 0);
    // Execution while busy is refused before any handler is asked, so the log shows just the two
    // queries from the loop.
    EXPECT_EQ(ExecuteCommand(PasteCommand, 0), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"app query 0", "window query 0"}));
}

TEST_F(CommandTest, EntriesSwallowExceptionsButDispatchLetsThemPass) {
    ZTCommandDispatcher application(0, 0, 1);
    application.Connect([](ZTEvent&) -> uint32_t { throw ZTException(2, "", 0, ""); }, CopyCommand);
    ZTEvent query = Query(CopyCommand);
    EXPECT_EQ(DispatchCommandEvent(query), 0);
    EXPECT_EQ(ExecuteCommand(CopyCommand, 0), 0);
    // Called directly on a dispatcher, the handler's exception reaches the caller; the free
    // functions above turn it into 0, the same result as for a command nobody answers.
    EXPECT_THROW(application.Dispatch(query, 0), ZTException);

    // An event that is neither a query nor an execution is not handled.
    ZTEvent foreign(OtherEvent);
    EXPECT_EQ(DispatchCommandEvent(foreign), 0);
}

// One combination of filter settings, with whether the copy command is expected to pass.
struct SFilterCase {
    int32_t stop;
    int32_t passAll;
    bool inPassSet;
    int32_t filtered;
    bool passes;
};

// GoogleTest finds this by its name and uses it to describe a failing case.
void PrintTo(const SFilterCase& c, std::ostream* out) {
    *out << "stop " << c.stop << " pass-all " << c.passAll << (c.inPassSet ? " in pass set" : "") << " filtered "
         << c.filtered;
}

class FilterTest : public CommandTest, public ::testing::WithParamInterface<SFilterCase> {};

TEST_P(FilterTest, PassesFilterAndWhatReachesTheDispatcherBelow) {
    const SFilterCase& c = GetParam();
    ZTCommandDispatcher application(0, 0, 1);
    Answer(application, CopyCommand, "app", 1);
    ZTCommandDispatcher upper(0, c.stop, c.passAll);
    if (c.inPassSet) upper.AddPassCommand(CopyCommand);
    EXPECT_EQ(upper.PassesFilter(CopyCommand, c.filtered), c.passes);

    // Execution reaches the application only through a passing filter.
    EXPECT_EQ(upper.Execute(CopyCommand, 0, c.filtered), c.passes ? 1 : 0);
    // A passing execution calls the application's handler twice, first with the query and then
    // with the execution; a held-back one does not even query.
    EXPECT_EQ(calls.size(), c.passes ? 2u : 0u);

    // A query is still answered from below, but disabled when the filter holds it back.
    ZTEvent query = Query(CopyCommand);
    EXPECT_EQ(upper.Dispatch(query, c.filtered), 1);
    EXPECT_EQ(ZTCommandEventParameter(query).GetEnabled(), c.passes ? 1 : 0);
}

// The cases follow one order: membership in the pass set wins, even over stop; otherwise stop
// holds the command back; otherwise an unfiltered call passes, and a filtered one needs pass-all.
// So stop 1, pass-all 0, in the pass set, filtered 1 passes, while stop 1, pass-all 1 outside the
// set does not.
INSTANTIATE_TEST_SUITE_P(Cases, FilterTest,
                         ::testing::Values(SFilterCase{0, 0, false, 0, true}, SFilterCase{0, 0, false, 1, false},
                                           SFilterCase{0, 1, false, 1, true}, SFilterCase{1, 1, false, 0, false},
                                           SFilterCase{1, 0, true, 1, true}, SFilterCase{1, 1, false, 1, false}),
                         [](const ::testing::TestParamInfo<SFilterCase>& info) {
                             const SFilterCase& c = info.param;
                             // GoogleTest needs unique names of plain letters and digits, such as
                             // Stop1PassAll0InPassSetFiltered1.
                             return "Stop" + std::to_string(c.stop) + "PassAll" + std::to_string(c.passAll) +
                                    (c.inPassSet ? "InPassSet" : "") + "Filtered" + std::to_string(c.filtered);
                         });

TEST_F(CommandTest, ActivationAndUnlinkingKeepTheChainJoined) {
    auto a = std::make_unique<ZTCommandDispatcher>(0, 0, 1);
    auto b = std::make_unique<ZTCommandDispatcher>(0, 0, 1);
    auto c = std::make_unique<ZTCommandDispatcher>(0, 0, 1);
    // The first argument keeps this one out of the chain from the start, so it never appears among
    // the neighbours checked below.
    ZTCommandDispatcher inactive(1, 0, 1);
    EXPECT_TRUE(inactive.IsUnlinked());
    // Chain: c, b, a.
    c->Activate();
    EXPECT_EQ(ZTCommandDispatcher::GetHead(), c.get());
    EXPECT_EQ(c->GetNext(), b.get());

    b->Activate();  // the middle one moves to the head; c and a are joined
    EXPECT_EQ(ZTCommandDispatcher::GetHead(), b.get());
    EXPECT_EQ(b->GetPrevious(), nullptr);
    EXPECT_EQ(b->GetNext(), c.get());
    EXPECT_EQ(c->GetPrevious(), b.get());
    EXPECT_EQ(c->GetNext(), a.get());
    EXPECT_EQ(a->GetPrevious(), c.get());

    c.reset();  // destroying the middle joins its neighbours
    EXPECT_EQ(b->GetNext(), a.get());
    EXPECT_EQ(a->GetPrevious(), b.get());
    b.reset();  // destroying the head makes its next the head
    EXPECT_EQ(ZTCommandDispatcher::GetHead(), a.get());
    EXPECT_EQ(a->GetPrevious(), nullptr);
    // Unlinking the last member empties the chain although the dispatcher itself lives on.
    a->Unlink();
    EXPECT_TRUE(a->IsUnlinked());
    EXPECT_EQ(ZTCommandDispatcher::GetHead(), nullptr);
}

} // namespace

/*
 * Answers file and folder dialogs from a queue of prepared answers kept in one process-wide state.
 * Adding an answer makes Respond the dialog service's test responder; each dialog then takes the
 * front of the queue and leaves its request in the record. Reset empties both lists and removes
 * the responder, so the next answer added installs it again.
 */
#include "win32compat/testing/TestDialogs.h"

#include <deque>

namespace w32c::testdialogs {

namespace {

struct Script {
    std::deque<Scripted> answers;
    std::vector<w32c::dialogs::Request> requests;
    bool installed = false;
};

Script& State() {
    static Script s;
    return s;
}

bool Respond(w32c::dialogs::Request& request, w32c::dialogs::Answer& answer) {
    auto& s = State();
    if (!s.answers.empty()) {
        // The answer leaves the queue before its callback runs, so a callback that adds answers or
        // opens another dialog finds the queue already advanced.
        Scripted next = std::move(s.answers.front());
        s.answers.pop_front();
        answer = std::move(next.answer);
        if (next.during) next.during(request, answer);
    } else {
        answer = w32c::dialogs::Answer{};
    }
    // Recording comes after the callback, so the record holds the request as the callback left it.
    s.requests.push_back(request);
    return true;
}

void Install() {
    auto& s = State();
    if (s.installed) return;
    w32c::dialogs::SetTestResponder(Respond);
    s.installed = true;
}

} // namespace

void Add(Scripted scripted) {
    Install();
    State().answers.push_back(std::move(scripted));
}

void Choose(std::vector<std::u16string> paths, DWORD filterIndex) {
    Scripted s;
    s.answer.chosen = true;
    s.answer.paths = std::move(paths);
    s.answer.filterIndex = filterIndex;
    Add(std::move(s));
}

void Cancel() { Add(Scripted{}); }

void ChooseSelection() {
    Scripted s;
    s.during = [](w32c::dialogs::Request& r, w32c::dialogs::Answer& a) {
        // The selection is read when the dialog runs, not when the answer is queued; an empty one
        // counts as a cancel.
        a.chosen = !r.selection.empty();
        if (a.chosen) a.paths = {r.selection};
    };
    Add(std::move(s));
}

const std::vector<w32c::dialogs::Request>& Requests() { return State().requests; }
size_t Remaining() { return State().answers.size(); }

void Reset() {
    auto& s = State();
    s.answers.clear();
    s.requests.clear();
    if (s.installed) w32c::dialogs::SetTestResponder(nullptr);
    s.installed = false;
}

} // namespace w32c::testdialogs

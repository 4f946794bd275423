#pragma once
// Calling a member of the information-area controller through a reference that may outlive it: the
// bound call record takes a shared reference from the caller's weak one, and the caller casts it, calls
// the member with the record's arguments and stores the member's answer in the record's answer place.
// A controller that is gone or of another class is called nothing and answers 0. UI thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "framework/ui/view/ZTController.h"
#include "hub/infoarea/RDInfoAreaController.h"

namespace Zantor::Rhodane {

// A checked cast sharing the argument's reference count; empty for a controller of another class.
std::shared_ptr<RDInfoAreaController> CastToInfoAreaController(const std::shared_ptr<ZTController>& controller);

template <typename Member>
struct SInfoAreaMemberTraits;
template <typename R, typename... A>
struct SInfoAreaMemberTraits<R (RDInfoAreaController::*)(A...)> {
    using Result = R;
    using Arguments = std::tuple<std::decay_t<A>...>;
};
template <typename R, typename... A>
struct SInfoAreaMemberTraits<R (RDInfoAreaController::*)(A...) const> {
    using Result = R;
    using Arguments = std::tuple<std::decay_t<A>...>;
};

// One bound call: the controller held for the call, the member, its arguments and, for a member with an
// answer, the place the answer goes (none: the answer is dropped).
template <typename Member>
struct SInfoAreaCall {
    using Result = typename SInfoAreaMemberTraits<Member>::Result;
    using AnswerPlace = std::conditional_t<std::is_void_v<Result>, std::nullptr_t, Result*>;

    std::shared_ptr<ZTController> controller;
    Member member = nullptr;
    typename SInfoAreaMemberTraits<Member>::Arguments arguments;
    AnswerPlace answer{};
};

// The record for a call through the caller's weak reference (empty when the controller is gone).
template <typename Member, typename... Given>
SInfoAreaCall<Member> BindInfoAreaCall(const std::weak_ptr<ZTController>& controller, Member member,
                                       Given&&... arguments) {
    SInfoAreaCall<Member> call;
    call.controller = controller.lock();
    call.member = member;
    call.arguments = typename SInfoAreaMemberTraits<Member>::Arguments(std::forward<Given>(arguments)...);
    return call;
}

// 1 when the member ran, 0 when the record's controller is missing or not an information-area controller.
// The record's reference is released on every path.
template <typename Member>
int32_t CallInfoAreaHandler(SInfoAreaCall<Member>& call) {
    std::shared_ptr<ZTController> held = std::move(call.controller);
    const std::shared_ptr<RDInfoAreaController> target = CastToInfoAreaController(held);
    held.reset();
    if (!target || !call.member) return 0;
    RDInfoAreaController& self = *target;
    if constexpr (std::is_void_v<typename SInfoAreaCall<Member>::Result>) {
        std::apply([&](auto&... a) { (self.*call.member)(a...); }, call.arguments);
    } else {
        auto answer = std::apply([&](auto&... a) { return (self.*call.member)(a...); }, call.arguments);
        if (call.answer) *call.answer = std::move(answer);
    }
    return 1;
}

// The shapes with names of their own: one int argument with an int answer, and a shared answer.
using InfoAreaIntMember = int32_t (RDInfoAreaController::*)(int32_t);
inline int32_t CallInfoAreaHandlerWithInt(SInfoAreaCall<InfoAreaIntMember>& call) { return CallInfoAreaHandler(call); }
template <typename Member>
int32_t CallInfoAreaHandlerForShared(SInfoAreaCall<Member>& call) {
    return CallInfoAreaHandler(call);
}

} // namespace Zantor::Rhodane

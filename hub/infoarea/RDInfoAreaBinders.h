#pragma once
// The main window's ways into the information area's command members. Each binder takes the main view
// controller's shared reference to its information-area controller and calls the member only when that
// reference really is an information-area controller. UI thread only.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "framework/foundation/ZTString.h"
#include "hub/infoarea/RDInfoAreaCall.h"

namespace Zantor::Rhodane {

// 1 when the member ran, 0 when the controller is missing or of another class.
template <typename Member, typename... Given>
int32_t CallInfoAreaMember(const std::shared_ptr<ZTController>& controller, Member member, Given&&... arguments) {
    SInfoAreaCall<Member> call;
    call.controller = controller;
    call.member = member;
    call.arguments = typename SInfoAreaMemberTraits<Member>::Arguments(std::forward<Given>(arguments)...);
    return CallInfoAreaHandler(call);
}

// The member's own answer, 0 when it did not run.
template <typename Member, typename... Given>
auto CallInfoAreaMemberForAnswer(const std::shared_ptr<ZTController>& controller, Member member,
                                 Given&&... arguments) {
    using Result = typename SInfoAreaMemberTraits<Member>::Result;
    static_assert(!std::is_void_v<Result>, "the member gives no answer");
    SInfoAreaCall<Member> call;
    call.controller = controller;
    call.member = member;
    call.arguments = typename SInfoAreaMemberTraits<Member>::Arguments(std::forward<Given>(arguments)...);
    Result answer{};
    call.answer = &answer;
    return CallInfoAreaHandler(call) == 1 ? answer : Result{};
}

// The page openers: the member's answer.
int32_t CallShowPageKind(const std::shared_ptr<ZTController>& controller, int32_t kind);
int32_t CallOpenAddress(const std::shared_ptr<ZTController>& controller, const ZTString& address);
int32_t CallShowServicePage15(const std::shared_ptr<ZTController>& controller);

// The maintenance and output commands: 1 when the member ran.
int32_t CallInitializeMaterials(const std::shared_ptr<ZTController>& controller);
int32_t CallPurgeOrphanFolderTags(const std::shared_ptr<ZTController>& controller);
int32_t CallRemakeMaterialFolders(const std::shared_ptr<ZTController>& controller);
int32_t CallRebuildMaterialDatabase(const std::shared_ptr<ZTController>& controller);
int32_t CallRebuildDocumentDatabase(const std::shared_ptr<ZTController>& controller);
int32_t CallRemakeDocumentFolders(const std::shared_ptr<ZTController>& controller);
int32_t CallRestoreMaterialBackup(const std::shared_ptr<ZTController>& controller);
int32_t CallMigrateAliasMaterials(const std::shared_ptr<ZTController>& controller);
int32_t CallShowKindleSetting(const std::shared_ptr<ZTController>& controller);
int32_t CallOpenKindleProject(const std::shared_ptr<ZTController>& controller, const ZTString& document);
int32_t CallOpenFanzineProject(const std::shared_ptr<ZTController>& controller, const ZTString& document);
int32_t CallOpenEpubProject(const std::shared_ptr<ZTController>& controller, const ZTString& document);
int32_t CallOpenPrintProject(const std::shared_ptr<ZTController>& controller, const ZTString& document);

} // namespace Zantor::Rhodane

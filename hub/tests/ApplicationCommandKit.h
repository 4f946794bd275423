#pragma once
// The application's command chain as the framework drives it: an execute of a command id by its name.
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "hub/app/RDApplication.h"

namespace hubtest {

inline void ExecuteCommand(Zantor::Rhodane::RDApplication& application, const char* name) {
    using namespace Zantor;
    ZTEvent event(CommandExecuteEvent.Get());
    ZTCommandEventParameter command(CommandExecuteEvent.Get());
    command.SetCommand(ZTIdentifier(nullptr, name, 1).Get());
    command.WriteTo(event);
    application.HandleCommand(event);
}

} // namespace hubtest

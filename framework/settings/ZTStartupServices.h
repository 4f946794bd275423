#pragma once
// Small services the application runs at start-up or on request: the "-url" start argument turned into
// an open-URL event, the version text, and opening a page, folder or document with the shell.
#include <cstdint>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTEvent;
class ZTEventSender;
class ZTResource;

// Connects OnUrlBootArgument, bound to the sender, for the sender's boot-argument event.
boost::signals2::connection ConnectUrlArgumentHandler(boost::signals2::connection& out, ZTEventSender& sender);
// 0 for any other event; otherwise sends an open-URL event for the argument after the first "-url" that
// has one, and answers 1.
uint32_t OnUrlBootArgument(ZTEvent& event, ZTEventSender& sender);

// The framework's version format filled with the application's title and two texts of the package's
// module record.
void MakeVersionText(ZTString& out, std::shared_ptr<ZTResource> package);

// Shows the framework's version window modally with the version text and the framework's notice, the
// extra text (when not empty) two line breaks below it; then closes it.
void ShowVersionWindow(const ZTString& versionText, const ZTString& extraNotice);

// True when the opener took the target; false for a target it does not accept or when there is no opener
// (no desktop).
bool OpenWithShell(const ZTString& target);
// Hands the opener http and https addresses, folders and documents; a program is never started.
bool ShellExecuteOpen(const ZTString& target);
// What ShellExecuteOpen accepts.
bool IsShellOpenTarget(const ZTString& target);

} // namespace Zantor

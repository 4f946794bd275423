#pragma once
// What the test file plug-in ("QvTestProjectPlugIn.dll") receives: the host's record, with the three
// tables, the canvas handle and what the service entries act on.
#include "framework/document/items/ZTFilePlugInHost.h"

namespace testkit {

using SProjectPlugInCall = Zantor::SFilePlugInCall;

} // namespace testkit

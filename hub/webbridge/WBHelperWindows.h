#pragma once
// The toolkit's helper windows of the calling process on its X display, for the engine program and its
// web processes alike.

namespace WebBridge {

void UnnameHelperWindows();

} // namespace WebBridge

#pragma once
// GDI+ for the whole process: started once by the framework's start-up, shut down at the application's
// end after the font manager is gone.

namespace Zantor {

// 0 when already started; otherwise sets the started flag (kept even on failure) and answers GDI+'s status.
int StartGdiplus();
// Shuts GDI+ down once when started.
void ShutdownGdiplus();
bool IsGdiplusStarted();

} // namespace Zantor

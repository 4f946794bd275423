#pragma once
// The one table of the framework's standard view and window classes, registered by name with their
// factories at application start, before any layout is read.
namespace Zantor {

// Registers the table in order; a missing factory throws ZTException code 1 and stops there.
void RegisterStandardViewClasses();

} // namespace Zantor

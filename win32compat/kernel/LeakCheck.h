#pragma once
// What the leak checker of a sanitized program must not count: a block a library leaves on purpose whose
// report no entry of the program's leak list can name without hiding leaks of our own. Elsewhere
// nothing.

namespace w32c {

// Called first in main. GLib makes the first block of its quark table while the libraries start and
// drops each block when the table outgrows it (its readers take no lock); a block's report stops at
// g_malloc itself, as the report of any block our code takes from GLib does. Blocks made while the
// libraries start and blocks made at the moment the table is full are noted, and at exit those holding
// GLib's quarks, in order, are left out of the report.
void KeepLibraryBlocksOutOfLeakReport();

} // namespace w32c

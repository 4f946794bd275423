#pragma once
// What the leak checker of a sanitized program must not count: a block a library leaves on purpose whose
// report no entry of the program's leak list can name without hiding leaks of our own. Elsewhere
// nothing.

namespace w32c {

// Called first in main. GLib makes the first block of its quark table while the libraries start and
// drops it when the table grows (its readers take no lock); the block's report stops at g_malloc
// itself, as the report of any block our code takes from GLib does. Blocks of its size made before main
// are noted, and at exit the one holding GLib's first quarks, in order, is left out of the report.
void KeepLibraryBlocksOutOfLeakReport();

} // namespace w32c

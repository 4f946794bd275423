// What the leak checker counts while GTK runs for the file chooser.
#pragma once

namespace w32c::chooser {

// For its life, the blocks that the toolkit's libraries allocate on this thread are not counted (counted
// false), or every block is counted again (counted true: our handlers that the libraries' loop calls);
// the state before it comes back after. Blocks our own code allocates are counted under either.
class LeakCountScope {
public:
    explicit LeakCountScope(bool counted);
    ~LeakCountScope();
    LeakCountScope(const LeakCountScope&) = delete;
    LeakCountScope& operator=(const LeakCountScope&) = delete;

private:
    bool m_libraryBefore;
};

struct LibraryScope : LeakCountScope {
    LibraryScope() : LeakCountScope(false) {}
};

struct OurHandlerScope : LeakCountScope {
    OurHandlerScope() : LeakCountScope(true) {}
};

} // namespace w32c::chooser

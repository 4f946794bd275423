#pragma once
// Test helpers that change a setting of the stand-in for one scope and put the old value back.
#include <cstdlib>
#include <optional>
#include <string>

#include "win32compat/testing/TestInput.h"

namespace w32c::testsettings {

// An environment setting; a null value removes it.
class ScopedSetting {
public:
    ScopedSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedSetting() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The virtual desktop (QUILVANE_DESKTOP syntax); the default one afterwards.
class ScopedDesktop {
public:
    explicit ScopedDesktop(const char* spec) { testinput::SetDesktop(spec); }
    ~ScopedDesktop() { testinput::SetDesktop(nullptr); }
    ScopedDesktop(const ScopedDesktop&) = delete;
    ScopedDesktop& operator=(const ScopedDesktop&) = delete;
};

} // namespace w32c::testsettings

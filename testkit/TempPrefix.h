#pragma once
#include <string>

namespace testkit {

// A fresh data root: sets QUILVANE_PREFIX for the life of the object and removes the folder afterwards.
class TempPrefix {
public:
    TempPrefix();
    ~TempPrefix();
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// The data root of the running test (set by the test main for every test).
std::string CurrentPrefix();

// Removes a folder tree without following links.
void RemoveTree(const std::string& path);

} // namespace testkit

#pragma once
// Image planes passed between a test and its Python oracle as files in the test's data root: a plane is
// height x width x channels bytes, row-major. The Python side gets load_plane(name) and
// save_plane(name, array) (numpy uint8 arrays of shape (height, width, channels)) and the root as PREFIX.
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct Plane {
    int32_t height = 0;
    int32_t width = 0;
    int32_t channels = 1;
    std::vector<uint8_t> bytes;

    uint8_t* At(int32_t y, int32_t x) { return bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels); }
    const uint8_t* At(int32_t y, int32_t x) const {
        return bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
    }
};

Plane MakePlane(int32_t height, int32_t width, int32_t channels, uint8_t value = 0);
// The file of a named plane in the current data root.
std::string PlanePath(const std::string& name);
void WritePlane(const std::string& name, const Plane& plane);
// An empty plane (and a test failure) when the file is missing or malformed.
Plane ReadPlane(const std::string& name);
// The Python definitions above, to be put in front of an oracle script.
std::string PythonPlanePrelude();
// RunPython with the prelude in front of the script.
std::vector<std::string> RunPythonWithPlanes(const std::string& script, const std::vector<std::string>& lines = {});

} // namespace testkit

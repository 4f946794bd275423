#include "testkit/ImagePlanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

namespace testkit {

namespace {

// "QVPL", then height, width and channels as little-endian 32-bit values.
constexpr char kMagic[4] = {'Q', 'V', 'P', 'L'};

void PutInt(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out += char((uint32_t(v) >> (8 * i)) & 0xFF);
}

int32_t GetInt(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(in[at + size_t(i)])) << (8 * i);
    return int32_t(v);
}

} // namespace

Plane MakePlane(int32_t height, int32_t width, int32_t channels, uint8_t value) {
    Plane p{height, width, channels, {}};
    p.bytes.assign(size_t(height) * size_t(width) * size_t(channels), value);
    return p;
}

std::string PlanePath(const std::string& name) { return CurrentPrefix() + "/" + name + ".plane"; }

void WritePlane(const std::string& name, const Plane& plane) {
    std::string head(kMagic, 4);
    PutInt(head, plane.height);
    PutInt(head, plane.width);
    PutInt(head, plane.channels);
    std::ofstream out(PlanePath(name), std::ios::binary);
    out.write(head.data(), std::streamsize(head.size()));
    out.write(reinterpret_cast<const char*>(plane.bytes.data()), std::streamsize(plane.bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write plane " << name;
}

Plane ReadPlane(const std::string& name) {
    std::ifstream in(PlanePath(name), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 16 || std::memcmp(data.data(), kMagic, 4) != 0) {
        ADD_FAILURE() << "no plane " << name;
        return {};
    }
    Plane p{GetInt(data, 4), GetInt(data, 8), GetInt(data, 12), {}};
    const size_t n = size_t(p.height) * size_t(p.width) * size_t(p.channels);
    if (p.height < 0 || p.width < 0 || p.channels < 1 || data.size() - 16 != n) {
        ADD_FAILURE() << "malformed plane " << name;
        return {};
    }
    p.bytes.assign(data.begin() + 16, data.end());
    return p;
}

std::string PythonPlanePrelude() {
    return "import numpy as np\n"
           "PREFIX = " + std::string("'") + CurrentPrefix() + "'\n"
           "def load_plane(name):\n"
           "    raw = np.fromfile(PREFIX + '/' + name + '.plane', dtype=np.uint8)\n"
           "    assert bytes(raw[:4]) == b'QVPL'\n"
           "    h, w, c = (int(v) for v in raw[4:16].view('<i4'))\n"
           "    return raw[16:].reshape(h, w, c).copy()\n"
           "def save_plane(name, a):\n"
           "    a = np.ascontiguousarray(a, dtype=np.uint8)\n"
           "    if a.ndim == 2: a = a[:, :, None]\n"
           "    head = b'QVPL' + np.array(a.shape, dtype='<i4').tobytes()\n"
           "    with open(PREFIX + '/' + name + '.plane', 'wb') as f:\n"
           "        f.write(head + a.tobytes())\n";
}

std::vector<std::string> RunPythonWithPlanes(const std::string& script, const std::vector<std::string>& lines) {
    return RunPython(PythonPlanePrelude() + script, lines);
}

} // namespace testkit

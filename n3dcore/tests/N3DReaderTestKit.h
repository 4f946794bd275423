#pragma once
// What the model reader tests share: byte fixtures written by Python's struct module, files in the test's
// temporary folder, and Windows paths of host files.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/N3DString.h"
#include "testkit/PythonOracle.h"

namespace readertest {

// IFF helpers of the fixture scripts: chunks with a pad byte after odd data, S0 texts, VX indices.
constexpr const char* kIffHelpers = R"PY(
import struct, sys
def chunk(cid, data):
    d = cid.encode() + struct.pack('>I', len(data)) + data
    return d + (b'\0' if len(data) % 2 else b'')
def raw_chunk(cid, data, length=None):
    return cid.encode() + struct.pack('>I', len(data) if length is None else length) + data
def form(kind, chunks):
    body = kind.encode() + b''.join(chunks)
    return b'FORM' + struct.pack('>I', len(body)) + body
def s0(t):
    b = (t.encode() if isinstance(t, str) else t) + b'\0'
    return b + (b'\0' if len(b) % 2 else b'')
def sub(sid, data):
    return sid.encode() + struct.pack('>H', len(data)) + data
def vx(i):
    return struct.pack('>H', i) if i < 0xFF00 else struct.pack('>I', 0xFF000000 | i)
def f4(*v):
    return struct.pack('>%df' % len(v), *v)
def u2(*v):
    return struct.pack('>%dH' % len(v), *v)
def pnts(pts):
    return chunk('PNTS', b''.join(f4(*p) for p in pts))
def pols(polys, kind='FACE'):
    return chunk('POLS', kind.encode() + b''.join(u2(len(p)) + b''.join(vx(i) for i in p) for p in polys))
def layr(n, name, parent=None):
    return chunk('LAYR', u2(n, 0) + f4(0, 0, 0) + s0(name) + (u2(parent) if parent is not None else b''))
def tags(names):
    return chunk('TAGS', b''.join(s0(n) for n in names))
def ptag(pairs):
    return chunk('PTAG', b'SURF' + b''.join(vx(p) + u2(t) for p, t in pairs))
def out(name, data):
    print(name, data.hex() if data else '-')
)PY";

// Runs the fixture script once; each printed line "name hex" is one fixture.
inline std::map<std::string, std::string> MakeFixtures(const std::string& script) {
    std::map<std::string, std::string> fixtures;
    for (const std::string& line : testkit::RunPython(std::string(kIffHelpers) + script, {})) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string hex = line.substr(space + 1);
        const std::vector<unsigned char> bytes = testkit::FromHex(hex == "-" ? "" : hex);
        fixtures[line.substr(0, space)] = std::string(bytes.begin(), bytes.end());
    }
    return fixtures;
}

inline Zantor::ZTString TempPath(const std::string& name) {
    Zantor::ZTString path;
    Zantor::GetSpecialFolderPath(path, Zantor::kSpecialFolderTemporary);
    Zantor::AppendPath(path, filetest::P(name));
    return path;
}

// The file written to the test's temporary folder, as a 3D core path.
inline N3DCore::N3DString WriteTemp(const std::string& name, const std::string& bytes) {
    const Zantor::ZTString path = TempPath(name);
    filetest::Put(path, bytes);
    return N3DCore::N3DString(path);
}

// A host file seen through drive Z:.
inline N3DCore::N3DString HostPath(const std::string& unixPath) {
    std::string text = "Z:" + unixPath;
    for (char& c : text)
        if (c == '/') c = '\\';
    return N3DCore::N3DString(filetest::P(text));
}

// The fixture written as "<name>.lwo" and read by the loader; null when the loader refuses it.
template <class Loader>
std::unique_ptr<N3DCore::N3DObjectLayer> LoadFixture(const std::map<std::string, std::string>& fixtures,
                                                     const char* name, Loader&& loader) {
    const auto it = fixtures.find(name);
    if (it == fixtures.end()) {
        ADD_FAILURE() << "no fixture " << name;
        return nullptr;
    }
    return std::unique_ptr<N3DCore::N3DObjectLayer>(loader(WriteTemp(std::string(name) + ".lwo", it->second)));
}

} // namespace readertest

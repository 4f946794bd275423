#pragma once
// The bodies of Debian's LightWave test models (assimp-testmodels), cut out by the test kit's Python
// walker, which shares no code with the library.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/AssimpTool.h"
#include "testkit/PythonOracle.h"
#include "testkit/TestModels.h"

namespace lwtest {

constexpr const char* kTestModels = "/usr/share/assimp/models/LWO";

struct ModelBody {
    std::string file;  // below kTestModels
    std::string kind;  // SURF2, SURFB, CLIP, ENVL
    std::string name;  // surface name, or the clip or envelope index
    std::vector<uint8_t> body;
    std::string Label() const { return file + " " + kind + " " + name; }
};

// The .lwo files below a folder, sorted.
inline void FindModels(const std::string& folder, std::vector<std::string>& out) {
    testkit::FindModelFiles(folder, ".lwo", out);
}

inline std::vector<ModelBody> BodiesOf(const std::vector<std::string>& paths) {
    std::ifstream script(testkit::TestkitScript("lw_iff_bodies.py"));
    std::ostringstream text;
    text << script.rdbuf();
    std::vector<ModelBody> bodies, pending;
    for (const std::string& line : testkit::RunPython(text.str(), paths)) {
        std::istringstream fields(line);
        std::string kind, name, hex;
        fields >> kind >> name >> hex;
        if (kind == "END") {
            for (ModelBody& b : pending) {
                b.file = name.substr(std::min(name.size(), std::string(kTestModels).size() + 1));
                bodies.push_back(std::move(b));
            }
            pending.clear();
            continue;
        }
        ModelBody b;
        b.kind = kind;
        if (kind.rfind("SURF", 0) == 0) {
            const std::vector<unsigned char> bytes = testkit::FromHex(name == "-" ? "" : name);
            b.name.assign(bytes.begin(), bytes.end());
        } else {
            b.name = name;
        }
        const std::vector<unsigned char> bytes = testkit::FromHex(hex == "-" ? "" : hex);
        b.body.assign(bytes.begin(), bytes.end());
        pending.push_back(std::move(b));
    }
    return bodies;
}

inline std::vector<ModelBody> TestModelBodies() {
    std::vector<std::string> paths;
    FindModels(kTestModels, paths);
    if (paths.empty()) return {};
    return BodiesOf(paths);
}

} // namespace lwtest

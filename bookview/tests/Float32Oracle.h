#pragma once
// Floats passed to a numpy float32 model as text that reads back exactly (nine significant digits).
#include <cstdio>
#include <string>
#include <vector>

#include "bookview/BookViewerGeometry.h"

namespace booktest {

inline std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", double(v));
    return b;
}

inline std::string Floats(const std::vector<float>& values) {
    std::string s;
    for (float v : values) s += (s.empty() ? "" : " ") + F(v);
    return s;
}

inline void Append(std::vector<float>& out, const std::vector<Zantor::SBookViewerVector3>& list, bool withZ = true) {
    for (const auto& v : list) {
        out.push_back(v.x);
        out.push_back(v.y);
        if (withZ) out.push_back(v.z);
    }
}

// The numpy definitions every model script starts with: f32 and a parser of the float list.
inline const char* kFloat32Prelude = R"PY(
import sys, math
import numpy as np
f32 = np.float32
def floats(text):
    return [f32(v) for v in text.split()] if text.strip() else []
def same(got, want, ulps=0):
    if len(got) != len(want):
        return 'length %d, model %d' % (len(got), len(want))
    for i, (g, w) in enumerate(zip(got, want)):
        g, w = f32(g), f32(w)
        if g == w:
            continue
        if ulps and abs(int(np.array(g).view(np.int32)) - int(np.array(w).view(np.int32))) <= ulps:
            continue
        if ulps and abs(float(g) - float(w)) < 1e-6:
            continue
        return 'at %d: %r, model %r' % (i, float(g), float(w))
    return 'ok'
)PY";

} // namespace booktest

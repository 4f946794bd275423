#pragma once
// The OpenGL oracle of the 3D tests (testkit/gl_oracle.py): one run per call, one answer per request line,
// each answer a list of numbers.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/AssimpTool.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

namespace testkit {

inline std::vector<std::vector<double>> RunGlOracle(const std::vector<std::string>& requests) {
    std::ifstream file(TestkitScript("gl_oracle.py"));
    std::ostringstream script;
    script << file.rdbuf();
    std::vector<std::vector<double>> answers;
    for (const std::string& line : RunPythonWithPlanes(script.str(), requests)) {
        std::istringstream words(line);
        std::vector<double> numbers;
        for (double v; words >> v;) numbers.push_back(v);
        answers.push_back(std::move(numbers));
    }
    if (answers.size() != requests.size()) ADD_FAILURE() << "the OpenGL oracle answered " << answers.size() << " of " << requests.size() << " requests";
    return answers;
}

} // namespace testkit

// The memory a read binary motion tree takes, per element and per byte of its body, for trees that grow in one
// kind of element each: attributes, bare child nodes, nodes holding a three-float value (every bone record
// is made of them), text values and curve-key arrays. Each row is read at n, 4n and 16n; a reader whose
// memory is proportional to the body keeps the same bytes per element at every size. The time of each size
// is printed over the one before, so a read linear in its size shows about 4x per step.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/foundation/ZTDataStream.h"
#include "velkor/motion/VKCXmlTreeBinary.h"

using namespace Velkor;
using Zantor::ZTString;
using Tree = VKCXmlTreeBinary;

namespace {

enum class Kind { kAttributes, kChildren, kFloat3Values, kTextValues, kKeyArrays };

struct Row {
    const char* name;
    Kind kind;
    int n;
};

constexpr Row kRows[] = {
    {"attributes", Kind::kAttributes, 50000},
    {"children", Kind::kChildren, 50000},
    {"float3_values", Kind::kFloat3Values, 50000},
    {"text_values", Kind::kTextValues, 50000},
    {"key_arrays", Kind::kKeyArrays, 5000},
};
// Each curve-key array holds this many keys.
constexpr int kKeysPerArray = 16;

std::shared_ptr<Zantor::ZTDataStream> Written(Kind kind, int count) {
    Tree tree;
    tree.root = std::make_shared<Tree::Node>(ZTString("root"));
    const ZTString name("Name"), text("t_hara");
    for (int i = 0; i < count; ++i) {
        switch (kind) {
        case Kind::kAttributes: tree.root->AddAttribute(name, text); break;
        case Kind::kChildren: tree.root->AddChild(name); break;
        case Kind::kFloat3Values: tree.root->AddFloat3Child(name, 1, 2, 3); break;
        case Kind::kTextValues: tree.root->AddValueChild(name, Tree::CreateStringObject(text)); break;
        case Kind::kKeyArrays:
            tree.root->AddValueChild(name, Tree::CreateSingleArrayObject(std::vector<float>(kKeysPerArray, 1.0f)));
            break;
        }
    }
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    tree.Write(stream, Tree::Signature);
    return stream;
}

// The heap in use, with the blocks the allocator maps apart.
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void ReadTree(benchmark::State& state, const Row& row, int count) {
    const auto stream = Written(row.kind, count);
    size_t taken = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        Tree tree;
        stream->Seek(0);
        if (!tree.Read(stream, Tree::Signature)) state.SkipWithError("the tree was not read");
        taken = HeapInUse() - before;
    }
    state.counters["bytes_per_element"] = double(taken) / count;
    state.counters["memory_over_body"] = double(taken) / double(stream->GetSize());
}

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    for (const Row& row : kRows)
        RegisterGrowthSteps(
            pairs, row.n, [&row](int count) { return std::string(row.name) + "/" + std::to_string(count); },
            [&row](benchmark::State& state, int count) { ReadTree(state, row, count); });
    return RunBenchmarksWithRatios(argc, argv, std::move(pairs));
}

// Pose documents leave the program: a pose built from the input (names of any UTF-16 units, identifiers,
// float bit patterns, tree shapes, skirt lists) is written over an existing file. A save that answers true
// must read back equal and hold no number that is not finite; one that answers false must leave the
// earlier file as it was.
#include <xercesc/dom/DOM.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "framework/foundation/ZTXmlParser.h"
#include "n3dcore/scene/N3DPoseDocument.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

using namespace N3DCore;
using Zantor::ZTString;

namespace {

// A cursor over the fuzzer's bytes, which it doesn't own. Reads past the end give zero instead of
// failing, so an input of any length still builds a whole pose.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // The lowest byte comes first: 00 00 80 3F gives 0x3F800000, which Float turns into 1.0.
    uint32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= uint32_t(Byte()) << (8 * i);
        return w;
    }
    // The bits are copied, not converted, so NaN, infinities, denormals and negative zero all
    // reach the writer.
    float Float() {
        const uint32_t w = Word();
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
    // Takes 0 to 7 units with no check on pairing, so zero units and lone surrogates can occur in
    // names.
    ZTString Text() {
        std::u16string units;
        const int count = Byte() % 8;
        for (int i = 0; i < count; ++i) units += char16_t(Byte() | (Byte() << 8));
        return ZTString(units.data(), int32_t(units.size()));
    }
};

// Made on the first call and shared by every input. mkdtemp fills in the pattern in place, so name
// then holds the real path.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string namePattern = fuzzkit::ScratchPattern("posedocfuzz.XXXXXX");
        char* name = namePattern.data();
        return std::string(mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Compares bits, so 0 and -0 differ and the text must carry enough digits to restore the exact
// float. A wanted value that isn't finite never matches, which makes a save that accepted one
// abort.
bool SameFloat(const std::string& text, float want) {
    char* end = nullptr;
    const float got = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(want)) return false;
    return std::memcmp(&got, &want, 4) == 0;
}

// The counts must agree both ways: a surplus word fails inside the loop, a missing one at the
// final comparison.
bool SameFloats(const std::string& text, const std::vector<float>& want) {
    std::istringstream in(text);
    std::string word;
    size_t i = 0;
    while (in >> word) {
        if (i >= want.size() || !SameFloat(word, want[i])) return false;
        ++i;
    }
    return i == want.size();
}

std::string Attr(const xercesc::DOMElement* e, const char* name) {
    std::string out;
    Zantor::GetXmlAttributeNarrow(e, name, out);
    return out;
}

bool SameText(const xercesc::DOMElement* e, const char* name, const ZTString& want) {
    ZTString got;
    return Zantor::GetXmlAttribute(e, name, got) && got.GetView() == want.GetView();
}

// Looks at direct children only and keeps document order, so nested nodes aren't counted with
// their parent's siblings.
std::vector<const xercesc::DOMElement*> Elements(const xercesc::DOMNode* e, std::u16string_view name) {
    std::vector<const xercesc::DOMElement*> out;
    for (const xercesc::DOMNode* c = e->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && std::u16string_view(c->getNodeName()) == name)
            out.push_back(static_cast<const xercesc::DOMElement*>(c));
    }
    return out;
}

// Compares a node and, by recursion, its whole subtree. Children are matched by position, so their
// order must survive the save too.
bool SameNode(const xercesc::DOMElement* e, const N3DNode* n) {
    if (!SameText(e, "name", n->name.GetString()) || Attr(e, "id") != std::to_string(n->id)) return false;
    if (!SameFloats(Attr(e, "trans"), {n->trans.x, n->trans.y, n->trans.z}) ||
        !SameFloats(Attr(e, "rotquat"), {n->rotquat.r, n->rotquat.v.x, n->rotquat.v.y, n->rotquat.v.z}) ||
        !SameFloats(Attr(e, "scale"), {n->scale.x, n->scale.y, n->scale.z}))
        return false;
    const auto children = Elements(e, u"node");
    // Equal counts are needed before the loop, which indexes both lists together.
    if (children.size() != n->GetChildren().size()) return false;
    for (size_t i = 0; i < children.size(); ++i) {
        if (!SameNode(children[i], n->GetChildren()[i])) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const bool started = Zantor::InitializeXml();
    if (!started) abort();
    Input in{data, size};
    std::vector<std::unique_ptr<N3DNode>> scene;
    const uint8_t shape = in.Byte();
    // A long chain now and then, to reach the depth limit.
    const int count = (shape & 0x80) ? 1000 + in.Byte() : shape % 24;
    for (int i = 0; i < count; ++i) {
        scene.push_back(std::make_unique<N3DNode>());
        const uint8_t p = (shape & 0x80) ? 1 : in.Byte();
        // Zero leaves the node a root. Otherwise the parent is an earlier node, so no cycle can
        // form: for node 5, a byte of 8 picks (8 - 1) % 5 = 2.
        if (i > 0 && p) scene[size_t((p - 1) % i)]->AddChild(scene.back().get());
    }
    // The pose refers to nodes owned by scene; being declared later, it is destroyed before them.
    N3DPose pose;
    for (auto& n : scene) {
        if (!n->GetParent()) pose.AddNode(n.get(), true);
    }
    std::vector<N3DNode*> order(pose.GetRoots().begin(), pose.GetRoots().end());
    // Walks breadth first while the list grows. The index and the copied pointer stay valid when
    // insert reallocates, where an iterator would not.
    for (size_t k = 0; k < order.size(); ++k) {
        N3DNode* n = order[k];
        // In the large case only the first four nodes visited take values from the input; the
        // others keep those they were created with.
        if (!(shape & 0x80) || k < 4) {
            n->SetName(N3DString(in.Text()));
            n->id = int32_t(in.Word());
            n->trans = Imath::V3f(in.Float(), in.Float(), in.Float());
            n->rotquat = Imath::Quatf(in.Float(), in.Float(), in.Float(), in.Float());
            n->scale = Imath::V3f(in.Float(), in.Float(), in.Float());
        }
        order.insert(order.end(), n->GetChildren().begin(), n->GetChildren().end());
    }
    pose.aliasName = in.Text();
    for (int t = in.Byte() % 4; t > 0; --t) pose.searchTags.push_back(in.Text());
    // Points and vectors are added in pairs, so both lists have equal length; the skirt check
    // below relies on it.
    for (int s = in.Byte() % 4; s > 0; --s) {
        pose.skirtPoints.emplace_back(in.Float(), in.Float(), in.Float());
        pose.skirtVectors.emplace_back(in.Float(), in.Float(), in.Float());
    }

    const std::string unixPath = Folder() + "/pose.xml";
    const std::string earlier = "earlier\n";
    // The temporary stream closes at the end of the statement, so the earlier text is on disk
    // before the save starts.
    std::ofstream(unixPath, std::ios::binary) << earlier;
    const ZTString path(std::u16string_view(w32c::ToWindowsPath(unixPath)));
    const bool saved = WritePoseFile(&pose, path);
    if (!saved) {
        if (Read(unixPath) != earlier) abort();
    } else {
        Zantor::ZTXmlParser parser;
        xercesc::DOMDocument* doc = parser.ParseFile(path);
        if (!doc) abort();
        const auto poses = Elements(doc->getDocumentElement(), u"pose");
        if (poses.size() != 1 || !SameText(poses[0], "alias_name", pose.aliasName)) abort();
        const auto roots = Elements(poses[0], u"node");
        if (roots.size() != pose.GetRoots().size()) abort();
        for (size_t i = 0; i < roots.size(); ++i) {
            if (!SameNode(roots[i], pose.GetRoots()[i])) abort();
        }
        const auto skirts = Elements(poses[0], u"Skirt");
        // All skirt pairs share a single element, which must be absent when there are none.
        if (skirts.size() != (pose.skirtPoints.empty() ? 0u : 1u)) abort();
        if (!skirts.empty()) {
            std::string text;
            Zantor::GetXmlElementTextNarrow(skirts[0], text);
            std::vector<float> want;
            // Each pair is six numbers, the point and then its vector, so two pairs must read back
            // as twelve.
            for (size_t i = 0; i < pose.skirtPoints.size(); ++i) {
                for (int k = 0; k < 3; ++k) want.push_back(pose.skirtPoints[i][k]);
                for (int k = 0; k < 3; ++k) want.push_back(pose.skirtVectors[i][k]);
            }
            if (!SameFloats(text, want)) abort();
        }
        // The elements gathered above belong to the document, so it is released only after the
        // last comparison.
        doc->release();
    }
    // The node trees must be unlinked before the scene nodes go.
    for (auto it = scene.rbegin(); it != scene.rend(); ++it) {
        if (N3DNode* parent = (*it)->GetParent()) parent->RemoveChild(it->get());
    }
    return 0;
}

/*
 * Turns a pose into an XML document tree and saves that tree as a file. WritePoseFile checks the
 * pose first, then builds the tree through CreatePoseDocument and WritePoseElement, and hands it
 * to XmlSaveDocument, which uses it up. The check and the writer both run over NodeAttributes, so
 * a node attribute added there reaches both at once. Until XmlSaveDocument takes the document, the
 * holder of the root element has to release it. Float attributes and skirt numbers go through
 * AppendFloat9, so their text does not depend on the locale.
 */
#include "n3dcore/scene/N3DPoseDocument.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <locale>
#include <utility>

#include "framework/app/ZTTemporaryFilePath.h"
#include "n3dcore/scene/N3DNodeWalk.h"

namespace N3DCore {

using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMImplementation;
using xercesc::DOMImplementationRegistry;
using Zantor::ZTString;

namespace {

// Stamped on the document element and again on each pose element.
constexpr const char* kVersion = "1.0.0";

void SetAscii(DOMElement* element, const char* name, const std::string& text) {
    XmlSetStringAttribute(element, name, N3DString(text));
}

void AppendFloats(std::string& out, const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        AppendFloat9(out, values[i]);
    }
}

void SetFloats(DOMElement* element, const char* name, std::initializer_list<float> values) {
    std::string text;
    AppendFloats(text, values.begin(), int(values.size()));
    SetAscii(element, name, text);
}

} // namespace

// The classic locale keeps the decimal point a dot and leaves out digit grouping. The stream's
// format flags stay as they are, so on a stream set to fixed the nine would count digits after the
// point.
void SetStreamPrecision9(std::ostream& stream) {
    stream.imbue(std::locale::classic());
    stream.precision(9);
}

// Nine significant digits are enough to get the same 32-bit float back: 0.1f becomes
// "0.100000001", while 1.0f stays "1". The longest finite result, such as "-1.17549435e-38", takes
// 15 characters, so the buffer cannot run out and the error code needs no test. to_chars writes no
// terminating zero, hence the append by pointer range.
void AppendFloat9(std::string& out, float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    out.append(buffer, result.ptr);
}

void XmlSetStringAttribute(DOMElement* element, const char* name, const N3DString& value) {
    Zantor::SetXmlAttribute(element, name, value.GetString());
}

void XmlSetFloatAttribute(DOMElement* element, const char* name, float value) { SetFloats(element, name, {value}); }

void XmlSetVec3Attribute(DOMElement* element, const char* name, const Imath::V3f& value) {
    SetFloats(element, name, {value.x, value.y, value.z});
}

void XmlSetFloatPairAttribute(DOMElement* element, const char* name, const N3DFloatPair& value) {
    SetFloats(element, name, {value.first, value.second});
}

void XmlSetQuatAttribute(DOMElement* element, const char* name, const Imath::Quatf& value) {
    SetFloats(element, name, {value.r, value.v.x, value.v.y, value.v.z});
}

// The separator goes before each text but the first, so "a" and "b" give "a b". An empty list
// still sets the attribute.
void XmlSetStringListAttribute(DOMElement* element, const char* name, const std::vector<N3DString>& value) {
    N3DString joined;
    for (size_t i = 0; i < value.size(); ++i) {
        if (i) joined.Append(N3DString(" "));
        joined.Append(value[i]);
    }
    XmlSetStringAttribute(element, name, joined);
}

// The caller gets an element, not the document, but owns the document behind it: reach it with
// getOwnerDocument() and either pass it to XmlSaveDocument or release it.
DOMElement* CreatePoseDocument() {
    if (!Zantor::InitializeXml()) return nullptr;
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
    if (!implementation) return nullptr;
    // createDocument also makes the document element from the given name, so getDocumentElement
    // has one to return right away.
    DOMDocument* document = implementation->createDocument(nullptr, u"dorudidurizidaz", nullptr);
    DOMElement* root = document->getDocumentElement();
    XmlSetStringAttribute(root, "version", N3DString(kVersion));
    DOMElement* info = Zantor::XmlAppendChild(root, "info");
    XmlSetStringAttribute(info, "author", N3DString());
    XmlSetStringAttribute(info, "tool", N3DString("Vandrel Posmark 1.0"));
    XmlSetStringAttribute(info, "comment", N3DString());
    return root;
}

// Adds one pose under root: its attributes first, then one node tree per pose root, then the skirt
// as the last child. A null pose leaves the document with its info child alone.
void WritePoseElement(DOMElement* root, const N3DPose* pose, bool withDetails) {
    if (!root || !pose) return;
    DOMElement* element = Zantor::XmlAppendChild(root, "pose");
    XmlSetStringAttribute(element, "alias_name", N3DString(pose->aliasName));
    std::vector<N3DString> tags;
    tags.reserve(pose->searchTags.size());
    for (const ZTString& tag : pose->searchTags) tags.emplace_back(tag);
    XmlSetStringListAttribute(element, "search_tags", tags);
    XmlSetStringAttribute(element, "version", N3DString(kVersion));
    for (const CPoseNode* node : pose->GetRoots()) WritePoseNodeElement(element, node, withDetails, true);
    if (!pose->skirtPoints.empty()) WriteSkirtElement(element, pose);
}

namespace {

// Every attribute of a node's element, in the order it is set. The writer sets them and the check before
// writing reads them, so that what is checked is what would be written.
template <class Sink>
void NodeAttributes(const N3DNode& n, bool withDetails, Sink& sink) {
    // Name, identifier and local transform are set in both modes. The settings after the early
    // return appear only with details, so CanWritePoseDocument must be asked with the same
    // withDetails value as the writer that follows it.
    sink.Text("name", n.name);
    sink.Int("id", n.id);
    sink.Floats("trans", {n.trans.x, n.trans.y, n.trans.z});
    sink.Floats("rotquat", {n.rotquat.r, n.rotquat.v.x, n.rotquat.v.y, n.rotquat.v.z});
    sink.Floats("scale", {n.scale.x, n.scale.y, n.scale.z});
    if (!withDetails) return;
    sink.Bool("isskeleton", n.isskeleton);
    sink.Bool("isik", n.isik);
    sink.Bool("isbbone", n.isbbone);
    sink.Bool("isdraw", n.isdraw);
    sink.Bool("isselect", n.isselect);
    sink.Floats("initialtrans", {n.initialtrans.x, n.initialtrans.y, n.initialtrans.z});
    sink.Floats("initialrotquat", {n.initialrotquat.r, n.initialrotquat.v.x, n.initialrotquat.v.y, n.initialrotquat.v.z});
    sink.Floats("initialscale", {n.initialscale.x, n.initialscale.y, n.initialscale.z});
    sink.Floats("rotstiffness", {n.rotstiffness});
    sink.Floats("decminratio", {n.decminratio.x, n.decminratio.y, n.decminratio.z});
    sink.Floats("decmaxratio", {n.decmaxratio.x, n.decmaxratio.y, n.decmaxratio.z});
    const std::pair<const char*, const N3DFloatPair*> zones[] = {
        {"angledecminx", &n.angledecminx}, {"angledecminy", &n.angledecminy}, {"angledecminz", &n.angledecminz},
        {"angledecmaxx", &n.angledecmaxx}, {"angledecmaxy", &n.angledecmaxy}, {"angledecmaxz", &n.angledecmaxz}};
    for (const auto& [name, pair] : zones) sink.Floats(name, {pair->first, pair->second});
    sink.Int("anglereferencetype", n.anglereferencetype);
    sink.Int("anglelimitrottype", n.anglelimitrottype);
    sink.Bool("isanglelimitfreex", n.isanglelimitfreex);
    sink.Bool("isanglelimitfreey", n.isanglelimitfreey);
    sink.Bool("isanglelimitfreez", n.isanglelimitfreez);
    const std::pair<const char*, const N3DFloatPair*> limits[] = {
        {"anglelimitx", &n.anglelimitx}, {"anglelimity", &n.anglelimity}, {"anglelimitz", &n.anglelimitz}};
    for (const auto& [name, pair] : limits) sink.Floats(name, {pair->first, pair->second});
    sink.Bool("isanglelimitarearect", n.isanglelimitarearect);
}

struct AttributeWriter {
    DOMElement* element;
    void Text(const char* name, const N3DString& value) { XmlSetStringAttribute(element, name, value); }
    void Int(const char* name, int32_t value) { Zantor::SetXmlAttributeInt(element, name, value); }
    void Bool(const char* name, bool value) { Zantor::SetXmlAttributeBool(element, name, value); }
    void Floats(const char* name, std::initializer_list<float> values) { SetFloats(element, name, values); }
};

// XML cannot hold every text, and a number written as "nan" or "inf" is no number a reader takes.
struct AttributeCheck {
    // Once false it stays false, so one check object can run over a whole pose and be read at the
    // end.
    bool writable = true;
    void Text(const char*, const N3DString& value) {
        writable = writable && Zantor::IsXmlText(value.GetString().GetView());
    }
    // Whole numbers and flags have a valid text for every value, so there is nothing to test.
    void Int(const char*, int32_t) {}
    void Bool(const char*, bool) {}
    void Floats(const char*, std::initializer_list<float> values) {
        for (float v : values) writable = writable && std::isfinite(v);
    }
};

// The skirt lines written: one per point that has a vector.
size_t SkirtLines(const N3DPose& pose) { return std::min(pose.skirtPoints.size(), pose.skirtVectors.size()); }

// One node's element under its parent's, without its children.
DOMElement* AppendPoseNodeElement(DOMElement* parent, const N3DNode* node, bool withDetails) {
    AttributeWriter writer{Zantor::XmlAppendChild(parent, "node")};
    NodeAttributes(*node, withDetails, writer);
    return writer.element;
}

} // namespace

// With children, a root that has a child and a grandchild gives three node elements nested in each
// other. The element returned for a node is what its children receive as their parent.
void WritePoseNodeElement(DOMElement* parent, const N3DNode* node, bool withDetails, bool withChildren) {
    if (!parent || !node) return;
    if (!withChildren) {
        AppendPoseNodeElement(parent, node, withDetails);
        return;
    }
    // Each node's element goes under the element of the node it was reached from.
    VisitTreeCarrying(
        node, parent, [](const N3DNode& n) -> const std::vector<N3DNode*>& { return n.GetChildren(); },
        [withDetails](const N3DNode& n, DOMElement* under) -> std::optional<DOMElement*> {
            return AppendPoseNodeElement(under, &n, withDetails);
        });
}

// Writes a line of six numbers per pair, point first and then vector, each number followed by a
// space: point (0, 1, 0) with vector (0, 0, 1) gives "0 1 0 0 0 1 ". Three points and two vectors
// give two lines. Points without any vector still give a Skirt element, with no lines in it.
void WriteSkirtElement(DOMElement* poseElement, const N3DPose* pose) {
    if (!poseElement || !pose || pose->skirtPoints.empty()) return;
    DOMElement* skirt = Zantor::XmlAppendChild(poseElement, "Skirt");
    std::string text;
    const size_t count = SkirtLines(*pose);
    for (size_t i = 0; i < count; ++i) {
        for (const Imath::V3f* v : {&pose->skirtPoints[i], &pose->skirtVectors[i]}) {
            for (int k = 0; k < 3; ++k) {
                AppendFloat9(text, (*v)[k]);
                text += ' ';
            }
        }
        text += '\n';
    }
    Zantor::SetXmlElementText(skirt, ZTString(text.c_str()));
}

// Takes over the document on success and on failure alike, so the caller must not touch or release
// it afterwards. True needs both the write and the commit to succeed.
bool XmlSaveDocument(DOMDocument* document, const ZTString& path) {
    if (!document) return false;
    bool saved = false;
    std::optional<Zantor::ZTTemporaryFilePath> target;
    try {
        // A throw here leaves target empty, which skips the writing and goes on to the release
        // below.
        target.emplace(path);
    } catch (...) {
    }
    if (target && !Zantor::IsEmpty(target->GetWritePath())) {
        // WriteXmlFile releases the document whatever happens.
        saved = Zantor::WriteXmlFile(document, target->GetWritePath());
        // Marks the document as gone, so that the release further down does not free it a second
        // time.
        document = nullptr;
        try {
            // Commits only after a complete write. A commit that throws turns the result into
            // false.
            if (saved) target->Commit();
        } catch (...) {
            saved = false;
        }
    }
    if (document) {
        try {
            document->release();
        } catch (...) {
        }
    }
    return saved;
}

// Walks what the writer would write without building anything. A null pose passes, since
// WritePoseElement adds nothing for it.
bool CanWritePoseDocument(const N3DPose* pose, bool withDetails) {
    if (!pose) return true;
    if (!Zantor::IsXmlText(pose->aliasName.GetView())) return false;
    for (const ZTString& tag : pose->searchTags) {
        if (!Zantor::IsXmlText(tag.GetView())) return false;
    }
    AttributeCheck check;
    // Only paired points and vectors are tested, because only those are written. An extra point
    // without a vector may hold any number.
    for (size_t i = 0; i < SkirtLines(*pose) && check.writable; ++i) {
        for (const Imath::V3f* v : {&pose->skirtPoints[i], &pose->skirtVectors[i]}) check.Floats("Skirt", {v->x, v->y, v->z});
    }
    // An explicit stack instead of recursion, so a very deep tree is refused by the depth test
    // rather than exhausting the call stack. Roots count as depth 1: depth 1024 passes and 1025
    // fails.
    std::vector<std::pair<const N3DNode*, int>> stack;
    for (const CPoseNode* node : pose->GetRoots()) {
        if (node) stack.emplace_back(node, 1);
    }
    while (!stack.empty() && check.writable) {
        // Copied out, because pop_back ends the stored entry and the pushes below may move the
        // storage.
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > kMaxPoseDocumentDepth) return false;
        NodeAttributes(*node, withDetails, check);
        for (const N3DNode* child : node->GetChildren()) {
            if (child) stack.emplace_back(child, depth + 1);
        }
    }
    return check.writable;
}

bool WritePoseFile(const N3DPose* pose, const ZTString& path) {
    if (!CanWritePoseDocument(pose, false)) return false;
    DOMElement* root = nullptr;
    try {
        root = CreatePoseDocument();
        if (!root) return false;
        WritePoseElement(root, pose, false);
    } catch (...) {
        // root is null when the creation itself threw. Otherwise the half-built document still
        // belongs to this function.
        if (root) root->getOwnerDocument()->release();
        return false;
    }
    // Stays outside the try block: XmlSaveDocument releases the document itself, and the handler
    // above would release it again.
    return XmlSaveDocument(root->getOwnerDocument(), path);
}

} // namespace N3DCore

#include "n3dcore/scene/N3DPoseDocument.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <charconv>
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

void SetStreamPrecision9(std::ostream& stream) {
    stream.imbue(std::locale::classic());
    stream.precision(9);
}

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

void XmlSetStringListAttribute(DOMElement* element, const char* name, const std::vector<N3DString>& value) {
    N3DString joined;
    for (size_t i = 0; i < value.size(); ++i) {
        if (i) joined.Append(N3DString(" "));
        joined.Append(value[i]);
    }
    XmlSetStringAttribute(element, name, joined);
}

DOMElement* CreatePoseDocument() {
    if (!Zantor::InitializeXml()) return nullptr;
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
    if (!implementation) return nullptr;
    DOMDocument* document = implementation->createDocument(nullptr, u"dorudidurizidaz", nullptr);
    DOMElement* root = document->getDocumentElement();
    XmlSetStringAttribute(root, "version", N3DString(kVersion));
    DOMElement* info = Zantor::XmlAppendChild(root, "info");
    XmlSetStringAttribute(info, "author", N3DString());
    XmlSetStringAttribute(info, "tool", N3DString("Vandrel Posmark 1.0"));
    XmlSetStringAttribute(info, "comment", N3DString());
    return root;
}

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

// One node's element under its parent's, without its children.
DOMElement* AppendPoseNodeElement(DOMElement* parent, const N3DNode* node, bool withDetails) {
    DOMElement* e = Zantor::XmlAppendChild(parent, "node");
    XmlSetStringAttribute(e, "name", node->name);
    Zantor::SetXmlAttributeInt(e, "id", node->id);
    XmlSetVec3Attribute(e, "trans", node->trans);
    XmlSetQuatAttribute(e, "rotquat", node->rotquat);
    XmlSetVec3Attribute(e, "scale", node->scale);
    if (withDetails) {
        Zantor::SetXmlAttributeBool(e, "isskeleton", node->isskeleton);
        Zantor::SetXmlAttributeBool(e, "isik", node->isik);
        Zantor::SetXmlAttributeBool(e, "isbbone", node->isbbone);
        Zantor::SetXmlAttributeBool(e, "isdraw", node->isdraw);
        Zantor::SetXmlAttributeBool(e, "isselect", node->isselect);
        XmlSetVec3Attribute(e, "initialtrans", node->initialtrans);
        XmlSetQuatAttribute(e, "initialrotquat", node->initialrotquat);
        XmlSetVec3Attribute(e, "initialscale", node->initialscale);
        XmlSetFloatAttribute(e, "rotstiffness", node->rotstiffness);
        XmlSetVec3Attribute(e, "decminratio", node->decminratio);
        XmlSetVec3Attribute(e, "decmaxratio", node->decmaxratio);
        XmlSetFloatPairAttribute(e, "angledecminx", node->angledecminx);
        XmlSetFloatPairAttribute(e, "angledecminy", node->angledecminy);
        XmlSetFloatPairAttribute(e, "angledecminz", node->angledecminz);
        XmlSetFloatPairAttribute(e, "angledecmaxx", node->angledecmaxx);
        XmlSetFloatPairAttribute(e, "angledecmaxy", node->angledecmaxy);
        XmlSetFloatPairAttribute(e, "angledecmaxz", node->angledecmaxz);
        Zantor::SetXmlAttributeInt(e, "anglereferencetype", node->anglereferencetype);
        Zantor::SetXmlAttributeInt(e, "anglelimitrottype", node->anglelimitrottype);
        Zantor::SetXmlAttributeBool(e, "isanglelimitfreex", node->isanglelimitfreex);
        Zantor::SetXmlAttributeBool(e, "isanglelimitfreey", node->isanglelimitfreey);
        Zantor::SetXmlAttributeBool(e, "isanglelimitfreez", node->isanglelimitfreez);
        XmlSetFloatPairAttribute(e, "anglelimitx", node->anglelimitx);
        XmlSetFloatPairAttribute(e, "anglelimity", node->anglelimity);
        XmlSetFloatPairAttribute(e, "anglelimitz", node->anglelimitz);
        Zantor::SetXmlAttributeBool(e, "isanglelimitarearect", node->isanglelimitarearect);
    }
    return e;
}

} // namespace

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

void WriteSkirtElement(DOMElement* poseElement, const N3DPose* pose) {
    if (!poseElement || !pose || pose->skirtPoints.empty()) return;
    DOMElement* skirt = Zantor::XmlAppendChild(poseElement, "Skirt");
    std::string text;
    const size_t count = std::min(pose->skirtPoints.size(), pose->skirtVectors.size());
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

bool XmlSaveDocument(DOMDocument* document, const ZTString& path) {
    if (!document) return false;
    bool saved = false;
    std::optional<Zantor::ZTTemporaryFilePath> target;
    try {
        target.emplace(path);
    } catch (...) {
    }
    if (target && !Zantor::IsEmpty(target->GetWritePath())) {
        // WriteXmlFile releases the document whatever happens.
        saved = Zantor::WriteXmlFile(document, target->GetWritePath());
        document = nullptr;
        try {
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

bool CanWritePoseDocument(const N3DPose* pose) {
    if (!pose) return true;
    if (!Zantor::IsXmlText(pose->aliasName.GetView())) return false;
    for (const ZTString& tag : pose->searchTags) {
        if (!Zantor::IsXmlText(tag.GetView())) return false;
    }
    std::vector<std::pair<const N3DNode*, int>> stack;
    for (const CPoseNode* node : pose->GetRoots()) {
        if (node) stack.emplace_back(node, 1);
    }
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > kMaxPoseDocumentDepth || !Zantor::IsXmlText(node->name.GetString().GetView())) return false;
        for (const N3DNode* child : node->GetChildren()) {
            if (child) stack.emplace_back(child, depth + 1);
        }
    }
    return true;
}

bool WritePoseFile(const N3DPose* pose, const ZTString& path) {
    if (!CanWritePoseDocument(pose)) return false;
    DOMElement* root = nullptr;
    try {
        root = CreatePoseDocument();
        if (!root) return false;
        WritePoseElement(root, pose, false);
    } catch (...) {
        if (root) root->getOwnerDocument()->release();
        return false;
    }
    return XmlSaveDocument(root->getOwnerDocument(), path);
}

} // namespace N3DCore

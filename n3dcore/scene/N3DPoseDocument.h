#pragma once
// The pose document: every node of a pose with its name, identifier and local transform (optionally its
// joint settings) and the pose's skirt points, written as XML. Pose documents are written, never read.
#include <ostream>
#include <string>
#include <vector>

#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

#include "framework/foundation/ZTXmlText.h"
#include "n3dcore/N3DString.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DPose.h"

namespace N3DCore {

// Deeper node trees are refused: the library's writer recurses once per level.
constexpr int kMaxPoseDocumentDepth = 1024;

// True when the file now holds the whole document. Texts XML cannot hold, numbers that are not finite and
// trees deeper than kMaxPoseDocumentDepth give false before anything is written; a file already at the
// path is replaced only by a complete document and is left as it was on every failure.
bool WritePoseFile(const N3DPose* pose, const Zantor::ZTString& path);
// The document element of a new pose document with its "info" child; null when the library is not
// available.
xercesc::DOMElement* CreatePoseDocument();
void WritePoseElement(xercesc::DOMElement* root, const N3DPose* pose, bool withDetails);
void WritePoseNodeElement(xercesc::DOMElement* parent, const N3DNode* node, bool withDetails, bool withChildren);
void WriteSkirtElement(xercesc::DOMElement* poseElement, const N3DPose* pose);
// Writes the document through a side file committed in one step, then releases the document.
bool XmlSaveDocument(xercesc::DOMDocument* document, const Zantor::ZTString& path);
// True when every text the pose document would hold (with or without the joint details) is XML text,
// every number it would hold is finite and the tree is not too deep.
bool CanWritePoseDocument(const N3DPose* pose, bool withDetails);

void SetStreamPrecision9(std::ostream& stream);
// Nine significant digits in general notation, as a classic-locale stream of that precision writes them.
void AppendFloat9(std::string& out, float value);

void XmlSetStringAttribute(xercesc::DOMElement* element, const char* name, const N3DString& value);
void XmlSetFloatAttribute(xercesc::DOMElement* element, const char* name, float value);
void XmlSetVec3Attribute(xercesc::DOMElement* element, const char* name, const Imath::V3f& value);
void XmlSetFloatPairAttribute(xercesc::DOMElement* element, const char* name, const N3DFloatPair& value);
// The scalar part first.
void XmlSetQuatAttribute(xercesc::DOMElement* element, const char* name, const Imath::Quatf& value);
// The texts joined by single spaces.
void XmlSetStringListAttribute(xercesc::DOMElement* element, const char* name, const std::vector<N3DString>& value);

} // namespace N3DCore

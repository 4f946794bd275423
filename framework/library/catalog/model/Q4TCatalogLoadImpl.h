#pragma once
// Reads catalog XML documents, plain or zipped (bare or packed into a container), into element trees.
// Every parse goes through the guarded parser; zipped forms are taken apart in a scratch folder of their
// own, never beside the document.
#include <cstdint>

#include <xercesc/util/XercesDefs.hpp>

#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace Zantor {

class Q4TCatalogFile;

// Each reader returns a new element owned by the caller, or null when the node is not its tag.
class Q4TCatalogLoadImpl {
public:
    Q4TCatalogLoadImpl() = default;
    virtual ~Q4TCatalogLoadImpl() = default;
    Q4TCatalogLoadImpl(const Q4TCatalogLoadImpl&) = delete;
    Q4TCatalogLoadImpl& operator=(const Q4TCatalogLoadImpl&) = delete;

    // The root read from the file, or null. stopUuid names the group or item a partial read needs.
    Q4TCatalogElement* ReadFile(const ZTString& path, const ZTString& stopUuid, bool zipped);

    virtual void ReadRegisteredAt(Q4TCatalogElement& element, const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadArchive(const xercesc::DOMElement* node, const ZTString& stopUuid);
    virtual Q4TCatalogElement* ReadFiles(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadCatalog(const xercesc::DOMElement* node, const ZTString& stopUuid);
    virtual Q4TCatalogElement* ReadRegion(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadTags(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadGroup(const xercesc::DOMElement* node, uint8_t& found, const ZTString& stopUuid);
    virtual Q4TCatalogElement* ReadItem(const xercesc::DOMElement* node, uint8_t& found, const ZTString& stopUuid);
    virtual Q4TCatalogElement* ReadData(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadMetaData(const xercesc::DOMElement* node, const ZTString& ownerTag);
    virtual Q4TCatalogElement* ReadZelData(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadDependents(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadThumbnail(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadDescription(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadInfoList(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadInfo(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadDataList(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadCommands(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadAddGroup(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadAddItem(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadCloudFiles(const xercesc::DOMElement* node);
    virtual Q4TCatalogElement* ReadCloud(const xercesc::DOMElement* node);

    // The file whose metadata hook is asked; not owned.
    Q4TCatalogFile* owner = nullptr;

private:
    Q4TCatalogElement* ReadDocument(const ZTString& path, const ZTString& stopUuid);
    Q4TCatalogElement* ReadEntry(Q4TCatalogEntry* entry, const xercesc::DOMElement* node, uint8_t& found,
                                 const ZTString& stopUuid);
    // Reads a child that holds one of the entry's file references or dependents; false for other names.
    bool ReadEntryPart(Q4TCatalogElement& entry, const xercesc::DOMElement* child);
    Q4TCatalogElement* ReadFileRefs(Q4TCatalogFileID* element, const xercesc::DOMElement* node);

    int32_t m_depth = 0;
};

} // namespace Zantor

#pragma once
// Writes catalog element trees as XML documents, plain, zipped, or zipped and packed into a container.
// The targets are replaced only once every form asked for was written.
#include <functional>

#include <xercesc/util/XercesDefs.hpp>

#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace Zantor {

class Q4TCatalogSaveImpl : public Q4TCatalogVisitor {
public:
    Q4TCatalogSaveImpl() = default;
    ~Q4TCatalogSaveImpl() override = default;
    Q4TCatalogSaveImpl(const Q4TCatalogSaveImpl&) = delete;
    Q4TCatalogSaveImpl& operator=(const Q4TCatalogSaveImpl&) = delete;

    // root: an archive, info list, commands, cloud or cloud files element. With zip, the document goes
    // into the ".zip" of the same title beside path (packed into a container with pack), and the plain
    // file at path is removed unless keepPlain; pack without zip fails. A failure leaves every earlier
    // file as it was. beforeCommit as Q4TCatalogFile::Save takes it.
    bool SaveToFile(Q4TCatalogElement* root, const ZTString& path, bool pack, bool zip, bool keepPlain = false,
                    const std::function<bool(const ZTString& written)>& beforeCommit = nullptr);

    using Q4TCatalogVisitor::Visit;
    void Visit(Q4TCatalogCloud&) override;
    void Visit(Q4TCatalogCloudFiles&) override;
    void Visit(Q4TCatalogCommands&) override;
    void Visit(Q4TCatalogAddGroup&) override;
    void Visit(Q4TCatalogAddItem&) override;
    void Visit(Q4TCatalogModifyInfo&) override;
    void Visit(Q4TCatalogModifyDescription&) override;
    void Visit(Q4TCatalogModifyThumbnail&) override;
    void Visit(Q4TCatalogModifyName&) override;
    void Visit(Q4TCatalogModifyVersion&) override;
    void Visit(Q4TCatalogDataList&) override;
    void Visit(Q4TCatalogInfo&) override;
    void Visit(Q4TCatalogInfoList&) override;
    void Visit(Q4TCatalogDescription&) override;
    void Visit(Q4TCatalogThumbnail&) override;
    void Visit(Q4TCatalogDependents&) override;
    void Visit(Q4TCatalogData&) override;
    void Visit(Q4TCatalogZelData&) override;
    void Visit(Q4TCatalogMetaData&) override;
    void Visit(Q4TCatalogItem&) override;
    void Visit(Q4TCatalogGroup&) override;
    void Visit(Q4TCatalogTags&) override;
    void Visit(Q4TCatalogRegion&) override;
    void Visit(Q4TCatalog&) override;
    void Visit(Q4TCatalogFiles&) override;
    void Visit(Q4TCatalogArchive&) override;

    virtual void WriteRegisteredAt(xercesc::DOMElement* node, const Q4TCatalogElement& element);

    // Serialises root to path; false when root is no document root or the file was not written.
    bool WriteDocument(const ZTString& path, Q4TCatalogElement& root);

private:
    bool OpenDocument(const char16_t* rootName, const ZTString& version);
    void WriteEntry(Q4TCatalogEntry& entry, bool isGroup);
    void WriteFileRefs(Q4TCatalogFileID& element, bool evenEmpty);
    void WriteFileList(Q4TCatalogFiles& files);
    void WriteChildren(Q4TCatalogElement& element);
    template <class T>
    void WriteChildrenOf(Q4TCatalogElement& element);
    // Appends an element named name to currentNode and makes it current; the old one comes back.
    xercesc::DOMElement* Enter(const char16_t* name);

    xercesc::DOMElement* currentNode = nullptr;
};

// A new document whose root is rootName with a "version" child (the current catalog version when
// version is empty); null when the library cannot make one. The document belongs to the caller.
xercesc::DOMElement* CreateCatalogDocument(const ZTString& rootName, const ZTString& version);

} // namespace Zantor

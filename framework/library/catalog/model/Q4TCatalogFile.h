#pragma once
// The root elements of a package folder's catalog documents, one per document kind, with their loading
// and saving as plain, zipped, or zipped and packed files. Callers pass full paths.
#include <cstdint>
#include <functional>
#include <memory>

#include <xercesc/util/XercesDefs.hpp>

#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace Zantor {

class Q4TCatalogSaveImpl;
class Q4TCatalogLoadImpl;

class Q4TCatalogFile {
public:
    enum EKind : int32_t {
        kArchive = 0,
        kInfoList = 1,
        kZelInfoList = 2,
        kCommands = 3,
        kCloudFiles = 4,
        kCloud = 5,
        kKindCount = 6,
    };

    Q4TCatalogFile();
    virtual ~Q4TCatalogFile();
    Q4TCatalogFile(const Q4TCatalogFile&) = delete;
    Q4TCatalogFile& operator=(const Q4TCatalogFile&) = delete;

    // Asked for every "metadata" element read; null lets the reader make a plain one.
    virtual Q4TCatalogElement* CreateMetaData(const xercesc::DOMElement* node, const ZTString& ownerTag);

    // Replaces the root of kind with what the file holds; false leaves the root as it was.
    bool Load(int32_t kind, const ZTString& path, const ZTString& stopUuid, bool zipped);
    // keepPlain: a zipped save leaves the plain file at path as it stands. A save asks beforeCommit, when
    // given, once the new document (or its ".zip") is whole beside its target and before it takes the
    // target's place; false leaves the target as it was.
    using BeforeCommit = std::function<bool(const ZTString& written)>;
    bool Save(Q4TCatalogElement* root, const ZTString& path, bool pack, bool zip, bool keepPlain = false,
              const BeforeCommit& beforeCommit = nullptr);

    void EnsureArchive();
    void EnsureInfoList();
    void EnsureZelInfoList();
    void EnsureCommands();
    void EnsureCloudFiles();
    void EnsureCloud();

    // A root may be of any class, since Load stores whatever the file held: these answer null when the
    // kind's root is of another class.
    Q4TCatalogArchive* GetArchive() const { return dynamic_cast<Q4TCatalogArchive*>(roots[kArchive]); }
    Q4TCatalogInfoList* GetInfoList() const { return dynamic_cast<Q4TCatalogInfoList*>(roots[kInfoList]); }
    Q4TCatalogInfoList* GetZelInfoList() const { return dynamic_cast<Q4TCatalogInfoList*>(roots[kZelInfoList]); }
    Q4TCatalogCommands* GetCommands() const { return dynamic_cast<Q4TCatalogCommands*>(roots[kCommands]); }
    Q4TCatalogCloudFiles* GetCloudFiles() const { return dynamic_cast<Q4TCatalogCloudFiles*>(roots[kCloudFiles]); }
    Q4TCatalogCloud* GetCloud() const { return dynamic_cast<Q4TCatalogCloud*>(roots[kCloud]); }

    // Owned; null when absent.
    Q4TCatalogElement* roots[kKindCount] = {};

private:
    template <class T>
    void Ensure(int32_t kind);

    std::unique_ptr<Q4TCatalogSaveImpl> m_saver;
    std::unique_ptr<Q4TCatalogLoadImpl> m_loader;
};

// For tests: called with the name of each step of a document save just before it runs ("<file name>
// written", before the side file takes the target's place, and the steps of the catalog saves).
using Q4TCatalogSaveStepHook = std::function<void(const char* step)>;
void SetCatalogSaveStepHook(Q4TCatalogSaveStepHook hook);
void RunCatalogSaveStep(const char* step);

// Wraps the bytes of source in a container at target with the catalog's key, the first 5120 bytes
// enciphered; false when either file cannot be used.
bool PackCatalogContainer(const ZTString& source, const ZTString& target);
// Writes the content of the container at source to target (created or emptied first); false, with
// target holding whatever was written, when source is no container.
bool UnpackCatalogContainer(const ZTString& source, const ZTString& target);

} // namespace Zantor

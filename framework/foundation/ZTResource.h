#pragma once
// The open resource package of one module and the getters through which every module fetches its
// strings, images and identifiers by resource id (high 16 bits the group, low 16 bits the entry).
// Each package serialises its requests with its own re-entrant lock, so loaders may call back into the
// same package while a request is running.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCommandShortcut;
class ZTCursor;
class ZTImportStream;
class ZTMenu;
class ZTModuleInfo;
class ZTPiece;
class ZTResourceGroup;
class ZTResourceIDTable;
class ZTStream;
class ZTVOffscreen;
class ZTView;
class ZTWindow;

class ZTResource : public std::enable_shared_from_this<ZTResource> {
public:
    // Nothing is opened before the first request.
    explicit ZTResource(const ZTString& path);
    virtual ~ZTResource();
    ZTResource(const ZTResource&) = delete;
    ZTResource& operator=(const ZTResource&) = delete;

    const ZTString& GetPath() const noexcept { return m_path; }

    // A file that cannot be opened throws ZTFileException code 103; a missing root, group or entry
    // ZTException code 2; a truncated or malformed package code 1.
    std::shared_ptr<ZTString> LoadString(uint32_t id);
    std::shared_ptr<ZTVOffscreen> LoadImage(uint32_t id);
    std::shared_ptr<ZTPiece> LoadPiece(uint32_t id);
    // Built once for the screen scale of the first request and shared.
    std::shared_ptr<ZTCursor> LoadCursor(uint32_t id);
    // A new object for every request, built by the installed builders (ZTResourceServices.h).
    std::shared_ptr<ZTMenu> LoadMenu(uint32_t id);
    std::shared_ptr<ZTView> CreateView(uint32_t id);
    std::shared_ptr<ZTWindow> CreateWindow(uint32_t id);
    std::shared_ptr<ZTCommandShortcut> LoadCommandShortcut(uint32_t id);
    // The record named by the package information.
    std::shared_ptr<ZTModuleInfo> LoadModuleInfo();
    // The process-wide id of item (1-based) of the package's identifier table; 0 for 0 or an item
    // beyond the table.
    uint32_t GetIdentifier(int32_t item);

private:
    struct IdentifierItem {
        ZTString nameSpace;
        ZTString name;
        uint32_t id = 0;
        bool resolved = false;
    };

    std::unique_ptr<ZTImportStream> NewReader();
    void OpenStream();
    ZTResourceGroup& GetGroup(ZTImportStream& reader, uint16_t group);
    void LoadPackageInfo(ZTImportStream& reader);
    void LoadIdentifierTable(ZTImportStream& reader);

    ZTCriticalSection m_lock;
    ZTString m_path;
    std::shared_ptr<ZTStream> m_file;
    std::unique_ptr<ZTResourceIDTable> m_groupDirectory;
    std::map<uint16_t, std::shared_ptr<ZTResourceGroup>> m_groups;
    bool m_identifierTableLoaded = false;
    std::vector<IdentifierItem> m_identifiers;
    bool m_packageInfoLoaded = false;
    uint32_t m_moduleRecordId = 0;
};

// The getters take the package by value; an empty pointer throws ZTException code 2 before anything
// is read. The picture and module-record getters live with their types (ZTPiece.h, ZTModuleInfo.h).
void GetResourceString(ZTString& out, uint32_t id, std::shared_ptr<ZTResource> package);
void GetResourceImage(std::shared_ptr<ZTVOffscreen>& out, uint32_t id, std::shared_ptr<ZTResource> package);
uint32_t GetResourceIdentifier(int32_t item, std::shared_ptr<ZTResource> package);
void GetResourceCursor(std::shared_ptr<ZTCursor>& out, uint32_t id, std::shared_ptr<ZTResource> package);
void GetResourceMenu(std::shared_ptr<ZTMenu>& out, uint32_t id, std::shared_ptr<ZTResource> package);
void CreateResourceView(std::shared_ptr<ZTView>& out, uint32_t id, std::shared_ptr<ZTResource> package);
void CreateResourceWindow(std::shared_ptr<ZTWindow>& out, uint32_t id, std::shared_ptr<ZTResource> package);
void GetResourceCommandShortcut(std::shared_ptr<ZTCommandShortcut>& out, uint32_t id,
                                std::shared_ptr<ZTResource> package);

} // namespace Zantor

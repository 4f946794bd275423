#pragma once
// One group of a resource package (the high 16 bits of a resource id): its kind table, the entry tables
// of its kinds and the caches of what it has built. Every call runs under the package's lock with the
// package's reader; the group itself takes no lock.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTResourceIDTable.h"

namespace Zantor {

class ZTCommandShortcut;
class ZTCursor;
class ZTImportResourceStream;
class ZTImportStream;
class ZTMenu;
class ZTModuleInfo;
class ZTPiece;
class ZTResource;
class ZTString;
class ZTVOffscreen;
class ZTView;
class ZTWindow;

class ZTResourceGroup {
public:
    enum Kind : uint32_t {
        kStrings = 1,
        kMenus = 2,
        kViews = 4,
        kWindows = 5,
        kImages = 6,
        kPictures = 7,
        kCursors = 8,
        kCommandShortcuts = 9,
        kModuleRecords = 10,
    };
    static constexpr int32_t kMaxPictureVariants = 8;
    static constexpr uint32_t kImageTag = 0x706E675F;  // "png_"

    struct SPictureVariant {
        uint32_t imageId = 0;
        SRect rect{0, 0, 0, 0};
    };
    struct SPictureRecord {
        uint32_t baseImageId = 0;
        SRect baseRect{0, 0, 0, 0};
        int32_t variantCount = 0;
        SPictureVariant variants[kMaxPictureVariants];  // by width, narrowest first
        std::shared_ptr<ZTPiece> piece;                 // built on the first request
    };

    struct SCursorVariant {
        uint32_t imageId = 0;
        SRect rect{0, 0, 0, 0};
        SPoint hotSpot{0, 0};
    };
    struct SCursorRecord {
        uint32_t baseImageId = 0;
        SRect baseRect{0, 0, 0, 0};
        SPoint hotSpot{0, 0};
        int32_t variantCount = 0;
        SCursorVariant variants[kMaxPictureVariants];  // in stored order
        std::shared_ptr<ZTCursor> cursor;              // built on the first request
    };

    ZTResourceGroup(int64_t start, int32_t size);
    virtual ~ZTResourceGroup();
    ZTResourceGroup(const ZTResourceGroup&) = delete;
    ZTResourceGroup& operator=(const ZTResourceGroup&) = delete;

    // Missing entries throw ZTException code 2; the first request of strings or module records reads
    // every item of that kind.
    std::shared_ptr<ZTString> GetString(ZTImportStream& stream, uint16_t entry);
    // A wrong tag or undecodable data throws code 1.
    std::shared_ptr<ZTVOffscreen> GetImage(ZTImportStream& stream, uint16_t entry);
    // Prepared for the screen scale of the first request; a failed stretch throws code 2.
    std::shared_ptr<ZTPiece> GetPiece(ZTImportStream& stream, uint16_t entry, const std::shared_ptr<ZTResource>& package);
    std::shared_ptr<ZTModuleInfo> GetModuleInfo(ZTImportStream& stream, uint16_t entry,
                                                 const std::shared_ptr<ZTResource>& package);

    // Built anew for every request by the installed builders; a missing entry throws code 2.
    std::shared_ptr<ZTMenu> GetMenu(ZTImportStream& stream, uint16_t entry, const std::shared_ptr<ZTResource>& package);
    std::shared_ptr<ZTView> CreateView(ZTImportStream& stream, uint16_t entry, const std::shared_ptr<ZTResource>& package);
    std::shared_ptr<ZTWindow> CreateWindow(ZTImportStream& stream, uint16_t entry,
                                           const std::shared_ptr<ZTResource>& package);
    std::shared_ptr<ZTCommandShortcut> GetCommandShortcut(ZTImportStream& stream, uint16_t entry,
                                                          const std::shared_ptr<ZTResource>& package);
    // Prepared for the screen scale of the first request and shared; a missing record throws code 2.
    std::shared_ptr<ZTCursor> GetCursor(ZTImportStream& stream, uint16_t entry, const std::shared_ptr<ZTResource>& package);
    // The cursor record of an entry after loading; null when there is none.
    const SCursorRecord* FindCursorRecord(ZTImportStream& stream, uint16_t entry);

    const ZTResourceIDTable& GetKindTable(ZTImportStream& stream);
    // The entry table of a kind, kept for the kinds read one item at a time.
    std::shared_ptr<ZTResourceIDTable> LoadKindTable(ZTImportStream& stream, uint32_t kind);
    void ReadKindEntries(ZTResourceEntryList& list, ZTImportStream& stream, uint32_t kind);

    // The picture record of an entry after loading; null when there is none.
    const SPictureRecord* FindPictureRecord(ZTImportStream& stream, uint16_t entry);

private:
    void SeekKind(ZTImportStream& stream, uint32_t kind);
    void LoadPictureRecords(ZTImportStream& stream);
    void LoadCursorRecords(ZTImportStream& stream);
    template <class T>
    std::shared_ptr<T> BuildFromRecord(ZTImportStream& stream, uint32_t kind, uint16_t entry,
                                       const std::shared_ptr<ZTResource>& package,
                                       std::shared_ptr<T> (*build)(ZTImportResourceStream&, const std::shared_ptr<ZTResource>&));

    int64_t m_start;
    int32_t m_size;
    std::unique_ptr<ZTResourceIDTable> m_kindTable;
    std::map<uint32_t, std::shared_ptr<ZTResourceIDTable>> m_entryTables;
    std::map<uint16_t, std::shared_ptr<ZTString>> m_strings;
    std::map<uint16_t, std::shared_ptr<ZTVOffscreen>> m_images;
    std::map<uint16_t, SPictureRecord> m_pictures;
    std::map<uint16_t, SCursorRecord> m_cursors;
    std::map<uint16_t, std::shared_ptr<ZTModuleInfo>> m_moduleInfos;
};

} // namespace Zantor

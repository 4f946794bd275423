#pragma once
// Set-up of the canvas item tests: a document file in the test's data root whose root element knows the
// document's path, its schemes with the item bank declared, the save and open steps of the document code,
// and host-side helpers for the files items hold.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTElement.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/document/items/ZTCanvas3DModelBank.h"
#include "framework/document/items/ZTCanvasItemAudio.h"
#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/items/ZTCanvasItemBase.h"
#include "framework/document/items/ZTCanvasItemFilePath.h"
#include "framework/document/items/ZTCanvasItemMotion.h"
#include "framework/document/items/ZTCanvasItemUnknown.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "win32compat/Windows.h"

namespace itemtest {

using namespace Zantor;
using dbtest::DBFile;
using dbtest::FileInRoot;
using dbtest::Narrow;
using dbtest::S;
using dbtest::Wide;
using testkit::Sqlite3;

inline std::string Host(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }
inline ZTString Win(const std::string& host) { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }

inline void WriteHost(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Hex(const std::string& bytes) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

inline std::string Hex(const ZTData& bytes) {
    return Hex(std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize())));
}

inline ZTUuid Uuid(uint8_t first, uint8_t last = 0) {
    uint8_t bytes[16] = {};
    bytes[0] = first;
    bytes[15] = last;
    return ZTUuid(bytes, 16);
}

inline std::string UuidText(const ZTUuid& uuid) {
    ZTString text;
    uuid.ToString(text);
    return Narrow(text);
}

inline std::string HeldPath(const std::shared_ptr<ZTCanvasItemBase>& item) {
    ZTString path;
    if (!item || !item->GetExternalFilePath(path)) return "<not external>";
    return Narrow(path);
}

inline ZTString TempFolder() {
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderTemporary);
    return folder;
}

// The names of the temporary folder's "qvdata_tmp" files.
inline std::set<std::string> TempFiles() {
    std::set<std::string> names;
    const std::string folder = Host(TempFolder());
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("qvdata_tmp", 0) == 0) names.insert(name);
    }
    return names;
}

// The root of a document: the element that knows where the document's file is.
class DocumentRoot : public ZTElement {
public:
    static std::shared_ptr<DocumentRoot> Make(const std::shared_ptr<ZTElementScheme>& scheme, const ZTString& path) {
        std::shared_ptr<DocumentRoot> e(new DocumentRoot(ZTElementConstruction{scheme, nullptr, 1}));
        e->m_self = e;
        e->m_path = path;
        return e;
    }
    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    int32_t GetDocumentPath(ZTString& out) override {
        out = m_path;
        return m_path.GetLength() > 0 ? 1 : 0;
    }
    void NotifyChanged() override { ++changes; }
    bool IsModified() override { return modified; }
    int32_t changes = 0;
    bool modified = false;

private:
    using ZTElement::ZTElement;
    std::weak_ptr<DocumentRoot> m_self;
    ZTString m_path;
};

// The schemes of one document file, its root and its bank.
struct Document {
    std::shared_ptr<ZTElementSchemeArray> schemes = ZTElementSchemeArray::Create();
    std::shared_ptr<DocumentRoot> root;
    std::shared_ptr<ZTCanvasItemBank> bank;

    // A new document with an empty bank; knowPath: the root answers the document's path.
    explicit Document(const DBFile& file, bool knowPath = true) {
        Declare(file, knowPath);
        bank = ZTCanvasItemBank::Create(root, 0);
    }
    // The document as a file holds it: this version's schemes, then the file's; the bank of MainId 1.
    Document(ZTDB& db, const DBFile& file, bool knowPath = true) {
        Declare(file, knowPath);
        schemes->ReadSchemes(db);
        bank = ZTCanvasItemBank::Create(root, 1);
    }

    template <class T>
    std::shared_ptr<T> Add(const ZTUuid& uuid) {
        auto item = MakeCanvasItem<T>(bank, 0, true);
        EXPECT_TRUE(item);
        EXPECT_TRUE(bank->AddItem(item, uuid, true));
        return item;
    }

private:
    void Declare(const DBFile& file, bool knowPath) {
        root = DocumentRoot::Make(schemes->FindOrAdd(S("Material"), kOwnerRoot), knowPath ? file.path : ZTString());
        ZTCanvasItemBank::DeclareScheme(*schemes);
    }
};

// Writes as the document code does: removals, the bank, then the schemes.
inline void SaveDocument(ZTDB& db, Document& doc, const std::shared_ptr<ZTProgress>& progress = nullptr) {
    doc.schemes->FlushRemovals(db, false);
    EXPECT_TRUE(doc.bank->Write(db, false, progress));
    doc.schemes->WriteSchemes(db, false);
}

inline void SaveDocument(const DBFile& file, Document& doc) {
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    SaveDocument(db, doc);
    ASSERT_TRUE(db.Close());
}

// A document opened for reading and later saving through the same database.
struct OpenedDocument {
    ZTDB db;
    std::unique_ptr<Document> doc;
    bool read = false;

    explicit OpenedDocument(const DBFile& file, bool knowPath = true,
                            const std::shared_ptr<ZTProgress>& progress = nullptr) {
        db.Open(kDBKindSQLite, file.path, 0);
        doc = std::make_unique<Document>(db, file, knowPath);
        read = doc->bank && doc->bank->Read(db, progress);
    }
    ZTCanvasItemBank& Bank() { return *doc->bank; }
    void Save() { SaveDocument(db, *doc); }
    ~OpenedDocument() {
        if (db.IsOpen()) db.Close();
    }
};

class ItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dbtest::RegisterPlainSources();
        ZTIdentifierRegistry::Create();
        CreateFolderTree(TempFolder());
        std::filesystem::create_directories(std::filesystem::path(file.host).parent_path());
    }
    void TearDown() override {
        SetCanvasItem3DLoaders({});
        InstallCanvas3DModelBankFactory({});
        ZTIdentifierRegistry::Destroy();
        DestroyDBSourceRegistry();
    }
    std::string Ask(const std::string& sql) { return Sqlite3(file.host, sql); }

    DBFile file = FileInRoot("docs/p.clip");
    std::string root = testkit::CurrentPrefix();
};

} // namespace itemtest

/*
 * Keeps one process-wide map from identifier ids to texts, and fills in the entries for the
 * user-data root and the command folder. The map must exist before a text is set or read; the two
 * folder registrars create it themselves.
 */
#include "framework/app/ZTNamedString.h"

#include <map>
#include <memory>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

const ZTIdentifier IccTemporaryFolderId;

namespace {
// Written while the hub and the catalogs set up their folders, read afterwards; no lock.
std::map<uint32_t, std::shared_ptr<ZTString>>* g_namedStrings = nullptr;
} // namespace

void CreateNamedStrings() {
    if (!g_namedStrings) g_namedStrings = new std::map<uint32_t, std::shared_ptr<ZTString>>;
}

void ForgetNamedStringsForTests() {
    // Deleting a null pointer does nothing, so this may run before a table exists; the reset lets
    // CreateNamedStrings build a new one.
    delete g_namedStrings;
    g_namedStrings = nullptr;
}

void SetNamedString(uint32_t id, const ZTString& text) {
    if (!g_namedStrings) throw ZTException(1, "", 0, "");
    (*g_namedStrings)[id] = std::make_shared<ZTString>(text);
}

void GetNamedString(uint32_t id, ZTString& out) {
    if (!g_namedStrings) throw ZTException(1, "", 0, "");
    auto found = g_namedStrings->find(id);
    if (found == g_namedStrings->end() || !found->second) throw ZTException(2, "", 0, "");
    // Copied out only on success; on either exception above, out keeps its earlier text.
    out = *found->second;
}

ZTIdentifier UserDataRootIdentifier;

void RegisterUserDataRoot(const ZTString& folder) {
    CreateNamedStrings();
    SetNamedString(UserDataRootIdentifier.Get(), folder);
}

ZTIdentifier MaterialDBFolder;
ZTIdentifier DefaultDataFolder;
ZTIdentifier CommandFolderIdentifier;

void SetCommandFolder(const ZTString& name, const ZTString& parent) {
    if (parent.GetLength() == 0) return;
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderDocuments);
    // The parent goes on before the name: parent Shared and name Commands give
    // documents\Shared\Commands.
    AppendPath(folder, parent);
    AppendPath(folder, name);
    CreateNamedStrings();
    SetNamedString(CommandFolderIdentifier.Get(), folder);
}

} // namespace Zantor

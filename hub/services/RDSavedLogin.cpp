#include "hub/services/RDSavedLogin.h"

#include <openssl/crypto.h>

#include <cstring>
#include <memory>

#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTData.h"
#include "framework/net/SignInState.h"
#include "framework/settings/ZTPreference.h"
#include "hub/services/RDDigest.h"
#include "hub/services/RDUserFolders.h"
#include "win32compat/Windows.h"

namespace Zantor::Rhodane {

namespace {

const ZTString& Category() {
    static const ZTString login("Login");
    return login;
}

std::shared_ptr<ZTPreference> OpenStore() {
    try {
        return OpenManagedPreferenceAt(PreferenceFolderId, ZTString("Config.sqlite"));
    } catch (...) {
        return nullptr;
    }
}

void Wipe(ZTData& data) {
    if (data.GetSize() > 0) OPENSSL_cleanse(data.GetWritableBytes(), size_t(data.GetSize()));
    data.Clear();
}

DATA_BLOB Purpose(const char* purpose) {
    return DATA_BLOB{DWORD(std::strlen(purpose)), reinterpret_cast<BYTE*>(const_cast<char*>(purpose))};
}

bool ReadText(ZTPreference& store, const char* key, ZTString& out) {
    try {
        return store.GetValue(Category(), ZTString(key), ZTDBRecvVariant(&out));
    } catch (...) {
        return false;
    }
}

bool WriteText(ZTPreference& store, const char* key, const ZTString& value) {
    try {
        return store.SetValue(Category(), ZTString(key), ZTDBVariant(value));
    } catch (...) {
        return false;
    }
}

bool WriteProtected(ZTPreference& store, const char* key, const ZTString& value) {
    ZTString stored;
    if (!ProtectLoginValue(stored, value, key)) return false;
    return WriteText(store, key, stored);
}

// The login id and the password as stored texts, both or neither: a failure after the id was written
// puts the id back as it was.
bool WriteLoginPair(ZTPreference& store, const ZTString& storedId, const ZTString& storedPassword) {
    ZTString oldId;
    if (!ReadText(store, kLoginIdPurpose, oldId)) oldId.Clear();
    if (!WriteText(store, kLoginIdPurpose, storedId)) return false;
    if (WriteText(store, kPasswordPurpose, storedPassword)) return true;
    WriteText(store, kLoginIdPurpose, oldId);
    return false;
}

} // namespace

bool ProtectLoginValue(ZTString& stored, const ZTString& value, const char* purpose) {
    stored.Clear();
    if (value.GetLength() == 0) return true;
    ZTData plain;
    StringToUTF8(plain, value);
    DATA_BLOB in{DWORD(plain.GetSize()), plain.GetWritableBytes()}, entropy = Purpose(purpose), out{};
    const BOOL ok = CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    Wipe(plain);
    if (!ok) return false;
    EncodeBase64(stored, ZTData(out.pbData, int32_t(out.cbData)));
    LocalFree(out.pbData);
    return true;
}

bool UnprotectLoginValue(ZTString& value, const ZTString& stored, const char* purpose) {
    value.Clear();
    if (stored.GetLength() == 0) return true;
    ZTData blob;
    if (!DecodeBase64(blob, stored) || blob.GetSize() == 0) return false;
    DATA_BLOB in{DWORD(blob.GetSize()), blob.GetWritableBytes()}, entropy = Purpose(purpose), out{};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    ZTData plain(out.pbData, int32_t(out.cbData));
    OPENSSL_cleanse(out.pbData, out.cbData);
    LocalFree(out.pbData);
    UTF8ToString(value, plain);
    Wipe(plain);
    return true;
}

void LoadSavedLogin(ZTString& loginId, ZTString& password, uint32_t& saved) {
    saved = 1;
    const auto store = OpenStore();
    if (!store) return;
    uint32_t notSaved = 0;
    try {
        if (!store->GetValue(Category(), ZTString("PassNotSave"), ZTDBRecvVariant(&notSaved))) notSaved = 0;
    } catch (...) {
        notSaved = 0;
    }
    saved = notSaved == 0 ? 1 : 0;
    if (notSaved != 0) {
        GetSignInAccountName(loginId);
        GetSignInPassword(password);
        return;
    }
    ZTString stored;
    if (ReadText(*store, kLoginIdPurpose, stored)) UnprotectLoginValue(loginId, stored, kLoginIdPurpose);
    if (ReadText(*store, kPasswordPurpose, stored)) UnprotectLoginValue(password, stored, kPasswordPurpose);
}

bool StoreSavedLogin(const ZTString& loginId, const ZTString& password, bool keep) {
    if (!keep) {
        SetSignInAccountName(loginId);
        SetSignInPassword(password);
    }
    const auto store = OpenStore();
    if (!store) return false;
    bool ok = true;
    if (keep) {
        // Both are protected before either is written.
        ZTString storedId, storedPassword;
        ok = ProtectLoginValue(storedId, loginId, kLoginIdPurpose) &&
             ProtectLoginValue(storedPassword, password, kPasswordPurpose) &&
             WriteLoginPair(*store, storedId, storedPassword);
        if (!ok) return false;
    } else {
        ok = WriteLoginPair(*store, ZTString(), ZTString());
    }
    try {
        ok = store->SetValue(Category(), ZTString("PassNotSave"), ZTDBVariant(uint32_t(keep ? 0 : 1))) && ok;
    } catch (...) {
        ok = false;
    }
    return ok;
}

bool StoreSessionToken(const ZTString& token) {
    const auto store = OpenStore();
    return store && WriteProtected(*store, kTokenPurpose, token);
}

void LoadSessionToken(ZTString& token) {
    token.Clear();
    const auto store = OpenStore();
    ZTString stored;
    if (store && ReadText(*store, kTokenPurpose, stored)) UnprotectLoginValue(token, stored, kTokenPurpose);
}

void ClearSavedSecrets() {
    SetSignInPassword(ZTString());
    const auto store = OpenStore();
    if (!store) return;
    WriteText(*store, kPasswordPurpose, ZTString());
    WriteText(*store, kTokenPurpose, ZTString());
}

} // namespace Zantor::Rhodane

#pragma once
// The saved login and the kept session token: the "Login" entries of the per-user "Config.sqlite". Each
// secret is kept only as the Base64 text of the user's data protection of its UTF-8 bytes, bound to the
// entry it belongs to; a value that does not unprotect counts as no value. The clear texts are never
// logged or shown.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// The purposes the protection is bound to: a value protected for one entry does not open as another.
constexpr const char* kLoginIdPurpose = "LoginID";
constexpr const char* kPasswordPurpose = "Password";
constexpr const char* kTokenPurpose = "Token";

// False (stored emptied) when the protection fails. An empty value is stored as an empty text.
bool ProtectLoginValue(ZTString& stored, const ZTString& value, const char* purpose);
// False (value emptied) for a text that is not a protected value of this user and purpose.
bool UnprotectLoginValue(ZTString& value, const ZTString& stored, const char* purpose);

// saved: 1 unless "PassNotSave" is nonzero. Not saved: the session's account name and password. A store
// that does not open leaves both texts as they were; a missing entry leaves its text as it was.
void LoadSavedLogin(ZTString& loginId, ZTString& password, uint32_t& saved);
// After an accepted sign-in: kept, both values protected; not kept, the session holds them and the store
// gets empty values and "PassNotSave" 1. False when the store does not open (the session still holds
// them when not kept).
bool StoreSavedLogin(const ZTString& loginId, const ZTString& password, bool keep);

// The session token across runs, protected; an empty token empties the entry.
bool StoreSessionToken(const ZTString& token);
// Empty when missing or not a protected token of this user.
void LoadSessionToken(ZTString& token);
// Sign-out: the saved password and the kept token are emptied, and the session's password.
void ClearSavedSecrets();

} // namespace Zantor::Rhodane

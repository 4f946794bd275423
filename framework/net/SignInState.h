#pragma once
// The process-wide sign-in state (language codes, token with its time and lifetime, the signed-in user, the
// offline mark), the sign-in, token and sign-out requests, and the headers every content request carries.
// The state is shared by the UI thread and job threads and guarded by one lock. The password and the token
// go only to https addresses and are never logged or put into an error text.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

class ZTStream;

// Module strings of the framework package: the service addresses these requests use.
constexpr uint32_t kSignInAddressId = 0x5A0001;
constexpr uint32_t kSignOutAddressId = 0x5A0002;
constexpr uint32_t kTokenAddressId = 0x5A0003;
constexpr uint32_t kSignOutNoticeAddressId = 0x5A0004;  // a template with one "%s": the UI locale

// A token counts as fresh until this long before the server's expiry, and at least this long.
constexpr int64_t kTokenMarginMs = 1200000;

void GetUILocale(ZTString& out);
void SetUILocale(const ZTString& locale);
void GetLanguageCode(ZTString& out);
void SetLanguageCode(const ZTString& code);
void GetAuthToken(ZTString& out);
void SetAuthToken(const ZTString& token);
void ResetAuthTokenTime();
void GetUserId(ZTString& out);
void SetUserId(const ZTString& id);
void GetSignedInUser(ZTString& handle, ZTString& userId, ZTString& accountServiceUserId);
void GetUserPicture(ZTString& out);
void ClearSignedInUser();
void GetSignInAccountName(ZTString& out);
void SetSignInAccountName(const ZTString& name);
void GetSignInPassword(ZTString& out);
void SetSignInPassword(const ZTString& password);
void GetLastErrorDescription(ZTString& out);
void SetLastErrorDescription(const ZTString& text);
int32_t IsOffline();
void SetOffline(int32_t offline);
// A request result that says the service was not reached at all: a time-out (the service's 504, the
// transport's own codes), a host that does not resolve or a connection refused.
bool IsUnreachableResult(int32_t resultCode);
void GetAuthTokenHeaderName(ZTString& out);
// The lifetime in milliseconds that the last reply gave (for the application and the tests).
int64_t GetAuthTokenLifetime();

// 0 offline (nothing sent), 1 signed in (token copied out), 2 failed.
int32_t LoginWithPassword(ZTString& token, const ZTString& accountName, const ZTString& password);
// 1 when the token is fresh or was renewed (the new one copied out), 0 otherwise.
int32_t RefreshAuthToken(ZTString& token);
int32_t SignOut(const ZTString& token);
int32_t SendSignOutNotice();
// The longest token the requests carry: a real one is a few hundred units.
inline constexpr size_t kLongestAuthToken = 4096;
// Whether the requests and the pages' navigation can carry the token as it is: not empty, not the placeholder
// of no token, no control character, no space, no half of a surrogate pair, within kLongestAuthToken.
bool IsSendableAuthToken(const ZTString& token);
// What a sign-in reply answers: a password sign-in must name the account's user id, a renewal need not.
enum class ELoginReply { kRenewal, kPasswordSignIn };
// 1 for a successful sign-in or token reply; stores what it carries. A token the requests cannot carry, or
// a password sign-in without a user id, is no success and stores no token.
int32_t ParseLoginReply(const std::shared_ptr<ZTStream>& reply, ELoginReply kind = ELoginReply::kRenewal);

// Back to the state a process starts with (tests between runs).
void ResetSignInState();

void AddAuthTokenHeader(ZTHTTPHeaderList& headers, const ZTString& token);
void AddLanguageHeader(ZTHTTPHeaderList& headers);

// Letters, digits, "-", "/" and "_" kept, a space as "+", everything else as %xx of its UTF-8 bytes (a
// surrogate pair as the one character it stands for).
void URLEncode(ZTString& out, const ZTString& text);

} // namespace Zantor

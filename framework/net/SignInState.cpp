#include "framework/net/SignInState.h"

#include <mutex>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTJSONValue.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/HTTPSendServices.h"
#include "win32compat/kernel/Errors.h"

namespace Zantor {

namespace {

struct SSignInState {
    std::mutex lock;
    ZTString uiLocale, languageCode, token;
    // Milliseconds of the monotonic clock, which never wraps as the 32-bit tick count does.
    int64_t tokenTime = 0, lifetime = 0;
    ZTString userId, accountServiceUserId, handle, picture;
    ZTString accountName, password, lastError;
    int32_t offline = 0, firstSignInDone = 0, firstTokenDone = 0;
};

SSignInState& State() {
    static SSignInState state;
    return state;
}

template <class F>
auto Locked(F f) {
    SSignInState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return f(s);
}

void Get(ZTString SSignInState::*field, ZTString& out) {
    Locked([&](SSignInState& s) { out = s.*field; });
}

void Set(ZTString SSignInState::*field, const ZTString& value) {
    Locked([&](SSignInState& s) { s.*field = value; });
}

constexpr int32_t kRequestTimeout = 6;

// The password and the token travel only over verified https.
bool IsSecureAddress(const ZTString& address) {
    static const ZTString scheme("https://");
    return address.GetLength() > scheme.GetLength() &&
           ZTString::IsEqual(ZTString(address, SRange{0, scheme.GetLength()}), scheme, kStringFoldCase);
}

// The first failure of its kind in a run that looks like a missing network marks the process offline.
void MarkOfflineOnFirstFailure(int32_t SSignInState::*flag, int32_t resultCode) {
    Locked([&](SSignInState& s) {
        if (!(s.*flag) && IsUnreachableResult(resultCode)) s.offline = 1;
        s.*flag = 1;
    });
}

void DropToken(bool clearUser) {
    Locked([&](SSignInState& s) {
        s.tokenTime = 0;
        if (clearUser) {
            s.userId.Clear();
            s.accountServiceUserId.Clear();
            s.handle.Clear();
            s.picture.Clear();
            s.lifetime = 0;
        }
    });
}

void TokenBody(ZTString& out, const ZTString& token) {
    ZTString locale;
    GetUILocale(locale);
    ZTString::Format(out, ZTString("auth_token=%s&ui_locales=%s"), token, locale);
}

bool ParseReplyData(const ZTData& reply, ELoginReply kind) {
    if (reply.GetSize() == 0) return false;
    auto stream = std::make_shared<ZTDataStream>();
    stream->Write(reply.GetBytes(), reply.GetSize());
    return ParseLoginReply(stream, kind) == 1;
}

} // namespace

void GetUILocale(ZTString& out) { Get(&SSignInState::uiLocale, out); }
void SetUILocale(const ZTString& locale) { Set(&SSignInState::uiLocale, locale); }
void GetLanguageCode(ZTString& out) { Get(&SSignInState::languageCode, out); }
void SetLanguageCode(const ZTString& code) { Set(&SSignInState::languageCode, code); }
void GetAuthToken(ZTString& out) { Get(&SSignInState::token, out); }
void SetAuthToken(const ZTString& token) { Set(&SSignInState::token, token); }
void ResetAuthTokenTime() {
    Locked([](SSignInState& s) { s.tokenTime = 0; });
}
void GetUserId(ZTString& out) { Get(&SSignInState::userId, out); }
void SetUserId(const ZTString& id) { Set(&SSignInState::userId, id); }
void GetSignedInUser(ZTString& handle, ZTString& userId, ZTString& accountServiceUserId) {
    Locked([&](SSignInState& s) {
        handle = s.handle;
        userId = s.userId;
        accountServiceUserId = s.accountServiceUserId;
    });
}
void GetUserPicture(ZTString& out) { Get(&SSignInState::picture, out); }
void ClearSignedInUser() {
    Locked([](SSignInState& s) {
        s.userId.Clear();
        s.accountServiceUserId.Clear();
        s.handle.Clear();
        s.picture.Clear();
        s.lifetime = 0;
    });
}
void GetSignInAccountName(ZTString& out) { Get(&SSignInState::accountName, out); }
void SetSignInAccountName(const ZTString& name) { Set(&SSignInState::accountName, name); }
void GetSignInPassword(ZTString& out) { Get(&SSignInState::password, out); }
void SetSignInPassword(const ZTString& password) { Set(&SSignInState::password, password); }
void GetLastErrorDescription(ZTString& out) { Get(&SSignInState::lastError, out); }
void SetLastErrorDescription(const ZTString& text) { Set(&SSignInState::lastError, text); }
int32_t IsOffline() {
    return Locked([](SSignInState& s) { return s.offline; });
}
void SetOffline(int32_t offline) {
    Locked([&](SSignInState& s) { s.offline = offline; });
}
bool IsUnreachableResult(int32_t resultCode) {
    // 1000 and 1001: a multipart request's time-out and unresolved host.
    constexpr int32_t kMultipartTimeout = 1000, kMultipartUnresolved = 1001, kGatewayTimeout = 504;
    switch (resultCode) {
    case kGatewayTimeout:
    case kMultipartTimeout:
    case kMultipartUnresolved:
    case ERROR_INTERNET_TIMEOUT:
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
    case ERROR_INTERNET_CANNOT_CONNECT:
        return true;
    default:
        return false;
    }
}
void GetAuthTokenHeaderName(ZTString& out) { out = ZTString(kAuthTokenHeaderName); }
int64_t GetAuthTokenLifetime() {
    return Locked([](SSignInState& s) { return s.lifetime; });
}

int32_t LoginWithPassword(ZTString& token, const ZTString& accountName, const ZTString& password) {
    token.Clear();
    if (IsOffline()) return 0;
    ZTString before;
    GetAuthToken(before);
    try {
        ZTString address, locale;
        GetServiceAddress(address, kSignInAddressId);
        GetUILocale(locale);
        ZTData reply;
        int32_t code = 0;
        bool sent = false;
        if (IsSecureAddress(address)) {
            AcceptTokenErrorStatuses();
            ZTStringList names, values;
            for (const char* n : {"quil_login_id", "quil_login_password", "ui_locales"})
                names.push_back(std::make_shared<ZTString>(n));
            for (const ZTString* v : {&accountName, &password, static_cast<const ZTString*>(&locale)})
                values.push_back(std::make_shared<ZTString>(*v));
            ZTSecretBodyScope secret;
            sent = SendHTTPForm(address, ZTNetworkHTTPRequest::kPost, names, values, {}, nullptr, kRequestTimeout, reply,
                                code);
            ClearAcceptedErrorStatuses();
        }
        MarkOfflineOnFirstFailure(&SSignInState::firstSignInDone, sent ? 200 : code);
        if (sent && ParseReplyData(reply, ELoginReply::kPasswordSignIn)) {
            const int64_t now = GetMonotonicMilliseconds();
            return Locked([&](SSignInState& s) {
                s.tokenTime = now;
                token = s.token;
                return 1;
            });
        }
    } catch (...) {
        ClearAcceptedErrorStatuses();
        Locked([](SSignInState& s) { s.firstSignInDone = 1; });
    }
    DropToken(true);
    // A refused reply may have carried a token (one without account information): the one held before
    // comes back.
    Locked([&](SSignInState& s) {
        if (!ZTString::IsEqual(s.token, before)) s.token = before;
    });
    return 2;
}

int32_t RefreshAuthToken(ZTString& token) {
    if (IsOffline()) return 0;
    if (IsEmpty(token)) {
        Locked([](SSignInState& s) { s.firstTokenDone = 1; });
        return 0;
    }
    // One renewal at a time: a caller that waited for another finds the token it got fresh and takes it.
    static std::mutex renewal;
    std::lock_guard<std::mutex> one(renewal);
    const int64_t now = GetMonotonicMilliseconds();
    const bool fresh = Locked([&](SSignInState& s) {
        if (s.tokenTime == 0 || now - s.tokenTime >= s.lifetime) return false;
        if (!IsEmpty(s.token)) token = s.token;
        return true;
    });
    if (fresh) return 1;
    ZTString before, refused;
    GetAuthToken(before);
    try {
        ZTString address, body;
        GetServiceAddress(address, kTokenAddressId);
        TokenBody(body, token);
        ZTData reply;
        int32_t code = 0;
        bool sent = false;
        if (IsSecureAddress(address)) {
            AcceptTokenErrorStatuses();
            ZTSecretBodyScope secret;
            sent = SendHTTPRequest(address, ZTNetworkHTTPRequest::kPost, body, {}, nullptr, kRequestTimeout, reply, code);
            ClearAcceptedErrorStatuses();
        }
        MarkOfflineOnFirstFailure(&SSignInState::firstTokenDone, sent ? 200 : code);
        if (!sent) {
            // Not reached: the token stays but counts as stale.
            DropToken(false);
            return 0;
        }
        if (ParseReplyData(reply, ELoginReply::kRenewal)) {
            const int64_t later = GetMonotonicMilliseconds();
            return Locked([&](SSignInState& s) {
                s.tokenTime = later;
                token = s.token;
                return 1;
            });
        }
        // A failed reply may still have stored its token.
        Locked([&](SSignInState& s) {
            if (!ZTString::IsEqual(s.token, before)) refused = s.token;
        });
    } catch (...) {
        ClearAcceptedErrorStatuses();
    }
    // Only the token that was sent, or the one its refusal carried, goes: one stored meanwhile (a
    // sign-in) stays.
    Locked([&](SSignInState& s) {
        s.firstTokenDone = 1;
        if (!ZTString::IsEqual(s.token, token) && (IsEmpty(refused) || !ZTString::IsEqual(s.token, refused))) return;
        s.token.Clear();
        s.tokenTime = 0;
    });
    return 0;
}

int32_t SignOut(const ZTString& token) {
    // The account name and password go with the sign-out: a later sign-in must ask for them again.
    Locked([](SSignInState& s) {
        s.accountName.Clear();
        s.password.Clear();
    });
    try {
        ZTString address, body;
        GetServiceAddress(address, kSignOutAddressId);
        if (!IsSecureAddress(address)) return 0;
        TokenBody(body, token);
        ZTData reply;
        int32_t code = 0;
        ZTSecretBodyScope secret;
        if (!SendHTTPRequest(address, ZTNetworkHTTPRequest::kPost, body, {}, nullptr, kRequestTimeout, reply, code))
            return 0;
    } catch (...) {
        return 0;
    }
    DropToken(true);
    SetAuthToken(ZTString());
    SendSignOutNotice();
    return 1;
}

int32_t SendSignOutNotice() {
    try {
        ZTString address;
        GetLocalizedServiceURL(address, kSignOutNoticeAddressId);
        ZTData reply;
        int32_t code = 0;
        return SendHTTPRequest(address, ZTNetworkHTTPRequest::kPost, ZTString(), {}, nullptr, kRequestTimeout, reply,
                               code)
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

bool IsSendableAuthToken(const ZTString& token) {
    const std::u16string_view text = token.GetView();
    if (text.empty() || text.size() > kLongestAuthToken) return false;
    // The placeholder of no token: every request would go out as if no one were signed in.
    if (text == ZTString(kNoAuthTokenValue).GetView()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A header value loses its outer spaces on the way, and the pages' navigation command carries the
        // token as one word that a space would cut: either way the service would get another token.
        if (c < 0x20 || c == 0x7F || c == u' ') return false;
        // Half a surrogate pair has no UTF-8 form: the header could not be written.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

int32_t ParseLoginReply(const std::shared_ptr<ZTStream>& reply, ELoginReply kind) {
    SetLastErrorDescription(ZTString());
    if (reply && reply->GetSize() > kTreeReplyLimit) {
        ZTString text;
        TellReplyTooLarge(text);
        SetLastErrorDescription(text);
        return 0;
    }
    ZTJSONValue value;
    if (!ReadJSONReply(value, reply) || value.GetType() != ZTJSONValue::kTypeObject) return 0;
    const ZTJSONObject object = value.GetObject();
    ZTString error, text;
    if (GetJSONString(object, error, ZTString("error")) && !IsEmpty(error)) {
        GetJSONString(object, text, ZTString("error_description"));
        SetLastErrorDescription(text);
        return 0;
    }
    ZTString token;
    // A reply without a token the requests can carry signs no one in, and the token held before stays.
    if (!GetJSONString(object, token, ZTString("auth_token")) || !IsSendableAuthToken(token)) return 0;
    // A password sign-in names its account: a token beside the user id of the one before would pair them.
    if (kind == ELoginReply::kPasswordSignIn) {
        const ZTJSONValue named = object.GetValue(ZTString("account_info"));
        ZTString id;
        if (named.GetType() != ZTJSONValue::kTypeObject ||
            !GetJSONIntegerText(named.GetObject(), id, ZTString("quil_user_id")) || IsEmpty(id))
            return 0;
    }
    int32_t expiresIn = 0;
    GetJSONInteger(object, expiresIn, ZTString("expires_in"));
    int64_t lifetime = int64_t(expiresIn) * 1000 - kTokenMarginMs;
    if (lifetime <= 0) lifetime = kTokenMarginMs;
    Locked([&](SSignInState& s) {
        s.token = token;
        s.lifetime = lifetime;
    });
    const ZTJSONValue info = object.GetValue(ZTString("account_info"));
    if (info.GetType() != ZTJSONValue::kTypeObject) return 0;
    const ZTJSONObject account = info.GetObject();
    ZTString userId, accountServiceUserId, handle, picture;
    const bool hasUser = GetJSONIntegerText(account, userId, ZTString("quil_user_id"));
    const bool hasAccount = GetJSONIntegerText(account, accountServiceUserId, ZTString("orn_user_id"));
    const bool hasHandle = GetJSONString(account, handle, ZTString("quil_user_handle"));
    const bool hasPicture = GetJSONString(account, picture, ZTString("quil_user_picture"));
    Locked([&](SSignInState& s) {
        if (hasUser) s.userId = userId;
        if (hasAccount) s.accountServiceUserId = accountServiceUserId;
        if (hasHandle) s.handle = handle;
        if (hasPicture) s.picture = picture;
    });
    return 1;
}

void ResetSignInState() {
    Locked([](SSignInState& s) {
        s.uiLocale.Clear();
        s.languageCode.Clear();
        s.token.Clear();
        s.tokenTime = s.lifetime = 0;
        s.userId.Clear();
        s.accountServiceUserId.Clear();
        s.handle.Clear();
        s.picture.Clear();
        s.accountName.Clear();
        s.password.Clear();
        s.lastError.Clear();
        s.offline = s.firstSignInDone = s.firstTokenDone = 0;
    });
}

void AddAuthTokenHeader(ZTHTTPHeaderList& headers, const ZTString& token) {
    headers.push_back({ZTString(kAuthTokenHeaderName), IsEmpty(token) ? ZTString(kNoAuthTokenValue) : token});
}

void AddLanguageHeader(ZTHTTPHeaderList& headers) {
    ZTString code;
    GetLanguageCode(code);
    headers.push_back({ZTString("X-ZEL-LANG"), code});
}

void URLEncode(ZTString& out, const ZTString& text) {
    static const char16_t* const kHex = u"0123456789abcdef";
    ZTString result;
    const std::u16string_view units = text.GetView();
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
            c == u'/' || c == u'_') {
            result.Append(&c, 1);
            continue;
        }
        if (c == u' ') {
            result.Append(u"+", 1);
            continue;
        }
        // A surrogate pair is one character: its four UTF-8 bytes, not two replacement characters.
        const int32_t count = IsHighSurrogate(c) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]) ? 2 : 1;
        ZTData bytes;
        EncodeUTF8(bytes, units.data() + i, count);
        i += size_t(count - 1);
        for (int32_t b = 0; b < bytes.GetSize(); ++b) {
            const char16_t escaped[3] = {u'%', kHex[bytes.GetAt(b) >> 4], kHex[bytes.GetAt(b) & 15]};
            result.Append(escaped, 3);
        }
    }
    out = result;
}

} // namespace Zantor

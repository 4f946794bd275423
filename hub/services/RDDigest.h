#pragma once
// Digests of buffers and files, their hexadecimal text, the anonymous machine identifier, Base64 and the
// recursive folder copy of the folder tree.
#include <cstdint>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// Kinds: 1 SHA-1, 2 SHA-256, 3 SHA-512.
constexpr int32_t kDigestSha1 = 1, kDigestSha256 = 2, kDigestSha512 = 3;

// Nothing to do with OpenSSL 3, which loads its tables and texts itself and frees them at exit; kept as
// the start-up and shutdown steps they are.
void InitializeCryptoLibrary();
void CleanupCryptoLibrary();

// 1 with the digest; 0 (out untouched) for an unknown kind or a failing step.
int32_t ComputeDigest(ZTData& out, int32_t kind, const ZTData& input);
// 1 with the digest; 0 for an empty file or a failure; the file layer's exceptions pass.
int32_t ComputeFileDigest(ZTData& out, int32_t kind, const ZTString& path);
// The SHA-1 of the file as lower-case hexadecimal; empty for an empty file.
void GetFileDigestHex(ZTString& out, const ZTString& path);
void AppendHex(ZTString& out, const ZTData& bytes);

// 128 lower-case hexadecimal digits: the SHA-512 of a random identity kept in a 0600 file of the data
// root, so that it is stable for one user and data root and says nothing about the machine.
void GetMachineDigest(ZTString& out);

void EncodeBase64(ZTString& out, const ZTData& input);
void EncodeFileBase64(ZTString& out, const ZTString& path);
// The standard alphabet with its padding; false (out emptied) for any other character or length.
bool DecodeBase64(ZTData& out, const ZTString& text);

// Never throws; a failure ends the copy where it happened.
void CopyFolderContents(const ZTString& destination, const ZTString& source);

} // namespace Zantor::Rhodane

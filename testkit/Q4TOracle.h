/*
 * Holds the script for RunPython together with the helpers that build its command lines and read
 * its answers. HexOrDash makes a byte field, FromHexOrDash turns a byte answer back, and
 * PatternBytes supplies repeatable content. The script keeps no state between commands, so their
 * order is free. A command that raises an exception ends the whole run, though, and RunPython then
 * returns no answers, not even those to earlier lines.
 */
#pragma once
// An independent Python model of the container and its cipher, built on python3-cryptography's Blowfish
// and zlib.crc32. Commands, one a line, answered by one line each:
//   E key iv plain  -> ciphertext (CBC with the always-swapping ciphertext stealing)
//   D key cipher    -> plaintext (cipher holds the 8-byte initialisation vector first)
//   R key container -> content, or "FAIL"
//   W key e content -> a container with the first e bytes enciphered
// Every value is hexadecimal; "-" stands for no bytes.
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"

namespace q4ttest {

// Encryption needs at least 8 bytes. Exactly 8 make one ordinary block; beyond that the last two
// cipher blocks trade places and the displaced one is cut to r bytes. For 12 bytes, full is 2 and
// r is 4: iv, out[1], then 4 bytes of out[0], whose other 4 decryption regains through the zero
// padding. swap makes Blowfish read its 32-bit words little-endian. read fails on a wrong
// checksum, yet data ending at a chunk boundary without TAIL gives the content so far, and bytes
// after TAIL are ignored. W draws a random iv, so enciphered answers differ between runs.
inline const char* kOracleScript = R"PY(
import os, struct, sys, warnings, zlib
warnings.simplefilter("ignore")
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

def swap(b):
    return b"".join(b[i:i+4][::-1] for i in range(0, len(b), 4))

def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))

class BF:
    def __init__(self, key):
        c = Cipher(algorithms.Blowfish(key), modes.ECB())
        self.e, self.d = c.encryptor(), c.decryptor()
    def E(self, b):
        return swap(self.e.update(swap(b)))
    def D(self, b):
        return swap(self.d.update(swap(b)))

def cts_encrypt(key, iv, p):
    bf = BF(key)
    n = len(p)
    full = (n + 7) // 8
    padded = p + bytes(full * 8 - n)
    out, chain = [], iv
    for i in range(full):
        chain = bf.E(xor(padded[8*i:8*i+8], chain))
        out.append(chain)
    if n == 8:
        return iv + out[0]
    r = n - 8 * (full - 1)
    return iv + b"".join(out[:-2]) + out[-1] + out[-2][:r]

def cts_decrypt(key, c):
    bf = BF(key)
    iv, c = c[:8], c[8:]
    n = len(c)
    if n == 8:
        return xor(bf.D(c), iv)
    full = (n + 7) // 8
    r = n - 8 * (full - 1)
    x, tail = c[8*(full-2):8*(full-1)], c[8*(full-1):]
    dn = bf.D(x)
    last = tail + dn[r:]
    end = xor(dn[:r], tail)
    blocks = [c[8*i:8*i+8] for i in range(full - 2)] + [last]
    out, chain = [], iv
    for b in blocks:
        out.append(xor(bf.D(b), chain))
        chain = b
    return b"".join(out) + end

SIG = b"\x89Q4T\r\n\x1a\n"

def chunk(tag, data):
    return struct.pack("<I", len(data)) + tag + data + struct.pack("<I", zlib.crc32(tag + data))

def write(key, e, content):
    n = min(e, len(content))
    out = SIG + chunk(b"HEAD", b"")
    if n:
        out += chunk(b"dATA", struct.pack("<H", 1) + cts_encrypt(key, os.urandom(8), content[:n]))
    if len(content) > n:
        out += chunk(b"dATA", struct.pack("<H", 0) + content[n:])
    return out + chunk(b"TAIL", b"")

def read(key, data):
    if data[:8] != SIG:
        return None
    pos, stage, out = 8, "start", b""
    while pos < len(data):
        if pos + 8 > len(data):
            return None if stage == "body" else out
        (length,) = struct.unpack_from("<I", data, pos)
        tag = data[pos+4:pos+8]
        if stage == "start" and tag != b"HEAD" or stage == "closed":
            return out
        body = data[pos+8:pos+8+length]
        if len(body) != length or pos + 12 + length > len(data):
            return None
        (crc,) = struct.unpack_from("<I", data, pos + 8 + length)
        if crc != zlib.crc32(tag + body):
            return None
        if tag in (b"HEAD", b"TAIL") and length != 0 and (stage == "start" or tag == b"TAIL"):
            return None
        if stage == "start":
            stage = "body"
        elif tag == b"TAIL":
            stage = "closed"
        elif tag == b"dATA":
            if length < 2:
                return None
            (cid,) = struct.unpack_from("<H", body)
            if cid == 0:
                out += body[2:]
            elif cid == 1 and length - 2 >= 16:
                out += cts_decrypt(key, body[2:])
            else:
                return None
        pos += 12 + length
    return out

def h(s):
    return b"" if s == "-" else bytes.fromhex(s)

def x(b):
    return b.hex() if b else "-"

for line in sys.stdin:
    f = line.split()
    if f[0] == "E":
        print(x(cts_encrypt(h(f[1]), h(f[2]), h(f[3]))))
    elif f[0] == "D":
        print(x(cts_decrypt(h(f[1]), h(f[2]))))
    elif f[0] == "R":
        r = read(h(f[1]), h(f[2]))
        print("FAIL" if r is None else x(r))
    elif f[0] == "W":
        print(x(write(h(f[1]), int(f[2]), h(f[3]))))
    sys.stdout.flush()
)PY";

// The dash keeps an empty value visible: the script splits on whitespace, so an empty field would
// vanish and shift those after it.
inline std::string HexOrDash(const std::string& bytes) {
    return bytes.empty() ? "-" : testkit::Hex(bytes.data(), bytes.size());
}

// Compare an R answer with "FAIL" before calling this: "FA" would pass as a hex pair and "IL"
// would then make std::stoi throw.
inline std::string FromHexOrDash(const std::string& hex) {
    if (hex == "-") return {};
    const std::vector<unsigned char> b = testkit::FromHex(hex);
    return std::string(b.begin(), b.end());
}

// Bytes of a fixed pseudo-random sequence.
inline std::string PatternBytes(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    // The product wraps modulo 2^32. Adding 1 lets seed 0 start from 1, as the shifts and xors
    // below would keep a zero state at zero forever.
    uint32_t v = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        v ^= v << 13;
        v ^= v >> 17;
        v ^= v << 5;
        // Each byte takes bits 7 to 14 of the state. With seed 0 the first round turns 1 into
        // 0x42021, which gives 0x40. The length plays no part, so a shorter result is a prefix of
        // a longer one with the same seed.
        s[i] = char(v >> 7);
    }
    return s;
}

} // namespace q4ttest

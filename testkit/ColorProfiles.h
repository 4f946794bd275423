#pragma once
// Colour profiles for tests: the test's colour directory (seeded like a fresh data root), the display
// profile setting, and small hand-written profiles. Header only; tests that use it link the stand-in.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "win32compat/icm/Icm.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

namespace testkit {

// The Unix path of the test's colour directory, made and seeded on first use.
inline std::string ColorFolder() { return w32c::ColorDirectory(); }
// Its Windows path.
inline std::u16string ColorFolderWindows() { return w32c::ToWindowsPath(ColorFolder()); }
// The Windows path of a file of the colour directory.
inline std::u16string ProfilePath(const std::string& name) { return ColorFolderWindows() + u"\\" + w32c::Widen(name); }

inline void PlaceProfile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(ColorFolder() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline std::vector<uint8_t> ReadBytes(const std::string& unixPath) {
    std::ifstream in(unixPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Copies an installed profile (a Unix path) into the colour directory under name.
inline void PlaceProfileCopy(const std::string& name, const std::string& source) { PlaceProfile(name, ReadBytes(source)); }
inline void RemoveProfile(const std::string& name) { unlink((ColorFolder() + "/" + name).c_str()); }

// Sets the virtual desktop's display profile (a Windows path; empty for none) for the life of the object.
class ScopedDisplayProfile {
public:
    explicit ScopedDisplayProfile(const std::u16string& windowsPath) {
        if (const char* p = std::getenv(kName)) {
            had_ = true;
            previous_ = p;
        }
        Set(windowsPath);
    }
    ~ScopedDisplayProfile() {
        if (had_)
            setenv(kName, previous_.c_str(), 1);
        else
            unsetenv(kName);
    }
    ScopedDisplayProfile(const ScopedDisplayProfile&) = delete;
    ScopedDisplayProfile& operator=(const ScopedDisplayProfile&) = delete;
    void Set(const std::u16string& windowsPath) {
        if (windowsPath.empty())
            unsetenv(kName);
        else
            setenv(kName, w32c::Utf16ToUtf8(windowsPath).c_str(), 1);
    }

private:
    static constexpr const char* kName = "QUILVANE_DISPLAY_PROFILE";
    bool had_ = false;
    std::string previous_;
};

// A small ICC profile written from its parts: header fields and tags in order.
class IccProfileWriter {
public:
    IccProfileWriter(const char* deviceClass, const char* colorSpace, const char* pcs, uint32_t version)
        : class_(deviceClass), space_(colorSpace), pcs_(pcs), version_(version) {}

    void AddTag(const char* signature, std::vector<uint8_t> data) { tags_.emplace_back(signature, std::move(data)); }

    static void Put32(std::vector<uint8_t>& b, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
    }
    static void Put16(std::vector<uint8_t>& b, uint32_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    }
    static void PutSig(std::vector<uint8_t>& b, const char* s) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(s[i]));
    }
    static int32_t S15(double v) { return int32_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

    static std::vector<uint8_t> XYZ(double x, double y, double z) {
        std::vector<uint8_t> b;
        PutSig(b, "XYZ ");
        Put32(b, 0);
        Put32(b, uint32_t(S15(x)));
        Put32(b, uint32_t(S15(y)));
        Put32(b, uint32_t(S15(z)));
        return b;
    }
    static std::vector<uint8_t> Gamma(double g) {
        std::vector<uint8_t> b;
        PutSig(b, "curv");
        Put32(b, 0);
        Put32(b, 1);
        Put16(b, uint32_t(g * 256.0 + 0.5));
        return b;
    }
    // textDescriptionType (version 2 profiles): ASCII only, empty Unicode and ScriptCode parts.
    static std::vector<uint8_t> TextDescription(const std::string& ascii) {
        std::vector<uint8_t> b;
        PutSig(b, "desc");
        Put32(b, 0);
        Put32(b, uint32_t(ascii.size() + 1));
        b.insert(b.end(), ascii.begin(), ascii.end());
        b.push_back(0);
        Put32(b, 0);
        Put32(b, 0);
        Put16(b, 0);
        b.push_back(0);
        b.insert(b.end(), 67, 0);
        return b;
    }
    // multiLocalizedUnicodeType: records of (language, country, text).
    static std::vector<uint8_t> Mluc(const std::vector<std::pair<std::string, std::u16string>>& records) {
        std::vector<uint8_t> b;
        PutSig(b, "mluc");
        Put32(b, 0);
        Put32(b, uint32_t(records.size()));
        Put32(b, 12);
        uint32_t offset = 16 + 12 * uint32_t(records.size());
        for (const auto& [lang, text] : records) {
            b.push_back(uint8_t(lang[0]));
            b.push_back(uint8_t(lang[1]));
            b.push_back('U');
            b.push_back('S');
            Put32(b, uint32_t(text.size() * 2));
            Put32(b, offset);
            offset += uint32_t(text.size() * 2);
        }
        for (const auto& r : records)
            for (char16_t c : r.second) Put16(b, c);
        return b;
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> body;
        std::vector<uint8_t> table;
        Put32(table, uint32_t(tags_.size()));
        const uint32_t dataStart = 128 + 4 + 12 * uint32_t(tags_.size());
        for (const auto& [sig, data] : tags_) {
            while (body.size() % 4) body.push_back(0);
            PutSig(table, sig.c_str());
            Put32(table, dataStart + uint32_t(body.size()));
            Put32(table, uint32_t(data.size()));
            body.insert(body.end(), data.begin(), data.end());
        }
        while (body.size() % 4) body.push_back(0);
        std::vector<uint8_t> out;
        Put32(out, uint32_t(128 + table.size() + body.size()));
        PutSig(out, "lcms");
        Put32(out, version_);
        PutSig(out, class_.c_str());
        PutSig(out, space_.c_str());
        PutSig(out, pcs_.c_str());
        for (int i = 0; i < 3; ++i) Put32(out, 0);
        PutSig(out, "acsp");
        Put32(out, 0);  // platform
        Put32(out, 0);  // flags
        Put32(out, 0);  // manufacturer
        Put32(out, 0);  // model
        Put32(out, 0);
        Put32(out, 0);  // attributes
        Put32(out, 0);  // rendering intent
        Put32(out, uint32_t(S15(0.9642)));
        Put32(out, uint32_t(S15(1.0)));
        Put32(out, uint32_t(S15(0.8249)));
        Put32(out, 0);  // creator
        out.resize(128, 0);
        out.insert(out.end(), table.begin(), table.end());
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

private:
    std::string class_, space_, pcs_;
    uint32_t version_;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> tags_;
};

// A matrix display profile (sRGB primaries, D50) with the tone curves named in trcs ("rgb" for all three,
// "rg" for red and green only) and a description tag.
inline std::vector<uint8_t> MakeDisplayProfile(const std::string& trcs, std::vector<uint8_t> description,
                                               uint32_t version = 0x04300000) {
    using W = IccProfileWriter;
    W w("mntr", "RGB ", "XYZ ", version);
    w.AddTag("desc", std::move(description));
    w.AddTag("wtpt", W::XYZ(0.9642, 1.0, 0.8249));
    w.AddTag("rXYZ", W::XYZ(0.4361, 0.2225, 0.0139));
    w.AddTag("gXYZ", W::XYZ(0.3851, 0.7169, 0.0971));
    w.AddTag("bXYZ", W::XYZ(0.1431, 0.0606, 0.7141));
    if (trcs.find('r') != std::string::npos) w.AddTag("rTRC", W::Gamma(2.2));
    if (trcs.find('g') != std::string::npos) w.AddTag("gTRC", W::Gamma(2.2));
    if (trcs.find('b') != std::string::npos) w.AddTag("bTRC", W::Gamma(2.2));
    return w.Bytes();
}

} // namespace testkit

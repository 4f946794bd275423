#include "framework/net/ZTNetworkHTTPRequest.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"

namespace Zantor {

namespace {

void AppendUTF8(ZTData& out, const ZTString& text) {
    ZTData bytes;
    StringToUTF8(bytes, text);
    out.Append(bytes);
}

void AppendASCII(ZTData& out, const char* text) { out.Append(text, int32_t(std::strlen(text))); }

void AppendDelimiter(ZTData& out) {
    AppendASCII(out, "\r\n--");
    AppendASCII(out, ZTNetworkHTTPRequest::kBoundary);
    AppendASCII(out, "\r\n");
}

// Any delimiter holds the whole boundary, and the fixed text around outside bytes ("\r\n" on both sides)
// cannot complete one: outside bytes without the boundary add no part.
bool HoldsBoundary(const char* bytes, size_t size) {
    return std::string_view(bytes, size).find(ZTNetworkHTTPRequest::kBoundary) != std::string_view::npos;
}

// False, writing nothing, for a value that carries the boundary.
bool AppendTextField(ZTData& out, const ZTString& name, const ZTString& value) {
    ZTData bytes;
    StringToUTF8(bytes, value);
    if (HoldsBoundary(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()))) return false;
    AppendDelimiter(out);
    ZTString escaped;
    EscapeMultipartName(escaped, name);
    AppendASCII(out, "Content-Disposition: form-data; name=\"");
    AppendUTF8(out, escaped);
    AppendASCII(out, "\"\r\n\r\n");
    out.Append(bytes);
    return true;
}

bool IsExistingFile(const ZTString& path) { return PathExists(path) && !IsFolder(path); }

// Copies from a piece at the offset; true when the piece is complete.
bool CopyFromPiece(const ZTData& piece, int64_t& offset, uint8_t* buffer, int64_t capacity, int64_t& filled) {
    const int64_t n = std::min<int64_t>(piece.GetSize() - offset, capacity - filled);
    if (n > 0) {
        std::memcpy(buffer + filled, piece.GetBytes() + offset, size_t(n));
        filled += n;
        offset += n;
    }
    return offset >= piece.GetSize();
}

} // namespace

void EscapeMultipartName(ZTString& out, const ZTString& name) {
    out.Clear();
    for (char16_t c : name.GetView()) {
        if (c == u'"') out.Append(u"%22", 3);
        else if (c == u'\r') out.Append(u"%0D", 3);
        else if (c == u'\n') out.Append(u"%0A", 3);
        else out.Append(&c, 1);
    }
}

ZTNetworkHTTPRequest::ZTNetworkHTTPRequest(const ZTString& url) : m_url(url) {}

ZTNetworkHTTPRequest::~ZTNetworkHTTPRequest() = default;

void ZTNetworkHTTPRequest::SetBodyText(const ZTString& text) {
    m_bodyText = text;
    m_bodyTextFlag = 1;
}

void ZTNetworkHTTPRequest::AddHeader(const ZTString& name, const ZTString& value) {
    m_headerNames.push_back(std::make_shared<ZTString>(name));
    m_headerValues.push_back(std::make_shared<ZTString>(value));
}

void ZTNetworkHTTPRequest::SetTextParts(const ZTStringList& names, const ZTStringList& values) {
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        m_textNames.push_back(std::make_shared<ZTString>(*names[i]));
        m_textValues.push_back(std::make_shared<ZTString>(*values[i]));
    }
    m_bodyTextFlag = 0;
}

void ZTNetworkHTTPRequest::SetFilePartMap(const ZTHTTPFilePartMap& map) {
    if (&map != &m_filePartMap) m_filePartMap = map;
    m_filePartMapFlag = 1;
}

void ZTNetworkHTTPRequest::SetFileParts(const ZTStringList& names, const ZTStringList& paths) {
    for (size_t i = 0; i < names.size() && i < paths.size(); ++i) {
        m_fileNames.push_back(std::make_shared<ZTString>(*names[i]));
        m_filePaths.push_back(std::make_shared<ZTString>(*paths[i]));
    }
    m_filePartMapFlag = 0;
}

void ZTNetworkHTTPRequest::Prepare() {
    if (m_method != kGet) {
        ZTString type("multipart/form-data; boundary=");
        type.Append(ZTString(kBoundary));
        AddHeader(ZTString("Content-Type"), type);
    }
    AddHeader(ZTString("Proxy-Connection"), ZTString("Keep-Alive"));
}

bool ZTNetworkHTTPRequest::BuildHeaderText(ZTString& out) const {
    try {
        for (size_t i = 0; i < m_headerNames.size(); ++i) {
            if (i > 0) out.Append(u"\r\n", 2);
            out.Append(*m_headerNames[i]);
            out.Append(u": ", 2);
            out.Append(*m_headerValues[i]);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool ZTNetworkHTTPRequest::BuildTextParts(ZTData& out) const {
    if (m_method != kPost) return false;
    if (m_bodyTextFlag) {
        if (IsEmpty(m_bodyText)) return true;
        ZTStringList pieces;
        ZTString::Split(pieces, m_bodyText, ZTString("&"));
        for (const auto& piece : pieces) {
            ZTStringList parts;
            ZTString::Split(parts, *piece, ZTString("="));
            if (parts.size() < 2) continue;
            ZTString value;
            ZTStringList rest(parts.begin() + 1, parts.end());
            ZTString::Join(value, rest, ZTString("="));
            if (!AppendTextField(out, *parts[0], value)) return false;
        }
    } else {
        for (size_t i = 0; i < m_textNames.size(); ++i)
            if (!AppendTextField(out, *m_textNames[i], *m_textValues[i])) return false;
    }
    return true;
}

bool ZTNetworkHTTPRequest::BuildFilePartHeaders(std::vector<std::shared_ptr<ZTData>>& headers,
                                                ZTStringList& paths) const {
    if (m_method != kPost) return false;
    auto add = [&](const ZTString& name, const ZTString& path) {
        ZTString fileName, escapedName, escapedFile;
        GetFileName(fileName, path);
        EscapeMultipartName(escapedName, name);
        EscapeMultipartName(escapedFile, fileName);
        auto header = std::make_shared<ZTData>();
        AppendDelimiter(*header);
        AppendASCII(*header, "Content-Disposition: form-data; name=\"");
        AppendUTF8(*header, escapedName);
        AppendASCII(*header, "\"; filename=\"");
        AppendUTF8(*header, escapedFile);
        AppendASCII(*header, "\"\r\nContent-Type: application/octet-stream\r\n\r\n");
        headers.push_back(header);
        paths.push_back(std::make_shared<ZTString>(path));
    };
    if (m_filePartMapFlag) {
        for (const auto& [name, path] : m_filePartMap) add(name, path);
    } else {
        for (size_t i = 0; i < m_fileNames.size(); ++i) add(*m_fileNames[i], *m_filePaths[i]);
    }
    return true;
}

bool ZTNetworkHTTPRequest::BuildClosingBoundary(ZTData& out) const {
    AppendASCII(out, "\r\n--");
    AppendASCII(out, kBoundary);
    AppendASCII(out, "--\r\n");
    return true;
}

bool ZTNetworkHTTPRequest::PrepareMultipartBody(int64_t& length) {
    if (m_method != kPost) return false;
    m_textSection = std::make_shared<ZTData>();
    m_partHeaders = std::make_shared<std::vector<std::shared_ptr<ZTData>>>();
    m_partPaths = std::make_shared<ZTStringList>();
    m_partSizes = std::make_shared<std::vector<int64_t>>();
    m_closing = std::make_shared<ZTData>();
    m_bodyCarriesBoundary = false;
    if (!BuildTextParts(*m_textSection)) {
        m_bodyCarriesBoundary = true;
        return false;
    }
    std::vector<std::shared_ptr<ZTData>> headers;
    ZTStringList paths;
    BuildFilePartHeaders(headers, paths);
    // A part whose file is missing now is left out, header and content.
    int64_t total = m_textSection->GetSize();
    for (size_t i = 0; i < headers.size(); ++i) {
        if (!IsExistingFile(*paths[i])) continue;
        m_partHeaders->push_back(headers[i]);
        m_partPaths->push_back(paths[i]);
        m_partSizes->push_back(int64_t(GetFileSizeOfPath(*paths[i])));
        total += headers[i]->GetSize() + m_partSizes->back();
    }
    BuildClosingBoundary(*m_closing);
    total += m_closing->GetSize();
    m_readerState = kReady;
    length = total;
    return true;
}

bool ZTNetworkHTTPRequest::CarriesBoundary(const uint8_t* bytes, int32_t size) {
    const size_t keep = std::strlen(kBoundary) - 1, n = size_t(size);
    const char* text = reinterpret_cast<const char*>(bytes);
    // Across the edge: the kept tail and the head of these bytes.
    m_scanTail.append(text, std::min(n, keep));
    bool found = HoldsBoundary(m_scanTail.data(), m_scanTail.size()) || HoldsBoundary(text, n);
    if (n >= keep) m_scanTail.assign(text + n - keep, keep);
    else if (m_scanTail.size() > keep) m_scanTail.erase(0, m_scanTail.size() - keep);
    return found;
}

bool ZTNetworkHTTPRequest::ReadBodyChunk(void* buffer, int64_t capacity, int64_t& filled) {
    filled = 0;
    if (m_method != kPost || m_readerState == kUnset) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    auto nextPart = [&](int64_t index) {
        m_partIndex = index;
        m_offset = 0;
        m_partHeaderPending = 1;
        m_fileCheckPending = 1;
        m_scanTail.clear();
    };
    if (m_readerState == kReady) {
        m_readerState = kText;
        nextPart(0);
    }
    if (m_readerState == kText) {
        if (!CopyFromPiece(*m_textSection, m_offset, out, capacity, filled)) return true;
        m_readerState = kFiles;
        nextPart(0);
    }
    while (m_readerState == kFiles && filled < capacity) {
        if (m_partIndex >= int64_t(m_partPaths->size())) {
            m_readerState = kClosing;
            m_offset = 0;
            break;
        }
        const ZTString& path = *(*m_partPaths)[size_t(m_partIndex)];
        const int64_t size = (*m_partSizes)[size_t(m_partIndex)];
        // Gone since it was measured: its part would be missing from a body of the announced length.
        if (m_fileCheckPending) {
            if (!IsExistingFile(path)) return false;
            m_fileCheckPending = 0;
        }
        if (m_partHeaderPending) {
            if (!CopyFromPiece(*(*m_partHeaders)[size_t(m_partIndex)], m_offset, out, capacity, filled)) return true;
            m_partHeaderPending = 0;
            m_offset = 0;
            if (filled >= capacity) return true;
        }
        if (m_offset < size) {
            // Opened anew for every chunk, so that no file stays open between calls. A file grown since it
            // was measured gives its announced length only; one that ends early fails the body.
            ZTFileHandle file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
            if (!file.Seek(m_offset, 0)) return false;
            const int64_t want = std::min<int64_t>({capacity - filled, size - m_offset, INT32_MAX});
            const int32_t got = file.Read(out + filled, int32_t(want));
            if (got <= 0) return false;
            if (CarriesBoundary(out + filled, got)) {
                m_bodyCarriesBoundary = true;
                return false;
            }
            filled += got;
            m_offset += got;
        }
        if (m_offset >= size) nextPart(m_partIndex + 1);
    }
    if (m_readerState == kClosing && filled < capacity) {
        if (CopyFromPiece(*m_closing, m_offset, out, capacity, filled)) m_readerState = kFinished;
    }
    return true;
}

} // namespace Zantor

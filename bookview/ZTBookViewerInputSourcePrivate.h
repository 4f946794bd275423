#pragma once
// How the bytes of a binding file and the parser's reports reach the binding reader: an input source whose
// stream reads the file through the framework's file stream, and an error handler that records every
// report. The handler never throws through the library: the reader raises ZTBookViewerDOMExceptionPrivate
// after the parse when anything was reported.
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

#include <memory>
#include <stdexcept>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTImportStream;

class ZTBookViewerDOMExceptionPrivate : public std::runtime_error {
public:
    ZTBookViewerDOMExceptionPrivate() : std::runtime_error("ZTDOMExceptionPrivate") {}
};

class ZTBookViewerBinFileInputStreamPrivate : public xercesc::BinInputStream {
public:
    // Opens an existing regular file for reading; a refusal throws ZTFileException.
    explicit ZTBookViewerBinFileInputStreamPrivate(const ZTString& path);
    ~ZTBookViewerBinFileInputStreamPrivate() override;

    XMLFilePos curPos() const override;
    // At most the bytes left; after a failing read, the bytes by which the position moved.
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
    const XMLCh* getContentType() const override { return nullptr; }

private:
    std::shared_ptr<ZTImportStream> m_stream;
};

class ZTBookViewerInputSourcePrivate : public xercesc::InputSource {
public:
    explicit ZTBookViewerInputSourcePrivate(const ZTString& path);
    ~ZTBookViewerInputSourcePrivate() override;

    // Null when the file cannot be opened (the parse then fails).
    xercesc::BinInputStream* makeStream() const override;

private:
    ZTString m_path;
};

class ZTBookViewerDomErrorHandler : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override { ++m_reports; }
    void error(const xercesc::SAXParseException&) override { ++m_reports; }
    void fatalError(const xercesc::SAXParseException&) override { ++m_reports; }
    void resetErrors() override { m_reports = 0; }

    // Raises the reader's exception when anything was reported, whatever its severity.
    void ThrowIfReported() const {
        if (m_reports > 0) throw ZTBookViewerDOMExceptionPrivate();
    }

private:
    int m_reports = 0;
};

} // namespace Zantor

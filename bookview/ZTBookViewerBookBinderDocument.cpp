/*
 * Reading happens during construction: the constructor makes an empty book, resets it and loads it
 * from the path, so a document returned by Create has already been through its load. The
 * destructor closes the same book.
 */
#include "bookview/ZTBookViewerBookBinderDocument.h"

#include "bookview/ZTBookViewerBook.h"

namespace Zantor {

std::shared_ptr<ZTBookViewerBookBinderDocument> ZTBookViewerBookBinderDocument::Create(const ZTString& path) {
    auto document = std::make_shared<ZTBookViewerBookBinderDocument>(path);
    ZTModel::CompleteCreation(document);
    return document;
}

ZTBookViewerBookBinderDocument::ZTBookViewerBookBinderDocument(const ZTString& path)
    : m_path(path), m_book(std::make_shared<ZTBookViewerBook>()) {
    m_book->Reset();
    LoadBook();
}

ZTBookViewerBookBinderDocument::~ZTBookViewerBookBinderDocument() { m_book->Close(); }

void ZTBookViewerBookBinderDocument::LoadBook() { m_book->Load(m_path); }

} // namespace Zantor

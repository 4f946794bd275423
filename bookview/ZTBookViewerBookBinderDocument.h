#pragma once
// The model of the book viewer: the binding file's path and the book read from it. Made in two phases:
// Create loads the book and completes the model's creation.
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTController.h"

namespace Zantor {

class ZTBookViewerBook;

class ZTBookViewerBookBinderDocument : public ZTModel {
public:
    // Exceptions other than a page image's pass to the caller.
    static std::shared_ptr<ZTBookViewerBookBinderDocument> Create(const ZTString& path);
    explicit ZTBookViewerBookBinderDocument(const ZTString& path);
    // Closes the book: loads that finish later drop their result.
    ~ZTBookViewerBookBinderDocument() override;

    const ZTString& GetPath() const noexcept { return m_path; }
    // Shared, so that the texture jobs of a 3D model keep it while they run.
    const std::shared_ptr<ZTBookViewerBook>& GetBook() const noexcept { return m_book; }

private:
    void LoadBook();

    ZTString m_path;
    std::shared_ptr<ZTBookViewerBook> m_book;
};

} // namespace Zantor

#pragma once
// The book viewer: a modal dialog around the controller's views for one book-binding file, with the
// viewer's command handling. ShowBookViewer is its one entry point.
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTBookViewerBookBinderDocument;
class ZTBookViewerBookController;
class ZTEvent;
class ZTView;
class ZTWindow;

// Only the first path is used; true when the dialog was closed with OK.
bool ShowBookViewer(const std::vector<ZTString>& paths, int32_t mode);

class ZTBookViewerDialogBox {
public:
    ZTBookViewerDialogBox() = default;
    // Stops the 3D view and lets go of the controller and its views, then the window, then the document,
    // so that nothing that refers to the book outlives it.
    virtual ~ZTBookViewerDialogBox();
    ZTBookViewerDialogBox(const ZTBookViewerDialogBox&) = delete;
    ZTBookViewerDialogBox& operator=(const ZTBookViewerDialogBox&) = delete;

    std::shared_ptr<ZTWindow> CreateDialogWindow(const std::shared_ptr<ZTView>& view);
    void OpenDocument(const ZTString& path);
    uint32_t HandleCommand(ZTEvent& event);

    void SetController(const std::shared_ptr<ZTBookViewerBookController>& controller) { m_controller = controller; }
    void SetWindow(const std::shared_ptr<ZTWindow>& window) { m_window = window; }
    const std::shared_ptr<ZTWindow>& GetWindow() const noexcept { return m_window; }
    const std::shared_ptr<ZTBookViewerBookController>& GetController() const noexcept { return m_controller; }
    const std::shared_ptr<ZTBookViewerBookBinderDocument>& GetDocument() const noexcept { return m_document; }

private:
    std::shared_ptr<ZTWindow> m_window;
    std::shared_ptr<ZTBookViewerBookController> m_controller;
    std::shared_ptr<ZTBookViewerBookBinderDocument> m_document;
    boost::signals2::scoped_connection m_commands;
};

} // namespace Zantor

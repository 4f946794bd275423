#pragma once
// The document window's container controller in the information area: it owns the window's controller,
// builds a fresh document set over each document catalog it is given, saves and restores the window's
// layout (splitters, list style, sort pairs, column widths) through the description events, and relays the
// window's document notifications upward under the hub's identifiers. UI thread only.
#include <cstdint>
#include <memory>

#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/ui/view/ZTController.h"

namespace Zantor {
class ZTDictionary;
class ZTDocumentSetAttribute;
class ZTDocumentSetModel;
class ZTEvent;
class ZTFolderTagCloudItem;
class ZTString;
struct SFolderTagTreeItem;
}

namespace Zantor::Rhodane {

class RDDocumentFeatureController;

class RDDocumentController : public ZTControllerT<ZTDocumentManageModel> {
public:
    RDDocumentController();
    ~RDDocumentController() override;
    static std::shared_ptr<RDDocumentController> Create();

    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override;
    void OnModelChanged() override;

    // The palette file keeps the window's opened and selected folders between runs: they are restored
    // from it now and written back when the document set closes. An unreadable file restores nothing and
    // is not written. Nothing before the first manage model.
    void SetPaletteFile(const ZTString& path);
    // The first folder the palette selects, with its title path; false when it selects none.
    bool GetFirstPaletteEntry(ZTString& title, std::shared_ptr<SFolderTagTreeItem>& entry);

    // Searches the window with the conditions and the folder, then asks its folder buttons again; nothing
    // before the window exists.
    void ApplySearch(const ZTDocumentSetAttribute& attribute, const std::shared_ptr<ZTFolderTagCloudItem>& folder,
                     int32_t reload);

    // 1 for the three description kinds, else 0.
    uint32_t OnDescriptionEvent(ZTEvent& event);
    // 1 for the ten relayed senders (raised or not), else 0.
    uint32_t OnFeatureNotification(ZTEvent& event);

    const std::shared_ptr<RDDocumentFeatureController>& GetFeatureController() const noexcept { return m_feature; }
    const std::shared_ptr<ZTDocumentSetModel>& GetSetModel() const noexcept { return m_set; }

private:
    void RebuildDocumentSetModel();
    void ResetLayout();
    void RestoreLayout(const ZTDictionary& saved);
    void SaveLayout(ZTDictionary& out);

    std::shared_ptr<RDDocumentFeatureController> m_feature;
    std::shared_ptr<ZTDocumentSetModel> m_set;
};

// The document window's controller that a document controller holds; empty for none or another class.
std::shared_ptr<RDDocumentFeatureController> GetDocumentFeatureController(
    const std::shared_ptr<ZTController>& documentController);

} // namespace Zantor::Rhodane

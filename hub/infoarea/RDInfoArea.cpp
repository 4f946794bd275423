#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTResource.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/infoarea/RDInfoAreaModel.h"
#include "hub/infoarea/RDInfoAreaView.h"
#include "hub/documents/RDDocumentManagerModel.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {
constexpr uint32_t kModalViewTitle = 0x170003;
// The view a modal view window shows, held while it runs.
std::shared_ptr<ZTView> g_modalView;
} // namespace

RDInfoAreaModel::~RDInfoAreaModel() = default;

void RDInfoAreaModel::OpenManageModels() {
    OpenMaterialManageModel();
    OpenDocumentManageModel();
}

void RDInfoAreaModel::OpenMaterialManageModel() {
    ZTString common, material, catalog, folderTags;
    try {
        GetMaterialCatalogPaths(common, material, catalog, folderTags);
        m_material = ZTMaterialManageModel::Create(catalog, folderTags, common, material);
    } catch (...) {
        m_material.reset();
    }
    if (m_material) RDMaterialManagerModel::Provide(m_material);
}

void RDInfoAreaModel::OpenDocumentManageModel() {
    ZTString root, catalog, folderTags;
    try {
        GetDocumentCatalogPaths(root, catalog, folderTags);
        m_document = ZTDocumentManageModel::Create(catalog, folderTags, root);
    } catch (...) {
        m_document.reset();
    }
    if (m_document) RDDocumentManagerModel::Provide(m_document);
}

std::shared_ptr<RDInfoAreaModel> CreateInfoAreaModel() {
    auto model = std::make_shared<RDInfoAreaModel>();
    ZTModel::CompleteCreation(model);
    return model;
}

std::shared_ptr<RDInfoAreaView> RDInfoAreaView::Create() {
    auto view = std::shared_ptr<RDInfoAreaView>(new RDInfoAreaView());
    ZTView::CompleteCreation(view);
    return view;
}

std::shared_ptr<RDInfoAreaView> CreateInfoAreaView() { return RDInfoAreaView::Create(); }

std::shared_ptr<ZTWindow> CreateModalViewWindow(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTWindow> window;
    try {
        window = ZTWindow::Create(SWindowDescription{5, 22, 3, 6});
    } catch (...) {
        return nullptr;
    }
    if (!window) return nullptr;
    ZTString title;
    try {
        GetResourceString(title, kModalViewTitle, GetHubModule());
    } catch (...) {
        title.Clear();
    }
    window->SetTitle(title);
    window->FitToView(view);
    window->CenterOnMonitor();
    return window;
}

void RunModalViewWindow(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    g_modalView = view;
    auto window = CreateModalViewWindow(view);
    if (window) {
        BeginWait wait;
        window->Show(true);
        window->RunModal();
        g_modalView.reset();
        window->Close();
    }
    g_modalView.reset();
}

} // namespace Zantor::Rhodane

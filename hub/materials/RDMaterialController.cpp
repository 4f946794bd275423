#include "hub/materials/RDMaterialController.h"

#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/ui/view/ZTView.h"
#include "hub/materials/RDMaterialCollectionListController.h"

namespace Zantor::Rhodane {

const char* const RDMaterialController::kRootSplitterKey = "materialrootsplitterpos";
const char* const RDMaterialController::kFolderSplitterKey = "materialfoldersplitterpos";
const char* const RDMaterialController::kListSplitterKey = "materiallistsplitterpos";
const char* const RDMaterialController::kListStyleKey = "materialliststyle";

std::shared_ptr<RDMaterialController> RDMaterialController::Create() {
    auto controller = std::make_shared<RDMaterialController>();
    ZTController::CompleteCreation(controller);
    return controller;
}

RDMaterialController::~RDMaterialController() {
    m_connections.DisconnectAll();
    if (m_setModel) m_setModel->Close();
    m_setModel.reset();
    m_collectionHandler = nullptr;
    m_feature.reset();
}

std::function<uint32_t(ZTEvent&)> RDMaterialController::Bound(uint32_t (RDMaterialController::*member)(ZTEvent&)) {
    std::weak_ptr<ZTController> weak = GetSelf();
    return [weak, member](ZTEvent& event) -> uint32_t {
        auto self = std::static_pointer_cast<RDMaterialController>(weak.lock());
        return self ? ((*self).*member)(event) : 0;
    };
}

std::shared_ptr<ZTView> RDMaterialController::CreateView() { return ZTView::Create(); }

void RDMaterialController::Attach(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    m_viewMade = true;
    m_feature = RDMaterialFeatureController::Create();
    m_feature->SetCollectionHandler(m_collectionHandler);
    if (const auto featureView = m_feature->GetView()) {
        featureView->SetFrame(view->GetBounds());
        featureView->SetResizeFlags(15);
        view->AddSubview(featureView);
        m_connections.Add(featureView->GetEventSender().ConnectKind(Bound(&RDMaterialController::OnFeatureNotify),
                                                                    ControlNotificationEvent));
    }
    for (const ZTIdentifier* kind : {&DescriptionResetEvent, &DescriptionApplyEvent, &DescriptionCollectEvent})
        m_connections.Add(view->GetEventSender().ConnectKind(Bound(&RDMaterialController::OnStateEvent), kind->Get()));
}

void RDMaterialController::OnModelChanged() {
    if (m_viewMade && GetTypedModel()) RebuildSetModel();
    ZTControllerT::OnModelChanged();
}

void RDMaterialController::RebuildSetModel() {
    if (m_setModel) m_setModel->Close();
    const auto model = GetTypedModel();
    m_setModel = ZTMaterialSetModel::Create(model ? model->GetManager() : nullptr, ZTMaterialSetAttribute());
    if (!m_feature) return;
    m_feature->SetModel(m_setModel);
    if (const auto& list = m_feature->GetCollectionListController()) {
        list->SetModel(model);
        try {
            list->Reload();
        } catch (...) {
            // Without the job thread the list stays empty until its next reload.
        }
    }
}

void RDMaterialController::SetPaletteFile(const ZTString& path) {
    if (const auto model = GetTypedModel()) model->SetPaletteFile(path);
}

int32_t RDMaterialController::GetFolderTagStorePath(ZTString& out) const {
    const auto model = GetTypedModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return 0;
    ZTString path;
    manager->GetFolderTagPath(path);
    if (path.GetLength() == 0) return 0;
    out = path;
    return 1;
}

void RDMaterialController::ShowSource(const ZTMaterialSetAttribute& attribute,
                                      const std::shared_ptr<SFolderTagTreeItem>& folder, int32_t reset) {
    if (!m_feature) return;
    m_feature->SetConditions(attribute, folder, reset);
    m_feature->UpdateFolderButtons();
}

uint32_t RDMaterialController::OnFeatureNotify(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent) return 0;
    const uint32_t sender = uint32_t(GetSenderId(event));
    const auto view = GetView();
    for (const ZTIdentifier* id :
         {&NotifyMaterialListA, &NotifyMaterialListB, &NotifyMaterialListD, &NotifyMaterialListE, &NotifyMaterialListF}) {
        if (sender != id->Get()) continue;
        std::shared_ptr<ZTMaterialModel> material;
        if (event.GetParameters().GetValue(ParamMaterialWindowModel.Get(), material) && material && view) {
            ZTEvent relayed;
            relayed.GetParameters().SetValue(ParamMaterialWindowModel.Get(), material);
            view->NotifyWith(sender, relayed);
        }
        return 1;
    }
    if (sender == NotifyMaterialListC.Get()) {
        ZTEvent plain;
        if (view) view->NotifyWith(sender, plain);
        return 1;
    }
    return 0;
}

uint32_t RDMaterialController::OnStateEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (!ZTDescriptionEventParameter::IsDescriptionEventKind(kind) || !GetView() || !m_feature) return 0;
    RDMaterialFeatureController& feature = *m_feature;
    if (kind == DescriptionResetEvent) {
        feature.ResetSplitterPositions();
        feature.SetListStyle(RDMaterialFeatureController::kDefaultListStyle);
        feature.ApplyListStyle(1);
    } else if (kind == DescriptionApplyEvent) {
        ZTDictionary saved;
        ZTDescriptionEventParameter(event).GetDictionary(saved);
        int64_t value = 0;
        if (saved.GetInt64(value, ZTString(kRootSplitterKey))) feature.SetRootSplitterPosition(int32_t(value));
        if (saved.GetInt64(value, ZTString(kFolderSplitterKey))) feature.SetFolderSplitterPosition(int32_t(value));
        if (saved.GetInt64(value, ZTString(kListSplitterKey))) feature.SetListSplitterPosition(int32_t(value));
        if (saved.GetInt64(value, ZTString(kListStyleKey))) feature.SetListStyle(int32_t(value));
        feature.ApplyListStyle(1);
    } else {
        ZTDictionary layout;
        layout.SetInt64(ZTString(kRootSplitterKey), feature.GetRootSplitterPosition());
        layout.SetInt64(ZTString(kFolderSplitterKey), feature.GetFolderSplitterPosition());
        layout.SetInt64(ZTString(kListSplitterKey), feature.GetListSplitterPosition());
        layout.SetInt64(ZTString(kListStyleKey), feature.GetListStyle());
        ZTDescriptionEventParameter parameter(event);
        parameter.SetDictionary(layout);
        parameter.WriteTo(event);
    }
    return 1;
}

std::shared_ptr<RDMaterialFeatureController> GetMaterialFeatureController(
    const std::shared_ptr<ZTController>& materialController) {
    auto holder = std::dynamic_pointer_cast<RDMaterialController>(materialController);
    return holder ? holder->GetFeatureController() : nullptr;
}

} // namespace Zantor::Rhodane

#include "hub/materials/RDHubPushButton.h"

#include "framework/graphics/ZTPiece.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDHubPictures.h"

namespace Zantor::Rhodane {

std::shared_ptr<ZTPushButton> MakeHubPushButton(const std::shared_ptr<ZTView>& parent, const SRect& frame,
                                                uint32_t command, uint32_t textId, uint32_t pictureId) {
    auto button = ZTPushButton::Create();
    button->SetButtonStyle(1);
    button->SetCommand(command);
    button->SetFrame(frame);
    button->SetResizeFlags(3);
    button->SetEnabled(true);
    button->SetVisible(true);
    const ZTString title = GetHubModuleText(textId);
    button->SetTitle(title);
    button->SetToolTipText(title);
    ZTPiece piece;
    GetHubPicture(piece, pictureId);
    button->SetPicture(piece);
    parent->AddSubview(button);
    return button;
}

} // namespace Zantor::Rhodane

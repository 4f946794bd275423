#include "hub/services/RDHubPictures.h"

#include "framework/graphics/ZTPiece.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {
constexpr uint32_t kFirstDigitPicture = 0x6000A;
}

void GetDigitPicture(ZTPiece& piece, int32_t digit) {
    if (digit < 0 || digit > 9) return;
    GetHubPicture(piece, kFirstDigitPicture + uint32_t(digit));
}

void GetHubPicture(ZTPiece& piece, uint32_t id) {
    try {
        GetResourcePiece(piece, id, GetHubModule());
    } catch (...) {
        piece.Clear();
    }
}

} // namespace Zantor::Rhodane

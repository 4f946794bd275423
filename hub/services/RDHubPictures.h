#pragma once
// Pictures of the hub's package that several areas draw.
#include <cstdint>

namespace Zantor {
class ZTPiece;
}

namespace Zantor::Rhodane {

// The badge digit picture of a decimal digit (0 to 9); the piece stays as it was for any other value.
void GetDigitPicture(ZTPiece& piece, int32_t digit);
// A hub picture by id; an empty piece when the package lacks it.
void GetHubPicture(ZTPiece& piece, uint32_t id);

} // namespace Zantor::Rhodane

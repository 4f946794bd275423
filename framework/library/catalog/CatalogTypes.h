#pragma once
// Families of the "type" texts that groups and items carry, compared exactly.
#include "framework/foundation/ZTString.h"

namespace Zantor {

bool IsCharacterType(const ZTString& type);
bool IsRoomType(const ZTString& type);
bool IsSmallObjectType(const ZTString& type);
bool Is3DObjectType(const ZTString& type);
bool Is3DOrFaceType(const ZTString& type);
bool IsV4ModelType(const ZTString& type);
bool IsModelPartType(const ZTString& type);
bool IsCountedModelType(const ZTString& type);
// The counted model kinds without the "_v4" generation.
bool IsEarlyModelType(const ZTString& type);
bool IsModelPathStopType(const ZTString& type);
bool IsConvertibleModelType(const ZTString& type, const ZTString& toolVersion);

} // namespace Zantor

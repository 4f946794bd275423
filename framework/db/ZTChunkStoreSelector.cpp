#include "framework/db/ZTChunkStoreSelector.h"

namespace Zantor {

namespace {
thread_local int32_t t_selector = 0;
}

int32_t SetChunkStoreSelector(int32_t value) { return t_selector = value; }
int32_t GetChunkStoreSelector() { return t_selector; }

} // namespace Zantor

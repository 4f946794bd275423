#pragma once
// Which of the external chunk store's two stores takes the chunks written next: 0 the first, any other
// value the second (the cache store of mipmap levels). Kept per thread, so that two threads saving
// documents at once cannot send each other's base levels to the cache store.
#include <cstdint>

namespace Zantor {

int32_t SetChunkStoreSelector(int32_t value);
int32_t GetChunkStoreSelector();

// The same value under the database layer's name for it.
inline int32_t SetSecondaryChunkStoreFlag(int32_t value) { return SetChunkStoreSelector(value); }
inline int32_t GetSecondaryChunkStoreFlag() { return GetChunkStoreSelector(); }

// Saves the selector when made; Restore, called on every way out of the scope, puts it back.
class ZTChunkStoreSelectorSaver {
public:
    ZTChunkStoreSelectorSaver() : m_saved(GetChunkStoreSelector()) {}
    ~ZTChunkStoreSelectorSaver() { Restore(); }
    ZTChunkStoreSelectorSaver(const ZTChunkStoreSelectorSaver&) = delete;
    ZTChunkStoreSelectorSaver& operator=(const ZTChunkStoreSelectorSaver&) = delete;
    void Restore() { SetChunkStoreSelector(m_saved); }

private:
    int32_t m_saved;
};

} // namespace Zantor

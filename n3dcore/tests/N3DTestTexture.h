#pragma once
// A texture and a factory of the tests' own: they count what happens to them.
#include <vector>

#include "n3dcore/mesh/N3DTexture.h"

namespace n3dtest {

struct TextureLog {
    int made = 0;
    int deleted = 0;
};

class TestTexture : public N3DCore::N3DTexture {
public:
    explicit TestTexture(TextureLog* log) : log(log) { ++log->made; }
    ~TestTexture() override { ++log->deleted; }
    bool Load() override {
        state = path.IsEmpty() ? 2 : 1;
        return state == 1;
    }
    TextureLog* log;
};

class TestFactory : public N3DCore::CTextureFactory {
public:
    N3DCore::N3DTexture* CreateTexture() override {
        auto* t = new TestTexture(&log);
        made.push_back(t);
        return t;
    }
    TextureLog log;
    std::vector<N3DCore::N3DTexture*> made;
};

// A cache that keeps every texture handed back to it.
class TestCache : public N3DCore::N3DTextureOwner {
public:
    ~TestCache() override {
        for (N3DCore::N3DTexture* t : kept) t->Release();
    }
    void TakeTexture(N3DCore::N3DTexture* texture) override {
        texture->AddRef();
        kept.push_back(texture);
    }
    std::vector<N3DCore::N3DTexture*> kept;
};

} // namespace n3dtest

#pragma once
// The six GLSL programs with which the scene drawer may draw a material's faces: their texts are module
// strings of the 3D core's resource package, loaded on first need. A slot that failed is not tried again
// until DeleteAll.
#include <cstdint>
#include <string>

#include "framework/gl/ZTOpenGLShader.h"

namespace N3DCore {

class N3DShader {
public:
    using ProgramHook = void (*)(Zantor::ZTOpenGLShader* program);
    static constexpr int32_t kSlotCount = 6;

    N3DShader() = default;
    N3DShader(const N3DShader&) = delete;
    N3DShader& operator=(const N3DShader&) = delete;
    virtual ~N3DShader();

    // 0 not loaded, 1 loaded, 2 failed; 2 for a slot outside 0..5.
    int32_t GetProgramState(int32_t slot) const;
    bool LoadProgram(int32_t slot);
    // Releases any current slot, makes this one current and sets its uniforms.
    bool Begin(int32_t slot);
    void End();
    void DeleteAll();
    // The slot program's log in the system's 8-bit form; null for a slot outside 0..5.
    std::string* GetProgramLog(int32_t slot);

    ProgramHook onUse = nullptr;
    ProgramHook onUnuse = nullptr;
    Zantor::ZTOpenGLShader programs[kSlotCount];
    int32_t states[kSlotCount] = {0, 0, 0, 0, 0, 0};
    bool isDiffuseTexture = true;
    bool isSphereTexture = true;
    bool isToonTexture = true;
    int32_t diffuseUnit = 0;
    int32_t sphereUnit = 0;
    int32_t toonUnit = 0;
    int32_t currentSlot = -1;
    int32_t shading = 0;
    bool sphereAdd = true;
    bool useMaterial = true;
    float matRotate[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::string logText;
};

} // namespace N3DCore

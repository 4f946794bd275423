/*
 * Builds, selects and frees a fixed array of GLSL programs, one per slot. Loading and use are
 * separate steps: LoadProgram compiles a slot's texts and records the outcome in states, while
 * Begin neither loads a program nor looks at that record. currentSlot links Begin to End, so at
 * most one slot is current at a time. DeleteAll, which the destructor also runs, puts all slots
 * back to not loaded.
 */
#include "n3dcore/draw/N3DShader.h"

#include "framework/foundation/ZTResource.h"
#include "n3dcore/draw/N3DGLState.h"
#include "n3dcore/draw/N3DResources.h"
#include "n3dcore/N3DPlatform.h"

namespace N3DCore {

namespace {

// Vertex and fragment text ids of slots 0 to 4; slot 5 has none.
constexpr uint32_t kSourceGroups[5] = {0x40000, 0x60000, 0x50000, 0x30000, 0x20000};

std::string ResourceText(uint32_t id) {
    try {
        Zantor::ZTString text;
        Zantor::GetResourceString(text, id, GetResourceBundle());
        std::string bytes;
        StdStringFromString(bytes, text);
        return bytes;
    } catch (...) {
        // An exception ends here as an empty text, which LoadProgram passes on to the compile call
        // as a null pointer.
        return std::string();
    }
}

} // namespace

N3DShader::~N3DShader() { DeleteAll(); }

int32_t N3DShader::GetProgramState(int32_t slot) const {
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is not
    // below 6.
    return uint32_t(slot) < uint32_t(kSlotCount) ? states[slot] : 2;
}

bool N3DShader::LoadProgram(int32_t slot) {
    if (uint32_t(slot) >= uint32_t(kSlotCount) || states[slot] == 2) return false;
    Zantor::ZTOpenGLShader& program = programs[slot];
    if (program.GetProgram()) return true;
    // Marked as failed before the first step that can fail, so each early return below leaves the
    // slot refused; only a successful link sets it to 1.
    states[slot] = 2;
    if (!program.CreateProgram()) return false;
    if (slot == 5) return false;
    // For slot 0 the ids are 0x40001 for the vertex text and 0x40002 for the fragment text.
    const std::string vertex = ResourceText(kSourceGroups[slot] | 1);
    const std::string fragment = ResourceText(kSourceGroups[slot] | 2);
    if (program.CompileFragmentShader(fragment.empty() ? nullptr : fragment.c_str(), 0) &&
        program.CompileVertexShader(vertex.empty() ? nullptr : vertex.c_str(), 0) && program.Link()) {
        states[slot] = 1;
        return true;
    }
    program.Delete();
    return false;
}

bool N3DShader::Begin(int32_t slot) {
    if (uint32_t(slot) >= uint32_t(kSlotCount)) return false;
    // Must come before Use, so that onUnuse still sees the old program in use. If Use then fails,
    // no slot is current.
    End();
    Zantor::ZTOpenGLShader& program = programs[slot];
    if (!program.Use()) return false;
    currentSlot = slot;
    if (onUse) onUse(&program);
    program.SetUniformInt("diffusemap", diffuseUnit);
    program.SetUniformInt("spheremap", sphereUnit);
    program.SetUniformInt("toonmap", toonUnit);
    program.SetUniformInt("isdiffusetex", isDiffuseTexture ? 1 : 0);
    program.SetUniformInt("isspheretex", isSphereTexture ? 1 : 0);
    program.SetUniformInt("istoontex", isToonTexture ? 1 : 0);
    program.SetUniformInt("shading", shading);
    program.SetUniformInt("spadd", sphereAdd ? 1 : 0);
    program.SetUniformInt("isusematerial", useMaterial ? 1 : 0);
    program.SetUniformMatrix3("matRotate", 1, 0, matRotate);
    float weights[4];
    const bool lighting = gl::glIsEnabled(GL_LIGHTING);
    // Reads the fixed-function light switches as they are now; later changes reach the shader only
    // at the next Begin. With lighting on and lights 0 and 2 enabled the weights are 1, 0, 1, 0.
    for (int i = 0; i < 4; ++i) weights[i] = lighting && gl::glIsEnabled(GLenum(GL_LIGHT0 + i)) ? 1.0f : 0.0f;
    program.SetUniformFloatArray("liint", 4, weights);
    return true;
}

void N3DShader::End() {
    if (currentSlot < 0) return;
    Zantor::ZTOpenGLShader& program = programs[currentSlot];
    if (onUnuse) onUnuse(&program);
    program.Unuse();
    currentSlot = -1;
}

void N3DShader::DeleteAll() {
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        programs[slot].Delete();
        states[slot] = 0;
        // The current slot is dropped without End, so onUnuse is not called on this path.
        if (currentSlot == slot) currentSlot = -1;
    }
    currentSlot = -1;
}

std::string* N3DShader::GetProgramLog(int32_t slot) {
    if (uint32_t(slot) >= uint32_t(kSlotCount)) return nullptr;
    logText.clear();
    StdStringFromString(logText, programs[slot].GetLog());
    // The text lives in a member shared by all slots: the next call overwrites it, so a caller
    // that needs it longer must copy it.
    return &logText;
}

} // namespace N3DCore

#pragma once
// Small scopes over OpenGL state for the 3D core's drawing: each restores what it saved when it ends.
// OpenGL entry points the framework's call layer lacks (glEnd, glPopAttrib, glGetError) are called
// directly, as the framework's own drawing does.
#include "framework/gl/ZTGLCall.h"

namespace N3DCore {

namespace gl = Zantor::ZTGLCall;

// The current colour.
class N3DColorKeeper {
public:
    N3DColorKeeper() { gl::glGetFloatv(GL_CURRENT_COLOR, m_color); }
    ~N3DColorKeeper() { gl::glColor4fv(m_color); }
    N3DColorKeeper(const N3DColorKeeper&) = delete;
    N3DColorKeeper& operator=(const N3DColorKeeper&) = delete;
    const float* Get() const { return m_color; }

private:
    float m_color[4] = {1, 1, 1, 1};
};

class N3DLineWidthKeeper {
public:
    N3DLineWidthKeeper() { gl::glGetFloatv(GL_LINE_WIDTH, &m_width); }
    ~N3DLineWidthKeeper() { gl::glLineWidth(m_width); }
    N3DLineWidthKeeper(const N3DLineWidthKeeper&) = delete;
    N3DLineWidthKeeper& operator=(const N3DLineWidthKeeper&) = delete;

private:
    float m_width = 1.0f;
};

class N3DAttribScope {
public:
    explicit N3DAttribScope(GLbitfield bits) { gl::glPushAttrib(bits); }
    ~N3DAttribScope() { ::glPopAttrib(); }
    N3DAttribScope(const N3DAttribScope&) = delete;
    N3DAttribScope& operator=(const N3DAttribScope&) = delete;
};

// The model-view matrix pushed, and the matrix mode kept, for the scope's life.
class N3DModelViewScope {
public:
    N3DModelViewScope() {
        gl::glGetIntegerv(GL_MATRIX_MODE, &m_mode);
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glPushMatrix();
    }
    ~N3DModelViewScope() {
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glPopMatrix();
        gl::glMatrixMode(GLenum(m_mode));
    }
    N3DModelViewScope(const N3DModelViewScope&) = delete;
    N3DModelViewScope& operator=(const N3DModelViewScope&) = delete;

private:
    GLint m_mode = GL_MODELVIEW;
};

} // namespace N3DCore

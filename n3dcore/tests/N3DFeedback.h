#pragma once
// What a draw sends to OpenGL, read back through the feedback mode (Mesa's own transform), and the
// stack depths and matrix mode a draw must leave as it found them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/gl/ZTGLCall.h"

namespace n3dfeedback {

struct FeedbackVertex {
    float x = 0, y = 0, z = 0;
    std::array<float, 4> color{};
    std::array<float, 4> tex{};
};

// kind: 'p' polygon, 'l' line, 'd' point.
struct FeedbackPrimitive {
    char kind = 0;
    std::vector<FeedbackVertex> vertices;
};

// Records the primitives OpenGL rasterises between Start and Stop, with window coordinates, colours and
// texture coordinates (GL_4D_COLOR_TEXTURE, without w).
class Feedback {
public:
    explicit Feedback(int capacity = 1 << 20) : buffer_(size_t(capacity)) {}
    void Start() {
        ::glFeedbackBuffer(GLsizei(buffer_.size()), GL_4D_COLOR_TEXTURE, buffer_.data());
        ::glRenderMode(GL_FEEDBACK);
    }
    std::vector<FeedbackPrimitive> Stop() {
        const GLint n = ::glRenderMode(GL_RENDER);
        std::vector<FeedbackPrimitive> out;
        if (n < 0) {
            ADD_FAILURE() << "the feedback buffer overflowed";
            return out;
        }
        auto vertex = [&](GLint& i) {
            FeedbackVertex v;
            v.x = buffer_[size_t(i)], v.y = buffer_[size_t(i) + 1], v.z = buffer_[size_t(i) + 2];
            for (int k = 0; k < 4; ++k) v.color[size_t(k)] = buffer_[size_t(i) + 4 + size_t(k)];
            for (int k = 0; k < 4; ++k) v.tex[size_t(k)] = buffer_[size_t(i) + 8 + size_t(k)];
            i += 12;
            return v;
        };
        for (GLint i = 0; i < n;) {
            const GLint token = GLint(buffer_[size_t(i++)]);
            FeedbackPrimitive p;
            if (token == GL_POLYGON_TOKEN) {
                p.kind = 'p';
                const GLint count = GLint(buffer_[size_t(i++)]);
                for (GLint k = 0; k < count; ++k) p.vertices.push_back(vertex(i));
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                p.kind = 'l';
                p.vertices.push_back(vertex(i));
                p.vertices.push_back(vertex(i));
            } else if (token == GL_POINT_TOKEN) {
                p.kind = 'd';
                p.vertices.push_back(vertex(i));
            } else if (token == GL_PASS_THROUGH_TOKEN) {
                ++i;
                continue;
            } else {
                ADD_FAILURE() << "unexpected feedback token " << token;
                break;
            }
            out.push_back(std::move(p));
        }
        return out;
    }

private:
    std::vector<GLfloat> buffer_;
};

inline int Count(const std::vector<FeedbackPrimitive>& list, char kind) {
    int n = 0;
    for (const auto& p : list) n += p.kind == kind;
    return n;
}

// Stack depths and the matrix mode.
struct GLStacks {
    GLint modelview = 0, projection = 0, texture = 0, attrib = 0, clientAttrib = 0, mode = 0;
    static GLStacks Now() {
        GLStacks s;
        ::glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelview);
        ::glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projection);
        ::glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &s.texture);
        ::glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attrib);
        ::glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &s.clientAttrib);
        ::glGetIntegerv(GL_MATRIX_MODE, &s.mode);
        return s;
    }
    std::string Text() const {
        return "modelview " + std::to_string(modelview) + " projection " + std::to_string(projection) + " texture " +
               std::to_string(texture) + " attrib " + std::to_string(attrib) + " client " +
               std::to_string(clientAttrib) + " mode " + std::to_string(mode);
    }
    bool operator==(const GLStacks& o) const {
        return modelview == o.modelview && projection == o.projection && texture == o.texture &&
               attrib == o.attrib && clientAttrib == o.clientAttrib && mode == o.mode;
    }
};

// Fails when the scope's end finds other stack depths or another matrix mode than its start.
class BalancedStacks {
public:
    explicit BalancedStacks(std::string what) : what_(std::move(what)), before_(GLStacks::Now()) {}
    ~BalancedStacks() {
        const GLStacks after = GLStacks::Now();
        EXPECT_TRUE(before_ == after) << what_ << ": before " << before_.Text() << ", after " << after.Text();
        EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR)) << what_;
    }

private:
    std::string what_;
    GLStacks before_;
};

// A window-pixel view: model-view identity and a projection that maps x and y onto window pixels of a
// width x height viewport, z in [-1000, 1000] onto depth.
inline void PixelView(int width, int height) {
    ::glViewport(0, 0, width, height);
    ::glMatrixMode(GL_PROJECTION);
    ::glLoadIdentity();
    ::glOrtho(0, width, 0, height, -1000, 1000);
    ::glMatrixMode(GL_MODELVIEW);
    ::glLoadIdentity();
}

} // namespace n3dfeedback

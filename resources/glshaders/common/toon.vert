// Key 2: the toon programs light per fragment; the vertex program passes the eye-space attributes on.
void main() {
    ZTGLTransform();
    ZTGLfrontColor = gl_Color;
    ZTGLbackColor = gl_Color;
}

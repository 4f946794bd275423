// Key 1: the interpolated colour of the facing side, textured.
void main() {
    gl_FragColor = ZTGLFinish(gl_FrontFacing ? ZTGLfrontColor : ZTGLbackColor);
}

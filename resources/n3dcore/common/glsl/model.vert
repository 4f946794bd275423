#version 110
// Eye-space position and normal, the texture coordinate through texture matrix 0 and the sphere-map
// coordinate of the normal turned by matRotate.
uniform mat3 matRotate;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec2 sphereCoord;

void main() {
    vec4 p = gl_ModelViewMatrix * gl_Vertex;
    eyePosition = p.xyz / p.w;
    eyeNormal = normalize(gl_NormalMatrix * gl_Normal);
    vec3 n = normalize(matRotate * eyeNormal);
    sphereCoord = n.xy * 0.5 + 0.5;
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_Position = ftransform();
}

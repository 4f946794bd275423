// What every vertex program of the renderer declares. The renderer's header in front defines
// _USE_TEXTURE_, _USE_LIGHT_, _USE_POINTLIGHTNUM_ and _USE_DIRLIGHTNUM_.
struct ZTGLLightSourceParameters {
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    vec4 position;
    vec3 spotDirection;
    float spotExponent;
    float spotCutoff;
    float spotCosCutoff;
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
};
struct ZTGLLightModelParameters {
    vec4 ambient;
};
#if _USE_LIGHT_
#if _USE_DIRLIGHTNUM_ > 0
uniform ZTGLLightSourceParameters ZTGLgl_LightSourceDir[_USE_DIRLIGHTNUM_];
#endif
#if _USE_POINTLIGHTNUM_ > 0
uniform ZTGLLightSourceParameters ZTGLgl_LightSourcePoint[_USE_POINTLIGHTNUM_];
#endif
uniform ZTGLLightModelParameters ZTGLgl_LightModel;
#endif
uniform mat3 ZTGLmatRotate;

varying vec4 ZTGLfrontColor;
varying vec4 ZTGLbackColor;
varying vec3 ZTGLnormal;
varying vec3 ZTGLeyePosition;
varying vec2 ZTGLsphereCoord;

// The fixed pipeline's sphere-map coordinates of an eye-space position and normal.
vec2 ZTGLSphereMap(vec3 eye, vec3 n) {
    vec3 r = reflect(normalize(eye), n);
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    return m > 0.0 ? r.xy / m + 0.5 : vec2(0.5);
}

// Position, clip vertex, texture coordinates and eye-space attributes as every program needs them.
vec4 ZTGLTransform() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = ftransform();
    gl_ClipVertex = eye;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    ZTGLnormal = normalize(ZTGLmatRotate * (gl_NormalMatrix * gl_Normal));
    ZTGLeyePosition = eye.xyz;
    ZTGLsphereCoord = ZTGLSphereMap(eye.xyz, ZTGLnormal);
    return eye;
}

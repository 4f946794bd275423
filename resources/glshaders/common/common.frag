// What every fragment program of the renderer declares, and the texturing and alpha test they share.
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
uniform sampler2D ZTGLdiffusemap;
uniform sampler2D ZTGLspheremap;
uniform sampler2D ZTGLtoonmap;
uniform int ZTGLisdiffusetex;
uniform int ZTGLisspheretex;
uniform int ZTGListoontex;
uniform int ZTGLspadd;
uniform int ZTGLisusematerial;
uniform int ZTGLshading;
uniform float ZTGLtoonfaultlist[2];
uniform float ZTGLu_AlphaRef;

varying vec4 ZTGLfrontColor;
varying vec4 ZTGLbackColor;
varying vec3 ZTGLnormal;
varying vec3 ZTGLeyePosition;
varying vec2 ZTGLsphereCoord;

// The textures over a colour, then the alpha test: fragments at or below the reference are dropped.
vec4 ZTGLFinish(vec4 c) {
#if _USE_TEXTURE_
    if (ZTGLisdiffusetex != 0) {
#if !_USE_LIGHT_
        // Unlit, a textured surface shows the texture's own colours, as in the fixed pipeline.
        c.rgb = vec3(1.0);
#endif
        c *= texture2D(ZTGLdiffusemap, gl_TexCoord[0].st);
    }
#endif
    // A colour-only surface shows its colour alone: no sphere map over it.
    if (ZTGLisusematerial != 0 && ZTGLisspheretex != 0) {
        vec4 s = texture2D(ZTGLspheremap, ZTGLsphereCoord);
        c.rgb = ZTGLspadd != 0 ? c.rgb + s.rgb : c.rgb * s.rgb;
    }
    if (c.a <= ZTGLu_AlphaRef)
        discard;
    return c;
}

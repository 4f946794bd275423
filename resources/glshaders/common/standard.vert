// Key 1: lit per vertex as the fixed pipeline lights (infinite viewer, two-sided), directional lights
// through their eye-space direction, point lights at their position as sent.
#if _USE_LIGHT_
vec4 ZTGLShade(ZTGLLightSourceParameters s, vec3 n, vec3 l, float attenuation) {
    vec4 c = s.ambient * gl_FrontMaterial.ambient;
    float nl = dot(n, l);
    if (nl > 0.0) {
        c += nl * s.diffuse * gl_FrontMaterial.diffuse;
        float nh = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);
        float shine = gl_FrontMaterial.shininess > 0.0 ? pow(nh, gl_FrontMaterial.shininess) : 1.0;
        c += shine * s.specular * gl_FrontMaterial.specular;
    }
    return attenuation * c;
}

vec4 ZTGLLight(vec3 n, vec3 eye) {
    vec4 c = gl_FrontMaterial.emission + gl_FrontMaterial.ambient * ZTGLgl_LightModel.ambient;
#if _USE_DIRLIGHTNUM_ > 0
    for (int i = 0; i < _USE_DIRLIGHTNUM_; ++i)
        c += ZTGLShade(ZTGLgl_LightSourceDir[i], n, normalize(ZTGLgl_LightSourceDir[i].position.xyz), 1.0);
#endif
#if _USE_POINTLIGHTNUM_ > 0
    for (int i = 0; i < _USE_POINTLIGHTNUM_; ++i) {
        vec3 d = ZTGLgl_LightSourcePoint[i].position.xyz - eye;
        float distance = length(d);
        float attenuation = 1.0 / (ZTGLgl_LightSourcePoint[i].constantAttenuation +
                                   ZTGLgl_LightSourcePoint[i].linearAttenuation * distance +
                                   ZTGLgl_LightSourcePoint[i].quadraticAttenuation * distance * distance);
        c += ZTGLShade(ZTGLgl_LightSourcePoint[i], n, distance > 0.0 ? d / distance : vec3(0.0), attenuation);
    }
#endif
    c = clamp(c, 0.0, 1.0);
    c.a = gl_FrontMaterial.diffuse.a;
    return c;
}
#endif

void main() {
    vec4 eye = ZTGLTransform();
#if _USE_LIGHT_
    ZTGLfrontColor = ZTGLLight(ZTGLnormal, eye.xyz);
    ZTGLbackColor = ZTGLLight(-ZTGLnormal, eye.xyz);
#else
    ZTGLfrontColor = gl_Color;
    ZTGLbackColor = gl_Color;
#endif
}

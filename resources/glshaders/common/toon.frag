// Key 2: each light's diffuse term in bands, from the toon ramp texture when there is one, else raised to
// the next of the two thresholds; a hard specular spot.
#if _USE_LIGHT_
float ZTGLToonLevel(float x) {
    if (ZTGListoontex != 0)
        return texture2D(ZTGLtoonmap, vec2(clamp(x, 0.0, 1.0), 0.5)).r;
    if (x < ZTGLtoonfaultlist[0])
        return ZTGLtoonfaultlist[0];
    if (x < ZTGLtoonfaultlist[1])
        return ZTGLtoonfaultlist[1];
    return 1.0;
}

vec4 ZTGLToonShade(ZTGLLightSourceParameters s, vec3 n, vec3 l, float attenuation) {
    float nl = max(dot(n, l), 0.0);
    vec4 c = ZTGLToonLevel(nl) * s.diffuse * gl_FrontMaterial.diffuse;
    float nh = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);
    if (nl > 0.0 && gl_FrontMaterial.shininess > 0.0 && pow(nh, gl_FrontMaterial.shininess) > 0.5)
        c += s.specular * gl_FrontMaterial.specular;
    return attenuation * c;
}
#endif

void main() {
#if _USE_LIGHT_
    vec3 n = normalize(ZTGLnormal);
    if (!gl_FrontFacing)
        n = -n;
    vec4 c = gl_FrontMaterial.emission + gl_FrontMaterial.ambient * ZTGLgl_LightModel.ambient;
#if _USE_DIRLIGHTNUM_ > 0
    for (int i = 0; i < _USE_DIRLIGHTNUM_; ++i)
        c += ZTGLToonShade(ZTGLgl_LightSourceDir[i], n, normalize(ZTGLgl_LightSourceDir[i].position.xyz), 1.0);
#endif
#if _USE_POINTLIGHTNUM_ > 0
    for (int i = 0; i < _USE_POINTLIGHTNUM_; ++i) {
        vec3 d = ZTGLgl_LightSourcePoint[i].position.xyz - ZTGLeyePosition;
        float distance = length(d);
        float attenuation = 1.0 / (ZTGLgl_LightSourcePoint[i].constantAttenuation +
                                   ZTGLgl_LightSourcePoint[i].linearAttenuation * distance +
                                   ZTGLgl_LightSourcePoint[i].quadraticAttenuation * distance * distance);
        c += ZTGLToonShade(ZTGLgl_LightSourcePoint[i], n, distance > 0.0 ? d / distance : vec3(0.0), attenuation);
    }
#endif
    c = clamp(c, 0.0, 1.0);
    c.a = gl_FrontMaterial.diffuse.a;
#else
    vec4 c = gl_FrontFacing ? ZTGLfrontColor : ZTGLbackColor;
#endif
    gl_FragColor = ZTGLFinish(c);
}

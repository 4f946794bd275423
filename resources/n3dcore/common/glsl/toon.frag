#version 110
// Toon shading: the strongest light's diffuse term looks up the ramp (dark at the bottom, lit at the top);
// without a ramp the term is cut into two bands. shading 1 keeps the material's colour unshaded.
uniform sampler2D diffusemap;
uniform sampler2D spheremap;
uniform sampler2D toonmap;
uniform int isdiffusetex;
uniform int isspheretex;
uniform int istoontex;
uniform int shading;
uniform int spadd;
uniform int isusematerial;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec2 sphereCoord;

// The weights of lights 0 to 3: 1 for each light that is on.
uniform float liint[4];

vec3 LightDirection(int i) {
    vec4 position = gl_LightSource[i].position;
    if (position.w == 0.0) return normalize(position.xyz);
    return normalize(position.xyz / position.w - eyePosition);
}

// The surface colour before lighting: the material (or white), the diffuse texture and the sphere map.
vec4 BaseColor() {
    vec4 color = isusematerial != 0 ? gl_FrontMaterial.diffuse : vec4(1.0);
    if (isusematerial == 0) color.a = gl_FrontMaterial.diffuse.a;
    if (isdiffusetex != 0) color *= texture2D(diffusemap, gl_TexCoord[0].st);
    if (isspheretex != 0) {
        vec3 sphere = texture2D(spheremap, sphereCoord).rgb;
        color.rgb = spadd != 0 ? color.rgb + sphere : color.rgb * sphere;
    }
    return color;
}

void main() {
    vec3 n = normalize(gl_FrontFacing ? eyeNormal : -eyeNormal);
    float term = 0.0;
    for (int i = 0; i < 4; ++i) term = max(term, liint[i] * max(dot(n, LightDirection(i)), 0.0));
    vec4 base = BaseColor();
    vec3 material = isusematerial != 0 ? vec3(1.0) : gl_FrontMaterial.diffuse.rgb;
    vec3 ramp;
    if (shading == 1) ramp = vec3(1.0);
    else if (istoontex != 0) ramp = texture2D(toonmap, vec2(0.5, clamp(term, 0.02, 0.98))).rgb;
    else ramp = vec3(term > 0.5 ? 1.0 : 0.7);
    vec3 ambient = gl_FrontMaterial.ambient.rgb * gl_LightModel.ambient.rgb;
    gl_FragColor = vec4(clamp(base.rgb * material * ramp + ambient + gl_FrontMaterial.emission.rgb, 0.0, 1.0), base.a);
}

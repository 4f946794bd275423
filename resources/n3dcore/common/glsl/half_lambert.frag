#version 110
// Soft shading: the diffuse term squared from half of it plus a half, so no side goes black.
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
    vec3 lit = gl_FrontMaterial.emission.rgb + gl_LightModel.ambient.rgb * gl_FrontMaterial.ambient.rgb;
    for (int i = 0; i < 4; ++i) {
        float h = dot(n, LightDirection(i)) * 0.5 + 0.5;
        lit += liint[i] * h * h * gl_LightSource[i].diffuse.rgb;
    }
    vec4 base = BaseColor();
    vec3 material = isusematerial != 0 ? vec3(1.0) : gl_FrontMaterial.diffuse.rgb;
    gl_FragColor = vec4(clamp(base.rgb * material * lit, 0.0, 1.0), base.a);
}

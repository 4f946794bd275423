#version 110
// The base colour alone.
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
    vec4 base = BaseColor();
    vec3 material = isusematerial != 0 ? vec3(1.0) : gl_FrontMaterial.diffuse.rgb;
    gl_FragColor = vec4(clamp(base.rgb * material, 0.0, 1.0), base.a);
}

#version 110
// Per-pixel lighting of up to four lights with the material's colours.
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
    vec3 toEye = normalize(-eyePosition);
    vec4 base = BaseColor();
    vec3 lit = gl_FrontMaterial.emission.rgb + gl_LightModel.ambient.rgb * gl_FrontMaterial.ambient.rgb;
    vec3 specular = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        vec3 l = LightDirection(i);
        float d = max(dot(n, l), 0.0);
        lit += liint[i] * d * gl_LightSource[i].diffuse.rgb;
        if (d > 0.0) {
            float s = pow(max(dot(n, normalize(l + toEye)), 0.0), max(gl_FrontMaterial.shininess, 1.0));
            specular += liint[i] * s * gl_LightSource[i].specular.rgb * gl_FrontMaterial.specular.rgb;
        }
    }
    vec3 color = base.rgb * (isusematerial != 0 ? lit : lit * gl_FrontMaterial.diffuse.rgb) + specular;
    if (istoontex != 0) color *= texture2D(toonmap, vec2(0.5, 1.0)).rgb;
    gl_FragColor = vec4(clamp(color, 0.0, 1.0), base.a);
}

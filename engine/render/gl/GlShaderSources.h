// GLSL 3.30 sources of the forward renderer's programs.
#pragma once

namespace zs::gl {

// Lit and unlit surfaces: hemisphere ambient, the sun with a filtered shadow map, up to four
// point lights per draw, distance fog, and a filmic curve back to display values.
inline constexpr const char* kSurfaceVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightVP;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec2 uFogRange;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLight;
out vec3 vHalf;
out float vFog;
// Fog and the sun's half vector vary slowly across a triangle: worked out per vertex, which
// takes most of their cost off the software rasteriser's per-pixel work.
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vColor = aColor;
    vLight = uLightVP * w;
    vec3 toEye = uCamPos - w.xyz;
    float d = length(toEye);
    vHalf = toEye / max(d, 1e-4) - uSunDir;
    vFog = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
    gl_Position = uViewProj * w;
}
)";

// Lit colours are worked out in squared space: toLinear turns 0.5 into 0.25, and the closing sqrt
// undoes it. Light adding up to 1 on a white surface leaves the curve at about 0.80 and is shown
// as about 0.90. Unlit surfaces skip all this, and fog is mixed in last, so uFogColor is a display
// value. The shadow bias grows as the sun grazes the surface, from one uShadowTexel at ndl 1 to
// two at 0.5, and points outside the map count as lit. Point lights fade to a quarter at half
// their w range. uPointCount must not pass 4, the arrays' size.
inline constexpr const char* kSurfaceFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vLight;
in vec3 vHalf;
in float vFog;
out vec4 fragColor;
uniform vec4 uAlbedo;
uniform vec3 uEmission;
uniform int uLit;
uniform float uSpecular;
uniform int uReceiveShadows;
uniform int uSunOn;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uShadowOn;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uFogOn;
uniform vec3 uFogColor;
uniform int uPointCount;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];

vec3 toLinear(vec3 c) { return c * c; }

float sunShadow(float ndl) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    p.z -= uShadowTexel * (1.0 + 2.0 * (1.0 - ndl));
    // One filtered compare: the sampler blends the four nearest texels' results.
    return mix(1.0, texture(uShadowMap, p), uShadowStrength);
}

void main() {
    vec4 albedo = uAlbedo * vColor;
    vec3 color;
    if (uLit == 0) {
        color = albedo.rgb + uEmission;
    } else {
        vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
        vec3 base = toLinear(albedo.rgb);
        vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        vec3 highlight = vec3(0.0);
        if (uSunOn != 0) {
            float ndl = max(dot(n, -uSunDir), 0.0);
            float sh = (uShadowOn != 0 && uReceiveShadows != 0 && ndl > 0.0) ? sunShadow(ndl) : 1.0;
            light += uSunColor * ndl * sh;
            if (uSpecular > 0.0 && ndl > 0.0) {
                float x = max(dot(n, normalize(vHalf)), 0.0);
                x *= x;  // x^32 by squaring
                x *= x;
                x *= x;
                x *= x;
                x *= x;
                highlight = uSunColor * (x * uSpecular * sh);
            }
        }
        for (int i = 0; i < uPointCount; ++i) {
            vec3 l = uPointPos[i].xyz - vWorld;
            float d = length(l);
            float att = clamp(1.0 - d / uPointPos[i].w, 0.0, 1.0);
            light += uPointColor[i] * (att * att * max(dot(n, l / max(d, 1e-4)), 0.0));
        }
        vec3 c = base * light + highlight + toLinear(uEmission);
        c = (c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14);
        color = sqrt(clamp(c, 0.0, 1.0));
    }
    if (uFogOn != 0) color = mix(color, uFogColor, vFog);
    fragColor = vec4(color, albedo.a);
}
)";

// Reads only the position, at the same location 0 as the surface program. uLightMVP has to equal
// the surface program's uLightVP times uModel for the same draw, or the depths stored here won't
// match those sunShadow compares.
inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uLightMVP;
void main() { gl_Position = uLightMVP * vec4(aPos, 1.0); }
)";

// Main stays empty because no colour is wanted: the depth the rasteriser gives each fragment is
// written without any help from the shader.
inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Particles and blob shadows: quads built on the CPU, a round soft edge from their corner
// coordinates. uSoftStart is where the fade begins (0 centre, 1 rim).
inline constexpr const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// A quad whose corners are at plus or minus 1 has r of about 1.41 there, so the discard cuts it to
// a disc. Alpha has already reached 0 at r 1, which leaves no visible edge. With uSoftStart 0.5, a
// fragment at r 0.75 is halfway through the fade and keeps half its alpha. uSoftStart must stay
// below 1, since smoothstep is undefined when its edges meet.
inline constexpr const char* kSpriteFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
uniform float uSoftStart;
void main() {
    float r = length(vCorner);
    if (r >= 1.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(uSoftStart, 1.0, r)));
}
)";

// Screen effects over the finished image: a vignette and the blood overlay, blended on top.
inline constexpr const char* kScreenVertex = R"(#version 330 core
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The factor 1.41421 scales d to 0 at the centre and 1 in the corners, whatever the aspect ratio;
// uSize must be the target's size in pixels to match gl_FragCoord. The vignette starts at d 0.3,
// while blood covers the centre too, at a fifth of uBlood. The two coverages combine as stacked
// layers: v 0.5 and b 0.5 give alpha 0.75, and the red is scaled by b's share, here one half.
// Colour is not multiplied by alpha, so the blend has to do that.
inline constexpr const char* kScreenFragment = R"(#version 330 core
out vec4 fragColor;
uniform vec2 uSize;
uniform float uVignette;
uniform float uBlood;
void main() {
    vec2 uv = gl_FragCoord.xy / uSize;
    float d = length(uv - 0.5) * 1.41421;
    float v = uVignette * smoothstep(0.3, 1.0, d);
    float b = uBlood * (0.2 + 0.8 * smoothstep(0.1, 0.95, d));
    float a = 1.0 - (1.0 - v) * (1.0 - b);
    vec3 c = a > 0.0 ? vec3(0.45, 0.0, 0.01) * (b / max(v + b, 1e-4)) : vec3(0.0);
    fragColor = vec4(c, a);
}
)";

}  // namespace zs::gl

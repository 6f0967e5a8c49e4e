#pragma once

// Shader sources without a version line: the loader adds the desktop or ES
// one, so keep to what GLSL 3.30 core and GLSL ES 3.00 share.
namespace sl::shaders {

// The lit program comes in variants, one define per feature a material or
// the quality level asks for (UNLIT, TEXTURED, GLOSS, TWO_SIDED, SHADOWED,
// SPOT for headlights at night, EMISSIVE for a glow of its own, NO_FOG for
// a matte mesh wholly nearer than where the fog starts):
// a software rasteriser runs both sides of a uniform branch, so what a
// surface doesn't use must not be in its program at all. Matte one-sided
// surfaces are lit at their vertices (the sun is a directional light, so
// flat faces come out the same); glossy and two-sided ones per pixel.
inline constexpr const char* kLitVertex = R"(
#if defined(GLOSS) || defined(TWO_SIDED)
#define PER_PIXEL
#endif
// Lit at the vertices with nothing added per pixel, the gamma step folds
// into the light: sqrt(albedo * light) is base colour * sqrt(light).
#if !defined(UNLIT) && !defined(PER_PIXEL) && !defined(SHADOWED) && !defined(SPOT) && !defined(EMISSIVE)
#define GAMMA_AT_VERTEX
#endif
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
// Per instance: renderers sharing a mesh and material are drawn at once.
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
#ifdef GAMMA_AT_VERTEX
// Light and colour at the vertices: a software rasteriser's pixel cost
// grows with every value it interpolates and every operation on it.
uniform vec3 uCamPos;
uniform vec4 uColor;
uniform vec2 uFogRange;
out vec4 vTint;  // colour times the square root of the light
#ifndef NO_FOG
out vec3 vFog;   // from the camera, in units of the fog's ramp
#endif
#else
out vec3 vWorld;
out vec4 vColor;
#endif
#ifndef UNLIT
#ifdef PER_PIXEL
out vec3 vNormal;
#else
uniform vec3 uToSun;
uniform vec3 uSunLinear;
uniform vec3 uAmbientDown;
uniform vec3 uAmbientUp;
#ifndef GAMMA_AT_VERTEX
out vec3 vAmbient;
out vec4 vSun;  // sun light, and the cosine the shadow bias needs
#endif
#ifdef SPOT
out vec3 vNormal;  // a cone's edge needs the light per pixel
#endif
#endif
#endif
#ifdef TEXTURED
uniform vec2 uTexScale;
out vec2 vUv;
#endif
#ifdef SHADOWED
uniform mat4 uLightViewProj;
uniform vec3 uToSunShadow;
out vec4 vLight;
#endif
void main() {
  vec4 w = aModel * vec4(aPos, 1.0);
#ifndef GAMMA_AT_VERTEX
  vWorld = w.xyz;
  vColor = aColor;
#endif
#ifndef UNLIT
  // The cofactor matrix is the inverse transpose up to the determinant,
  // whose sign keeps mirrored models' normals pointing out.
  mat3 m = mat3(aModel);
  mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  vec3 normal = cof * aNormal * (dot(m[0], cof[0]) < 0.0 ? -1.0 : 1.0);
#ifdef PER_PIXEL
  vNormal = normal;
#else
  vec3 n = normalize(normal);
  float ndl = max(dot(n, uToSun), 0.0);
#ifdef GAMMA_AT_VERTEX
  vTint = uColor * vec4(aColor.rgb * sqrt(mix(uAmbientDown, uAmbientUp, n.y * 0.5 + 0.5) + uSunLinear * ndl), aColor.a);
#ifndef NO_FOG
  vFog = (w.xyz - uCamPos) / max(uFogRange.y - uFogRange.x, 1e-3);
#endif
#else
  vAmbient = mix(uAmbientDown, uAmbientUp, n.y * 0.5 + 0.5);
  vSun = vec4(uSunLinear * ndl, ndl);
#endif
#ifdef SPOT
  vNormal = normal;
#endif
#endif
#endif
#ifdef TEXTURED
  vUv = aUv * uTexScale;
#endif
#ifdef SHADOWED
  // Normal offset: look the shadow up a little off the surface, more where
  // the sun grazes it, so a surface never shadows itself in stripes (acne)
  // however its slope meets the map's texels (about 7 cm).
  vec3 sn = normalize(normal);
  float cosSun = dot(sn, uToSunShadow);
  vLight = uLightViewProj * vec4(w.xyz + sn * (0.03 + 0.07 * (1.0 - abs(cosSun))), 1.0);
#endif
  gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kLitFragment = R"(
#if defined(GLOSS) || defined(TWO_SIDED)
#define PER_PIXEL
#endif
#if !defined(UNLIT) && !defined(PER_PIXEL) && !defined(SHADOWED) && !defined(SPOT) && !defined(EMISSIVE)
#define GAMMA_AT_VERTEX
#endif
#ifdef GAMMA_AT_VERTEX
in vec4 vTint;
#ifndef NO_FOG
in vec3 vFog;
#endif
#else
in vec3 vWorld;
in vec4 vColor;
#endif
layout(location = 0) out vec4 oColor;
uniform vec4 uColor;
uniform vec3 uEmissive;
// 1 in the opaque pass: alpha then carries how much a pixel glows (the
// composite's bloom reads it); 0 for blended draws, whose alpha is opacity.
uniform float uGlowAlpha;
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTex;
#endif
#ifndef UNLIT
uniform vec3 uFogColor;
uniform vec2 uFogRange;      // start, end; far away when there is no fog
#ifndef GAMMA_AT_VERTEX
uniform vec3 uCamPos;
#endif
#ifdef PER_PIXEL
in vec3 vNormal;
uniform vec3 uToSun;
uniform vec3 uSunLinear;     // sun colour, linear
uniform vec3 uAmbientDown;   // linear ambient for a face looking down
uniform vec3 uAmbientUp;     // and up
#elif !defined(GAMMA_AT_VERTEX)
in vec3 vAmbient;
in vec4 vSun;
#ifdef SPOT
in vec3 vNormal;
#endif
#endif
#endif
#ifdef SPOT
uniform vec3 uSpotPos;
uniform vec3 uSpotDir;
uniform vec3 uSpotColor;  // linear, strength included
uniform vec3 uSpotCone;   // cosines of the outer and inner half-angles, range

// Wrapped a little: a road seen at a headlight's grazing angle still shows
// the beam, as the eye expects at night.
vec3 spotLight(vec3 n) {
  vec3 l = uSpotPos - vWorld;
  float d = length(l);
  l /= max(d, 1e-4);
  float cone = smoothstep(uSpotCone.x, uSpotCone.y, dot(-l, uSpotDir));
  float fall = clamp(1.0 - d / uSpotCone.z, 0.0, 1.0);
  return uSpotColor * (cone * fall * fall * clamp(dot(n, l) * 1.5 + 0.3, 0.0, 1.0));
}
#endif
#ifdef GLOSS
uniform float uGloss;
uniform vec3 uZenithLinear;
#endif
#ifdef CLEAR_COAT
uniform float uCoat;
uniform vec3 uHorizonLinear;
#endif
#ifdef SHADOWED
in vec4 vLight;
uniform sampler2DShadow uShadow;

// One bilinear compare: the sampler filters the four texels around the
// point, which at the map's few centimetres a texel is soft enough, and each
// further tap costs a software rasteriser a millisecond a frame.
float sunShadow(float ndl) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float z = p.z - (0.0004 + 0.0012 * (1.0 - ndl));
#ifdef PER_PIXEL
  // Glossy surfaces (the cars) take four bilinear taps half a texel apart:
  // a 3x3 texel filter, so shadow edges on a car are soft, not stepped.
  vec2 o = 0.5 / vec2(textureSize(uShadow, 0));
  return 0.25 * (texture(uShadow, vec3(p.xy + vec2(-o.x, -o.y), z)) + texture(uShadow, vec3(p.xy + vec2(o.x, -o.y), z)) +
                 texture(uShadow, vec3(p.xy + vec2(-o.x, o.y), z)) + texture(uShadow, vec3(p.xy + vec2(o.x, o.y), z)));
#else
  return texture(uShadow, vec3(p.xy, z));
#endif
}
#endif

void main() {
#ifdef GAMMA_AT_VERTEX
  vec4 base = vTint;
#else
  vec4 base = uColor * vColor;
#endif
#ifdef TEXTURED
  base *= texture(uTex, vUv);
#endif
#ifdef UNLIT
  oColor = vec4(base.rgb + uEmissive, mix(base.a, clamp(dot(uEmissive, vec3(0.5)), 0.0, 1.0), uGlowAlpha));
#elif defined(GAMMA_AT_VERTEX)
  // No glow of its own: the glow mask is clear.
#ifdef NO_FOG
  oColor = vec4(base.rgb, mix(base.a, 0.0, uGlowAlpha));
#else
  float f = clamp(length(vFog) - uFogRange.x / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
  oColor = vec4(mix(base.rgb, uFogColor, f * f * (3.0 - 2.0 * f)), mix(base.a, 0.0, uGlowAlpha));
#endif
#else
  vec3 albedo = base.rgb * base.rgb;  // to linear, near enough
  vec3 toCam = uCamPos - vWorld;
  float dist = length(toCam);
#ifdef PER_PIXEL
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float ndl = max(dot(n, uToSun), 0.0);
  vec3 ambient = mix(uAmbientDown, uAmbientUp, n.y * 0.5 + 0.5);
  vec3 sun = uSunLinear * ndl;
#else
  float ndl = vSun.w;
  vec3 ambient = vAmbient;
  vec3 sun = vSun.rgb;
#endif
#ifdef SHADOWED
  float sh = sunShadow(ndl);
#else
  float sh = 1.0;
#endif
  vec3 light = ambient + sun * sh;
#ifdef SPOT
#ifdef PER_PIXEL
  light += spotLight(n);
#else
  light += spotLight(normalize(vNormal));
#endif
#endif
  vec3 color = albedo * light;
#ifdef GLOSS
  vec3 v = toCam / max(dist, 1e-4);
  vec3 h = normalize(uToSun + v);
  float specular = pow(max(dot(n, h), 0.0), mix(12.0, 160.0, uGloss)) * uGloss * 1.4;
  float fres = pow(1.0 - max(dot(n, v), 0.0), 4.0) * uGloss;
  color += uSunLinear * (specular * sh) + uZenithLinear * (fres * 0.5);
#ifdef CLEAR_COAT
  // Lacquer over the paint: a tight sun glint and the sky mirrored with a
  // bright horizon band, both rising towards grazing angles (Schlick).
  float coatF = 0.04 + 0.96 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
  vec3 r = reflect(-v, n);
  float band = exp(-abs(r.y) * 9.0);
  vec3 sky = mix(uHorizonLinear, uZenithLinear, clamp(r.y * 2.0, 0.0, 1.0)) * (r.y < 0.0 ? 0.25 : 1.0);
  sky += uHorizonLinear * band * 0.6;
  float glint = pow(max(dot(n, h), 0.0), 900.0) * 6.0;
  color += uCoat * (sky * coatF * 0.9 + uSunLinear * (glint * sh));
#endif
#endif
  color += uEmissive * uEmissive;
  color = sqrt(max(color, vec3(0.0)));
  float f = clamp((dist - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
  float fog = f * f * (3.0 - 2.0 * f);
  float glow = clamp(dot(uEmissive, vec3(0.5)), 0.0, 1.0) * (1.0 - fog);
  oColor = vec4(mix(color, uFogColor, fog), mix(base.a, glow, uGlowAlpha));
#endif
}
)";

inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 aModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * aModel * vec4(aPos, 1.0); }
)";

inline constexpr const char* kDepthFragment = R"(
void main() {}
)";

inline constexpr const char* kSkyVertex = R"(
// The view ray is linear in screen space, so the vertices carry it and the
// pixels only normalise. At the far plane: drawn after the opaque pass, the
// depth test leaves the sky only the pixels nothing else covered.
// With uRunCount > 0 it covers only those boxes (x0, y0, x1, y1 in NDC), six
// vertices each: where the view can show sky at all.
#define SKY_MAX_RUNS 80
uniform mat3 uRayBasis;
uniform vec3 uToSun;
uniform int uRunCount;
uniform vec4 uRuns[SKY_MAX_RUNS];
out vec3 vRay;
out float vSunDot;  // linear in screen space too
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  if (uRunCount > 0) {
    vec4 r = uRuns[min(gl_VertexID / 6, SKY_MAX_RUNS - 1)];
    int k = gl_VertexID - gl_VertexID / 6 * 6;
    bool right = k == 1 || k == 2 || k == 4;
    bool top = k == 2 || k == 4 || k == 5;
    p = vec2(right ? r.z : r.x, top ? r.w : r.y);
  }
  vRay = uRayBasis * vec3(p, 1.0);
  vSunDot = dot(vRay, uToSun);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky's colour along a view ray, and the skyline standing on the
// horizon. Variants: NIGHT (stars and a moon), and one SKYLINE_* shape.
// A software rasteriser pays for every operation at every sky pixel: the
// powers go by repeated squaring, and the gradient's y^0.55 (above the
// horizon) and y^0.6 (below) are cubics in sqrt(y), within 0.005 of them.
inline constexpr const char* kSkyColor = R"(
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform float uSunDisc;
#ifdef NIGHT
uniform float uStars;
#endif
#if defined(SKYLINE_HILLS) || defined(SKYLINE_MOUNTAINS) || defined(SKYLINE_DUNES) || defined(SKYLINE_CITY)
#define SKYLINE
uniform vec3 uSkylineColor;
uniform float uSkylineHeight;
uniform vec3 uHaze;
#ifdef SKYLINE_CITY
uniform float uWindows;
#endif
#endif

float hash(vec3 p) {
  p = fract(p * 0.3183099 + vec3(0.11, 0.17, 0.13));
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

// Along an unnormalised view ray, given its dot product with the sun.
vec3 skyColor(vec3 ray, float rayDotSun) {
  float len = inversesqrt(dot(ray, ray));
  float y = ray.y * len;
  bool up = y > 0.0;
  float t = sqrt(up ? y : min(-y * 3.0, 1.0));
  vec3 k = up ? vec3(0.79143, 0.35166, -0.14572) : vec3(0.61816, 0.61801, -0.24028);
  vec3 c = mix(uHorizon, up ? uZenith : uGround, clamp(t * (k.x + t * (k.y + t * k.z)), 0.0, 1.0));
  float d = max(rayDotSun * len, 0.0);
  float d2 = d * d, d4 = d2 * d2, d8 = d4 * d4, d16 = d8 * d8, d32 = d16 * d16, d64 = d32 * d32;
  float d512 = d64 * d64;
  d512 *= d512;
  d512 *= d512;
  // d^600, d^40 and d^6: the disc, its glare and a wide haze.
  c += uSunColor * (uSunDisc * (d512 * d64 * d16 * d8 * 1.2 + d32 * d8 * 0.25 + d4 * d2 * 0.08));
#ifdef NIGHT
  // A star in a few cells of a grid over the sky, a point at its centre.
  vec3 dir = ray * len;
  vec3 g = dir * 220.0;
  vec3 cell = floor(g);
  vec3 f = fract(g) - 0.5;
  float star = step(1.0 - 0.05 * uStars, hash(cell)) * max(0.0, 1.0 - dot(f, f) * 9.0);
  c += vec3(0.85, 0.9, 1.0) * (star * (0.45 + 0.55 * hash(cell + 7.0)) * smoothstep(0.02, 0.3, y));
  float m = rayDotSun * len;
  float m4 = max(m, 0.0);
  m4 *= m4;
  m4 *= m4;
  float m8 = m4 * m4, m32 = m8 * m8;
  m32 *= m32;
  float m256 = m32 * m32;
  m256 *= m256;
  m256 *= m256;
  // The moon's disc and, m^300, its halo.
  c += vec3(0.95, 0.95, 0.88) * smoothstep(0.99955, 0.99968, m) + vec3(0.35, 0.4, 0.5) * (m256 * m32 * m8 * m4);
#endif
  return c;
}

#ifdef SKYLINE
// Its colour, and alpha 1 where it stands.
vec4 skylineColor(vec3 dir) {
  float y = dir.y;
  float az = atan(dir.x, dir.z);
#if defined(SKYLINE_HILLS)
  float h = 0.55 + 0.25 * sin(az * 3.0 + 1.3) + 0.15 * sin(az * 7.0 + 0.4) + 0.05 * sin(az * 17.0 + 2.0);
#elif defined(SKYLINE_MOUNTAINS)
  float h = 0.35 + 0.4 * (1.0 - abs(sin(az * 4.0 + 0.7))) + 0.2 * (1.0 - abs(sin(az * 11.0 + 2.1))) +
            0.05 * sin(az * 37.0);
#elif defined(SKYLINE_DUNES)
  // Flat-topped mesas over low dunes.
  float h = 0.3 + 0.12 * sin(az * 5.0 + 0.5) + 0.55 * smoothstep(0.55, 0.62, sin(az * 3.0 + 1.1)) *
            (0.8 + 0.2 * sin(az * 23.0));
#else
  float column = floor(az * 40.0);
  float tall = hash(vec3(column, 3.0, 1.0));
  float h = 0.25 + 0.75 * tall * tall;
#endif
  h *= uSkylineHeight;
  // Hazier towards its foot, where more air lies between.
  vec3 s = mix(uHaze, uSkylineColor, 0.45 + 0.55 * clamp(y / max(h, 1e-4), 0.0, 1.0));
#ifdef SKYLINE_CITY
  vec2 w = vec2(az * 160.0, y / uSkylineHeight * 40.0);
  vec2 wf = fract(w);
  float lit = step(1.0 - 0.5 * uWindows, hash(vec3(floor(w), column)));
  lit *= step(0.25, wf.x) * step(wf.x, 0.75) * step(0.3, wf.y) * step(wf.y, 0.75) * step(y, h - 0.002);
  s = mix(s, vec3(1.0, 0.82, 0.45), lit * 0.85);
#endif
  return vec4(s, y < h && y > -0.04 ? 1.0 : 0.0);
}
#endif
)";

inline constexpr const char* kSkyFragment = R"(
in vec3 vRay;
in float vSunDot;
layout(location = 0) out vec4 oColor;
void main() {
  vec3 c = skyColor(vRay, vSunDot);
#ifdef SKYLINE
  vec4 s = skylineColor(normalize(vRay));
  c = mix(c, s.rgb, s.a);
#endif
  oColor = vec4(c, 0.0);  // alpha: no glow
}
)";

inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aShape;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out float vShape;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vShape;
layout(location = 0) out vec4 oColor;
uniform int uAdditive;
void main() {
  vec2 q = vUv * 2.0 - 1.0;
  float a;
  vec3 rgb = vColor.rgb;
  if (vShape < 0.5) {
    float r = length(q);
    a = clamp(1.0 - r, 0.0, 1.0);
    a = a * a * (1.5 - 0.5 * a);
  } else if (vShape < 1.5) {
    vec2 e = 1.0 - abs(q);
    a = clamp(min(e.x, e.y) * 8.0, 0.0, 1.0);
  } else if (vShape < 2.5) {
    a = clamp(1.0 - abs(q.x), 0.0, 1.0) * clamp(1.0 - q.y * q.y, 0.0, 1.0);
  } else if (vShape < 3.5) {
    // Glint: a hot round core and two thin crossed rays.
    float r = length(q);
    float core = clamp(1.0 - r * 1.8, 0.0, 1.0);
    float rays = max(clamp(1.0 - abs(q.x) * 9.0, 0.0, 1.0), clamp(1.0 - abs(q.y) * 9.0, 0.0, 1.0)) * clamp(1.0 - r, 0.0, 1.0);
    a = clamp(core * core + rays, 0.0, 1.0);
    rgb = mix(rgb, vec3(1.0), core * 0.7);
  } else if (vShape < 4.5) {
    // Splinter: a lopsided diamond, its upper face catching the light.
    float d = abs(q.x) * 1.15 + abs(q.y + 0.15 * q.x) * 0.8;
    a = clamp((1.0 - d) * 10.0, 0.0, 1.0);
    rgb *= q.y + 0.3 * q.x > 0.0 ? 1.2 : 0.7;
  } else {
    // Flame: a teardrop along the stretch (head at +y), white-hot inside.
    vec2 t = vec2(q.x / max(0.25 + 0.55 * (q.y * 0.5 + 0.5), 0.05), q.y);
    float r = length(t);
    a = clamp(1.0 - r, 0.0, 1.0);
    a = a * a;
    rgb = mix(rgb, vec3(1.0, 0.95, 0.8), clamp(1.0 - r * 2.2, 0.0, 1.0));
  }
  a *= vColor.a;
  if (a < 0.004) discard;
  oColor = uAdditive == 1 ? vec4(rgb * a, a) : vec4(rgb, a);
}
)";

// The finished 3D image onto the output, at the output's size: a full-screen
// triangle, each pixel reading the scene once through the bilinear filter.
inline constexpr const char* kCompositeVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kCompositeFragment = R"(
// FXAA (where the scene is not multisampled): edge anti-aliasing on the
// finished picture, in the pass that writes it out. A scaled scene takes
// four bilinear taps half a texel off on the diagonals (each the mean of a
// 2x2 block) to find an edge and its direction, and two more along the
// edge to blend the steps away. FULL_SIZE (the scene at the output's size)
// takes its four neighbours as single texels and blends with the pair that
// lies along the edge: no filtered taps at all, which a software
// rasteriser pays dearly for. Branch free: it runs both sides anyway, and
// every operation counts at every pixel.
// BLOOM: emissive pixels (their alpha, written by the opaque pass) glow
// through the glow sum (kGlowSumFragment), added in linear light.
in vec2 vUv;
layout(location = 0) out vec4 oColor;
uniform sampler2D uScene;
uniform vec2 uSceneTexel;  // one texel of the scene in uv
#ifdef BLOOM
uniform sampler2D uGlow;
uniform float uBloom;
#endif
// Luma, near enough for finding edges: red plus green (blue alone rarely
// makes an edge against its neighbours).
float luma(vec3 c) { return c.r + c.g; }
// TOP_DOWN: the scene's rows are stored top down, as the window's are.
#ifdef TOP_DOWN
ivec2 src(ivec2 p, ivec2 hi) { return ivec2(p.x, hi.y - p.y); }
#else
ivec2 src(ivec2 p, ivec2 hi) { return p; }
#endif
void main() {
#ifdef FULL_SIZE
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 hi = textureSize(uScene, 0) - 1;
  vec3 c = texelFetch(uScene, src(p, hi), 0).rgb;
#else
  vec3 c = textureLod(uScene, vUv, 0.0).rgb;
#endif
#if defined(FXAA) && defined(FULL_SIZE)
  // Pixels are shaded in 2x2 quads: the derivatives hand each pixel its
  // partner's texel across the quad, so only the neighbours on the other
  // sides are read (three reads, not five). Which side is which does not
  // matter: the filter treats both sides of an axis alike.
  // A pixel's side of its quad, +1 for the left (or lower) one, whatever
  // parity the quads start at.
  vec2 q = vec2(p & 1);
  vec2 side = (1.0 - 2.0 * q) * vec2(dFdx(q.x), dFdy(q.y));
  vec3 ce = c + side.x * dFdx(c);
  vec3 cn = c + side.y * dFdy(c);
  // Texel fetches outside the picture are undefined: the border repeats.
  ivec2 other = clamp(p - ivec2(side), ivec2(0), hi);
  vec3 cw = texelFetch(uScene, src(ivec2(other.x, p.y), hi), 0).rgb;
  vec3 cs = texelFetch(uScene, src(ivec2(p.x, other.y), hi), 0).rgb;
  float m = luma(c), n = luma(cn), s = luma(cs), e = luma(ce), w = luma(cw);
  // Blend along the edge: with the row's neighbours where luma changes
  // from north to south, the column's where it changes east to west. How
  // much it changes across either is how strong the edge is.
  float ns = abs(n - s) + abs(n + s - 2.0 * m);
  float ew = abs(e - w) + abs(e + w - 2.0 * m);
  float k = ns / max(ns + ew, 1e-4);
  vec3 a = mix(cn + cs, ce + cw, k);
  c = mix(c, 0.5 * a, 0.75 * smoothstep(0.16, 0.48, max(ns, ew)));
#elif defined(FXAA)
  vec2 h = uSceneTexel * 0.5;
  float nw = luma(textureLod(uScene, vUv + vec2(-h.x, h.y), 0.0).rgb);
  float ne = luma(textureLod(uScene, vUv + vec2(h.x, h.y), 0.0).rgb);
  float sw = luma(textureLod(uScene, vUv + vec2(-h.x, -h.y), 0.0).rgb);
  float se = luma(textureLod(uScene, vUv + vec2(h.x, -h.y), 0.0).rgb);
  float m = luma(c);
  float lo = min(m, min(min(nw, ne), min(sw, se)));
  float hi = max(m, max(max(nw, ne), max(sw, se)));
  // Along the edge: square to the luma's gradient (y is up).
  vec2 dir = vec2((sw + se) - (nw + ne), (ne + se) - (nw + sw));
  float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 64.0);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-3.0), vec2(3.0)) * uSceneTexel;
  vec3 a = 0.5 * (textureLod(uScene, vUv - dir * 0.25, 0.0).rgb + textureLod(uScene, vUv + dir * 0.25, 0.0).rgb);
  // Flat areas keep their pixel; the blend never leaves the neighbourhood's range.
  float edge = smoothstep(0.08, 0.24, hi - lo) * step(lo - 0.008, luma(a)) * step(luma(a), hi + 0.008);
  c = mix(c, a, edge);
#endif
#ifdef BLOOM
  // From the pixel itself at full size: the edge filter's runs are lines,
  // which carry vUv along their length only.
#if defined(TOP_DOWN)
  vec2 uv = vec2(gl_FragCoord.x * uSceneTexel.x, 1.0 - gl_FragCoord.y * uSceneTexel.y);
#elif defined(FULL_SIZE)
  vec2 uv = gl_FragCoord.xy * uSceneTexel;
#else
  vec2 uv = vUv;
#endif
  vec3 glow = textureLod(uGlow, uv, 0.0).rgb;
  c = sqrt(c * c + glow * glow * (2.0 * uBloom));
#endif
  oColor = vec4(c, 1.0);
}
)";

// A view at full size filtered in place (FXAA), or with glow (BLOOM): it
// is copied to the output as it is, then only the 4x4 tiles where the
// composite would change something are drawn again by it (FULL_SIZE). A
// software rasteriser pays for each pixel of a pass, and most of a frame
// is flat and far from any lamp.
// One pixel here for every 16x16 block, a bit for each of its tiles: set
// where two neighbouring samples, every other pixel over the tile and the
// ring round it (an edge on its border changes the pixels on both sides),
// differ in luma by more than uThreshold, or where the glow under the block
// or beside it is more than a faint tail. The filter leaves alone a pixel
// whose neighbours step by less than about 0.08, and a ramp whose pixels
// two apart differ by less than twice that: a smooth texture's noise spans
// more than that over a tile but takes no filtering. Single texels: a
// software rasteriser pays several times as much for a filtered read.
inline constexpr const char* kEdgeTileFragment = R"(
layout(location = 0) out vec4 oColor;
uniform sampler2D uScene;
uniform float uThreshold;
uniform int uColumns;  // blocks across the picture
uniform int uBlocks;
#ifdef BLOOM
uniform sampler2D uGlow;  // at a quarter of the scene's size
#endif
// TOP_DOWN: the scene's rows are stored top down, as the window's are.
ivec2 src(ivec2 p, ivec2 hi) {
#ifdef TOP_DOWN
  p.y = hi.y - p.y;
#endif
  return p;
}
float luma(ivec2 p, ivec2 hi) {
  vec3 c = texelFetch(uScene, src(clamp(p, ivec2(0), hi), hi), 0).rgb;
  return c.r + c.g;
}
void main() {
  // The blocks in reading order along rows of this target, which is wide
  // enough to give each of the rasteriser's threads some of them.
  int i = int(gl_FragCoord.y) * kEdgeTargetWidth + int(gl_FragCoord.x);
  if (i >= uBlocks) {
    oColor = vec4(0.0);
    return;
  }
  ivec2 t = ivec2(i % uColumns, i / uColumns) * 16;
  ivec2 hi = textureSize(uScene, 0) - 1;
  vec4 on = vec4(0.0);
#ifdef FXAA
  // Samples on rows -1, 1, ..., 17, at every other pixel of a row, every
  // other row a pixel on (so that no thin diagonal line falls between
  // them); ten a row, held as a (0-3), b (4-7), c (8, 9). Quarter m (of
  // four 4x4 tiles across or down the block) takes the steps between
  // samples j and j + 1 for j in 2m - 1 .. 2m + 2 along a row, 2m .. 2m + 2
  // down a column, from the rows and columns 2m .. 2m + 2.
  vec4 s0 = vec4(0.0), s1 = vec4(0.0), s2 = vec4(0.0), s3 = vec4(0.0);  // the largest step, by tile row
  vec4 pa = vec4(0.0), pb = vec4(0.0);
  vec2 pc = vec2(0.0);
  for (int y = 0; y < 10; ++y) {
    ivec2 r = t + ivec2((y & 1) - 1, 2 * y - 1);
    vec4 a = vec4(luma(r, hi), luma(r + ivec2(2, 0), hi), luma(r + ivec2(4, 0), hi), luma(r + ivec2(6, 0), hi));
    vec4 b = vec4(luma(r + ivec2(8, 0), hi), luma(r + ivec2(10, 0), hi), luma(r + ivec2(12, 0), hi),
                  luma(r + ivec2(14, 0), hi));
    vec2 c = vec2(luma(r + ivec2(16, 0), hi), luma(r + ivec2(18, 0), hi));
    // Steps 0-3, 4-7 and 8 along the row, then per tile across.
    vec4 ha = abs(vec4(a.yzw, b.x) - a), hb = abs(vec4(b.yzw, c.x) - b);
    float h8 = abs(c.y - c.x);
    vec4 h = vec4(max(ha.x, max(ha.y, ha.z)), max(max(ha.y, ha.z), max(ha.w, hb.x)),
                  max(max(ha.w, hb.x), max(hb.y, hb.z)), max(max(hb.y, hb.z), max(hb.w, h8)));
    // Steps from the row before (pair y - 1), column by column, per tile.
    vec4 va = abs(a - pa), vb = abs(b - pb);
    float v8 = abs(c.x - pc.x);
    vec4 v = vec4(max(va.x, max(va.y, va.z)), max(va.z, max(va.w, vb.x)), max(vb.x, max(vb.y, vb.z)),
                  max(vb.z, max(vb.w, v8)));
    if (y <= 2) s0 = max(s0, h);
    if (y >= 2 && y <= 4) s1 = max(s1, h);
    if (y >= 4 && y <= 6) s2 = max(s2, h);
    if (y >= 6 && y <= 8) s3 = max(s3, h);
    if (y >= 1 && y <= 3) s0 = max(s0, v);
    if (y >= 3 && y <= 5) s1 = max(s1, v);
    if (y >= 5 && y <= 7) s2 = max(s2, v);
    if (y >= 7) s3 = max(s3, v);
    pa = a;
    pb = b;
    pc = c;
  }
  // Four bits a tile row, two tile rows a channel (exact in 8 bits).
  const vec4 bits = vec4(1.0, 2.0, 4.0, 8.0) / 255.0;
  vec4 th = vec4(uThreshold);
  on.r = dot(step(th, s0), bits) + 16.0 * dot(step(th, s1), bits);
  on.g = dot(step(th, s2), bits) + 16.0 * dot(step(th, s3), bits);
#endif
#ifdef BLOOM
  ivec2 ghi = textureSize(uGlow, 0) - 1;
  // The glow's rows run as the scene's: the block's lowest row in them.
#ifdef TOP_DOWN
  ivec2 g = ivec2(t.x, hi.y - t.y - 15) / 4;
#else
  ivec2 g = t / 4;
#endif
  float glow = 0.0;
  for (int y = -1; y <= 4; ++y) {
    for (int x = -1; x <= 4; ++x) {
      vec3 c = texelFetch(uGlow, clamp(g + ivec2(x, y), ivec2(0), ghi), 0).rgb;
      glow = max(glow, max(c.r, max(c.g, c.b)));
    }
  }
  // A glow marks the whole block.
  on = max(on, vec4(step(0.01, glow)));
#endif
  oColor = on;
}
)";

// A run of tiles with an edge along a row, as a line as wide as a tile is
// tall: one primitive for the run, where points are one a tile and a quad's
// two triangles would both shade the 4x4 blocks along their diagonal.
inline constexpr const char* kEdgeRunVertex = R"(
layout(location = 0) in vec2 aPos;  // in window pixels
out vec2 vUv;
uniform vec2 uSize;
void main() {
  vec2 p = aPos / uSize * 2.0 - 1.0;
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// A scaled view onto the output: one bilinear read a pixel and nothing
// else, over a rectangle of two triangles, so that a software rasteriser
// takes its fast path for plain textured rectangles (8-bit fixed point,
// rows stretched once and reused): a fraction of a shaded pass. It takes
// that path only for a coordinate straight from the vertex shader: TOP_DOWN
// (the view's rows stored top down) turns it here.
inline constexpr const char* kUpscaleVertex = R"(
out vec2 vUv;
void main() {
  // (0,0) (1,0) (1,1), (0,0) (1,1) (0,1)
  int i = gl_VertexID;
  vec2 p = vec2(i == 1 || i == 2 || i == 4 ? 1.0 : 0.0, i == 2 || i == 4 || i == 5 ? 1.0 : 0.0);
#ifdef TOP_DOWN
  vUv = vec2(p.x, 1.0 - p.y);
#else
  vUv = p;
#endif
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
inline constexpr const char* kUpscaleFragment = R"(
in vec2 vUv;
layout(location = 0) out vec4 oColor;
uniform sampler2D uScene;
void main() { oColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

// The glow's first level: each pixel the mean of the 4x4 scene texels under
// it, from four bilinear taps that each fall between four texels.
inline constexpr const char* kGlowFragment = R"(
in vec2 vUv;
layout(location = 0) out vec4 oColor;
uniform sampler2D uScene;
uniform vec2 uSceneTexel;
void main() {
  vec2 o = uSceneTexel;
  oColor = 0.25 * (textureLod(uScene, vUv + vec2(-o.x, -o.y), 0.0) + textureLod(uScene, vUv + vec2(o.x, -o.y), 0.0) +
                   textureLod(uScene, vUv + vec2(-o.x, o.y), 0.0) + textureLod(uScene, vUv + vec2(o.x, o.y), 0.0));
}
)";

// The glow at a quarter and a sixteenth of the scene's size summed in
// linear light at the quarter size, stored as sqrt(sum / 2) so that 8 bits
// keep its faint tail.
inline constexpr const char* kGlowSumFragment = R"(
in vec2 vUv;
layout(location = 0) out vec4 oColor;
uniform sampler2D uGlow;
uniform sampler2D uGlowSmall;
void main() {
  vec4 g1 = texelFetch(uGlow, ivec2(gl_FragCoord.xy), 0);
  vec4 g2 = textureLod(uGlowSmall, vUv, 0.0);
  vec3 glow = g1.rgb * g1.rgb * g1.a * 0.7 + g2.rgb * g2.rgb * g2.a * 1.1;
  oColor = vec4(sqrt(glow * 0.5), 1.0);
}
)";

}  // namespace sl::shaders

#include "engine/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/small_sort.h"
#include "engine/media/live_picture.h"
#include "engine/render/camera.h"
#include "engine/render/damage.h"
#include "engine/render/gl_shader.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/quality.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer_shaders.h"
#include "engine/render/resolution_scaler.h"
#include "engine/render/textures.h"
#include "engine/render/ui_renderer.h"
#include "engine/ui/canvas.h"

namespace sl {

glm::u8vec4 PixelImage::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
  const size_t i = static_cast<size_t>((y * width + x) * 4);
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

namespace {

struct GpuMesh {
  std::weak_ptr<const Mesh> owner;
  uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
};

// Features of the lit program's variants (its source's defines).
enum LitFeature : unsigned {
  kUnlit = 1,
  kTextured = 2,
  kGloss = 4,
  kTwoSided = 8,
  kShadowed = 16,
  kSpot = 32,
  kCoat = 64,
  kEmissive = 128,
  kNoFog = 256,
  kLitVariants = 512
};

struct LitProgram {
  GLuint id = 0;
  bool failed = false;
  uint64_t pass = 0;  // the camera pass whose uniforms it holds
  GLint viewProj, lightViewProj, color, texScale, emissive, gloss, toSun, sunLinear, ambientDown, ambientUp;
  GLint fogColor, fogRange, camPos, zenithLinear, horizonLinear, coat, toSunShadow;
  GLint spotPos, spotDir, spotColor, spotCone, glowAlpha;
  void find() {
    auto u = [this](const char* n) { return glGetUniformLocation(id, n); };
    viewProj = u("uViewProj"), lightViewProj = u("uLightViewProj"), color = u("uColor"), texScale = u("uTexScale");
    emissive = u("uEmissive"), gloss = u("uGloss"), toSun = u("uToSun"), sunLinear = u("uSunLinear");
    ambientDown = u("uAmbientDown"), ambientUp = u("uAmbientUp"), fogColor = u("uFogColor");
    fogRange = u("uFogRange"), camPos = u("uCamPos");
    zenithLinear = u("uZenithLinear");
    spotPos = u("uSpotPos"), spotDir = u("uSpotDir"), spotColor = u("uSpotColor"), spotCone = u("uSpotCone");
    horizonLinear = u("uHorizonLinear");
    coat = u("uCoat");
    toSunShadow = u("uToSunShadow");
    glowAlpha = u("uGlowAlpha");
    glUseProgram(id);
    glUniform1i(u("uTex"), 0);
    glUniform1i(u("uShadow"), 1);
  }
};

// What every lit variant of one camera pass shares.
struct LitPass {
  glm::mat4 viewProj{1.0f}, lightViewProj{1.0f};
  glm::vec3 toSun{0.0f}, sunLinear{0.0f}, ambientDown{0.0f}, ambientUp{0.0f}, fogColor{0.0f}, camPos{0.0f};
  glm::vec3 zenithLinear{0.0f}, horizonLinear{0.0f};
  glm::vec2 fogRange{0.0f};
  glm::vec3 spotPos{0.0f}, spotDir{0.0f, 0.0f, 1.0f}, spotColor{0.0f}, spotCone{0.9f, 0.95f, 1.0f};
};

struct Draw {
  const MeshRenderer* renderer;
  const GpuMesh* gpu;
  const Mesh::Submesh* sub;
  const Material* material;
  glm::mat4 model;
  float distance;
  float order;        // opaque draws go nearest first by this
  unsigned features;  // LitFeature bits
  GLuint texture;     // 0 when untextured
};

struct ParticleVertex {
  glm::vec3 pos;
  glm::vec2 uv;
  glm::vec4 color;
  float shape;
};

// The particle shader's shape number for a system's shape name.
float particleShape(const std::string& name) {
  static const char* const kShapes[] = {"soft", "square", "streak", "spark", "chip", "flame"};
  for (size_t i = 0; i < std::size(kShapes); ++i) {
    if (name == kShapes[i]) return static_cast<float>(i);
  }
  return 0.0f;
}

// Planes from a view-projection (Gribb and Hartmann), normalised.
std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& m) {
  glm::mat4 t = glm::transpose(m);
  std::array<glm::vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (auto& pl : p) pl /= glm::length(glm::vec3(pl));
  return p;
}

}  // namespace

struct Renderer::Impl {
  DrawableSize drawableSize;
  GLuint depthProg = 0, sky = 0, particleProg = 0, compositeProg = 0, glowProg = 0, glowSumProg = 0;
  // The composite's variants: FXAA (1), BLOOM (2) and FULL_SIZE (4), built
  // on first use.
  std::array<GLuint, 8> composites{};
  std::array<bool, 8> compositeFailed{};
  bool software = false;  // a software rasteriser: no multisampling by default
  bool fewThreads = false;  // and one with at most four threads
  int directResolve = -1;  // whether a multisampled scene resolves straight into the output; -1 not yet known
  std::array<LitProgram, kLitVariants> lits{};
  LitPass litPass;
  uint64_t passId = 0;
  GLuint emptyVao = 0;
  GLuint particleVao = 0, particleVbo = 0;
  std::array<GLuint, 4> instanceRing{};
  GLuint currentInstances = 0;
  uint64_t nextInstanceBuffer = 0;
  std::vector<glm::mat4> instances;
  std::vector<Camera*> cams;  // kept: a frame allocates nothing
  std::vector<ParticleVertex> particleVerts;
  std::unique_ptr<TextureCache> textures;
  std::unique_ptr<UiRenderer> ui;
  std::unordered_map<uint64_t, GpuMesh> meshes;
  RenderTarget scene, resolved, frame, canvas;
  // What glows, at a quarter and a sixteenth of the scene's size, and the
  // glow those make summed (what the composite reads).
  RenderTarget glow, glowSmall, glowSum;
  // A view at full size filtered in place (see kEdgeTileFragment): the
  // view and which of its tiles have an edge or a glow. Programs by FXAA
  // (1) and BLOOM (2), built on first use.
  RenderTarget edgeScene, edgeTiles;
  bool edgeHolds = false;  // edgeScene holds the view the last frame showed
  std::array<GLuint, 4> edgeTileProgs{}, edgeFilterProgs{};
  std::array<bool, 4> edgeFailed{};
  // A scaled view on a software rasteriser (see upscales): filtered at its
  // own size, then stretched to the output's through a target without depth.
  RenderTarget filtered, upscaled;
  std::array<GLuint, 2> upscaleProgs{};  // the view's rows bottom up, top down
  bool upscaleFailed = false;
  // Whether the rasteriser's fast path swaps red and blue (Mesa 22's does,
  // where the source and target are both in the window's byte order); -1
  // not yet known. Where it does, the view is drawn in the usual byte order
  // and its bytes copied as they are: read in the window's order, red and
  // blue change places, and the upscale puts them back.
  int upscaleSwaps = -1;
  RenderTarget swappedScene;
  GLuint swapBuffer = 0;
  GLsizeiptr swapBufferBytes = 0;
  // The tiles read back, and the runs of them drawn again (as line ends).
  GLuint runVao = 0, runVbo = 0;
  std::vector<glm::u8vec4> tileMarks;
  std::vector<glm::vec2> runEnds;
  ResolutionScaler scaler;
  // Resting: the signature of the last frame drawn to the window.
  bool rest = false;
  bool skipped = false;
  bool redraw = false;
  uint64_t lastSignature = 0;
  int stillFrames = 0;
  // What the last drawn frame showed, item by item, and whether the frame
  // target (the canvas) still holds it: a menu where only a little moves is
  // drawn again only there, into the canvas, which is then copied out.
  std::vector<DrawnItem> drawnNow, drawnBefore;
  std::vector<glm::vec4> areas;  // what changed, in window pixels from the top left
  std::vector<glm::ivec4> boxes;  // the same as scissor boxes
  bool canvasHolds = false;
  uint64_t changing = 0;
  // Where the window shows boxes of its back buffer: whether the back
  // buffer holds the last frame shown, and what of this frame to show.
  // The UI's signature this frame and the last: a UI that stays put over a
  // moving view is drawn once into a kept layer and laid over each frame.
  uint64_t uiSignature = 0, uiSignatureBefore = 0;
  bool keepUi = false;
  bool windowShowsPart = false;
  bool backHolds = false;
  glm::ivec4 presentBox{0};
  // Profiling: the pass being drawn and where its counts started.
  bool profiling = false;
  GLuint sampleQuery = 0;
  int pass = -1;
  int passDrawCalls = 0;
  int64_t passTriangles = 0;
  std::chrono::steady_clock::time_point passStart;
  double passCpuStart = 0.0;
  static double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
  }
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  std::vector<Draw> opaque, transparent, offscreenCasters, casters;
  Stats stats;
  uint64_t frames = 0;
  bool drewFrame = false;
  GLuint sceneFbo = 0;  // what the cameras of this frame draw into
  int windowDepthBits = -1;

  ~Impl() {
    for (auto& [id, g] : meshes) {
      glDeleteVertexArrays(1, &g.vao);
      glDeleteBuffers(1, &g.vbo);
      glDeleteBuffers(1, &g.ibo);
    }
    scene.release();
    resolved.release();
    glow.release();
    glowSmall.release();
    glowSum.release();
    edgeScene.release();
    edgeTiles.release();
    filtered.release();
    upscaled.release();
    swappedScene.release();
    frame.release();
    canvas.release();
    if (sampleQuery) glDeleteQueries(1, &sampleQuery);
    if (swapBuffer) glDeleteBuffers(1, &swapBuffer);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteVertexArrays(1, &particleVao);
    glDeleteBuffers(1, &particleVbo);
    glDeleteBuffers(static_cast<GLsizei>(instanceRing.size()), instanceRing.data());
    for (GLuint p : composites) {
      if (p && p != compositeProg) glDeleteProgram(p);
    }
    for (GLuint p : edgeTileProgs) {
      if (p) glDeleteProgram(p);
    }
    for (GLuint p : edgeFilterProgs) {
      if (p) glDeleteProgram(p);
    }
    for (GLuint p : upscaleProgs) {
      if (p) glDeleteProgram(p);
    }
    if (runVao) glDeleteVertexArrays(1, &runVao);
    if (runVbo) glDeleteBuffers(1, &runVbo);
    for (GLuint p : {depthProg, sky, particleProg, compositeProg, glowProg, glowSumProg}) {
      if (p) glDeleteProgram(p);
    }
    for (GLuint p : skies) {
      if (p) glDeleteProgram(p);
    }
    for (const LitProgram& p : lits) {
      if (p.id) glDeleteProgram(p.id);
    }
    ui.reset();
    textures.reset();
  }

  const GpuMesh* upload(const MeshPtr& mesh) {
    GpuMesh& g = meshes[mesh->id()];
    if (g.vao && g.version == mesh->version()) return &g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
      const GLsizei stride = sizeof(Vertex);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
      // The per-instance matrix; drawRun points it into the pass's upload.
      glBindBuffer(GL_ARRAY_BUFFER, instanceRing[0]);
      for (GLuint k = 0; k < 4; ++k) {
        glEnableVertexAttribArray(4 + k);
        glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4), reinterpret_cast<void*>(k * sizeof(glm::vec4)));
        glVertexAttribDivisor(4 + k, 1);
      }
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    } else {
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices().size() * sizeof(Vertex)),
                 mesh->vertices().data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices().size() * sizeof(uint32_t)),
                 mesh->indices().data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.owner = mesh;
    g.version = mesh->version();
    return &g;
  }

  // Meshes no renderer holds any more give their buffers back.
  void collectMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.owner.expired()) {
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
  }

  bool ensureShadowMap(int size) {
    if (shadowFbo && shadowSize == size) return true;
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    shadowSize = size;
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) log::warning("Renderer: no shadow map on this GL; shadows off");
    return ok;
  }

  // Every instance matrix of a pass goes up in one buffer before its first
  // draw: refilling a buffer the pending draws still read makes a software
  // driver finish them first, which serialised the whole frame draw by draw.
  // Buffers are taken round-robin so none is refilled while still queued.
  void uploadInstances(const std::vector<Draw>& list) {
    instances.clear();
    for (const Draw& d : list) instances.push_back(d.model);
    if (instances.empty()) return;
    currentInstances = instanceRing[nextInstanceBuffer++ % instanceRing.size()];
    glBindBuffer(GL_ARRAY_BUFFER, currentInstances);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(glm::mat4)), instances.data(),
                 GL_STREAM_DRAW);
  }

  // Draws list[i, j) that share mesh, range and material as one instanced
  // call, reading their matrices from the pass's upload.
  void drawRun(const std::vector<Draw>& list, size_t i, size_t j) {
    glBindBuffer(GL_ARRAY_BUFFER, currentInstances);
    const size_t first = i * sizeof(glm::mat4);
    for (GLuint k = 0; k < 4; ++k) {
      glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                            reinterpret_cast<void*>(first + k * sizeof(glm::vec4)));
    }
    const Draw& d = list[i];
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(d.sub->indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(d.sub->firstIndex) * sizeof(uint32_t)),
                            static_cast<GLsizei>(j - i));
    ++stats.drawCalls;
    stats.triangles += static_cast<int64_t>(d.sub->indexCount / 3) * static_cast<int64_t>(j - i);
  }
  static bool sameRun(const Draw& a, const Draw& b) {
    return a.material == b.material && a.gpu == b.gpu && a.sub == b.sub;
  }

  // Instanced runs (one mesh range, one material) nearest first: the depth
  // test then throws away what a nearer run hides before it is shaded, and
  // a software rasteriser's frame is mostly shading. The program and
  // material changes this costs are cheap beside the pixels it saves.
  std::vector<Draw> sorted;
  struct Run {
    float nearest;
    size_t from, to;
  };
  std::vector<Run> runs;
  void sortNearestFirst(std::vector<Draw>& list) {
    std::sort(list.begin(), list.end(), [](const Draw& a, const Draw& b) {
      if (a.material != b.material) return a.material < b.material;
      if (a.gpu != b.gpu) return a.gpu < b.gpu;
      if (a.sub != b.sub) return a.sub < b.sub;
      return a.order < b.order;
    });
    runs.clear();
    for (size_t i = 0; i < list.size();) {
      size_t j = i + 1;
      while (j < list.size() && sameRun(list[j], list[i])) ++j;
      runs.push_back({list[i].order, i, j});
      i = j;
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
      return a.nearest != b.nearest ? a.nearest < b.nearest : a.from < b.from;
    });
    sorted.clear();
    for (const Run& r : runs) sorted.insert(sorted.end(), list.begin() + static_cast<std::ptrdiff_t>(r.from),
                                            list.begin() + static_cast<std::ptrdiff_t>(r.to));
    list.swap(sorted);
  }

  // Built on first use; a variant that fails falls back to the plain one.
  LitProgram& litProgram(unsigned features) {
    LitProgram& p = lits[features % kLitVariants];
    if (p.id || (p.failed && features == 0)) return p;
    if (p.failed) return litProgram(0);
    std::string defines;
    if (features & kUnlit) defines += "#define UNLIT\n";
    if (features & kTextured) defines += "#define TEXTURED\n";
    if (features & kGloss) defines += "#define GLOSS\n";
    if (features & kTwoSided) defines += "#define TWO_SIDED\n";
    if (features & kShadowed) defines += "#define SHADOWED\n";
    if (features & kSpot) defines += "#define SPOT\n";
    if (features & kCoat) defines += "#define CLEAR_COAT\n";
    if (features & kEmissive) defines += "#define EMISSIVE\n";
    if (features & kNoFog) defines += "#define NO_FOG\n";
    p.id = gl::buildProgram("lit", shaders::kLitVertex, shaders::kLitFragment, defines);
    if (!p.id) {
      p.failed = true;
      return features == 0 ? p : litProgram(0);
    }
    p.find();
    return p;
  }
  void usePass(LitProgram& p) {
    glUseProgram(p.id);
    if (p.pass == passId) return;
    p.pass = passId;
    const LitPass& l = litPass;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(l.viewProj));
    glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, glm::value_ptr(l.lightViewProj));
    glUniform3fv(p.toSun, 1, glm::value_ptr(l.toSun));
    glUniform3fv(p.toSunShadow, 1, glm::value_ptr(l.toSun));
    glUniform3fv(p.sunLinear, 1, glm::value_ptr(l.sunLinear));
    glUniform3fv(p.ambientDown, 1, glm::value_ptr(l.ambientDown));
    glUniform3fv(p.ambientUp, 1, glm::value_ptr(l.ambientUp));
    glUniform3fv(p.fogColor, 1, glm::value_ptr(l.fogColor));
    glUniform2fv(p.fogRange, 1, glm::value_ptr(l.fogRange));
    glUniform3fv(p.camPos, 1, glm::value_ptr(l.camPos));
    glUniform3fv(p.zenithLinear, 1, glm::value_ptr(l.zenithLinear));
    glUniform3fv(p.horizonLinear, 1, glm::value_ptr(l.horizonLinear));
    if (p.spotPos >= 0) {
      glUniform3fv(p.spotPos, 1, glm::value_ptr(l.spotPos));
      glUniform3fv(p.spotDir, 1, glm::value_ptr(l.spotDir));
      glUniform3fv(p.spotColor, 1, glm::value_ptr(l.spotColor));
      glUniform3fv(p.spotCone, 1, glm::value_ptr(l.spotCone));
    }
  }

  // The sky's variants: night (stars, moon) times the skyline's shape.
  static constexpr int kSkyShapes = 5;
  std::array<GLuint, 2 * kSkyShapes> skies{};
  std::array<bool, 2 * kSkyShapes> skyFailed{};
  static std::string skySource() { return std::string(shaders::kSkyColor) + shaders::kSkyFragment; }
  GLuint skyProgram(const SkySettings& s) {
    const bool night = s.moonDisc || s.stars > 0.0f;
    const int shape = std::clamp(static_cast<int>(s.skyline), 0, kSkyShapes - 1);
    const size_t k = static_cast<size_t>((night ? kSkyShapes : 0) + shape);
    if (k == 0) return sky;
    if (!skies[k] && !skyFailed[k]) {
      static const char* const kShapes[] = {"", "SKYLINE_HILLS", "SKYLINE_MOUNTAINS", "SKYLINE_DUNES", "SKYLINE_CITY"};
      std::string defines = night ? "#define NIGHT\n" : "";
      if (shape > 0) defines += std::string("#define ") + kShapes[shape] + "\n";
      skies[k] = gl::buildProgram("sky", shaders::kSkyVertex, skySource(), defines);
      skyFailed[k] = skies[k] == 0;
    }
    return skies[k] ? skies[k] : sky;
  }

  void beginPass(int which) {
    pass = which;
    passDrawCalls = stats.drawCalls;
    passTriangles = stats.triangles;
    if (!profiling) return;
    glFinish();
    passStart = std::chrono::steady_clock::now();
    passCpuStart = processCpuMs();
    if (sampleQuery) glBeginQuery(GL_SAMPLES_PASSED, sampleQuery);
  }
  // Full-window passes over a texture: no depth, blending or culling, the
  // texture on unit 0; endScreenPass puts depth back for the next frame.
  void beginScreenPass(GLuint tex) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
  }
  void endScreenPass() {
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
  }

  void endPass() {
    Stats::PassStats& p = stats.passes[static_cast<size_t>(pass)];
    p.drawCalls += stats.drawCalls - passDrawCalls;
    p.triangles += stats.triangles - passTriangles;
    if (!profiling) return;
    if (sampleQuery) glEndQuery(GL_SAMPLES_PASSED);
    glFinish();
    p.ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - passStart).count();
    p.cpuMs += processCpuMs() - passCpuStart;
    if (sampleQuery) {
      GLuint64 n = 0;
      glGetQueryObjectui64v(sampleQuery, GL_QUERY_RESULT, &n);
      p.samples = std::max<int64_t>(p.samples, 0) + static_cast<int64_t>(n);
    }
  }

  // The window pixels a mesh may cover from the cameras listed in itemViews
  // (y down); the whole window when it reaches behind one.
  glm::vec4 screenRect(const MeshRenderer& r, size_t views, glm::ivec2 size) const {
    const glm::vec4 all(0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y));
    const Mesh& m = *r.mesh();
    const glm::mat4 model = r.object().worldMatrix();
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (size_t v = 0; v < views; ++v) {
      const glm::mat4 mvp = itemViews[v] * model;
      for (int k = 0; k < 8; ++k) {
        const glm::vec3 corner((k & 1) ? m.boundsMax().x : m.boundsMin().x, (k & 2) ? m.boundsMax().y : m.boundsMin().y,
                               (k & 4) ? m.boundsMax().z : m.boundsMin().z);
        const glm::vec4 c = mvp * glm::vec4(corner, 1.0f);
        if (c.w < 1e-3f) return all;
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        const glm::vec2 px((ndc.x * 0.5f + 0.5f) * static_cast<float>(size.x), (0.5f - ndc.y * 0.5f) * static_cast<float>(size.y));
        lo = glm::min(lo, px), hi = glm::max(hi, px);
      }
    }
    if (views == 0) return glm::vec4(0.0f);
    return glm::vec4(glm::floor(lo) - 2.0f, glm::ceil(hi) + 2.0f);
  }

  // A hash of what the 3D view would draw now: cameras, every visible mesh
  // with its place and materials, the light, sky and fog. Live particles
  // always count as a change. With `items`, each mesh goes there instead,
  // with the window pixels it may cover, wherever a change to it shows only
  // there (no sun shadows or headlights cast it further).
  std::array<glm::mat4, 4> itemViews{};
  uint64_t sceneSignature(Engine& engine, glm::ivec2 size, std::vector<DrawnItem>* items) {
    uint64_t h = 14695981039346656037ull;
    auto mixBytes = [&h](const void* data, size_t n) {
      const auto* p = static_cast<const unsigned char*>(data);
      for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    auto mix = [&mixBytes](const auto& v) { mixBytes(&v, sizeof(v)); };
    size_t views = 0;
    for (const Camera* c : Camera::enabledCameras()) {
      if (!c->isActiveAndEnabled()) continue;
      mix(c->object().worldMatrix()), mix(c->fieldOfView()), mix(c->nearClip()), mix(c->farClip()), mix(c->depth());
      // The far plane moves no pixel sideways; the drawn one is at most this.
      if (views < itemViews.size()) {
        itemViews[views++] = glm::perspectiveLH_NO(glm::radians(c->fieldOfView()),
                                                   static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1)),
                                                   c->nearClip(), std::max(c->farClip(), c->nearClip() * 2.0f)) *
                             c->viewMatrix();
      } else {
        items = nullptr;
      }
    }
    const quality::Settings q = quality::current();
    if (q.shadows) items = nullptr;
    const Environment* env = nullptr;
    for (const auto& root : engine.roots()) {
      if (root->activeInHierarchy() && (env = root->getInChildren<Environment>())) break;
    }
    if (items && q.spotLights && env && env->spotLights > 0.0f) {
      for (const SpotLight* l : SpotLight::live()) {
        if (l->isActiveAndEnabled() && l->intensity() > 0.0f) items = nullptr;
      }
    }
    const uint64_t global = h;
    for (const MeshRenderer* r : MeshRenderer::live()) {
      if (!r->visible()) continue;
      if (items) h = 14695981039346656037ull;
      mix(r), mix(r->mesh()->id()), mix(r->mesh()->version()), mix(r->object().worldMatrix());
      for (const MaterialPtr& m : r->materials()) {
        if (!m) continue;
        mix(m.get()), mix(m->color()), mix(m->emissive()), mix(m->gloss()), mix(m->textureScale());
        mix(m->transparent()), mix(m->unlit()), mix(m->doubleSided());
        mixBytes(m->texture().data(), m->texture().size());
        if (const media::LivePicture::Entry* live = media::LivePicture::find(m->texture())) mix(live->version);
      }
      if (items) items->push_back({h, screenRect(*r, views, size)});
    }
    if (items) h = global;
    for (const ParticleSystem* ps : ParticleSystem::live()) {
      if (!ps->particles().empty()) mix(++changing);
    }
    for (const auto& root : engine.roots()) {
      if (!root->activeInHierarchy()) continue;
      if (const Light* sun = root->getInChildren<Light>()) {
        mix(sun->direction()), mix(sun->color()), mix(sun->intensity()), mix(sun->shadows()), mix(sun->isActiveAndEnabled());
      }
      if (const Environment* env = root->getInChildren<Environment>()) mix(env->sky), mix(env->fog), mix(env->ambient);
    }
    return h;
  }

  // The scale adaptive resolution (or a fixed setting) puts on the 3D view.
  float viewScale(const quality::Settings& q) {
    if (const float fixed = quality::fixedResolutionScale(); fixed > 0.0f) return fixed;
    if (!quality::adaptiveResolution()) {
      scaler.reset();
      return 1.0f;
    }
    const int fps = screen::targetFrameRate();
    // A scaled view on a software rasteriser costs its upscale more: a step
    // down to 90 % saves about that much, to 80 % clearly more.
    scaler.configure(1000.0 / (fps > 0 ? fps : 60), q.minResolutionScale,
                     software ? 2.0f * ResolutionScaler::kStep : ResolutionScaler::kStep);
    return scaler.scale();
  }
  glm::ivec2 sceneSizeFor(const quality::Settings& q, glm::ivec2 size) {
    glm::ivec2 sceneSize = glm::max(glm::ivec2(glm::vec2(size) * q.resolutionScale), glm::ivec2(1));
    // The quality level's own scale only takes a large window down towards
    // the canvas's reference size: below that detail blurs. Going lower is
    // adaptive resolution's call, when frames run late.
    if (q.resolutionScale < 1.0f) sceneSize = glm::max(sceneSize, glm::min(size, glm::ivec2(Canvas::kReferenceSize)));
    return glm::max(glm::ivec2(glm::vec2(sceneSize) * viewScale(q) + 0.5f), glm::ivec2(1));
  }
  // Whether the 3D view goes through the composite pass on its way to the
  // output. Without one (full size, nothing to do on the whole picture) the
  // cameras draw straight into it: a software rasteriser pays a full pass
  // over every pixel for each copy.
  bool needsComposite(const quality::Settings& q, glm::ivec2 sceneSize, glm::ivec2 size) const {
    const bool whole = q.compositeAtFullSize || (q.tilesAtFullSize && quality::tiledFilter() == quality::TiledFilter::kOff);
    return sceneSize != size || samples(q) > 0 || (whole && (q.antiAlias || q.bloom > 0.0f));
  }
  int samples(const quality::Settings& q) const {
    switch (quality::multisample()) {
      case quality::Multisample::kOn: return q.msaaSamples;
      case quality::Multisample::kOff: return 0;
      default: return software ? 0 : q.msaaSamples;
    }
  }
  // The edge filter only for a scene that could not be multisampled.
  bool edgeFilter(const quality::Settings& q) const { return q.antiAlias && scene.samples == 0; }
  // Which of the in-place programs a level takes: FXAA (1), BLOOM (2).
  size_t inPlaceKind(const quality::Settings& q) const {
    return (q.antiAlias ? 1u : 0u) | (q.bloom > 0.0f && glowProg && glowSumProg ? 2u : 0u);
  }
  // A view at full size that a level filters or lets glow: drawn into a
  // texture laid out as the window is, copied out as it is (a memory copy on
  // a software rasteriser) and drawn again only in the tiles where the
  // filter or the glow changes something.
  bool filtersInPlace(const quality::Settings& q, glm::ivec2 sceneSize, glm::ivec2 size) {
    const size_t k = inPlaceKind(q);
    if (!byTiles(q)) return false;
    return k != 0 && (q.compositeAtFullSize || q.tilesAtFullSize) && sceneSize == size && samples(q) == 0 &&
           edgePrograms(k);
  }
  // Whether a level's full-size view is filtered by tiles here. MEDIUM and
  // HIGH only on few threads: on more, the copy's wait costs them more by
  // the clock than the pass it saves. LOW on any: its one way to smooth.
  bool byTiles(const quality::Settings& q) const {
    switch (quality::tiledFilter()) {
      case quality::TiledFilter::kOff: return false;
      case quality::TiledFilter::kOn: return true;
      default: return fewThreads || q.tilesAtFullSize;
    }
  }
  bool edgePrograms(size_t k) {
    if (edgeFailed[k]) return false;
    if (edgeFilterProgs[k]) return true;
    std::string defines = (k & 1) ? "#define FXAA\n" : "";
    if (k & 2) defines += "#define BLOOM\n";
    // The driver says whether a target's rows can run top down only once
    // one is made: the programs are built with the first.
    if (!edgeScene.fbo) {
      edgeScene.windowLayout = true;
      if (!edgeScene.ensure(glm::ivec2(16), 0, true)) {
        edgeFailed[k] = true;
        return false;
      }
    }
    if (edgeScene.topDown) defines += "#define TOP_DOWN\n";
    // Runs are drawn as lines a tile wide; a driver without those takes
    // the whole pass.
    GLfloat widths[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, widths);
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glLineWidth(static_cast<float>(kEdgeTile));  // a forward-compatible context refuses it
    const bool wide = glGetError() == GL_NO_ERROR;
    glLineWidth(1.0f);
    if (!wide || widths[1] < static_cast<float>(kEdgeTile)) {
      log::info("Renderer: no lines " + std::to_string(kEdgeTile) + " pixels wide; the view goes through the whole composite");
      edgeFailed[k] = true;
      return false;
    }
    edgeTileProgs[k] = gl::buildProgram("edge tiles", shaders::kCompositeVertex, shaders::kEdgeTileFragment,
                                        defines + "#define kEdgeTargetWidth " + std::to_string(kEdgeTargetWidth) + "\n");
    edgeFilterProgs[k] = gl::buildProgram("edge filter", shaders::kEdgeRunVertex, shaders::kCompositeFragment,
                                          defines + "#define FULL_SIZE\n");
    if (!edgeTileProgs[k] || !edgeFilterProgs[k]) {
      log::warning("Renderer: no tiled edge filter; the view goes through the whole composite");
      edgeFailed[k] = true;
      return false;
    }
    glUseProgram(edgeTileProgs[k]);
    gl::set(edgeTileProgs[k], "uScene", 0);
    if (k & 2) gl::set(edgeTileProgs[k], "uGlow", 2);
    glUseProgram(edgeFilterProgs[k]);
    gl::set(edgeFilterProgs[k], "uScene", 0);
    if (k & 2) gl::set(edgeFilterProgs[k], "uGlow", 2);
    if (!runVao) {
      glGenVertexArrays(1, &runVao);
      glGenBuffers(1, &runVbo);
      glBindVertexArray(runVao);
      glBindBuffer(GL_ARRAY_BUFFER, runVbo);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
      glBindVertexArray(0);
      glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    return true;
  }
  // The side of a tile filtered in place; the tile pass marks the sixteen
  // of a 16x16 block in one pixel.
  static constexpr int kEdgeTile = 4;
  // The tile marks' target: eight of a software rasteriser's 64-pixel bins
  // across, so that its threads share the work (the block grid's own shape
  // fell in one or two bins and left a thread alone with it).
  static constexpr int kEdgeTargetWidth = 512;
  void filterInPlace(GLuint out, glm::ivec2 size, const quality::Settings& q);
  // A scaled view on a software rasteriser: drawn into the window-layout
  // target at its own size, filtered and lit there by tiles as a full-size
  // view is, then stretched to the output by one bilinear read a pixel. The
  // whole composite reads seven filtered taps for each output pixel instead,
  // which cost more than the smaller view saves. kOff keeps the composite.
  bool upscales(const quality::Settings& q, glm::ivec2 sceneSize, glm::ivec2 size) {
    if (!software || sceneSize == size || samples(q) > 0 || quality::tiledFilter() == quality::TiledFilter::kOff) {
      return false;
    }
    if (upscaleFailed) return false;
    if (!upscaleProgs[0]) {
      for (size_t topDown = 0; topDown < upscaleProgs.size(); ++topDown) {
        upscaleProgs[topDown] = gl::buildProgram("upscale", shaders::kUpscaleVertex, shaders::kUpscaleFragment,
                                                 topDown ? "#define TOP_DOWN\n" : "");
        if (!upscaleProgs[topDown]) {
          log::warning("Renderer: no upscale pass; a scaled view goes through the whole composite");
          upscaleFailed = true;
          return false;
        }
        glUseProgram(upscaleProgs[topDown]);
        gl::set(upscaleProgs[topDown], "uScene", 0);
      }
    }
    edgeScene.windowLayout = true;
    if (upscaleSwaps < 0) {
      upscaleSwaps = upscaleSwapsRedAndBlue();
      if (upscaleSwaps == 1) {
        log::info("Renderer: the rasteriser's upscale swaps red and blue; the scaled view is drawn to make up for it");
      }
    }
    // The copy that makes up for it reads a texture back: not on ES.
    if (upscaleSwaps == 1 && gl::isEs()) return false;
    return true;
  }
  // One upscale of a red picture, read back.
  int upscaleSwapsRedAndBlue() {
    RenderTarget from, to;
    from.windowLayout = to.windowLayout = true;
    int swaps = 0;
    if (from.ensure(glm::ivec2(32), 0, false) && to.ensure(glm::ivec2(64), 0, false)) {
      beginScreenPass(from.texture);
      glBindFramebuffer(GL_FRAMEBUFFER, from.fbo);
      glViewport(0, 0, 32, 32);
      glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glBindFramebuffer(GL_FRAMEBUFFER, to.fbo);
      glViewport(0, 0, 64, 64);
      glUseProgram(upscaleProgs[from.topDown ? 1 : 0]);
      glDrawArrays(GL_TRIANGLES, 0, 6);
      std::array<uint8_t, 4> px{};
      glReadPixels(20, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
      swaps = px[2] > 128 && px[0] < 128 ? 1 : 0;
      endScreenPass();
    }
    from.release();
    to.release();
    return swaps;
  }
  void upscaleView(GLuint out, glm::ivec2 size, const quality::Settings& q);
  GLuint compositeProgram(const quality::Settings& q, bool fullSize) {
    const size_t k = (edgeFilter(q) ? 1u : 0u) | (q.bloom > 0.0f ? 2u : 0u) | (fullSize ? 4u : 0u);
    if (k == 0) return compositeProg;
    if (!composites[k] && !compositeFailed[k]) {
      std::string defines = (k & 1) ? "#define FXAA\n" : "";
      if (k & 2) defines += "#define BLOOM\n";
      if (k & 4) defines += "#define FULL_SIZE\n";
      composites[k] = gl::buildProgram("composite", shaders::kCompositeVertex, shaders::kCompositeFragment, defines);
      compositeFailed[k] = composites[k] == 0;
      if (composites[k]) {
        glUseProgram(composites[k]);
        gl::set(composites[k], "uScene", 0);
        if (k & 2) gl::set(composites[k], "uGlow", 1);
      }
    }
    return composites[k] ? composites[k] : compositeProg;
  }
  void composite(GLuint out, glm::ivec2 size, const quality::Settings& q);
  // The glow the bloom adds: what glows, box-filtered to a quarter of the
  // scene's size in one small pass, and a sixteenth of it by the same
  // box filter from that (one small draw: a mipmap's two levels took two
  // copies, and each wakes a software rasteriser's threads). Mipmapping
  // the whole scene instead made every level of it from the full picture,
  // which cost a software rasteriser more than the composite itself. The
  // two levels are summed at the quarter size, so that the composite reads
  // one glow texel a pixel, not two (a fifth of its time on a software
  // rasteriser). Returns the texture of that sum, 0 if there is none.
  GLuint drawGlow(GLuint sceneTexture, glm::ivec2 sceneSize) {
    const glm::ivec2 want = glm::max(sceneSize / 4, glm::ivec2(1));
    const glm::ivec2 small = glm::max(want / 4, glm::ivec2(1));
    if (!glow.ensure(want, 0, false) || !glowSmall.ensure(small, 0, false) || !glowSum.ensure(want, 0, false)) return 0;
    glBindFramebuffer(GL_FRAMEBUFFER, glow.fbo);
    glViewport(0, 0, want.x, want.y);
    glUseProgram(glowProg);
    gl::set(glowProg, "uSceneTexel", 1.0f / glm::vec2(sceneSize));
    glBindTexture(GL_TEXTURE_2D, sceneTexture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glBindFramebuffer(GL_FRAMEBUFFER, glowSmall.fbo);
    glViewport(0, 0, small.x, small.y);
    gl::set(glowProg, "uSceneTexel", 1.0f / glm::vec2(want));
    glBindTexture(GL_TEXTURE_2D, glow.texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, glowSum.fbo);
    glViewport(0, 0, want.x, want.y);
    glUseProgram(glowSumProg);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glowSmall.texture);
    glActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats.drawCalls += 2;
    glBindTexture(GL_TEXTURE_2D, sceneTexture);
    return glowSum.texture;
  }

  // toWindow: the default framebuffer, else `into` (the frame target
  // screenshots read, or the canvas). A scissor box (GL's: from the bottom
  // left) draws only there.
  void render(Engine& engine, bool toWindow, const glm::ivec4* scissor = nullptr, RenderTarget* into = nullptr);
  // Below this share of the window a change is drawn on its own.
  static constexpr float kPartial = 0.4f;
  const glm::ivec4* scissorBox = nullptr;
  bool windowHasDepth() {
    if (windowDepthBits < 0) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
      }  // an older error must not read as "no depth"
      GLint bits = 0;
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
      windowDepthBits = glGetError() == GL_NO_ERROR ? bits : 0;
    }
    return windowDepthBits >= 16;
  }
  // A flat opaque quad seen from above (the ground under a course): every
  // view ray that dips steeply enough meets it, so no sky shows there.
  struct Floor {
    bool found = false;
    float y = 0.0f;
    std::array<glm::vec2, 4> corners{};  // in order round it, x and z
  };
  Floor floor;
  static bool asFloor(const Mesh& m, const glm::mat4& model, bool doubleSided, Floor& out);
  // The boxes of the view that can show sky, in NDC; none means all of it.
  static constexpr int kSkyMaxRuns = 80;
  std::vector<glm::vec4> skyRuns;
  float skyBoxes(const glm::mat3& rayBasis, const glm::vec3& camPos, float nearClip, float farClip, float tanCorner);
  void drawCamera(Camera& cam, glm::ivec2 size, const quality::Settings& q, const Light* sun, const Environment* env);
  glm::mat4 renderShadows(const Camera& cam, const glm::vec3& toSun, const quality::Settings& q);
  void drawParticles(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& camPos, float drawDistance);
};

std::unique_ptr<Renderer> Renderer::create(Engine& engine, DrawableSize size) {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  const bool es = gl::isEs();
  if ((!es && (major * 10 + minor) < 33) || (es && major < 3)) {
    log::error("Renderer: OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
               " is too old; the game needs OpenGL 3.3 (or OpenGL ES 3.0). Install Mesa with "
               "./scripts/install-deps.sh or update the graphics driver");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->drawableSize = std::move(size);
  // Multisampling is cheap on a GPU; a software rasteriser shades, tests and
  // stores every sample, so there edges go through the edge filter instead.
  {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string r = name ? name : "";
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    for (const char* soft : {"llvmpipe", "softpipe", "swiftshader", "software", "basic render"}) {
      impl->software = impl->software || r.find(soft) != std::string::npos;
    }
    log::info(impl->software ? "Renderer: a software rasteriser; edges are smoothed by an edge filter"
                             : "Renderer: edges are smoothed by multisampling");
    // Its threads: as many as the process may run on, unless set.
    int threads = 0;
    if (const char* n = std::getenv("LP_NUM_THREADS")) threads = std::atoi(n);
    if (threads <= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      threads = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 16;
    }
    impl->fewThreads = impl->software && threads <= 4;
  }
  impl->depthProg = gl::buildProgram("shadow", shaders::kDepthVertex, shaders::kDepthFragment);
  impl->sky = gl::buildProgram("sky", shaders::kSkyVertex, Impl::skySource());
  impl->particleProg = gl::buildProgram("particles", shaders::kParticleVertex, shaders::kParticleFragment);
  impl->compositeProg = gl::buildProgram("composite", shaders::kCompositeVertex, shaders::kCompositeFragment);
  if (!impl->litProgram(0).id || !impl->depthProg || !impl->sky || !impl->particleProg || !impl->compositeProg) {
    return nullptr;
  }
  glUseProgram(impl->compositeProg);
  gl::set(impl->compositeProg, "uScene", 0);
  // Without it there is no bloom, and nothing else is lost.
  impl->glowProg = gl::buildProgram("glow", shaders::kCompositeVertex, shaders::kGlowFragment);
  impl->glowSumProg = gl::buildProgram("glow sum", shaders::kCompositeVertex, shaders::kGlowSumFragment);
  if (impl->glowProg && impl->glowSumProg) {
    glUseProgram(impl->glowProg);
    gl::set(impl->glowProg, "uScene", 0);
    glUseProgram(impl->glowSumProg);
    gl::set(impl->glowSumProg, "uGlow", 0);
    gl::set(impl->glowSumProg, "uGlowSmall", 1);
  }
  glUseProgram(0);
  // The edge filter takes neighbours from derivatives: per row and column.
  glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_NICEST);
  // Pixel counts for the profile; ES 3.0 only knows "any samples".
  if (!es) glGenQueries(1, &impl->sampleQuery);
  glGenVertexArrays(1, &impl->emptyVao);
  glGenVertexArrays(1, &impl->particleVao);
  glGenBuffers(1, &impl->particleVbo);
  glGenBuffers(static_cast<GLsizei>(impl->instanceRing.size()), impl->instanceRing.data());
  glBindVertexArray(impl->particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, impl->particleVbo);
  const GLsizei stride = sizeof(ParticleVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleVertex, shape)));
  glBindVertexArray(0);
  impl->textures = std::make_unique<TextureCache>();
  // The procedural textures are made up front so the first frames don't stall.
  for (const std::string& name : pictures::builtInNames()) impl->textures->get(name);
  impl->ui = UiRenderer::create(*impl->textures);
  return std::unique_ptr<Renderer>(new Renderer(engine, std::move(impl)));
}

Renderer::Renderer(Engine& engine, std::unique_ptr<Impl> impl) : engine_(engine), impl_(std::move(impl)) {}

Renderer::~Renderer() = default;

const Renderer::Stats& Renderer::stats() const { return impl_->stats; }

const char* Renderer::passName(int pass) {
  static constexpr std::array<const char*, kPassCount> kNames = {"shadow",    "opaque",    "sky", "transparent",
                                                                  "particles", "composite", "ui"};
  return pass >= 0 && pass < kPassCount ? kNames[static_cast<size_t>(pass)] : "";
}

void Renderer::setProfiling(bool on) { impl_->profiling = on; }

void Renderer::frameDone(double workMs) {
  if (!quality::adaptiveResolution() || quality::fixedResolutionScale() > 0.0f) return;
  const float before = impl_->scaler.scale();
  const float now = impl_->scaler.feed(workMs);
  if (now != before) {
    log::info("Renderer: the 3D view's scale " + std::string(now < before ? "steps down" : "goes back up") + " to " +
              std::to_string(static_cast<int>(std::lround(now * 100.0f))) + " % (the slowest quarter of frames took " +
              std::to_string(static_cast<int>(std::lround(impl_->scaler.slowMs()))) + " ms and more)");
  }
}

float Renderer::resolutionScale() const {
  const float fixed = quality::fixedResolutionScale();
  if (fixed > 0.0f) return fixed;
  return quality::adaptiveResolution() ? impl_->scaler.scale() : 1.0f;
}

void Renderer::setRestWhenStill(bool on) { impl_->rest = on; }
bool Renderer::frameSkipped() const { return impl_->skipped; }
void Renderer::redrawNext() { impl_->redraw = true; }
void Renderer::setWindowShowsPart(bool on) {
  impl_->windowShowsPart = on;
  impl_->backHolds = false;
}
glm::ivec4 Renderer::presentBox() const { return impl_->presentBox; }

void Renderer::onRender() {
  Impl& m = *impl_;
  m.skipped = false;
  m.presentBox = glm::ivec4(0);
  if (m.rest) {
    // Half a second at most between two drawn frames: whatever the
    // signature might miss shows soon all the same.
    constexpr int kLongestRest = 30;
    const glm::ivec2 size = m.drawableSize();
    m.drawnNow.clear();
    // Items alone differ from frame to frame; the rest changes everything.
    uint64_t sig = m.sceneSignature(engine_, size, &m.drawnNow);
    m.uiSignatureBefore = m.uiSignature;
    m.uiSignature = m.ui ? m.ui->signature(engine_, size, &m.drawnNow) : 0;
    sig = sig * 31 + static_cast<uint64_t>(quality::level() + 7) * 131 +
          static_cast<uint64_t>(resolutionScale() * 1000.0f);
    sig = sig * 31 + static_cast<uint64_t>(size.x) * 65599u + static_cast<uint64_t>(size.y);
    const bool same = sig == m.lastSignature && m.drewFrame && !m.redraw;
    const bool changed = same && damagedAreas(m.drawnNow, m.drawnBefore, m.areas);
    m.drawnBefore.swap(m.drawnNow);
    if (same && !changed && ++m.stillFrames < kLongestRest) {
      m.skipped = true;
      return;
    }
    m.stillFrames = 0;
    m.lastSignature = sig;
    // A small change is drawn again only where it is; a large one, or any
    // change to the cameras, light or sky, draws the whole frame straight
    // into the window as always.
    // Each changed box in the window, as GL's scissor boxes (from the bottom
    // left), with their share of the window and the box round them all.
    const glm::vec2 window(size);
    float part = 0.0f;
    m.boxes.clear();
    glm::ivec4 around(0);
    for (glm::vec4 a : m.areas) {
      a = glm::vec4(glm::max(glm::vec2(a), glm::vec2(0.0f)), glm::min(glm::vec2(a.z, a.w), window));
      if (a.z <= a.x || a.w <= a.y) continue;
      part += (a.z - a.x) * (a.w - a.y) / (window.x * window.y);
      const glm::ivec4 b(glm::floor(a.x), glm::floor(window.y - a.w), glm::ceil(a.z) - glm::floor(a.x),
                         glm::ceil(window.y - a.y) - glm::floor(window.y - a.w));
      if (m.boxes.empty()) {
        around = b;
      } else {
        const glm::ivec2 lo = glm::min(glm::ivec2(around), glm::ivec2(b)),
                         hi = glm::max(glm::ivec2(around) + glm::ivec2(around.z, around.w), glm::ivec2(b) + glm::ivec2(b.z, b.w));
        around = glm::ivec4(lo, hi - lo);
      }
      m.boxes.push_back(b);
    }
    // Only a view drawn straight into its output can be drawn in part: the
    // composite pass reads the whole picture (its glow reaches far).
    const quality::Settings q = quality::current();
    const bool straight = !m.needsComposite(q, m.sceneSizeFor(q, size), size);
    if (same && straight && (!changed || part < Impl::kPartial)) {
      m.redraw = false;
      if (m.windowShowsPart) {
        // Straight into the back buffer, which keeps the last frame: the
        // first frame after a swap (whose back buffer is undefined) is whole.
        const bool partial = changed && m.backHolds && !m.boxes.empty();
        m.canvasHolds = false;
        if (partial) {
          for (const glm::ivec4& box : m.boxes) m.render(engine_, true, &box);
        } else {
          m.render(engine_, true);
        }
        m.presentBox = partial ? around : glm::ivec4(0, 0, size.x, size.y);
        m.backHolds = m.drewFrame;
        return;
      }
      const bool partial = changed && m.canvasHolds && !m.boxes.empty();
      if (partial) {
        for (const glm::ivec4& box : m.boxes) m.render(engine_, false, &box, &m.canvas);
      } else {
        m.render(engine_, false, nullptr, &m.canvas);
      }
      m.canvasHolds = m.canvas.fbo != 0;
      if (m.canvasHolds) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.canvas.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m.drewFrame = true;
        return;
      }
    }
  }
  m.redraw = false;
  m.canvasHolds = false;
  m.backHolds = false;
  m.keepUi = m.rest && m.uiSignature == m.uiSignatureBefore;
  m.render(engine_, true);
  m.keepUi = false;
}

void Renderer::Impl::render(Engine& engine, bool toWindow, const glm::ivec4* scissor, RenderTarget* into) {
  RenderTarget& frame = into ? *into : this->frame;
  stats = Stats{};
  scissorBox = nullptr;
  const glm::ivec2 size = drawableSize();
  if (size.x <= 0 || size.y <= 0) return;
  const quality::Settings q = quality::current();
  if (++frames % 120 == 0) collectMeshes();
  textures->setTrilinear(q.trilinear);
  textures->setNoiseLevel(q.noiseLevel);

  const glm::ivec2 sceneSize = sceneSizeFor(q, size);
  stats.sceneSize = sceneSize;
  if (!toWindow && !frame.ensure(size, 0)) return;
  const GLuint out = toWindow ? 0 : frame.fbo;
  // A screen without a camera (a menu) has no view to filter or scale: it
  // is drawn straight into the output. A box alone is filtered in place
  // only over the view the last frame left there (the filter reads a pixel
  // beyond the box).
  bool viewed = false;
  for (const Camera* c : Camera::enabledCameras()) viewed = viewed || c->isActiveAndEnabled();
  const bool inPlace = viewed && filtersInPlace(q, sceneSize, size) &&
                       (!scissor || (edgeHolds && edgeScene.size == size)) && edgeScene.ensure(size, 0, true);
  edgeHolds = inPlace;
  upscaled.windowLayout = true;
  const bool upscale = viewed && !inPlace && upscales(q, sceneSize, size) && edgeScene.ensure(sceneSize, 0, true) &&
                       upscaled.ensure(size, 0, false);
  swappedScene.rowsTopDown = true;
  if (upscale && upscaleSwaps == 1 && swappedScene.ensure(sceneSize, 0, true)) {
    sceneFbo = swappedScene.fbo;
  } else if (inPlace || upscale) {
    sceneFbo = edgeScene.fbo;
  } else if ((!viewed || !needsComposite(q, sceneSize, size)) && (!toWindow || windowHasDepth())) {
    sceneFbo = out;
  } else {
    const int n = samples(q);
    if (!scene.ensure(sceneSize, n, true) && !scene.ensure(sceneSize, 0, true)) return;
    sceneFbo = scene.fbo;
  }

  const Light* sun = nullptr;
  const Environment* env = nullptr;
  cams.clear();
  // The live lists are cheap to scan; first live sun and environment win.
  for (const auto& root : engine.roots()) {
    if (!root->activeInHierarchy()) continue;
    if (!sun) sun = root->getInChildren<Light>();
    if (!env) env = root->getInChildren<Environment>();
    if (sun && env) break;
  }
  for (Camera* c : Camera::enabledCameras()) {
    if (c->isActiveAndEnabled()) cams.push_back(c);
  }
  smallStableSort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });

  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glViewport(0, 0, sceneSize.x, sceneSize.y);
  // Only a view drawn straight into the output, or in place, can be drawn
  // in part.
  if (scissor && (sceneFbo == out || inPlace)) {
    scissorBox = scissor;
    glScissor((*scissor).x, (*scissor).y, (*scissor).z, (*scissor).w);
    glEnable(GL_SCISSOR_TEST);
  }
  const FogSettings fog = env ? env->fog : FogSettings{};
  // (In a view whose red and blue change places on the way out, so do the fog's.)
  const bool swapped = sceneFbo == swappedScene.fbo && swappedScene.fbo;
  glClearColor(swapped ? fog.color.b : fog.color.r, fog.color.g, swapped ? fog.color.r : fog.color.b, 0.0f);  // alpha: nothing glows
  // Every camera's sky covers whatever its scene leaves: the colour needs
  // no clear then (a software rasteriser fills every pixel for one).
  glClear(cams.empty() ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
  // Cameras keep their own viewport (the 1280x720 reference by default), so
  // the game's screen points stay canvas points; only the projection here
  // follows the window's shape.
  for (Camera* cam : cams) {
    drawCamera(*cam, sceneSize, q, sun && sun->isActiveAndEnabled() ? sun : nullptr, env);
    ++stats.camerasDrawn;
  }

  if (inPlace || upscale) {
    beginPass(kCompositePass);
    if (inPlace) filterInPlace(out, size, q);
    else upscaleView(out, size, q);
    endPass();
  } else if (sceneFbo != out) {
    composite(out, size, q);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, out);
  glViewport(0, 0, size.x, size.y);
  // Hand the scene to the rasteriser now: a software driver draws it on its
  // threads while this one queues the UI, instead of all of it after. Not
  // for a small box: each flush wakes every one of those threads.
  if (!scissorBox) glFlush();
  // The UI is always drawn at the output's full size, whatever the 3D scale.
  beginPass(kUiPass);
  if (ui) {
    // The scissor box again, from the top left, for the UI to leave out
    // what does not reach into it.
    glm::vec4 clip(0.0f);
    if (scissorBox) {
      const glm::ivec4& b = *scissorBox;
      clip = glm::vec4(b.x, size.y - b.y - b.w, b.x + b.z, size.y - b.y);
    }
    if (keepUi && !scissorBox) ui->drawKept(engine, size, uiSignature, out);
    else ui->draw(engine, size, scissorBox ? &clip : nullptr);
    stats.drawCalls += ui->drawCalls();
  }
  endPass();
  glDisable(GL_SCISSOR_TEST);
  scissorBox = nullptr;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (toWindow) drewFrame = true;
}

// The one place the finished 3D image is read, once: the upscale to the
// output, and anything else that works on the whole picture, belongs here
// (in kCompositeFragment), not in further full-screen passes.
void Renderer::Impl::composite(GLuint out, glm::ivec2 size, const quality::Settings& q) {
  beginPass(kCompositePass);
  GLuint tex = scene.texture;
  if (scene.samples > 0 && scene.size == size && q.bloom <= 0.0f && directResolve != 0) {
    // Multisampled at full size with nothing else to do: the resolve itself
    // writes the output, no further pass over the picture. A driver may
    // refuse it (a window of another pixel format): asked once, and from
    // then on resolved through a texture.
    if (directResolve < 0) {
      for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
      }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (directResolve < 0) {
      directResolve = glGetError() == GL_NO_ERROR ? 1 : 0;
      if (!directResolve) log::info("Renderer: the window takes no multisample resolve; resolving through a texture");
    }
    if (directResolve) {
      endPass();
      return;
    }
  }
  if (scene.samples > 0) {
    if (!resolved.ensure(scene.size, 0, false)) {
      endPass();
      return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.fbo);
    glBlitFramebuffer(0, 0, scene.size.x, scene.size.y, 0, 0, scene.size.x, scene.size.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    tex = resolved.texture;
  }
  beginScreenPass(tex);
  const GLuint glowTex = q.bloom > 0.0f && glowProg && glowSumProg ? drawGlow(tex, scene.size) : 0;
  const bool bloom = glowTex != 0;
  glBindFramebuffer(GL_FRAMEBUFFER, out);
  glViewport(0, 0, size.x, size.y);
  quality::Settings used = q;
  if (!bloom) used.bloom = 0.0f;
  const GLuint prog = compositeProgram(used, scene.size == size);
  glUseProgram(prog);
  gl::set(prog, "uSceneTexel", 1.0f / glm::vec2(scene.size));
  if (bloom) {
    gl::set(prog, "uBloom", q.bloom);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glowTex);
    glActiveTexture(GL_TEXTURE0);
  }
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  endScreenPass();
  endPass();
}

void Renderer::Impl::filterInPlace(GLuint out, glm::ivec2 size, const quality::Settings& q) {
  beginScreenPass(edgeScene.texture);
  // The glow and the tile marks are queued first: the rasteriser's threads
  // make them while this one waits for the view to copy it out. For a box
  // drawn alone they are made over the whole view; the copy and the filter
  // stay in the box.
  glDisable(GL_SCISSOR_TEST);
  size_t k = inPlaceKind(q);
  const GLuint glowTex = (k & 2) ? drawGlow(edgeScene.texture, size) : 0;
  if (!glowTex) k &= 1;
  constexpr int kBlock = 4 * kEdgeTile;
  const glm::ivec2 blocks = (size + (kBlock - 1)) / kBlock;
  const int count = blocks.x * blocks.y;
  const glm::ivec2 marks(kEdgeTargetWidth, (count + kEdgeTargetWidth - 1) / kEdgeTargetWidth);
  const bool tiled = k != 0 && edgePrograms(k) && edgeTiles.ensure(marks, 0, false);
  if (tiled) {
    if (glowTex) {
      glActiveTexture(GL_TEXTURE2);
      glBindTexture(GL_TEXTURE_2D, glowTex);
      glActiveTexture(GL_TEXTURE0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, edgeTiles.fbo);
    glViewport(0, 0, marks.x, marks.y);
    glUseProgram(edgeTileProgs[k]);
    gl::set(edgeTileProgs[k], "uThreshold", 0.08f);
    gl::set(edgeTileProgs[k], "uColumns", blocks.x);
    gl::set(edgeTileProgs[k], "uBlocks", count);
    // Bound again: a target made this frame leaves its unit empty.
    glBindTexture(GL_TEXTURE_2D, edgeScene.texture);
    if (scissorBox) {
      // Only the rows of marks that hold the box's blocks (and the ring of
      // blocks round it): the runs outside the box are cut by it anyway.
      const glm::ivec4& b = *scissorBox;
      const int first = std::max(b.y / kBlock - 1, 0) * blocks.x;
      const int last = std::min((b.y + b.w) / kBlock + 1, blocks.y - 1) * blocks.x + blocks.x - 1;
      glScissor(0, first / kEdgeTargetWidth, marks.x, last / kEdgeTargetWidth - first / kEdgeTargetWidth + 1);
      glEnable(GL_SCISSOR_TEST);
    }
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_SCISSOR_TEST);
    ++stats.drawCalls;
  }
  if (scissorBox) {
    glScissor((*scissorBox).x, (*scissorBox).y, (*scissorBox).z, (*scissorBox).w);
    glEnable(GL_SCISSOR_TEST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, edgeScene.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out);
  glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (tiled) {
    // Sixteen kilobytes, read once the marks are made (the copy has waited
    // for the view already): the runs of marked tiles along each row are
    // then one line each, and unmarked tiles cost nothing at all.
    tileMarks.resize(static_cast<size_t>(marks.x) * static_cast<size_t>(marks.y));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, edgeTiles.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, marks.x, marks.y, GL_RGBA, GL_UNSIGNED_BYTE, tileMarks.data());
    glBindFramebuffer(GL_FRAMEBUFFER, out);
    runEnds.clear();
    const glm::ivec2 tiles = blocks * 4;
    const float half = 0.5f * static_cast<float>(kEdgeTile);
    for (int y = 0; y < tiles.y; ++y) {
      // A line reaches half its width either side of its centre: a last row
      // the picture cuts short has its centre moved in to stay on screen.
      const float centre = std::min(static_cast<float>(y * kEdgeTile) + half, static_cast<float>(size.y) - 0.5f);
      const glm::u8vec4* row = tileMarks.data() + static_cast<size_t>(y / 4) * static_cast<size_t>(blocks.x);
      // Two tile rows a channel, four bits each.
      const int channel = (y & 3) / 2, shift = (y & 1) * 4;
      auto marked = [&](int x) { return (row[x / 4][channel] >> (shift + (x & 3)) & 1) != 0; };
      for (int x = 0; x < tiles.x; ++x) {
        if (!marked(x)) continue;
        const int first = x;
        while (x + 1 < tiles.x && marked(x + 1)) ++x;
        runEnds.emplace_back(static_cast<float>(first * kEdgeTile), centre);
        runEnds.emplace_back(static_cast<float>(std::min((x + 1) * kEdgeTile, size.x)), centre);
      }
    }
    if (!runEnds.empty()) {
      glViewport(0, 0, size.x, size.y);
      const GLuint filter = edgeFilterProgs[k];
      glUseProgram(filter);
      gl::set(filter, "uSceneTexel", 1.0f / glm::vec2(size));
      gl::set(filter, "uSize", glm::vec2(size));
      if (glowTex) gl::set(filter, "uBloom", q.bloom);
      glBindVertexArray(runVao);
      glBindBuffer(GL_ARRAY_BUFFER, runVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(runEnds.size() * sizeof(glm::vec2)), runEnds.data(),
                   GL_STREAM_DRAW);
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glLineWidth(static_cast<float>(kEdgeTile));
      glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(runEnds.size()));
      glLineWidth(1.0f);
      ++stats.drawCalls;
    }
  }
  endScreenPass();
}

void Renderer::Impl::upscaleView(GLuint out, glm::ivec2 size, const quality::Settings& q) {
  const glm::ivec2 from = edgeScene.size;
  if (sceneFbo == swappedScene.fbo) {
    // Its bytes as they are, rows in the same order: two memory copies.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(from.x) * from.y * 4;
    if (!swapBuffer) glGenBuffers(1, &swapBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, swapBuffer);
    if (swapBufferBytes != bytes) {
      glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_COPY);
      swapBufferBytes = bytes;
    }
    glBindTexture(GL_TEXTURE_2D, swappedScene.texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, swapBuffer);
    glBindTexture(GL_TEXTURE_2D, edgeScene.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, from.x, from.y, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }
  const RenderTarget* src = &edgeScene;
  // The small view's edges are filtered as the level's full-size view is:
  // stepping down keeps the picture as smooth, and pays from 80 % on two
  // cores.
  size_t k = inPlaceKind(q);
  if (!q.compositeAtFullSize && !q.tilesAtFullSize) k &= ~size_t{1};
  filtered.windowLayout = true;
  if (k != 0 && edgePrograms(k) && filtered.ensure(from, 0, false)) {
    filterInPlace(filtered.fbo, from, q);
    src = &filtered;
  }
  beginScreenPass(src->texture);
  // Into a target without depth: with one (the window's) the rasteriser
  // takes its slow path. Copied out from the window's layout as it is.
  glBindFramebuffer(GL_FRAMEBUFFER, upscaled.fbo);
  glViewport(0, 0, size.x, size.y);
  glUseProgram(upscaleProgs[src->topDown ? 1 : 0]);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  ++stats.drawCalls;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, upscaled.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out);
  glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  endScreenPass();
}

glm::mat4 Renderer::Impl::renderShadows(const Camera& cam, const glm::vec3& toSun, const quality::Settings& q) {
  if (!ensureShadowMap(q.shadowMapSize)) return glm::mat4(1.0f);
  // A square around the part of the course ahead of the camera, snapped to
  // whole texels so shadows don't crawl while driving.
  const float radius = 55.0f;
  const glm::vec3 camPos = cam.object().position();
  glm::vec3 centre = camPos + cam.object().forward() * (radius * 0.6f);
  const glm::vec3 up = std::abs(toSun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 view = glm::lookAtRH(glm::vec3(0.0f), -toSun, up);
  glm::vec3 ls = glm::vec3(view * glm::vec4(centre, 1.0f));
  const float texel = 2.0f * radius / static_cast<float>(q.shadowMapSize);
  ls.x = std::floor(ls.x / texel) * texel;
  ls.y = std::floor(ls.y / texel) * texel;
  const glm::mat4 proj = glm::orthoRH_NO(ls.x - radius, ls.x + radius, ls.y - radius, ls.y + radius, -ls.z - 120.0f,
                                         -ls.z + 120.0f);
  const glm::mat4 lightViewProj = proj * view;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, q.shadowMapSize, q.shadowMapSize);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glUseProgram(depthProg);
  gl::set(depthProg, "uLightViewProj", lightViewProj);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  const auto planes = frustumPlanes(lightViewProj);
  casters.clear();
  auto consider = [&](const Draw& d) {
    if (!d.renderer->castShadows()) return;
    const Mesh& m = *d.renderer->mesh();
    glm::vec3 c = glm::vec3(d.model * glm::vec4((m.boundsMin() + m.boundsMax()) * 0.5f, 1.0f));
    float r = glm::length(glm::vec3(d.model * glm::vec4((m.boundsMax() - m.boundsMin()) * 0.5f, 0.0f)));
    bool inside = true;
    for (const auto& pl : planes) {
      if (glm::dot(glm::vec3(pl), c) + pl.w < -r) {
        inside = false;
        break;
      }
    }
    if (!inside) return;
    Draw caster = d;
    // A lighter stand-in casts much the same shadow at shadow-map resolution.
    if (const MeshPtr& proxy = d.renderer->farMesh(); proxy && !proxy->submeshes().empty()) {
      const Mesh& drawn = *(q.lightMeshes && d.renderer->lightMesh() ? d.renderer->lightMesh() : d.renderer->meshAt(d.distance));
      const size_t s = static_cast<size_t>(d.sub - drawn.submeshes().data());
      caster.gpu = upload(proxy);
      caster.sub = &proxy->submeshes()[std::min(s, proxy->submeshes().size() - 1)];
    }
    casters.push_back(caster);
  };
  for (const Draw& d : opaque) consider(d);
  for (const Draw& d : offscreenCasters) consider(d);
  // Depth only: any material with the same mesh range joins the run.
  std::sort(casters.begin(), casters.end(), [](const Draw& a, const Draw& b) {
    return a.gpu != b.gpu ? a.gpu < b.gpu : a.sub < b.sub;
  });
  uploadInstances(casters);
  for (size_t i = 0; i < casters.size();) {
    size_t j = i + 1;
    while (j < casters.size() && casters[j].gpu == casters[i].gpu && casters[j].sub == casters[i].sub) ++j;
    glBindVertexArray(casters[i].gpu->vao);
    drawRun(casters, i, j);
    i = j;
  }
  casters.clear();
  glDisable(GL_POLYGON_OFFSET_FILL);
  return lightViewProj;
}

bool Renderer::Impl::asFloor(const Mesh& m, const glm::mat4& model, bool doubleSided, Floor& out) {
  const auto& v = m.vertices();
  const auto& ix = m.indices();
  if (v.size() != 4 || ix.size() != 6) return false;
  std::array<glm::vec3, 4> w{};
  for (size_t i = 0; i < 4; ++i) w[i] = glm::vec3(model * glm::vec4(v[i].position, 1.0f));
  const float tolerance = 1e-3f;
  for (const glm::vec3& p : w) {
    if (std::abs(p.y - w[0].y) > tolerance) return false;
  }
  // Both triangles face up (or either side is drawn).
  for (size_t t = 0; t < 6; t += 3) {
    if (ix[t] > 3 || ix[t + 1] > 3 || ix[t + 2] > 3) return false;
    const glm::vec3 a = w[ix[t]], b = w[ix[t + 1]], c = w[ix[t + 2]];
    const float up = glm::cross(b - a, c - a).y;
    if (doubleSided ? up == 0.0f : up <= 0.0f) return false;
  }
  // The corners round a convex quad, and the triangles split it along a
  // diagonal: together they leave no part of it open.
  glm::vec2 centre(0.0f);
  for (const glm::vec3& p : w) centre += glm::vec2(p.x, p.z) * 0.25f;
  std::array<uint32_t, 4> order = {0, 1, 2, 3};
  std::sort(order.begin(), order.end(), [&](uint32_t i, uint32_t j) {
    return std::atan2(w[i].z - centre.y, w[i].x - centre.x) < std::atan2(w[j].z - centre.y, w[j].x - centre.x);
  });
  std::array<glm::vec2, 4> c{};
  std::array<int, 4> round{};
  for (size_t k = 0; k < 4; ++k) {
    c[k] = glm::vec2(w[order[k]].x, w[order[k]].z);
    round[order[k]] = static_cast<int>(k);
  }
  for (size_t k = 0; k < 4; ++k) {
    const glm::vec2 e1 = c[(k + 1) % 4] - c[k], e2 = c[(k + 2) % 4] - c[(k + 1) % 4];
    if (e1.x * e2.y - e1.y * e2.x <= 0.0f) return false;
  }
  std::array<int, 4> uses{};
  for (size_t t = 0; t < 3; ++t) uses[ix[t]] |= 1, uses[ix[t + 3]] |= 2;
  std::array<int, 2> shared{};
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (uses[static_cast<size_t>(i)] == 0) return false;
    if (uses[static_cast<size_t>(i)] == 3) {
      if (n == 2) return false;
      shared[static_cast<size_t>(n++)] = round[static_cast<size_t>(i)];
    }
  }
  if (n != 2 || std::abs(shared[0] - shared[1]) != 2) return false;
  out.found = true;
  out.y = w[0].y;
  out.corners = c;
  return true;
}

float Renderer::Impl::skyBoxes(const glm::mat3& rayBasis, const glm::vec3& camPos, float nearClip, float farClip,
                               float tanCorner) {
  skyRuns.clear();
  if (!floor.found || scissorBox) return 1.0f;
  const float h = camPos.y - floor.y;
  // The nearest view ray through the view's corner reaches the floor
  // beyond the near plane.
  if (h * (1.0f / std::sqrt(1.0f + tanCorner * tanCorner)) < nearClip * 2.0f) return 1.0f;
  float edge = 1e30f;
  const glm::vec2 eye(camPos.x, camPos.z);
  for (size_t i = 0; i < 4; ++i) {
    const glm::vec2 a = floor.corners[i], b = floor.corners[(i + 1) % 4];
    const glm::vec2 e = glm::normalize(b - a);
    // Corners run anticlockwise in x, z: inside is to the left of each edge.
    edge = std::min(edge, e.x * (eye.y - a.y) - e.y * (eye.x - a.x));
  }
  // Margins: the floor's far edge and the far plane, which cuts by depth
  // along the view (never more than the distance).
  edge = edge * 0.98f - 1.0f;
  const float reach = farClip * 0.95f;
  if (edge <= 0.0f || reach <= h) return 1.0f;
  // A ray dipping by more than asin(dip) meets the floor within both.
  const float dip = std::max(h / reach, h / std::sqrt(h * h + edge * edge));
  if (dip > 0.98f) return 1.0f;
  // Sky can show where a ray's y is at least -dip times its length. That
  // test is convex in screen space, so a box whose corners all fail it is
  // floor throughout; per row the boxes that fail run together.
  constexpr int kCols = 64, kRows = 36;
  std::array<bool, (kCols + 1) * (kRows + 1)> sky{};
  for (int y = 0; y <= kRows; ++y) {
    for (int x = 0; x <= kCols; ++x) {
      const glm::vec3 ray = rayBasis * glm::vec3(-1.0f + 2.0f * static_cast<float>(x) / kCols,
                                                 -1.0f + 2.0f * static_cast<float>(y) / kRows, 1.0f);
      sky[static_cast<size_t>(y * (kCols + 1) + x)] = ray.y + dip * glm::length(ray) >= 0.0f;
    }
  }
  int cells = 0;
  for (int y = 0; y < kRows; ++y) {
    int from = -1;
    for (int x = 0; x <= kCols; ++x) {
      const auto at = [&](int cx, int cy) { return sky[static_cast<size_t>(cy * (kCols + 1) + cx)]; };
      const bool open = x < kCols && (at(x, y) || at(x + 1, y) || at(x, y + 1) || at(x + 1, y + 1));
      if (open && from < 0) from = x;
      if (!open && from >= 0) {
        cells += x - from;
        const float y0 = -1.0f + 2.0f * static_cast<float>(y) / kRows, y1 = -1.0f + 2.0f * static_cast<float>(y + 1) / kRows;
        const float x0 = -1.0f + 2.0f * static_cast<float>(from) / kCols, x1 = -1.0f + 2.0f * static_cast<float>(x) / kCols;
        // A row the same as the one below joins it.
        if (!skyRuns.empty() && skyRuns.back().x == x0 && skyRuns.back().z == x1 && skyRuns.back().w == y0) {
          skyRuns.back().w = y1;
        } else {
          skyRuns.emplace_back(x0, y0, x1, y1);
        }
        from = -1;
      }
    }
  }
  if (static_cast<int>(skyRuns.size()) > kSkyMaxRuns) {
    skyRuns.clear();
    return 1.0f;
  }
  if (cells == kCols * kRows) skyRuns.clear();
  return static_cast<float>(cells) / (kCols * kRows);
}

void Renderer::Impl::drawCamera(Camera& cam, glm::ivec2 size, const quality::Settings& q, const Light* sun,
                                const Environment* env) {
  const FogSettings fog = env ? env->fog : FogSettings{};
  // Past the fog's end everything is fog colour: nothing there is worth drawing.
  const float farClip = std::min({cam.farClip(), q.drawDistance, fog.enabled ? fog.end : q.drawDistance});
  const glm::mat4 view = cam.viewMatrix();
  const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(cam.fieldOfView()),
                                               static_cast<float>(size.x) / static_cast<float>(size.y),
                                               cam.nearClip(), std::max(farClip, cam.nearClip() * 2.0f));
  const glm::mat4 viewProj = proj * view;
  const glm::vec3 camPos = cam.object().position();
  const SkySettings sky = env ? env->sky : SkySettings{};
  const glm::vec3 ambient = env ? env->ambient : Environment().ambient;
  const glm::vec3 toSun = sun ? -glm::normalize(sun->direction()) : glm::normalize(glm::vec3(-0.45f, 0.8f, -0.35f));
  const glm::vec3 sunColor = sun ? sun->color() * sun->intensity() : glm::vec3(1.0f, 0.96f, 0.88f);

  const bool shadows = q.shadows && q.shadowMapSize > 0 && (!sun || sun->shadows());
  // The nearest headlights, and only where the scene turns spot lights up.
  const SpotLight* spot = nullptr;
  if (env && env->spotLights > 0.0f && q.spotLights) {
    float best = 1e30f;
    for (const SpotLight* l : SpotLight::live()) {
      const float d = glm::length(l->object().position() - camPos);
      if (l->isActiveAndEnabled() && l->intensity() > 0.0f && d < best && d < l->range() + farClip) {
        best = d;
        spot = l;
      }
    }
  }
  const unsigned spotFeature = spot ? kSpot : 0u;

  // Where the fog starts (as the lit pass is told below): a mesh wholly
  // nearer takes a variant without it.
  const float fogStart = fog.enabled ? std::min(fog.start, farClip * 0.6f) : 1e30f;
  // Gather what is visible: frustum and draw distance.
  opaque.clear();
  transparent.clear();
  offscreenCasters.clear();
  floor.found = false;
  const auto planes = frustumPlanes(viewProj);
  for (const MeshRenderer* r : MeshRenderer::live()) {
    if (!r->visible() || r->materials().empty() || r->mesh()->indices().empty()) continue;
    const Mesh& m = *r->mesh();
    const glm::mat4 model = r->object().worldMatrix();
    const glm::vec3 c = glm::vec3(model * glm::vec4((m.boundsMin() + m.boundsMax()) * 0.5f, 1.0f));
    const glm::vec3 ext = (m.boundsMax() - m.boundsMin()) * 0.5f;
    const float rad = glm::length(glm::vec3(model[0]) * ext.x) + glm::length(glm::vec3(model[1]) * ext.y) +
                      glm::length(glm::vec3(model[2]) * ext.z);
    const float dist = glm::length(c - camPos);
    if (dist - rad > farClip) continue;
    bool inside = true;
    for (const auto& pl : planes) {
      if (glm::dot(glm::vec3(pl), c) + pl.w < -rad) {
        inside = false;
        break;
      }
    }
    // Shadow casters just outside the view still matter at HIGH.
    const bool offscreenCaster = !inside && shadows && r->castShadows() && dist < 80.0f;
    if (!inside && !offscreenCaster) continue;
    const MeshPtr& drawn = q.lightMeshes && r->lightMesh() ? r->lightMesh() : r->meshAt(dist);
    const GpuMesh* gpu = upload(drawn);
    const Mesh& dm = *drawn;
    if (inside && r->background() && !floor.found && r->materials()[0] && !r->materials()[0]->transparent()) {
      asFloor(dm, model, r->materials()[0]->doubleSided(), floor);
    }
    for (size_t s = 0; s < dm.submeshes().size(); ++s) {
      const Material* mat = r->materials()[std::min(s, r->materials().size() - 1)].get();
      if (!mat) continue;
      const GLuint tex = textures->get(mat->texture());
      unsigned features = tex ? kTextured : 0u;
      if (mat->unlit()) features |= kUnlit;
      else features |= (mat->gloss() > 0.0f ? kGloss : 0u) | (mat->doubleSided() ? kTwoSided : 0u) | (shadows ? kShadowed : 0u) | spotFeature |
                        (mat->emissive() != glm::vec3(0.0f) ? kEmissive : 0u);
      // The coat is a second lobe on the glossy path.
      if ((features & kGloss) && mat->clearCoat() > 0.0f) features |= kCoat;
      // Matte and lit at the vertices (the bulk of the pixels), that is.
      const unsigned perPixel = kUnlit | kGloss | kTwoSided | kShadowed | kSpot | kEmissive;
      if (!(features & perPixel) && dist + rad < fogStart) features |= kNoFog;
      Draw d{r, gpu, &dm.submeshes()[s], mat, model, dist, r->background() ? dist + 1e9f : dist, features, tex};
      if (mat->transparent()) {
        if (inside) transparent.push_back(d);
      } else {
        (inside ? opaque : offscreenCasters).push_back(d);
      }
    }
    if (inside) ++stats.meshesDrawn;
  }

  glm::mat4 lightViewProj(1.0f);
  if (shadows) {
    beginPass(kShadowPass);
    if (scissorBox) glDisable(GL_SCISSOR_TEST);
    lightViewProj = renderShadows(cam, toSun, q);
    if (scissorBox) glEnable(GL_SCISSOR_TEST);
    endPass();
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glViewport(0, 0, size.x, size.y);
  }
  glClear(GL_DEPTH_BUFFER_BIT);

  // Opaque nearest first, then transparent back to front.
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glFrontFace(GL_CW);  // our world is left-handed: outward faces wind clockwise on screen
  sortNearestFirst(opaque);
  std::sort(transparent.begin(), transparent.end(), [](const Draw& a, const Draw& b) { return a.distance > b.distance; });

  // Lighting in linear terms, worked out once here rather than per pixel.
  auto linear = [](const glm::vec3& c) { return c * c; };
  ++passId;
  litPass.viewProj = viewProj;
  litPass.lightViewProj = lightViewProj;
  litPass.toSun = toSun;
  litPass.sunLinear = linear(sunColor);
  litPass.ambientDown = linear(ambient) * (linear(sky.ground) * 1.6f + 0.25f);
  litPass.ambientUp = linear(ambient) * (linear(sky.zenith) * 0.9f + 0.45f);
  litPass.zenithLinear = linear(sky.zenith);
  litPass.horizonLinear = linear(fog.enabled ? glm::mix(sky.horizon, fog.color, 0.5f) : sky.horizon);
  litPass.fogColor = fog.color;
  // farClip is already within the fog's end.
  litPass.fogRange = fog.enabled ? glm::vec2(fogStart, farClip) : glm::vec2(1e30f, 2e30f);
  litPass.camPos = camPos;
  if (spot) {
    litPass.spotPos = spot->object().position();
    litPass.spotDir = glm::normalize(spot->direction());
    litPass.spotColor = linear(spot->color()) * (spot->intensity() * env->spotLights);
    litPass.spotCone = {std::cos(glm::radians(spot->outer())), std::cos(glm::radians(spot->inner())),
                        std::max(spot->range(), 1.0f)};
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex : 0);
  glActiveTexture(GL_TEXTURE0);

  const Material* lastMat = nullptr;
  LitProgram* prog = nullptr;
  GLuint lastTex = static_cast<GLuint>(-1);
  GLuint lastVao = 0;
  int cull = -1;
  float glowPhase = 1.0f;  // the opaque draws write the glow mask
  auto drawList = [&](const std::vector<Draw>& list, size_t from, size_t to) {
    for (size_t i = from; i < to;) {
      const Draw& d = list[i];
      size_t j = i + 1;
      while (j < to && sameRun(list[j], d)) ++j;
      const Material& mat = *d.material;
      LitProgram& want = litProgram(d.features);
      if (&want != prog) {
        usePass(want);
        prog = &want;
        if (prog->glowAlpha >= 0) glUniform1f(prog->glowAlpha, glowPhase);
        lastMat = nullptr;
        ++stats.programChanges;
      }
      if (&mat != lastMat) {
        ++stats.materialChanges;
        if (d.texture && d.texture != lastTex) {
          glBindTexture(GL_TEXTURE_2D, d.texture);
          lastTex = d.texture;
          ++stats.textureBinds;
        }
        glUniform4fv(prog->color, 1, glm::value_ptr(mat.color()));
        glUniform2fv(prog->texScale, 1, glm::value_ptr(mat.textureScale()));
        glUniform3fv(prog->emissive, 1, glm::value_ptr(mat.emissive()));
        glUniform1f(prog->gloss, mat.gloss());
        if (prog->coat >= 0) glUniform1f(prog->coat, mat.clearCoat());
        const int wantCull = mat.doubleSided() ? 0 : 1;
        if (wantCull != cull) {
          if (wantCull) glEnable(GL_CULL_FACE);
          else glDisable(GL_CULL_FACE);
          cull = wantCull;
        }
        lastMat = &mat;
      }
      if (d.gpu->vao != lastVao) {
        glBindVertexArray(d.gpu->vao);
        lastVao = d.gpu->vao;
        ++stats.vaoBinds;
      }
      drawRun(list, i, j);
      i = j;
    }
  };
  // One upload for the opaque and the transparent draws.
  const size_t nOpaque = opaque.size();
  opaque.insert(opaque.end(), transparent.begin(), transparent.end());
  beginPass(kOpaquePass);
  uploadInstances(opaque);
  drawList(opaque, 0, nOpaque);
  endPass();

  // Sky, behind everything: only the pixels the opaque pass left shade it,
  // and only where a view ray can get past the floor is it drawn at all (a
  // software rasteriser pays for every pixel it depth-tests).
  beginPass(kSkyPass);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  cull = 0;
  const GLuint skyProg = skyProgram(sky);
  glUseProgram(skyProg);
  const float tanHalf = std::tan(glm::radians(cam.fieldOfView()) * 0.5f);
  const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  const glm::mat3 rayBasis = glm::inverse(glm::mat3(view)) * glm::mat3(glm::scale(glm::mat4(1.0f), {aspect * tanHalf, tanHalf, 1.0f}));
  const glm::vec3 horizon = fog.enabled ? glm::mix(sky.horizon, fog.color, 0.5f) : sky.horizon;
  gl::set(skyProg, "uRayBasis", rayBasis);
  gl::set(skyProg, "uZenith", sky.zenith);
  gl::set(skyProg, "uHorizon", horizon);
  gl::set(skyProg, "uGround", sky.ground);
  gl::set(skyProg, "uToSun", toSun);
  gl::set(skyProg, "uSunColor", sunColor);
  gl::set(skyProg, "uSunDisc", sky.sunDisc && !sky.moonDisc ? 1.0f : 0.0f);
  if (skyProg != this->sky) {
    gl::set(skyProg, "uStars", sky.stars);
    gl::set(skyProg, "uSkylineColor", sky.skylineColor);
    gl::set(skyProg, "uSkylineHeight", sky.skylineHeight);
    gl::set(skyProg, "uHaze", horizon);
    gl::set(skyProg, "uWindows", sky.windows);
  }
  const float tanCorner = tanHalf * std::sqrt(1.0f + aspect * aspect);
  stats.skyShare = skyBoxes(rayBasis, camPos, cam.nearClip(), farClip, tanCorner);
  const int runs = static_cast<int>(skyRuns.size());
  gl::set(skyProg, "uRunCount", runs);
  if (runs > 0) glUniform4fv(glGetUniformLocation(skyProg, "uRuns"), runs, glm::value_ptr(skyRuns[0]));
  glBindVertexArray(emptyVao);
  lastVao = emptyVao;
  if (stats.skyShare > 0.0f) {
    glDrawArrays(GL_TRIANGLES, 0, runs > 0 ? runs * 6 : 3);
    ++stats.drawCalls;
  }
  prog = nullptr;
  glDepthMask(GL_TRUE);
  endPass();
  if (!transparent.empty()) {
    beginPass(kTransparentPass);
    glEnable(GL_BLEND);
    // Colour blended by opacity; the glow mask underneath stays as it is.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glowPhase = 0.0f;
    prog = nullptr;
    drawList(opaque, nOpaque, opaque.size());
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    endPass();
  }
  glDisable(GL_CULL_FACE);
  beginPass(kParticlePass);
  drawParticles(view, viewProj, camPos, farClip);
  endPass();
  glBindVertexArray(0);
}

void Renderer::Impl::drawParticles(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& camPos,
                                   float drawDistance) {
  const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
  const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
  for (int pass = 0; pass < 2; ++pass) {
    const bool additive = pass == 1;
    particleVerts.clear();
    for (const ParticleSystem* ps : ParticleSystem::live()) {
      const ParticleSettings& s = ps->settings();
      if (s.additive != additive || ps->particles().empty()) continue;
      const glm::mat4 world = ps->object().worldMatrix();
      if (glm::length(glm::vec3(world[3]) - camPos) > drawDistance) continue;
      const float shape = particleShape(s.shape);
      for (const auto& p : ps->particles()) {
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        const float size = s.sizeStart + (s.sizeEnd - s.sizeStart) * t;
        glm::vec4 color = s.palette.empty() ? glm::mix(s.colorStart, s.colorEnd, t)
                                            : glm::vec4(glm::vec3(p.color), p.color.a * glm::mix(1.0f, s.colorEnd.a, t * t));
        glm::vec3 pos = s.localSpace ? glm::vec3(world * glm::vec4(p.position, 1.0f)) : p.position;
        glm::vec3 vel = s.localSpace ? glm::vec3(world * glm::vec4(p.velocity, 0.0f)) : p.velocity;
        glm::vec3 ax, ay;
        if (s.stretch > 0.0f && glm::length(vel) > 1e-3f) {
          // Along the velocity as seen on screen.
          glm::vec3 toCam = glm::normalize(camPos - pos);
          glm::vec3 along = glm::normalize(vel);
          glm::vec3 side = glm::cross(along, toCam);
          if (glm::length(side) < 1e-4f) side = right;
          ax = glm::normalize(side) * size;
          ay = along * (size + glm::length(vel) * s.stretch);
        } else {
          const float a = p.spin * p.age;
          const float c = std::cos(a), sn = std::sin(a);
          ax = (right * c + up * sn) * size;
          ay = (up * c - right * sn) * size;
        }
        ParticleVertex v0{pos - ax - ay, {0, 0}, color, shape}, v1{pos + ax - ay, {1, 0}, color, shape};
        ParticleVertex v2{pos + ax + ay, {1, 1}, color, shape}, v3{pos - ax + ay, {0, 1}, color, shape};
        particleVerts.insert(particleVerts.end(), {v0, v1, v2, v0, v2, v3});
      }
    }
    if (particleVerts.empty()) continue;
    stats.particles += static_cast<int>(particleVerts.size() / 6);
    glUseProgram(particleProg);
    gl::set(particleProg, "uViewProj", viewProj);
    gl::set(particleProg, "uAdditive", additive ? 1 : 0);
    glEnable(GL_BLEND);
    // Additive particles (flames, sparks) add to the glow mask too.
    if (additive) glBlendFunc(GL_ONE, GL_ONE);
    else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVerts.size() * sizeof(ParticleVertex)),
                 particleVerts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVerts.size()));
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
}

PixelImage Renderer::readPixels() const {
  PixelImage img;
  // Drawn again into the frame target: the window's back buffer is undefined
  // once swapped, and the scene is what it was when the frame was drawn.
  impl_->render(engine_, false);
  const RenderTarget& f = impl_->frame;
  if (!f.fbo) return img;
  img.width = f.size.x;
  img.height = f.size.y;
  std::vector<uint8_t> raw(static_cast<size_t>(img.width * img.height * 4));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, f.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows run bottom-up.
  img.rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(img.width * 4);
  for (int y = 0; y < img.height; ++y) {
    std::copy_n(raw.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(img.height - 1 - y) * row), row,
                img.rgba.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * row));
  }
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

bool Renderer::saveScreenshot(const std::string& path) const {
  if (!impl_->drewFrame) log::warning("Screenshot before the first drawn frame: " + path + " shows nothing yet");
  PixelImage img = readPixels();
  if (img.width == 0) {
    log::error("Screenshot: nothing to save to " + path);
    return false;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32, img.width * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    log::error(std::string("Screenshot: ") + SDL_GetError());
    return false;
  }
  const std::string tmp = path + ".tmp";
  const bool ok = IMG_SavePNG(s, tmp.c_str()) == 0 && std::rename(tmp.c_str(), path.c_str()) == 0;
  SDL_FreeSurface(s);
  if (!ok) {
    std::remove(tmp.c_str());
    log::error("Screenshot: cannot write " + path + ": " + IMG_GetError());
    return false;
  }
  log::info("Screenshot saved to " + path);
  return true;
}

}  // namespace sl

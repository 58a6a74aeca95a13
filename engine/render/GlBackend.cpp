/*
 * Draws whole frames with OpenGL: instanced meshes, camera-facing and ground quads, and a 2D
 * overlay of shapes, text and pictures. MakeGlBackend runs Init, which builds the programs and
 * shared buffers; Draw then takes a RenderFrame through its offscreen passes, sky, meshes,
 * billboards and overlay, and trims the texture caches last. Meshes and render textures carry
 * their own GPU handles, made on first use and tagged with the backend's number, while fonts,
 * texts and pictures are cached in the backend. The same GL context has to be current throughout.
 */
#include "engine/render/GlBackend.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "engine/core/Log.h"

namespace fh {

namespace {

// GPU objects belong to the backend (and GL context) that made them: each
// backend gets a number, and a mesh's handle is reused or deleted only by the
// live backend with that number.
uint64_t g_backendCount = 0;
uint64_t g_liveBackend = 0;  // 0 while no backend lives

// Compile puts this in front of each shader body, because #version has to come first in the
// source; the bodies therefore carry none.
const char* kVersion = "#version 330 core\nprecision mediump float;\n";

// Bends a vertex about its hinge before the instance matrix places it. The comparison yields a
// vector with a 1 at the vertex's hinge number, so the dot product picks that angle: hinge 2 gives
// (0, 1, 0, 0) and so iJoints.y. Hinge 0 matches nothing, the angle is 0 and the vertex stays put.
// The turn is about the x axis through the pivot, and the normal turns with it.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec3 aJoint;   // hinge number (0: none), pivot y, pivot z
layout(location = 9) in vec4 iJoints;  // this instance's angles of hinges 1..4
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
  float a = dot(iJoints, vec4(equal(vec4(floor(aJoint.x + 0.5)), vec4(1.0, 2.0, 3.0, 4.0))));
  float cs = cos(a), sn = sin(a);
  vec3 p = aPos;
  vec3 nrm = aNormal;
  vec2 q = p.yz - aJoint.yz;
  p.yz = aJoint.yz + vec2(cs * q.x - sn * q.y, sn * q.x + cs * q.y);
  nrm.yz = vec2(cs * nrm.y - sn * nrm.z, sn * nrm.y + cs * nrm.z);
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(p, 1.0);
  vWorld = w.xyz;
  vNormal = mat3(m) * nrm;
  vColor = aColor * iColor;
  gl_Position = uViewProj * w;
}
)";

// uSunDir points away from the sun, hence the minus sign. Ambient light runs from uGround for a
// normal pointing down to uSky for one pointing up, half of each for a wall. Fog grows linearly
// with distance: with a range of 50 to 150, a point 100 away is half fog. The max() avoids a
// division by zero when both ends are equal. Emission is added before the fog, so fog hides
// glowing objects too.
const char* kMeshFs = R"(
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uFog;
uniform vec3 uCam;
uniform vec2 uFogRange;
uniform float uUnlit;
uniform float uEmission;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float diff = max(dot(n, -uSunDir), 0.0);
  vec3 amb = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vec3 lit = vColor.rgb * (amb + uSunColor * diff * 0.72);
  vec3 c = mix(lit, vColor.rgb, uUnlit) + vColor.rgb * uEmission;
  float d = length(vWorld - uCam);
  float f = clamp((d - uFogRange.x) / max(0.001, uFogRange.y - uFogRange.x), 0.0, 1.0);
  fragColor = vec4(mix(c, uFog, f), vColor.a);
}
)";

// Ground mode swaps the camera's axes for world x and z, which lays the quad flat. Corners run
// from -1 to 1, so iPosSize.w is half the width: 0.5 gives a quad one unit wide.
const char* kBillboardVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
uniform float uGroundMode;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 right = mix(uRight, vec3(1.0, 0.0, 0.0), uGroundMode);
  vec3 up = mix(uUp, vec3(0.0, 0.0, 1.0), uGroundMode);
  vec3 p = iPosSize.xyz + (right * aCorner.x + up * aCorner.y) * iPosSize.w;
  vCorner = aCorner;
  vColor = iColor;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Both fades reach zero at distance 1, so the quad's corners, 1.41 from the centre, stay
// invisible. At distance 0.5 a ground quad has already dropped to about 0.74 of its alpha, while
// the others are still full.
const char* kBillboardFs = R"(
in vec2 vCorner;
in vec4 vColor;
uniform float uGroundMode;
out vec4 fragColor;
void main() {
  float d = length(vCorner);
  float a = uGroundMode > 0.5 ? 1.0 - smoothstep(0.25, 1.0, d) : 1.0 - smoothstep(0.55, 1.0, d);
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

const char* kOverlayVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aParams;
layout(location = 5) in vec4 aBorder;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vParams;
out vec4 vBorder;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vParams = aParams;
  vBorder = aBorder;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vParams.z selects the mode: 0 a plain shape, 1 a bare texture (text, pictures), 2 a texture
// inside the shape. d is the signed distance in pixels to the rounded edge, negative inside. For
// half size 50 x 20 and radius 10, the point (50, 0) gives q = (10, -10) and d = 0, so alpha is
// halved there, which smooths the edge over one pixel. With a 2 pixel border, d = -1 shows the
// border and d = -3 the fill.
const char* kOverlayFs = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vParams;
in vec4 vBorder;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
  vec4 c = vColor;
  if (vParams.z > 0.5 && vParams.z < 1.5) {
    c *= texture(uTex, vUv);
  } else {
    if (vParams.z > 1.5) c *= texture(uTex, vUv);  // an image inside the shape
    float r = min(vParams.x, min(vShape.z, vShape.w));
    vec2 q = abs(vShape.xy) - (vShape.zw - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    if (vParams.y > 0.0) {
      float inner = clamp(0.5 - (d + vParams.y), 0.0, 1.0);
      c = mix(vec4(vBorder.rgb, vBorder.a), c, inner);
    }
    c.a *= clamp(0.5 - d, 0.0, 1.0);
  }
  fragColor = c;
}
)";

// Returns the shader even when it failed to compile; the log is appended to `err`, and that text
// is how Init learns of the failure.
GLuint Compile(GLenum type, const char* body, std::string& err) {
  GLuint s = glCreateShader(type);
  const char* src[2] = {kVersion, body};
  glShaderSource(s, 2, src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    err += log;
  }
  return s;
}

GLuint Program(const char* vs, const char* fs, std::string& err) {
  GLuint p = glCreateProgram();
  GLuint a = Compile(GL_VERTEX_SHADER, vs, err), b = Compile(GL_FRAGMENT_SHADER, fs, err);
  glAttachShader(p, a);
  glAttachShader(p, b);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    err += log;
  }
  // A shader marked for deletion while attached lives until its program is deleted, so the
  // program's deletion is enough to free both.
  glDeleteShader(a);
  glDeleteShader(b);
  return p;
}

struct GlMesh : Mesh::GpuHandle {
  uint64_t owner = 0;
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;
  ~GlMesh() override {
    // Names are plain numbers that a newer context may have given to other objects, so deleting
    // them there would destroy the wrong ones.
    if (owner != g_liveBackend) return;  // its context is gone with its objects
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
  }
};

// A camera's target in this context: framebuffer, colour texture, depth.
struct GlTarget : RenderTexture::GpuHandle {
  uint64_t owner = 0;
  GLuint fbo = 0, color = 0, depth = 0;
  ~GlTarget() override {
    if (owner != g_liveBackend) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
  }
};

// Twenty floats, 80 bytes, uploaded as they are: the offsets and sizes in Init must follow any
// change of order here. `pad` completes the four-float group that the shader reads as aParams.
struct OverlayVertex {
  float x, y, u, v;
  float r, g, b, a;
  float sx, sy, hw, hh;   // position from the rect centre, half size
  float radius, border, textured, pad;
  float br, bg, bb, ba;
};

struct TextTex {
  GLuint tex = 0;
  int w = 0, h = 0;
  // frame_ at the last use; EvictTexts compares it with the current frame.
  int64_t lastUsed = 0;
};

// When a font file cannot be opened, Font logs a warning and the texts that need it are left out;
// shapes and pictures still draw.
const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class GlBackend : public RenderBackend {
 public:
  // Needs a current GL context. A false return may leave some objects made and others still 0; the
  // destructor copes with both, since GL ignores the name 0 when deleting.
  bool Init(std::string* error) {
    std::string err;
    meshProg_ = Program(kMeshVs, kMeshFs, err);
    billProg_ = Program(kBillboardVs, kBillboardFs, err);
    overProg_ = Program(kOverlayVs, kOverlayFs, err);
    if (!err.empty()) {
      if (error) *error = "shader build failed: " + err;
      return false;
    }
    glGenBuffers(1, &instanceVbo_);
    // Billboards: one quad, instance data per billboard.
    glGenVertexArrays(1, &billVao_);
    glBindVertexArray(billVao_);
    glGenBuffers(1, &quadVbo_);
    // Two triangles, six corners, matching the count of 6 in DrawBillboardSet.
    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glGenBuffers(1, &billInstVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, billInstVbo_);
    glEnableVertexAttribArray(1);
    // One Billboard is 32 bytes: position and size in the first 16, colour in the next 16. The
    // divisor of 1 advances these once per quad instead of once per corner.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glVertexAttribDivisor(2, 1);
    // Overlay: streamed triangles.
    glGenVertexArrays(1, &overVao_);
    glBindVertexArray(overVao_);
    glGenBuffers(1, &overVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, overVbo_);
    const GLsizei stride = sizeof(OverlayVertex);
    // Byte offsets of position, uv, colour, shape, parameters and border in OverlayVertex.
    size_t offs[] = {0, 8, 16, 32, 48, 64};
    int sizes[] = {2, 2, 4, 4, 4, 4};
    for (int i = 0; i < 6; ++i) {
      glEnableVertexAttribArray(static_cast<GLuint>(i));
      glVertexAttribPointer(static_cast<GLuint>(i), sizes[i], GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offs[i]));
    }
    glBindVertexArray(0);
    glGenTextures(1, &whiteTex_);
    glBindTexture(GL_TEXTURE_2D, whiteTex_);
    unsigned char white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
      if (error) *error = std::string("SDL_ttf: ") + TTF_GetError();
      return false;
    }
    // Numbers start at 1, as 0 stands for no backend. Taken only once everything else has
    // succeeded, so a failed Init leaves the number of a living backend in place.
    id_ = ++g_backendCount;
    g_liveBackend = id_;
    return true;
  }

  // Must run while the context is still current. Meshes and render textures may outlive the
  // backend; once g_liveBackend is 0 their handles skip the GL deletes.
  ~GlBackend() override {
    for (auto& [k, t] : texts_) glDeleteTextures(1, &t.tex);
    for (auto& [k, t] : pictures_) glDeleteTextures(1, &t.tex);
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    glDeleteTextures(1, &whiteTex_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &quadVbo_);
    glDeleteBuffers(1, &billInstVbo_);
    glDeleteBuffers(1, &overVbo_);
    glDeleteVertexArrays(1, &billVao_);
    glDeleteVertexArrays(1, &overVao_);
    glDeleteProgram(meshProg_);
    glDeleteProgram(billProg_);
    glDeleteProgram(overProg_);
    if (g_liveBackend == id_) g_liveBackend = 0;
  }

  bool Windowed() const override { return true; }

  void Draw(const RenderFrame& f, FrameStats& stats) override {
    stats = {};
    ++frame_;
    width_ = f.width;
    height_ = f.height;
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that it builds up in offscreen targets: 0.5 over 0.5 gives
    // 0.75, where the colour factors would give 0.5 and leave the picture too transparent.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const OffscreenPass& pass : f.offscreen) DrawOffscreen(f, pass, stats);
    glViewport(0, 0, f.width, f.height);
    glDisable(GL_CULL_FACE);
    glClearColor(f.clearColor.r, f.clearColor.g, f.clearColor.b, 1);
    glClearDepth(1.0);
    // DrawOverlay ends with depth writes off, and glClear leaves the depth buffer alone while they
    // are; without this line the last frame's depths would remain.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    if (f.hasCamera) {
      // Sky: lighter towards the top.
      DrawList2D sky;
      Color top = Lerp(f.clearColor, Color::White(), 0.45f);
      sky.AddRect({0, 0, static_cast<float>(f.width), static_cast<float>(f.height)}, f.clearColor, top);
      // The sky goes through the overlay path, which neither tests nor writes depth, so everything
      // drawn after it lands on top.
      DrawOverlay(sky, stats);
      DrawMeshes(f, stats);
      DrawBillboards(f, stats);
    }
    DrawOverlay(f.overlay, stats);
    stats.overlayCommands = static_cast<int>(f.overlay.commands.size());
    // Only after the last overlay flush: until then a queued batch may still refer to a cached
    // texture.
    EvictTexts();
    EvictPictures();
  }

  // Reads what the last Draw left, at that frame's size; false before the first one, when the size
  // is still 0. GL returns rows from the bottom up, so they are copied in reverse: row 0 of the
  // result is raw row h - 1.
  bool ReadPixels(int& w, int& h, std::vector<unsigned char>& rgba) override {
    w = width_;
    h = height_;
    if (w <= 0 || h <= 0) return false;
    std::vector<unsigned char> raw(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
      std::copy_n(&raw[static_cast<size_t>(h - 1 - y) * row], row, &rgba[static_cast<size_t>(y) * row]);
    // Blending leaves varying alpha in the framebuffer; the screen picture is made opaque.
    // ReadTexturePixels keeps alpha, since a target may be transparent.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
  }

  bool ReadTexturePixels(const RenderTexture& t, int& w, int& h, std::vector<unsigned char>& rgba) override {
    GlTarget* g = Target(t, false);
    if (!g) return false;
    w = t.Width();
    h = t.Height();
    std::vector<unsigned char> raw(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rgba.resize(raw.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
      std::copy_n(&raw[static_cast<size_t>(h - 1 - y) * row], row, &rgba[static_cast<size_t>(y) * row]);
    return true;
  }

 private:
  // The texture's target in this context; made when `create` (its pixels
  // then come from the pass being drawn), else null when there is none.
  GlTarget* Target(const RenderTexture& t, bool create) {
    // A handle made by an earlier backend fails the owner check and is replaced below; its
    // destructor then leaves GL alone. dynamic_cast also turns an empty or foreign handle into
    // null.
    if (auto* kept = dynamic_cast<GlTarget*>(t.gpu.get()); kept && kept->owner == id_) return kept;
    if (!create) return nullptr;
    auto g = std::make_unique<GlTarget>();
    g->owner = id_;
    glGenTextures(1, &g->color);
    glBindTexture(GL_TEXTURE_2D, g->color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &g->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, g->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.Width(), t.Height());
    glGenFramebuffers(1, &g->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g->color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g->depth);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      Log::Warning("render texture \"", t.Name(), "\" ", t.Width(), "x", t.Height(), ": framebuffer incomplete (",
                   static_cast<unsigned>(status), ")");
      // `g` goes out of scope here and its destructor frees the three objects. t.gpu is untouched,
      // so the next pass tries again.
      return nullptr;
    }
    GlTarget* raw = g.get();
    t.gpu = std::move(g);
    return raw;
  }

  void DrawOffscreen(const RenderFrame& f, const OffscreenPass& pass, FrameStats& stats) {
    GlTarget* g = pass.target ? Target(*pass.target, true) : nullptr;
    if (!g) return;
    glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
    glViewport(0, 0, pass.target->Width(), pass.target->Height());
    glDisable(GL_CULL_FACE);
    glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ++stats.drawCalls;
    // The target receives meshes only: sky, billboards and overlay belong to the screen. Alpha
    // comes from the pass's clear colour wherever no mesh covers it.
    DrawMeshes(f, pass.batches, pass.projection * pass.view, pass.cameraPosition, stats);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++stats.offscreenPasses;
  }

  void Uniform3(GLuint p, const char* n, Vec3 v) { glUniform3f(glGetUniformLocation(p, n), v.x, v.y, v.z); }
  void Uniform3(GLuint p, const char* n, Color c) { glUniform3f(glGetUniformLocation(p, n), c.r, c.g, c.b); }

  // Returns the mesh's buffers in this context, building them again when its version has changed
  // or another backend made them. Whoever edits a mesh's vertices or indices must therefore change
  // `version`, or the old shape keeps being drawn.
  GlMesh* Upload(const Mesh& m) {
    if (m.gpu && m.gpuVersion == m.version) {
      auto* kept = static_cast<GlMesh*>(m.gpu.get());
      if (kept->owner == id_) return kept;
    }
    auto g = std::make_unique<GlMesh>();
    g->owner = id_;
    glGenVertexArrays(1, &g->vao);
    glBindVertexArray(g->vao);
    glGenBuffers(1, &g->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)), m.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, joint)));
    glGenBuffers(1, &g->ebo);
    // The vertex array remembers the element buffer bound while it is bound itself, so this has to
    // happen before glBindVertexArray(0). DrawMeshes then needs to bind only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * 4), m.indices.data(),
                 GL_STATIC_DRAW);
    // From here on the attributes read the shared instance buffer. The vertex array stores the
    // buffer's name, not its content, so DrawMeshes can refill that one buffer for each batch
    // without touching these pointers.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const GLsizei stride = sizeof(MeshInstance);
    for (int i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(static_cast<GLuint>(3 + i));
      // The instance matrix arrives as four vec4 columns at bytes 0, 16, 32 and 48, so it has to
      // be the first member of MeshInstance.
      glVertexAttribPointer(static_cast<GLuint>(3 + i), 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(static_cast<size_t>(i) * 16));
      glVertexAttribDivisor(static_cast<GLuint>(3 + i), 1);
    }
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshInstance, color)));
    glVertexAttribDivisor(7, 1);
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshInstance, joints)));
    glVertexAttribDivisor(9, 1);
    glBindVertexArray(0);
    g->count = static_cast<GLsizei>(m.indices.size());
    GlMesh* raw = g.get();
    m.gpu = std::move(g);
    m.gpuVersion = m.version;
    return raw;
  }

  void DrawMeshes(const RenderFrame& f, FrameStats& stats) {
    DrawMeshes(f, f.batches, f.projection * f.view, f.cameraPosition, stats);
  }

  // Lights and fog come from the frame; the camera from the caller.
  void DrawMeshes(const RenderFrame& f, const std::vector<MeshBatch>& batches, const Mat4& vp, Vec3 camera,
                  FrameStats& stats) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glUseProgram(meshProg_);
    glUniformMatrix4fv(glGetUniformLocation(meshProg_, "uViewProj"), 1, GL_FALSE, vp.m);
    Uniform3(meshProg_, "uSunDir", f.sunDirection.Normalized());
    Uniform3(meshProg_, "uSunColor", f.sunColor);
    Uniform3(meshProg_, "uSky", f.skyAmbient);
    Uniform3(meshProg_, "uGround", f.groundAmbient);
    Uniform3(meshProg_, "uFog", f.fogColor);
    Uniform3(meshProg_, "uCam", camera);
    glUniform2f(glGetUniformLocation(meshProg_, "uFogRange"), f.fogStart, f.fogEnd);
    GLint unlit = glGetUniformLocation(meshProg_, "uUnlit"), emission = glGetUniformLocation(meshProg_, "uEmission");
    for (auto& b : batches) {
      if (b.instances.empty() || b.mesh->indices.empty()) continue;
      GlMesh* g = Upload(*b.mesh);
      glUniform1f(unlit, b.unlit ? 1.0f : 0.0f);
      glUniform1f(emission, b.emission);
      glBindVertexArray(g->vao);
      // Binding a vertex array does not bring back GL_ARRAY_BUFFER, and Upload may have changed
      // it, so it is bound again before the refill.
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.instances.size() * sizeof(MeshInstance)),
                   b.instances.data(), GL_STREAM_DRAW);
      glDrawElementsInstanced(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(b.instances.size()));
      ++stats.drawCalls;
      ++stats.meshBatches;
      stats.instances += static_cast<int>(b.instances.size());
      // Counts what is really drawn: a mesh of 12 triangles with 50 instances adds 600.
      stats.triangles += static_cast<int>(b.mesh->TriangleCount() * b.instances.size());
    }
    glBindVertexArray(0);
  }

  // Relies on DrawBillboards having bound the program and the vertex array. Each set replaces the
  // buffer's content, so a set must be drawn before the next one is loaded.
  void DrawBillboardSet(const std::vector<Billboard>& set, bool ground, FrameStats& stats) {
    if (set.empty()) return;
    glUniform1f(glGetUniformLocation(billProg_, "uGroundMode"), ground ? 1.0f : 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, billInstVbo_);
    static_assert(sizeof(Billboard) == 32, "billboard layout");
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(set.size() * sizeof(Billboard)), set.data(), GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(set.size()));
    ++stats.drawCalls;
  }

  void DrawBillboards(const RenderFrame& f, FrameStats& stats) {
    glUseProgram(billProg_);
    Mat4 vp = f.projection * f.view;
    glUniformMatrix4fv(glGetUniformLocation(billProg_, "uViewProj"), 1, GL_FALSE, vp.m);
    // Camera axes from the view matrix rows.
    Uniform3(billProg_, "uRight", Vec3{f.view.At(0, 0), f.view.At(0, 1), f.view.At(0, 2)});
    Uniform3(billProg_, "uUp", Vec3{f.view.At(1, 0), f.view.At(1, 1), f.view.At(1, 2)});
    glBindVertexArray(billVao_);
    // Depth is still tested, as DrawMeshes left it on, so meshes hide billboards; but the soft
    // quads write none, or their transparent edges would cut holes into those drawn later.
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the ground quads slightly towards the viewer in depth, so they do not flicker against
    // a floor at the same height.
    glPolygonOffset(-1, -1);
    DrawBillboardSet(f.shadows, true, stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
    DrawBillboardSet(f.particles, false, stats);
    // Glows add to what is behind them instead of covering it. The usual blending is put back
    // below, because the overlay depends on it.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    DrawBillboardSet(f.glows, false, stats);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
  }

  TTF_Font* Font(bool bold, int px, int outline) {
    auto key = std::make_tuple(bold, px, outline);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(bold ? kFontBold : kFontRegular, px);
    if (!f) {
      Log::Warning("font: ", TTF_GetError());
    } else if (outline > 0) {
      TTF_SetFontOutline(f, outline);
    }
    // A failed open is stored as null as well, so the warning appears once for each style, size
    // and outline rather than every frame.
    fonts_[key] = f;
    return f;
  }

  // The text is rendered in white and tinted when drawn, so one texture serves every colour and
  // colour is not part of the key. Bold "Go" at 24 pixels with outline 2 has the key "Go", a
  // separator, "b24:2". Null when the font or the rendering fails; callers skip the text.
  const TextTex* TextTexture(const std::string& text, bool bold, int px, int outline) {
    std::string key = text + '\x1f' + (bold ? 'b' : 'r') + std::to_string(px) + ':' + std::to_string(outline);
    auto it = texts_.find(key);
    if (it != texts_.end()) {
      it->second.lastUsed = frame_;
      return &it->second;
    }
    TTF_Font* font = Font(bold, px, outline);
    if (!font) return nullptr;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!conv) return nullptr;
    TextTex t;
    t.w = conv->w;
    t.h = conv->h;
    t.lastUsed = frame_;
    glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // SDL may pad its rows, so GL is told the true row length in pixels. It is reset to 0
    // afterwards, or later uploads such as PictureTexture's would read their rows at the wrong
    // distance.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, conv->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.w, t.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, conv->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(conv);
    // Pointers into an unordered_map survive later insertions, so DrawOverlay can hold the fill's
    // entry while it fetches the outline's.
    return &(texts_[key] = t);
  }

  // A picture's texture, made on first use and dropped once the picture is gone.
  GLuint PictureTexture(const PictureRef& picture) {
    if (!picture || !picture->Valid()) return 0;
    auto it = pictures_.find(picture.get());
    // The key is a bare address, which a new picture may get after the old one is freed. The weak
    // pointer exposes that case: the stale texture is deleted and a new one made.
    if (it != pictures_.end() && !it->second.owner.expired()) return it->second.tex;
    if (it != pictures_.end()) glDeleteTextures(1, &it->second.tex);
    PictureTex t;
    t.owner = picture;
    glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture->width, picture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture->rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    pictures_[picture.get()] = t;
    return t.tex;
  }

  void EvictPictures() {
    for (auto it = pictures_.begin(); it != pictures_.end();)
      if (it->second.owner.expired()) {
        glDeleteTextures(1, &it->second.tex);
        it = pictures_.erase(it);
      } else {
        ++it;
      }
  }

  // Does nothing below 600 entries. From there on it drops texts unused for more than 30 frames:
  // at frame 131 one last used at 100 goes, one used at 101 stays.
  void EvictTexts() {
    if (texts_.size() < 600) return;
    for (auto it = texts_.begin(); it != texts_.end();)
      if (frame_ - it->second.lastUsed > 30) {
        glDeleteTextures(1, &it->second.tex);
        it = texts_.erase(it);
      } else {
        ++it;
      }
  }

  // Queues two triangles for Flush. The bottom corners take v1 and the top ones v0, because text
  // and picture rows start at the top while y grows upwards. Each vertex also carries its offset
  // from the centre and the half size, from which the shader computes the rounded edge: a quad
  // from x 10 to 30 has offsets -10 and 10.
  void PushQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color bottom,
                Color top, float radius, float border, Color borderColor, float textured) {
    float hw = (x1 - x0) * 0.5f, hh = (y1 - y0) * 0.5f;
    auto vert = [&](float x, float y, float u, float v, Color c) {
      verts_.push_back({x, y, u, v, c.r, c.g, c.b, c.a, x - (x0 + hw), y - (y0 + hh), hw, hh, radius, border,
                        textured, 0, borderColor.r, borderColor.g, borderColor.b, borderColor.a});
    };
    vert(x0, y0, u0, v1, bottom);
    vert(x1, y0, u1, v1, bottom);
    vert(x1, y1, u1, v0, top);
    vert(x0, y0, u0, v1, bottom);
    vert(x1, y1, u1, v0, top);
    vert(x0, y1, u0, v0, top);
  }

  // Draws the queued quads in one call with one texture. It has to run before the texture or the
  // scissor changes, or the waiting quads would be drawn with the new state. DrawOverlay's array
  // buffer must still be bound.
  void Flush(GLuint tex, FrameStats& stats) {
    if (verts_.empty()) return;
    glBindTexture(GL_TEXTURE_2D, tex);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts_.size() * sizeof(OverlayVertex)), verts_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts_.size()));
    ++stats.drawCalls;
    verts_.clear();
  }

  // Walks the commands in order and gathers neighbours that share texture and clip into one draw
  // call. Order is never changed, since later commands cover earlier ones; alternating textures
  // therefore costs a call each time. Nothing is drawn until Flush, so the loop's end flushes what
  // is left.
  void DrawOverlay(const DrawList2D& list, FrameStats& stats) {
    if (list.commands.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(overProg_);
    glUniform2f(glGetUniformLocation(overProg_, "uScreen"), static_cast<float>(width_), static_cast<float>(height_));
    glUniform1i(glGetUniformLocation(overProg_, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(overVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overVbo_);
    GLuint current = whiteTex_;
    bool clipped = false;
    Rect clip;
    for (auto& c : list.commands) {
      // The rectangle matters only while clipping is on; two unclipped commands with different
      // leftover clips stay in one batch.
      if (c.clipped != clipped || (c.clipped && !(c.clip == clip))) {
        Flush(current, stats);
        clipped = c.clipped;
        clip = c.clip;
        if (clipped) {
          glEnable(GL_SCISSOR_TEST);
          glScissor(static_cast<GLint>(std::floor(clip.x)), static_cast<GLint>(std::floor(clip.y)),
                    static_cast<GLsizei>(std::ceil(clip.w)), static_cast<GLsizei>(std::ceil(clip.h)));
        } else {
          glDisable(GL_SCISSOR_TEST);
        }
      }
      if (c.kind == DrawCommand2D::Kind::Rect) {
        // A camera's texture: rows from the bottom, so v runs upwards. One
        // without pixels in this context shows the plain shape and asks for a redraw.
        GLuint tex = whiteTex_;
        // Looked up without creating a target, as a new one would have no picture yet. The lost
        // mark makes Camera::TakeRenderRequest ask for a draw even from a camera that renders only
        // on request.
        if (c.texture) {
          if (GlTarget* g = Target(*c.texture, false))
            tex = g->color;
          else
            c.texture->MarkContentLost();
        }
        if (current != tex) {
          Flush(current, stats);
          current = tex;
        }
        const Rect& r = c.rect;
        // The white texture marks a plain shape, which gets mode 0 and is not sampled; a camera's
        // picture gets mode 2, so corners and border apply to it as well.
        bool image = tex != whiteTex_;
        PushQuad(r.x, r.y, r.x + r.w, r.y + r.h, 0, image ? 1.0f : 0.0f, 1, image ? 0.0f : 1.0f, c.color, c.colorTop,
                 c.radius, c.borderWidth, c.borderColor, image ? 2.0f : 0.0f);
        continue;
      }
      if (c.kind == DrawCommand2D::Kind::Picture) {
        GLuint tex = PictureTexture(c.picture);
        if (!tex) continue;
        if (current != tex) {
          Flush(current, stats);
          current = tex;
        }
        const Rect& r = c.rect;
        PushQuad(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 1, 1, c.color, c.color, 0, 0, Color::Clear(), true);
        continue;
      }
      // Turns the wanted height into the size the font is opened with: 28 becomes 24, and 3 is
      // raised to 6. Whole numbers also keep the font and text caches from growing with each
      // fraction.
      int px = std::clamp(static_cast<int>(std::lround(c.fontPx / 1.17f)), 6, 300);
      // An outline too thin or too faint to see is dropped; otherwise it is 1 to 12 whole pixels,
      // so 0.6 gives 1 and 20 gives 12.
      int outline = c.outlinePx > 0.5f && c.outlineColor.a > 0.01f ? std::clamp(static_cast<int>(std::lround(c.outlinePx)), 1, 12) : 0;
      const TextTex* fill = TextTexture(c.text, c.bold, px, 0);
      if (!fill) continue;
      // Text wider than its rectangle shrinks in both directions: 300 pixels in a width of 150
      // gives 0.5. It is never enlarged, and a rectangle 4 pixels wide or less sets no limit.
      float fit = fill->w > c.rect.w && c.rect.w > 4 ? c.rect.w / static_cast<float>(fill->w) : 1.0f;
      float w = static_cast<float>(fill->w) * fit, h = static_cast<float>(fill->h) * fit;
      float x = c.align == TextAlign::Left ? c.rect.x
                : c.align == TextAlign::Right ? c.rect.x + c.rect.w - w
                                              : c.rect.CenterX() - w * 0.5f;
      float y = c.rect.CenterY() - h * 0.5f;
      if (outline > 0) {
        const TextTex* out = TextTexture(c.text, c.bold, px, outline);
        if (out) {
          if (current != out->tex) {
            Flush(current, stats);
            current = out->tex;
          }
          // The outlined rendering is larger by the outline on each side, so it starts that much
          // further left and down, scaled like the text. It is queued first so that the fill
          // covers its middle.
          float o = static_cast<float>(outline) * fit;
          PushQuad(x - o, y - o, x - o + static_cast<float>(out->w) * fit, y - o + static_cast<float>(out->h) * fit, 0,
                   0, 1, 1, c.outlineColor, c.outlineColor, 0, 0, Color::Clear(), 1.0f);
        }
      }
      if (current != fill->tex) {
        Flush(current, stats);
        current = fill->tex;
      }
      PushQuad(x, y, x + w, y + h, 0, 0, 1, 1, c.color, c.color, 0, 0, Color::Clear(), 1.0f);
    }
    Flush(current, stats);
    // glClear obeys the scissor, so one left on would confine the next frame's clear to the last
    // mask.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
  }

  GLuint meshProg_ = 0, billProg_ = 0, overProg_ = 0;
  uint64_t id_ = 0;  // this backend's number (see g_liveBackend)
  GLuint instanceVbo_ = 0, billVao_ = 0, quadVbo_ = 0, billInstVbo_ = 0, overVao_ = 0, overVbo_ = 0, whiteTex_ = 0;
  // Owns the fonts, which the destructor closes.
  std::map<std::tuple<bool, int, int>, TTF_Font*> fonts_;
  std::unordered_map<std::string, TextTex> texts_;
  struct PictureTex {
    GLuint tex = 0;
    std::weak_ptr<const Picture> owner;
  };
  std::unordered_map<const Picture*, PictureTex> pictures_;
  std::vector<OverlayVertex> verts_;
  int64_t frame_ = 0;
  // Size of the last frame drawn; the overlay's pixel scale and ReadPixels use it.
  int width_ = 0, height_ = 0;
};

}  // namespace

// Call with a GL context current. On failure the half-built backend is destroyed on return, the
// caller gets null, and `error`, if given, holds the reason.
std::unique_ptr<RenderBackend> MakeGlBackend(std::string* error) {
  auto b = std::make_unique<GlBackend>();
  if (!b->Init(error)) return nullptr;
  return b;
}

}  // namespace fh

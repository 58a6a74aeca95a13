#pragma once
// Turns the scene into one frame's drawing data (instanced mesh batches,
// blob shadows, particles, screen-space labels and the UI) and hands it to a
// back-end: OpenGL in a window, nothing when headless. Game code never sees
// which back-end runs.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Color.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/Mat4.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"

namespace fh {

class Camera;
class Scene;

struct MeshInstance {
  Mat4 model;
  Color color;
  float joints[kMeshJoints] = {};  // hinge angles in radians (jointed meshes)
};

// All instances of one mesh with one shading mode: one draw call.
struct MeshBatch {
  const Mesh* mesh = nullptr;
  bool unlit = false;
  float emission = 0;
  std::vector<MeshInstance> instances;
};

struct Billboard {
  Vec3 position;
  float size;
  Color color;
};

// Batches of meshes drawn by one camera into its target texture, before the frame.
struct OffscreenPass {
  std::shared_ptr<RenderTexture> target;
  Mat4 view, projection;
  Vec3 cameraPosition;
  Color clearColor;
  std::vector<MeshBatch> batches;

  int InstanceCount() const;
};

struct RenderFrame {
  int width = 0, height = 0;
  Mat4 view, projection;
  Vec3 cameraPosition;
  Color clearColor;
  Vec3 sunDirection;
  Color sunColor, skyAmbient, groundAmbient, fogColor;
  float fogStart = 0, fogEnd = 0;
  bool hasCamera = false;
  std::vector<MeshBatch> batches;
  std::vector<Billboard> shadows;    // flat discs on the ground
  std::vector<Billboard> particles;  // camera-facing, alpha blended
  std::vector<Billboard> glows;      // camera-facing, additive
  DrawList2D overlay;                // world labels, then UI canvases
  std::vector<OffscreenPass> offscreen;  // drawn first, each into its texture

  int InstanceCount() const;
};

struct FrameStats {
  int drawCalls = 0;
  int meshBatches = 0;
  int instances = 0;
  int triangles = 0;
  int overlayCommands = 0;
  int offscreenPasses = 0;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void Draw(const RenderFrame& frame, FrameStats& stats) = 0;
  // RGBA rows from the top; false when the back-end keeps no pixels.
  virtual bool ReadPixels(int& w, int& h, std::vector<unsigned char>& rgba) = 0;
  // RGBA rows from the top of a texture a camera drew into; false when there are no pixels.
  virtual bool ReadTexturePixels(const RenderTexture&, int& w, int& h, std::vector<unsigned char>& rgba) {
    (void)w, (void)h, (void)rgba;
    return false;
  }
  virtual bool Windowed() const = 0;
};

// Draws nothing; counts what a real back-end would submit.
class HeadlessBackend : public RenderBackend {
 public:
  void Draw(const RenderFrame& frame, FrameStats& stats) override;
  bool ReadPixels(int&, int&, std::vector<unsigned char>&) override { return false; }
  bool Windowed() const override { return false; }
};

class Renderer {
 public:
  explicit Renderer(std::unique_ptr<RenderBackend> backend = std::make_unique<HeadlessBackend>());
  ~Renderer();

  // Collects the current scene and UI and draws them.
  void Render();
  const RenderFrame& LastFrame() const { return frame_; }
  const FrameStats& Stats() const { return stats_; }
  RenderBackend& Backend() { return *backend_; }

  // PNG of the last drawn frame; false with a message when there are no pixels.
  bool SaveScreenshot(const std::filesystem::path& file, std::string* error = nullptr);

  // Fills `frame` from the scene (exposed for tests and benchmarks).
  static void BuildFrame(RenderFrame& frame, int width, int height);

 private:
  std::unique_ptr<RenderBackend> backend_;
  RenderFrame frame_;
  FrameStats stats_;
};

}  // namespace fh

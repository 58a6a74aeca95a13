/*
 * Gathers the current engine's scene into a RenderFrame and passes it to a back-end, which draws
 * it or, when headless, only counts. Render calls BuildFrame and then Draw. BuildFrame copies the
 * light and fog settings, groups meshes into batches, makes passes for the target-texture cameras
 * that are due, and then adds particles, labels and the UI. Render refills the same frame object,
 * so memory is reused and any value not rewritten carries over from the frame before.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/ui/Ui.h"

namespace fh {

// Covers the main view only; instances in offscreen passes are counted by the passes themselves,
// while FrameStats adds up both.
int RenderFrame::InstanceCount() const {
  int n = 0;
  for (auto& b : batches) n += static_cast<int>(b.instances.size());
  return n;
}

int OffscreenPass::InstanceCount() const {
  int n = 0;
  for (auto& b : batches) n += static_cast<int>(b.instances.size());
  return n;
}

namespace {

// Adds to the totals instead of resetting them, so it can run once per pass. A 200-triangle mesh
// with 30 instances adds one draw call, 30 instances and 6000 triangles.
void CountBatches(const std::vector<MeshBatch>& batches, FrameStats& stats) {
  for (auto& b : batches) {
    if (b.instances.empty()) continue;
    ++stats.drawCalls;
    ++stats.meshBatches;
    stats.instances += static_cast<int>(b.instances.size());
    stats.triangles += static_cast<int>(b.mesh->TriangleCount() * b.instances.size());
  }
}

// Appends the instances of every enabled renderer on a layer the mask draws;
// batches persist between frames (keyed by mesh and shading) so that their
// instance vectors keep their capacity.
void CollectMeshes(std::vector<MeshBatch>& batches, uint32_t mask, std::vector<Billboard>* shadows) {
  RenderWorld& world = RenderWorld::Get();
  for (auto& b : batches) b.instances.clear();
  // Maps a mesh to the first batch that has it, since emplace ignores later duplicates. Batches of
  // the same mesh with other shading are found by the scan in batchFor. Positions stay valid
  // because batches only grow until the erase at the end.
  std::unordered_map<const Mesh*, size_t> index;
  for (size_t i = 0; i < batches.size(); ++i) index.emplace(batches[i].mesh, i);
  auto batchFor = [&](const Mesh* mesh, const Material& mat) -> MeshBatch& {
    auto it = index.find(mesh);
    if (it != index.end()) {
      MeshBatch& b = batches[it->second];
      if (b.unlit == mat.unlit && b.emission == mat.emission) return b;
      for (auto& o : batches)
        if (o.mesh == mesh && o.unlit == mat.unlit && o.emission == mat.emission) return o;
    } else {
      index.emplace(mesh, batches.size());
    }
    // Reached for a new mesh and also for a known mesh with new shading. The push may move the
    // vector, so a reference from an earlier batchFor call must not be used after this.
    batches.push_back({mesh, mat.unlit, mat.emission, {}});
    return batches.back();
  };
  for (MeshRenderer* r : world.meshRenderers) {
    if (!r->mesh || !r->IsActiveAndEnabled()) continue;
    int layer = r->gameObject()->layer();
    // The range test comes first because shifting a 32-bit mask by a negative amount or by 32 or
    // more is undefined.
    if (layer < 0 || layer >= 32 || (mask >> layer & 1u) == 0) continue;
    const Transform& t = *r->transform();
    Vec3 pos = t.Position();
    MeshBatch& b = batchFor(r->mesh.get(), r->material);
    MeshInstance& inst = b.instances.emplace_back();
    inst.model = Mat4::TRS(pos, t.Rotation(), t.LossyScale());
    inst.color = r->material.color;
    for (int j = 0; j < kMeshJoints; ++j) inst.joints[j] = r->jointAngles[static_cast<size_t>(j)] * kDeg2Rad;
    if (shadows && r->shadowRadius > 0) {
      // The disc takes the wider horizontal scale: radius 0.5 under scale (2, 1, 3) gives 1.5. Its
      // height is shadowGroundY, whatever the object's own height. Offscreen passes hand in null
      // and get no discs.
      Vec3 s = t.LossyScale();
      shadows->push_back({{pos.x, world.shadowGroundY, pos.z}, r->shadowRadius * std::max(s.x, s.z),
                          Color(0, 0, 0, world.shadowAlpha)});
    }
  }
  // Batches whose meshes are gone (no instance this frame) are dropped.
  std::erase_if(batches, [](const MeshBatch& b) { return b.instances.empty(); });
}

}  // namespace

void HeadlessBackend::Draw(const RenderFrame& frame, FrameStats& stats) {
  stats = {};
  for (auto& pass : frame.offscreen) {
    CountBatches(pass.batches, stats);
    ++stats.offscreenPasses;
    ++stats.drawCalls;  // the target's clear
  }
  CountBatches(frame.batches, stats);
  // Each comparison adds 0 or 1: a list costs one call however many billboards it holds, and so
  // does the whole overlay below.
  stats.drawCalls += !frame.shadows.empty();
  stats.drawCalls += !frame.particles.empty();
  stats.drawCalls += !frame.glows.empty();
  stats.overlayCommands = static_cast<int>(frame.overlay.commands.size());
  stats.drawCalls += stats.overlayCommands > 0;
}

Renderer::Renderer(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {}
Renderer::~Renderer() = default;

// Needs a current Engine, as RenderWorld comes from it. The batches and offscreen passes are not
// cleared here with the other lists; CollectMeshes empties and refills them.
void Renderer::BuildFrame(RenderFrame& frame, int width, int height) {
  frame.width = width;
  frame.height = height;
  frame.shadows.clear();
  frame.particles.clear();
  frame.glows.clear();
  frame.overlay.Clear();

  RenderWorld& world = RenderWorld::Get();
  frame.sunDirection = world.sunDirection;
  frame.sunColor = world.sunColor;
  frame.skyAmbient = world.skyAmbient;
  frame.groundAmbient = world.groundAmbient;
  frame.fogColor = world.fogColor;
  frame.fogStart = world.fogStart;
  frame.fogEnd = world.fogEnd;

  Camera* cam = Camera::Main();
  frame.hasCamera = cam != nullptr;
  if (cam) {
    frame.view = cam->ViewMatrix();
    frame.projection = cam->ProjectionMatrix();
    frame.cameraPosition = cam->transform()->Position();
    frame.clearColor = cam->backgroundColor;
  } else {
    // The view, projection and camera position keep their earlier values here, so a back-end must
    // check hasCamera before using them. Meshes, particles and UI are still collected, but world
    // labels are left out.
    frame.clearColor = Color::Black();
  }

  CollectMeshes(frame.batches, cam ? cam->cullingMask : kDefaultCullingMask, &frame.shadows);

  // Cameras with a target texture: those due this frame become passes (kept
  // between frames, like the batches, for their capacity).
  std::vector<Camera*> offscreen = Camera::OffscreenCameras();
  size_t passes = 0;
  for (Camera* oc : offscreen) {
    if (!oc->TakeRenderRequest()) continue;
    // Grow before taking the reference, since emplace_back may move the passes. Slots are filled
    // from the front, and the resize after the loop drops those not used this frame.
    if (frame.offscreen.size() <= passes) frame.offscreen.emplace_back();
    OffscreenPass& pass = frame.offscreen[passes++];
    pass.target = oc->targetTexture;
    pass.view = oc->ViewMatrix();
    pass.projection = oc->ProjectionMatrix();
    pass.cameraPosition = oc->transform()->Position();
    pass.clearColor = oc->backgroundColor;
    CollectMeshes(pass.batches, oc->cullingMask, nullptr);
    // Marked while building, before the back-end has drawn anything; a back-end that finds no
    // pixels can still call MarkContentLost afterwards.
    pass.target->MarkRendered();
  }
  frame.offscreen.resize(passes);

  for (ParticleSystem* ps : world.particleSystems) {
    if (!ps->gameObject()->ActiveInHierarchy()) continue;
    auto& out = ps->additive ? frame.glows : frame.particles;
    for (auto& p : ps->Particles()) {
      // A particle with no lifetime takes its end look, which also avoids dividing by zero. At age
      // 0.2 of 0.8, t is 0.25, so a size going from 0.4 to 0.1 is 0.325.
      float t = p.life > 0 ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
      out.push_back({p.position, Lerp(ps->startSize, ps->endSize, t), Lerp(ps->startColor, ps->endColor, t)});
    }
  }

  if (cam) {
    // World labels, far ones first, sized by perspective.
    struct L {
      WorldText* w;
      Vec3 sp;
    };
    std::vector<L> labels;
    for (WorldText* w : world.worldTexts) {
      if (!w->IsActiveAndEnabled() || w->text.empty()) continue;
      Vec3 sp = cam->WorldToScreenPoint(w->transform()->Position() + w->offset);
      // Drops labels at or behind the near plane; depth is also the divisor for the text size
      // below.
      if (sp.z <= cam->nearClip) continue;
      labels.push_back({w, sp});
    }
    std::stable_sort(labels.begin(), labels.end(), [](const L& a, const L& b) { return a.sp.z > b.sp.z; });
    // Pixels covered by one world unit at depth 1. With height 1080 and a 60 degree field of view
    // it is about 935, so a label of size 0.6 at depth 10 gets about 76 px after the 1.35 factor.
    float pxPerUnit = static_cast<float>(height) / (2.0f * std::tan(cam->fieldOfView * kDeg2Rad * 0.5f));
    for (auto& l : labels) {
      float px = l.w->size * pxPerUnit / l.sp.z * 1.35f;
      float w = px * 0.8f * static_cast<float>(l.w->text.size()) + px;
      frame.overlay.AddText({l.sp.x - w * 0.5f, l.sp.y - px * 0.6f, w, px * 1.2f}, l.w->text, px, l.w->color,
                            TextAlign::Center, l.w->bold, l.w->outlineColor, std::max(1.0f, px * 0.08f));
    }
  }
  // Appended last, so UI commands follow the world labels in the overlay.
  BuildUiDrawList(frame.overlay);
}

void Renderer::Render() {
  BuildFrame(frame_, Screen::Width(), Screen::Height());
  backend_->Draw(frame_, stats_);
}

bool Renderer::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  if (!backend_->ReadPixels(w, h, rgba)) {
    if (error) *error = "no pixels to save: the renderer runs without a window";
    return false;
  }
  return WritePng(file, w, h, rgba, error);
}

}  // namespace fh

/*
 * Keeps a list of living cameras, picks from it for the screen and for textures, and converts
 * between world, viewport and pixel coordinates. Awake adds a camera and OnDestroy removes it, so
 * Main() and OffscreenCameras() see the cameras in the order they woke. Projection and picking
 * both rest on fieldOfView and Aspect(), so a change to either must keep the two in step.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderTexture.h"

namespace fh {

namespace {
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> list;
  return list;
}
}  // namespace

void Camera::Awake() { Cameras().push_back(this); }
void Camera::OnDestroy() { std::erase(Cameras(), this); }

Camera* Camera::Main() {
  Camera* best = nullptr;
  // The strict comparison keeps the camera that woke first when depths are equal: with depths 2,
  // 0, 0 the second one wins.
  for (Camera* c : Cameras())
    if (!c->targetTexture && c->IsActiveAndEnabled() && (!best || c->depth < best->depth)) best = c;
  return best;
}

std::vector<Camera*> Camera::OffscreenCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Cameras())
    if (c->targetTexture && c->IsActiveAndEnabled()) out.push_back(c);
  return out;
}

bool Camera::TakeRenderRequest() {
  if (!targetTexture) return false;
  bool draw = renderContinuously || renderRequested_ || targetTexture->ContentLost();
  // Cleared even when renderContinuously or lost content caused the draw, so an old request cannot
  // cause a second picture later.
  renderRequested_ = false;
  return draw;
}

float Camera::Aspect() const {
  if (targetTexture) return static_cast<float>(targetTexture->Width()) / static_cast<float>(targetTexture->Height());
  int h = std::max(1, Screen::Height());
  return static_cast<float>(std::max(1, Screen::Width())) / static_cast<float>(h);
}

Mat4 Camera::ViewMatrix() const {
  // Screen right is the transform's right axis (left-handed, as the engine's
  // transforms are); the camera looks down -z in view space.
  const Transform& t = *transform();
  Vec3 s = t.Right(), u = t.Up(), f = t.Forward(), e = t.Position();
  Mat4 r;
  r.At(0, 0) = s.x; r.At(0, 1) = s.y; r.At(0, 2) = s.z; r.At(0, 3) = -Dot(s, e);
  r.At(1, 0) = u.x; r.At(1, 1) = u.y; r.At(1, 2) = u.z; r.At(1, 3) = -Dot(u, e);
  r.At(2, 0) = -f.x; r.At(2, 1) = -f.y; r.At(2, 2) = -f.z; r.At(2, 3) = Dot(f, e);
  return r;
}

Mat4 Camera::ProjectionMatrix() const { return Mat4::Perspective(fieldOfView, Aspect(), nearClip, farClip); }

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  const Transform& t = *transform();
  Vec4 clip = ViewProjection() * Vec4{world.x, world.y, world.z, 1};
  // A point in the camera's own plane has clip.w near 0; the replacement avoids dividing by zero.
  // Callers tell points behind the camera by a negative z.
  float w = std::fabs(clip.w) > 1e-9f ? clip.w : 1e-9f;
  float depthAlong = Dot(world - t.Position(), t.Forward());
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, depthAlong};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec3 v = WorldToViewportPoint(world);
  return {v.x * static_cast<float>(Screen::Width()), v.y * static_cast<float>(Screen::Height()), v.z};
}

CameraRay Camera::ViewportPointToRay(Vec2 vp) const {
  const Transform& t = *transform();
  float tanHalf = std::tan(fieldOfView * kDeg2Rad * 0.5f);
  // With a 60 degree field of view and aspect 2, tanHalf is 0.577 and vp.x = 1 gives x = 1.155; vp
  // = (0.5, 0.5) looks straight ahead.
  float x = (vp.x * 2 - 1) * tanHalf * Aspect();
  float y = (vp.y * 2 - 1) * tanHalf;
  Vec3 dir = (t.Forward() + t.Right() * x + t.Up() * y).Normalized();
  // Start on the near plane, as a physics ray from the camera would.
  Vec3 origin = t.Position() + dir * (nearClip / std::max(1e-6f, Dot(dir, t.Forward())));
  return {origin, dir};
}

CameraRay Camera::ScreenPointToRay(Vec2 s) const {
  return ViewportPointToRay({s.x / static_cast<float>(std::max(1, Screen::Width())),
                             s.y / static_cast<float>(std::max(1, Screen::Height()))});
}

}  // namespace fh

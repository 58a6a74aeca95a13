#pragma once
// Perspective camera on a GameObject. Works the same with or without a
// window: the screen size comes from fh::Screen, so the input's ray casts
// and the HUD's world-to-canvas mapping run headless too.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Mat4.h"

namespace fh {

struct CameraRay {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class RenderTexture;

// Objects on this layer are drawn only by cameras whose culling mask names it
// (an offscreen preview's model); the default mask leaves it out.
constexpr int kOffscreenLayer = 31;
constexpr uint32_t kDefaultCullingMask = ~(1u << kOffscreenLayer);

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  Color backgroundColor = Color::Hex(0x87c5e8);
  int depth = 0;  // the enabled camera with the lowest depth is Main()
  uint32_t cullingMask = kDefaultCullingMask;  // bit n: draws objects on layer n

  // Draws into this texture instead of the screen (such a camera is never Main()).
  std::shared_ptr<RenderTexture> targetTexture;
  // With a target: false draws only after RequestRender() (or when the
  // back-end lost the texture's pixels), e.g. a picture made once.
  bool renderContinuously = true;
  void RequestRender() { renderRequested_ = true; }
  void CancelRenderRequest() { renderRequested_ = false; }
  // True when this frame should draw into the target; clears the request.
  bool TakeRenderRequest();

  static Camera* Main();
  // Enabled cameras that draw into a texture, in creation order.
  static std::vector<Camera*> OffscreenCameras();
  bool DrawsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer & 1u) != 0; }

  float Aspect() const;
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix() const;
  Mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

  // x, y in 0..1 from the bottom-left of the view; z the distance in front of the camera.
  Vec3 WorldToViewportPoint(Vec3 world) const;
  // x, y in screen pixels from the bottom-left; z as above.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  CameraRay ViewportPointToRay(Vec2 viewport) const;
  CameraRay ScreenPointToRay(Vec2 screen) const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool renderRequested_ = true;
};

}  // namespace fh

#pragma once
// An offscreen colour target: a camera draws into it (Camera::targetTexture)
// and a UI Image shows it (Image::texture). Plain data; the GL back-end keeps
// its framebuffer, colour texture and depth buffer per context in `gpu`.
#include <cstdint>
#include <memory>
#include <string>

namespace fh {

class RenderTexture {
 public:
  RenderTexture(int width, int height, std::string name = {});
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Name() const { return name_; }
  uint64_t Id() const { return id_; }

  // How many times a camera's drawing into this texture has been submitted.
  int RenderCount() const { return renderCount_; }
  // True when the live back-end holds no pixels of this texture (never drawn
  // there, or drawn by a context that is gone); a camera that draws only on
  // request draws again then.
  bool ContentLost() const { return contentLost_; }

  // Back-end data, owned by whoever made it.
  struct GpuHandle {
    virtual ~GpuHandle() = default;
  };
  mutable std::unique_ptr<GpuHandle> gpu;

  // Kept by the frame builder and the back-end.
  void MarkRendered() const { ++renderCount_; contentLost_ = false; }
  void MarkContentLost() const { contentLost_ = true; }

 private:
  int width_, height_;
  std::string name_;
  uint64_t id_;
  mutable int renderCount_ = 0;
  mutable bool contentLost_ = false;
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

}  // namespace fh

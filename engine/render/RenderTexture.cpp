#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <atomic>

namespace fh {

namespace {
std::atomic<uint64_t> g_nextTextureId{1};
// Large enough for any preview or avatar, small enough that a bad size cannot exhaust memory.
constexpr int kMaxSide = 4096;
}  // namespace

RenderTexture::RenderTexture(int width, int height, std::string name)
    : width_(std::clamp(width, 1, kMaxSide)),
      height_(std::clamp(height, 1, kMaxSide)),
      name_(std::move(name)),
      id_(g_nextTextureId++) {}

}  // namespace fh

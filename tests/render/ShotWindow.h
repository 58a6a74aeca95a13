#pragma once
// A window and renderer for tests that draw whole screens under the private X
// server: `Shot(name)` draws a frame, keeps it as NAME.png in FORTHOLD_SHOT_DIR
// when that is set, and returns the frame's texts. Full size (1080 x 1920)
// when pictures are kept, small otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "tests/render/XDisplay.h"

namespace fh::test {

class ShotWindow {
 public:
  // False (with `why`) when no X server or window could be had: the test skips.
  bool Open(std::string* why) {
    if (!display_.ok()) {
      *why = "no X server could be started";
      return false;
    }
    dir_ = std::getenv("FORTHOLD_SHOT_DIR");
    if (!OpenTestWindow(window_, dir_ ? 1080 : 270, dir_ ? 1920 : 480, why)) return false;
    auto backend = MakeGlBackend(why);
    if (!backend) return false;
    renderer_ = std::make_unique<Renderer>(std::move(backend));
    return true;
  }
  ~ShotWindow() {
    renderer_.reset();
    window_.Close();
  }
  Renderer& renderer() { return *renderer_; }

  std::vector<std::string> Shot(const std::string& name) {
    renderer_->Render();
    if (dir_) {
      std::string e;
      EXPECT_TRUE(renderer_->SaveScreenshot(std::filesystem::path(dir_) / (name + ".png"), &e)) << e;
    }
    return renderer_->LastFrame().overlay.Texts();
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }

 private:
  DriverLeakScope leaks_;
  XDisplay display_;
  Window window_;
  std::unique_ptr<Renderer> renderer_;
  const char* dir_ = nullptr;
};

}  // namespace fh::test

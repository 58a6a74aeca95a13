#pragma once
// A drawing test's window and renderer: 1080 x 1920 when FORTHOLD_SHOT_DIR
// asks for pictures (each shot is saved there), a small window otherwise.
//
//   test::ShotWindow shots;
//   if (!shots.Open()) GTEST_SKIP() << shots.Why();
//   auto texts = shots.Shot("menu");   // the texts drawn in that frame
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
  ~ShotWindow() {
    renderer_.reset();
    window_.Close();
  }
  // False (Why() says why) when no X server, window or GL context is to be had.
  bool Open() {
    if (!display_.ok()) {
      why_ = "no X server could be started";
      return false;
    }
    dir_ = std::getenv("FORTHOLD_SHOT_DIR");
    int w = dir_ ? 1080 : 270, h = dir_ ? 1920 : 480;
    if (!OpenTestWindow(window_, w, h, &why_)) return false;
    auto backend = MakeGlBackend(&why_);
    if (!backend) return false;
    renderer_ = std::make_unique<Renderer>(std::move(backend));
    return true;
  }
  const std::string& Why() const { return why_; }
  Renderer& renderer() { return *renderer_; }
  // Draws a frame; keeps it as NAME.png when pictures are asked for.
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
  std::string why_;
};

}  // namespace fh::test

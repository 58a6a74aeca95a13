#pragma once
// Game clock. The frame loop (Engine) is the only writer.
#include <cstdint>

namespace fh {

class Time {
 public:
  static double GameTime() { return gameTime_; }   // seconds of game time since start-up
  static float DeltaTime() { return deltaTime_; }  // this frame's game-time step
  static double RealTime() { return realTime_; }   // wall seconds since start-up
  static int64_t FrameCount() { return frameCount_; }

  // Used by the frame loop and by tests that drive a clock by hand.
  static void Reset() { gameTime_ = 0; deltaTime_ = 0; realTime_ = 0; frameCount_ = 0; }
  static void BeginFrame(double dt, double realTime) {
    deltaTime_ = static_cast<float>(dt);
    gameTime_ += dt;
    realTime_ = realTime;
    ++frameCount_;
  }

 private:
  static inline double gameTime_ = 0;
  static inline float deltaTime_ = 0;
  static inline double realTime_ = 0;
  static inline int64_t frameCount_ = 0;
};

// Size of the drawing surface in pixels (the window, or a headless default).
class Screen {
 public:
  static int Width() { return width_; }
  static int Height() { return height_; }
  static void SetSize(int w, int h) { width_ = w; height_ = h; }

 private:
  static inline int width_ = 1080;
  static inline int height_ = 1920;
};

}  // namespace fh

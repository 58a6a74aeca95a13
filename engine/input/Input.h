#pragma once
// Pointer and keys for the current frame. Fed by the window's event pump, by
// an input script when headless, or directly by tests; read by game code.
#include <functional>
#include <set>

#include "engine/core/Math.h"

namespace fh {

enum class Key : int {
  Unknown = 0,
  Escape = 27,
  Space = 32,
  Return = 13,
  F1 = 1001, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Left = 1101, Right, Up, Down,
};

class Input {
 public:
  // Primary pointer (first touch or left mouse button).
  static bool GetPointerDown() { return down_; }  // pressed this frame
  static bool GetPointer() { return held_; }      // held (including the frame it was pressed)
  static bool GetPointerUp() { return up_; }      // released this frame
  static Vec2 PointerPosition() { return pos_; }  // screen pixels, origin bottom-left
  static int TouchCount() { return held_ ? 1 : 0; }
  static int FirstTouchId() { return touchId_; }

  static bool GetKey(Key k) { return keys_.count(k) != 0; }
  static bool GetKeyDown(Key k) { return keysDown_.count(k) != 0; }
  static bool GetKeyUp(Key k) { return keysUp_.count(k) != 0; }

  // True when the pointer is over an interactive user-interface element; the
  // UI event system installs the query.
  static bool IsPointerOverUI() { return overUi_ ? overUi_(pos_) : false; }
  static void SetPointerOverUiQuery(std::function<bool(Vec2)> q) { overUi_ = std::move(q); }

  // Feeding.
  static void PointerPress(Vec2 screen, int touchId = 0) {
    pos_ = screen;
    touchId_ = touchId;
    if (!held_) down_ = true;
    held_ = true;
  }
  static void PointerMove(Vec2 screen) { pos_ = screen; }
  static void PointerRelease(Vec2 screen) {
    pos_ = screen;
    if (held_) up_ = true;
    held_ = false;
  }
  static void KeyPress(Key k) {
    if (!keys_.count(k)) keysDown_.insert(k);
    keys_.insert(k);
  }
  static void KeyRelease(Key k) {
    if (keys_.erase(k)) keysUp_.insert(k);
  }

  // Clears the this-frame flags; the frame loop calls it after each frame.
  static void EndFrame() {
    down_ = up_ = false;
    keysDown_.clear();
    keysUp_.clear();
  }
  static void Reset() {
    EndFrame();
    held_ = false;
    keys_.clear();
    pos_ = {};
    touchId_ = 0;
  }

 private:
  static inline bool down_ = false, held_ = false, up_ = false;
  static inline Vec2 pos_{};
  static inline int touchId_ = 0;
  static inline std::set<Key> keys_, keysDown_, keysUp_;
  static inline std::function<bool(Vec2)> overUi_;
};

}  // namespace fh

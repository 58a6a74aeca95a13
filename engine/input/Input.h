#pragma once
// Pointer and keys for the current frame. Fed by the window's event pump, by
// an input script when headless, or directly by tests; read by game code.
// Pointer events are queued so that none is lost between two frames.
#include <deque>
#include <functional>
#include <set>
#include <string>

#include "engine/core/Math.h"

namespace fh {

enum class Key : int {
  Unknown = 0,
  Backspace = 8,
  Escape = 27,
  Space = 32,
  Return = 13,
  F1 = 1001, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Left = 1101, Right, Up, Down,
  A = 'a', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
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

  // Feeding (the window's event pump, an input script, tests). Pointer events
  // are queued and delivered in order, at most one press or release a frame:
  // a press and its release fed between two frames give one frame that sees
  // the press and the next that sees the release. Moves ride along with the
  // press or release they follow.
  static void PointerPress(Vec2 screen, int touchId = 0) { Feed({PointerEvent::Press, screen, touchId, {}}); }
  static void PointerMove(Vec2 screen) { Feed({PointerEvent::Move, screen, 0, {}}); }
  static void PointerRelease(Vec2 screen) { Feed({PointerEvent::Release, screen, 0, {}}); }
  static void KeyPress(Key k) {
    if (!keys_.count(k)) keysDown_.insert(k);
    keys_.insert(k);
  }
  static void KeyRelease(Key k) {
    if (keys_.erase(k)) keysUp_.insert(k);
  }
  // Typing: text entered this frame, in order, with '\b' for a backspace and
  // '\n' for return (UTF-8 otherwise). It is queued behind the pointer events
  // fed before it, so text typed after a tap reaches the field the tap focused.
  static const std::string& TypedText() { return typed_; }
  static void TypeText(const std::string& utf8) { Feed({PointerEvent::Type, pos_, 0, utf8}); }
  static void TypeBackspace() { TypeText("\b"); }
  static void TypeReturn() { TypeText("\n"); }
  // Set by a focused text field; the window turns the platform's text input
  // (and an on-screen keyboard) on while it is set.
  static bool TextInputWanted() { return textWanted_; }
  static void SetTextInputWanted(bool on) { textWanted_ = on; }

  // Pointer events fed but not delivered yet.
  static size_t PendingPointerEvents() { return queue_.size(); }

  // Clears the this-frame flags and delivers the queued pointer events up to
  // the next press or release; the frame loop calls it after each frame.
  static void EndFrame() {
    down_ = up_ = changed_ = false;
    typed_.clear();
    keysDown_.clear();
    keysUp_.clear();
    while (!queue_.empty() && Apply(queue_.front())) queue_.pop_front();
  }
  static void Reset() {
    queue_.clear();
    EndFrame();
    held_ = false;
    keys_.clear();
    pos_ = {};
    touchId_ = 0;
    textWanted_ = false;
  }

 private:
  struct PointerEvent {
    enum Kind { Press, Move, Release, Type } kind;
    Vec2 pos;
    int touchId;
    std::string text;
  };
  // A press while held and a release while not held only move the pointer.
  static bool IsChange(const PointerEvent& e) {
    return (e.kind == PointerEvent::Press && !held_) || (e.kind == PointerEvent::Release && held_);
  }
  // Applies `e` unless it is a second press or release this frame; false when it must wait.
  static bool Apply(const PointerEvent& e) {
    if (e.kind == PointerEvent::Type) {
      typed_ += e.text;
      return true;
    }
    if (IsChange(e)) {
      if (changed_) return false;
      changed_ = true;
      if (e.kind == PointerEvent::Press) {
        down_ = held_ = true;
        touchId_ = e.touchId;
      } else {
        up_ = true;
        held_ = false;
      }
    } else if (e.kind == PointerEvent::Press) {
      touchId_ = e.touchId;
    }
    pos_ = e.pos;
    return true;
  }
  static void Feed(const PointerEvent& e) {
    if (queue_.empty() && Apply(e)) return;
    queue_.push_back(e);
  }

  static inline bool down_ = false, held_ = false, up_ = false;
  static inline bool changed_ = false;  // a press or release was delivered this frame
  static inline std::deque<PointerEvent> queue_;
  static inline Vec2 pos_{};
  static inline int touchId_ = 0;
  static inline std::set<Key> keys_, keysDown_, keysUp_;
  static inline std::string typed_;
  static inline bool textWanted_ = false;
  static inline std::function<bool(Vec2)> overUi_;
};

}  // namespace fh

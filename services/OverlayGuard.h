#pragma once
// Tells the service that built an overlay when the overlay's objects are
// destroyed behind its back (a scene cleared, the process ending).
#include <functional>

#include "engine/core/Component.h"

namespace fh {

class OverlayGuard : public Component {
 public:
  std::function<void(GameObject*)> OnGone;

 protected:
  void OnDestroy() override {
    if (OnGone) OnGone(gameObject());
  }
};

}  // namespace fh

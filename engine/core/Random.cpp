#include "engine/core/Random.h"

namespace fh {

float Random::Value() {
  // 24 random bits over 2^24 - 1 steps reaches both 0 and 1 exactly.
  uint32_t bits = Engine()() >> 8;
  return static_cast<float>(bits) / 16777215.0f;
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Rejection sampling keeps every value equally likely.
  uint64_t limit = (0x100000000ull / span) * span;
  uint64_t r;
  do {
    r = Engine()();
  } while (r >= limit);
  return static_cast<int>(min + static_cast<int64_t>(r % span));
}

}  // namespace fh

#pragma once
// One shared, seedable generator. Float ranges include both bounds; integer
// ranges exclude the upper bound (and return min when max <= min).
#include <cstdint>
#include <random>
#include <vector>

namespace fh {

class Random {
 public:
  static void Seed(uint32_t seed) { Engine().seed(seed); }
  static float Value();                     // [0, 1]
  static float Range(float min, float max);  // [min, max]
  static int Range(int min, int max);        // [min, max)
  static bool Chance(float probability) { return Value() < probability; }

  template <typename T>
  static void Shuffle(std::vector<T>& v) {
    for (int i = static_cast<int>(v.size()) - 1; i > 0; --i) std::swap(v[i], v[Range(0, i + 1)]);
  }

  static std::mt19937& Engine() {
    static std::mt19937 gen(12345u);
    return gen;
  }
};

}  // namespace fh

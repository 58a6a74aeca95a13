/*
 * Keeps the lists of live drawables and simulates particles. Each component enters itself in
 * RenderWorld on Awake and takes itself out on OnDestroy; the lists hold raw pointers, so that
 * pairing keeps them from dangling. Play and Update both feed Emit, which appends to particles_,
 * and Update then ages, moves and removes them.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace fh {

void MeshRenderer::Awake() { RenderWorld::Get().meshRenderers.push_back(this); }
void MeshRenderer::OnDestroy() {
  // RenderWorld::Get goes through the current engine, so it must not be called once the engine is
  // gone.
  if (Engine::Exists()) std::erase(RenderWorld::Get().meshRenderers, this);
}

void WorldText::Awake() { RenderWorld::Get().worldTexts.push_back(this); }
void WorldText::OnDestroy() {
  if (Engine::Exists()) std::erase(RenderWorld::Get().worldTexts, this);
}

void ParticleSystem::Awake() {
  RenderWorld::Get().particleSystems.push_back(this);
  // Mixes in the object's address so that systems alive together do not spray identical patterns.
  rng_ ^= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this) >> 4);
  if (playOnAwake) Play();
}
void ParticleSystem::OnDestroy() {
  if (Engine::Exists()) std::erase(RenderWorld::Get().particleSystems, this);
}

float ParticleSystem::Rand01() {
  // A xorshift step. The low 24 bits fit a float exactly, and the result runs from 0 to 1 with
  // both ends included.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ & 0xffffff) / static_cast<float>(0xffffff);
}

void ParticleSystem::Play() {
  playing_ = loop || ratePerSecond > 0;
  Emit(burstCount);
}

void ParticleSystem::Stop() { playing_ = false; }
void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
  Vec3 origin = transform()->Position();
  Vec3 dir = direction.Normalized();
  if (dir.SqrMagnitude() < 1e-6f) dir = Vec3::Up();
  // Crossing with up gives almost nothing when dir is near vertical, so a fixed axis is used
  // there.
  Vec3 side = std::fabs(dir.y) < 0.9f ? Cross(dir, Vec3::Up()).Normalized() : Vec3::Right();
  Vec3 side2 = Cross(dir, side);
  for (int i = 0; i < count && particles_.size() < 2000; ++i) {
    float a = Rand01() * 2 * kPi;
    // The square root spreads directions evenly over the cone's cross-section instead of bunching
    // them at the centre.
    float cone = std::tan(spreadDeg * kDeg2Rad) * std::sqrt(Rand01());
    Vec3 d = (dir + (side * std::cos(a) + side2 * std::sin(a)) * cone).Normalized();
    float r = emitRadius * std::sqrt(Rand01());
    Vec3 off = side * (std::cos(a) * r) + side2 * (std::sin(a) * r);
    float sp = speed * (0.6f + 0.4f * Rand01());
    particles_.push_back({origin + off, d * sp, 0.0f, lifetime * (0.7f + 0.3f * Rand01())});
  }
}

void ParticleSystem::Update() {
  float dt = Time::DeltaTime();
  if (playing_ && ratePerSecond > 0) {
    emitAccum_ += ratePerSecond * dt;
    // Only whole particles are emitted and the fraction is carried over: at 10 per second and 0.25
    // s steps, 2.5 emits 2, then 0.5 + 2.5 emits 3.
    int n = static_cast<int>(emitAccum_);
    emitAccum_ -= static_cast<float>(n);
    Emit(n);
  }
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity.y += gravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

}  // namespace fh

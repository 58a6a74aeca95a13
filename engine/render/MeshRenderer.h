#pragma once
// Scene components the renderer draws. Plain data: headless runs keep them
// and only a window's back-end turns them into pixels.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace fh {

class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(MeshPtr m, Material mat) : mesh(std::move(m)), material(std::move(mat)) {}
  MeshPtr mesh;
  Material material;
  // A soft dark disc under the object on the ground (0: none), in world units.
  float shadowRadius = 0.0f;
  // Degrees about the mesh's x axis for each hinge of a jointed mesh (Vertex::joint).
  std::array<float, kMeshJoints> jointAngles{};

 protected:
  void Awake() override;
  void OnDestroy() override;
};

// A text label at a world position, drawn facing the screen (health figures,
// upgrade prices).
class WorldText : public Component {
 public:
  std::string text;
  Color color = Color::White();
  Color outlineColor = Color(0, 0, 0, 0.75f);
  float size = 0.6f;    // world units of cap height
  bool bold = true;
  Vec3 offset{};        // world offset from the object's position

 protected:
  void Awake() override;
  void OnDestroy() override;
};

// Billboard particles simulated on game time. Visual only: draws its own
// random numbers so effects never disturb the game's seeded generator.
class ParticleSystem : public Component {
 public:
  Color startColor = Color::White();
  Color endColor = Color(1, 1, 1, 0);
  float startSize = 0.4f, endSize = 0.1f;
  float lifetime = 0.8f;
  float speed = 3.0f;
  float spreadDeg = 40.0f;   // cone half-angle around `direction`
  Vec3 direction{0, 1, 0};
  float gravity = -6.0f;
  float emitRadius = 0.2f;
  int burstCount = 16;       // emitted by Play()
  float ratePerSecond = 0;   // continuous emission while playing
  bool loop = false;
  bool playOnAwake = false;
  bool additive = false;

  void Play();
  void Stop();   // stops emitting; live particles fade out
  void Clear();  // removes live particles
  void Emit(int count);
  bool IsPlaying() const { return playing_ || !particles_.empty(); }
  bool IsEmitting() const { return playing_; }

  struct Particle {
    Vec3 position, velocity;
    float age, life;
  };
  const std::vector<Particle>& Particles() const { return particles_; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override { Clear(); playing_ = false; }
  void OnDestroy() override;

 private:
  float Rand01();
  std::vector<Particle> particles_;
  bool playing_ = false;
  float emitAccum_ = 0;
  uint32_t rng_ = 0x9e3779b9u;
};

// Scene-wide drawing settings and the live drawables of the current engine.
class RenderWorld : public EngineSystem {
 public:
  Vec3 sunDirection = Vec3{-0.35f, -1.0f, 0.45f}.Normalized();  // direction light travels
  Color sunColor = Color(1.0f, 0.96f, 0.88f);
  Color skyAmbient = Color(0.62f, 0.68f, 0.80f);
  Color groundAmbient = Color(0.38f, 0.34f, 0.30f);
  float shadowAlpha = 0.38f;
  float shadowGroundY = 0.0f;  // default height of blob shadows
  Color fogColor = Color::Hex(0x9fd3f0);
  float fogStart = 60.0f, fogEnd = 160.0f;

  std::vector<MeshRenderer*> meshRenderers;
  std::vector<WorldText*> worldTexts;
  std::vector<ParticleSystem*> particleSystems;

  static RenderWorld& Get() { return Engine::Current().System<RenderWorld>(); }
};

}  // namespace fh

#pragma once
// Triangle meshes as plain data. Builders make flat-shaded low-poly shapes
// with per-vertex colours; a renderer's material tints them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color.h"

namespace fh {

// `joint`: (hinge number 1..4 or 0 for none, pivot y, pivot z). A hinged
// vertex turns about the mesh's x axis through the pivot by its instance's
// angle of that hinge (MeshRenderer::jointAngles), so one mesh can swing its
// legs and arms without being split into parts.
struct Vertex {
  Vec3 position;
  Vec3 normal;
  Color color;
  Vec3 joint{};
};

constexpr int kMeshJoints = 4;

class Mesh {
 public:
  explicit Mesh(std::string name = {});
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  const std::string& Name() const { return name_; }
  uint64_t Id() const { return id_; }
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  size_t TriangleCount() const { return indices.size() / 3; }
  Vec3 BoundsMin() const;
  Vec3 BoundsMax() const;

  // Back-end data (a GPU buffer set), owned by whoever uploaded it.
  struct GpuHandle {
    virtual ~GpuHandle() = default;
  };
  mutable std::unique_ptr<GpuHandle> gpu;
  mutable uint64_t gpuVersion = 0;
  uint64_t version = 1;  // bump after editing vertices

 private:
  std::string name_;
  uint64_t id_;
};

using MeshPtr = std::shared_ptr<const Mesh>;

// Appends shapes to one mesh. Every face gets its own vertices so that
// lighting shows the facets.
class MeshBuilder {
 public:
  MeshBuilder& SetColor(Color c) { color_ = c; return *this; }
  // Applied to every shape added afterwards (translation, rotation, scale).
  MeshBuilder& SetOffset(Vec3 t, Quat r = {}, Vec3 s = {1, 1, 1});
  MeshBuilder& ResetOffset() { return SetOffset({}); }
  // Hinge of the shapes added afterwards: number 1..kMeshJoints about the
  // pivot (mesh space), or 0 for rigid ones.
  MeshBuilder& SetJoint(int joint, Vec3 pivot = {});
  // Copies another mesh's faces (colours kept) through the current offset and joint.
  MeshBuilder& Append(const Mesh& mesh);
  size_t VertexCount() const { return v_.size(); }

  MeshBuilder& Triangle(Vec3 a, Vec3 b, Vec3 c);
  MeshBuilder& Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);  // counter-clockwise seen from the front
  MeshBuilder& Box(Vec3 center, Vec3 size);
  // Vertical prism or frustum with `sides` faces, base at `base`.
  MeshBuilder& Prism(Vec3 base, float radiusBottom, float radiusTop, float height, int sides, float startDeg = 0,
                     bool capTop = true, bool capBottom = true);
  MeshBuilder& Cylinder(Vec3 base, float radius, float height, int sides = 10) {
    return Prism(base, radius, radius, height, sides);
  }
  MeshBuilder& Cone(Vec3 base, float radius, float height, int sides = 8) {
    return Prism(base, radius, 0.0f, height, sides, 0, false, true);
  }
  // Pointy-top hexagon when startDeg is 30.
  MeshBuilder& Hexagon(Vec3 base, float radius, float height, float startDeg = 30) {
    return Prism(base, radius, radius, height, 6, startDeg);
  }
  // Low-poly sphere (subdivided octahedron).
  MeshBuilder& Sphere(Vec3 center, float radius, int detail = 1);
  // A square in the xz plane facing up.
  MeshBuilder& Plane(Vec3 center, float sizeX, float sizeZ);

  std::shared_ptr<Mesh> Build(std::string name) const;

 private:
  Vec3 Apply(Vec3 p) const;
  Vec3 ApplyDir(Vec3 d) const;
  void Face(const Vec3* pts, int n);
  Color color_;
  Vec3 offT_{};
  Quat offR_{};
  Vec3 offS_{1, 1, 1};
  Vec3 joint_{};
  std::vector<Vertex> v_;
  std::vector<uint32_t> i_;
};

}  // namespace fh

/*
 * Generates low-poly geometry and packs it into Mesh objects. MeshBuilder holds a current colour,
 * offset and joint that are stamped onto shapes as they are added, so these must be set before the
 * shape they affect. The shape methods end in Face, which transforms the corners, derives one flat
 * normal and emits a triangle fan; Append instead copies existing vertices and re-bases their
 * indices. Build then copies the gathered arrays into a new Mesh with its own id.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <atomic>
#include <cmath>

namespace fh {

namespace {
// Atomic so that meshes created on different threads still get distinct ids; counting starts at 1.
std::atomic<uint64_t> g_nextMeshId{1};
}

Mesh::Mesh(std::string name) : name_(std::move(name)), id_(g_nextMeshId++) {}
Mesh::~Mesh() = default;

Vec3 Mesh::BoundsMin() const {
  if (vertices.empty()) return {};
  // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
  // lies away from it. An empty mesh returns a default Vec3.
  Vec3 r = vertices[0].position;
  for (auto& v : vertices) r = {std::min(r.x, v.position.x), std::min(r.y, v.position.y), std::min(r.z, v.position.z)};
  return r;
}

Vec3 Mesh::BoundsMax() const {
  if (vertices.empty()) return {};
  Vec3 r = vertices[0].position;
  for (auto& v : vertices) r = {std::max(r.x, v.position.x), std::max(r.y, v.position.y), std::max(r.z, v.position.z)};
  return r;
}

MeshBuilder& MeshBuilder::SetOffset(Vec3 t, Quat r, Vec3 s) {
  offT_ = t;
  offR_ = r;
  offS_ = s;
  return *this;
}

MeshBuilder& MeshBuilder::SetJoint(int joint, Vec3 pivot) {
  // The pivot's x is dropped because the hinge axis runs along x. Numbers outside 1..kMeshJoints,
  // such as 5, make the shapes rigid. The pivot is stored as given, without the current offset.
  joint_ = joint > 0 && joint <= kMeshJoints ? Vec3{static_cast<float>(joint), pivot.y, pivot.z} : Vec3{};
  return *this;
}

MeshBuilder& MeshBuilder::Append(const Mesh& mesh) {
  auto base = static_cast<uint32_t>(v_.size());
  // The current joint replaces any joint the source vertices carried.
  for (const Vertex& v : mesh.vertices) v_.push_back({Apply(v.position), ApplyDir(v.normal), v.color, joint_});
  for (uint32_t i : mesh.indices) i_.push_back(base + i);
  return *this;
}

Vec3 MeshBuilder::Apply(Vec3 p) const { return offT_ + offR_ * Scale(p, offS_); }
Vec3 MeshBuilder::ApplyDir(Vec3 d) const {
  // Normals take the inverse scale so they stay perpendicular to stretched surfaces: under scale
  // (2,1,1), direction (1,1,0) becomes (0.5,1,0) before normalizing. No scale component may be
  // zero.
  Vec3 inv{1 / offS_.x, 1 / offS_.y, 1 / offS_.z};
  return (offR_ * Scale(d, inv)).Normalized();
}

// Takes 3 to 16 corners of a flat, convex polygon, counter-clockwise from the front. The normal
// comes from the transformed corners, so it needs no ApplyDir.
void MeshBuilder::Face(const Vec3* pts, int n) {
  Vec3 w[16];
  for (int k = 0; k < n; ++k) w[k] = Apply(pts[k]);
  Vec3 normal = Cross(w[1] - w[0], w[2] - w[0]).Normalized();
  // If the first three corners are collinear or two coincide, as on the sides of a prism whose
  // bottom radius is 0, the next corner supplies the normal.
  if (normal.SqrMagnitude() < 1e-12f && n > 3) normal = Cross(w[2] - w[0], w[3] - w[0]).Normalized();
  auto base = static_cast<uint32_t>(v_.size());
  for (int k = 0; k < n; ++k) v_.push_back({w[k], normal, color_, joint_});
  // A quad starting at vertex 24 becomes triangles 24,25,26 and 24,26,27.
  for (int k = 1; k + 1 < n; ++k) {
    i_.push_back(base);
    i_.push_back(base + static_cast<uint32_t>(k));
    i_.push_back(base + static_cast<uint32_t>(k + 1));
  }
}

MeshBuilder& MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c) {
  Vec3 p[3] = {a, b, c};
  Face(p, 3);
  return *this;
}

MeshBuilder& MeshBuilder::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  Vec3 p[4] = {a, b, c, d};
  Face(p, 4);
  return *this;
}

MeshBuilder& MeshBuilder::Box(Vec3 c, Vec3 s) {
  Vec3 h = s * 0.5f;
  // The digits give x, y and z: 0 is the low side, 1 the high side.
  Vec3 p000 = c + Vec3{-h.x, -h.y, -h.z}, p100 = c + Vec3{h.x, -h.y, -h.z};
  Vec3 p010 = c + Vec3{-h.x, h.y, -h.z}, p110 = c + Vec3{h.x, h.y, -h.z};
  Vec3 p001 = c + Vec3{-h.x, -h.y, h.z}, p101 = c + Vec3{h.x, -h.y, h.z};
  Vec3 p011 = c + Vec3{-h.x, h.y, h.z}, p111 = c + Vec3{h.x, h.y, h.z};
  Quad(p001, p101, p111, p011);  // +z
  Quad(p100, p000, p010, p110);  // -z
  Quad(p101, p100, p110, p111);  // +x
  Quad(p000, p001, p011, p010);  // -x
  Quad(p011, p111, p110, p010);  // +y
  Quad(p000, p100, p101, p001);  // -y
  return *this;
}

MeshBuilder& MeshBuilder::Prism(Vec3 base, float rb, float rt, float height, int sides, float startDeg, bool capTop,
                                bool capBottom) {
  if (sides < 3) sides = 3;
  // Keeps the rings within the 16-element arrays here and in Face.
  if (sides > 15) sides = 15;
  Vec3 bottom[16], top[16];
  for (int k = 0; k < sides; ++k) {
    float a = (startDeg + 360.0f * static_cast<float>(k) / static_cast<float>(sides)) * kDeg2Rad;
    Vec3 d{std::cos(a), 0, std::sin(a)};
    bottom[k] = base + d * rb;
    top[k] = base + d * rt + Vec3{0, height, 0};
  }
  for (int k = 0; k < sides; ++k) {
    int n = (k + 1) % sides;
    if (rt > 1e-5f)
      Quad(bottom[n], bottom[k], top[k], top[n]);
    else
      Triangle(bottom[n], bottom[k], top[k]);
  }
  if (capTop && rt > 1e-5f) {
    Vec3 p[16];
    // Ring order faces down, which suits the bottom cap; the top must be reversed to face up.
    for (int k = 0; k < sides; ++k) p[k] = top[sides - 1 - k];
    Face(p, sides);
  }
  if (capBottom && rb > 1e-5f) Face(bottom, sides);
  return *this;
}

MeshBuilder& MeshBuilder::Sphere(Vec3 c, float r, int detail) {
  std::vector<std::array<Vec3, 3>> tris;
  Vec3 px{1, 0, 0}, nx{-1, 0, 0}, py{0, 1, 0}, ny{0, -1, 0}, pz{0, 0, 1}, nz{0, 0, -1};
  tris = {{py, pz, px}, {py, px, nz}, {py, nz, nx}, {py, nx, pz}, {ny, px, pz}, {ny, nz, px}, {ny, nx, nz}, {ny, pz, nx}};
  for (int d = 0; d < detail; ++d) {
    std::vector<std::array<Vec3, 3>> next;
    for (auto& t : tris) {
      // Midpoints are pushed back onto the unit sphere, and each pass splits a triangle into four:
      // 8 become 32 at detail 1. Corner order is kept, so faces still point outwards.
      Vec3 a = ((t[0] + t[1]) * 0.5f).Normalized(), b = ((t[1] + t[2]) * 0.5f).Normalized(),
           cc = ((t[2] + t[0]) * 0.5f).Normalized();
      next.push_back({t[0], a, cc});
      next.push_back({a, t[1], b});
      next.push_back({cc, b, t[2]});
      next.push_back({a, b, cc});
    }
    tris.swap(next);
  }
  for (auto& t : tris) Triangle(c + t[0] * r, c + t[1] * r, c + t[2] * r);
  return *this;
}

MeshBuilder& MeshBuilder::Plane(Vec3 c, float sx, float sz) {
  float hx = sx * 0.5f, hz = sz * 0.5f;
  return Quad(c + Vec3{-hx, 0, hz}, c + Vec3{hx, 0, hz}, c + Vec3{hx, 0, -hz}, c + Vec3{-hx, 0, -hz});
}

// Copies the arrays, so the builder can go on adding shapes without changing meshes already built.
std::shared_ptr<Mesh> MeshBuilder::Build(std::string name) const {
  auto m = std::make_shared<Mesh>(std::move(name));
  m->vertices = v_;
  m->indices = i_;
  return m;
}

}  // namespace fh

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace sl {

struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec2 uv{0.0f};
  glm::vec4 color{1.0f};  // multiplied with the material colour
};

// Triangles in object space, shared between renderers. Index ranges
// (submeshes) take the renderer's materials in order, so one car body can
// carry paint, glass and brake lights. Pure data: the renderer uploads it on
// first use and again after every change (tracked by version()).
class Mesh {
 public:
  struct Submesh {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
  };

  Mesh();
  // One submesh over all indices. Indices past the vertex array are dropped
  // with a log line.
  Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices);

  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  const std::vector<Submesh>& submeshes() const { return submeshes_; }
  // Replaces everything; submeshes are one range over all indices unless given.
  void set(std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes = {});
  // Multiplies every vertex colour (for tinting a whole piece).
  void tint(const glm::vec4& color);
  // Flat-ish normals from the triangles (area-weighted, shared vertices).
  void recomputeNormals();

  // Object-space bounds, for culling and the draw distance.
  const glm::vec3& boundsMin() const { return boundsMin_; }
  const glm::vec3& boundsMax() const { return boundsMax_; }

  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }

 private:
  void changed();

  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<Submesh> submeshes_;
  glm::vec3 boundsMin_{0.0f};
  glm::vec3 boundsMax_{0.0f};
  uint64_t id_;
  uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

// Builds a mesh from pieces: quads, triangles, and whole meshes placed with
// a transform (how track pieces and vehicles are put together). Each
// beginSubmesh() starts the range for the next material.
class MeshBuilder {
 public:
  // keepGeometry false, for a run that never draws: the builder only counts
  // the vertices it is given and builds empty meshes.
  explicit MeshBuilder(bool keepGeometry = true) : keep_(keepGeometry) {}
  uint32_t addVertex(const Vertex& v);
  void addTriangle(uint32_t a, uint32_t b, uint32_t c);
  // Counter-clockwise seen from the front; normal from the winding.
  void addQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
               const glm::vec4& color = glm::vec4(1.0f), glm::vec2 uvScale = glm::vec2(1.0f));
  void addTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& color = glm::vec4(1.0f));
  void append(const Mesh& mesh, const glm::mat4& transform = glm::mat4(1.0f), const glm::vec4& tint = glm::vec4(1.0f));
  void beginSubmesh();
  size_t vertexCount() const { return keep_ ? vertices_.size() : counted_; }
  MeshPtr build();

 private:
  bool keep_ = true;
  size_t counted_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<Mesh::Submesh> submeshes_;
};

// Procedural shapes, centred on the origin unless said otherwise. Sizes in
// metres; vertex colour white unless given.
namespace meshes {

MeshPtr box(const glm::vec3& size = glm::vec3(1.0f), const glm::vec4& color = glm::vec4(1.0f));
// A ramp over the box's footprint: height 0 at -z, full height at +z; the
// bottom at y = 0 so it sits on the ground.
MeshPtr wedge(const glm::vec3& size = glm::vec3(1.0f), const glm::vec4& color = glm::vec4(1.0f));
// Axis along y.
MeshPtr cylinder(float radius = 0.5f, float height = 1.0f, int segments = 24, const glm::vec4& color = glm::vec4(1.0f));
MeshPtr sphere(float radius = 0.5f, int segments = 24, int rings = 16, const glm::vec4& color = glm::vec4(1.0f));
// In the xz plane facing +y; uvScale repeats the texture.
MeshPtr plane(const glm::vec2& size = glm::vec2(10.0f), glm::vec2 uvScale = glm::vec2(1.0f),
              const glm::vec4& color = glm::vec4(1.0f));
// A standing disc facing +z with a raised rim, the usual pickup coin.
MeshPtr coin(float radius = 0.5f, float thickness = 0.12f, const glm::vec4& color = glm::vec4(1.0f),
             int segments = 28);
// A flat arrow pointing +z lying in the xz plane, with some thickness.
MeshPtr arrow(float length = 1.0f, float width = 0.6f, float thickness = 0.1f,
              const glm::vec4& color = glm::vec4(1.0f));
// A generic triangle mesh (track pieces). Missing normals are computed;
// missing uvs and colours take defaults; arrays of the wrong length are
// ignored with a log line.
MeshPtr triangles(const std::vector<glm::vec3>& positions, const std::vector<uint32_t>& indices,
                  const std::vector<glm::vec3>& normals = {}, const std::vector<glm::vec2>& uvs = {},
                  const std::vector<glm::vec4>& colors = {});

}  // namespace meshes
}  // namespace sl

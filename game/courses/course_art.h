#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "game/courses/course_theme.h"

namespace game {

// The look of a course: shared materials and prop meshes, one set per
// theme, made once and shared by every course that uses them.
struct CourseArt {
  std::string theme;
  const CourseTheme* look = nullptr;  // never null once made
  sl::MaterialPtr asphalt, kerb, deck, planks, ground, pillar, checker, coin, timeBonus, nitro, gate, respawn,
      boost, crate, spinner, foliage, trunk, rock, clock, wall;
  sl::MaterialPtr verge;  // the drivable strip beside the road
  // Vertex tints over the verge's material: its drop, its marker posts.
  glm::vec4 bankTint{1.0f}, markTint{1.0f};
  sl::MeshPtr coinMesh, timeMesh, nitroMesh, crateMesh, arrowMesh, postMesh, pillarMesh, treeMesh, rockMesh,
      spinnerMesh, clockMesh;
  sl::MeshPtr treeFarMesh, rockFarMesh, coinFarMesh;  // stand-ins for far away
  sl::MaterialPtr lampPost, lampPool, rail, water, windows;
  sl::MeshPtr lampPoleMesh, lampArmMesh, lampHeadMesh;
  glm::vec4 lampGlass{1.0f};  // an unlit lamp's head, over the post's material
  // City blocks of three heights, and the windows of each.
  std::vector<sl::MeshPtr> blockMeshes, blockWindows;
  sl::SkySettings sky;
  sl::FogSettings fog;
  glm::vec3 ambient{0.42f, 0.46f, 0.54f};

  // The set for a theme (an unknown name gets the first theme's, with a log
  // line naming `where`).
  static const CourseArt& forTheme(const std::string& theme, const std::string& where = {});
  // The theme alone (sky, fog, light), without making its meshes and
  // materials: what a course's start needs before it is first shown. Named
  // once per theme, as forTheme does.
  static const CourseTheme& lookOf(const std::string& theme, const std::string& where = {});
};

}  // namespace game

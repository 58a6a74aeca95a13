#pragma once
// Physics layers and tags of the battlefield. Input casts against tiles and
// buildings; obstacles (walls, posts, building footprints) are cut out of the
// walkable surface and keep units from being spawned under them.
namespace fh {

constexpr int kTileLayer = 9;
constexpr int kUnitLayer = 10;
constexpr int kBuildingLayer = 11;
constexpr int kObstacleLayer = 12;

constexpr const char* kUnitTag = "Stickman";
constexpr const char* kObstacleTag = "Obstacle";
constexpr const char* kBuildingTag = "Building";
constexpr const char* kTileTag = "Ground";

}  // namespace fh

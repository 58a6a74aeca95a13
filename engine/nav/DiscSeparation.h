#pragma once
// One frame of separation: discs on x/z (centre and radius) that overlap are
// pushed apart, each pair once, and the pushes are summed in a fixed order,
// so that the same discs give the same pushes to the bit.
//
// The order: disc i (by index) meets the discs after it in the cells of its
// 3 x 3 block of a grid of cells as wide as the widest disc, cell by cell
// (rows, then columns), each cell's discs in index order; each pair's push
// is added to i's and taken from the other's as it is met.
#include <cstddef>
#include <vector>

#include "engine/core/Math.h"

namespace fh {

class DiscSeparation {
 public:
  // Room for `capacity` discs. Then write the first n of X, Z, R (radius > 0)
  // and the pushes (the values the pushes are added to), and Run(n).
  void Reserve(size_t capacity);
  float* X() { return x_.data(); }
  float* Z() { return z_.data(); }
  float* R() { return r_.data(); }
  void SetPush(size_t i, Vec3 p) {
    float* at = &pushes_[4 * i];
    at[0] = p.x, at[1] = p.y, at[2] = p.z, at[3] = 0;
  }
  Vec3 Push(size_t i) const { return {pushes_[4 * i], pushes_[4 * i + 1], pushes_[4 * i + 2]}; }

  // Up to `pairwise` discs every pair is tested and the overlapping ones of
  // each block are taken in the block's order; more go through the grid,
  // each disc reading its block's three rows. Both give the same bits.
  void Run(size_t n, size_t pairwise);

 private:
  void Pairwise(size_t n);
  void Grid(size_t n, int nx, int nz);
  void PushHits(size_t i, int count);

  std::vector<float> x_, z_, r_;  // by disc, padded for four-wide reads
  std::vector<float> pushes_;  // by disc: x, y, z and 0, read and written four at a time
  std::vector<int> cellX_, cellZ_;  // each disc's cell
  // The grid: cell c's discs are at places cellStart_[c] .. cellStart_[c + 1]
  // of the cell-ordered arrays (cells in rows, each cell's discs by index).
  std::vector<int> cellStart_, items_;
  std::vector<int> placeOf_;  // by disc: its place in them
  std::vector<int> cursor_;  // by cell: the first of its discs not yet met
  std::vector<float> sortedX_, sortedZ_, sortedR_;
  struct Hit {
    int place;  // of its cell in the block (rows, then columns)
    int j;
  };
  std::vector<Hit> hits_, hitsB_;  // two discs', in the pairwise pass
  // One disc's overlaps in the grid pass, in the order they are pushed: their
  // places in the cell-ordered arrays.
  std::vector<int> hitPlaces_;
};

}  // namespace fh

#pragma once
// A small picture in memory (RGBA, 8 bits a channel, rows from the top), as
// the UI draws it; shared, so that the renderer can keep its texture while
// the picture lives.
#include <memory>
#include <string>
#include <vector>

namespace fh {

struct Picture {
  std::string name;
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // width * height * 4 bytes
  bool Valid() const {
    return width > 0 && height > 0 && rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  }
};

using PictureRef = std::shared_ptr<const Picture>;

}  // namespace fh

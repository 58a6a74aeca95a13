#pragma once
// OpenGL 3.3 core back-end (through libepoxy; shaders use only what GLES 3.0
// also has). Needs a current GL context, which the window provides.
#include <memory>

#include "engine/render/Renderer.h"

namespace fh {

std::unique_ptr<RenderBackend> MakeGlBackend(std::string* error);

}  // namespace fh

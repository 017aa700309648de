// Drawing a scene into a PNG: the one place that knows cairo and pango.
#pragma once

#include <memory>
#include <string>

#include "picture/scene.h"

namespace mh {

// Measures texts as draw_png lays them out.
std::unique_ptr<TextMeasure> make_text_measure();

// Draws the scene and encodes it as PNG; false with the reason when the
// picture cannot be made (no memory, a size the libraries refuse).
bool draw_png(const Scene& scene, std::string& png, std::string& why);

}  // namespace mh

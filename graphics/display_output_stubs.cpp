// Temporary definitions until the Display's own source file lands; drop this
// file when it does.
#include <cstdlib>

#include "graphics/display.h"

namespace lumo {

Display display;

Display::~Display() { std::free(backBuffer); }

}  // namespace lumo

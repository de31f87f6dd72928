// SDL key codes to the program's virtual-key codes.
#pragma once

#include <cstdint>

namespace lumo::platform {

// The virtual-key code for an SDL key code (SDL_Keycode); 0 when the
// program has no use for the key.
int virtualKeyForSdlKey(int32_t sdlKey);

}  // namespace lumo::platform

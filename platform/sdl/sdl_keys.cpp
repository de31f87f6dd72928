/*
 * Translates key codes by a table search, then by arithmetic for letters and digits. The mapping
 * cannot be reversed, as several keys share a code: the three Return keys all give 13, and the
 * volume keys give the codes of F6 and F7.
 */
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>

namespace lumo::platform {

namespace {

struct KeyEntry {
  SDL_Keycode sdl;
  int vk;
};

// Named keys; letters and digits map to their upper-case ASCII codes.
constexpr KeyEntry kKeys[] = {
    {SDLK_LEFT, 37},         {SDLK_UP, 38},         {SDLK_RIGHT, 39},      {SDLK_DOWN, 40},
    {SDLK_RETURN, 13},       {SDLK_KP_ENTER, 13},   {SDLK_RETURN2, 13},    {SDLK_ESCAPE, 0x1B},
    {SDLK_SPACE, 0x20},      {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},     {SDLK_DELETE, 0x2E},
    {SDLK_HOME, 0x24},       {SDLK_END, 0x23},      {SDLK_PAGEUP, 0x21},   {SDLK_PAGEDOWN, 0x22},
    {SDLK_F1, 0x70},         {SDLK_F2, 0x71},       {SDLK_F3, 0x72},       {SDLK_F4, 0x73},
    {SDLK_F5, 0x74},         {SDLK_F6, 0x75},       {SDLK_F7, 0x76},       {SDLK_F8, 0x77},
    {SDLK_F9, 0x78},         {SDLK_F10, 0x79},      {SDLK_F11, 0x7A},      {SDLK_F12, 0x7B},
    {SDLK_VOLUMEUP, 0x75},   {SDLK_VOLUMEDOWN, 0x76},
    {SDLK_AUDIONEXT, 0xB0},  {SDLK_AUDIOPREV, 0xB1},  {SDLK_AUDIOSTOP, 0xB2},  {SDLK_AUDIOPLAY, 0xB3},
};

}  // namespace

int virtualKeyForSdlKey(int32_t sdlKey) {
  for (const KeyEntry& k : kKeys) {
    if (k.sdl == sdlKey) return k.vk;
  }
  // SDL's letter codes are lower-case ASCII, so SDLK_c is two past SDLK_a and gives 'A' + 2 = 'C'.
  if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return 'A' + (sdlKey - SDLK_a);
  // Digit codes already equal their ASCII characters and pass unchanged: SDLK_7 gives 55, '7'.
  if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) return sdlKey;
  return 0;
}

}  // namespace lumo::platform

// SDL2, opened at run time (platform/linux/run_time_library.h) the first
// time the window display is asked for, so that a headless or framebuffer
// run never loads SDL2 and the window system libraries it pulls in. Only
// SDL's headers are used at build time. UI thread.
#pragma once

#include <SDL.h>

#include <string>

struct SDL_SysWMinfo;  // SDL_syswm.h, which pulls in X11's headers

namespace lumo::platform {

// The SDL functions the window display uses.
struct SdlLibrary {
  decltype(&::SDL_CreateRenderer) CreateRenderer;
  decltype(&::SDL_CreateSystemCursor) CreateSystemCursor;
  decltype(&::SDL_CreateTexture) CreateTexture;
  decltype(&::SDL_CreateWindow) CreateWindow;
  decltype(&::SDL_DestroyRenderer) DestroyRenderer;
  decltype(&::SDL_DestroyTexture) DestroyTexture;
  decltype(&::SDL_DestroyWindow) DestroyWindow;
  decltype(&::SDL_FreeCursor) FreeCursor;
  decltype(&::SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
  decltype(&::SDL_GetDisplayUsableBounds) GetDisplayUsableBounds;
  decltype(&::SDL_GetError) GetError;
  decltype(&::SDL_GetMouseState) GetMouseState;
  decltype(&::SDL_GetRendererOutputSize) GetRendererOutputSize;
  decltype(&::SDL_GetWindowFlags) GetWindowFlags;
  SDL_bool (*GetWindowWMInfo)(SDL_Window* window, ::SDL_SysWMinfo* info);
  decltype(&::SDL_HideWindow) HideWindow;
  decltype(&::SDL_InitSubSystem) InitSubSystem;
  decltype(&::SDL_MinimizeWindow) MinimizeWindow;
  decltype(&::SDL_PollEvent) PollEvent;
  decltype(&::SDL_Quit) Quit;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem;
  decltype(&::SDL_RaiseWindow) RaiseWindow;
  decltype(&::SDL_RenderClear) RenderClear;
  decltype(&::SDL_RenderCopyEx) RenderCopyEx;
  decltype(&::SDL_RenderPresent) RenderPresent;
  decltype(&::SDL_RenderSetLogicalSize) RenderSetLogicalSize;
  decltype(&::SDL_RestoreWindow) RestoreWindow;
  decltype(&::SDL_SetCursor) SetCursor;
  decltype(&::SDL_SetHint) SetHint;
  decltype(&::SDL_SetRenderDrawColor) SetRenderDrawColor;
  decltype(&::SDL_ShowSimpleMessageBox) ShowSimpleMessageBox;
  decltype(&::SDL_ShowWindow) ShowWindow;
  decltype(&::SDL_UpdateTexture) UpdateTexture;
  decltype(&::SDL_WasInit) WasInit;
};

// The name the system's SDL2 is opened by.
inline constexpr char kSdlLibraryName[] = "libSDL2-2.0.so.0";

// The system's SDL2, opened by the first call (later calls give the same
// answer). Null, with the reason in *error if given, when it cannot be
// opened or lacks a function.
const SdlLibrary* sdlLibrary(std::string* error = nullptr);

}  // namespace lumo::platform

/*
 * Fills one table of SDL2 entry points that the whole program shares. Each row of kSymbols pairs
 * an exported name with a function that stores into one SdlLibrary member, and sdlLibrary() hands
 * the rows, the library's name and the table to openRunTimeLibrary. Callers then reach SDL through
 * the members of the returned table.
 */
#include "platform/sdl/sdl_library.h"

#include "platform/linux/run_time_library.h"

namespace lumo::platform {

namespace {

// Instantiated per member pointer, so the rows below get a plain function address for each member
// without a hand-written setter.
template <auto Member>
constexpr auto store = &storeSymbol<SdlLibrary, Member>;

// A member added to SdlLibrary needs a row here as well: nothing ties the two lists together at
// compile time. The string and the member of a row must name the same function, since a mismatched
// pair would still compile.
const RunTimeSymbol<SdlLibrary> kSymbols[] = {
    {"SDL_CreateRenderer", store<&SdlLibrary::CreateRenderer>},
    {"SDL_CreateSystemCursor", store<&SdlLibrary::CreateSystemCursor>},
    {"SDL_CreateTexture", store<&SdlLibrary::CreateTexture>},
    {"SDL_CreateWindow", store<&SdlLibrary::CreateWindow>},
    {"SDL_DestroyRenderer", store<&SdlLibrary::DestroyRenderer>},
    {"SDL_DestroyTexture", store<&SdlLibrary::DestroyTexture>},
    {"SDL_DestroyWindow", store<&SdlLibrary::DestroyWindow>},
    {"SDL_FreeCursor", store<&SdlLibrary::FreeCursor>},
    {"SDL_GetCurrentVideoDriver", store<&SdlLibrary::GetCurrentVideoDriver>},
    {"SDL_GetDisplayUsableBounds", store<&SdlLibrary::GetDisplayUsableBounds>},
    {"SDL_GetError", store<&SdlLibrary::GetError>},
    {"SDL_GetMouseState", store<&SdlLibrary::GetMouseState>},
    {"SDL_GetRendererOutputSize", store<&SdlLibrary::GetRendererOutputSize>},
    {"SDL_GetWindowFlags", store<&SdlLibrary::GetWindowFlags>},
    {"SDL_GetWindowWMInfo", store<&SdlLibrary::GetWindowWMInfo>},
    {"SDL_HideWindow", store<&SdlLibrary::HideWindow>},
    {"SDL_InitSubSystem", store<&SdlLibrary::InitSubSystem>},
    {"SDL_MinimizeWindow", store<&SdlLibrary::MinimizeWindow>},
    {"SDL_PollEvent", store<&SdlLibrary::PollEvent>},
    {"SDL_Quit", store<&SdlLibrary::Quit>},
    {"SDL_QuitSubSystem", store<&SdlLibrary::QuitSubSystem>},
    {"SDL_RaiseWindow", store<&SdlLibrary::RaiseWindow>},
    {"SDL_RenderClear", store<&SdlLibrary::RenderClear>},
    {"SDL_RenderCopyEx", store<&SdlLibrary::RenderCopyEx>},
    {"SDL_RenderPresent", store<&SdlLibrary::RenderPresent>},
    {"SDL_RenderSetLogicalSize", store<&SdlLibrary::RenderSetLogicalSize>},
    {"SDL_RestoreWindow", store<&SdlLibrary::RestoreWindow>},
    {"SDL_SetCursor", store<&SdlLibrary::SetCursor>},
    {"SDL_SetHint", store<&SdlLibrary::SetHint>},
    {"SDL_SetRenderDrawColor", store<&SdlLibrary::SetRenderDrawColor>},
    {"SDL_ShowSimpleMessageBox", store<&SdlLibrary::ShowSimpleMessageBox>},
    {"SDL_ShowWindow", store<&SdlLibrary::ShowWindow>},
    {"SDL_UpdateTexture", store<&SdlLibrary::UpdateTexture>},
    {"SDL_WasInit", store<&SdlLibrary::WasInit>},
};

}  // namespace

const SdlLibrary* sdlLibrary(std::string* error) {
  // Being local to the function, the static is constructed on the first call and not at program
  // start.
  static const OnceOpened<SdlLibrary> loaded([](SdlLibrary* table, std::string* why) {
    return openRunTimeLibrary(kSdlLibraryName, kSymbols, table, why);
  });
  return loaded.get(error);
}

}  // namespace lumo::platform

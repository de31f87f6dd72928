/*
 * Keeps the one maker that builds player engines: installPlayerEngineMaker replaces it,
 * makePlayerEngine calls it and returns null while none is set.
 */
#include "platform/player_engine.h"

#include <utility>

namespace lumo::platform {

namespace {

PlayerEngineMaker& installedMaker() {
  static PlayerEngineMaker maker;
  return maker;
}

}  // namespace

void installPlayerEngineMaker(PlayerEngineMaker maker) { installedMaker() = std::move(maker); }

std::unique_ptr<PlayerEngine> makePlayerEngine() {
  const PlayerEngineMaker& maker = installedMaker();
  return maker ? maker() : nullptr;
}

}  // namespace lumo::platform

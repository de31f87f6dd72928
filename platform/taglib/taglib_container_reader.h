// The container tag reader on TagLib (platform/container_tags.h). The
// composition root installs it; the tools and the tests that read real
// files install it themselves.
#pragma once

#include <memory>

#include "platform/container_tags.h"

namespace lumo::platform {

std::unique_ptr<ContainerTagReader> makeTagLibContainerReader();

}  // namespace lumo::platform

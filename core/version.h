#pragma once

namespace lumo {

// The version line the skin draws; the start-up log line is the same words
// without the leading space.
inline constexpr char16_t versionBanner[] = u" lumo v0.40";
inline constexpr char kVersionText[] = "lumo v0.40";

}  // namespace lumo

// Text as the session bus takes it: valid UTF-8 only, and file URLs.
// Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace lumo::platform {

// UTF-16 → UTF-8 for the bus: every unpaired surrogate (also those that
// stand for undecodable bytes of a file name) becomes U+FFFD.
std::string busText(std::u16string_view text);

// A program path → "file:///…" with every byte outside the unreserved set
// and '/' percent-encoded.
std::string fileUrl(std::u16string_view programPath);

}  // namespace lumo::platform

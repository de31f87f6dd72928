/*
 * Shows a message through the installed presenter or, when none is set, writes it to stderr as
 * "caption: text" in UTF-8.
 */
#include "platform/message_box.h"

#include <cstdio>

#include "platform/text_codec.h"

namespace lumo::platform {
namespace {
MessageBoxPresenter gPresenter;
}

void setMessageBoxPresenter(MessageBoxPresenter presenter) { gPresenter = std::move(presenter); }

void messageBox(std::u16string_view caption, std::u16string_view text) {
  if (gPresenter) {
    gPresenter(caption, text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", utf16ToUtf8(caption).c_str(), utf16ToUtf8(text).c_str());
}

}  // namespace lumo::platform

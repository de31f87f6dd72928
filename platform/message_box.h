// The message box of the fatal start-up failures. The default shows the
// text on standard error; a display back end that can show a real box (SDL)
// installs its own presenter. Called on the UI thread.
#pragma once

#include <functional>
#include <string_view>

namespace lumo::platform {

using MessageBoxPresenter =
    std::function<void(std::u16string_view caption, std::u16string_view text)>;

void setMessageBoxPresenter(MessageBoxPresenter presenter);
void messageBox(std::u16string_view caption, std::u16string_view text);

}  // namespace lumo::platform

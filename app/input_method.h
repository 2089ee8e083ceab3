#pragma once
// Which input method the program talks to. Qt takes its input context from QT_IM_MODULE only;
// a bare X session often names the running input method in XMODIFIERS alone (the setting
// that X input method clients read), and Qt then offers no input method at all.

#include <string>
#include <string_view>

namespace tolvek {

// The input context to use for the given values of QT_IM_MODULE and XMODIFIERS: empty when
// QT_IM_MODULE already names one (it is respected as it stands) or when XMODIFIERS names no
// input method that Qt has a context for; "ibus" for @im=ibus, "fcitx" for @im=fcitx or
// @im=fcitx5 (the name under which fcitx5's Qt context registers).
std::string InputContextFor(std::string_view qtImModule, std::string_view xmodifiers);

// Sets QT_IM_MODULE from XMODIFIERS as above. Must run before the application object exists.
void ChooseInputContext();

}  // namespace tolvek

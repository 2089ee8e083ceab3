#pragma once
// The program's own command line: --help and --version, read before the application object
// exists, so that both answer without a display (no platform plugin is loaded for them).

#include <optional>

namespace tolvek {

// Reads the arguments. Returns the exit status when the program must end here: 0 once the help
// or the version is printed on the standard output, 2 after an error on the standard error
// (an unknown option, an argument). Nothing when the window is to open: the arguments are
// then left for QApplication, which takes Qt's own options (-platform, -style, ...).
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);

}  // namespace tolvek

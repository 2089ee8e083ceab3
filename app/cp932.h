#pragma once
// Conversion between the data's CP932 bytes and the widgets' Unicode, done only where text
// enters or leaves a widget.

#include <QString>
#include <string>
#include <string_view>

namespace tolvek {

// Bytes that do not form a CP932 character become U+FFFD.
QString FromCp932(std::string_view bytes);

// A character that CP932 cannot hold becomes "?".
std::string ToCp932(const QString& text);

}  // namespace tolvek

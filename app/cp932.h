#pragma once
// Conversion between the data's CP932 bytes and the widgets' Unicode, done only where text
// enters or leaves a widget.

#include <QString>
#include <string>
#include <string_view>

namespace tolvek {

// Whether the system can convert between CP932 and Unicode. Without it every Japanese name
// would turn into "?" and be saved so: the program must not start.
bool Cp932ConversionAvailable();

// Bytes that do not form a CP932 character become U+FFFD. Both conversions throw
// std::runtime_error when the system cannot convert CP932 at all.
QString FromCp932(std::string_view bytes);

// A character that CP932 cannot hold becomes "?".
std::string ToCp932(const QString& text);

}  // namespace tolvek

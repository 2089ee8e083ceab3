#pragma once
// Conversion between the data's CP932 bytes and the widgets' Unicode, done only where text
// enters or leaves a widget.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

// The rules are those of common/cp932.h: bytes that do not form a CP932 character become
// U+FFFD, a character that CP932 cannot hold becomes "?". Both throw std::runtime_error when
// the system cannot convert CP932 at all.
QString FromCp932(std::string_view bytes);

std::string ToCp932(const QString& text);
// The CP932 bytes of `text` when CP932 holds every character of it exactly; none otherwise.
std::optional<std::string> ToExactCp932(const QString& text);

}  // namespace tolvek

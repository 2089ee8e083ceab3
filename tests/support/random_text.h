#pragma once
// Random texts from a small alphabet for property tests, and a plain reference for the roster's
// lookup to be checked against. The same seed gives the same texts on every run.

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvek::test_support {

class RandomText {
public:
    RandomText(std::mt19937::result_type seed, std::string alphabet)
        : random_(seed), alphabet_(std::move(alphabet)) {}

    // A text of 0 to `maxLength` characters of the alphabet.
    std::string operator()(int maxLength) {
        std::string text;
        const int length = static_cast<int>(random_() % (maxLength + 1));
        for (int i = 0; i < length; ++i) {
            text += alphabet_[random_() % alphabet_.size()];
        }
        return text;
    }

    // A number below `count`, drawn from the same sequence.
    std::size_t Below(std::size_t count) { return random_() % count; }

private:
    std::mt19937 random_;
    std::string alphabet_;
};

// The first line that begins with `name` followed by "=", found by scanning: the first byte of
// a line always begins a character, so a plain comparison of the first bytes is the rule.
inline std::optional<std::size_t> FirstLineNamed(const std::vector<std::string>& lines,
                                                 std::string_view name) {
    const std::string prefix = std::string(name) + "=";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with(prefix)) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace tolvek::test_support

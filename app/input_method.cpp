/*
 * Chooses Qt's input context from two environment values: the "im" item is cut out of XMODIFIERS,
 * lowercased and matched against the names known here. An empty result means that QT_IM_MODULE is
 * left alone.
 */
#include "app/input_method.h"

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cctype>

namespace tolvek {
namespace {

// XMODIFIERS holds "@category=value" items, e.g. "@im=ibus"; the value of the "im" item.
std::string_view InputMethodIn(std::string_view xmodifiers) {
    constexpr std::string_view kItem = "@im=";
    const std::size_t at = xmodifiers.find(kItem);
    if (at == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = xmodifiers.substr(at + kItem.size());
    // "@im=ibus@a=b" leaves "ibus"; when no delimiter follows, the count is npos and substr keeps
    // the whole rest.
    return rest.substr(0, rest.find_first_of("@ \t"));
}

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char above 0x7F can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::string InputContextFor(std::string_view qtImModule, std::string_view xmodifiers) {
    if (!qtImModule.empty()) {
        return {};
    }
    const std::string name = Lowercase(InputMethodIn(xmodifiers));
    if (name == "ibus") {
        return "ibus";
    }
    if (name == "fcitx" || name == "fcitx5") {
        return "fcitx";
    }
    return {};
}

void ChooseInputContext() {
    const std::string context =
        InputContextFor(qgetenv("QT_IM_MODULE").toStdString(), qgetenv("XMODIFIERS").toStdString());
    if (!context.empty()) {
        qputenv("QT_IM_MODULE", QByteArray::fromStdString(context));
    }
}

}  // namespace tolvek

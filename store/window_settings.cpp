#include "store/window_settings.h"

namespace tolvek {
namespace {

constexpr std::int32_t kNoPosition = -99;

WindowSettings ReadSection(const IniSnapshot& ini, const WindowSection& window) {
    WindowSettings settings;
    const std::string_view section = window.name;
    if (const std::int32_t left = ini.ReadInteger(section, "Left", kNoPosition);
        left != kNoPosition) {
        settings.left = left;
    }
    if (const std::int32_t top = ini.ReadInteger(section, "Top", kNoPosition); top != kNoPosition) {
        settings.top = top;
    }
    // A client area left smaller than the minimum is not restored; the window keeps the size
    // it was loaded with in that dimension.
    if (const std::int32_t width = ini.ReadInteger(section, "Width", 0);
        width >= window.minClientWidth) {
        settings.clientWidth = width;
    }
    if (const std::int32_t height = ini.ReadInteger(section, "Height", 0);
        height >= window.minClientHeight) {
        settings.clientHeight = height;
    }
    return settings;
}

}  // namespace

WindowSettings ReadWindowSettings(const TIniFile& file) {
    const IniSnapshot ini = file.Snapshot();  // one read for the four keys
    if (!ini.FileExisted()) {
        // Set explicitly rather than left alone: the window's loaded size is scaled with the
        // screen resolution, this one is not.
        WindowSettings settings;
        settings.clientWidth = kDesignClientWidth;
        settings.clientHeight = kDesignClientHeight;
        return settings;
    }
    return ReadSection(ini, kMainWindowSection);
}

WindowSettings ReadWindowSettings(const TIniFile& file, const WindowSection& window) {
    return ReadSection(file.Snapshot(), window);
}

void WriteWindowSettings(TIniFile& ini, std::int32_t left, std::int32_t top,
                         std::int32_t clientWidth, std::int32_t clientHeight) {
    WriteWindowSettings(ini, kMainWindowSection, left, top, clientWidth, clientHeight);
}

void WriteWindowSettings(TIniFile& ini, const WindowSection& window, std::int32_t left,
                         std::int32_t top, std::int32_t clientWidth, std::int32_t clientHeight) {
    ini.WriteInteger(window.name, "Left", left);
    ini.WriteInteger(window.name, "Top", top);
    ini.WriteInteger(window.name, "Width", clientWidth);
    ini.WriteInteger(window.name, "Height", clientHeight);
}

}  // namespace tolvek

#pragma once
// What the settings file says about the main window, and what is written back at close. The
// window applies the result; nothing here knows about windows.

#include <cstdint>
#include <optional>
#include <string_view>

#include "store/ini_file.h"

namespace tolvek {

// The client size the window is designed for, at 96 pixels per inch.
inline constexpr std::int32_t kDesignClientWidth = 480;
inline constexpr std::int32_t kDesignClientHeight = 320;

// What to set on the window; an empty field leaves that part as it is.
struct WindowSettings {
    std::optional<std::int32_t> left, top, clientWidth, clientHeight;
    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// A window whose place the settings file keeps, in a section of its own with the keys "Left",
// "Top", "Width" and "Height". A stored client size smaller than the minimum is not applied.
struct WindowSection {
    std::string_view name;
    std::int32_t minClientWidth, minClientHeight;
};
inline constexpr WindowSection kMainWindowSection{"Main", kDesignClientWidth, kDesignClientHeight};
// The player list: its own section, and any size at which a few rows still show.
inline constexpr WindowSection kPlayerListSection{"PlayerList", 240, 160};

// Without a settings file: the design client size, exactly, and the position the system picks.
// With one: "Left" and "Top" of section "Main" unless they are -99, "Width" when it is 480 or
// more, "Height" when it is 320 or more, each judged on its own; a missing key or a value that
// does not read leaves its part as it is. No check against the screen is made. The file is read
// once.
WindowSettings ReadWindowSettings(const TIniFile& file);
// The same rules for another window's section: its minimum instead of the design size, and
// without a settings file nothing to set (the window keeps its own default size).
WindowSettings ReadWindowSettings(const TIniFile& file, const WindowSection& window);

// Writes "Left", "Top", "Width" and "Height" into section "Main", in that order and each with
// its own write, so that a failure is raised at the first key that cannot be written
// (FileError with Kind::IniWrite).
void WriteWindowSettings(TIniFile& ini, std::int32_t left, std::int32_t top,
                         std::int32_t clientWidth, std::int32_t clientHeight);
void WriteWindowSettings(TIniFile& ini, const WindowSection& window, std::int32_t left,
                         std::int32_t top, std::int32_t clientWidth, std::int32_t clientHeight);

}  // namespace tolvek

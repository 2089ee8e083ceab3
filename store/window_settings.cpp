#include "store/window_settings.h"

namespace tolvek {
namespace {

constexpr const char* kSection = "Main";
constexpr std::int32_t kNoPosition = -99;

}  // namespace

WindowSettings ReadWindowSettings(const TIniFile& file) {
    WindowSettings settings;
    const IniSnapshot ini = file.Snapshot();  // one read for the four keys
    if (!ini.FileExisted()) {
        // Set explicitly rather than left alone: the window's loaded size is scaled with the
        // screen resolution, this one is not.
        settings.clientWidth = kDesignClientWidth;
        settings.clientHeight = kDesignClientHeight;
        return settings;
    }
    if (const std::int32_t left = ini.ReadInteger(kSection, "Left", kNoPosition);
        left != kNoPosition) {
        settings.left = left;
    }
    if (const std::int32_t top = ini.ReadInteger(kSection, "Top", kNoPosition);
        top != kNoPosition) {
        settings.top = top;
    }
    // A client area left smaller than the design size is not restored; the window keeps the
    // size it was loaded with in that dimension.
    if (const std::int32_t width = ini.ReadInteger(kSection, "Width", 0);
        width >= kDesignClientWidth) {
        settings.clientWidth = width;
    }
    if (const std::int32_t height = ini.ReadInteger(kSection, "Height", 0);
        height >= kDesignClientHeight) {
        settings.clientHeight = height;
    }
    return settings;
}

void WriteWindowSettings(TIniFile& ini, std::int32_t left, std::int32_t top,
                         std::int32_t clientWidth, std::int32_t clientHeight) {
    ini.WriteInteger(kSection, "Left", left);
    ini.WriteInteger(kSection, "Top", top);
    ini.WriteInteger(kSection, "Width", clientWidth);
    ini.WriteInteger(kSection, "Height", clientHeight);
}

}  // namespace tolvek

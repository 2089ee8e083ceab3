// The resources Windows reads from the program file: every one tagged Japanese, the manifest
// that Windows starts the program with, the icon at the sizes Explorer shows, and the version
// block's maker and copyright. This test program carries the program's own resource script.

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
// The resource types, by number (RT_ICON and the others name the narrow functions' kind).
const LPCWSTR kIconImage = MAKEINTRESOURCEW(3);
const LPCWSTR kIconGroup = MAKEINTRESOURCEW(14);
const LPCWSTR kManifest = MAKEINTRESOURCEW(24);

struct Resource {
    std::wstring type;
    std::wstring name;
    WORD language;
};

// A resource type or name as text: "#24" for a number, as Windows itself writes them.
std::wstring Id(LPCWSTR id) {
    return IS_INTRESOURCE(id) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(id))
                              : std::wstring(id);
}

std::vector<Resource> AllResources() {
    std::vector<Resource> all;
    EnumResourceTypesW(
        nullptr,
        [](HMODULE module, LPWSTR type, LONG_PTR found) -> BOOL {
            EnumResourceNamesW(
                module, type,
                [](HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR found) -> BOOL {
                    EnumResourceLanguagesW(
                        module, type, name,
                        [](HMODULE, LPCWSTR type, LPCWSTR name, WORD language,
                           LONG_PTR found) -> BOOL {
                            reinterpret_cast<std::vector<Resource>*>(found)->push_back(
                                {Id(type), Id(name), language});
                            return TRUE;
                        },
                        found);
                    return TRUE;
                },
                found);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&all));
    return all;
}

// The bytes of a Japanese resource of this program, empty when there is none.
std::string ResourceBytes(LPCWSTR type, LPCWSTR name) {
    const HRSRC found = FindResourceExW(nullptr, type, name, kJapanese);
    if (found == nullptr) {
        return {};
    }
    const HGLOBAL loaded = LoadResource(nullptr, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    return std::string(bytes, SizeofResource(nullptr, found));
}

TEST(WindowsResourcesTest, EveryResourceIsJapanese) {
    std::set<std::wstring> types;
    for (const Resource& resource : AllResources()) {
        types.insert(resource.type);
        EXPECT_EQ(resource.language, kJapanese)
            << "type " << std::string(resource.type.begin(), resource.type.end()) << " name "
            << std::string(resource.name.begin(), resource.name.end());
    }
    // Manifest (24), version (16), icon group (14) and its images (3).
    EXPECT_EQ(types, (std::set<std::wstring>{L"#24", L"#16", L"#14", L"#3"}));
}

TEST(WindowsResourcesTest, TheManifestAsksForWhatTheWindowNeeds) {
    // Number 1: the manifest a program file starts with.
    const std::string manifest = ResourceBytes(kManifest, MAKEINTRESOURCEW(1));
    ;
    ASSERT_FALSE(manifest.empty()) << "no manifest Windows starts the program with";
    const auto has = [&manifest](const char* text) {
        return manifest.find(text) != std::string::npos;
    };
    EXPECT_TRUE(
        has("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/"
            "WindowsSettings\">PerMonitorV2"));
    EXPECT_TRUE(has("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
    EXPECT_TRUE(has("<requestedExecutionLevel level=\"asInvoker\""));
    EXPECT_TRUE(has("version=\"" TOLVEK_VERSION ".0\""));
    EXPECT_FALSE(has("activeCodePage")) << "the program converts its texts itself";
}

TEST(WindowsResourcesTest, TheIconHoldsTheSizesExplorerShows) {
    const std::string group = ResourceBytes(kIconGroup, L"IDI_ICON1");
    ASSERT_GE(group.size(), 6u) << "no icon";
    // A group icon: 6 bytes of header (reserved, type, count), then 14 bytes per image whose
    // first byte is the width (0 for 256).
    const auto count = static_cast<unsigned char>(group[4]) | (group[5] << 8);
    ASSERT_EQ(group.size(), 6u + 14u * static_cast<std::size_t>(count));
    std::set<int> widths;
    for (int i = 0; i < count; ++i) {
        const int width = static_cast<unsigned char>(group[6 + 14 * i]);
        widths.insert(width == 0 ? 256 : width);
        const int id = static_cast<unsigned char>(group[6 + 14 * i + 12]) |
                       (static_cast<unsigned char>(group[6 + 14 * i + 13]) << 8);
        EXPECT_FALSE(ResourceBytes(kIconImage, MAKEINTRESOURCEW(id)).empty()) << "image " << id;
    }
    EXPECT_EQ(widths, (std::set<int>{16, 32, 48, 256}));
}

// A text of the version block, as Explorer's properties show it.
std::wstring VersionText(const wchar_t* key) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    std::vector<char> block(GetFileVersionInfoSizeW(path, &ignored));
    if (block.empty() ||
        !GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data())) {
        return {};
    }
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\041104B0\\") + key;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) {
        return {};
    }
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(WindowsResourcesTest, TheVersionNamesTheMakerAndTheCopyright) {
    EXPECT_EQ(VersionText(L"ProductName"), L"Tolvek");
    EXPECT_EQ(VersionText(L"FileVersion"), L"" TOLVEK_VERSION);
    EXPECT_EQ(VersionText(L"CompanyName"), L"Tolvek developers");
    EXPECT_EQ(VersionText(L"LegalCopyright").rfind(L"Copyright (C) ", 0), 0u);
}

}  // namespace

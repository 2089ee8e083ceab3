// TIniFile writes on a settings file made from the input: the value written is the value read
// back, and every other line of the file survives in order, byte for byte.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "store/ini_file.h"

namespace fs = std::filesystem;

namespace {

struct Line {
    std::string text;
    std::string end;
    friend bool operator==(const Line&, const Line&) = default;
};

// Lines as the file holds them, each with its own line end (CR LF, LF or CR; the last may have
// none).
std::vector<Line> SplitLines(std::string_view bytes) {
    std::vector<Line> lines;
    Line line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            line.end = "\r\n";
            ++i;
        } else if (bytes[i] == '\r' || bytes[i] == '\n') {
            line.end = std::string(1, bytes[i]);
        } else {
            line.text += bytes[i];
            continue;
        }
        lines.push_back(std::move(line));
        line = {};
    }
    if (!line.text.empty())
        lines.push_back(std::move(line));
    return lines;
}

bool IsLead(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A name or value as a user would write it: no line breaks, none of the bytes that carry
// meaning where it stands, no blanks at either end, and no double-byte character cut in half.
std::string Sane(std::string text, std::string_view banned, bool mayBeEmpty) {
    std::string out;
    for (const char c : text) {
        if (c != '\r' && c != '\n' && banned.find(c) == std::string_view::npos) {
            out += c;
        }
    }
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!out.empty() && isBlank(out.front())) {
        out.erase(0, 1);
    }
    // Dropping a blank can leave a lead byte alone at the end, and dropping that can bare
    // another blank.
    while (true) {
        while (!out.empty() && isBlank(out.back())) {
            out.pop_back();
        }
        std::size_t i = 0;
        while (i < out.size()) {
            i += IsLead(out[i]) ? 2 : 1;
        }
        if (i == out.size()) {
            break;
        }
        out.pop_back();
    }
    if (out.empty() && !mayBeEmpty)
        out = "K";
    return out;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of this process's own, removed when the run ends. Memory-backed when the system has
// one, since every write is flushed to disk.
class Scratch {
public:
    Scratch() {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path_ = base / ("tolvek_ini_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& Folder() {
    static const Scratch scratch;
    return scratch.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Names must not open a comment or a section where they stand at the start of a line.
    std::string section = Sane(input.ConsumeRandomLengthString(24), "]", false);
    std::string key = Sane(input.ConsumeRandomLengthString(24), "=", false);
    if (key.front() == ';' || key.front() == '[')
        key.insert(0, "k");
    const std::string value =
        Sane(input.ConsumeRandomLengthString(tolvek::TIniFile::kMaxValueBytes), "", true);
    const std::string original = input.ConsumeRemainingBytesAsString();

    const fs::path path = Folder() / "settings.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(original.data(), static_cast<std::streamsize>(original.size()));
    }
    tolvek::TIniFile ini(path.string());
    // Two defaults that no value can equal tell whether the key was there before.
    const bool existed = ini.ReadString(section, key, "\n1") != "\n1" ||
                         ini.ReadString(section, key, "\n2") != "\n2";

    ini.WriteString(section, key, value);
    TOLVEK_FUZZ_CHECK(ini.ReadString(section, key, "\n") == value);

    const std::vector<Line> before = SplitLines(original);
    const std::vector<Line> after = SplitLines(Slurp(path));
    const Line keyLine{key + "=" + value, "\r\n"};
    if (existed) {
        // One line is rewritten where it stands; nothing else changes.
        TOLVEK_FUZZ_CHECK(after.size() == before.size());
        std::size_t changed = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (after[i] != before[i]) {
                TOLVEK_FUZZ_CHECK(after[i] == keyLine);
                ++changed;
            }
        }
        TOLVEK_FUZZ_CHECK(changed <= 1);
    } else {
        // The old lines, in order, with the new key (and perhaps its section) among them; only
        // a last line without a line end may gain one.
        TOLVEK_FUZZ_CHECK(after.size() == before.size() + 1 || after.size() == before.size() + 2);
        std::size_t j = 0;
        std::vector<Line> added;
        for (const Line& line : after) {
            const bool same =
                j < before.size() &&
                (line == before[j] || (j + 1 == before.size() && before[j].end.empty() &&
                                       line.text == before[j].text && line.end == "\r\n"));
            if (same) {
                ++j;
            } else {
                added.push_back(line);
            }
        }
        TOLVEK_FUZZ_CHECK(j == before.size());
        if (added.size() == 1) {
            TOLVEK_FUZZ_CHECK(added[0] == keyLine);
        } else {
            const Line header{"[" + section + "]", "\r\n"};
            TOLVEK_FUZZ_CHECK(added.size() == 2 && added[0] == header && added[1] == keyLine);
        }
    }
    return 0;
}

// The CSV reader on any bytes: it never fails, what it reads is what the roster can hold, and
// what it read comes back unchanged from an export and a second read.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "store/player_csv.h"
#include "store/player_list.h"
#include "store/roster.h"

namespace {

// Short stand-ins for the types' names, one of them Shift-JIS (投手), one holding a comma.
const tolvek::PlayerTypeNames kTypes = {"Ave", "S,la", "Spd", "Def", "\x93\x8A\x8E\xE8"};

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> LinesOf(const tolvek::CsvImport& read) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < read.players.size(); ++i) {
        lines.emplace_back(read.players[i].playerLine);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tolvek::CsvImport read = tolvek::ReadPlayersCsv(bytes, kTypes);

    // A file that is not read at all says only that.
    for (const tolvek::CsvProblem& problem : read.problems) {
        if (problem.kind == tolvek::CsvProblemKind::NoHeader ||
            problem.kind == tolvek::CsvProblemKind::Utf16) {
            TOLVEK_FUZZ_CHECK(read.problems.size() == 1 && read.players.empty());
        }
    }
    // Every player is a line the roster lists under its name, a name it could store, once.
    std::set<std::string_view> names;
    std::size_t lastLine = 0;
    for (std::size_t i = 0; i < read.players.size(); ++i) {
        const tolvek::CsvPlayer player = read.players[i];
        TOLVEK_FUZZ_CHECK(!tolvek::NewNameProblem(player.name));
        TOLVEK_FUZZ_CHECK(tolvek::DisplayName(player.playerLine) == player.name);
        TOLVEK_FUZZ_CHECK(player.playerLine.find_first_of("\r\n") == std::string_view::npos);
        TOLVEK_FUZZ_CHECK(names.insert(player.name).second);
        TOLVEK_FUZZ_CHECK(player.line > lastLine);
        lastLine = player.line;
    }
    // What was read is exported and read again unchanged, where the export's encoding is told
    // apart from the other: Shift-JIS bytes that happen to be valid UTF-8 read as UTF-8.
    const std::vector<std::string> lines = LinesOf(read);
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    const std::string csv = tolvek::PlayersCsv(views, kTypes, tolvek::CsvEncoding::ShiftJis);
    if (IsAscii(csv) || !tolvek::IsValidUtf8(csv)) {
        const tolvek::CsvImport again = tolvek::ReadPlayersCsv(csv, kTypes);
        TOLVEK_FUZZ_CHECK(again.problems.empty());
        TOLVEK_FUZZ_CHECK(LinesOf(again) == lines);
    }
    return 0;
}

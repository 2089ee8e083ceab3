// Roster lookups against a plain scan, while lines are appended (so the table grows), and
// player lines read back as they were written.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "store/roster.h"

namespace {

// The first line that begins with the name followed by "=".
std::optional<std::size_t> PlainScan(const std::vector<std::string>& lines, std::string_view name) {
    const std::string key = std::string(name) + "=";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, key.size(), key) == 0)
            return i;
    }
    return std::nullopt;
}

bool IsLead(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Text as the window produces it: whole characters only (no lead byte left without its
// second byte) and none of the banned bytes.
std::string Whole(std::string text, std::string_view banned) {
    std::string out;
    for (const char c : text) {
        if (banned.find(c) == std::string_view::npos)
            out += c;
    }
    std::size_t i = 0;
    while (i < out.size())
        i += IsLead(out[i]) ? 2 : 1;
    if (i > out.size())
        out.pop_back();
    return out;
}

// A name worth looking up: often the start of a line up to one of its "=" bytes, so that hits
// (including names that themselves hold "=") are common.
std::string PickName(FuzzedDataProvider& input, const std::vector<std::string>& lines) {
    if (!lines.empty() && input.ConsumeBool()) {
        const std::string& line =
            lines[input.ConsumeIntegralInRange<std::size_t>(0, lines.size() - 1)];
        std::vector<std::size_t> equals;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '=')
                equals.push_back(i);
        }
        if (!equals.empty()) {
            return line.substr(
                0, equals[input.ConsumeIntegralInRange<std::size_t>(0, equals.size() - 1)]);
        }
    }
    return input.ConsumeRandomLengthString(12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);

    std::vector<std::string> lines;
    tolvek::TStringList list;
    const std::size_t initial = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    for (std::size_t i = 0; i < initial && input.remaining_bytes() > 0; ++i) {
        lines.push_back(input.ConsumeRandomLengthString(24));
        list.Add(lines.back());
    }
    tolvek::Roster roster;
    roster.Assign(list);

    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 2)) {
            case 0: {  // look a name up
                const std::string name = PickName(input, lines);
                TOLVEK_FUZZ_CHECK(roster.Find(name) == PlainScan(lines, name));
                break;
            }
            case 1: {  // append a line
                lines.push_back(input.ConsumeRandomLengthString(24));
                TOLVEK_FUZZ_CHECK(roster.Append(lines.back()) == lines.size() - 1);
                break;
            }
            case 2: {  // store a player and recall it
                const std::string name = Whole(input.ConsumeRandomLengthString(16), "=");
                const int type = input.ConsumeIntegralInRange(0, 4);
                std::string fields[4];
                for (std::string& field : fields) {
                    field = Whole(input.ConsumeRandomLengthString(8), " ");
                    if (field.empty())
                        field = "0";
                }
                const std::string line =
                    tolvek::PlayerLine(name, type, fields[0], fields[1], fields[2], fields[3]);
                const tolvek::RecalledPlayer player = tolvek::ReadPlayerFields(line);
                TOLVEK_FUZZ_CHECK(player.typeIndex == type);
                TOLVEK_FUZZ_CHECK(player.meet == fields[0] && player.power == fields[1] &&
                                  player.run == fields[2] && player.defense == fields[3]);
                if (!name.empty())
                    TOLVEK_FUZZ_CHECK(tolvek::DisplayName(line) == std::string_view(name));
                lines.push_back(line);
                roster.Append(line);
                TOLVEK_FUZZ_CHECK(roster.Find(name) == PlainScan(lines, name));
                break;
            }
        }
    }
    TOLVEK_FUZZ_CHECK(roster.Lines().Lines() == lines);
    return 0;
}

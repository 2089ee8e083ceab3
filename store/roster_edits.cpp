#include "store/roster_edits.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tolvek {
namespace {

// The first line from `from` on that is identical to `line`.
std::optional<std::size_t> NextIdenticalLine(const Roster& roster, std::string_view line,
                                             std::size_t from) {
    for (std::size_t i = from; i < roster.Count(); ++i) {
        if (roster.Line(i) == line) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> FirstIdenticalLine(const Roster& roster, std::string_view line) {
    // An identical line begins with the same text before its first "=": none comes before the
    // first line the lookup finds under that text, so a journal of a million overwrites does
    // not read the whole roster a million times.
    std::size_t from = 0;
    if (const std::size_t eq = line.find('='); eq != std::string_view::npos) {
        const std::optional<std::size_t> first = roster.Find(line.substr(0, eq));
        if (!first) {
            return std::nullopt;
        }
        from = *first;
    }
    return NextIdenticalLine(roster, line, from);
}

// The removals of a replay that met no line, by text: the other side removed or changed those
// lines, and an undo that puts one of them back leaves the file's version as it is.
using MissedRemovals = std::unordered_map<std::string_view, std::size_t>;

// The stores of a replay left out because the file already held a player of that name, by
// text. A later removal of that very line (the session deleted the player it stored, or took
// the store back) removes what the session put in, which never reached the file: it must not
// take away the line the other side stored, even when the two are identical.
using SkippedStores = std::unordered_map<std::string_view, std::size_t>;

// True, and one fewer left, when a removal of `text` meets a store that was left out.
bool TakeSkippedStore(SkippedStores& skipped, std::string_view text) {
    const auto found = skipped.find(text);
    if (found == skipped.end()) {
        return false;
    }
    if (--found->second == 0) {
        skipped.erase(found);
    }
    return true;
}

// The last run of removals replayed: where in the log, and the line each met in the file
// before the run (none when it met none).
struct RemovalRun {
    std::size_t first = 0, end = 0;
    std::vector<std::optional<std::size_t>> met;
};

void Replay(Roster& roster, const RosterChangeView& change, MissedRemovals& missed,
            SkippedStores& skipped) {
    using Kind = RosterChange::Kind;
    if (change.kind == Kind::Store) {
        if (!roster.Find(StoredName(change.line))) {
            roster.Append(change.line);
        } else {
            ++skipped[change.line];
        }
        return;
    }
    const std::optional<std::size_t> line = FirstIdenticalLine(roster, change.line);
    if (change.kind == Kind::Remove) {
        if (line) {
            roster.Remove(*line);
        } else {
            ++missed[change.line];
        }
    } else if (line) {
        roster.Replace(*line, change.replacement);
    } else if (!roster.Find(StoredName(change.replacement))) {
        roster.Append(change.replacement);
    }
}

// Replays the overwrites that begin at `first` together, in one pass over the roster, as far as
// none depends on another: each meets a line that no earlier one of them met, and looks for a
// text that no earlier one of them wrote. Returns where the run stopped; at least one change is
// replayed. One at a time, each overwrite would move the rest of a large roster.
std::size_t ReplayOverwrites(Roster& roster, const RosterChanges& changes, std::size_t first,
                             MissedRemovals& missed, SkippedStores& skipped) {
    std::vector<Roster::Replacement> run;
    std::unordered_set<std::size_t> met;
    std::unordered_set<std::string_view> written;
    std::size_t next = first;
    for (; next < changes.size() && changes[next].kind == RosterChange::Kind::Replace; ++next) {
        const RosterChangeView change = changes[next];
        if (written.contains(change.line)) {
            break;
        }
        const std::optional<std::size_t> line = FirstIdenticalLine(roster, change.line);
        if (!line || met.contains(*line)) {
            break;
        }
        met.insert(*line);
        written.insert(change.replacement);
        run.push_back({*line, change.replacement});
    }
    if (run.empty()) {
        Replay(roster, changes[first], missed, skipped);
        return first + 1;
    }
    roster.ReplaceAll(run);
    return next;
}

// Replays the removals that begin at `first` together, in one pass over the roster; returns
// where they end. Removals only take lines away, so the k-th removal of a text meets the k-th
// line identical to it in the roster as it was before the first of them, or none when there
// are fewer. One at a time, each removal would move the rest of a large roster and index it
// again.
std::size_t ReplayRemovals(Roster& roster, const RosterChanges& changes, std::size_t first,
                           MissedRemovals& missed, SkippedStores& skipped, RemovalRun& run) {
    std::size_t end = first;
    while (end < changes.size() && changes[end].kind == RosterChange::Kind::Remove) {
        ++end;
    }
    run = {first, end, {}};
    if (end - first == 1) {
        const std::optional<std::size_t> line =
            TakeSkippedStore(skipped, changes[first].line)
                ? std::nullopt
                : FirstIdenticalLine(roster, changes[first].line);
        run.met.push_back(line);
        if (line) {
            roster.Remove(*line);
        } else {
            ++missed[changes[first].line];
        }
        return end;
    }
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> met;  // the lines met, in the order of the removals
    met.reserve(end - first);
    std::vector<bool> taken(roster.Count());
    // For a text removed more than once, the line its last removal met (kNone once none was
    // left): the next one searches on from there, not from the first identical line again.
    std::unordered_map<std::string_view, std::size_t> lastMet;
    for (std::size_t i = first; i < end; ++i) {
        const std::string_view text = changes[i].line;
        const bool leftOut = TakeSkippedStore(skipped, text);
        std::optional<std::size_t> line =
            leftOut ? std::nullopt : FirstIdenticalLine(roster, text);
        // Only an earlier removal of the same text takes a line identical to it.
        if (line && taken[*line]) {
            std::size_t& last = lastMet.try_emplace(text, *line).first->second;
            if (last != kNone) {
                last = NextIdenticalLine(roster, text, last + 1).value_or(kNone);
            }
            line = last == kNone ? std::nullopt : std::optional(last);
        }
        run.met.push_back(line);
        if (line) {
            taken[*line] = true;
            met.push_back(*line);
        } else {
            ++missed[text];
        }
    }
    roster.RemoveAllInOrder(met);
    return end;
}

// True when the inserts from `first` on put back, in the opposite order, exactly the lines of
// the removals just replayed: the session took that removal back.
bool TakesBack(const RosterChanges& changes, std::size_t first, const RemovalRun& run) {
    const std::size_t count = run.end - run.first;
    if (run.end != first || count == 0 || changes.size() - first < count) {
        return false;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const RosterChangeView insert = changes[first + k];
        if (insert.kind != RosterChange::Kind::Insert ||
            insert.line != changes[run.end - 1 - k].line) {
            return false;
        }
    }
    return true;
}

// Puts the lines of the removals just replayed back where those removals met them; those that
// met none stay out. Returns where the inserts that take the removals back end.
std::size_t PutBack(Roster& roster, const RosterChanges& changes, const RemovalRun& run,
                    MissedRemovals& missed) {
    std::vector<Roster::Insertion> back;
    for (std::size_t k = 0; k < run.met.size(); ++k) {
        const std::string_view text = changes[run.first + k].line;
        if (run.met[k]) {
            back.push_back({*run.met[k], text});
        } else if (const auto found = missed.find(text);
                   found != missed.end() && --found->second == 0) {
            missed.erase(found);
        }
    }
    // Where each removal met its line, in the file before the removals: put back in ascending
    // order, each lands there again.
    std::sort(back.begin(), back.end(),
              [](const auto& a, const auto& b) { return a.index < b.index; });
    roster.InsertAll(back);
    return run.end + (run.end - run.first);
}

// Replays the inserts that begin at `first` together, in one pass over the roster; returns
// where they end. Each goes to its position in the session's roster, or at the end when the
// roster is shorter; one whose line a removal of this replay missed is not put back. An undone
// delete of many rows puts back each of them: one at a time, each would move the rest of a
// large roster.
std::size_t ReplayInserts(Roster& roster, const RosterChanges& changes, std::size_t first,
                          MissedRemovals& missed) {
    std::vector<Roster::Insertion> run;
    std::size_t next = first;
    for (; next < changes.size() && changes[next].kind == RosterChange::Kind::Insert; ++next) {
        const RosterChangeView change = changes[next];
        if (const auto found = missed.find(change.line); found != missed.end()) {
            if (--found->second == 0) {
                missed.erase(found);
            }
            continue;
        }
        const std::size_t at = std::min(change.at, roster.Count() + run.size());
        if (!run.empty() && at <= run.back().index) {
            break;  // out of order: the next run takes it
        }
        run.push_back({at, change.line});
    }
    roster.InsertAll(run);
    return next;
}

}  // namespace

void ReplayChanges(Roster& roster, const RosterChanges& changes) {
    MissedRemovals missed;
    SkippedStores skipped;
    RemovalRun removals;
    for (std::size_t i = 0; i < changes.size();) {
        switch (changes[i].kind) {
            case RosterChange::Kind::Replace:
                i = ReplayOverwrites(roster, changes, i, missed, skipped);
                break;
            case RosterChange::Kind::Remove:
                i = ReplayRemovals(roster, changes, i, missed, skipped, removals);
                break;
            case RosterChange::Kind::Insert:
                // An undone removal puts its lines back where the removal met them in the
                // file, wherever the other side moved them.
                i = TakesBack(changes, i, removals) ? PutBack(roster, changes, removals, missed)
                                                    : ReplayInserts(roster, changes, i, missed);
                break;
            case RosterChange::Kind::Store:
                Replay(roster, changes[i], missed, skipped);
                ++i;
                break;
        }
    }
}

void MergeSession(Roster& file, const Roster& session) {
    ReplayChanges(file, session.Changes());
}

}  // namespace tolvek

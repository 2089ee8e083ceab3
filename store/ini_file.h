#pragma once
// A standard initialisation (INI) file, read and written key by key on CP932 bytes.
//
// The file is a list of lines. A line whose first non-blank byte is "[" opens a section named by
// the text up to the next "]" (blanks around the name do not count); a line whose first
// non-blank byte is ";" is a comment; any other line holding "=" gives a key (the text before
// its first "=") and a value (the text after it), both without surrounding blanks (spaces and
// tabs). Section and key names match without regard to ASCII case. The first matching section
// and, within it, the first matching key win; keys before the first section belong to no
// section. Lines of any other form are kept but mean nothing.
//
// Nothing is cached: every read and every write goes to the file, so the object may live as
// long or as short as the caller likes. A caller that reads several keys in a row takes a
// snapshot, which reads the file once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

// The file as it was when the snapshot was taken; reads answer as TIniFile's would have then.
class IniSnapshot {
public:
    // True when a regular file (not a folder) existed, even one that could not be read.
    bool FileExisted() const { return existed_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t def) const;

private:
    friend class TIniFile;
    bool existed_ = false;
    std::optional<std::string> bytes_;  // none when missing or unreadable
};

class TIniFile {
public:
    // Values longer than this are cut to it when read.
    static constexpr std::size_t kMaxValueBytes = 2047;

    explicit TIniFile(std::string path);

    const std::string& Path() const { return path_; }

    // True when a regular file (not a folder) exists at the path.
    bool FileExists() const;

    // Reads the file once, for the reads that follow.
    IniSnapshot Snapshot() const;

    // The value of the key, at most kMaxValueBytes bytes; `def` when the file cannot be read or
    // the section or the key is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;

    // The value read as an integer (decimal, or hexadecimal after "$", "x", "X", "0x", "0X");
    // `def` when ReadString would give the default or the value does not read.
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t def) const;

    // Sets the key's value. The line of an existing key is rewritten where it stands as
    // "key=value"; a new key goes after the last key of its section, or a new section is added
    // at the end of the file, which is created when missing. Every other line is kept byte for
    // byte; written lines end with CR LF. The file is replaced atomically.
    //
    // Throws FileError(IniWrite) with the file's path when the file cannot be written, and also
    // when it exists but cannot be read (it is then left as it is, so that no other content is
    // lost). The section must not contain "]", the key must not contain "=", and none of the
    // three may contain a line break.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Writes the value as decimal text.
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

private:
    std::string path_;
};

}  // namespace tolvek

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// An INI file held in memory: sections of "key=value" lines. Sections and
// keys match ignoring case. Lines this class does not change (comments, other
// sections) are written back as they were read.
//
// Values are written as they are, unless they would not read back unchanged
// (leading or trailing blanks, a leading double quote, a line break): those
// are written in double quotes with "\\", "\"", "\r" and "\n" escaped. A
// value read in double quotes is unquoted the same way.
class TIniFile {
public:
    // A missing file gives an empty INI; one that cannot be read raises EOSError.
    static TIniFile Load(const std::string& fileName);
    static TIniFile Parse(std::string_view text);

    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    void Write(std::string_view section, std::string_view key, std::string_view value);

    std::string Text() const;
    // Writes through "<file>.tmp" and a rename, so a failed write leaves the
    // old file; the file is created readable by its owner only. Raises EOSError.
    void Save(const std::string& fileName) const;

    static std::string EncodeValue(std::string_view value);
    static std::string DecodeValue(std::string_view raw);

private:
    struct Line {
        std::string text;  // the line as read or as last written
        std::string key;   // empty for comments, blank and other lines
    };
    struct Section {
        std::string name;  // empty for lines before the first header
        std::vector<Line> lines;
    };

    Section* FindSection(std::string_view name);
    const Section* FindSection(std::string_view name) const;

    std::vector<Section> sections_;
};

}  // namespace quillon

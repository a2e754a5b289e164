/*
 * Keeps an INI text as a list of sections, each a list of raw lines, so that whatever the caller
 * does not change is written back as it was read. Parse splits the text into lines, opening a
 * section at each bracketed header and giving key lines their trimmed key. Read and Write find the
 * section and key ignoring case, and values pass through DecodeValue and EncodeValue so quoting
 * round-trips. Text joins the lines again, and Save hands that text to ReplaceFileDurably.
 */
#include "foundation/IniFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Also strips '\r' at both ends, so a quoted value from a CRLF file still ends in its quote.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string TIniFile::EncodeValue(std::string_view value) {
    // An empty value needs no quotes, since "key=" reads back as empty; " a" or "a\nb" are quoted
    // because trimming or line splitting would change them on reading.
    const bool needsQuotes =
        !value.empty() &&
        (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '"' ||
         value.find_first_of("\r\n") != std::string_view::npos);
    if (!needsQuotes) return std::string(value);
    std::string out = "\"";
    for (const char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string TIniFile::DecodeValue(std::string_view raw) {
    raw = TrimBlanks(raw);
    // Only text that both starts and ends with a quote, two bytes or more, is unquoted; a lone or
    // unbalanced quote stays as written.
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return std::string(raw);
    raw = raw.substr(1, raw.size() - 2);
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash before any other byte, or at the very end, is kept as it stands.
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char next = raw[i + 1];
            if (next == '\\' || next == '"') {
                out.push_back(next);
                ++i;
                continue;
            }
            if (next == 'r') {
                out.push_back('\r');
                ++i;
                continue;
            }
            if (next == 'n') {
                out.push_back('\n');
                ++i;
                continue;
            }
        }
        out.push_back(raw[i]);
    }
    return out;
}

TIniFile TIniFile::Parse(std::string_view text) {
    TIniFile ini;
    // The unnamed leading section holds the lines before the first header and guarantees a back()
    // to append to.
    ini.sections_.push_back(Section{});
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A final line without '\n' is still read, and a trailing '\n' adds no empty line: "a=1\n"
        // gives one line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const std::string_view trimmed = TrimBlanks(line);
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            ini.sections_.push_back(
                Section{std::string(trimmed.substr(1, trimmed.size() - 2)), {}});
            continue;
        }
        // The text keeps its own blanks; only the key is trimmed. A line whose first non-blank is
        // ';' gets no key even when it holds '='.
        Line entry{std::string(line), {}};
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos && trimmed.front() != ';')
            entry.key = std::string(TrimBlanks(line.substr(0, equals)));
        ini.sections_.back().lines.push_back(std::move(entry));
    }
    return ini;
}

TIniFile TIniFile::Load(const std::string& fileName) {
    std::error_code error;
    // The error_code form keeps exists from throwing; a check that fails counts as a missing file.
    if (!std::filesystem::exists(fileName, error)) return Parse({});
    return Parse(ReadWholeFile(fileName));
}

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
    for (Section& s : sections_)
        if (SameText(s.name, name) && (!s.name.empty() || name.empty())) return &s;
    return nullptr;
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
    return const_cast<TIniFile*>(this)->FindSection(name);
}

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    for (const Line& line : s->lines) {
        // The first line with the key wins; the value is everything after the line's first '=', as
        // the key was cut before it.
        if (!line.key.empty() && SameText(line.key, key))
            return DecodeValue(std::string_view(line.text).substr(line.text.find('=') + 1));
    }
    return std::nullopt;
}

void TIniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    // Only the first line with the key is replaced, in the form "key=value"; an unknown section is
    // added at the end.
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back(Section{std::string(section), {}});
        s = &sections_.back();
    }
    std::string text = std::string(key) + "=" + EncodeValue(value);
    for (Line& line : s->lines) {
        if (!line.key.empty() && SameText(line.key, key)) {
            line.text = std::move(text);
            return;
        }
    }
    // New keys go after the section's last key, before trailing blank lines.
    auto at = s->lines.end();
    while (at != s->lines.begin() && TrimBlanks((at - 1)->text).empty()) --at;
    // Lines "a=1", "", "" give an insert at index 1, keeping the blank lines before the next
    // header.
    s->lines.insert(at, Line{std::move(text), std::string(key)});
}

std::string TIniFile::Text() const {
    std::string out;
    for (const Section& s : sections_) {
        // Only the leading unnamed section goes without a header. Each line gets "\n", so a CRLF
        // file is written back with LF endings.
        if (!s.name.empty() || &s != &sections_.front()) out += "[" + s.name + "]\n";
        for (const Line& line : s.lines) {
            out += line.text;
            out.push_back('\n');
        }
    }
    return out;
}

void TIniFile::Save(const std::string& fileName) const {
    // Mode 0600 keeps the file readable by its owner only.
    ReplaceFileDurably(fileName, Text(), 0600);
}

}  // namespace quillon

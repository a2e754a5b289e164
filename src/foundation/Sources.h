#pragma once

// Character sources for the tag reader: a read position over a whole text held
// in memory. Files and streams are read in one go when the source is made, so
// stepping back (Undo) is free and the views a source hands out stay valid for
// as long as the source lives.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace quillon {

// A set of bytes.
class TCharSet {
public:
    constexpr TCharSet() = default;
    constexpr explicit TCharSet(std::string_view chars) {
        for (const char c : chars) Include(c);
    }

    constexpr void Include(char c) {
        const auto b = static_cast<unsigned char>(c);
        bits_[b >> 6] |= std::uint64_t{1} << (b & 63);
    }
    constexpr bool Contains(char c) const {
        const auto b = static_cast<unsigned char>(c);
        return (bits_[b >> 6] >> (b & 63)) & 1;
    }
    constexpr TCharSet operator|(const TCharSet& other) const {
        TCharSet result;
        for (std::size_t i = 0; i < bits_.size(); ++i) result.bits_[i] = bits_[i] | other.bits_[i];
        return result;
    }

private:
    std::array<std::uint64_t, 4> bits_{};
};

// A read position over a text. Reading past the end is harmless: reads return
// what is left (possibly nothing) and the position stays at the end.
class TSource {
public:
    virtual ~TSource() = default;
    TSource(const TSource&) = delete;
    TSource& operator=(const TSource&) = delete;

    bool Eof() const { return pos_ >= text_.size(); }
    std::size_t Position() const { return pos_; }

    // The character ahead characters after the position, without moving;
    // '\0' beyond the end (use Eof to tell the end from a NUL byte).
    char TestChar(std::size_t ahead = 0) const {
        return ahead < text_.size() - pos_ ? text_[pos_ + ahead] : '\0';
    }
    // The next character ('\0' at the end, where the position stays).
    char ReadChar() { return Eof() ? '\0' : text_[pos_++]; }

    // The next count characters, fewer at the end.
    std::string_view ReadChars(std::size_t count) {
        const std::string_view result = std::string_view(text_).substr(pos_, count);
        pos_ += result.size();
        return result;
    }
    std::string ReadCharsS(std::size_t count) { return std::string(ReadChars(count)); }

    // Up to, not including, the first character in stop (or the end).
    std::string_view ReadUntil(const TCharSet& stop) { return Take(Skip(stop, false)); }
    std::string ReadUntilS(const TCharSet& stop) { return std::string(ReadUntil(stop)); }
    // Up to, not including, the first c (or the end).
    std::string_view ReadUntilChar(char c) {
        const void* hit = std::memchr(text_.data() + pos_, c, text_.size() - pos_);
        return Take(hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data())
                        : text_.size());
    }
    // While the characters are in chars.
    std::string_view ReadWhile(const TCharSet& chars) { return Take(Skip(chars, true)); }
    std::string ReadWhileS(const TCharSet& chars) { return std::string(ReadWhile(chars)); }
    void DiscardUntil(const TCharSet& stop) { pos_ = Skip(stop, false); }
    void DiscardWhile(const TCharSet& chars) { pos_ = Skip(chars, true); }

    // To the end of the line. The line break is consumed: a CR or LF together
    // with one directly following character of the other kind.
    std::string ReadLnS();

    // Steps back count characters (to the start at most).
    void Undo(std::size_t count) { pos_ -= count < pos_ ? count : pos_; }

    // The text from position start (at most the current position) up to the
    // current position.
    std::string_view TextFrom(std::size_t start) const {
        return std::string_view(text_).substr(start, pos_ - start);
    }

    // The line of the position, counting from 1: the number of CRs before it
    // + 1 when the text read so far holds any CR, else the number of LFs + 1.
    int CurrentLine() const;

protected:
    explicit TSource(std::string text) : text_(std::move(text)) {}

private:
    // The index of the first character from the position on whose membership
    // in set differs from inSet (the text's size when there is none).
    std::size_t Skip(const TCharSet& set, bool inSet) const {
        std::size_t i = pos_;
        while (i < text_.size() && set.Contains(text_[i]) == inSet) ++i;
        return i;
    }
    std::string_view Take(std::size_t end) {
        const std::string_view result(text_.data() + pos_, end - pos_);
        pos_ = end;
        return result;
    }

    std::string text_;
    std::size_t pos_ = 0;
    // Line breaks before countedTo_, brought up to the position on demand.
    mutable std::size_t countedTo_ = 0;
    mutable std::size_t lineFeeds_ = 0;
    mutable std::size_t carriageReturns_ = 0;
};

// Over a copy of a text.
class TStringSource : public TSource {
public:
    explicit TStringSource(std::string text) : TSource(std::move(text)) {}
};

// Over the whole content of a file. Raises Exception "File not found: <name>"
// when the file is missing or is no regular file, and EOSError "Error reading
// file: <name>" when reading it fails.
class TFileSource : public TSource {
public:
    explicit TFileSource(const std::string& fileName);
};

// Over the whole content of a stream, read from its start (from its current
// position when it cannot seek).
class TStreamSource : public TSource {
public:
    explicit TStreamSource(std::istream& stream);
};

}  // namespace quillon

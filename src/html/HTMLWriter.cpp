// The writer: the document as read, with the changes marked on the records.
// Untouched text is copied in whole runs; only the changed parameters of
// changed records are written anew.

#include <algorithm>

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "html/FastHTMLParser.h"
#include "html/Identifiers.h"

namespace quillon {

// Out is called with runs of bytes to write, in order.
template <typename Out>
class THTMLWriter {
public:
    THTMLWriter(const std::string& text, Out out) : text_(text), out_(std::move(out)) {}

    void WriteDocument(const TFastHTMLParser& parser) {
        for (int i = 0; i < parser.TagCount(); ++i) {
            const TTagData& tag = parser.Tag(i);
            if (tag.Changed) WriteTag(tag);
        }
        Emit(std::string_view(text_).substr(pos_));
    }

private:
    // Copies the text from pos_ up to, not including, the 1-based position.
    void CopyUpTo(std::int64_t position) {
        const std::size_t stop = Clamped(position);
        if (stop <= pos_) return;
        Emit(std::string_view(text_).substr(pos_, stop - pos_));
        pos_ = stop;
    }
    // The next copy starts at the 1-based position.
    void ResumeAt(std::int64_t position) { pos_ = Clamped(position); }
    // Whether the text from the 1-based position begins with "=".
    bool StartsWithEquals(std::int64_t position) const {
        const std::size_t at = Clamped(position);
        return at < text_.size() && text_[at] == '=';
    }

    std::size_t Clamped(std::int64_t position) const {
        return static_cast<std::size_t>(
            std::clamp<std::int64_t>(position - 1, 0, static_cast<std::int64_t>(text_.size())));
    }

    void Emit(std::string_view bytes) {
        if (!bytes.empty()) out_(bytes);
    }
    void Emit(char c) { out_(std::string_view(&c, 1)); }

    void WriteTag(const TTagData& tag) {
        if (tag.State != msOld) {
            throw Exception(
                "TFastHTMLParser.WriteHTMLTag: We can only handle tags which are State=msOld");
        }
        if (tag.TagType > ttCSS) throw Exception("TFastHTMLParser.WriteHTMLTag: Unkown tag type");
        const bool collection = tag.TagType == ttScript || tag.TagType == ttCSS;
        const TParamData* previous = nullptr;  // the last parameter that stays
        for (int i = 0; i < tag.ParamCount(); ++i) {
            const TParamData& param = tag.Param(i);
            const TModState state = param.EffectiveState();
            if (state == msNew && !collection && previous != nullptr) CloseBareEquals(*previous);
            if (state != msOld) {
                if (collection) {
                    WriteEntry(param);
                } else {
                    WriteParam(param);
                }
            }
            if (state != msDeleted) previous = &param;
        }
    }

    // A parameter read as a name and "=" without a value would take the name
    // of a parameter written after it as its value on the next reading; it
    // gets an empty quoted value first. Pages with nothing added after such a
    // parameter keep it as read.
    void CloseBareEquals(const TParamData& param) {
        const bool keepsOldValue =
            param.NewValue().empty() && !(param.SubParams() && param.SubParams()->Changed);
        if (param.State == msNew || !keepsOldValue) return;
        std::int64_t at = param.ValueOffset;
        if (at < 0) {
            // "=" at the end of the text, kept unless the name is written anew.
            const std::size_t nameEnd = Clamped(std::int64_t{param.Offset} + param.NameLength);
            const std::size_t end = Clamped(End(param));
            const bool equals =
                std::string_view(text_).substr(nameEnd, end - nameEnd).find('=') !=
                std::string_view::npos;
            if (!equals || Renamed(param)) return;
            at = End(param);
        } else if (param.ValueLength > 0 || param.QuoteChar != 0) {
            return;
        } else if (OpensUnclosedQuote(param)) {
            // A quote open at the end of the text: it is closed.
            CopyUpTo(at);
            Emit(text_[Clamped(at - 1)]);
            return;
        }
        CopyUpTo(at);
        Emit("\"\"");
    }

    // A string or url: only a new value is written; deleting one is not
    // supported.
    void WriteEntry(const TParamData& entry) {
        CopyUpTo(entry.ValueOffset);
        if (entry.NewValue().empty()) {
            ResumeAt(entry.ValueOffset);
            return;
        }
        Emit(entry.NewValue());
        ResumeAt(std::int64_t{entry.ValueOffset} + entry.ValueLength);
    }

    void WriteParam(const TParamData& param) {
        switch (param.EffectiveState()) {
            case msOld:
                return;
            case msModified:
                WriteModified(param);
                return;
            case msNew:
                CopyUpTo(param.Offset);
                Emit(' ');
                Emit(NewName(param));
                if (!param.NewValue().empty()) {
                    Emit('=');
                    WriteValue(param);
                } else if (StartsWithEquals(param.Offset)) {
                    // The attribute after it has no name: its "=" and value
                    // would be this one's on the next reading.
                    Emit("=\"\"");
                }
                Emit(' ');
                ResumeAt(param.Offset);
                return;
            case msDeleted:
                CopyUpTo(param.Offset);
                ResumeAt(End(param));
                return;
            default:
                throw Exception("TFastHTMLParser.WriteHTMLParam: Unknown State");
        }
    }

    void WriteModified(const TParamData& param) {
        const bool renamed = Renamed(param);
        const bool hasValue = param.ValueOffset >= 0;
        const bool newValue =
            !param.NewValue().empty() || (param.SubParams() && param.SubParams()->Changed);
        const std::int64_t valueStart =
            param.QuoteChar != 0 ? param.ValueOffset - 1 : std::int64_t{param.ValueOffset};
        // A value written anew also stands for an opening quote that never
        // closed: WriteValue keeps it only around the old value.
        const std::int64_t replacedStart =
            newValue && OpensUnclosedQuote(param) ? valueStart - 1 : valueStart;
        if (renamed) {
            CopyUpTo(param.Offset);
            Emit(NewName(param));
            if (!hasValue && !newValue) {
                // A new name alone: the name and one space stand for the
                // parameter and its trailing white space.
                Emit(' ');
                ResumeAt(End(param));
                return;
            }
            Emit('=');
        } else if (!hasValue) {
            if (!newValue) {
                CopyUpTo(End(param));
                return;
            }
            CopyUpTo(std::int64_t{param.Offset} + param.NameLength);
            Emit('=');
        } else {
            CopyUpTo(replacedStart);
        }
        if (!newValue) {
            // The old value follows as read; after a new name, with its
            // opening quote when that never closed.
            const bool reopens = renamed && OpensUnclosedQuote(param);
            ResumeAt(hasValue ? valueStart - (reopens ? 1 : 0) : End(param));
            return;
        }
        WriteValue(param);
        Emit(' ');
        ResumeAt(End(param));
    }

    // The value in its quote: the new value, or else the old one with the
    // changes inside it (SubParams).
    void WriteValue(const TParamData& param) {
        const char quote = param.GetQuote();
        if (quote != 0) Emit(quote);
        if (param.NewValue().empty() && param.SubParams() && param.ValueOffset > 0) {
            const bool keepsOpenQuote = quote == 0 && OpensUnclosedQuote(param);
            ResumeAt(keepsOpenQuote ? param.ValueOffset - 1 : std::int64_t{param.ValueOffset});
            WriteTag(*param.SubParams());
            CopyUpTo(std::int64_t{param.ValueOffset} + param.ValueLength);
        } else {
            Emit(param.NewValue());
        }
        if (quote != 0) Emit(quote);
    }

    // The value was read after a quote whose closing quote never came (it
    // then runs to the end of the text, unquoted).
    bool OpensUnclosedQuote(const TParamData& param) const {
        if (param.QuoteChar != 0 || param.ValueOffset < 2) return false;
        const std::size_t before = Clamped(param.ValueOffset - 1);
        return before < text_.size() && (text_[before] == '"' || text_[before] == '\'');
    }

    static bool Renamed(const TParamData& param) {
        return !param.NewName().empty() || param.NewNameID() != -1;
    }

    static std::int64_t End(const TParamData& param) {
        return std::int64_t{param.Offset} + param.Length;
    }

    static std::string_view NewName(const TParamData& param) {
        if (!param.NewName().empty()) return param.NewName();
        return ParseFactory().Identifiers().Name(param.NewNameID());
    }

    const std::string& text_;
    Out out_;
    std::size_t pos_ = 0;  // bytes of the text dealt with
};

void TFastHTMLParser::WriteHTMLStream(std::ostream& stream) const {
    auto out = [&stream](std::string_view bytes) {
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    THTMLWriter<decltype(out)>(text_, out).WriteDocument(*this);
}

int TFastHTMLParser::WriteHTMLFile(int fd) const {
    // Runs are gathered and written a buffer at a time; one as large as the
    // buffer goes out directly. After a failed write nothing more is written.
    constexpr std::size_t kBufferSize = 64 * 1024;
    std::string buffer;
    buffer.reserve(kBufferSize);
    int error = 0;
    auto write = [&](std::string_view bytes) {
        if (error == 0) error = WriteAllBytes(fd, bytes);
    };
    auto out = [&](std::string_view bytes) {
        if (buffer.size() + bytes.size() > kBufferSize) {
            write(buffer);
            buffer.clear();
        }
        if (bytes.size() >= kBufferSize) {
            write(bytes);
        } else {
            buffer.append(bytes);
        }
    };
    THTMLWriter<decltype(out)>(text_, out).WriteDocument(*this);
    write(buffer);
    return error;
}

std::string TFastHTMLParser::WriteHTMLString() const {
    std::string document;
    document.reserve(text_.size() + text_.size() / 8);
    auto out = [&document](std::string_view bytes) { document.append(bytes); };
    THTMLWriter<decltype(out)>(text_, out).WriteDocument(*this);
    return document;
}

}  // namespace quillon

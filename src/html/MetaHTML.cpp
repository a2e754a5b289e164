#include "html/MetaHTML.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// Each "?insertfile" renders one level deeper; a file that includes itself
// stops here instead of recursing without end.
constexpr int kMaxInsertDepth = 16;

// The open levels of the nesting stack.
enum TNesting : std::uint8_t { nsThen = 0, nsElse = 1, nsWhile = 2 };

// The command of a "<?name ...>" tag element without the "?"; empty for
// anything else.
std::string_view CommandOf(const THTMLElement& element) {
    if (element.Kind != ekTag) return {};
    std::string_view name = element.Tag.Name();
    if (name.empty() || name.front() != '?') return {};
    return name.substr(1);
}

bool OpensIf(std::string_view command) {
    return command == "ifquery" || command == "ifvar";
}

bool OpensWhile(std::string_view command) {
    return command == "whilequery" || command == "whilevar" || command == "whilenotquery" ||
           command == "whilenotvar";
}

// One run of Render over one document. Elements are addressed by position
// because "?endwhile" jumps back to its "?whilequery".
class TRenderer {
public:
    TRenderer(TMetaHTML& document, std::ostream& out, int depth)
        : document_(document), elements_(document.Elements()), out_(out), depth_(depth) {}

    void Run() {
        std::size_t position = 0;
        while (position < elements_.size()) position = Step(position);
        if (!nesting_.empty())
            throw EMetaException(nesting_.back() == nsWhile ? "Unterminated While"
                                                            : "Unterminated If");
    }

private:
    // Handles the element at position; returns the position of the next one.
    std::size_t Step(std::size_t position) {
        const THTMLElement& element = elements_[position];
        switch (element.Kind) {
            case ekClosingTag:
                out_ << "</" << element.Text << '>';
                return position + 1;
            case ekText:
                out_ << element.Text;
                return position + 1;
            case ekComment:
                return position + 1;
            case ekTag:
                break;
        }
        TTag tag = element.Tag;
        ReplaceVariables(tag);
        const std::string_view command = CommandOf(element);
        if (command.empty()) {
            out_ << tag.AsText();
            return position + 1;
        }
        return Execute(command, tag, position);
    }

    std::size_t Execute(std::string_view command, TTag& tag, std::size_t position) {
        if (command == "command") {
            Query(tag);
        } else if (command == "insertquery") {
            out_ << Query(tag);
        } else if (command == "insertvar") {
            const TAttr* name = tag.Find("name");
            if (!name) throw EMetaException("insertvar command must have a \"name\" parameter.");
            if (const TVariable* variable = document_.FindVariable(name->value.AsString()))
                out_ << variable->AsString();
        } else if (command == "insertfile") {
            const TAttr* fileName = tag.Find("filename");
            if (!fileName) throw EMetaException("InsertFile file name not found");
            InsertFile(fileName->value.AsString());
        } else if (command == "ifquery") {
            nesting_.push_back(nsThen);
            if (Query(tag) == "F") return Skip(position + 1);
        } else if (command == "else") {
            if (Top() != nsThen) throw EMetaException("Else without If");
            nesting_.back() = nsElse;
            return Skip(position + 1);
        } else if (command == "endif") {
            if (Top() != nsThen && Top() != nsElse)
                throw EMetaException("EndIf without If or Else");
            nesting_.pop_back();
        } else if (command == "whilequery") {
            nesting_.push_back(nsWhile);
            // Back from its "?endwhile", the loop makes another pass.
            if (loops_.empty() || loops_.back().Start != position) loops_.push_back({position, 0});
            TLoop& loop = loops_.back();
            ++loop.Passes;
            // Without a handler the answer could never become "F".
            if (!document_.OnQuery || loop.Passes > kMaxLoopPasses || Query(tag) == "F") {
                const std::size_t next = Skip(position + 1);
                loops_.pop_back();
                return next;
            }
        } else if (command == "endwhile") {
            if (Top() != nsWhile) throw EMetaException("EndWhile without While");
            nesting_.pop_back();
            return loops_.back().Start;
        }
        // "ifvar", "whilevar", "whilenotquery", "whilenotvar", "setfromquery"
        // and unknown commands do nothing here.
        return position + 1;
    }

    // Passes over the rest of the level on top of the nesting stack: up to and
    // including the "?endif" or "?endwhile" that closes it, or up to and
    // including the "?else" that ends a then-part. Levels opened on the way
    // stay on the stack while they are open, so that the end of the document
    // reports the innermost one.
    std::size_t Skip(std::size_t position) {
        const std::size_t level = nesting_.size();
        for (; position < elements_.size(); ++position) {
            const std::string_view command = CommandOf(elements_[position]);
            if (OpensIf(command)) {
                nesting_.push_back(nsThen);
            } else if (OpensWhile(command)) {
                nesting_.push_back(nsWhile);
            } else if (command == "endif") {
                if (Top() != nsThen && Top() != nsElse)
                    throw EMetaException("EndIf without Else or If");
                nesting_.pop_back();
                if (nesting_.size() < level) return position + 1;
            } else if (command == "endwhile") {
                if (Top() != nsWhile) throw EMetaException("EndWhile without While");
                nesting_.pop_back();
                if (nesting_.size() < level) return position + 1;
            } else if (command == "else") {
                if (Top() != nsThen) throw EMetaException("Else without If");
                nesting_.back() = nsElse;
                if (nesting_.size() == level) return position + 1;
            }
        }
        return position;
    }

    // The level on top of the nesting stack; -1 when none is open.
    int Top() const { return nesting_.empty() ? -1 : nesting_.back(); }

    std::string Query(TTag& tag) {
        std::string answer;
        if (document_.OnQuery) document_.OnQuery(document_, tag, answer);
        return answer;
    }

    void InsertFile(const std::string& fileName) {
        if (depth_ < kMaxInsertDepth) {
            try {
                TMetaHTML inserted;
                inserted.TemplateDir = document_.TemplateDir;
                inserted.OnQuery = document_.OnQuery;
                inserted.LoadFromFile(fileName);
                std::ostringstream text;
                TRenderer(inserted, text, depth_ + 1).Run();
                out_ << text.str();
                return;
            } catch (const std::exception&) {
                // Written in place of the file below.
            }
        }
        out_ << "Error opening file \"" << fileName << "\".";
    }

    // Every "%name%" of every attribute value becomes the variable's text,
    // "%%" becomes "%" and an unclosed "%" ends the value.
    void ReplaceVariables(TTag& tag) const {
        for (TAttr& attr : tag.Attrs()) {
            const std::string value = attr.value.AsString();
            if (value.find('%') == std::string::npos) continue;
            std::string result;
            std::size_t from = 0;
            for (;;) {
                const std::size_t open = value.find('%', from);
                if (open == std::string::npos) {
                    result.append(value, from);
                    break;
                }
                result.append(value, from, open - from);
                const std::size_t close = value.find('%', open + 1);
                if (close == std::string::npos) break;
                const std::string name = value.substr(open + 1, close - open - 1);
                if (name.empty()) {
                    result += '%';
                } else if (const TVariable* variable = document_.FindVariable(name)) {
                    result += variable->AsString();
                } else {
                    throw EMetaException("Unknown variable: " + name);
                }
                from = close + 1;
            }
            attr.value.SetAsString(std::move(result));
        }
    }

    TMetaHTML& document_;
    const std::vector<THTMLElement>& elements_;
    std::ostream& out_;
    const int depth_;
    std::vector<TNesting> nesting_;
    struct TLoop {
        std::size_t Start;  // position of the "?whilequery"
        int Passes;         // passes begun so far
    };
    std::vector<TLoop> loops_;  // the open loops, innermost last
};

}  // namespace

void THTMLDocument::LoadFromFile(const std::string& fileName) {
    std::error_code ignored;
    std::ifstream in(fileName, std::ios::binary);
    if (!in || std::filesystem::is_directory(fileName, ignored))
        throw EMetaException("File not found: " + fileName);
    LoadFromStream(in);
}

void THTMLDocument::LoadFromResource(const std::string& name) {
    QFile file(QStringLiteral(":/templates/") + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly)) throw EMetaException("Resource not found: " + name);
    const QByteArray bytes = file.readAll();
    LoadFromString(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void THTMLDocument::LoadFromStream(std::istream& stream) {
    LoadFromString(StreamToString(stream, -1));
}

void THTMLDocument::LoadFromString(std::string_view text) {
    const std::string source = ReplaceString(text, "###TEMPLATEDIR###", TemplateDir);
    std::vector<THTMLElement> elements;

    TParseHTML reader;
    reader.SpecialTagChar = '?';
    reader.FreeTags = false;
    reader.OnTagDone = [&elements](TParseHTML&, TTag& tag) {
        elements.push_back({ekTag, tag, {}});
    };
    reader.OnCloseTagRead = [&elements](TParseHTML&, const std::string& name) {
        elements.push_back({ekClosingTag, {}, name});
    };
    reader.OnTextDone = [&elements](TParseHTML&, const std::string& text) {
        elements.push_back({ekText, {}, text});
    };
    reader.OnCommentDone = [&elements](TParseHTML&, const std::string& text) {
        elements.push_back({ekComment, {}, text});
    };
    reader.ReadString(source);

    elements_ = std::move(elements);
}

const TVariable* TMetaHTML::FindVariable(std::string_view name) const {
    const TAttr* attr = variables_.Find(name);
    return attr ? &attr->value : nullptr;
}

TVariable& TMetaHTML::Variable(std::string_view name) {
    if (TAttr* attr = variables_.Find(name)) return attr->value;
    TVariable& added = variables_.Add(LowerCase(name), {}, 0, true).value;
    added.Clear();
    return added;
}

void TMetaHTML::Render(std::ostream& stream) {
    TRenderer(*this, stream, 0).Run();
}

}  // namespace quillon

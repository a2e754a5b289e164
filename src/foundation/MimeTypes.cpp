#include "foundation/MimeTypes.h"

#include <QMimeDatabase>
#include <fstream>
#include <sstream>

namespace quillon {
namespace {

std::string LowerCaseExtension(std::string_view ext) {
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    std::string result(ext);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string ReadFile(const char* fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const TMimeTable& SystemTable() {
    static const TMimeTable table(ReadFile("/etc/mime.types"));
    return table;
}

}  // namespace

TMimeTable::TMimeTable(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = line.substr(0, line.find('#'));

        std::string type;
        std::size_t pos = 0;
        while (pos < line.size()) {
            while (pos < line.size() && IsBlank(line[pos])) ++pos;
            const std::size_t start = pos;
            while (pos < line.size() && !IsBlank(line[pos])) ++pos;
            if (pos == start) break;
            const std::string_view word = line.substr(start, pos - start);
            if (type.empty())
                type = word;
            else
                types_.try_emplace(LowerCaseExtension(word), type);
        }
    }
}

std::string TMimeTable::TypeOf(std::string_view ext) const {
    const auto found = types_.find(LowerCaseExtension(ext));
    return found == types_.end() ? std::string() : found->second;
}

std::string MimeTypeOfExtension(std::string_view ext) {
    const std::string key = LowerCaseExtension(ext);
    // An "extension" taken from an address may run into its path.
    if (key.empty() || key.find('/') != std::string::npos) return {};
    std::string type = SystemTable().TypeOf(key);
    if (!type.empty()) return type;
    // QMimeDatabase may be used from any thread.
    const QList<QMimeType> matches =
        QMimeDatabase().mimeTypesForFileName(QString::fromLatin1("x." + key));
    return matches.isEmpty() ? std::string() : matches.front().name().toStdString();
}

}  // namespace quillon

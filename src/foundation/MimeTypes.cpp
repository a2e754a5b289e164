#include "foundation/MimeTypes.h"

#include <QMimeDatabase>
#include <algorithm>
#include <filesystem>

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/MimeGlobs.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

std::string ExtensionKey(std::string_view ext) {
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    return LowerCase(ext);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

TTypeRegistrations SharedMimeInfoRegistrations() {
    TTypeRegistrations result;
    // QMimeDatabase may be used from any thread.
    const QList<QMimeType> types = QMimeDatabase().allMimeTypes();
    for (const QMimeType& type : types) {
        TTypeRegistration registration{type.name().toStdString(), {}};
        for (const QString& suffix : type.suffixes()) {
            // "tar.gz" and the like never match: an extension is what follows
            // the last ".".
            if (!suffix.contains(QLatin1Char('.')))
                registration.Extensions.push_back(suffix.toStdString());
        }
        if (!registration.Extensions.empty()) result.push_back(std::move(registration));
    }
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return a.MimeType < b.MimeType; });
    return result;
}

const TMimeTable& SystemTable() {
    static const TMimeTable table = [] {
        try {
            return TMimeTable(ReadWholeFile("/etc/mime.types"));
        } catch (const EOSError&) {
            return TMimeTable({});
        }
    }();
    return table;
}

// Far more than the extensions of a real site; a few hundred kilobytes at most.
constexpr std::size_t kRememberedExtensions = 4096;

// The content type of an extension key, from the system's table, else from
// the shared-mime-info database by globbing a file name.
std::string SystemTypeOfKey(const std::string& key) {
    std::string type = SystemTable().TypeOf(key);
    if (!type.empty()) return type;
    const std::string name = "x." + key;
    if (!SharedMimeGlobNames().MayMatch(name)) return {};
    // QMimeDatabase may be used from any thread.
    const QList<QMimeType> matches =
        QMimeDatabase().mimeTypesForFileName(QString::fromLatin1(name));
    return matches.isEmpty() ? std::string() : matches.front().name().toStdString();
}

}  // namespace

TTypeRegistrations ParseMimeTypes(std::string_view text) {
    TTypeRegistrations result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = line.substr(0, line.find('#'));

        TTypeRegistration registration;
        std::size_t pos = 0;
        for (;;) {
            while (pos < line.size() && IsBlank(line[pos])) ++pos;
            const std::size_t start = pos;
            while (pos < line.size() && !IsBlank(line[pos])) ++pos;
            if (pos == start) break;
            const std::string_view word = line.substr(start, pos - start);
            if (registration.MimeType.empty())
                registration.MimeType = word;
            else
                registration.Extensions.emplace_back(word);
        }
        if (!registration.Extensions.empty()) result.push_back(std::move(registration));
    }
    return result;
}

TTypeRegistrations SystemTypeRegistrations(const std::string& mimeTypesFile) {
    std::error_code ignored;
    if (!std::filesystem::exists(mimeTypesFile, ignored)) return SharedMimeInfoRegistrations();
    return ParseMimeTypes(ReadWholeFile(mimeTypesFile));
}

TMimeTable::TMimeTable(std::string_view text) {
    for (const TTypeRegistration& registration : ParseMimeTypes(text))
        for (const std::string& ext : registration.Extensions)
            types_.try_emplace(ExtensionKey(ext), registration.MimeType);
}

std::string TMimeTable::TypeOf(std::string_view ext) const {
    const auto found = types_.find(ExtensionKey(ext));
    return found == types_.end() ? std::string() : found->second;
}

TExtensionTypeCache::TExtensionTypeCache(TLookup lookup, std::size_t capacity)
    : lookup_(std::move(lookup)), capacity_(capacity) {}

std::string TExtensionTypeCache::TypeOf(const std::string& key) {
    {
        std::lock_guard guard(lock_);
        if (const auto found = types_.find(key); found != types_.end()) return found->second;
    }
    // Looked up without the lock: two threads asking for a new key at once
    // both look it up and get the same answer.
    std::string type = lookup_(key);
    std::lock_guard guard(lock_);
    if (types_.size() < capacity_) types_.try_emplace(key, type);
    return type;
}

std::string MimeTypeOfExtension(std::string_view ext) {
    const std::string key = ExtensionKey(ext);
    // An "extension" taken from an address may run into its path.
    if (key.empty() || key.find('/') != std::string::npos) return {};
    static TExtensionTypeCache cache(SystemTypeOfKey, kRememberedExtensions);
    return cache.TypeOf(key);
}

}  // namespace quillon

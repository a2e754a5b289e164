#pragma once

// Content types of file extensions from the system's MIME database.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

// One registration of the system: a content type and its extensions, the
// preferred one first.
struct TTypeRegistration {
    std::string MimeType;
    std::vector<std::string> Extensions;
};
using TTypeRegistrations = std::vector<TTypeRegistration>;

// Supplies the registrations a table is filled from; may raise.
using TRegistrationSource = std::function<TTypeRegistrations()>;

// The registrations of a text in the form of "/etc/mime.types": per line a
// content type followed by its extensions, separated by blanks; "#" starts a
// comment. Lines without an extension are left out.
TTypeRegistrations ParseMimeTypes(std::string_view text);

// The system's registrations: mimeTypesFile when it exists, otherwise every
// type of the shared-mime-info database with its plain suffixes (sorted by
// type). Raises EOSError when the file exists but cannot be read.
TTypeRegistrations SystemTypeRegistrations(const std::string& mimeTypesFile = "/etc/mime.types");

// A table in the form of "/etc/mime.types": one content type per line
// followed by its extensions, separated by blanks; "#" starts a comment. When
// an extension is listed twice, the first line wins.
class TMimeTable {
public:
    explicit TMimeTable(std::string_view text);

    // The content type of ext (with or without its leading "."), ignoring
    // case; empty when the table does not list it.
    std::string TypeOf(std::string_view ext) const;

private:
    std::unordered_map<std::string, std::string> types_;  // lower-case extension -> type
};

// Answers of a look-up of the content type of an extension key (lower case,
// without its dot), remembered per key; unknown keys are remembered as empty
// answers too. Extensions come from addresses, so their number is a page's
// choice: past capacity keys, an answer is looked up each time. Safe to call
// from any thread; lookup must be too.
class TExtensionTypeCache {
public:
    using TLookup = std::function<std::string(const std::string& key)>;

    explicit TExtensionTypeCache(TLookup lookup, std::size_t capacity);

    std::string TypeOf(const std::string& key);

private:
    const TLookup lookup_;
    const std::size_t capacity_;
    std::mutex lock_;
    std::unordered_map<std::string, std::string> types_;
};

// The content type of ext (with or without its leading "."), ignoring case:
// from "/etc/mime.types" (read once, on first use), else from the
// shared-mime-info database; empty when neither knows it. Answers are
// remembered per extension. Safe to call from any thread.
std::string MimeTypeOfExtension(std::string_view ext);

}  // namespace quillon

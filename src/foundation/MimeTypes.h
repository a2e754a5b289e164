#pragma once

// Content types of file extensions from the system's MIME database.

#include <functional>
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

// The content type of ext (with or without its leading "."), ignoring case:
// from "/etc/mime.types" (read once, on first use), else from the
// shared-mime-info database; empty when neither knows it. Safe to call from
// any thread.
std::string MimeTypeOfExtension(std::string_view ext);

}  // namespace quillon

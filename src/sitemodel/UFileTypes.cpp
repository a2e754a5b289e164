/*
 * Builds two lookup tables between file extensions and content types from built-in pairs and then
 * the system's registrations. Each Add appends a normalized pair to items_. It also records, per
 * extension and per type, the index of the newest pair. A later pair therefore replaces an earlier
 * one in both lookups, while items_ keeps every pair. The process-wide tables are function-local
 * statics built through CreateSystemTable, which gives an empty table when construction throws.
 */
#include "sitemodel/UFileTypes.h"

#include <QMimeDatabase>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "foundation/FileUtils.h"
#include "foundation/Logging.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

std::string ExtensionKey(std::string_view extension) {
    // Only one leading dot is removed, so ".HTML" gives "html" and "..x" gives ".x".
    if (extension.starts_with('.')) extension.remove_prefix(1);
    return LowerCase(extension);
}

// The table built from the system, or an empty one when that fails.
template <class Table>
Table CreateSystemTable() {
    try {
        // Exceptions from the TFileTypes constructor arrive here; TMimeTypes catches its own
        // source failures and so does not reach the fallback that way.
        return Table([] { return SystemTypeRegistrations(); });
    } catch (const std::exception&) {
        TLog::EventLog().Write("Failed to create UFileTypes");
        return Table();
    }
}

}  // namespace

TFileTypes::TFileTypes(const TRegistrationSource& registrations) {
    AddBuiltIns();
    for (const TTypeRegistration& registration : registrations()) {
        const auto& extensions = registration.Extensions;
        // Going backwards adds the front extension last, so it wins in lastOfType_. For example, a
        // registration listing "jpg" then "jpeg" adds "jpeg" first and then "jpg", and
        // ExtensionOfType answers "jpg".
        for (auto it = extensions.rbegin(); it != extensions.rend(); ++it)
            Add(*it, registration.MimeType);
    }
}

void TFileTypes::Add(std::string_view extension, std::string_view mimeType) {
    // Taken before push_back, so it is the position of the new pair.
    const std::size_t index = items_.size();
    items_.push_back({ExtensionKey(extension), LowerCase(mimeType)});
    // Keys come from the stored, normalized pair. insert_or_assign overwrites the index of any
    // earlier pair with the same key.
    lastOfExtension_.insert_or_assign(items_.back().Extension, index);
    lastOfType_.insert_or_assign(items_.back().MimeType, index);
}

std::string TFileTypes::TypeOfExtension(std::string_view extension) const {
    const auto found = lastOfExtension_.find(ExtensionKey(extension));
    return found == lastOfExtension_.end() ? std::string() : items_[found->second].MimeType;
}

std::string TFileTypes::ExtensionOfType(std::string_view mimeType) const {
    const auto found = lastOfType_.find(LowerCase(mimeType));
    return found == lastOfType_.end() ? std::string() : items_[found->second].Extension;
}

void TFileTypes::AddBuiltIns() {
    Add("html", "text/html");
    Add("htm", "text/html");
    Add("jpeg", "image/jpeg");
    Add("jpg", "image/jpeg");
    Add("gif", "image/gif");
}

TMimeTypes::TMimeTypes(const TRegistrationSource& registrations) {
    AddBuiltIns();
    try {
        for (const TTypeRegistration& registration : registrations()) {
            // Registrations without extensions are skipped; only the front extension of each is
            // used.
            if (!registration.Extensions.empty())
                Add(registration.Extensions.front(), registration.MimeType);
        }
    } catch (const std::exception&) {
        TLog::EventLog().Write("Failed to get MimeTypes from registry");
    }
}

const TFileTypes& FileTypes() {
    // Function-local static initialization runs once, and the language makes concurrent first
    // calls wait for it.
    static const TFileTypes table = CreateSystemTable<TFileTypes>();
    return table;
}

const TMimeTypes& MimeTypes() {
    static const TMimeTypes table = CreateSystemTable<TMimeTypes>();
    return table;
}

}  // namespace quillon

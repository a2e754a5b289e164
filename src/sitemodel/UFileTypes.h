#pragma once

// The two tables between file extensions and content types: the extension
// table (what type an extension stands for) and the type table (what extension
// a file of a type should have). Both start with a few built-in pairs and then
// take the system's registrations, so that a later pair overrides an earlier
// one.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/MimeTypes.h"

namespace quillon {

// One pair of a table; both texts are lower case, the extension has no dot.
struct TFileType {
    std::string Extension;
    std::string MimeType;
};

// An ordered list of pairs with lookups that search from the last pair to the
// first, so that the later of two pairs with the same key wins. Lookups use an
// index of the last pair of every key and cost one hash lookup.
//
// A table is not locked: fill it first, then any number of threads may look
// up at once.
class TFileTypes {
public:
    // An empty table: every lookup gives an empty text.
    TFileTypes() = default;
    // The built-in pairs, then (extension, type) for every extension of every
    // registration. Within a registration the preferred extension is added
    // last, so ExtensionOfType answers with it. Failures of the source
    // propagate.
    explicit TFileTypes(const TRegistrationSource& registrations);

    // Appends the pair; a leading "." of the extension is dropped and both
    // texts are lower-cased.
    void Add(std::string_view extension, std::string_view mimeType);

    // The type of the last pair with the extension (a leading "." dropped,
    // case ignored); empty when there is none.
    std::string TypeOfExtension(std::string_view extension) const;
    // The extension (without dot) of the last pair with the type (case
    // ignored); empty when there is none.
    std::string ExtensionOfType(std::string_view mimeType) const;

    const std::vector<TFileType>& Items() const { return items_; }

protected:
    // "html", "htm" -> "text/html"; "jpeg", "jpg" -> "image/jpeg"; "gif" -> "image/gif".
    void AddBuiltIns();

private:
    std::vector<TFileType> items_;
    std::unordered_map<std::string, std::size_t> lastOfExtension_;  // key -> index in items_
    std::unordered_map<std::string, std::size_t> lastOfType_;
};

// The type table: the same list, filled with one pair per registration, the
// registration's preferred extension and its type.
class TMimeTypes : public TFileTypes {
public:
    TMimeTypes() = default;
    // The built-in pairs, then the registrations. A failing source writes
    // "Failed to get MimeTypes from registry" to the event log; the pairs
    // added before stay.
    explicit TMimeTypes(const TRegistrationSource& registrations);
};

// The process-wide tables, filled from SystemTypeRegistrations on first use
// (safe from any thread). When a table cannot be created, "Failed to create
// UFileTypes" goes to the event log and the table stays empty.
const TFileTypes& FileTypes();
const TMimeTypes& MimeTypes();

}  // namespace quillon

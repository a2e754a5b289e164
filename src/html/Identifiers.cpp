/*
 * Implements the shared name table and the cache's miss path. A look-up takes the lock shared; a
 * registration checks under the shared lock first and only then takes it alone. Fill registers a
 * name and stores its bytes in the cache entry.
 */
#include "html/Identifiers.h"

#include <algorithm>
#include <mutex>

namespace quillon {
namespace {

// The table starts with room for this many names, as most pages use fewer.
constexpr std::size_t kInitialSize = 200;

}  // namespace

TIdentifiers::TIdentifiers() : numbers_(kInitialSize) {}

std::int32_t TIdentifiers::Find(std::string_view name) const {
    std::shared_lock lock(lock_);
    const auto found = numbers_.Find(name);
    return found ? *found : -1;
}

std::int32_t TIdentifiers::Register(std::string_view name) {
    {
        std::shared_lock lock(lock_);
        if (const auto found = numbers_.Find(name)) return *found;
    }
    std::unique_lock lock(lock_);
    if (const auto found = numbers_.Find(name)) return *found;  // registered meanwhile
    const auto id = static_cast<std::int32_t>(names_.size());
    names_.emplace_back(name);
    numbers_.Insert(name, id);
    return id;
}

std::int32_t TIdentifiers::Count() const {
    std::shared_lock lock(lock_);
    return static_cast<std::int32_t>(names_.size());
}

const std::string& TIdentifiers::Name(std::int32_t id) const {
    // Static, so the empty reference returned for an id out of range outlives the call.
    static const std::string kNone;
    std::shared_lock lock(lock_);
    if (id < 0 || static_cast<std::size_t>(id) >= names_.size()) return kNone;
    return names_[static_cast<std::size_t>(id)];
}

std::int32_t TIdentifierCache::Fill(Entry& entry, std::string_view name) {
    entry.id = identifiers_.Register(name);
    entry.length = static_cast<std::uint8_t>(name.size());
    // Word reads only the name's own bytes here, since readable equals its length, and it zeroes
    // what lies past them. For "href", word 0 holds four bytes and words 1 and 2 are zero.
    for (std::size_t i = 0; i < kWords; ++i)
        entry.words[i] = i * 8 < name.size() ? Word(name, i, name.size()) : 0;
    return entry.id;
}

TParseFactory& ParseFactory() {
    static TParseFactory factory;
    return factory;
}

}  // namespace quillon

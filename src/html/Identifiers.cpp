#include "html/Identifiers.h"

#include <mutex>

namespace quillon {
namespace {

// The table starts with room for this many names, as most pages use fewer.
constexpr std::size_t kInitialSize = 200;

unsigned char LowerByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && LowerByte(a[i]) != LowerByte(b[i])) return false;
    }
    return true;
}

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
    static const std::string kNone;
    std::shared_lock lock(lock_);
    if (id < 0 || static_cast<std::size_t>(id) >= names_.size()) return kNone;
    return names_[static_cast<std::size_t>(id)];
}

std::int32_t TIdentifierCache::Register(std::string_view name) {
    // Length and the case-folded first and last bytes spread names well enough
    // for the few dozen distinct names of a page.
    std::size_t slot = name.size();
    if (!name.empty()) slot = slot * 31 + LowerByte(name.front()) * 7 + LowerByte(name.back());
    Entry& entry = entries_[slot & (kSize - 1)];
    if (entry.name && EqualIgnoringCase(*entry.name, name)) return entry.id;
    entry.id = identifiers_.Register(name);
    entry.name = &identifiers_.Name(entry.id);
    return entry.id;
}

TParseFactory& ParseFactory() {
    static TParseFactory factory;
    return factory;
}

}  // namespace quillon

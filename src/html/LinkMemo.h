#pragma once

// What a link parser worked out for the addresses of one reading. A page names
// the same address many times (an index links every anchor of a few pages:
// "x.html#a", "x.html#b" ...); each address is resolved once per reading and,
// in a rewrite walk, asked about and made relative once per walk.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillon {

// One address as written in the page, without its fragment.
struct TLinkAnswer {
    bool Resolved = false;
    std::string Absolute;  // resolved against the memo's base

    // The rewrite walk these are the answer of (0: none).
    unsigned AnsweredIn = 0;
    bool IsLocal = false;
    std::string LocalName;  // OnLocalName's answer
    // When local: the path from the page to LocalName, and whether a fragment
    // may simply follow it (RelativePath turns one that points into the page
    // itself into the bare fragment).
    std::string Relative;
    bool FragmentFollows = false;
    // The uses in walk AnsweredIn whose written bytes depend on the answer.
    int DependentUses = 0;
};

class TLinkMemo {
public:
    // The entry of address as resolved against base, a new empty one when
    // there is none. A base other than the last one asked with forgets every
    // entry. The entry lives until the next Clear or change of base.
    TLinkAnswer& Find(std::string_view address, const std::string& base);
    void Clear();
    // Counts the times entries were dropped.
    unsigned Forgettings() const { return forgettings_; }
    // Calls visit(entry) for every entry.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const auto& [address, answer] : answers_) visit(answer);
    }

private:
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    void Forget();

    std::string base_;
    unsigned forgettings_ = 0;
    std::unordered_map<std::string, TLinkAnswer, THash, std::equal_to<>> answers_;
};

}  // namespace quillon

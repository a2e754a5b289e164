/*
 * Find drops all answers when the base changes, then returns the stored entry for the address or
 * inserts an empty one. Forget counts a drop only when there were answers.
 */
#include "html/LinkMemo.h"

namespace quillon {

TLinkAnswer& TLinkMemo::Find(std::string_view address, const std::string& base) {
    if (base != base_) {
        Forget();
        base_ = base;
    }
    const auto found = answers_.find(address);
    if (found != answers_.end()) return found->second;
    return answers_.try_emplace(std::string(address)).first->second;
}

void TLinkMemo::Clear() {
    Forget();
    base_.clear();
}

void TLinkMemo::Forget() {
    if (answers_.empty()) return;
    ++forgettings_;
    answers_.clear();
}

}  // namespace quillon

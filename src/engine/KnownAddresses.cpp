#include "engine/KnownAddresses.h"

namespace quillon {

const std::string& TKnownAddresses::Key(std::string_view address, std::string_view postData) {
    key_.assign(std::to_string(address.size()));
    key_ += ':';
    key_ += address;
    key_ += postData;
    return key_;
}

void TKnownAddresses::ForgetIfStale(int listCount, bool ignoreQuery) {
    if (listCount < listCount_ || ignoreQuery != ignoreQuery_) Clear();
    listCount_ = listCount;
    ignoreQuery_ = ignoreQuery;
}

const TKnownAddress* TKnownAddresses::Find(std::string_view address, std::string_view postData,
                                           int listCount, bool ignoreQuery) {
    ForgetIfStale(listCount, ignoreQuery);
    const auto found = known_.find(Key(address, postData));
    return found == known_.end() ? nullptr : &found->second;
}

void TKnownAddresses::Remember(std::string_view address, std::string_view postData,
                               TKnownAddress known, int listCount, bool ignoreQuery) {
    ForgetIfStale(listCount, ignoreQuery);
    if (known_.size() >= kMaxKnownAddresses) known_.clear();
    known_.insert_or_assign(Key(address, postData), std::move(known));
}

void TKnownAddresses::Clear() {
    known_.clear();
    listCount_ = 0;
}

}  // namespace quillon

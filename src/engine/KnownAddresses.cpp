/*
 * Caches, for one job, the file-list entry each (address, post data) pair was admitted under and
 * the final name made for each entry. Neither map drops single items. The address map empties when
 * the file list shrank, when the query setting changed or when it is full. The name map empties
 * when the site folder changes, when it is full, or on Clear.
 */
#include "engine/KnownAddresses.h"

#include "sitemodel/FileData.h"

namespace quillon {

// Example: address "a:b" with post data "x" gives "3:a:bx", and ("ab","c") gives "2:abc" while
// ("a","bc") gives "1:abc". The returned reference is overwritten by the next call.
const std::string& TKnownAddresses::Key(std::string_view address, std::string_view postData) {
    key_.assign(std::to_string(address.size()));
    key_ += ':';
    key_ += address;
    key_ += postData;
    return key_;
}

// A list that grew or kept its size keeps everything remembered; only a smaller count or a changed
// query setting clears.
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

const std::string& TKnownAddresses::FinalName(int index, const PFileData& entry,
                                              std::string_view siteFolder,
                                              const std::function<std::string()>& finalName) {
    if (siteFolder != finalNamesFolder_ || finalNames_.size() >= kMaxKnownAddresses) {
        finalNames_.clear();
        finalNamesFolder_ = siteFolder;
    }
    std::string localName = entry.GetLocalName();
    std::string fileType = entry.GetFileType();
    const std::uint8_t flags = entry.GetFlags();
    const auto [found, added] = finalNames_.try_emplace(index);
    TFinalName& known = found->second;
    // A cached name is remade by finalName as soon as the entry's local name, file type or flags
    // differ from those it was made from.
    if (added || known.Flags != flags || known.LocalName != localName ||
        known.FileType != fileType) {
        known = {std::move(localName), std::move(fileType), flags, finalName()};
    }
    return known.Name;
}

void TKnownAddresses::Clear() {
    known_.clear();
    listCount_ = 0;
    finalNames_.clear();
}

}  // namespace quillon

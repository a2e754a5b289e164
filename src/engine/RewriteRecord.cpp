#include "engine/RewriteRecord.h"

#include <functional>

#include "engine/PageProcess.h"
#include "sitemodel/FileLists.h"

namespace quillon {

std::string LinkAnswerKey(const std::string& address, const std::string& postData) {
    std::string key = address;
    key += '\0';
    key += postData;
    return key;
}

int TRewriteRecord::KeyOf(const std::string& address, const std::string& postData,
                          const std::string& proposedName) {
    const auto [found, added] =
        keyIndex_.try_emplace(LinkAnswerKey(address, postData), static_cast<int>(keys_.size()));
    if (added) keys_.push_back({address, postData, proposedName});
    return found->second;
}

int TRewriteRecord::AnswerOf(const std::string& localName) {
    const auto [found, added] =
        answerIndex_.try_emplace(localName, static_cast<int>(answers_.size()));
    if (added) answers_.push_back(localName);
    return found->second;
}

void TRewriteRecord::AddPage(int index, std::string root, std::string name,
                             std::vector<std::pair<int, int>> answered) {
    pages_[index] = {std::move(root), std::move(name), std::move(answered)};
}

int TRewriteRecord::FinalAnswer(const TSite& site, TFileList& files, int key,
                                std::vector<int>& finalAnswers) const {
    int& answer = finalAnswers[static_cast<std::size_t>(key)];
    if (answer >= 0) return answer;
    const TKey& link = keys_[static_cast<std::size_t>(key)];
    std::string localName;  // stays empty when the link is not held
    LinkLookup(
        site, files, link.Address, link.PostData, [&link] { return link.ProposedName; }, localName);
    const auto found = answerIndex_.find(localName);
    // An answer no page was written with is a change for every page that asks.
    answer = found == answerIndex_.end() ? static_cast<int>(answers_.size()) : found->second;
    return answer;
}

std::unordered_set<int> TRewriteRecord::StillValid(const TSite& site, TFileList& files,
                                                   const std::string& root) const {
    std::vector<int> finalAnswers(keys_.size(), -1);
    std::unordered_set<int> valid = kept_;
    for (const auto& [index, page] : pages_) {
        if (page.Root != root || index >= files.Count()) continue;
        if (FinalLocalName(site, *files.Get(index)) != page.Name) continue;
        bool same = true;
        for (const auto& [key, answer] : page.Answered) {
            if (FinalAnswer(site, files, key, finalAnswers) != answer) {
                same = false;
                break;
            }
        }
        if (same) valid.insert(index);
    }
    return valid;
}

std::vector<std::size_t> LookupPrints(TFileList& files) {
    std::vector<std::size_t> prints;
    prints.reserve(static_cast<std::size_t>(files.Count()));
    const std::hash<std::string> hashText;
    for (int i = 0; i < files.Count(); ++i) {
        const TFileDataHandle entry = files.Get(i);
        std::size_t print = 0;
        const auto mix = [&print](std::size_t value) {
            print ^= value + 0x9e3779b97f4a7c15ULL + (print << 6) + (print >> 2);
        };
        mix(hashText(entry->GetURL()));
        mix(hashText(entry->GetPostData()));
        mix(hashText(entry->GetLocalName()));
        mix(hashText(entry->GetFileType()));
        mix(entry->GetFlags());
        mix(ResolveRedirectIndex(files, i) == i);
        mix(static_cast<std::size_t>(entry->GetRedirectsTo()));
        mix(static_cast<std::size_t>(entry->GetRedirectsTo2()));
        prints.push_back(print);
    }
    return prints;
}

}  // namespace quillon

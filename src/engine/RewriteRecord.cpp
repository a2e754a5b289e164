#include "engine/RewriteRecord.h"

#include <functional>
#include <utility>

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
                             std::vector<std::pair<int, int>> answered,
                             const std::vector<std::string>& absoluteAlike) {
    TPage& page = pages_[index];
    page = {std::move(root), std::move(name), std::move(answered), {}};
    for (const std::string& address : absoluteAlike) {
        if (const auto found = keyIndex_.find(LinkAnswerKey(address, {})); found != keyIndex_.end())
            page.AbsoluteAlike.insert(found->second);
    }
}

TRewriteCheck::TRewriteCheck(const TRewriteRecord& record, const TSite& site, TFileList& files,
                             std::string root)
    : record_(record),
      site_(site),
      files_(files),
      root_(std::move(root)),
      finalAnswers_(record.keys_.size(), -1),
      valid_(record.kept_) {
    for (const auto& [index, page] : record_.pages_) {
        if (Comparable(index) == nullptr) continue;
        bool same = true;
        for (const auto& [key, answer] : page.Answered) {
            const int final = FinalAnswer(key);
            if (final != answer &&
                !(final == TRewriteRecord::kAbsolute && page.AbsoluteAlike.contains(key))) {
                same = false;
                break;
            }
        }
        if (same) valid_.insert(index);
    }
}

const TRewriteRecord::TPage* TRewriteCheck::Comparable(int index) const {
    const auto found = record_.pages_.find(index);
    if (found == record_.pages_.end()) return nullptr;
    const TRewriteRecord::TPage& page = found->second;
    if (page.Root != root_ || index >= files_.Count()) return nullptr;
    if (FinalLocalName(site_, *files_.Get(index)) != page.Name) return nullptr;
    return &page;
}

std::optional<TLinkAnswers> TRewriteCheck::FinalAnswers(int index) {
    const TRewriteRecord::TPage* page = Comparable(index);
    if (page == nullptr) return std::nullopt;
    TLinkAnswers answers;
    answers.reserve(page->Answered.size());
    for (const auto& [key, answer] : page->Answered) {
        const TRewriteRecord::TKey& link = record_.keys_[static_cast<std::size_t>(key)];
        answers.emplace(LinkAnswerKey(link.Address, link.PostData), AnswerText(FinalAnswer(key)));
    }
    return answers;
}

int TRewriteCheck::FinalAnswer(int key) {
    int& answer = finalAnswers_[static_cast<std::size_t>(key)];
    if (answer >= 0) return answer;
    const TRewriteRecord::TKey& link = record_.keys_[static_cast<std::size_t>(key)];
    std::string localName;  // stays empty when the link is not held
    LinkLookup(
        site_, files_, link.Address, link.PostData, [&link] { return link.ProposedName; },
        localName);
    if (const auto found = record_.answerIndex_.find(localName);
        found != record_.answerIndex_.end()) {
        answer = found->second;
        return answer;
    }
    // An answer no page was written with is a change for every page that asks.
    const auto [found, added] = newAnswerIndex_.try_emplace(
        localName, static_cast<int>(record_.answers_.size() + newAnswers_.size()));
    if (added) newAnswers_.push_back(localName);
    answer = found->second;
    return answer;
}

const std::string& TRewriteCheck::AnswerText(int answer) const {
    const auto number = static_cast<std::size_t>(answer);
    if (number < record_.answers_.size()) return record_.answers_[number];
    return newAnswers_[number - record_.answers_.size()];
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

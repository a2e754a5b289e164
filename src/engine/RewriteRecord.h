#pragma once

// TRewriteRecord: what the pages rewritten during a download assumed about
// their links. A page is rewritten as soon as its links are admitted, when
// many of its link targets are still to come; each target is then written
// under the name it is planned to get. Once the download is over the parse
// pass asks which of those pages still hold what a rewrite would write now
// (every link answered as the final file list answers it, the same site root,
// the same name of the page itself); only the others are rewritten again, and
// those written for the same root and name know every link they hold, so they
// can be rewritten from the answers alone (TRewriteCheck).
//
// Filled in the main thread while the job downloads; read by the parse pass
// once the job has handed the site over and changes nothing any more.

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quillon {

class TFileList;
class TSite;

// The local name each link of a page is written for (empty: written absolute),
// by LinkAnswerKey.
using TLinkAnswers = std::unordered_map<std::string, std::string>;

class TRewriteRecord {
public:
    // The number standing for a link (address and post data) and for an answer
    // (the local name a link was written for; empty: written absolute).
    // proposedName is the local name the address would get, which the final
    // look-up may need.
    int KeyOf(const std::string& address, const std::string& postData,
              const std::string& proposedName);
    int AnswerOf(const std::string& localName);

    // Page index was written as name with the links answered as (key, answer)
    // pairs, its addresses mapped below root; the links of absoluteAlike
    // (addresses without post data) were written as an absolute answer
    // would write them.
    void AddPage(int index, std::string root, std::string name,
                 std::vector<std::pair<int, int>> answered,
                 const std::vector<std::string>& absoluteAlike);
    // Page index, kept from an earlier run, holds what a rewrite would write
    // now: none of the entries its links are looked up in has changed.
    void KeepPage(int index) { kept_.insert(index); }

private:
    struct TKey {
        std::string Address, PostData, ProposedName;
    };
    struct TPage {
        std::string Root, Name;
        std::vector<std::pair<int, int>> Answered;
        std::unordered_set<int> AbsoluteAlike;  // keys
    };
    static constexpr int kAbsolute = 0;  // the answer of a link written absolute

    friend class TRewriteCheck;

    std::vector<TKey> keys_;
    std::unordered_map<std::string, int> keyIndex_;  // by LinkAnswerKey
    std::vector<std::string> answers_{std::string()};
    std::unordered_map<std::string, int> answerIndex_{{std::string(), 0}};
    std::unordered_map<int, TPage> pages_;
    std::unordered_set<int> kept_;
};

// The parse pass's reading of a record against the final file list: which
// pages still hold what a rewrite would write now, and what a rewrite of one
// of the others would answer for its links. Each link is looked up in the list
// once (LinkLookup, as the parse pass does). The record and the list must not
// change while the check is in use.
class TRewriteCheck {
public:
    // root: the parse pass's site root.
    TRewriteCheck(const TRewriteRecord& record, const TSite& site, TFileList& files,
                  std::string root);

    // Page index holds what a rewrite would write now: kept from an earlier
    // run, or written for this root under its final name with every link
    // answered as the list answered it when the check was made, or written
    // as that answer would write it.
    bool StillValid(int index) const { return valid_.contains(index); }
    // The answers a rewrite of page index gives now, for every link it was
    // written with; none when the record lacks the page or it was written for
    // another root or under another name, as then it may hold other links.
    std::optional<TLinkAnswers> FinalAnswers(int index);

private:
    // The page as the record holds it, when it was written for this root
    // under its final name.
    const TRewriteRecord::TPage* Comparable(int index) const;
    // The number of the answer the list gives for key.
    int FinalAnswer(int key);
    const std::string& AnswerText(int answer) const;

    const TRewriteRecord& record_;
    const TSite& site_;
    TFileList& files_;
    const std::string root_;
    std::vector<int> finalAnswers_;  // by key; -1: not looked up yet
    // Answers no page was written with, numbered on from the record's.
    std::vector<std::string> newAnswers_;
    std::unordered_map<std::string, int> newAnswerIndex_;
    std::unordered_set<int> valid_;
};

// A link (address and post data) as one text: what its answer is kept under.
std::string LinkAnswerKey(const std::string& address, const std::string& postData);

// What the link look-ups of a rewrite read from each entry of files (address,
// post data, local name, type, flags, whether its file is there, redirects),
// one number an entry: the pages a run rewrote are still right when the
// numbers of the list they were rewritten against are those of the list now.
std::vector<std::size_t> LookupPrints(TFileList& files);

}  // namespace quillon

#pragma once

// TRewriteRecord: what the pages rewritten during a download assumed about
// their links. A page is rewritten as soon as its links are admitted, when
// many of its link targets are still to come; each target is then written
// under the name it is planned to get. Once the download is over the parse
// pass asks which of those pages still hold what a rewrite would write now
// (every link answered as the final file list answers it, the same site root,
// the same name of the page itself); only the others are rewritten again.
//
// Filled in the main thread while the job downloads; read by the parse pass
// once the job has handed the site over and changes nothing any more.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quillon {

class TFileList;
class TSite;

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
    // pairs, its addresses mapped below root.
    void AddPage(int index, std::string root, std::string name,
                 std::vector<std::pair<int, int>> answered);
    // Page index, kept from an earlier run, holds what a rewrite would write
    // now: none of the entries its links are looked up in has changed.
    void KeepPage(int index) { kept_.insert(index); }

    // The pages whose file still holds what a rewrite would write now: their
    // links looked up in files as the parse pass does (LinkLookup), root the
    // parse pass's root and the page's own final name unchanged.
    std::unordered_set<int> StillValid(const TSite& site, TFileList& files,
                                       const std::string& root) const;

private:
    struct TKey {
        std::string Address, PostData, ProposedName;
    };
    struct TPage {
        std::string Root, Name;
        std::vector<std::pair<int, int>> Answered;
    };

    // The answer the final list gives for key, worked out once per key.
    int FinalAnswer(const TSite& site, TFileList& files, int key,
                    std::vector<int>& finalAnswers) const;

    std::vector<TKey> keys_;
    std::unordered_map<std::string, int> keyIndex_;  // by LinkAnswerKey
    std::vector<std::string> answers_{std::string()};
    std::unordered_map<std::string, int> answerIndex_{{std::string(), 0}};
    std::unordered_map<int, TPage> pages_;
    std::unordered_set<int> kept_;
};

// A link (address and post data) as one text: what its answer is kept under.
std::string LinkAnswerKey(const std::string& address, const std::string& postData);

// What the link look-ups of a rewrite read from each entry of files (address,
// post data, local name, type, flags, whether its file is there, redirects),
// one number an entry: the pages a run rewrote are still right when the
// numbers of the list they were rewritten against are those of the list now.
std::vector<std::size_t> LookupPrints(TFileList& files);

}  // namespace quillon

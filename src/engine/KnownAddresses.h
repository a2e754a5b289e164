#pragma once

// The entries that addresses, exactly as a job offered them for admission,
// are listed under. A site's pages link to the same addresses again and again
// (one menu on every page); an address met before is then settled by one
// look-up instead of the admission's work on its form, name and range.
//
// Main thread only, like the file list's admissions. The memory is bounded:
// past kMaxKnownAddresses the job starts remembering afresh.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillon {

class PFileData;

struct TKnownAddress {
    int Index = -1;  // the entry in the file list
    // The link list's key of the address as the file list knows it (listed
    // addresses hold no control bytes, so the key is that key's own key).
    std::string LinkKey;
};

class TKnownAddresses {
public:
    // Far more than the distinct links of a large site's pages; each costs
    // about two addresses' worth of memory.
    static constexpr std::size_t kMaxKnownAddresses = 50000;

    // What was remembered for (address, postData), or nullptr. Everything is
    // forgotten when the file list now holds fewer entries than when it was
    // remembered (it was cleared or read anew), or when whether the site
    // ignores queries has changed: both change the entry an address is
    // listed under.
    const TKnownAddress* Find(std::string_view address, std::string_view postData, int listCount,
                              bool ignoreQuery);

    void Remember(std::string_view address, std::string_view postData, TKnownAddress known,
                  int listCount, bool ignoreQuery);

    // The final name of the entry at index (finalName gives it), remembered
    // while the entry keeps its local name, content type and flags, which are
    // all that name is made from within one site folder. A site's pages ask
    // for the same few entries again and again.
    const std::string& FinalName(int index, const PFileData& entry, std::string_view siteFolder,
                                 const std::function<std::string()>& finalName);

    void Clear();

private:
    struct TFinalName {
        std::string LocalName;
        std::string FileType;
        std::uint8_t Flags = 0;
        std::string Name;
    };

    // Unambiguous for any bytes: the address's length comes first.
    // Made in one buffer kept for the next key: most keys are only looked up.
    const std::string& Key(std::string_view address, std::string_view postData);
    void ForgetIfStale(int listCount, bool ignoreQuery);

    std::unordered_map<std::string, TKnownAddress> known_;
    int listCount_ = 0;
    bool ignoreQuery_ = false;
    std::string key_;
    std::unordered_map<int, TFinalName> finalNames_;
    std::string finalNamesFolder_;
};

}  // namespace quillon

#pragma once

// A whole news feed: the channel's fields and its items. Reads RSS 0.91,
// 0.92, 1.0 and 2.0 (RSSReader.cpp) and writes RSS 2.0 (RSSWriter.cpp).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "news/RSSItem.h"

namespace quillon {

class TRSSIterator;

// The formats by the version attribute of the document root.
enum TRSSFormat : int { rfUnknown = 0, rf091 = 1, rf092 = 2, rf10 = 3, rf20 = 4 };

class TRSSData {
public:
    // Items a file may hold; further items are dropped with a line in the
    // event log, so an endless feed cannot exhaust memory.
    static constexpr std::size_t kMaxItems = 500;
    static constexpr int kDefaultImageWidth = 88;
    static constexpr int kDefaultImageHeight = 31;
    static constexpr int kDefaultCloudPort = 80;

    int Format = rfUnknown;
    std::string Title = "<Unknown>";
    std::string Link, Description;
    std::string Language = "en";
    std::string Copyright, ManagingEditor, WebMaster;
    TDateTime PubDate = 0, LastBuildDate = 0;
    std::string Category, CategoryDomain;
    std::string Generator;  // as read
    std::string Docs;
    std::string CloudDomain, CloudPath, CloudRegisterProcedure, CloudProtocol;
    int CloudPort = kDefaultCloudPort;
    int TimeToLive = 0;
    std::string Rating;
    std::string ImageURL, ImageTitle, ImageLink, ImageDescription;
    int ImageWidth = kDefaultImageWidth, ImageHeight = kDefaultImageHeight;
    std::string TextInputTitle, TextInputDescription, TextInputName, TextInputLink;
    std::array<bool, 24> SkipHours{};  // index 0 = hour 1 .. 23 = hour 24
    std::array<bool, 7> SkipDays{};    // 0 Monday .. 6 Sunday

    bool KeepNewestFirst = false;
    bool DateFromItems = false;
    bool WriteExtensions = false;

    // Reads a feed file; without append the items are cleared first (the
    // channel's fields are read again either way). Raises "Error in file
    // format" when the file does not hold a whole feed.
    void Load(const std::string& fileName, bool append);
    // The same from text.
    void LoadFromText(const std::string& text, bool append);
    // Writes the feed as RSS 2.0. Raises "Save file format unupported" unless
    // the format is 2.0, and the file's errors.
    void Save(const std::string& fileName) const;
    // The text Save writes.
    std::string Text() const;

    std::size_t ItemCount() const { return items_.size(); }
    TRSSItem& Item(std::size_t index) { return items_.at(index); }
    const TRSSItem& Item(std::size_t index) const { return items_.at(index); }
    // A new item dated now, at the front.
    TRSSItem& AddItem();
    // Places the item as the order asks (at the end, or by its date with
    // keep newest first) and returns it.
    TRSSItem& InsertItem(TRSSItem item);
    void ClearItems() { items_.clear(); }
    // With date from items, the publication date becomes the newest item's.
    void SetDateFromItems();
    std::unique_ptr<TRSSIterator> CreateIterator();
    // Marks every item whose key is in keys as read.
    void MarkRead(const std::vector<std::string>& keys);

private:
    std::vector<TRSSItem> items_;
};

}  // namespace quillon

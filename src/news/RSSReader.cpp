// Reading feed files into TRSSData: the tag reader's events drive a state
// per enclosing element.

#include <fstream>
#include <optional>
#include <sstream>

#include "foundation/BkParseHTML.h"
#include "foundation/Exceptions.h"
#include "foundation/Logging.h"
#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"
#include "news/FeedText.h"
#include "news/RSSData.h"

namespace quillon {
namespace {

// States of the reader, one per kind of element whose children are being read: Before until the
// root opens, Done once the root closes. In InImage, InTextInput, InSkipDays and InSkipHours,
// Opened does nothing, so those elements take only text fields.
enum class TState {
    Before,
    InRSS,
    InChannel,
    InItem,
    InImage,
    InTextInput,
    InSkipDays,
    InSkipHours,
    Done
};

// Strips spaces, tabs, CR and LF from both ends; text made only of those characters gives "".
std::string Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Trims first, so " 42 " gives 42; text that ParseWholeNumber rejects gives fallback.
int NumberOr(const std::string& text, int fallback) {
    int value = fallback;
    return ParseWholeNumber(Trim(text), value) ? value : fallback;
}

// The version must match exactly, so "2.0 " or "2" gives rfUnknown.
int FormatOf(const std::string& version) {
    if (version == "0.91") return rf091;
    if (version == "0.92") return rf092;
    if (version == "1.0") return rf10;
    if (version == "2.0") return rf20;
    return rfUnknown;
}

// After trimming, text that SameText matches to "true", or exactly "1", counts as true; anything
// else, such as "yes", is false.
bool IsTrue(const std::string& text) {
    return SameText(Trim(text), "true") || Trim(text) == "1";
}

// Fills one TRSSData from the tag reader's callbacks. Each opening tag goes to Opened and each
// closing tag to Closed, and the text between them is gathered in text_ until the next tag.
class TRSSReader {
public:
    explicit TRSSReader(TRSSData& feed) : feed_(feed) {}

    // Parses the whole text at once. Items go into feed_ as each one closes, so items finished
    // before the exception below stay in the feed. Throws when the root element never closed, for
    // example in a file cut off inside a channel.
    void Read(const std::string& fileText) {
        TParseHTML parser;
        parser.FreeTags = false;
        parser.OnTagDone = [this](TParseHTML&, TTag& tag) { Opened(tag); };
        parser.OnCloseTagRead = [this](TParseHTML&, const std::string& name) { Closed(name); };
        // One piece of text may arrive in several events, so the pieces are appended; Opened and
        // Closed clear the gathered text.
        parser.OnTextDone = [this](TParseHTML&, const std::string& text) { text_ += text; };
        parser.ReadString(UnwrapCDATA(fileText));
        if (state_ != TState::Done) throw Exception("Error in file format");
        // Items past kMaxItems were counted by FinishItem instead of stored, and they are reported
        // here once rather than one by one.
        if (dropped_ > 0)
            TLog::EventLog().Write("News feed: more than " + std::to_string(TRSSData::kMaxItems) +
                                   " items; " + std::to_string(dropped_) + " ignored");
    }

private:
    void Opened(const TTag& tag) {
        std::string name = tag.Name();
        // A tag counts as self-closing when its name ends in "/" or it carries an attribute named
        // "/". Such an element is opened as usual and closed at once at the end, so an empty item
        // tag still adds an empty item.
        const bool empty = (!name.empty() && name.back() == '/') || tag.Find("/") != nullptr;
        if (!name.empty() && name.back() == '/') name.pop_back();
        // Text before an opening tag belongs to no field and is dropped.
        text_.clear();
        switch (state_) {
            case TState::Before:
                // An RSS 1.0 file is RDF: its root is rdf:RDF and its items
                // stand beside the channel rather than inside it, so the root
                // counts as "rss" with format 1.0 and items are taken there too.
                if (name == "rss") {
                    feed_.Format = FormatOf(tag.Value("version"));
                    Enter(TState::InRSS, name);
                } else if (name == "rdf:rdf") {
                    feed_.Format = rf10;
                    Enter(TState::InRSS, name);
                }
                break;
            // Besides the channel, the root also takes channel children directly; this is where
            // RSS 1.0 items beside the channel are read.
            case TState::InRSS:
                if (name == "channel")
                    Enter(TState::InChannel, name);
                else
                    OpenedInChannel(name, tag);
                break;
            case TState::InChannel:
                OpenedInChannel(name, tag);
                break;
            case TState::InItem:
                OpenedInItem(name, tag);
                break;
            default:
                break;
        }
        if (empty) Closed(name);
    }

    // Item, image, textinput, skipdays and skiphours push a state. Category and cloud take their
    // attributes here, and category's text is stored when it closes. Other elements push nothing
    // and are handled only as text fields.
    void OpenedInChannel(const std::string& name, const TTag& tag) {
        if (name == "item") {
            // A fresh item replaces any item still under construction; FinishItem moves it into
            // the feed when the item closes.
            item_.emplace();
            Enter(TState::InItem, name);
        } else if (name == "image") {
            Enter(TState::InImage, name);
        } else if (name == "textinput") {
            Enter(TState::InTextInput, name);
        } else if (name == "skipdays") {
            Enter(TState::InSkipDays, name);
        } else if (name == "skiphours") {
            Enter(TState::InSkipHours, name);
        } else if (name == "category") {
            feed_.CategoryDomain = DecodeFeedText(tag.Value("domain"));
        } else if (name == "cloud") {
            feed_.CloudDomain = DecodeFeedText(tag.Value("domain"));
            // A port that does not parse as a number keeps kDefaultCloudPort.
            feed_.CloudPort = NumberOr(tag.Value("port"), TRSSData::kDefaultCloudPort);
            feed_.CloudPath = DecodeFeedText(tag.Value("path"));
            feed_.CloudRegisterProcedure = DecodeFeedText(tag.Value("registerprocedure"));
            feed_.CloudProtocol = DecodeFeedText(tag.Value("protocol"));
        }
    }

    // Takes the attributes of an item's children; SetItemField stores the text of the same
    // elements later. item_ holds a value here because only an item element enters InItem.
    void OpenedInItem(const std::string& name, const TTag& tag) {
        TRSSItem& item = *item_;
        if (name == "source") {
            item.SourceURL = DecodeFeedText(tag.Value("url"));
        } else if (name == "enclosure") {
            item.EnclosureURL = DecodeFeedText(tag.Value("url"));
            long long length = 0;
            // A length that does not parse is stored as 0.
            item.EnclosureLength = ParseWholeNumber(Trim(tag.Value("length")), length) ? length : 0;
            item.EnclosureType = DecodeFeedText(tag.Value("type"));
        } else if (name == "category") {
            item.CategoryDomain = DecodeFeedText(tag.Value("domain"));
        } else if (name == "guid") {
            item.IsPermaLink = IsTrue(tag.Value("ispermalink"));
        } else if (name == "append") {
            TRSSAppend append;
            // Only a products attribute is allowed. "/" is skipped because it marks a self-closing
            // tag, and any other attribute throws and ends the read.
            for (const TAttr& attr : tag.Attrs()) {
                if (attr.name == "products")
                    append.Products = ParseProductList(DecodeFeedText(attr.value.AsString()));
                else if (attr.name != "/")
                    throw Exception("Unknown Append Products parameter: " + attr.name);
            }
            // The append's text is filled in when its closing tag reaches SetItemField, which
            // writes to the last append.
            item.Appends.push_back(std::move(append));
        }
    }

    // A closing tag that does not match the element on top of stack_ ends a field, and its text
    // goes to SetField for the current state. A matching one leaves that state. Closing the root
    // gives Done, and after that nothing changes, since Opened and SetField both ignore Done.
    void Closed(const std::string& name) {
        // The text is decoded once here, so every Set...Field gets plain text.
        const std::string text = DecodeFeedText(text_);
        text_.clear();
        if (stack_.empty() || name != stack_.back().second) {
            SetField(name, text);
            return;
        }
        if (state_ == TState::InItem) FinishItem();
        if (state_ == TState::InRSS) {
            state_ = TState::Done;
            stack_.clear();
            return;
        }
        // The root's entry stays at the bottom until the root closes, so after a nested state is
        // popped there is always an entry to return to.
        stack_.pop_back();
        state_ = stack_.back().first;
    }

    void Enter(TState state, const std::string& name) {
        stack_.emplace_back(state, name);
        state_ = state;
    }

    void FinishItem() {
        // Items beyond kMaxItems are counted instead of stored; item_ is emptied either way.
        if (feed_.ItemCount() >= TRSSData::kMaxItems)
            ++dropped_;
        else
            feed_.InsertItem(std::move(*item_));
        item_.reset();
    }

    void SetField(const std::string& name, const std::string& text) {
        switch (state_) {
            case TState::InRSS:
            case TState::InChannel:
                SetChannelField(name, text);
                break;
            case TState::InItem:
                SetItemField(name, text);
                break;
            case TState::InImage:
                SetImageField(name, text);
                break;
            case TState::InTextInput:
                SetTextInputField(name, text);
                break;
            case TState::InSkipHours: {
                const int hour = NumberOr(text, 0);
                // Hours 1 to 24 map to SkipHours[0] to [23], so "24" sets [23]; "0", "25" and text
                // that is not a number are ignored.
                if (hour >= 1 && hour <= 24) feed_.SkipHours[hour - 1] = true;
                break;
            }
            case TState::InSkipDays: {
                // Day names are matched after trimming and lower-casing, so " Monday" sets
                // SkipDays[0] and "SUNDAY" sets SkipDays[6]; other text is ignored.
                static const char* const kDays[] = {"monday", "tuesday",  "wednesday", "thursday",
                                                    "friday", "saturday", "sunday"};
                for (int day = 0; day < 7; ++day)
                    if (LowerCase(Trim(text)) == kDays[day]) feed_.SkipDays[day] = true;
                break;
            }
            default:
                break;
        }
    }

    // Names are compared with lower-case spellings such as "managingeditor", and names not listed
    // are ignored.
    void SetChannelField(const std::string& name, const std::string& text) {
        TRSSData& f = feed_;
        if (name == "title")
            f.Title = text;
        else if (name == "link")
            f.Link = text;
        else if (name == "description")
            f.Description = text;
        else if (name == "language" && !text.empty())  // else the default stays
            f.Language = text;
        else if (name == "copyright")
            f.Copyright = text;
        else if (name == "managingeditor")
            f.ManagingEditor = text;
        else if (name == "webmaster")
            f.WebMaster = text;
        else if (name == "pubdate")
            f.PubDate = ParseFeedDate(text);
        else if (name == "lastbuilddate")
            f.LastBuildDate = ParseFeedDate(text);
        else if (name == "category")
            f.Category = text;
        else if (name == "generator")
            f.Generator = text;
        else if (name == "docs")
            f.Docs = text;
        else if (name == "ttl")
            f.TimeToLive = NumberOr(text, 0);
        else if (name == "rating")
            f.Rating = text;
    }

    void SetItemField(const std::string& name, const std::string& text) {
        // Only reached in InItem, where item_ holds the item opened in OpenedInChannel.
        TRSSItem& i = *item_;
        if (name == "title")
            i.Title = text;
        else if (name == "link")
            i.Link = text;
        else if (name == "description")
            i.Description = text;
        else if (name == "author")
            i.Author = text;
        else if (name == "category")
            i.Category = text;
        else if (name == "comments")
            i.Comments = text;
        else if (name == "source")
            i.Source = text;
        else if (name == "guid")
            i.Guid = text;
        else if (name == "pubdate")
            i.PubDate = ParseFeedDate(text);
        else if (name == "versiongteq")
            i.MinVersion = NumberOr(text, 0);
        else if (name == "versionlt")
            i.VersionLimit = NumberOr(text, 0);
        else if (name == "products")
            i.Products = ParseProductList(text);
        else if (name == "expires")
            i.Expires = ParseFeedDate(text);
        else if (name == "append" && !i.Appends.empty())
            i.Appends.back().Text = text;
    }

    // A width or height that is not a number falls back to the default, the same value the writer
    // leaves out.
    void SetImageField(const std::string& name, const std::string& text) {
        TRSSData& f = feed_;
        if (name == "url")
            f.ImageURL = text;
        else if (name == "title")
            f.ImageTitle = text;
        else if (name == "link")
            f.ImageLink = text;
        else if (name == "width")
            f.ImageWidth = NumberOr(text, TRSSData::kDefaultImageWidth);
        else if (name == "height")
            f.ImageHeight = NumberOr(text, TRSSData::kDefaultImageHeight);
        else if (name == "description")
            f.ImageDescription = text;
    }

    void SetTextInputField(const std::string& name, const std::string& text) {
        TRSSData& f = feed_;
        if (name == "title")
            f.TextInputTitle = text;
        else if (name == "description")
            f.TextInputDescription = text;
        else if (name == "name")
            f.TextInputName = text;
        else if (name == "link")
            f.TextInputLink = text;
    }

    // The feed being filled; it must outlive the reader.
    TRSSData& feed_;
    TState state_ = TState::Before;
    std::vector<std::pair<TState, std::string>> stack_;  // the elements that set a state
    // The item between its opening and closing tags; empty at other times.
    std::optional<TRSSItem> item_;
    std::string text_;  // of the element being read
    // Items not stored because the feed already held kMaxItems.
    std::size_t dropped_ = 0;
};

}  // namespace

// With append false the items are cleared first. With true, new items join those already held, and
// FinishItem's limit counts both.
void TRSSData::LoadFromText(const std::string& text, bool append) {
    if (!append) ClearItems();
    TRSSReader(*this).Read(text);
}

// Reads the file as raw bytes in one piece before parsing; a file that cannot be opened throws
// before any items are cleared.
void TRSSData::Load(const std::string& fileName, bool append) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw Exception("File not found: " + fileName);
    std::ostringstream text;
    text << in.rdbuf();
    LoadFromText(text.str(), append);
}

}  // namespace quillon

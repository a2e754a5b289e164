// Writing a feed as RSS 2.0, line by line.

#include <fstream>

#include "foundation/Exceptions.h"
#include "news/FeedText.h"
#include "news/RSSData.h"

namespace quillon {
namespace {

// Written as the generator of every saved feed; Text does not use the Generator field.
constexpr const char* kGeneratorName = "Brackwater Software RSS Generator";
constexpr const char* kDocsAddress = "https://cyber.harvard.edu/rss/rss.html";
// Index 0 is Monday, the same order as the reader's day names, so SkipDays reads back as written.
constexpr const char* kDayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                     "Friday", "Saturday", "Sunday"};

// Gathers the output in memory, and every line ends in CR LF.
class TLines {
public:
    void Line(const std::string& text) { out_ += text + "\r\n"; }
    // indent, "<name>", the encoded value, "</name>".
    void Element(const std::string& indent, const std::string& name, const std::string& value) {
        // Only the value is encoded; the name is written as given.
        Line(indent + "<" + name + ">" + EncodeFeedText(value) + "</" + name + ">");
    }
    // Moves the text out, so it can be taken only once, at the end of Text.
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

// The leading space lets calls follow a tag name directly; the value is encoded inside double
// quotes.
std::string Attribute(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + EncodeFeedText(value) + "\"";
}

// Joins with ", ", so {"a", "b"} gives "a, b" and an empty list gives "". A separator is added
// only once the text is non-empty, so empty leading entries add nothing.
std::string JoinProducts(const std::vector<std::string>& products) {
    std::string text;
    for (const std::string& product : products) text += (text.empty() ? "" : ", ") + product;
    return text;
}

// Title, description, category, comments, enclosure, guid and source are written even when empty.
// Link and author are written only when set, and pubdate only when non-zero. With extensions off,
// the version, expiry, products and append elements are left out.
void WriteItem(TLines& out, const TRSSItem& item, bool extensions) {
    const std::string in = "   ";
    out.Line("  <item>");
    out.Element(in, "title", item.Title);
    if (!item.Link.empty()) out.Element(in, "link", item.Link);
    out.Element(in, "description", item.Description);
    if (!item.Author.empty()) out.Element(in, "author", item.Author);
    out.Line(in + "<category" + Attribute("domain", item.CategoryDomain) + ">" +
             EncodeFeedText(item.Category) + "</category>");
    out.Element(in, "comments", item.Comments);
    out.Line(in + "<enclosure" + Attribute("url", item.EnclosureURL) +
             Attribute("length", std::to_string(item.EnclosureLength)) +
             Attribute("type", item.EnclosureType) + "/>");
    out.Line(in + "<guid" + (item.IsPermaLink ? " ispermalink=\"True\"" : "") + ">" +
             EncodeFeedText(item.Guid) + "</guid>");
    // A zero date means no date.
    if (item.PubDate != 0) out.Element(in, "pubdate", FormatFeedDate(item.PubDate));
    out.Line(in + "<source" + Attribute("url", item.SourceURL) + ">" + EncodeFeedText(item.Source) +
             "</source>");
    if (extensions) {
        if (item.MinVersion != 0) out.Element(in, "versiongteq", std::to_string(item.MinVersion));
        if (item.VersionLimit != 0) out.Element(in, "versionlt", std::to_string(item.VersionLimit));
        if (item.Expires != 0) out.Element(in, "expires", FormatFeedDate(item.Expires));
        // With extensions on, products is written even for an empty list.
        out.Element(in, "products", JoinProducts(item.Products));
        for (const TRSSAppend& append : item.Appends)
            out.Line(in + "<append" + Attribute("products", JoinProducts(append.Products)) + ">" +
                     EncodeFeedText(append.Text) + "</append>");
    }
    out.Line("  </item>");
}

// True when any image field differs from its empty or default value; only then is an image block
// written.
bool ImageDiffers(const TRSSData& f) {
    return !f.ImageURL.empty() || !f.ImageTitle.empty() || !f.ImageLink.empty() ||
           !f.ImageDescription.empty() || f.ImageWidth != TRSSData::kDefaultImageWidth ||
           f.ImageHeight != TRSSData::kDefaultImageHeight;
}

}  // namespace

std::string TRSSData::Text() const {
    const std::string in = "  ";
    TLines out;
    out.Line("<?xml version=\"1.0\" encoding=\"windows-1252\"?>");
    out.Line("<rss version=\"2.0\">");
    out.Line(" <channel>");
    out.Element(in, "title", Title);
    out.Element(in, "link", Link);
    out.Element(in, "description", Description);
    if (!Language.empty()) out.Element(in, "language", Language);
    if (!Copyright.empty()) out.Element(in, "copyright", Copyright);
    if (!ManagingEditor.empty()) out.Element(in, "managingEditor", ManagingEditor);
    if (!WebMaster.empty()) out.Element(in, "webmaster", WebMaster);
    if (PubDate != 0) out.Element(in, "pubDate", FormatFeedDate(PubDate));
    if (LastBuildDate != 0) out.Element(in, "lastbuilddate", FormatFeedDate(Now()));
    if (!Category.empty() || !CategoryDomain.empty())
        out.Line(in + "<category" + Attribute("domain", CategoryDomain) + ">" +
                 EncodeFeedText(Category) + "</category>");
    out.Element(in, "generator", kGeneratorName);
    out.Element(in, "docs", kDocsAddress);
    if (!Rating.empty()) out.Element(in, "rating", Rating);
    // The skiphours and skipdays wrappers are written even when no hour or day is set.
    out.Line(in + "<skiphours>");
    for (int hour = 0; hour < 24; ++hour)
        if (SkipHours[hour]) out.Element(in + " ", "hour", std::to_string(hour + 1));
    out.Line(in + "</skiphours>");
    out.Line(in + "<skipdays>");
    for (int day = 0; day < 7; ++day)
        if (SkipDays[day]) out.Element(in + " ", "day", kDayNames[day]);
    out.Line(in + "</skipdays>");
    if (ImageDiffers(*this)) {
        out.Line(in + "<image>");
        out.Element(in + " ", "url", ImageURL);
        out.Element(in + " ", "title", ImageTitle);
        out.Element(in + " ", "link", ImageLink);
        // A default width or height is left out, and the reader falls back to the same defaults.
        if (ImageWidth != kDefaultImageWidth)
            out.Element(in + " ", "width", std::to_string(ImageWidth));
        if (ImageHeight != kDefaultImageHeight)
            out.Element(in + " ", "height", std::to_string(ImageHeight));
        if (!ImageDescription.empty()) out.Element(in + " ", "description", ImageDescription);
        out.Line(in + "</image>");
    }
    // The cloud element appears only when a cloud field is set or the port differs from
    // kDefaultCloudPort, and then all five attributes are written.
    if (!CloudDomain.empty() || !CloudPath.empty() || !CloudRegisterProcedure.empty() ||
        !CloudProtocol.empty() || CloudPort != kDefaultCloudPort)
        out.Line(in + "<cloud" + Attribute("domain", CloudDomain) +
                 Attribute("port", std::to_string(CloudPort)) + Attribute("path", CloudPath) +
                 Attribute("registerprocedure", CloudRegisterProcedure) +
                 Attribute("protocol", CloudProtocol) + "/>");
    if (TimeToLive != 0) out.Element(in, "ttl", std::to_string(TimeToLive));
    if (!TextInputTitle.empty() || !TextInputDescription.empty() || !TextInputName.empty() ||
        !TextInputLink.empty()) {
        out.Line(in + "<textinput>");
        out.Element(in + " ", "title", TextInputTitle);
        out.Element(in + " ", "description", TextInputDescription);
        out.Element(in + " ", "name", TextInputName);
        out.Element(in + " ", "link", TextInputLink);
        out.Line(in + "</textinput>");
    }
    // Items follow the channel fields, in items_ order.
    for (const TRSSItem& item : items_) WriteItem(out, item, WriteExtensions);
    out.Line(" </channel>");
    out.Line("</rss>");
    return out.Take();
}

void TRSSData::Save(const std::string& fileName) const {
    // Only a feed whose Format is rf20 can be saved; any other format throws before the file is
    // touched.
    if (Format != rf20) throw Exception("Save file format unupported");
    // The text is built before the file is opened, so the truncating open happens only once the
    // content is ready.
    const std::string text = Text();
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file || !file.write(text.data(), static_cast<std::streamsize>(text.size())))
        throw Exception("Cannot write file: " + fileName);
}

}  // namespace quillon

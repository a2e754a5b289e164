// The debug listing of a parser's text and records.

#include <sstream>

#include "html/FastHTMLParser.h"

namespace quillon {
namespace {

// Every line of the listing ends in CR LF.
constexpr std::string_view kEOL = "\r\n";

// Writes one line for the record and one per parameter; a parameter's value record (SubParams) is
// listed right below it, recursively, numbered 0 and indented four more spaces.
void DumpRecord(std::ostream& out, const TFastHTMLParser& parser, const TTagData& tag, int index,
                const std::string& indent) {
    out << indent << "Tag " << index << ": " << ModStateName(tag.State) << ' '
        << TagTypeName(tag.TagType) << (tag.Changed ? " Changed" : "") << ", Offset " << tag.Offset
        << ", Length " << tag.Length << ", NameOffset " << tag.NameOffset() << ", NameLength "
        << tag.NameLength() << ", Name \"" << parser.Slice(tag.NameOffset(), tag.NameLength())
        << "\", " << tag.ParamCount() << " params" << kEOL;
    for (int i = 0; i < tag.ParamCount(); ++i) {
        const TParamData& param = tag.Param(i);
        out << indent << "  Param " << i << ": " << ModStateName(param.State) << ", Offset "
            << param.Offset << ", Length " << param.Length << ", NameLength " << param.NameLength
            << ", ValueOffset " << param.ValueOffset << ", ValueLength " << param.ValueLength
            << ", Name \"" << parser.Slice(param.Offset, param.NameLength) << "\", Value \""
            << parser.Slice(param.ValueOffset, param.ValueLength) << "\", ";
        // A QuoteChar of 0 marks a value written without quotes.
        if (param.QuoteChar != 0) {
            out << "QuoteChar " << param.QuoteChar;
        } else {
            out << "No QuoteChar";
        }
        out << ", NewName \"" << param.NewName() << "\", NewValue \"" << param.NewValue() << '"'
            << kEOL;
        // Only parameters whose value the reader scanned for script strings or style urls have a
        // value record.
        if (param.SubParams()) {
            out << indent << "  SUBPARAMS" << kEOL;
            DumpRecord(out, parser, *param.SubParams(), 0, indent + "    ");
            out << indent << "  END SUBPARAMS" << kEOL;
        }
    }
}

}  // namespace

void TFastHTMLParser::Dump(std::ostream& stream) const {
    // The raw text comes first, then each record of the tag list in TagCount() order; value
    // records follow that list in the store and so appear only under their parameters.
    stream << "BEGINNING DUMP" << kEOL << text_ << kEOL;
    for (int i = 0; i < TagCount(); ++i) DumpRecord(stream, *this, Tag(i), i, "");
    stream << "ENDING DUMP" << kEOL;
}

// Builds the listing in memory through the stream overload.
std::string TFastHTMLParser::Dump() const {
    std::ostringstream stream;
    Dump(stream);
    return stream.str();
}

}  // namespace quillon

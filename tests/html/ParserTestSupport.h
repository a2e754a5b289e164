#pragma once

// Helpers shared by the tests of the HTML reader, iterator and writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "html/FastHTMLParser.h"
#include "support/TestSupport.h"

namespace quillon::testing {

// GetValue of every entry of a record.
inline std::vector<std::string> Values(const TTagData& record) {
    std::vector<std::string> values;
    for (int i = 0; i < record.ParamCount(); ++i) values.push_back(record.Param(i).GetValue());
    return values;
}

// The strings or urls found inside the value of attribute index of tag.
inline std::vector<std::string> SubValues(const TFastHTMLParser& parser, int tag, int index) {
    const TParamData& param = parser.Tag(tag).Param(index);
    return param.SubParams() ? Values(*param.SubParams()) : std::vector<std::string>();
}

// The tag's name as it stands in the text.
inline std::string TagName(const TFastHTMLParser& parser, const TTagData& tag) {
    return std::string(parser.Slice(tag.NameOffset(), tag.NameLength()));
}

}  // namespace quillon::testing

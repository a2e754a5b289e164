/*
 * Carries out a stored web action on a page just parsed. Only form fillers do anything. One
 * locates its form among those TFormsParser finds on the page, copies its decoded stored values
 * into the matching visible fields and hands the resulting submission to the strip parser's
 * ProcessLink. The parser then treats it as a newly found link.
 */
#include "engine/WebActionPerform.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/Escaping.h"
#include "foundation/SysUtil2.h"
#include "html/HTMLForms.h"
#include "html/StripParser.h"

namespace quillon {
namespace {

// Stored fields and values come from a request as the browser sent it, so
// they are still form-encoded; the forms reader works on plain text and
// encodes once when it builds the submission.
std::string FormDecoded(std::string text) {
    // Plus signs become spaces before percent-decoding, so an encoded plus survives. "a+b%2Bc"
    // becomes "a b%2Bc" and then "a b+c"; in the other order the decoded plus would turn into a
    // space too.
    std::replace(text.begin(), text.end(), '+', ' ');
    return UnQuoteChars(text);
}

void PerformFormFiller(const TWAFormFiller& filler, const std::string& pageAddress,
                       TFastStripParser& parser) {
    TFastHTMLParser& page = parser.HTMLParser();
    page.DocumentAddress = pageAddress;
    TFormsParser forms(page);

    std::vector<std::string> names;
    // The names are decoded once here and reused by index in the loop below, so names[i] pairs
    // with filler.Value(i).
    names.reserve(static_cast<std::size_t>(filler.Count()));
    for (int i = 0; i < filler.Count(); ++i) names.push_back(FormDecoded(filler.Field(i)));

    TFormData* form = forms.FindFormWithFields(names);
    // The stored URL is used only when no form on the page carries all the stored field names.
    // With neither match, the page gets no submission.
    if (form == nullptr) form = forms.FindFormByAction(filler.Url);
    if (form == nullptr) return;

    for (int i = 0; i < filler.Count(); ++i) {
        TFormField* field = TFormsParser::FieldByName(*form, names[static_cast<std::size_t>(i)]);
        // Stored names with no field in the form are skipped. Hidden fields keep the value the
        // page gave them, even when a stored value exists for them.
        if (field != nullptr && !SameText(field->FieldType, "hidden")) {
            field->Value = FormDecoded(filler.Value(i));
            field->HasValue = true;
        }
    }

    std::string newValue;
    bool isLocal = false;
    // Button index 0 chooses the first submit button for both the URL and the encoded data. The
    // rewritten link value and locality that ProcessLink reports back are not used here.
    parser.ProcessLink(TFormsParser::GetSubmitURL(*form, 0), lpAddress,
                       TFormsParser::GetSubmitString(*form, 0), {}, ltEmbedded, lkStartAddress,
                       newValue, isLocal);
}

}  // namespace

void PerformWebAction(const TWebAction& action, const std::string& pageAddress,
                      TFastStripParser& parser) {
    // Any action type other than TWAFormFiller falls through and does nothing.
    if (const auto* filler = dynamic_cast<const TWAFormFiller*>(&action))
        PerformFormFiller(*filler, pageAddress, parser);
}

}  // namespace quillon

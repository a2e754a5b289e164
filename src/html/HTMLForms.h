#pragma once

// The forms of an HTML page and the requests they send. TFormsParser is a
// plug-in of the HTML reader: after every read it lists the page's forms with
// their fields, so that the site login can find and fill a login form and the
// form-filling web actions can find the form they fill and build its
// submission.
//
// Names, values and option values are kept as a browser sees them: with their
// character references decoded. Submissions encode every name and value once
// with EncodeFormValue, so a field value must hold the plain text, never text
// that is already percent-encoded.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "html/FastHTMLParser.h"
#include "html/TagData.h"

namespace quillon {

enum TFormMethod : std::uint8_t { fmNone = 0, fmGet = 1, fmPost = 2 };

// One input or select of a form. Tag points into the reader's records.
struct TFormField {
    TTagData* Tag = nullptr;
    // The "type" attribute in lower case ("" when absent); "select" for a select.
    std::string FieldType;
    std::string Name;
    bool HasValue = false;  // the input has a "value" attribute
    // What the field sends; callers set it when filling. A select starts with
    // the value of its last option marked "selected", else of its first option.
    std::string Value;
    bool Checked = false;  // the input has a "checked" attribute
    // The "value" attributes of a select's options, in order (options without
    // one are left out).
    std::vector<std::string> Options;
};

struct TFormData {
    TTagData* FormTag = nullptr;
    std::vector<TFormField> Fields;  // in document order
    // The absolute target: the "action" value resolved against the page's
    // base href when one came before the form, else against the reader's
    // DocumentAddress. A form without an action (or whose action is empty or a
    // bare fragment) targets DocumentAddress itself. An action with a scheme
    // other than http, https or file is kept as written.
    std::string Action;
    // fmNone when "method" is absent or neither get nor post (ignoring case).
    TFormMethod Method = fmNone;
};

// Registers with the parser on construction and lists the forms of what the
// parser holds. The list and the pointers into it live until the next read of
// the parser (or the plug-in's end); the records they point to belong to the
// parser. Callers fill values between one read and the next. Used on the
// thread that owns the parser.
class TFormsParser : public TFastHTMLPlugIn {
public:
    explicit TFormsParser(TFastHTMLParser& parser);

    void Parsed(TFastHTMLParser& parser) override;
    // Rebuilds the form list from the parser's records; empty once the parser
    // is gone.
    void ExtractForms();

    int FormCount() const { return static_cast<int>(forms_.size()); }
    // 0-based, document order; std::out_of_range outside the list.
    TFormData& Form(int index) { return forms_.at(static_cast<std::size_t>(index)); }

    // Searching from the last form back, the first with exactly one "password"
    // field, exactly one text field (an input without a type is one) and
    // exactly one "submit" or "image" button; nullptr when there is none.
    TFormData* GetLoginForm();
    // The form with the fewest fields among those that have a field for every
    // name (ignoring case; an image button's "<name>.x" and "<name>.y" count as
    // its name); the earlier on a tie. nullptr when none qualifies or names is
    // empty.
    TFormData* FindFormWithFields(const std::vector<std::string>& names);
    // Searching from the last form back, the first whose Action begins
    // (ignoring case) with address cut at its first "?"; nullptr when there is
    // none or that cut is empty.
    TFormData* FindFormByAction(std::string_view address);
    // Fills the login form: every "text" field gets user, every "password"
    // field password; then address is GetSubmitURL for the first button, isGet
    // whether the form is sent by GET, and postData the encoded fields of a
    // POST form (empty for GET). Without a login form, address is made empty,
    // the other results are left alone and the result is false.
    bool FillLogin(std::string_view user, std::string_view password, std::string& address,
                   std::string& postData, bool& isGet);

    // The last field whose Name equals name ignoring case, or nullptr.
    static TFormField* FieldByName(TFormData& form, std::string_view name);
    // How many fields have that FieldType, ignoring case.
    static int CountOfType(const TFormData& form, std::string_view type);
    // The encoded "name=value" pairs, joined by "&", that the form sends when
    // its n-th button (0 for the first; submit and image buttons counted
    // together) submits it: that button only (an image as "<name>.x=1" and
    // "<name>.y=1"), checkboxes and radios only when Checked, every other field
    // always. Fields without a name send nothing.
    static std::string BuildSubmitString(const TFormData& form, int n);
    // For a POST form Action; otherwise (GET, or no method, which browsers send
    // as GET) Action without its query and fragment, "?" and BuildSubmitString.
    static std::string GetSubmitURL(const TFormData& form, int n);
    // BuildSubmitString for a POST form, else empty.
    static std::string GetSubmitString(const TFormData& form, int n);

private:
    std::vector<TFormData> forms_;
};

}  // namespace quillon

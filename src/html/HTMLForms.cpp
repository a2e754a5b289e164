#include "html/HTMLForms.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/Escaping.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "html/HTMLScan.h"
#include "html/Identifiers.h"

namespace quillon {
namespace {

struct TFormNames {
    std::int32_t form, input, base, select, option;
    std::int32_t action, method, href, type, name, value, checked, selected;
};

const TFormNames& FormNames() {
    static const TFormNames names = [] {
        TIdentifiers& ids = ParseFactory().Identifiers();
        return TFormNames{ids.Register("form"),    ids.Register("input"),  ids.Register("base"),
                          ids.Register("select"),  ids.Register("option"), ids.Register("action"),
                          ids.Register("method"),  ids.Register("href"),   ids.Register("type"),
                          ids.Register("name"),    ids.Register("value"),  ids.Register("checked"),
                          ids.Register("selected")};
    }();
    return names;
}

// The first attribute of the tag with that name, as a browser takes it.
const TParamData* FindParam(const TTagData& tag, std::int32_t nameID) {
    for (int i = 0; i < tag.ParamCount(); ++i) {
        if (tag.Param(i).NameID == nameID) return &tag.Param(i);
    }
    return nullptr;
}

std::string DecodedValue(const TParamData* param) {
    return param ? TEscapeList::Instance().DecodeEntities(param->GetValue(), true) : std::string();
}

std::string TrimSpaces(std::string_view text) {
    while (!text.empty() && IsHTMLSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsHTMLSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// An address attribute's value as browsers read it: decoded, without the
// spaces around it and without tabs and line breaks inside it (left in, they
// would end the request line).
std::string AddressValue(const TParamData* param) {
    std::string value = TrimSpaces(DecodedValue(param));
    std::erase_if(value, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    return value;
}

std::string FormAction(const TParamData* action, const std::string& base,
                       const std::string& documentAddress) {
    const std::string value = AddressValue(action);
    // A browser sends such a form to the page it stands on.
    if (value.empty() || value.front() == '#') return documentAddress;
    // An action of another scheme ("javascript:", "mailto:") comes back as it is.
    return ResolveURL(value, base.empty() ? documentAddress : base);
}

TFormMethod FormMethod(const TParamData* method) {
    const std::string value = method ? method->GetValue() : std::string();
    if (SameText(value, "get")) return fmGet;
    if (SameText(value, "post")) return fmPost;
    return fmNone;
}

TFormField ReadInput(TTagData& tag) {
    const TFormNames& names = FormNames();
    TFormField field;
    field.Tag = &tag;
    if (const TParamData* type = FindParam(tag, names.type)) {
        field.FieldType = LowerCase(type->GetValue());
    }
    field.Name = DecodedValue(FindParam(tag, names.name));
    const TParamData* value = FindParam(tag, names.value);
    field.HasValue = value != nullptr;
    field.Value = DecodedValue(value);
    field.Checked = FindParam(tag, names.checked) != nullptr;
    return field;
}

// The text of the option at index, up to the next tag, with white space
// trimmed and runs of it made one space: what a browser sends for an option
// without a "value".
std::string OptionText(const TFastHTMLParser& parser, int index) {
    const TTagData& option = parser.Tag(index);
    const int start = option.Offset + option.Length;
    int end = parser.Length() + 1;
    for (int i = index + 1; i < parser.TagCount(); ++i) {
        if (parser.Tag(i).Offset > 0) {
            end = parser.Tag(i).Offset;
            break;
        }
    }
    std::string text;
    for (const char c : parser.Slice(start, end - start)) {
        if (!IsHTMLSpace(c)) {
            text += c;
        } else if (!text.empty() && text.back() != ' ') {
            text += ' ';
        }
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return TEscapeList::Instance().DecodeEntities(text, true);
}

// Reads the options after the select at index into field, up to the next tag
// named "select" (or the end of the page), and returns that tag's index.
int ReadSelect(const TFastHTMLParser& parser, int index, TFormField& field) {
    const TFormNames& names = FormNames();
    TTagData& select = parser.Tag(index);
    field.Tag = &select;
    field.FieldType = "select";
    field.Name = DecodedValue(FindParam(select, names.name));

    bool seenOption = false;
    int i = index + 1;
    for (; i < parser.TagCount(); ++i) {
        const TTagData& tag = parser.Tag(i);
        if (tag.TagType > ttClosed) continue;
        if (tag.NameID == names.select) break;
        if (tag.NameID != names.option || tag.TagType == ttClosing) continue;
        const TParamData* value = FindParam(tag, names.value);
        if (value) field.Options.push_back(DecodedValue(value));
        // A browser sends the last selected option, or the first without one.
        if (!seenOption || FindParam(tag, names.selected)) {
            field.Value = value ? field.Options.back() : OptionText(parser, i);
        }
        seenOption = true;
    }
    return i;
}

}  // namespace

TFormsParser::TFormsParser(TFastHTMLParser& parser) : TFastHTMLPlugIn(parser) {
    ExtractForms();
}

void TFormsParser::Parsed(TFastHTMLParser&) {
    ExtractForms();
}

void TFormsParser::ExtractForms() {
    forms_.clear();
    const TFastHTMLParser* parser = Parser();
    if (!parser) return;
    const TFormNames& names = FormNames();
    std::string base;
    bool inForm = false;
    for (int i = 0; i < parser->TagCount(); ++i) {
        TTagData& tag = parser->Tag(i);
        if (tag.TagType > ttClosed) continue;  // script strings, CSS urls
        const bool closing = tag.TagType == ttClosing;
        if (tag.NameID == names.form) {
            // "<form/>" opens a form as well: the "/" means nothing on a form.
            inForm = !closing;
            if (!inForm) continue;
            TFormData& form = forms_.emplace_back();
            form.FormTag = &tag;
            form.Action = FormAction(FindParam(tag, names.action), base, parser->DocumentAddress);
            form.Method = FormMethod(FindParam(tag, names.method));
        } else if (closing) {
            continue;
        } else if (tag.NameID == names.base) {
            if (const TParamData* href = FindParam(tag, names.href)) {
                base = AddressValue(href);
                if (!base.empty() && !parser->DocumentAddress.empty()) {
                    base = ResolveURL(base, parser->DocumentAddress);
                }
            }
        } else if (inForm && tag.NameID == names.input) {
            forms_.back().Fields.push_back(ReadInput(tag));
        } else if (inForm && tag.NameID == names.select) {
            i = ReadSelect(*parser, i, forms_.back().Fields.emplace_back());
        }
    }
}

namespace {

// An input without a type is a text field, as in a browser (only inputs have
// an empty type).
bool IsTextField(const TFormField& field) {
    return field.FieldType == "text" || field.FieldType.empty();
}

int CountTextFields(const TFormData& form) {
    return static_cast<int>(std::count_if(form.Fields.begin(), form.Fields.end(), IsTextField));
}

}  // namespace

TFormData* TFormsParser::GetLoginForm() {
    for (auto form = forms_.rbegin(); form != forms_.rend(); ++form) {
        if (CountOfType(*form, "password") == 1 && CountTextFields(*form) == 1 &&
            CountOfType(*form, "submit") + CountOfType(*form, "image") == 1) {
            return &*form;
        }
    }
    return nullptr;
}

namespace {

// Whether a submitted name belongs to the field: the field's own name, or the
// "<name>.x" / "<name>.y" of an image button. Only those two endings are taken
// off: field names may hold dots of their own ("user.name"), and cutting at
// the first dot would match them to the wrong field or to none.
bool NameMatches(std::string_view wanted, const TFormField& field) {
    if (SameText(wanted, field.Name)) return true;
    if (wanted.size() < 2 || wanted[wanted.size() - 2] != '.') return false;
    const char axis = LowerChar(wanted.back());
    return (axis == 'x' || axis == 'y') &&
           SameText(wanted.substr(0, wanted.size() - 2), field.Name);
}

bool HasFieldFor(const TFormData& form, std::string_view name) {
    for (const TFormField& field : form.Fields) {
        if (NameMatches(name, field)) return true;
    }
    return false;
}

}  // namespace

TFormData* TFormsParser::FindFormWithFields(const std::vector<std::string>& names) {
    if (names.empty()) return nullptr;
    TFormData* best = nullptr;
    for (TFormData& form : forms_) {
        if (best && form.Fields.size() >= best->Fields.size()) continue;
        bool all = true;
        for (const std::string& name : names) {
            if (!HasFieldFor(form, name)) {
                all = false;
                break;
            }
        }
        if (all) best = &form;
    }
    return best;
}

TFormData* TFormsParser::FindFormByAction(std::string_view address) {
    const std::string_view prefix = address.substr(0, address.find('?'));
    if (prefix.empty()) return nullptr;
    for (auto form = forms_.rbegin(); form != forms_.rend(); ++form) {
        if (StartsText(prefix, form->Action)) return &*form;
    }
    return nullptr;
}

bool TFormsParser::FillLogin(std::string_view user, std::string_view password, std::string& address,
                             std::string& postData, bool& isGet) {
    TFormData* form = GetLoginForm();
    if (!form) {
        address.clear();
        return false;
    }
    for (TFormField& field : form->Fields) {
        if (IsTextField(field)) field.Value = user;
        if (field.FieldType == "password") field.Value = password;
    }
    // A form without a method is sent as GET, as browsers send it; the
    // server behind it expects the fields in the address.
    isGet = form->Method != fmPost;
    address = GetSubmitURL(*form, 0);
    postData = GetSubmitString(*form, 0);
    return true;
}

TFormField* TFormsParser::FieldByName(TFormData& form, std::string_view name) {
    for (auto field = form.Fields.rbegin(); field != form.Fields.rend(); ++field) {
        if (SameText(field->Name, name)) return &*field;
    }
    return nullptr;
}

int TFormsParser::CountOfType(const TFormData& form, std::string_view type) {
    int count = 0;
    for (const TFormField& field : form.Fields) {
        if (SameText(field.FieldType, type)) ++count;
    }
    return count;
}

// Fields and submit buttons without a name are left out, as browsers leave
// them out: a pair with an empty name means nothing to the server and could
// only confuse it. An unnamed image button still sends its click point.
std::string TFormsParser::BuildSubmitString(const TFormData& form, int n) {
    std::string pairs;
    auto add = [&pairs](std::string_view name, std::string_view value) {
        if (!pairs.empty()) pairs += '&';
        pairs += EncodeFormValue(name);
        pairs += '=';
        pairs += EncodeFormValue(value);
    };
    int buttons = 0;
    for (const TFormField& field : form.Fields) {
        const std::string& type = field.FieldType;
        if (type == "submit" || type == "image") {
            if (buttons++ != n) continue;
            if (type == "submit") {
                if (!field.Name.empty()) add(field.Name, field.Value);
            } else {
                // The click point; an unnamed image button sends "x" and "y".
                const std::string prefix = field.Name.empty() ? "" : field.Name + ".";
                add(prefix + "x", "1");
                add(prefix + "y", "1");
            }
            continue;
        }
        if (field.Name.empty()) continue;
        if ((type == "checkbox" || type == "radio") && !field.Checked) continue;
        add(field.Name, field.Value);
    }
    return pairs;
}

std::string TFormsParser::GetSubmitURL(const TFormData& form, int n) {
    if (form.Method == fmPost) return form.Action;
    // The form's fields take the place of any query the action has.
    std::string_view target = form.Action;
    target = target.substr(0, target.find('#'));
    target = target.substr(0, target.find('?'));
    return std::string(target) + "?" + BuildSubmitString(form, n);
}

std::string TFormsParser::GetSubmitString(const TFormData& form, int n) {
    return form.Method == fmPost ? BuildSubmitString(form, n) : std::string();
}

}  // namespace quillon

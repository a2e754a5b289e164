// libFuzzer target for the forms reader and the form encoder.
//
// The input is a page of "http://host/dir/page.html". For every form found
// and every button of it (and one past the last), each run checks that:
// - the submit string holds no space, control byte or "#" and decodes to the
//   name and value of each field that is sent, in order;
// - a GET submit address has no fragment and holds the submit string after
//   its "?";
// - a form action holds no line break, which would end a request line.
// Filling a login form gives a POST body or GET address of the same encoding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "html/FastHTMLParser.h"
#include "html/HTMLForms.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;

// No byte that would end or split a value: bytes up to the space, and "#".
// (DEL and bytes of 128 and above are sent as they are.)
bool IsFormEncoded(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '#') return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

std::string Decode(std::string_view text) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '+') {
            out += ' ';
        } else if (text[k] == '%' && k + 2 < text.size() && HexValue(text[k + 1]) >= 0 &&
                   HexValue(text[k + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[k + 1]) * 16 + HexValue(text[k + 2]));
            k += 2;
        } else {
            out += text[k];
        }
    }
    return out;
}

// The name=value pairs a form sends for its n-th button, as the reader's
// fields say they should be sent.
std::vector<std::string> ExpectedPairs(const TFormData& form, int n) {
    std::vector<std::string> pairs;
    int buttons = 0;
    for (const TFormField& field : form.Fields) {
        if (field.FieldType == "submit" || field.FieldType == "image") {
            if (buttons++ != n) continue;
            if (field.FieldType == "submit") {
                if (!field.Name.empty()) pairs.push_back(field.Name + "=" + field.Value);
            } else {
                const std::string prefix = field.Name.empty() ? "" : field.Name + ".";
                pairs.push_back(prefix + "x=1");
                pairs.push_back(prefix + "y=1");
            }
            continue;
        }
        if (field.Name.empty()) continue;
        if ((field.FieldType == "checkbox" || field.FieldType == "radio") && !field.Checked)
            continue;
        pairs.push_back(field.Name + "=" + field.Value);
    }
    return pairs;
}

std::string DecodedPairs(std::string_view encoded) {
    std::string out;
    while (!encoded.empty()) {
        const std::size_t amp = encoded.find('&');
        const std::string_view pair = encoded.substr(0, amp);
        const std::size_t eq = pair.find('=');
        Require(eq != std::string_view::npos, "a submit pair without \"=\"", "", encoded);
        out += Decode(pair.substr(0, eq)) + "=" + Decode(pair.substr(eq + 1)) + "\n";
        if (amp == std::string_view::npos) break;
        encoded.remove_prefix(amp + 1);
    }
    return out;
}

void CheckSubmission(const TFormData& form, int n) {
    const std::string encoded = TFormsParser::BuildSubmitString(form, n);
    Require(IsFormEncoded(encoded), "a submit string holds a byte the encoding forbids", "",
            encoded);
    std::string expected;
    for (const std::string& pair : ExpectedPairs(form, n)) expected += pair + "\n";
    const std::string decoded = DecodedPairs(encoded);
    Require(decoded == expected, "a submit string does not decode to the fields sent", expected,
            decoded);
    if (form.Method != fmPost) {
        const std::string address = TFormsParser::GetSubmitURL(form, n);
        const std::size_t question = address.find('?');
        Require(question != std::string::npos && address.substr(question + 1) == encoded &&
                    address.find('#') == std::string::npos,
                "a GET submit address is not the target, \"?\" and the submit string", encoded,
                address);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    TFastHTMLParser parser;
    parser.DocumentAddress = "http://host/dir/page.html";
    TFormsParser forms(parser);
    parser.ReadHTMLString(page, dtHTML);

    for (int f = 0; f < forms.FormCount(); ++f) {
        const TFormData& form = forms.Form(f);
        Require(form.Action.find_first_of("\r\n") == std::string::npos,
                "a form action holds a line break", "", form.Action);
        const int buttons =
            TFormsParser::CountOfType(form, "submit") + TFormsParser::CountOfType(form, "image");
        for (int n = 0; n <= buttons; ++n) CheckSubmission(form, n);
    }

    std::string address, postData;
    bool isGet = false;
    if (forms.FillLogin("us er&=%", "p#ss+w\xc3\xa9", address, postData, isGet)) {
        Require(IsFormEncoded(postData), "a login body holds a byte the encoding forbids", "",
                postData);
        Require(!isGet || postData.empty(), "a GET login carries a body", "", postData);
    }
    return 0;
}

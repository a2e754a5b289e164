#include "html/HTMLForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "html/FastHTMLParser.h"

namespace quillon {
namespace {

// "<Action> <get|post|->:" and the fields, one line per form. A field is
// "<type or ->:<name>", then "=<value>" when it has one (a select always),
// "*" when checked and "[options]" when it has options.
std::string Describe(TFormsParser& forms) {
    static const char* const kMethods[] = {"-", "get", "post"};
    std::string text;
    for (int i = 0; i < forms.FormCount(); ++i) {
        const TFormData& form = forms.Form(i);
        if (!text.empty()) text += '\n';
        text += form.Action + " " + kMethods[form.Method] + ":";
        const char* separator = " ";
        for (const TFormField& field : form.Fields) {
            text += separator;
            separator = "; ";
            text += (field.FieldType.empty() ? "-" : field.FieldType) + ":" + field.Name;
            if (field.HasValue || field.FieldType == "select") text += "=" + field.Value;
            if (field.Checked) text += "*";
            if (!field.Options.empty()) {
                text += " [";
                for (std::size_t o = 0; o < field.Options.size(); ++o) {
                    text += (o ? "," : "") + field.Options[o];
                }
                text += "]";
            }
        }
    }
    return text;
}

class FormsTest : public ::testing::Test {
protected:
    TFormsParser& Read(const std::string& html, const std::string& documentAddress = "") {
        parser_.DocumentAddress = documentAddress;
        parser_.ReadHTMLString(html, dtHTML);
        return forms_;
    }

    TFastHTMLParser parser_;
    TFormsParser forms_{parser_};
};

struct ExtractCase {
    const char* documentAddress;
    const char* html;
    const char* expected;
};

TEST_F(FormsTest, ExtractsFormsWithTheirFields) {
    const ExtractCase cases[] = {
        {"", "<form action=1 method=get><input type=text name=user value=test></form>",
         "/1 get: text:user=test"},
        {"",
         "<form action=1 method=get><input type=text name=user value=test></form>"
         "<form action=1 method=get><input type=text name=user value=test></form>",
         "/1 get: text:user=test\n/1 get: text:user=test"},
        {"",
         "<form action=1 method=get><select name=url><option value=\"1=2\" selected=selected>"
         "<option value=\"2=3\"></select></form>",
         "/1 get: select:url=1=2 [1=2,2=3]"},
        // Method ignoring case; anything but get and post is none.
        {"", "<form action=a method=POST></form><form action=b method=put></form><form action=c>",
         "/a post:\n/b -:\n/c -:"},
        // The base href wins over the document address; the action's
        // references are decoded before it is resolved.
        {"http://h/dir/page.html",
         "<base href=\"http://other/x/\"><form action=\"s.php?a=1&amp;b=2&#38;c=3&amp;lt;\">",
         "http://other/x/s.php?a=1&b=2&c=3&lt; -:"},
        {"http://h/dir/page.html", "<base href=\"../up/\"><form action=s>", "http://h/up/s -:"},
        // No action, an empty one or a bare fragment: the page itself.
        {"http://h/dir/page.html?id=4",
         "<form method=post></form><form action=\"#\"></form><form action=\"\"></form>"
         "<form action=\"  login  \"></form>",
         "http://h/dir/page.html?id=4 post:\nhttp://h/dir/page.html?id=4 -:\n"
         "http://h/dir/page.html?id=4 -:\nhttp://h/dir/login -:"},
        // Tabs and line breaks inside the action and the base are dropped, as
        // browsers do.
        {"http://h/dir/page.html", "<form action=\"log\non.cgi?realm=s\r\n\t&amp;x=1\">",
         "http://h/dir/logon.cgi?realm=s&x=1 -:"},
        {"http://h/dir/page.html", "<base href=\"http://sso.ex\nample/a/\"><form action=b>",
         "http://sso.example/a/b -:"},
        {"http://h/dir/page.html",
         "<form action=\"javascript:void(0)\"></form><form action=\"mailto:desk@h\"></form>",
         "javascript:void(0) -:\nmailto:desk@h -:"},
        // Inputs outside a form and closing input tags are no fields; "/>"
        // and attribute names in any case are; the first of two equal
        // attributes counts; "<form/>" opens a form.
        {"",
         "<input name=a><form action=f><input name=b /></input><INPUT Type=TEXT NAME=c Value>"
         "<input name=first name=second checked></form><input name=d><form action=g />"
         "<input type=hidden name=e value=1>",
         "/f -: -:b; text:c=; -:first*\n/g -: hidden:e=1"},
        // Options without a value add nothing but an option's text is what
        // it sends; the last selected option wins; a select that is never
        // closed runs to the end of the page.
        {"",
         "<form><select name=s><option> One\n  two </option><option value=2>Two</select>"
         "<select name=t><option value=a selected><option value=b selected><option value=c>"
         "</select><input name=after></form>"
         "<form><select name=u><option value=1></option><input name=lost></form>",
         " -: select:s=One two [2]; select:t=b [a,b,c]; -:after\n -: select:u=1 [1]"},
        // Character references in names and values are decoded once; numeric
        // ones only in the range of plain ASCII.
        {"", "<form><input name=\"a&amp;b\" value=\"x&quot;y&#61;&#X3D;&amp;#61;&#128;&bogus;\">",
         " -: -:a&b=x\"y==&#61;&#128;&bogus;"},
    };
    for (const ExtractCase& c : cases) {
        EXPECT_EQ(Describe(Read(c.html, c.documentAddress)), c.expected) << c.html;
    }
}

TEST_F(FormsTest, FieldsPointAtTheirTagRecords) {
    Read("<form action=x><input name=a><select name=b><option value=1></select></form>");
    const TFormData& form = forms_.Form(0);
    ASSERT_NE(form.FormTag, nullptr);
    EXPECT_TRUE(form.FormTag->NameEquals("form"));
    ASSERT_EQ(form.Fields.size(), 2u);
    EXPECT_TRUE(form.Fields[0].Tag->NameEquals("input"));
    EXPECT_TRUE(form.Fields[1].Tag->NameEquals("select"));
    EXPECT_THROW(forms_.Form(1), std::out_of_range);
}

struct LoginCase {
    const char* html;
    const char* address;  // empty: no login form
    const char* postData;
    bool isGet;
};

TEST_F(FormsTest, FindsAndFillsTheLoginForm) {
    const LoginCase cases[] = {
        {"<form action=1></form><form action=2 method=get><input type=text name=u>"
         "<input type=password name=p><input type=submit name=sub value=sub></form>"
         "<form action=3><input type=text><input type=text><input type=password>"
         "<input type=submit></form>",
         "/2?u=user&p=pass&sub=sub", "", true},
        // Without a method a browser sends the form as GET.
        {"<form action=login><input type=text name=u><input type=password name=p>"
         "<input type=submit></form>",
         "/login?u=user&p=pass", "", true},
        {"<form action=login method=post><input type=hidden name=t value=\"a/b+c=\">"
         "<input type=text name=u><INPUT TYPE=PASSWORD name=p><input type=image name=go></form>",
         "/login", "t=a%2Fb%2Bc%3D&u=user&p=pass&go.x=1&go.y=1", false},
        // Searching from the last form back.
        {"<form action=first method=post><input type=text name=a><input type=password name=b>"
         "<input type=submit></form>"
         "<form action=second method=post><input type=text name=c><input type=password name=d>"
         "<input type=submit></form>",
         "/second", "c=user&d=pass", false},
        // An input without a type is a text field.
        {"<form action=login method=post><input name=u><input type=password name=p>"
         "<input type=submit></form>",
         "/login", "u=user&p=pass", false},
        // Not login forms: two text fields (also when one has no type), two
        // buttons, no button, two passwords.
        {"<form><input type=text><input type=text><input type=password><input type=submit>"
         "</form><form><input type=text><input type=password><input type=submit>"
         "<input type=image></form><form><input type=text><input type=password></form>"
         "<form><input name=u><input type=text><input type=password><input type=submit></form>"
         "<form><input type=text><input type=password><input type=password>"
         "<input type=submit></form>",
         "", "", false},
    };
    for (const LoginCase& c : cases) {
        Read(c.html);
        std::string address = "untouched";
        std::string postData = "untouched";
        bool isGet = false;
        const bool found = forms_.FillLogin("user", "pass", address, postData, isGet);
        EXPECT_EQ(address, c.address) << c.html;
        EXPECT_EQ(found, forms_.GetLoginForm() != nullptr) << c.html;
        if (found) {
            EXPECT_EQ(postData, c.postData) << c.html;
            EXPECT_EQ(isGet, c.isGet) << c.html;
        } else {
            EXPECT_EQ(postData, "untouched");
        }
    }
}

TEST_F(FormsTest, LoginCredentialsAreEncodedOnce) {
    Read(
        "<form action=in method=post><input type=text name=\"user name\" value=\"old\">"
        "<input type=password name=pw value=\"%41\"><input type=submit></form>");
    std::string address, postData;
    bool isGet = true;
    ASSERT_TRUE(forms_.FillLogin("ann@example.com", "p&ss w=rd%41+#$", address, postData, isGet));
    EXPECT_EQ(postData, "user%20name=ann@example.com&pw=p%26ss%20w%3Drd%2541%2B%23%24");
    EXPECT_FALSE(isGet);
    // The plain values are kept on the fields.
    EXPECT_EQ(forms_.GetLoginForm()->Fields[1].Value, "p&ss w=rd%41+#$");
}

struct SubmitCase {
    std::string html;
    int button;
    const char* url;
    const char* postData;
};

TEST_F(FormsTest, BuildsTheSubmissionForTheChosenButton) {
    const char* const buttons =
        "<input type=text name=t value=v><input type=submit name=a value=A>"
        "<input type=image name=b><input type=submit name=c value=C></form>";
    const SubmitCase cases[] = {
        {"<form method=post><input name=text type=text value=test>"
         "<input type=radio name=rad checked><input type=checkbox name=check value=1></form>",
         0, "", "text=test&rad="},
        {"<form action=f method=post>", 0, "/f", ""},
        {std::string("<form action=f method=post>") + buttons, 0, "/f", "t=v&a=A"},
        {std::string("<form action=f method=get>") + buttons, 1, "/f?t=v&b.x=1&b.y=1", ""},
        {std::string("<form action=f>") + buttons, 2, "/f?t=v&c=C", ""},
        {std::string("<form action=f>") + buttons, 3, "/f?t=v", ""},
        // The fields replace the action's query; the fragment goes.
        {"<form action=\"s?old=1#top\"><input type=hidden name=q value=\"a b\"></form>", 0,
         "/s?q=a%20b", ""},
        // Fields without a name send nothing; an unnamed image sends x and y.
        {"<form action=f method=post><input value=lost><input type=submit value=Go>"
         "<input type=image><input type=checkbox checked><input type=text name=n value=1>",
         1, "/f", "x=1&y=1&n=1"},
        // Checked boxes and radios only; every other type always; a select its
        // value.
        {"<form action=f method=post><input type=checkbox name=c1 value=1 checked>"
         "<input type=checkbox name=c2 value=2><input type=radio name=r value=x>"
         "<input type=radio name=r value=y checked><input type=search name=s>"
         "<input type=password name=p value=\"a&amp;b\"><select name=sel><option>first"
         "<option value=\"2&amp;3\" selected>second</select>",
         0, "/f", "c1=1&r=y&s=&p=a%26b&sel=2%263"},
        // Names and values each encoded.
        {"<form action=f method=post><input type=hidden name=\"a=b&c\" value=\"/x?y=1&z=%20+#$\">",
         0, "/f", "a%3Db%26c=%2Fx?y%3D1%26z%3D%2520%2B%23%24"},
    };
    for (const SubmitCase& c : cases) {
        Read(c.html);
        ASSERT_EQ(forms_.FormCount(), 1) << c.html;
        const TFormData& form = forms_.Form(0);
        EXPECT_EQ(TFormsParser::GetSubmitURL(form, c.button), c.url) << c.html;
        EXPECT_EQ(TFormsParser::GetSubmitString(form, c.button), c.postData) << c.html;
    }
}

TEST_F(FormsTest, FieldLookupsIgnoreCase) {
    Read(
        "<form><input type=Hidden name=Token value=1><input type=TEXT name=q>"
        "<input type=hidden name=token value=2><input type=text name=other></form>");
    TFormData& form = forms_.Form(0);
    EXPECT_EQ(TFormsParser::CountOfType(form, "HIDDEN"), 2);
    EXPECT_EQ(TFormsParser::CountOfType(form, "text"), 2);
    EXPECT_EQ(TFormsParser::CountOfType(form, "password"), 0);
    TFormField* token = TFormsParser::FieldByName(form, "TOKEN");
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->Value, "2");
    EXPECT_EQ(TFormsParser::FieldByName(form, "missing"), nullptr);

    // What a caller fills in is what the form sends.
    TFormsParser::FieldByName(form, "Q")->Value = "cheap flights";
    EXPECT_EQ(TFormsParser::GetSubmitURL(form, 0), "?Token=1&q=cheap%20flights&token=2&other=");
}

TEST_F(FormsTest, FindsTheSmallestFormHoldingTheNamedFields) {
    Read(
        "<form action=a><input name=q><input type=submit name=go></form>"
        "<form action=b><input name=user><input type=password name=pass>"
        "<input type=checkbox name=remember><input type=submit name=go></form>"
        "<form action=c><input name=user><input type=password name=pass>"
        "<input type=image name=go></form>"
        "<form action=d><input type=hidden name=user.name><input name=x></form>"
        "<form action=e><input name=User><input type=password name=Pass>"
        "<input type=image name=go></form>");
    const struct {
        std::vector<std::string> names;
        const char* action;  // empty: none
    } cases[] = {
        {{"user", "pass"}, "/c"},  // fewest fields; "/e" ties and comes later
        {{"USER", "remember"}, "/b"},
        {{"go"}, "/a"},
        {{"go.x", "user"}, "/c"},  // an image button's coordinate
        {{"q.Y"}, "/a"},
        {{"user.name"}, "/d"},  // a name with a dot of its own
        {{"user.nam"}, ""},
        {{"user", "nothere"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        const TFormData* form = forms_.FindFormWithFields(c.names);
        EXPECT_EQ(form ? form->Action : "", c.action) << c.names.size() << " names";
    }
}

TEST_F(FormsTest, FindsTheLastFormWhoseActionBeginsWithTheAddress) {
    Read(
        "<form action=\"http://h/login.php\"></form><form action=\"http://h/search\"></form>"
        "<form action=\"http://h/login.php?step=2\"></form>",
        "http://h/");
    const struct {
        const char* address;
        int index;  // -1: none
    } cases[] = {
        {"HTTP://H/LOGIN.PHP?a=1", 2},
        {"http://h/search?q=x", 1},
        {"http://h/login", 2},
        {"http://h/other", -1},
        {"", -1},
        {"?a=1", -1},
    };
    for (const auto& c : cases) {
        const TFormData* form = forms_.FindFormByAction(c.address);
        EXPECT_EQ(form ? form - &forms_.Form(0) : -1, c.index) << c.address;
    }
}

TEST_F(FormsTest, ListIsRebuiltAfterEveryRead) {
    Read("<form action=a><input name=x></form><form action=b></form>");
    EXPECT_EQ(forms_.FormCount(), 2);
    Read("<p>No forms here</p>");
    EXPECT_EQ(forms_.FormCount(), 0);
    parser_.ReadHTMLString("<form action=c>", dtHTML);
    EXPECT_EQ(Describe(forms_), "/c -:");
    // Script and style sheet reads leave no forms.
    parser_.ReadHTMLString("document.write('<form action=d>');", dtScript);
    EXPECT_EQ(forms_.FormCount(), 0);
}

TEST(FormsParserLifetime, ListsTheFormsTheParserAlreadyHolds) {
    TFastHTMLParser parser;
    parser.DocumentAddress = "http://h/a/";
    parser.ReadHTMLString("<form action=x><input name=n></form>", dtHTML);
    TFormsParser forms(parser);
    EXPECT_EQ(Describe(forms), "http://h/a/x -: -:n");
}

TEST(FormsParserLifetime, OutlivesOrDiesBeforeItsParser) {
    auto parser = std::make_unique<TFastHTMLParser>();
    { TFormsParser early(*parser); }
    // The parser must not call the plug-in that is gone.
    parser->ReadHTMLString("<form>", dtHTML);

    TFormsParser forms(*parser);
    EXPECT_EQ(forms.FormCount(), 1);
    parser.reset();
    forms.ExtractForms();
    EXPECT_EQ(forms.FormCount(), 0);
}

// Login pages as sites write them.
struct PageCase {
    const char* file;
    const char* documentAddress;
    int forms;
    int loginForm;  // index, -1 for none
    const char* address;
    const char* postData;
    bool isGet;
};

TEST(FormsOnRealPages, LoginFormAndItsSubmission) {
    const PageCase cases[] = {
        {"classic_login.html", "http://www.harbourrowing.example/members/", 1, 0,
         "http://www.harbourrowing.example/members/login.php",
         "member=ann&pass=s3cret%20%26%2B&go=Log%20in", false},
        // A form inside a script string is no form; hidden fields keep the
        // page's values, decoded once; the select sends its selected option;
        // the unchecked box and the unnamed button send nothing.
        {"csrf_login.html", "https://ledgerline.example.com/signin", 1, 0,
         "https://ledgerline.example.com/session?next=%2Fdashboard&tab=recent",
         "authenticity_token=q7Vd%2BT%2Fx3kLm9w%3D%3D"
         "&return_to=%2Freports?year%3D2023%26q%3Dprofit%20%26%20loss"
         "&workspace=acme%26co&login=ann&password=s3cret%20%26%2B",
         false},
        // The first form has passwords too, but two of them.
        {"two_forms.html", "http://forum.example.net/index.php", 2, 1,
         "http://forum.example.net/login.php?do=login",
         "s=&vb_login_username=ann&vb_login_password=s3cret%20%26%2B&cookieuser=1"
         "&dologin.x=1&dologin.y=1",
         false},
        // The action is resolved against the base href, not the page.
        {"base_login.html", "http://intranet.example.org/start.html", 1, 0,
         "https://sso.example.org/auth/logon.cgi?realm=staff",
         "username=ann&password=s3cret%20%26%2B", false},
        {"search_get.html", "http://library.example.gov/", 1, -1, "", "", false},
    };
    for (const PageCase& c : cases) {
        TFastHTMLParser parser;
        TFormsParser forms(parser);
        parser.DocumentAddress = c.documentAddress;
        parser.ReadHTMLFile(std::string(QUILLON_TEST_DATA) + "/forms/" + c.file, dtHTML);
        EXPECT_EQ(forms.FormCount(), c.forms) << c.file;
        const TFormData* login = forms.GetLoginForm();
        EXPECT_EQ(login ? login - &forms.Form(0) : -1, c.loginForm) << c.file;

        std::string address;
        std::string postData;
        bool isGet = true;
        forms.FillLogin("ann", "s3cret &+", address, postData, isGet);
        EXPECT_EQ(address, c.address) << c.file;
        if (login) {
            EXPECT_EQ(postData, c.postData) << c.file;
            EXPECT_EQ(isGet, c.isGet) << c.file;
        }
    }
}

TEST(FormsOnRealPages, SearchFormIsSentByGet) {
    TFastHTMLParser parser;
    TFormsParser forms(parser);
    parser.DocumentAddress = "http://library.example.gov/index.html";
    parser.ReadHTMLFile(std::string(QUILLON_TEST_DATA) + "/forms/search_get.html", dtHTML);
    ASSERT_EQ(forms.FormCount(), 1);
    TFormData& form = forms.Form(0);
    EXPECT_EQ(form.Method, fmGet);
    EXPECT_EQ(TFormsParser::GetSubmitString(form, 0), "");
    // Untouched, the select sends the text of its first option.
    EXPECT_EQ(TFormsParser::GetSubmitURL(form, 0),
              "http://library.example.gov/cgi-bin/search?source=home%20page&q="
              "&branch=All%20branches&available=on&go=Search");

    // A form filler looks the form up by its fields and fills what it stored.
    ASSERT_EQ(forms.FindFormWithFields({"q", "branch"}), &form);
    TFormsParser::FieldByName(form, "q")->Value = "sea & sky";
    TFormsParser::FieldByName(form, "branch")->Value = "nth";
    const std::string query = "source=home%20page&q=sea%20%26%20sky&branch=nth&available=on";
    EXPECT_EQ(TFormsParser::GetSubmitURL(form, 0),
              "http://library.example.gov/cgi-bin/search?" + query + "&go=Search");
    EXPECT_EQ(TFormsParser::GetSubmitURL(form, 1),
              "http://library.example.gov/cgi-bin/search?" + query + "&lucky=First%20match");
}

}  // namespace
}  // namespace quillon

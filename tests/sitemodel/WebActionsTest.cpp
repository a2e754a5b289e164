/*
 * Tests the web actions stored with a site: TWAFormFiller's field and value lists, SetFromRequest,
 * HandleAttribute and AttributesText, CreateWebAction, and TWebActionList's numbering and Find.
 * FieldsOf and AddFiller turn a filler into comparable pairs and add default fillers to a list.
 * ReadBack feeds written text through TParseHTML so that attributes go back into new actions. The
 * last test writes a list and reads it back this way, then writes the result again to compare the
 * text.
 */
#include "sitemodel/WebActions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/BkParseHTML.h"
#include "foundation/Exceptions.h"

namespace quillon {
namespace {

using FieldList = std::vector<std::pair<std::string, std::string>>;

// Pairs field and value by index up to Count(), so one comparison checks names, values and their
// order.
FieldList FieldsOf(const TWAFormFiller& filler) {
    FieldList fields;
    for (int i = 0; i < filler.Count(); ++i) fields.emplace_back(filler.Field(i), filler.Value(i));
    return fields;
}

// Add returns the stored action as a TWebAction reference; the cast holds because the object just
// added is a TWAFormFiller.
TWAFormFiller& AddFiller(TWebActionList& list) {
    return static_cast<TWAFormFiller&>(list.Add(std::make_unique<TWAFormFiller>()));
}

// Reads the attributes inside a site tag the way the site reader does: the
// tag reader splits them, "webaction" creates an action and adds it to the
// list, and the actions created so far take the attributes that follow.
TWebActionList ReadBack(const std::string& attributesText) {
    TWebActionList list;
    // Stays null until the first "webaction" attribute, so any attribute written before it is
    // reported as not taken.
    TWebAction* current = nullptr;
    TParseHTML reader;
    reader.OnTagDone = [&](TParseHTML&, TTag& tag) {
        for (const TAttr& attr : tag.Attrs()) {
            const std::string value = attr.value.AsString();
            if (attr.name == "webaction")
                current = &list.Add(CreateWebAction(value));
            else if (!current || !current->HandleAttribute(attr.name, value))
                ADD_FAILURE() << "attribute not taken: " << attr.name << "=" << value;
        }
    };
    // AttributesText output begins with a space, so it can follow "<site" directly.
    reader.ReadString("<site" + attributesText + ">\r\n</site>\r\n");
    return list;
}

// With post data the address keeps its query and the fields come only from the body; without it
// the address is cut at the first "?" and the query is split. Percent escapes stay as they are.
TEST(FormFiller, SetFromRequestSplitsTheFields) {
    struct Case {
        const char* address;
        const char* postData;
        const char* url;
        FieldList fields;
    };
    const Case cases[] = {
        {"http://www.example.com/?b=1&c=&d&e=123",
         "",
         "http://www.example.com/",
         {{"b", "1"}, {"c", ""}, {"d", ""}, {"e", "123"}}},
        {"http://www.example.com/login.php?from=1",
         "user=me&pass=a%20b",
         "http://www.example.com/login.php?from=1",
         {{"user", "me"}, {"pass", "a%20b"}}},
        {"http://www.example.com/page", "", "http://www.example.com/page", {}},
        {"http://h/a?b?c=1", "", "http://h/a", {{"b?c", "1"}}},
        // A name is never empty: its first byte is taken even when it is a separator.
        {"http://h/?a=1=2&&=x&", "", "http://h/", {{"a", "1=2"}, {"&", "x"}}},
        {"http://h/?=v", "", "http://h/", {{"=v", ""}}},
        {"http://h/?", "", "http://h/", {}},
    };
    for (const Case& c : cases) {
        // The stale field and Post set to true show that SetFromRequest replaces both: Post then
        // follows whether postData is non-empty.
        TWAFormFiller filler;
        filler.Add("stale", "field");
        filler.Post = true;
        filler.SetFromRequest(c.address, c.postData);
        EXPECT_EQ(filler.Url, c.url) << c.address;
        EXPECT_EQ(filler.Post, *c.postData != 0) << c.address;
        EXPECT_EQ(FieldsOf(filler), c.fields) << c.address;
    }
}

TEST(FormFiller, FieldListsStayOfEqualLength) {
    TWAFormFiller filler;
    filler.Add("a", "1");
    filler.Add("b", "");
    EXPECT_EQ(FieldsOf(filler), (FieldList{{"a", "1"}, {"b", ""}}));
    // An index past the end and a negative one both throw.
    EXPECT_THROW(filler.Field(2), Exception);
    EXPECT_THROW(filler.Value(-1), Exception);

    // Fields is public, so the lists can be pushed out of step by hand; Add then refuses with this
    // message instead of pairing "c" with the wrong value.
    filler.Fields.push_back("dangling");
    try {
        filler.Add("c", "3");
        FAIL() << "added";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Error in StringList counts in TWAFormFiller.Add");
    }

    filler.Url = "http://h/";
    filler.Post = true;
    // Clear also resets Url and Post, not just the two lists.
    filler.Clear();
    EXPECT_EQ(filler.Count(), 0);
    EXPECT_TRUE(filler.Values.empty());
    EXPECT_EQ(filler.Url, "");
    EXPECT_FALSE(filler.Post);
}

TEST(FormFiller, HandlesItsAttributes) {
    TWAFormFiller filler;
    // HTML entities are decoded in actionname, actionfield and actionvalue, while actionurl is
    // kept as it stands.
    EXPECT_TRUE(filler.HandleAttribute("actionname", "Log &amp; in"));
    EXPECT_EQ(filler.Name, "Log & in");
    // A name stored as it stands, without encoding, reads the same.
    EXPECT_TRUE(filler.HandleAttribute("actionname", "R&D login; a & b"));
    EXPECT_EQ(filler.Name, "R&D login; a & b");
    EXPECT_TRUE(filler.HandleAttribute("actionrefno", "12"));
    EXPECT_EQ(filler.RefNo, 12);
    EXPECT_TRUE(filler.HandleAttribute("actionurl", "http://h/a%20b?x=&amp;"));
    EXPECT_EQ(filler.Url, "http://h/a%20b?x=&amp;");  // an address is taken as it stands
    EXPECT_TRUE(filler.HandleAttribute("actionfield", "a&lt;b"));
    EXPECT_TRUE(filler.HandleAttribute("actionfield", "second"));
    EXPECT_TRUE(filler.HandleAttribute("actionvalue", "&quot;1&quot;"));
    // A stored field without a value of its own reads as empty.
    EXPECT_EQ(FieldsOf(filler), (FieldList{{"a<b", "\"1\""}, {"second", ""}}));

    // Attribute names match exactly and case-sensitively: "actionName" and "actionvalues" are
    // refused.
    for (const char* name : {"name", "url", "webaction", "actionvalues", "actionName"})
        EXPECT_FALSE(filler.HandleAttribute(name, "x")) << name;
    // Text that is not a number throws, while a number too large for an int is clamped to INT_MAX.
    EXPECT_THROW(filler.HandleAttribute("actionrefno", "twelve"), Exception);
    EXPECT_TRUE(filler.HandleAttribute("actionrefno", "99999999999"));
    EXPECT_EQ(filler.RefNo, INT_MAX);

    // "yes", "Y", "true" and any non-zero number such as "-3" read as true; "no", "0", the empty
    // string and other text read as false.
    const std::pair<const char*, bool> booleans[] = {
        {"yes", true}, {"Y", true},  {"true", true}, {"1", true},  {"-3", true},
        {"no", false}, {"0", false}, {"", false},    {"x", false},
    };
    for (const auto& [value, expected] : booleans) {
        EXPECT_TRUE(filler.HandleAttribute("actionpost", value));
        EXPECT_TRUE(filler.HandleAttribute("actionnotarootfile", value));
        EXPECT_EQ(filler.Post, expected) << value;
        EXPECT_EQ(filler.NotARootFile, expected) << value;
    }
}

TEST(FormFiller, AttributesText) {
    TWAFormFiller filler;
    // An unnamed filler outside a list writes its RefNo 0 as its name. False flags and an empty
    // field list are left out, but the URL is always written.
    EXPECT_EQ(filler.AttributesText(), "webaction=TWAFormFiller actionname=\"0\" actionurl=\"\"");

    filler.Name = "Log \"main\" in";
    filler.NotARootFile = true;
    filler.Url = "http://h/do it?a=\"1\">2&b=3";
    filler.Post = true;
    filler.Add("user & co", "<me>");
    filler.Add("q", "");
    // Quoted values encode quotes, ampersands and angle brackets as entities; the unquoted address
    // percent-encodes the space, quotes and ">" instead. The order is name, notarootfile, url,
    // post, then one actionfield and actionvalue pair per field.
    EXPECT_EQ(filler.AttributesText(),
              "webaction=TWAFormFiller actionname=\"Log &quot;main&quot; in\" "
              "actionnotarootfile=yes actionurl=http://h/do%20it?a=%221%22%3E2&b=3 "
              "actionpost=yes actionfield=\"user &amp; co\" actionvalue=\"&lt;me&gt;\" "
              "actionfield=\"q\" actionvalue=\"\"");
}

TEST(WebAction, CreateKnowsOnlyTheFormFiller) {
    const std::unique_ptr<TWebAction> action = CreateWebAction("TWAFormFiller");
    ASSERT_NE(dynamic_cast<TWAFormFiller*>(action.get()), nullptr);
    EXPECT_EQ(action->TypeName(), "TWAFormFiller");
    // Type names match exactly: a change of case or the base class name throws with the name in
    // the message.
    for (const char* name : {"TWAFormfiller", "TWebAction", ""}) {
        try {
            CreateWebAction(name);
            ADD_FAILURE() << "created " << name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), "Unknown WebAction type: " + std::string(name));
        }
    }
}

// Add numbers an action that has no name and RefNo 0 with one more than the largest number in use.
// A named action keeps 0, and a given 7 makes the next unnamed one 8.
TEST(WebActionList, NumbersUnnamedActions) {
    TWebActionList list;
    TWAFormFiller& first = AddFiller(list);
    EXPECT_EQ(first.RefNo, 1);
    EXPECT_EQ(first.DisplayName(), "1");

    auto named = std::make_unique<TWAFormFiller>();
    named->Name = "Login";
    EXPECT_EQ(list.Add(std::move(named)).RefNo, 0);
    auto numbered = std::make_unique<TWAFormFiller>();
    numbered->RefNo = 7;
    list.Add(std::move(numbered));
    EXPECT_EQ(AddFiller(list).RefNo, 8);

    // A number already shown as a name (an unnamed action read back) is skipped.
    auto readBack = std::make_unique<TWAFormFiller>();
    // An action named "9" occupies 9 as if it were numbered, so the next unnamed one gets 10.
    readBack->Name = "9";
    list.Add(std::move(readBack));
    EXPECT_EQ(AddFiller(list).RefNo, 10);
    EXPECT_EQ(list.Find("9"), &list.Item(4));

    auto last = std::make_unique<TWAFormFiller>();
    last->RefNo = INT_MAX;
    list.Add(std::move(last));
    // After INT_MAX the next number stays INT_MAX instead of wrapping.
    EXPECT_EQ(AddFiller(list).RefNo, INT_MAX);  // no overflow

    // There are eight actions: first, Login, 7, 8, "9", 10 and the two at INT_MAX; index 8 is past
    // the end.
    EXPECT_EQ(list.Count(), 8);
    EXPECT_THROW(list.Item(8), Exception);
    EXPECT_THROW(list.Add(nullptr), Exception);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Find matches names case-sensitively and returns the last match; an unnamed action is found by
// its number, and an empty name finds nothing.
TEST(WebActionList, FindReturnsTheLastOfAName) {
    TWebActionList list;
    for (const char* name : {"Search", "Login", "Search"}) {
        auto action = std::make_unique<TWAFormFiller>();
        action->Name = name;
        list.Add(std::move(action));
    }
    TWAFormFiller& unnamed = AddFiller(list);
    EXPECT_EQ(list.Find("Search"), &list.Item(2));
    EXPECT_EQ(list.Find("Login"), &list.Item(1));
    EXPECT_EQ(list.Find(unnamed.DisplayName()), &unnamed);
    EXPECT_EQ(list.Find("search"), nullptr);
    EXPECT_EQ(list.Find(""), nullptr);
}

TEST(WebActionList, WrittenActionsReadBackUnchanged) {
    TWebActionList list;
    TWAFormFiller& unnamed = AddFiller(list);
    unnamed.Url = "http://h/search";
    unnamed.Add("q", "a \"quoted\" & <tagged> 'word'");
    unnamed.Add("entities", "&quot; &amp; &lt;");
    unnamed.Add("lines", "one\r\ntwo\tthree");
    TWAFormFiller& login = AddFiller(list);
    login.Name = "Log \"in\" & <out>";
    login.NotARootFile = true;
    login.Post = true;  // with no address: the fields must not be taken as it
    login.Add("user", "me");
    // An empty field name and empty value must also survive the round trip.
    login.Add("", "");
    TWAFormFiller& odd = AddFiller(list);
    odd.Name = "Odd address";
    // The quote, space, ">" and double quote would end an attribute value if written raw.
    odd.Url = "'http://h/a b>c\"d";

    const std::string text = list.AttributesText();
    // Checked first, since ReadBack appends the text straight after "<site".
    ASSERT_EQ(text.front(), ' ');
    TWebActionList read = ReadBack(text);
    ASSERT_EQ(read.Count(), 3);
    const auto& readUnnamed = static_cast<const TWAFormFiller&>(read.Item(0));
    const auto& readLogin = static_cast<const TWAFormFiller&>(read.Item(1));
    const auto& readOdd = static_cast<const TWAFormFiller&>(read.Item(2));

    EXPECT_EQ(readUnnamed.Name, "1");  // written with its number as its name
    EXPECT_EQ(readUnnamed.Url, unnamed.Url);
    EXPECT_FALSE(readUnnamed.Post);
    EXPECT_FALSE(readUnnamed.NotARootFile);
    EXPECT_EQ(FieldsOf(readUnnamed), FieldsOf(unnamed));

    EXPECT_EQ(readLogin.Name, login.Name);
    EXPECT_TRUE(readLogin.NotARootFile);
    EXPECT_TRUE(readLogin.Post);
    // The login had no address; it reads back empty, so none of its fields was taken as one.
    EXPECT_EQ(readLogin.Url, "");
    EXPECT_EQ(FieldsOf(readLogin), FieldsOf(login));

    // The address keeps its meaning; the bytes that would end it are encoded.
    EXPECT_EQ(readOdd.Url, "%27http://h/a%20b%3Ec%22d");
    EXPECT_EQ(readOdd.Name, "Odd address");
    EXPECT_EQ(readOdd.Count(), 0);

    // Writing the read-back list gives the same text, so the encoding is stable after one round
    // trip.
    EXPECT_EQ(read.AttributesText(), text);
}

}  // namespace
}  // namespace quillon

#pragma once

// Web actions: what to do on a page of a site that can only be reached by
// filling in a form. They are stored as attributes inside the site's entry.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class TWebAction {
public:
    virtual ~TWebAction() = default;

    std::string Name;
    int RefNo = 0;
    bool NotARootFile = false;  // the start page using this action is not a root file

    // Name, or RefNo in decimal when Name is empty.
    std::string DisplayName() const;

    // Takes one attribute of a stored site entry (name lower-case); false when
    // the name is not one of this action's.
    virtual bool HandleAttribute(const std::string& name, const std::string& value);

    // The stored attributes, beginning with "webaction=" and the type name.
    // Every value reads back unchanged through HandleAttribute.
    virtual std::string AttributesText() const;

    // The name CreateWebAction makes this kind of action from.
    virtual std::string_view TypeName() const = 0;
};

// Fills in a form: the i-th value goes into the field named by the i-th name.
// Field and value texts are kept as they appear in a query or post data.
class TWAFormFiller : public TWebAction {
public:
    std::string Url;  // the form's action address
    bool Post = false;
    std::vector<std::string> Fields;
    std::vector<std::string> Values;

    bool HandleAttribute(const std::string& name, const std::string& value) override;
    std::string AttributesText() const override;
    std::string_view TypeName() const override { return "TWAFormFiller"; }

    void Clear();
    // Raises Exception when Fields and Values do not stay of equal length.
    void Add(std::string field, std::string value);
    int Count() const { return static_cast<int>(Fields.size()); }
    // Raise Exception for an index outside 0..Count()-1. A field read from a
    // stored entry without a value of its own has the empty value.
    const std::string& Field(int index) const;
    const std::string& Value(int index) const;

    // Takes the form from a request: with post data, Url is the address and
    // the fields come from the post data; without, the address is split at
    // its first "?" into Url and the fields.
    void SetFromRequest(std::string_view address, std::string_view postData);
};

// Raises Exception("Unknown WebAction type: <name>") for a name other than
// "TWAFormFiller".
std::unique_ptr<TWebAction> CreateWebAction(std::string_view typeName);

// The ordered, owning list of a site's web actions. Unnamed actions are told
// apart by the reference numbers the list gives them.
class TWebActionList {
public:
    // Appends the action (not null). A named or numbered action moves the
    // next reference number above its own; any other takes the next number
    // that is not already another action's display name.
    TWebAction& Add(std::unique_ptr<TWebAction> action);
    // The last action whose display name is name, or nullptr.
    TWebAction* Find(std::string_view name);
    void Clear() { items_.clear(); }
    // Removes and frees action; nothing when it is not in the list.
    void Remove(const TWebAction* action);
    int Count() const { return static_cast<int>(items_.size()); }
    // Raises Exception for an index outside 0..Count()-1.
    TWebAction& Item(int index);
    // Each action's attributes, each preceded by a space.
    std::string AttributesText() const;

private:
    std::vector<std::unique_ptr<TWebAction>> items_;
    int nextRefNo_ = 1;
};

}  // namespace quillon

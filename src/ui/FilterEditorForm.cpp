/*
 * Edits one filter rule through a radio group for the kind and combo boxes for field and match
 * type. Combo indexes map to enum values through kFields and the two match tables. FieldChanged
 * refills the match box with text or size captions whenever the field changes, and Rule reads the
 * controls back through the same tables. Before closing, both accept and reject pass the value to
 * CheckFilterValue; an Exception it throws is shown through showError_ and keeps the dialog open.
 */
#include "ui/FilterEditorForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "foundation/Exceptions.h"
#include "ui/DialogControls.h"

namespace quillon {
namespace {

struct TFieldChoice {
    const char* Caption;
    TFilterField Field;
};
// The order of kFields is the order of the field box, so row i of the box is kFields[i].
constexpr TFieldChoice kFields[] = {
    {"Entire path", fldEntirePath}, {"Entire filename", fldEntireFileName},
    {"File name", fldFile},         {"Extension", fldExtension},
    {"Path", fldPath},              {"Folder item", fldFolder},
    {"Server", fldServer},          {"Query string", fldQuery},
    {"Mime-type", fldMimeType},     {"Size", fldSize},
};
constexpr const char* kTextMatches[] = {"Equals", "Doesn't equal", "Contains", "Doesn't contain"};
constexpr const char* kSizeMatches[] = {"Equals", "Doesn't equal", "Is greater than",
                                        "Is less than"};
// Each value table runs parallel to its caption table, entry for entry.
constexpr TFilterMatch kTextMatchValues[] = {fmEqual, fmNotEqual, fmContains, fmNotContains};
constexpr TFilterMatch kSizeMatchValues[] = {fmEqual, fmNotEqual, fmLarger, fmSmaller};

// A field not in the table shows as the first row, "Entire path".
int FieldIndex(TFilterField field) {
    const auto* found = std::find_if(std::begin(kFields), std::end(kFields),
                                     [field](const TFieldChoice& c) { return c.Field == field; });
    return found == std::end(kFields) ? 0 : static_cast<int>(found - std::begin(kFields));
}

// Each match table has 4 entries; a match not in the table shows as the first row.
int MatchIndex(TFilterMatch match, bool size) {
    const TFilterMatch* values = size ? kSizeMatchValues : kTextMatchValues;
    for (int i = 0; i < 4; ++i)
        if (values[i] == match) return i;
    return 0;
}

}  // namespace

TFilterItem TFilterEditorForm::NewRule() {
    TFilterItem rule;
    rule.Kind = fkInclude;
    rule.Field = fldEntirePath;
    rule.Match = fmEqual;
    return rule;
}

TFilterEditorForm::TFilterEditorForm(const TFilterItem& rule, QWidget* parent)
    : QDialog(parent), showError_(ShowDialogError) {
    setWindowTitle(QStringLiteral("Filter Editor"));
    auto* kinds = new QHBoxLayout;
    kind_ = AddRadioButtons(this, *kinds, {"Include", "Exclude", "Require"});
    kinds->addStretch();

    field_ = new QComboBox;
    for (const TFieldChoice& choice : kFields) field_->addItem(QString::fromUtf8(choice.Caption));
    match_ = new QComboBox;
    value_ = new QLineEdit;
    value_->setMinimumWidth(200);
    auto* fieldLabel = new QLabel(QStringLiteral("(Field)"));
    fieldLabel->setBuddy(field_);
    auto* matchLabel = new QLabel(QStringLiteral("(Match type)"));
    matchLabel->setBuddy(match_);
    valueLabel_ = new QLabel(QStringLiteral("(Value)"));
    valueLabel_->setBuddy(value_);
    auto* row = new QGridLayout;
    row->addWidget(fieldLabel, 0, 0);
    row->addWidget(matchLabel, 0, 1);
    row->addWidget(valueLabel_, 0, 2);
    row->addWidget(field_, 1, 0);
    row->addWidget(match_, 1, 1);
    row->addWidget(value_, 1, 2);
    row->setColumnStretch(2, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFilterEditorForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFilterEditorForm::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kinds);
    layout->addLayout(row);
    layout->addStretch();
    layout->addWidget(buttons);

    // rule.Kind is used directly as a button id; a kind with no button leaves none checked.
    CheckRadio(*kind_, rule.Kind);
    field_->setCurrentIndex(FieldIndex(rule.Field));
    // Called directly because the signal is connected only at the end; it fills the match box for
    // the first field before its index is set.
    FieldChanged();
    match_->setCurrentIndex(MatchIndex(rule.Match, rule.Field == fldSize));
    value_->setText(QString::fromStdString(rule.Value));
    // Connected last, so the setup above does not run FieldChanged a second time.
    connect(field_, &QComboBox::currentIndexChanged, this, &TFilterEditorForm::FieldChanged);
}

void TFilterEditorForm::FieldChanged() {
    const bool size = kFields[field_->currentIndex()].Field == fldSize;
    // Keeps the row position across the switch; for example, "Contains" (row 2) becomes "Is
    // greater than". An empty box gives -1, which is clamped to 0.
    const int kept = std::max(match_->currentIndex(), 0);
    match_->clear();
    for (const char* caption : size ? kSizeMatches : kTextMatches)
        match_->addItem(QString::fromUtf8(caption));
    match_->setCurrentIndex(kept);
    // Size values are entered in Kb.
    valueLabel_->setText(size ? QStringLiteral("(Value in Kb)") : QStringLiteral("(Value)"));
}

TFilterItem TFilterEditorForm::Rule() const {
    TFilterItem rule;
    // No checked button (-1) reads as the first kind.
    rule.Kind = static_cast<TFilterKind>(std::max(kind_->checkedId(), 0));
    rule.Field = kFields[field_->currentIndex()].Field;
    const int match = std::max(match_->currentIndex(), 0);
    rule.Match = rule.Field == fldSize ? kSizeMatchValues[match] : kTextMatchValues[match];
    rule.Value = value_->text().toStdString();
    return rule;
}

bool TFilterEditorForm::ValueAllowed() {
    try {
        CheckFilterValue(value_->text().toStdString());
        return true;
    } catch (const Exception& error) {
        showError_(this, QString::fromUtf8(error.what()));
        value_->setFocus();
        return false;
    }
}

void TFilterEditorForm::accept() {
    if (ValueAllowed()) QDialog::accept();
}

void TFilterEditorForm::reject() {
    // Escape and the window's close button also go through reject, so they are refused in the same
    // case.
    if (ValueAllowed()) QDialog::reject();
}

}  // namespace quillon

/*
 * Builds the Filters page and keeps its rule list, buttons and expression box in step with rules_.
 * Delete, Move Up and Move Down change rules_, reread the site's advanced expression into the box,
 * then call ShowRules. ShowRules re-evaluates the filter test window, refills the list from rules_
 * and selects a row. The rule editor opens without blocking and changes rules_ only when it is
 * accepted. The advanced checkbox and the expression box write straight into the site and mark the
 * file settings changed.
 */
#include "ui/SiteWizardForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/FilterRuleList.h"
#include "sitemodel/Site.h"
#include "ui/DialogControls.h"
#include "ui/FilterEditorForm.h"
#include "ui/FilterTestForm.h"

namespace quillon {

QWidget* TSiteWizardForm::NewFiltersPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* rulesLabel = new QLabel(QStringLiteral("Rules:"));
    ruleList_ = new QListWidget;
    rulesLabel->setBuddy(ruleList_);
    layout->addWidget(rulesLabel, 0, 0);
    layout->addWidget(ruleList_, 1, 0);
    auto* buttons = new QVBoxLayout;
    auto* newRule = new QPushButton(QStringLiteral("Ne&w"));
    editRule_ = new QPushButton(QStringLiteral("&Edit"));
    deleteRule_ = new QPushButton(QStringLiteral("&Delete"));
    auto* test = new QPushButton(QStringLiteral("&Test"));
    moveUp_ = new QPushButton(QStringLiteral("Move &Up"));
    moveDown_ = new QPushButton(QStringLiteral("Move &Down"));
    for (QPushButton* button : {newRule, editRule_, deleteRule_, test, moveUp_, moveDown_})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 1);
    advancedFiltering_ = new QCheckBox(QStringLiteral("Use advanced &filter expression"));
    layout->addWidget(advancedFiltering_, 2, 0, 1, 2);
    auto* expressionRow = new QHBoxLayout;
    expressionLabel_ = new QLabel(QStringLiteral("Expression:"));
    expression_ = new QLineEdit;
    expressionLabel_->setBuddy(expression_);
    expressionRow->addWidget(expressionLabel_);
    expressionRow->addWidget(expression_, 1);
    layout->addLayout(expressionRow, 3, 0, 1, 2);

    // A new selection re-runs ApplyEnabling, which asks rules_ which of Edit, Delete, Move Up and
    // Move Down the current row allows.
    connect(ruleList_, &QListWidget::currentRowChanged, this, &TSiteWizardForm::ApplyEnabling);
    connect(newRule, &QPushButton::clicked, this, [this] { OpenFilterEditor(-1); });
    connect(editRule_, &QPushButton::clicked, this,
            [this] { OpenFilterEditor(ruleList_->currentRow()); });
    connect(test, &QPushButton::clicked, this, [this] {
        // The window is re-evaluated before it is shown, so it reflects the current rules and
        // expression. It is raised in case it was already open.
        filterTest_->Evaluate();
        filterTest_->show();
        filterTest_->raise();
    });
    connect(deleteRule_, &QPushButton::clicked, this, [this] {
        const int row = ruleList_->currentRow();
        rules_->Delete(row);
        expression_->setText(Text(site_.AdvancedExpression()));
        // The selection moves to the rule that took the deleted one's place, or to the new last
        // row. Deleting row 4 of 5 rules leaves 4 rules, and min(4, 3) selects row 3.
        ShowRules(std::min(row, rules_->Count() - 1));
    });
    connect(moveUp_, &QPushButton::clicked, this, [this] {
        const int row = ruleList_->currentRow();
        // The expression and list are refreshed only when rules_ reports that the move happened.
        // The selection then follows the moved rule to row - 1.
        if (rules_->MoveUp(row)) {
            expression_->setText(Text(site_.AdvancedExpression()));
            ShowRules(row - 1);
        }
    });
    connect(moveDown_, &QPushButton::clicked, this, [this] {
        const int row = ruleList_->currentRow();
        if (rules_->MoveDown(row)) {
            expression_->setText(Text(site_.AdvancedExpression()));
            ShowRules(row + 1);
        }
    });
    connect(advancedFiltering_, &QCheckBox::toggled, this, [this](bool on) {
        // Ignored while loading_, so filling the checkbox neither changes the site nor marks the
        // settings changed.
        if (loading_) return;
        site_.SetAdvancedFiltering(on);
        rules_->SetFileSettingsChanged();
        ShowRules(ruleList_->currentRow());
    });
    // textEdited fires only for typing. Each keystroke stores the expression in the site, marks
    // the file settings changed and re-evaluates the test window; it does not re-run
    // ApplyEnabling.
    connect(expression_, &QLineEdit::textEdited, this, [this](const QString& text) {
        site_.SetAdvancedExpression(Text(text));
        rules_->SetFileSettingsChanged();
        filterTest_->Evaluate();
    });
    return page;
}

void TSiteWizardForm::OpenFilterEditor(int row) {
    // A row below zero opens the editor on TFilterEditorForm::NewRule(), any other row on
    // rules_->Rule(row).
    auto* editor =
        new TFilterEditorForm(row < 0 ? TFilterEditorForm::NewRule() : rules_->Rule(row), this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // row is captured by value, so the editor replaces the rule that was current when it opened. A
    // new rule is appended and selected as the last row.
    connect(editor, &QDialog::accepted, this, [this, editor, row] {
        if (row < 0) {
            rules_->Append(editor->Rule());
            ShowRules(rules_->Count() - 1);
        } else {
            rules_->Replace(row, editor->Rule());
            ShowRules(row);
        }
    });
    editor->open();
}

void TSiteWizardForm::ShowRules(int select) {
    // The test window is re-evaluated first so it reflects the changed rules.
    filterTest_->Evaluate();
    ruleList_->clear();
    // The list is rebuilt wholly from rules_->Texts(), so its rows always match the rule indexes
    // that the buttons pass back.
    for (const std::string& text : rules_->Texts()) ruleList_->addItem(Text(text));
    ruleList_->setCurrentRow(select);
    // ApplyEnabling runs last, so the rule buttons match the row just selected.
    ApplyEnabling();
}

}  // namespace quillon

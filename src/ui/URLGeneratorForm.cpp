/*
 * Builds a dialog whose six line edits start from a default-constructed TURLGeneratorInput and
 * rebuilds the address list whenever any of them changes. Generate copies all six texts into an
 * input, runs GenerateURLs, keeps the result in lines_ for Lines() and shows it, one address per
 * line, in a read-only view that does not wrap. OK and Cancel close the dialog through accept and
 * reject; Help stays disabled.
 */
#include "ui/URLGeneratorForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/URLGenerator.h"

namespace quillon {

TURLGeneratorForm::TURLGeneratorForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("URL Generator"));
    // The struct's own defaults seed every box, so the first list shown is what those defaults
    // generate.
    const TURLGeneratorInput initial;
    template_ = new QLineEdit(QString::fromStdString(initial.Template));
    template_->setMinimumWidth(320);
    start_ = new QLineEdit(QString::fromStdString(initial.Start));
    finish_ = new QLineEdit(QString::fromStdString(initial.Finish));
    step_ = new QLineEdit(QString::fromStdString(initial.Step));
    padding_ = new QLineEdit(QString::fromStdString(initial.Padding));
    length_ = new QLineEdit(QString::fromStdString(initial.Length));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("URL template:"), template_);
    form->addRow(QStringLiteral("Start:"), start_);
    form->addRow(QStringLiteral("Finish:"), finish_);
    form->addRow(QStringLiteral("Step:"), step_);
    form->addRow(QStringLiteral("Padding:"), padding_);
    form->addRow(QStringLiteral("Length:"), length_);
    list_ = new QPlainTextEdit;
    list_->setReadOnly(true);
    list_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The view is read-only, so Tab would be useless inside it; this way Tab moves focus on to the
    // buttons.
    list_->setTabChangesFocus(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &TURLGeneratorForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TURLGeneratorForm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    // The boxes are connected only after their initial texts are set, so filling them fires no
    // Generate; the explicit call below fills the list once.
    for (QLineEdit* box : {template_, start_, finish_, step_, padding_, length_})
        connect(box, &QLineEdit::textChanged, this, &TURLGeneratorForm::Generate);
    Generate();
}

void TURLGeneratorForm::Generate() {
    TURLGeneratorInput input;
    input.Template = template_->text().toStdString();
    input.Start = start_->text().toStdString();
    input.Finish = finish_->text().toStdString();
    input.Step = step_->text().toStdString();
    input.Padding = padding_->text().toStdString();
    input.Length = length_->text().toStdString();
    // Rebuilt from scratch on each edit, so Lines() only ever holds the output for the current six
    // texts.
    lines_.clear();
    for (const std::string& line : GenerateURLs(input)) lines_ << QString::fromStdString(line);
    list_->setPlainText(lines_.join(QLatin1Char('\n')));
}

}  // namespace quillon

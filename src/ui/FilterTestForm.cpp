/*
 * Tests a site's filter list against a file described by address, MIME type and size, in a dialog
 * that re-evaluates on every edit. The constructor builds the three inputs and the verdict label,
 * wires each input's change signal to Evaluate, and evaluates once so the label is filled from the
 * start. Evaluate completes the filter list, asks it for a yes/no verdict and writes the answer or
 * the error into the label, which Verdict reads back. The site is held by reference and is never
 * copied.
 */
#include "ui/FilterTestForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "foundation/Exceptions.h"
#include "sitemodel/Site.h"

namespace quillon {

TFilterTestForm::TFilterTestForm(TSite& site, QWidget* parent) : QDialog(parent), site_(site) {
    setWindowTitle(QStringLiteral("Test Filters"));
    address_ = new QLineEdit(QStringLiteral("http://"));
    address_->setMinimumWidth(320);
    mimeType_ = new QLineEdit;
    size_ = new QSpinBox;
    // Any size from zero to the int maximum is accepted. The suffix only labels the field: the
    // spin box value reaches the filter list unchanged.
    size_->setRange(0, std::numeric_limits<int>::max());
    size_->setSuffix(QStringLiteral(" Kb"));
    verdict_ = new QLabel;
    // The verdict can be selected with the mouse, so an error text can be copied.
    verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Address:"), address_);
    form->addRow(QStringLiteral("&MIME type:"), mimeType_);
    form->addRow(QStringLiteral("&Size:"), size_);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFilterTestForm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(verdict_);
    layout->addWidget(buttons);
    // Every edit of any of the three inputs re-runs Evaluate, so the verdict always matches what
    // is typed.
    connect(address_, &QLineEdit::textChanged, this, &TFilterTestForm::Evaluate);
    connect(mimeType_, &QLineEdit::textChanged, this, &TFilterTestForm::Evaluate);
    connect(size_, &QSpinBox::valueChanged, this, &TFilterTestForm::Evaluate);
    // This call comes last because Evaluate reads all three inputs and writes the label, so every
    // widget must exist first.
    Evaluate();
}

void TFilterTestForm::Evaluate() {
    try {
        // The list is completed before every evaluation, not once, because the rules can change
        // between calls while the window stays open.
        site_.Filters().ItemsComplete();
        const bool wanted = site_.Filters().Evaluate(address_->text().toStdString(),
                                                     mimeType_->text().toStdString(),
                                                     size_->value());
        verdict_->setText(wanted ? QStringLiteral("File would be downloaded")
                                 : QStringLiteral("File would NOT be downloaded"));
    } catch (const Exception& error) {
        verdict_->setText(QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
    }
}

QString TFilterTestForm::Verdict() const {
    return verdict_->text();
}

}  // namespace quillon

/*
 * Asks with two check boxes what to remove when a site is deleted; the caller reads DeleteDetails
 * and DeleteFiles after the dialog returns. The site-list entry starts ticked.
 */
#include "ui/DeleteConfirmForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon {

TDeleteConfirm::TDeleteConfirm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Delete Site"));
    details_ = new QCheckBox(QStringLiteral("&Site details from the site list"));
    details_->setChecked(true);
    // Files are removed only when the user asks for it.
    files_ = new QCheckBox(QStringLiteral("&Files which have been stripped to your hard disk"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    // The Help button is shown but disabled.
    help->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &TDeleteConfirm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDeleteConfirm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("What would you like to delete?")));
    layout->addWidget(details_);
    layout->addWidget(files_);
    layout->addWidget(buttons);
    // Fixed size: the dialog keeps its layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Both getters read the boxes as they stand, whether the dialog was accepted or not, and both can
// be false at once.
bool TDeleteConfirm::DeleteDetails() const {
    return details_->isChecked();
}

bool TDeleteConfirm::DeleteFiles() const {
    return files_->isChecked();
}

}  // namespace quillon

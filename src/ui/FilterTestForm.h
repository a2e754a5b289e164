#pragma once

// The filter test window: an address, a MIME type and a size run through a
// site's filter list, with the verdict shown as they change.

#include <QDialog>

class QLabel;
class QLineEdit;
class QSpinBox;

namespace quillon {

class TSite;

class TFilterTestForm : public QDialog {
public:
    // site is borrowed and must outlive the window.
    explicit TFilterTestForm(TSite& site, QWidget* parent = nullptr);

    // Completes the site's filter list and shows whether the file would be
    // downloaded; the wizard calls it after every change of the rules.
    void Evaluate();

    QString Verdict() const;

private:
    TSite& site_;
    QLineEdit* address_ = nullptr;
    QLineEdit* mimeType_ = nullptr;
    QSpinBox* size_ = nullptr;
    QLabel* verdict_ = nullptr;
};

}  // namespace quillon

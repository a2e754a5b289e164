#pragma once

// The question before a site is deleted: its entry in the site list, the
// files downloaded for it, or both.

#include <QDialog>

class QCheckBox;

namespace quillon {

class TDeleteConfirm : public QDialog {
public:
    explicit TDeleteConfirm(QWidget* parent = nullptr);

    bool DeleteDetails() const;
    bool DeleteFiles() const;

private:
    QCheckBox* details_ = nullptr;
    QCheckBox* files_ = nullptr;
};

}  // namespace quillon

#pragma once

// The URL generator dialog: a template address and a range of numbers make
// the address list of a "List of URLs" site, shown as they are typed.

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;

namespace quillon {

class TURLGeneratorForm : public QDialog {
public:
    explicit TURLGeneratorForm(QWidget* parent = nullptr);

    // The generated lines, warnings included.
    QStringList Lines() const { return lines_; }

private:
    void Generate();

    QLineEdit* template_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* finish_ = nullptr;
    QLineEdit* step_ = nullptr;
    QLineEdit* padding_ = nullptr;
    QLineEdit* length_ = nullptr;
    QPlainTextEdit* list_ = nullptr;
    QStringList lines_;
};

}  // namespace quillon

#pragma once

// A number box for a time of day held as minutes since midnight, shown and
// typed as "hh:mm" (1440, the end of the day, reads "24:00").

#include <QSpinBox>

namespace quillon {

class TMinutesBox : public QSpinBox {
public:
    explicit TMinutesBox(QWidget* parent = nullptr);

protected:
    QString textFromValue(int minutes) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
};

}  // namespace quillon

#pragma once

// The filter editor: one rule of a site's filter list, its kind, the field
// it looks at, how it matches and the value.

#include <QDialog>
#include <functional>

#include "sitemodel/EvalFilters.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quillon {

class TFilterEditorForm : public QDialog {
public:
    using TErrorShower = std::function<void(QWidget* parent, const QString& message)>;

    // Shows rule; a new rule is Include, "Entire path", "Equals".
    explicit TFilterEditorForm(const TFilterItem& rule = NewRule(), QWidget* parent = nullptr);

    void SetErrorShower(TErrorShower shower) { showError_ = std::move(shower); }

    // The rule as the controls show it.
    TFilterItem Rule() const;

    static TFilterItem NewRule();

    // Neither OK nor Cancel closes while the value holds a quote.
    void accept() override;
    void reject() override;

private:
    bool ValueAllowed();
    void FieldChanged();

    TErrorShower showError_;
    QButtonGroup* kind_ = nullptr;
    QComboBox* field_ = nullptr;
    QComboBox* match_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    QLineEdit* value_ = nullptr;
};

}  // namespace quillon

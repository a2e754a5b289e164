/*
 * Small control makers shared by the site wizard's page files: a spin box with a set range, and a
 * framed help label whose text can be selected.
 */
#include "ui/SiteWizardControls.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>

namespace quillon::site_wizard {

QSpinBox* NewNumberBox(int minimum, int maximum) {
    auto* box = new QSpinBox;
    // The range is inclusive, and QSpinBox keeps its value within it.
    box->setRange(minimum, maximum);
    return box;
}

QLabel* NewHelpNote(std::initializer_list<const char*> lines) {
    QStringList text;
    for (const char* line : lines) text << QString::fromUtf8(line);
    auto* note = new QLabel(text.join(QLatin1Char('\n')));
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note->setFrameShape(QFrame::StyledPanel);
    note->setMargin(6);
    // With autoFillBackground on, the label paints the light-yellow Window colour set below behind
    // its black text.
    note->setAutoFillBackground(true);
    QPalette palette = note->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xff, 0xe1));
    palette.setColor(QPalette::WindowText, Qt::black);
    note->setPalette(palette);
    return note;
}

}  // namespace quillon::site_wizard

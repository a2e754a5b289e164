/*
 * Draws a rounded card with the icon, name and version at the primary screen's pixel ratio. Shows
 * it as an always-on-top splash, unless the first argument asks for a hidden start.
 */
#include "ui/SplashScreen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace quillon {
namespace {

// Logical size of the card; all drawing coordinates below are in these units.
constexpr QSize kCard(420, 220);

QPixmap SplashPicture(qreal ratio) {
    // The pixmap holds ratio times the pixels, and setting the ratio keeps painting in logical
    // units; e.g. ratio 2 gives an 840 by 440 pixmap drawn as 420 by 220.
    QPixmap picture(kCard * ratio);
    picture.setDevicePixelRatio(ratio);
    // The transparent corners outside the rounded rectangle show through because the splash has a
    // translucent background.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(0, 0), kCard), 14, 14);
    painter.fillPath(card, QColor(0x1f, 0x6f, 0x8b));

    const QIcon icon(QStringLiteral(":/icons/marlowe.svg"));
    painter.drawPixmap(QPoint(32, 62), icon.pixmap(QSize(96, 96), ratio));

    painter.setPen(Qt::white);
    QFont title = QApplication::font();
    title.setPixelSize(34);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(150, 66, 250, 48), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Marlowe Pro"));
    QFont small = QApplication::font();
    small.setPixelSize(15);
    painter.setFont(small);
    painter.drawText(QRect(152, 114, 250, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Version ") + QApplication::applicationVersion());
    painter.setPen(QColor(0xd6, 0xe8, 0xee));
    painter.drawText(QRect(152, 140, 250, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Loading your sites…"));
    return picture;
}

}  // namespace

std::unique_ptr<QSplashScreen> ShowSplash(const std::vector<std::string>& arguments) {
    // Only the first argument is checked.
    if (!arguments.empty() && QString::fromStdString(arguments.front())
                                      .compare(QStringLiteral("-hidden"), Qt::CaseInsensitive) == 0)
        return nullptr;
    const QScreen* screen = QGuiApplication::primaryScreen();
    auto splash = std::make_unique<QSplashScreen>(
        SplashPicture(screen ? screen->devicePixelRatio() : 1.0), Qt::WindowStaysOnTopHint);
    splash->setAttribute(Qt::WA_TranslucentBackground);
    splash->show();
    // Lets the splash paint before the caller goes on to load, which would keep the event loop
    // busy.
    QApplication::processEvents();
    return splash;
}

}  // namespace quillon

/*
 * Posts the task as a queued call through the receiver's event loop.
 */
#include "engine/EngineHost.h"

#include <QObject>

namespace quillon {

void TEngineHost::PostQueued(QObject& receiver, TTask task) {
    QMetaObject::invokeMethod(&receiver, std::move(task), Qt::QueuedConnection);
}

}  // namespace quillon

/*
 * Lets a window open one file dropped onto it. DroppedFile reduces a drag's data to the path of a
 * single existing local file. FileDropOpener, installed as an event filter on the window, answers
 * drag enter, drag move and drop alike with either a copy or a refusal. On a drop it queues the
 * open callback, so the callback runs after the drop event has returned.
 */
#include "ui/FileDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "ui/Text.h"

namespace zandrel {

std::optional<std::string> DroppedFile(const QMimeData& data) {
    if (!data.hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return ToStdString(path);
}

FileDropOpener::FileDropOpener(QWidget& window, std::function<void(const std::string& path)> open)
    : QObject(&window), open_(std::move(open)) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool FileDropOpener::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);

    auto* drag = static_cast<QDropEvent*>(event);
    const std::optional<std::string> file = DroppedFile(*drag->mimeData());
    // Opening only reads the file: a move would make the file's owner delete it.
    if (!file || !(drag->possibleActions() & Qt::CopyAction)) {
        drag->ignore();
        // The event is consumed even when it is refused, so the window never handles a drag that
        // this filter has seen.
        return true;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(
            this, [this, path = *file] { open_(path); }, Qt::QueuedConnection);
    return true;
}

}  // namespace zandrel

#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

class QMimeData;
class QWidget;

namespace zandrel {

/// The file a drag brings: its local path when it brings exactly one existing file that is no
/// folder, else nothing.
std::optional<std::string> DroppedFile(const QMimeData& data);

/// Lets a window open a file dropped on it. A drag that brings one file (DroppedFile) is taken
/// as a copy anywhere on the window where no control takes drops itself; once the drop is over,
/// `open` gets the file's path, so what it shows cannot hold up the program the file came from.
class FileDropOpener : public QObject {
    Q_OBJECT

public:
    /// Watches `window`, which must outlive this object (make it the parent).
    FileDropOpener(QWidget& window, std::function<void(const std::string& path)> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const std::string&)> open_;
};

}  // namespace zandrel

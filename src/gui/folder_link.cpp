#include "gui/folder_link.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace gui {

bool DesktopOpensFolders() {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return false;
  const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (mime.isEmpty()) return false;
  QProcess query;
  query.start(mime, {QStringLiteral("query"), QStringLiteral("default"),
                     QStringLiteral("inode/directory")});
  // A desktop that takes longer than this to answer has no file manager to speak of.
  if (!query.waitForFinished(2000)) {
    query.kill();
    query.waitForFinished(500);
    return false;
  }
  return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

QString FolderLinkText(const QString& file) {
  if (file.isEmpty()) return QString();
  const QString folder = QFileInfo(file).absolutePath();
  return QStringLiteral("<a href=\"%1\">open folder</a>")
      .arg(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded).toHtmlEscaped());
}

}  // namespace gui

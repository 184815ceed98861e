#include "gui/help_menu.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/form.h"
#include "archive/archive_location.h"
#include "gui/form_view.h"
#include "gui/menu_text.h"

namespace gui {
namespace {

// The checked entry of the port menu, as it reads.
QString PortInUse(FormView& view) {
  for (const app::TMenuItem* item : view.Form().ComPort1.Children)
    if (item->Checked) return QString::fromLatin1(item->Caption);
  return QString();
}

// Every picture of the page shown as wide as it is, or as the window where
// that is narrower, so that no picture asks for a horizontal scroll bar.
void FitPictures(QTextBrowser& text) {
  QTextDocument* document = text.document();
  const qreal room = text.viewport()->width() - 2 * document->documentMargin();
  std::vector<std::pair<QTextFragment, QTextImageFormat>> pictures;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat())
        pictures.emplace_back(it.fragment(), it.fragment().charFormat().toImageFormat());
  for (auto& [fragment, picture] : pictures) {
    const QUrl url = text.source().resolved(QUrl(picture.name()));
    const QSize natural = QImageReader(QLatin1Char(':') + url.path()).size();
    if (natural.isEmpty()) continue;
    const qreal width = std::min<qreal>(natural.width(), std::max<qreal>(room, 1));
    if (picture.width() == width) continue;
    picture.setWidth(width);
    picture.setHeight(natural.height() * width / natural.width());
    QTextCursor cursor(document);
    cursor.setPosition(fragment.position());
    cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
    cursor.setCharFormat(picture);
  }
}

// Fits the pictures again whenever the help window changes its width.
class PictureFitter final : public QObject {
 public:
  explicit PictureFitter(QTextBrowser& text) : QObject(&text), text_(text) {
    text.viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) FitPictures(text_);
    return QObject::eventFilter(watched, event);
  }

 private:
  QTextBrowser& text_;
};

// A link of a help page: a page of the help opens in it; a page of the
// documentation that the help does not carry (the command line's) opens
// from the installed documentation, beside the help; a web address in the
// browser.
void FollowLink(QTextBrowser& text, const QUrl& link) {
  const QUrl url = text.source().resolved(link);
  if (url.scheme() == QLatin1String("qrc") && QFile::exists(QLatin1Char(':') + url.path())) {
    text.setSource(url, QTextDocument::MarkdownResource);
    return;
  }
  if (url.scheme() != QLatin1String("qrc")) {
    QDesktopServices::openUrl(url);
    return;
  }
  const QString installed = QDir(DocumentationFolder()).filePath(url.fileName());
  if (QFile::exists(installed) && QDesktopServices::openUrl(QUrl::fromLocalFile(installed))) return;
  QMessageBox::information(
      text.window(), QObject::tr("%1 - Help").arg(QString::fromUtf8(app::kApplicationTitle)),
      QObject::tr("The command line's pages come with the program's documentation, in %1; "
                  "%2 is not there on this computer.")
          .arg(DocumentationFolder(), url.fileName()));
}

}  // namespace

void ShowHelp(FormView& view, const QUrl& page) {
  if (auto* open = view.findChild<QDialog*>(QStringLiteral("Help"))) {
    if (page != HelpHome())
      open->findChild<QTextBrowser*>(QStringLiteral("HelpText"))
          ->setSource(page, QTextDocument::MarkdownResource);
    open->raise();
    open->activateWindow();
    return;
  }
  auto* dialog = new QDialog(&view);
  dialog->setObjectName(QStringLiteral("Help"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QObject::tr("%1 - Help").arg(QString::fromUtf8(app::kApplicationTitle)));
  auto* text = new QTextBrowser(dialog);
  text->setObjectName(QStringLiteral("HelpText"));
  text->setOpenLinks(false);
  QObject::connect(text, &QTextBrowser::anchorClicked, text,
                   [text](const QUrl& link) { FollowLink(*text, link); });
  QObject::connect(text, &QTextBrowser::sourceChanged, text, [text] { FitPictures(*text); });
  new PictureFitter(*text);
  text->setSource(HelpHome(), QTextDocument::MarkdownResource);
  // Home stays the help's first page.
  if (page != HelpHome()) text->setSource(page, QTextDocument::MarkdownResource);
  auto* back = new QPushButton(QObject::tr("&Back"));
  back->setObjectName(QStringLiteral("HelpBack"));
  back->setEnabled(false);
  auto* home = new QPushButton(QObject::tr("H&ome"));
  home->setObjectName(QStringLiteral("HelpHome"));
  for (QPushButton* button : {back, home}) button->setAutoDefault(false);
  QObject::connect(back, &QPushButton::clicked, text, &QTextBrowser::backward);
  QObject::connect(home, &QPushButton::clicked, text, &QTextBrowser::home);
  QObject::connect(text, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addWidget(home);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(buttons);
  layout->addWidget(text);
  // Esc closes it as any dialog; Ctrl+W as other windows of the desktop.
  auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), dialog);
  QObject::connect(close, &QShortcut::activated, dialog, &QDialog::close);
  dialog->resize(640, 560);
  dialog->show();
}

namespace {

// The archive is the one in use now: Archive > Open archive... changes it.
void ShowAbout(FormView& view) {
  const AboutFacts facts{
      ProgramVersion(),
      QString::fromLatin1(qVersion()),
      PortInUse(view),
      QString::fromLocal8Bit(view.Form().PortDevice()),
      view.Form().Link().IsOpen(),
      QString::fromStdString(archive::LocationForMessages(view.Form().ArchiveLocation()))};
  auto* box =
      new QMessageBox(QMessageBox::Information,
                      QObject::tr("About %1").arg(QString::fromUtf8(app::kApplicationTitle)),
                      AboutText(facts), QMessageBox::Ok, &view);
  box->setObjectName(QStringLiteral("About"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->open();
}

}  // namespace

QUrl HelpHome() { return QUrl(QStringLiteral("qrc:/help/window.md")); }

QString DocumentationFolder() { return QStringLiteral(DATALOGGER_DOCUMENTATION); }

QString ProgramVersion() { return QStringLiteral(DATALOGGER_VERSION); }

QString AboutText(const AboutFacts& facts) {
  QStringList lines{QString::fromUtf8(app::kApplicationTitle),
                    QObject::tr("Version %1, Qt %2").arg(facts.version, facts.qt_version)};
  const QString port = facts.port.isEmpty() ? QObject::tr("no port chosen") : facts.port;
  lines << QObject::tr("Port: %1 -> %2 (%3)")
               .arg(port, facts.device.isEmpty() ? QObject::tr("no device") : facts.device,
                    facts.port_open ? QObject::tr("open") : QObject::tr("not open"));
  lines << QObject::tr("Archive: %1")
               .arg(facts.archive.isEmpty() ? QObject::tr("none") : facts.archive);
  return lines.join(QLatin1Char('\n'));
}

QMenu* AddHelpMenu(FormView& view) {
  QMenu* menu = view.menuBar()->addMenu(QObject::tr("&Help"));
  QAction* help = menu->addAction(QObject::tr("&Help"));
  help->setObjectName(QStringLiteral("HelpPage"));
  help->setShortcut(QKeySequence(Qt::Key_F1));
  QAction* about = menu->addAction(QObject::tr("&About Data Logger"));
  about->setObjectName(QStringLiteral("AboutBox"));
  // The keys work while the menu is closed.
  view.addAction(help);
  QObject::connect(help, &QAction::triggered, &view, [&view] { ShowHelp(view); });
  QObject::connect(about, &QAction::triggered, &view, [&view] { ShowAbout(view); });
  return menu;
}

}  // namespace gui

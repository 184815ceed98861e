#include "gui/help_menu.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/form.h"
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

void ShowHelp(FormView& view) {
  if (auto* open = view.findChild<QDialog*>(QStringLiteral("Help"))) {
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
  // Pages of the help open in it; a web address opens in the browser.
  text->setOpenExternalLinks(true);
  text->setSource(HelpHome(), QTextDocument::MarkdownResource);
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
  dialog->resize(640, 560);
  dialog->show();
}

void ShowAbout(FormView& view, const QString& archive) {
  const AboutFacts facts{ProgramVersion(),
                         QString::fromLatin1(qVersion()),
                         PortInUse(view),
                         QString::fromLocal8Bit(view.Form().PortDevice()),
                         view.Form().Link().IsOpen(),
                         archive};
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

QMenu* AddHelpMenu(FormView& view, const QString& archive) {
  QMenu* menu = view.menuBar()->addMenu(QObject::tr("&Help"));
  QAction* help = menu->addAction(QObject::tr("&Help"));
  help->setObjectName(QStringLiteral("HelpPage"));
  help->setShortcut(QKeySequence(Qt::Key_F1));
  QAction* about = menu->addAction(QObject::tr("&About Data Logger"));
  about->setObjectName(QStringLiteral("AboutBox"));
  // The keys work while the menu is closed.
  view.addAction(help);
  QObject::connect(help, &QAction::triggered, &view, [&view] { ShowHelp(view); });
  QObject::connect(about, &QAction::triggered, &view,
                   [&view, archive] { ShowAbout(view, archive); });
  return menu;
}

}  // namespace gui

// The help for operators: every link and picture of its pages is found
// among the pages built into the program or, for the command line's pages,
// in the documentation; the pages speak to the operator; a link opens its
// page in the help window, and Back and Home return; Esc and Ctrl+W close
// it, and its pictures fit its width.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "gui/form_view.h"
#include "gui/help_menu.h"
#include "gui/window_menus.h"
#include "operator_words.h"
#include "support/form_fixture.h"

namespace {

struct Target {
  QString href;  // as written
  QString text;  // a link's text
};

// The links and pictures of a document.
std::vector<Target> Targets(const QTextDocument& document) {
  std::vector<Target> targets;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextCharFormat format = fragment.fragment().charFormat();
      if (format.isImageFormat())
        targets.push_back({format.toImageFormat().name(), {}});
      else if (format.isAnchor())
        targets.push_back({format.anchorHref(), fragment.fragment().text()});
    }
  return targets;
}

QTextDocument* Page(const QUrl& page, QTextDocument& document) {
  QFile file(":" + page.path());
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  document.setMarkdown(QString::fromUtf8(file.readAll()));
  return &document;
}

// The help's pages, following every link from its first page.
QStringList HelpPages() {
  QStringList pending{gui::HelpHome().toString()};
  QStringList seen;
  while (!pending.isEmpty()) {
    const QUrl page(pending.takeFirst());
    if (seen.contains(page.toString())) continue;
    QTextDocument document;
    if (Page(page, document) == nullptr) continue;
    seen << page.toString();
    for (const Target& target : Targets(document)) {
      const QUrl url = page.resolved(QUrl(target.href));
      if (url.path().endsWith(".md") && QFile::exists(":" + url.path()))
        pending << url.adjusted(QUrl::RemoveFragment).toString();
    }
  }
  return seen;
}

// A link that leaves the help: the web, mail.
bool Outside(const QUrl& url) {
  return url.scheme() == "http" || url.scheme() == "https" || url.scheme() == "mailto";
}

struct HelpWindow {
  HelpWindow() {
    gui::AddWindowMenus(view);
    view.show();
    QApplication::setActiveWindow(&view);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view, 30'000));
    QTest::keyClick(&view, Qt::Key_F1);
    dialog = view.findChild<QDialog*>(QStringLiteral("Help"));
  }
  testing_support::FormFixture f;
  gui::FormView view{*f.form, f.services};
  QDialog* dialog = nullptr;
};

TEST(HelpPages, EveryLinkAndPictureOfEveryPageIsThere) {
  const QStringList pages = HelpPages();
  for (const QString& name : pages) {
    const QUrl page(name);
    SCOPED_TRACE(name.toStdString());
    QTextDocument document;
    ASSERT_NE(Page(page, document), nullptr);
    for (const Target& target : Targets(document)) {
      const QUrl url = page.resolved(QUrl(target.href));
      if (Outside(url)) continue;
      EXPECT_EQ(url.scheme(), "qrc") << target.href.toStdString();
      // Not built in: one of the command line's pages of the documentation.
      EXPECT_TRUE(QFile::exists(":" + url.path()) ||
                  (url.path().endsWith(".md") &&
                   QFile::exists(QString(DATALOGGER_DOCS) + "/" + url.fileName())))
          << target.href.toStdString();
    }
  }
  // The pages the operator's help links.
  for (const char* page :
       {"help-plot.md", "help-sync.md", "help-archive.md", "help-export.md", "service-area.md"})
    EXPECT_TRUE(pages.contains(QString("qrc:/help/") + page)) << page;
}

// What the operator reads: what to do and what the messages mean, in
// words; no source files, classes or command lines (those are a link
// away), and links named by what their page is.
TEST(HelpPages, EveryPageOfTheHelpIsWrittenForTheOperator) {
  const QRegularExpression& developer_text = testing_support::DeveloperText();
  const QStringList pages = HelpPages();
  ASSERT_GE(pages.size(), 6);
  for (const QString& name : pages) {
    SCOPED_TRACE(name.toStdString());
    QTextDocument document;
    ASSERT_NE(Page(QUrl(name), document), nullptr);
    const QString text = document.toPlainText();
    const QRegularExpressionMatch found = developer_text.match(text);
    EXPECT_FALSE(found.hasMatch())
        << found.captured().toStdString() << " in: "
        << text.mid(std::max<qsizetype>(0, found.capturedStart() - 60), 120).toStdString();
    for (const Target& target : Targets(document)) {
      if (target.text.isEmpty()) continue;  // a picture
      EXPECT_FALSE(target.text.contains(QRegularExpression(R"(\.\w+$)")))
          << "a link named by its file: " << target.text.toStdString();
    }
  }
}

TEST(HelpPages, ALinkOpensItsPageAndBackAndHomeReturn) {
  HelpWindow w;
  ASSERT_NE(w.dialog, nullptr);
  auto* text = w.dialog->findChild<QTextBrowser*>("HelpText");
  auto* back = w.dialog->findChild<QPushButton*>("HelpBack");
  auto* home = w.dialog->findChild<QPushButton*>("HelpHome");
  ASSERT_TRUE(text && back && home);
  EXPECT_TRUE(text->toPlainText().contains("A first session"));
  EXPECT_FALSE(back->isEnabled());

  // As a click on the link to the plot's page does.
  text->setSource(text->source().resolved(QUrl("help-plot.md")));
  EXPECT_EQ(text->source(), QUrl("qrc:/help/help-plot.md"));
  EXPECT_TRUE(text->toPlainText().startsWith("Plotting a measurement file"))
      << text->toPlainText().left(80).toStdString();
  EXPECT_TRUE(back->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(text->source(), gui::HelpHome());
  EXPECT_TRUE(text->toPlainText().contains("A first session"));

  text->setSource(text->source().resolved(QUrl("help-sync.md")));
  text->setSource(text->source().resolved(QUrl("help-archive.md")));
  QTest::mouseClick(home, Qt::LeftButton);
  EXPECT_EQ(text->source(), gui::HelpHome());
}

TEST(HelpPages, EscAndCtrlWCloseTheHelpAndItsPicturesFitItsWidth) {
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    SCOPED_TRACE(key.toString().toStdString());
    HelpWindow w;
    ASSERT_NE(w.dialog, nullptr);
    QPointer<QDialog> help(w.dialog);
    auto* text = w.dialog->findChild<QTextBrowser*>("HelpText");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.dialog, 30'000));
    // At its size the page needs no horizontal scroll bar; narrower, its
    // pictures still fit.
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
    w.dialog->resize(420, 560);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->width() < 420; }, 30'000));
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat()) {
          EXPECT_LE(it.fragment().charFormat().toImageFormat().width(), text->viewport()->width());
        }
      }
    QApplication::setActiveWindow(w.dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.dialog, 30'000));
    QTest::keySequence(w.dialog, key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return help.isNull() || !help->isVisible(); }, 30'000));
  }
}

}  // namespace

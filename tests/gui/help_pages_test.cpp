// The help for operators: every link and picture of its pages is found
// among the pages built into the program, a link opens its page in the
// help window, and Back and Home return.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "gui/form_view.h"
#include "gui/help_menu.h"
#include "gui/window_menus.h"
#include "support/form_fixture.h"

namespace {

// The links and pictures of a document, as written.
QStringList Targets(const QTextDocument& document) {
  QStringList targets;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextCharFormat format = fragment.fragment().charFormat();
      if (format.isAnchor()) targets << format.anchorHref();
      if (format.isImageFormat()) targets << format.toImageFormat().name();
    }
  return targets;
}

// A link that leaves the help: the web, mail.
bool Outside(const QUrl& url) {
  return url.scheme() == "http" || url.scheme() == "https" || url.scheme() == "mailto";
}

struct HelpWindow {
  HelpWindow() {
    gui::AddWindowMenus(view, "");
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
  QStringList pending{gui::HelpHome().toString()};
  QStringList seen;
  while (!pending.isEmpty()) {
    const QUrl page(pending.takeFirst());
    if (seen.contains(page.toString())) continue;
    seen << page.toString();
    SCOPED_TRACE(page.toString().toStdString());
    QFile file(":" + page.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument document;
    document.setMarkdown(QString::fromUtf8(file.readAll()));
    for (const QString& target : Targets(document)) {
      const QUrl url = page.resolved(QUrl(target));
      if (Outside(url)) continue;
      EXPECT_EQ(url.scheme(), "qrc") << target.toStdString();
      EXPECT_TRUE(QFile::exists(":" + url.path())) << target.toStdString();
      if (url.path().endsWith(".md")) pending << url.adjusted(QUrl::RemoveFragment).toString();
    }
  }
  // The pages the operator's help links.
  for (const char* page : {"plot.md", "sync.md", "archive.md", "service-area.md"})
    EXPECT_TRUE(seen.contains(QString("qrc:/help/") + page)) << page;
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

  // As a click on the link "plot.md" does.
  text->setSource(text->source().resolved(QUrl("plot.md")));
  EXPECT_EQ(text->source(), QUrl("qrc:/help/plot.md"));
  EXPECT_TRUE(text->toPlainText().startsWith("Plotting a measurement file"))
      << text->toPlainText().left(80).toStdString();
  EXPECT_TRUE(back->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(text->source(), gui::HelpHome());
  EXPECT_TRUE(text->toPlainText().contains("A first session"));

  text->setSource(text->source().resolved(QUrl("sync.md")));
  text->setSource(text->source().resolved(QUrl("archive.md")));
  QTest::mouseClick(home, Qt::LeftButton);
  EXPECT_EQ(text->source(), gui::HelpHome());
}

}  // namespace

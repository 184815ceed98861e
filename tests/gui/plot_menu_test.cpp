// The menu "View" of the desktop window (the test program's Qt application
// starts in conversions_test.cpp).
#include "gui/plot_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "gui/form_view.h"
#include "support/form_fixture.h"

namespace {

TEST(PlotMenu, ViewMenuOffersBothPlotsAndWaitsForADownload) {
  testing_support::FormFixture f;
  gui::FormView view(*f.form, f.services);
  QMenu* menu = gui::AddPlotMenu(view);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), "&View");
  EXPECT_TRUE(menu->menuAction()->isVisible());
  EXPECT_EQ(view.menuBar()->actions().back(), menu->menuAction());
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "&Plot measurement file...");
  EXPECT_TRUE(actions[0]->isEnabled());
  EXPECT_EQ(actions[1]->text(), "Plot &last download");
  // No readout has written a file yet.
  ASSERT_TRUE(f.form->LastMeasurementFile().empty());
  emit menu->aboutToShow();
  EXPECT_FALSE(actions[1]->isEnabled());
}

}  // namespace

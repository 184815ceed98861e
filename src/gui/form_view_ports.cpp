// The port menu: com1 to com8 as the model has them, each saying where its
// name points; the serial ports found on the machine, looked for again
// whenever the menu opens; "Other...", which asks for a device path.
#include <QActionGroup>
#include <QMenu>

#include "gui/form_view.h"
#include "gui/menu_text.h"

namespace gui {
namespace {

QString PointsAt(const QString& caption, const std::string& device) {
  return QStringLiteral("%1 -> %2").arg(caption, QString::fromLocal8Bit(device));
}

}  // namespace

void FormView::BuildPortMenu(QMenu* menu) {
  menu->setToolTipsVisible(true);
  port_group_ = new QActionGroup(menu);
  // Radio items whose check mark the model moves.
  port_group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (const auto& item : form_.com) port_group_->addAction(BindMenuItem(menu, *item, nullptr));
  menu->addSection(tr("Found on this machine"));
  found_none_ = menu->addAction(tr("no serial port found"));
  found_none_->setEnabled(false);
  found_end_ = menu->addSeparator();
  port_group_->addAction(BindMenuItem(menu, form_.OtherPort1, nullptr));
  connect(menu, &QMenu::aboutToShow, this, [this] {
    if (HandlerRunning()) return;
    form_.FindPorts();
    Refresh();
  });
  refreshers_.push_back([this, menu] {
    SyncFoundPorts(menu);
    ShowWherePortsPoint();
  });
}

void FormView::ShowWherePortsPoint() {
  for (const auto& item : form_.com) {
    auto* action = qobject_cast<QAction*>(Widget(item->Name()));
    const QString tip = PointsAt(QString::fromLatin1(item->Caption), form_.PortItemDevice(*item));
    if (action->toolTip() != tip) {
      action->setToolTip(tip);
      action->setStatusTip(tip);
    }
  }
  auto* other = qobject_cast<QAction*>(Widget(form_.OtherPort1.Name()));
  const std::string device = form_.PortItemDevice(form_.OtherPort1);
  const QString tip = device.empty() ? QString::fromLatin1(form_.OtherPort1.Hint)
                                     : PointsAt(ShownText(other->text()), device);
  other->setToolTip(tip);
  other->setStatusTip(tip);
}

void FormView::SyncFoundPorts(QMenu* menu) {
  if (found_generation_shown_ != form_.FoundPortsGeneration()) {
    found_generation_shown_ = form_.FoundPortsGeneration();
    for (QAction* action : found_actions_) {
      widgets_.erase(action->objectName().toStdString());
      delete action;
    }
    found_actions_.clear();
    for (const auto& found : form_.FoundPorts()) {
      app::TMenuItem& item = *found.item;
      auto* action = new QAction(MenuText(item.Name(), item.Caption), menu);
      action->setObjectName(QString::fromLatin1(item.Name()));
      action->setCheckable(true);
      action->setToolTip(QString::fromLocal8Bit(item.Hint));
      action->setStatusTip(action->toolTip());
      menu->insertAction(found_end_, action);
      port_group_->addAction(action);
      connect(action, &QAction::triggered, this, [this, &item] { Run([&item] { item.Click(); }); });
      widgets_[item.Name()] = action;
      found_actions_.push_back(action);
    }
    found_none_->setVisible(found_actions_.empty());
  }
  for (std::size_t i = 0; i < found_actions_.size(); ++i)
    found_actions_[i]->setChecked(form_.FoundPorts()[i].item->Checked);
}

}  // namespace gui

// Where the controls sit: the main panel with its groups, the service page,
// the menus and the status bar.
#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/logger_series_numbers.h"
#include "app/port_state.h"
#include "app/readout_end.h"
#include "gui/folder_link.h"
#include "gui/form_view.h"
#include "gui/grid_fill.h"
#include "gui/menu_text.h"

namespace gui {
namespace {

constexpr int kSpacing = 4;

// Returns the layout under its own type, so a caller can go on with calls that only a grid or a
// box layout has.
template <typename Layout>
Layout* Tight(Layout* layout) {
  layout->setContentsMargins(6, 4, 6, 6);
  layout->setSpacing(kSpacing);
  return layout;
}

// Setting the layout makes the group the parent of the widgets already in it, so groups can be
// filled first and placed later.
QGroupBox* Group(const QString& title, QLayout* layout) {
  auto* group = new QGroupBox(title);
  group->setLayout(layout);
  return group;
}

// A fixed caption with no model control behind it: it is not registered, no refresh touches it,
// and it does not hide along with the field it describes.
QLabel* Heading(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text);
  label->setAlignment(align);
  return label;
}

// A check list at least `width` wide and eight rows high.
QWidget* FitList(QWidget* widget, int width) {
  // The cast is unchecked. It holds only for a widget made by the binding of a TCheckListBox,
  // which creates a FillingList.
  auto* list = static_cast<FillingList*>(widget);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->SetNaturalWidth(width);
  return list;
}

// A grid with compact rows and columns of one width; its size follows its
// captions (see the grid's binding).
QWidget* FitTable(QWidget* widget, int column_width) {
  // The cast is unchecked and needs a widget made by the binding of a TStringGrid. The grid
  // already has its rows and columns at this point, so their present sizes are set below as well
  // as the defaults.
  auto* table = static_cast<QTableWidget*>(widget);
  const int row_height = table->fontMetrics().height() + 4;
  // The minimum is lowered before the sizes are set, because a header does not make a section
  // smaller than its minimum, and the style's own minimum may exceed these compact sizes. A font
  // 13 pixels high gives rows of 17.
  table->verticalHeader()->setMinimumSectionSize(row_height);
  table->verticalHeader()->setDefaultSectionSize(row_height);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->horizontalHeader()->setMinimumSectionSize(24);
  table->horizontalHeader()->setDefaultSectionSize(column_width);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  for (int c = 0; c < table->columnCount(); ++c)
    table->horizontalHeader()->resizeSection(c, column_width);
  for (int r = 0; r < table->rowCount(); ++r) table->verticalHeader()->resizeSection(r, row_height);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return table;
}

// A serial number's field as wide as the six hex digits it holds in the
// window's `face`, and its arrow: the combo box's own guess, made for any
// text, asks more than a row of eight has at the window's smallest.
QWidget* FitSerialField(QWidget* widget, const QFont& face) {
  auto* field = static_cast<QComboBox*>(widget);
  QStyleOptionComboBox option;
  option.initFrom(field);
  option.editable = true;
  option.rect = QRect(0, 0, 200, field->sizeHint().height());
  const int around_text =
      option.rect.width() -
      field->style()
          ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, field)
          .width();
  constexpr int kEditMargins = 2 * 2;  // a line edit's margins beside its text
  field->setMinimumWidth(QFontMetrics(face).horizontalAdvance(QStringLiteral("FFFFFF")) +
                         kEditMargins + around_text);
  return field;
}

QString Latin1(const char* text) { return QString::fromLatin1(text); }

// The buttons keep the width their caption needs as their column grows: a
// button across half a screen reads as a bar, not as a button.
void KeepButtonsNarrow(QWidget* panel) {
  for (QPushButton* button : panel->findChildren<QPushButton*>())
    button->setSizePolicy(QSizePolicy::Maximum, button->sizePolicy().verticalPolicy());
}

// "CH1" .. "CH5", "dl_1wch1" .. : the names of a numbered run of controls.
void AddNumbered(std::vector<std::string>& names, const std::string& stem, int first, int last) {
  for (int i = first; i <= last; ++i) names.push_back(stem + std::to_string(i));
}

// The main panel's Tab order: the channel configuration and the Modbus
// address on the left, then on the right the devices, the clock and the
// logger, then the sensors' serial numbers below.
std::vector<std::string> MainPanelTabOrder() {
  std::vector<std::string> names{"switch_mois_eps"};
  AddNumbered(names, "CH", 1, 5);
  AddNumbered(names, "sS", 1, 5);
  AddNumbered(names, "cS", 1, 5);
  names.insert(names.end(),
               {"DLparameters", "read_dl_cfg", "send_dl_cfg", "Modbus_adr", "set_modbus_adr",
                "ComboBox1", "search", "read_data_time", "set_data_time", "read_info", "memory",
                "read_flash", "CancelRead", "start_dl", "stop_dl", "Button2"});
  AddNumbered(names, "dl_1wch", 1, 16);
  return names;
}

// The service page's: its grids, the calibration and the probe's bits, the
// loose lists, the settings, then the commands as they stand in rows.
std::vector<std::string> ServicePageTabOrder() {
  std::vector<std::string> names{"parameters", "channels", "param1", "cal_con", "temperature_coef"};
  AddNumbered(names, "CLB", 0, 4);
  names.push_back("CH0");
  AddNumbered(names, "CH", 6, 9);
  names.insert(names.end(), {"TDR_adr", "onewire", "nadr1w", "pll16", "div16", "read_all",
                             "Button5", "Button7", "Button1", "Button22", "Button55", "Button8",
                             "Button9", "power_on_off", "Button6", "Button21", "boot"});
  return names;
}

}  // namespace

QWidget* FormView::BuildMainPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("Panel1"));

  // Channel configuration: the five lists under their headings, with the
  // set/clear buttons, then the logger parameters.
  auto* channels = Tight(new QGridLayout);
  channels->setHorizontalSpacing(3);
  // The group's rows close enough for the group to fit the smallest window.
  channels->setVerticalSpacing(3);
  const std::array<const char*, 4> headings{"T", "S", "AUX_T", "AUX_P"};
  for (int i = 0; i < 5; ++i) {
    QWidget* head =
        i == 0 ? Bind(form_.switch_mois_eps) : Heading(Latin1(headings[i - 1]), Qt::AlignCenter);
    head->setFixedWidth(48);
    channels->addWidget(head, 0, i, Qt::AlignHCenter);
    channels->addWidget(FitList(Bind(*form_.CH[i + 1]), 48), 1, i);
    QWidget* set = Bind(*form_.sS[i]);
    QWidget* clear = Bind(*form_.cS[i]);
    set->setFixedWidth(48);
    clear->setFixedWidth(48);
    channels->addWidget(set, 2, i, Qt::AlignHCenter);
    channels->addWidget(clear, 3, i, Qt::AlignHCenter);
  }
  auto* logger_parameters = new QHBoxLayout;
  logger_parameters->setSpacing(kSpacing);
  logger_parameters->addWidget(FitTable(Bind(form_.DLparameters), 44), 1);
  auto* config_buttons = new QVBoxLayout;
  config_buttons->setSpacing(kSpacing);
  config_buttons->addWidget(Bind(form_.read_dl_cfg));
  config_buttons->addWidget(Bind(form_.send_dl_cfg));
  logger_parameters->addLayout(config_buttons);
  channels->addLayout(logger_parameters, 4, 0, 1, 5);
  channels->setRowStretch(1, 1);  // the lists take the height
  QGroupBox* channel_group = Group(tr("CHANNEL CONFIGURATION"), channels);

  // Device search.
  auto* devices = Tight(new QHBoxLayout);
  devices->addWidget(Bind(form_.ComboBox1), 1);
  devices->addWidget(Bind(form_.search));
  QGroupBox* device_group = Group(tr("devices on the bus"), devices);

  // Logger clock.
  auto* clock = Tight(new QGridLayout);
  QWidget* time = Bind(form_.Label5);
  QFont large = time->font();
  large.setPointSizeF(large.pointSizeF() * 1.6);
  large.setBold(true);
  time->setFont(large);
  // The time on a line of its own, so that the longest date fits.
  clock->addWidget(Heading(tr("data time:")), 0, 0);
  clock->addWidget(time, 1, 0, Qt::AlignHCenter);
  clock->addWidget(Bind(form_.clock_drift), 2, 0, Qt::AlignHCenter);
  auto* clock_buttons = new QHBoxLayout;
  clock_buttons->setSpacing(kSpacing);
  clock_buttons->addWidget(Bind(form_.read_data_time));
  clock_buttons->addWidget(Bind(form_.set_data_time));
  clock->addLayout(clock_buttons, 3, 0);
  clock->addWidget(Bind(form_.Label20), 4, 0);
  QGroupBox* clock_group = Group(tr("logger clock"), clock);

  // Logger state, the flash readout, start and stop.
  auto* state = Tight(new QGridLayout);
  state->addWidget(Bind(form_.read_info), 0, 0);
  state->addWidget(Bind(form_.Label47), 0, 1, 1, 2);
  state->addWidget(Bind(form_.Label3), 1, 0, Qt::AlignRight);
  state->addWidget(Bind(form_.Label40), 1, 1);
  state->addWidget(Bind(form_.Label46), 1, 2, Qt::AlignRight);
  auto* series = qobject_cast<QComboBox*>(Bind(form_.memory));
  state->addWidget(series, 2, 0);
  // Each series' place in the flash, and its records where a sync met it.
  refreshers_.push_back([this, series] {
    const std::vector<std::string> tips = app::SeriesTips(
        form_.RecordedSeries(), form_.ComboBox1.Text().substr(0, 8), form_.LastSync());
    for (int i = 0; i < series->count() && i < static_cast<int>(tips.size()); ++i) {
      const QString tip = QString::fromLatin1(tips[static_cast<std::size_t>(i)]);
      if (series->itemData(i, Qt::ToolTipRole).toString() != tip)
        series->setItemData(i, tip, Qt::ToolTipRole);
    }
  });
  state->addWidget(Bind(form_.read_flash), 2, 1, 1, 2);
  // The readout's stop and pace beside the gauge, shown while it runs.
  auto* gauge = new QHBoxLayout;
  gauge->setSpacing(kSpacing);
  gauge->addWidget(Bind(form_.BarProgress), 1);
  gauge->addWidget(BindStop(form_.CancelRead));
  state->addLayout(gauge, 3, 0, 1, 3);
  state->addWidget(Bind(form_.ReadRate), 4, 0, 1, 3);
  state->addWidget(Bind(form_.start_dl), 5, 0);
  state->addWidget(Bind(form_.stop_dl), 5, 1, 1, 2);
  state->setColumnStretch(0, 1);
  state->setColumnStretch(1, 1);
  QGroupBox* state_group = Group(tr("data logger"), state);

  // The probe's Modbus address.
  auto* modbus = Tight(new QHBoxLayout);
  QWidget* address = Bind(form_.Modbus_adr);
  address->setFixedWidth(48);
  modbus->addWidget(address);
  modbus->addWidget(Bind(form_.set_modbus_adr), 1);
  modbus->addWidget(Bind(form_.Label8));
  QGroupBox* modbus_group = Group(tr("Modbus address"), modbus);

  auto* right = new QVBoxLayout;
  right->setSpacing(kSpacing);
  right->addWidget(device_group);
  right->addWidget(clock_group);
  right->addWidget(state_group);
  right->addStretch(1);

  auto* left = new QVBoxLayout;
  left->setSpacing(kSpacing);
  left->addWidget(channel_group, 1);
  left->addWidget(modbus_group);

  top_block_ = new QWidget;
  top_block_->setObjectName(QStringLiteral("TopBlock"));
  auto* top = new QHBoxLayout(top_block_);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(kSpacing);
  top->addLayout(left, 1);
  top->addLayout(right, 1);

  // Serial numbers of the auxiliary sensors: two rows of eight, the
  // columns numbered 1 to 8.
  auto* sensors = Tight(new QGridLayout);
  // The fields' own frames part them: eight of them fit the smallest window.
  sensors->setHorizontalSpacing(1);
  sensors->setVerticalSpacing(2);
  sensors->addWidget(Heading(tr("temperature sensors")), 0, 0, 1, 6);
  sensors->addWidget(Bind(form_.Button2), 0, 6, 1, 2);
  for (int k = 0; k < 8; ++k) {
    sensors->addWidget(Heading(QString::number(k + 1), Qt::AlignCenter), 1, k);
    sensors->addWidget(FitSerialField(Bind(*form_.dl_1wch[k]), font()), 2, k);
    sensors->addWidget(FitSerialField(Bind(*form_.dl_1wch[k + 8]), font()), 4, k);
    sensors->setColumnStretch(k, 1);
  }
  sensors->addWidget(Heading(tr("pressure sensors")), 3, 0, 1, 8);
  QGroupBox* sensor_group = Group(tr("AUX SENSORS SERIAL NUMBER"), sensors);

  // The lists and grids take the room first; what they cannot use stays
  // below, so that a maximised window keeps one block at its top, where
  // the menus and the title are.
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(4, 4, 4, 2);
  layout->setSpacing(kSpacing);
  layout->addWidget(top_block_, 1000);
  layout->addWidget(sensor_group);
  layout->addStretch(1);
  KeepButtonsNarrow(panel);
  tab_order_.push_back(MainPanelTabOrder());
  return panel;
}

QWidget* FormView::BuildServicePage() {
  auto* page = new QWidget;

  // The probe record's grids.
  auto* search = Tight(new QVBoxLayout);
  search->addWidget(FitTable(Bind(form_.parameters), 52));
  auto* mux = Tight(new QVBoxLayout);
  mux->addWidget(FitTable(Bind(form_.channels), 44));
  auto* measure = Tight(new QVBoxLayout);
  measure->addWidget(FitTable(Bind(form_.param1), 44));
  auto* grids = new QHBoxLayout;
  grids->setSpacing(kSpacing);
  grids->addWidget(Group(Latin1("SEARCH PARAMETERS"), search), 1);
  grids->addWidget(Group(Latin1("MUX_TDR_CHANNEL 0-7"), mux), 1);
  grids->addWidget(Group(Latin1("MEASURE "), measure), 1);

  auto* calibration = Tight(new QVBoxLayout);
  calibration->addWidget(FitTable(Bind(form_.cal_con), 56));
  calibration->addWidget(Heading(Latin1("CALC")));
  calibration->addWidget(FitTable(Bind(form_.temperature_coef), 56));

  // The probe's configuration bits.
  auto* bits = Tight(new QGridLayout);
  const std::array<const char*, 5> bit_headings{"CFG", "LAB", "IPROB", "TMP", "CON"};
  for (int i = 0; i < 5; ++i) {
    bits->addWidget(Heading(Latin1(bit_headings[i]), Qt::AlignCenter), 0, i);
    bits->addWidget(FitList(Bind(*form_.CLB[i]), i == 0 ? 70 : 40), 1, i);
  }
  auto* middle = new QHBoxLayout;
  middle->setSpacing(kSpacing);
  middle->addWidget(Group(Latin1("CALIBRATION CONDUCTIVITY"), calibration), 1);
  middle->addWidget(Group(QString(), bits), 1);

  // Address, one-wire sensors, generator settings: captions left, fields right.
  auto* settings = Tight(new QGridLayout);
  QWidget* address = Bind(form_.TDR_adr);
  address->setFixedWidth(48);
  settings->addWidget(Heading(Latin1("TDR_ADR")), 0, 0);
  settings->addWidget(address, 0, 1, Qt::AlignLeft);
  settings->addWidget(Heading(Latin1("One wire sensors")), 1, 0);
  settings->addWidget(Bind(form_.onewire), 1, 1);
  settings->addWidget(Bind(form_.nadr1w), 2, 1);
  settings->addWidget(Heading(Latin1("pll16")), 3, 0);
  settings->addWidget(Bind(form_.pll16), 3, 1, Qt::AlignLeft);
  settings->addWidget(Heading(Latin1("div16")), 4, 0);
  settings->addWidget(Bind(form_.div16), 4, 1, Qt::AlignLeft);
  settings->addWidget(Heading(Latin1("Delay [ns]=")), 5, 0);
  settings->addWidget(Bind(form_.delay_pll), 5, 1);
  settings->setRowStretch(6, 1);

  // The service commands.
  auto* commands = Tight(new QGridLayout);
  int n = 0;
  for (app::TButton* button : {&form_.read_all, &form_.Button5, &form_.Button7, &form_.Button1,
                               &form_.Button22, &form_.Button55, &form_.Button8, &form_.Button9,
                               &form_.power_on_off, &form_.Button6, &form_.Button21, &form_.boot}) {
    commands->addWidget(Bind(*button), n / 6, n % 6);
    ++n;
  }

  // The loose lists of the logger configuration.
  auto* loose = Tight(new QGridLayout);
  loose->addWidget(Heading(Latin1("Configuration byte")), 0, 0);
  loose->addWidget(FitList(Bind(*form_.CH[0]), 90), 1, 0);
  for (int i = 6; i <= 9; ++i) {
    loose->addWidget(Heading(Latin1("NU"), Qt::AlignCenter), 0, i - 5);
    loose->addWidget(FitList(Bind(*form_.CH[i]), 40), 1, i - 5);
  }

  auto* lower = new QHBoxLayout;
  lower->setSpacing(kSpacing);
  lower->addWidget(Group(Latin1("CHANNEL CONFIGURATION"), loose), 0, Qt::AlignTop);
  lower->addWidget(Group(QString(), settings), 1);

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(kSpacing);
  layout->addLayout(grids, 1);
  layout->addLayout(middle, 1);
  layout->addLayout(lower);
  layout->addWidget(Group(Latin1("to send"), commands));

  tab_order_.push_back(ServicePageTabOrder());
  auto* scroll = new QScrollArea;
  scroll->setWidget(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  return scroll;
}

// The menu bar: the window's File menu, which holds the model's menu
// "File" (service area) and Quit, then the model's menus. The window adds
// View and Help after them (AddWindowMenus).
void FormView::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName(QStringLiteral("FileMenu"));
  QAction* file_section = file->addSection(Latin1(form_.File1.Caption.c_str()));
  Register(form_.File1, file_section,
           [this, file_section] { file_section->setVisible(Shown(form_.File1)); });
  for (app::TMenuItem* item : form_.File1.Children) BindMenuItem(file, *item, nullptr);
  file->addSeparator();
  QAction* quit = file->addAction(tr("&Quit"));
  quit->setObjectName(QStringLiteral("Quit"));
  quit->setShortcut(QuitKey());
  addAction(quit);  // the shortcut works while the menu is closed
  connect(quit, &QAction::triggered, this, &QWidget::close);

  for (app::TMenuItem* top : {&form_.Read1, &form_.ComPort1, &form_.Tarvik1, &form_.Onewire1}) {
    QMenu* menu = menuBar()->addMenu(MenuText(top->Name(), top->Caption));
    menu->menuAction()->setToolTip(QString::fromLatin1(top->Hint));
    Register(*top, menu->menuAction(),
             [this, menu, top] { menu->menuAction()->setVisible(Shown(*top)); });
    if (top == &form_.ComPort1) {
      BuildPortMenu(menu);
      continue;
    }
    for (app::TMenuItem* item : top->Children) BindMenuItem(menu, *item, nullptr);
  }

  // F10 opens the first menu; the arrows go on from there.
  auto* menu_key = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(menu_key, &QShortcut::activated, this, [this] {
    for (QAction* action : menuBar()->actions())
      if (action->isVisible()) {
        menuBar()->setActiveAction(action);
        return;
      }
  });
}

// A null `before` makes insertAction append. The menu owns the action, and the item is held by
// reference, so the model must outlive the window.
QAction* FormView::BindMenuItem(QMenu* menu, app::TMenuItem& item, QAction* before) {
  auto* action = new QAction(MenuText(item.Name(), item.Caption), menu);
  menu->insertAction(before, action);
  action->setCheckable(item.RadioItem || item.Checked);
  // Qt flips the mark of a checkable action by itself before this runs. The refresh at the end of
  // Run sets it again from the model, which alone decides what is checked.
  connect(action, &QAction::triggered, this, [this, &item] { Run([&item] { item.Click(); }); });
  Register(item, action, [this, action, &item] {
    const QString text = MenuText(item.Name(), item.Caption);
    if (action->text() != text) action->setText(text);
    // An action that is not checkable shows no mark, so an item first checked later on is made
    // checkable here, before the mark is set. It stays so afterwards.
    if (item.Checked && !action->isCheckable()) action->setCheckable(true);
    // setChecked does not send `triggered`, so the refresh needs no signal blocker to keep from
    // clicking the item.
    action->setChecked(item.Checked);
    action->setVisible(Shown(item));
  });
  return action;
}

void FormView::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(false);
  std::array<QLabel*, 3> panels{};
  for (std::size_t i = 0; i < panels.size(); ++i) {
    panels[i] = new QLabel;
    panels[i]->setFrameShape(QFrame::StyledPanel);
    panels[i]->setFrameShadow(QFrame::Sunken);
    panels[i]->setObjectName(QStringLiteral("Status%1").arg(i));
  }
  // The last panel reaches to the window's edge.
  bar->addWidget(panels[0]);
  bar->addWidget(panels[1]);
  bar->addWidget(panels[2], 1);
  widgets_[form_.Status.Name()] = bar;

  // After a readout, the folder of its file, where a file manager opens it.
  auto* folder = new QLabel;
  folder->setObjectName(QStringLiteral("OpenFolder"));
  folder->setTextFormat(Qt::RichText);
  folder->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(folder, &QLabel::linkActivated, this,
          [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  bar->addPermanentWidget(folder);
  // The port, always in sight: its name, where it points, its state.
  auto* port = new QLabel;
  port->setObjectName(QStringLiteral("PortState"));
  port->setFrameShape(QFrame::StyledPanel);
  port->setFrameShadow(QFrame::Sunken);
  bar->addPermanentWidget(port);
  // The file's folder is taken when the readout has named it, before a
  // file dialog changes the current folder.
  refreshers_.push_back([this, folder, port, opens_folders = DesktopOpensFolders(),
                         named = std::optional<std::string>()]() mutable {
    const QString state = QString::fromLocal8Bit(app::PortStatusText(form_.CurrentPortStatus()));
    if (port->text() != state) port->setText(state);
    if (form_.LastMeasurementFile() == named) return;
    named = form_.LastMeasurementFile();
    const QString file = QString::fromLocal8Bit(app::FullPath(*named));
    folder->setText(opens_folders ? FolderLinkText(file) : QString());
    folder->setToolTip(file.isEmpty() ? QString() : QFileInfo(file).absolutePath());
    folder->setVisible(!folder->text().isEmpty());
  });
  refreshers_.push_back([this, panels] {
    for (std::size_t i = 0; i < panels.size(); ++i) {
      const QString text = QString::fromLatin1(form_.Status.Panels[i]);
      if (panels[i]->text() != text) {
        panels[i]->setText(text);
        // A full path may be longer than its panel.
        if (i == 2) panels[i]->setToolTip(text);
      }
      if (i < 2)
        panels[i]->setFixedWidth(form_.Status.PanelWidths[i]);
      else
        panels[i]->setMinimumWidth(form_.Status.PanelWidths[i]);
    }
  });
}

}  // namespace gui

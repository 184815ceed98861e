#include "cli/control_json.h"

#include <array>

#include "app/convert.h"
#include "cli/json.h"

namespace cli {
namespace {

using app::Latin1ToUtf8;

std::string Text(const std::string& bytes) { return JsonString(Latin1ToUtf8(bytes)); }

std::string Texts(const auto& items) {
  std::vector<std::string> utf8;
  for (const std::string& item : items) utf8.push_back(Latin1ToUtf8(item));
  return JsonStrings(utf8);
}

std::string Bool(bool b) { return b ? "true" : "false"; }

std::string Fields(const app::TObject& c) {
  using K = app::ControlKind;
  switch (c.Kind()) {
    case K::edit: return ",\"text\":" + Text(static_cast<const app::TEdit&>(c).Text());
    case K::label: return ",\"text\":" + Text(static_cast<const app::TLabel&>(c).Caption);
    case K::button: {
      const auto& b = static_cast<const app::TButton&>(c);
      return ",\"text\":" + Text(b.Caption) + ",\"tag\":" + std::to_string(b.Tag);
    }
    case K::combo_box: {
      const auto& b = static_cast<const app::TComboBox&>(c);
      return ",\"text\":" + Text(b.Text()) + ",\"items\":" + Texts(b.Items) +
             ",\"index\":" + std::to_string(b.ItemIndex);
    }
    case K::check_list_box: {
      const auto& b = static_cast<const app::TCheckListBox&>(c);
      std::string ticked = "[";
      for (std::size_t i = 0; i < b.Checked.size(); ++i)
        ticked += (i ? "," : "") + Bool(b.Checked[i]);
      return ",\"items\":" + Texts(b.Items) + ",\"ticked\":" + ticked + "]";
    }
    case K::string_grid: {
      const auto& g = static_cast<const app::TStringGrid&>(c);
      std::string rows = "[";
      for (int r = 0; r < g.RowCount(); ++r) {
        std::vector<std::string> cells;
        for (int col = 0; col < g.ColCount(); ++col) cells.push_back(g.Cell(col, r));
        rows += (r ? "," : "") + Texts(cells);
      }
      return ",\"cells\":" + rows + "]";
    }
    case K::spin_edit:
      return ",\"value\":" + std::to_string(static_cast<const app::TSpinEdit&>(c).Value());
    case K::gauge: {
      const auto& g = static_cast<const app::TGauge&>(c);
      return ",\"progress\":" + std::to_string(g.Progress) + ",\"max\":" + std::to_string(g.MaxValue);
    }
    case K::status_bar: return ",\"panels\":" + Texts(static_cast<const app::TStatusBar&>(c).Panels);
    case K::menu_item: {
      const auto& m = static_cast<const app::TMenuItem&>(c);
      return ",\"text\":" + Text(m.Caption) + ",\"checked\":" + Bool(m.Checked) +
             ",\"visible\":" + Bool(m.Visible);
    }
    case K::timer: {
      const auto& t = static_cast<const app::TTimer&>(c);
      return ",\"enabled\":" + Bool(t.Enabled()) + ",\"interval\":" + std::to_string(t.Interval());
    }
    case K::notebook: {
      const auto& n = static_cast<const app::TNotebook&>(c);
      return ",\"pages\":" + Texts(n.Pages) + ",\"visible\":" + Bool(n.Visible) +
             ",\"width\":" + std::to_string(n.Width) + ",\"height\":" + std::to_string(n.Height);
    }
    case K::file_dialog: {
      const auto& d = static_cast<const app::TFileDialog&>(c);
      return ",\"filter\":" + Text(d.Filter) + ",\"filter_index\":" + std::to_string(d.FilterIndex) +
             ",\"file_name\":" + Text(d.FileName) + ",\"initial_dir\":" + Text(d.InitialDir);
    }
  }
  return "";
}

}  // namespace

std::string ControlJson(const app::TObject& control) {
  return "{\"name\":" + JsonString(control.Name()) + ",\"kind\":" +
         JsonString(app::KindName(control.Kind())) + Fields(control) + "}";
}

std::string GridCellJson(const app::TStringGrid& grid, int col, int row) {
  return "{\"name\":" + JsonString(grid.Name()) + ",\"kind\":\"string grid\",\"cell\":[" +
         std::to_string(col) + "," + std::to_string(row) + "],\"text\":" +
         Text(grid.Cell(col, row)) + "}";
}

}  // namespace cli

#include "cli/control_json.h"

#include "link/latin1_text.h"

namespace cli {
namespace {

// Control texts are bytes as the devices and keys gave them.
Json Text(const std::string& bytes) { return devlink::Latin1ToUtf8(bytes); }

Json Texts(const auto& items) {
  Json out = Json::array();
  for (const std::string& item : items) out.push_back(Text(item));
  return out;
}

void AddFields(const app::TObject& c, Json& out) {
  using K = app::ControlKind;
  switch (c.Kind()) {
    case K::edit: out["text"] = Text(static_cast<const app::TEdit&>(c).Text()); return;
    case K::label: out["text"] = Text(static_cast<const app::TLabel&>(c).Caption); return;
    case K::button: {
      const auto& b = static_cast<const app::TButton&>(c);
      out["text"] = Text(b.Caption);
      out["tag"] = b.Tag;
      return;
    }
    case K::combo_box: {
      const auto& b = static_cast<const app::TComboBox&>(c);
      out["text"] = Text(b.Text());
      out["items"] = Texts(b.Items);
      out["index"] = b.ItemIndex;
      return;
    }
    case K::check_list_box: {
      const auto& b = static_cast<const app::TCheckListBox&>(c);
      out["items"] = Texts(b.Items);
      out["ticked"] = b.Checked;
      return;
    }
    case K::string_grid: {
      const auto& g = static_cast<const app::TStringGrid&>(c);
      Json rows = Json::array();
      for (int r = 0; r < g.RowCount(); ++r) {
        Json row = Json::array();
        for (int col = 0; col < g.ColCount(); ++col) row.push_back(Text(g.Cell(col, r)));
        rows.push_back(std::move(row));
      }
      out["cells"] = std::move(rows);
      return;
    }
    case K::spin_edit: out["value"] = static_cast<const app::TSpinEdit&>(c).Value(); return;
    case K::gauge: {
      const auto& g = static_cast<const app::TGauge&>(c);
      out["progress"] = g.Progress;
      out["max"] = g.MaxValue;
      return;
    }
    case K::status_bar:
      out["panels"] = Texts(static_cast<const app::TStatusBar&>(c).Panels);
      return;
    case K::menu_item: {
      const auto& m = static_cast<const app::TMenuItem&>(c);
      out["text"] = Text(m.Caption);
      out["checked"] = m.Checked;
      out["visible"] = m.Visible;
      return;
    }
    case K::timer: {
      const auto& t = static_cast<const app::TTimer&>(c);
      out["enabled"] = t.Enabled();
      out["interval"] = t.Interval();
      return;
    }
    case K::notebook: {
      const auto& n = static_cast<const app::TNotebook&>(c);
      out["pages"] = Texts(n.Pages);
      out["visible"] = n.Visible;
      out["width"] = n.Width;
      out["height"] = n.Height;
      return;
    }
    case K::file_dialog: {
      const auto& d = static_cast<const app::TFileDialog&>(c);
      out["filter"] = Text(d.Filter);
      out["filter_index"] = d.FilterIndex;
      out["file_name"] = Text(d.FileName);
      out["initial_dir"] = Text(d.InitialDir);
      return;
    }
  }
}

Json Header(const app::TObject& control) {
  return Json{{"name", control.Name()}, {"kind", app::KindName(control.Kind())}};
}

}  // namespace

Json ControlJson(const app::TObject& control) {
  Json out = Header(control);
  AddFields(control, out);
  return out;
}

Json GridCellJson(const app::TStringGrid& grid, int col, int row) {
  Json out = Header(grid);
  out["cell"] = {col, row};
  out["text"] = Text(grid.Cell(col, row));
  return out;
}

}  // namespace cli

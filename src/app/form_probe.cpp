// The probe configuration record and the probe service commands.
#include <algorithm>
#include <utility>

#include "app/convert.h"
#include "app/form.h"
#include "app/form_impl.h"
#include "app/outcome_text.h"
#include "link/hex_codec.h"
#include "logger/logger_messages.h"
#include "probe/probe_image.h"
#include "probe/probe_read.h"

namespace app {
namespace {

using probe::FieldKind;

// Where a field of the probe record stands in the window: a grid cell (for
// a coefficient the mantissa, its exponent in the cell to the right) or one
// of the check lists CLB0 to CLB4.
struct ProbeCell {
  FieldKind kind;
  TStringGrid TForm1::*grid;  // nullptr for masks
  int col;
  int row;
  int box;
};

constexpr std::array<ProbeCell, probe::kProbeFieldCount> kProbeCells = [] {
  std::array<ProbeCell, probe::kProbeFieldCount> cells{};
  std::size_t i = 0;
  auto column = [&](FieldKind kind, TStringGrid TForm1::*grid, int col, int first, int last) {
    for (int row = first; row <= last; ++row) cells[i++] = {kind, grid, col, row, 0};
  };
  column(FieldKind::u8, &TForm1::param1, 1, 1, 4);
  column(FieldKind::u16, &TForm1::parameters, 1, 1, 5);
  column(FieldKind::u8, &TForm1::parameters, 1, 6, 6);
  column(FieldKind::u8, &TForm1::param1, 1, 5, 6);
  column(FieldKind::coef, &TForm1::cal_con, 1, 1, 5);
  column(FieldKind::coef, &TForm1::temperature_coef, 1, 1, 2);
  column(FieldKind::coef, &TForm1::temperature_coef, 3, 1, 2);
  for (int box = 0; box < 5; ++box) cells[i++] = {FieldKind::mask, nullptr, 0, 0, box};
  column(FieldKind::u8, &TForm1::channels, 1, 1, 9);
  column(FieldKind::u8, &TForm1::channels, 2, 1, 9);
  column(FieldKind::u16, &TForm1::channels, 3, 1, 8);
  column(FieldKind::u16, &TForm1::channels, 4, 1, 8);
  column(FieldKind::u16, &TForm1::parameters, 2, 1, 5);
  column(FieldKind::u8, &TForm1::parameters, 2, 6, 6);
  column(FieldKind::coef, &TForm1::cal_con, 3, 1, 5);
  return cells;
}();

static_assert(
    [] {
      for (std::size_t i = 0; i < probe::kProbeFieldCount; ++i)
        if (kProbeCells[i].kind != probe::kProbeFieldKinds[i]) return false;
      return true;
    }(),
    "the window's cells follow the record's fields");

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The field's name as the page shows it: column and row captions ("FIELD
// A1", "FPLL C"), the row caption alone in a grid of one value column.
std::string FieldName(const TStringGrid& grid, const ProbeCell& cell) {
  const std::string row = Trimmed(grid.Cell(0, cell.row));
  if (grid.ColCount() == 2) return row;
  return Trimmed(grid.Cell(cell.col, 0)) + " " + row;
}

std::string HexByte(std::uint8_t b) {
  std::string out;
  devlink::AppendHexByte(out, b);
  return out;
}

}  // namespace

std::optional<probe::TProbeConfigImage> TForm1::Impl::EncodeProbeImage() {
  // The edit holds the address the operator means; the record takes it from
  // the cell, so the cell takes it first.
  form_.param1.SetCell(1, 2, form_.Modbus_adr.Text());
  // Each cell converts and is checked in record order, so the first bad
  // cell is the one reported.
  auto cell_value = [this](const std::string& text, probe::ValueRange range,
                           const std::string& name) {
    const std::int32_t value = StrToInt(text);
    if (range.Contains(value)) return std::optional<std::int32_t>(value);
    ShowMessage(logger::msg::OutOfRange(name, value, range.min, range.max));
    return std::optional<std::int32_t>();
  };
  probe::ProbeFields fields{};
  for (std::size_t i = 0; i < kProbeCells.size(); ++i) {
    const ProbeCell& cell = kProbeCells[i];
    if (cell.kind == FieldKind::mask) {
      fields[i].value = form_.CLB[cell.box]->Mask();
      continue;
    }
    const TStringGrid& grid = form_.*cell.grid;
    const std::string name = FieldName(grid, cell);
    const auto value = cell_value(grid.Cell(cell.col, cell.row), probe::RangeOf(cell.kind), name);
    if (!value) return std::nullopt;
    fields[i].value = *value;
    if (cell.kind == FieldKind::coef) {
      const auto exponent =
          cell_value(grid.Cell(cell.col + 1, cell.row), probe::kExponentRange, name + " exponent");
      if (!exponent) return std::nullopt;
      fields[i].exponent = *exponent;
    }
  }
  return probe::EncodeProbeFields(fields);
}

void TForm1::Impl::TakeProbeRecord(const probe::TProbeRead& read) {
  ShowCounts(read.Counts);
  if (read.Value) ShowProbeRecord(read.Value);
}

void TForm1::Impl::ClearProbeRecord() {
  for (const ProbeCell& cell : kProbeCells) {
    if (cell.kind == FieldKind::mask) {
      form_.CLB[cell.box]->SetMask(0);
      continue;
    }
    TStringGrid& grid = form_.*cell.grid;
    grid.SetCell(cell.col, cell.row, "");
    if (cell.kind == FieldKind::coef) grid.SetCell(cell.col + 1, cell.row, "");
  }
  form_.Modbus_adr.SetText(startup::kModbusAddress);
}

void TForm1::Impl::ShowProbeRecord(const std::optional<probe::TProbeConfigImage>& image) {
  if (!image) {
    ShowMessage(msg::kMemoryError);
    return;
  }
  const probe::ProbeFields fields = probe::DecodeProbeFields(*image);
  for (std::size_t i = 0; i < kProbeCells.size(); ++i) {
    const ProbeCell& cell = kProbeCells[i];
    if (cell.kind == FieldKind::mask) {
      form_.CLB[cell.box]->SetMask(static_cast<std::uint8_t>(fields[i].value));
      continue;
    }
    TStringGrid& grid = form_.*cell.grid;
    grid.SetCell(cell.col, cell.row, std::to_string(fields[i].value));
    if (cell.kind == FieldKind::coef)
      grid.SetCell(cell.col + 1, cell.row, std::to_string(fields[i].exponent));
    if (i == probe::kModbusAddressField) form_.Modbus_adr.SetText(std::to_string(fields[i].value));
  }
}

void TForm1::read_allClick(TObject*) {
  const probe::TProbeRead read = probe::ReadProbeImage(impl_->link_);
  impl_->TakeProbeRecord(read);
  if (const std::string box =
          ProbeRecordBox(read.Status, impl_->link_.Address(), impl_->port_name_);
      !box.empty())
    impl_->ShowMessage(box);
}

void TForm1::send_all_Click(TObject*) {
  if (!impl_->services_.Confirm(msg::kAreYouSure, msg::kProbeConfirmTitle)) return;
  const auto image = impl_->EncodeProbeImage();
  if (!image) return;
  impl_->ShowSent(probe::SendProbeImage(impl_->link_, *image));
}

void TForm1::Button1Click(TObject*) {
  const auto pll = static_cast<std::uint8_t>(pll16.Value());
  const auto div = static_cast<std::uint8_t>(div16.Value());
  impl_->PlainSend(impl_->Frame("SQ", HexByte(pll) + HexByte(div)));
}

void TForm1::power_on_offClick(TObject*) { impl_->PlainSend(impl_->Frame("SO")); }

void TForm1::Button8Click(TObject*) {
  impl_->PlainSend(impl_->Frame("SR", HexByte(CLB[1]->Mask())));
}

void TForm1::Button22Click(TObject*) {
  // Only the low 8 bits of each cell go out, whatever it holds.
  const auto first = static_cast<std::uint8_t>(StrToInt(param1.Cell(1, 7)) & 0xFF);
  const auto second = static_cast<std::uint8_t>(StrToInt(param1.Cell(1, 8)) & 0xFF);
  impl_->PlainSend(impl_->Frame("SC", HexByte(first) + HexByte(second)));
}

void TForm1::Button6Click(TObject*) {
  static constexpr std::array<std::uint8_t, 1> kStopGenerator{0x00};
  impl_->PlainSend(kStopGenerator);
}

void TForm1::Button55Click(TObject*) {
  static constexpr std::array<std::uint8_t, 6> kE0RB{'^', 'E', '0', 'R', 'B', '~'};
  impl_->PlainSend(kE0RB);
}

void TForm1::Button7Click(TObject*) {
  // Drains what the line holds; the bytes themselves are not used.
  std::array<std::uint8_t, 200> scratch{};
  impl_->ReadReply(scratch);
}

}  // namespace app

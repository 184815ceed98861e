// A run of flash blocks as the readout takes them: decoded, walked sector
// by sector, and written into a measurement file (/dev/null) and a text
// sink beside it. The first byte chooses the display mode, whether the rest
// is block text or raw block bytes (sent as hex, so every block decodes),
// and how many blocks a sector has here, so short inputs reach sector ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "link/hex_codec.h"
#include "logger/flash_block.h"
#include "logger/measurement_export.h"
#include "port/bytes.h"

namespace {

// The rows as text, checked for their shape as they come.
class RowSink final : public logger::TRecordSink {
 public:
  explicit RowSink(logger::DisplayMode mode) : mode_(mode) {}
  void TimeField(std::uint32_t seconds) override {
    if (in_row_) std::abort();  // a time only starts a row
    in_row_ = true;
    text_ += logger::TimeFieldText(seconds);
  }
  void ValueField(int quantity, std::uint16_t word) override {
    if (!in_row_ || quantity < 1 || quantity > static_cast<int>(logger::kQuantityCount))
      std::abort();
    text_ += logger::ValueFieldText(quantity, word, mode_);
  }
  void EndRow() override {
    if (!in_row_) std::abort();
    in_row_ = false;
    text_.clear();
  }

 private:
  logger::DisplayMode mode_;
  bool in_row_ = false;
  std::string text_;
};

// Both sinks fed by one walk.
class TeeSink final : public logger::TRecordSink {
 public:
  TeeSink(logger::TRecordSink& a, logger::TRecordSink& b) : a_(a), b_(b) {}
  void TimeField(std::uint32_t s) override { a_.TimeField(s), b_.TimeField(s); }
  void ValueField(int q, std::uint16_t w) override { a_.ValueField(q, w), b_.ValueField(q, w); }
  void EndRow() override { a_.EndRow(), b_.EndRow(); }

 private:
  logger::TRecordSink& a_;
  logger::TRecordSink& b_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const auto mode = control & 1 ? logger::DisplayMode::permittivity : logger::DisplayMode::moisture;
  const bool raw = control & 2;
  const std::size_t blocks_per_sector = 1 + (control >> 2 & 3);
  const std::span<const std::uint8_t> rest(data + 1, size - 1);

  std::vector<logger::TFlashBlock> blocks;
  const std::size_t piece = raw ? logger::kBlockBytes : logger::kBlockChars;
  for (std::size_t at = 0; at < rest.size(); at += piece) {
    const auto part = rest.subspan(at, std::min(piece, rest.size() - at));
    if (!raw) {
      blocks.push_back(logger::DecodeFlashBlock(part));
      continue;
    }
    std::string text;
    for (std::uint8_t byte : part) devlink::AppendHexByte(text, byte);
    blocks.push_back(logger::DecodeFlashBlock(port::AsBytes(text)));
    if (blocks.back().Error) std::abort();
  }

  logger::TMeasurementExport file(mode);
  if (!file.Open("/dev/null")) return 0;
  RowSink rows(mode);
  TeeSink sink(file, rows);
  logger::TRecordWalker walker;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const logger::TFlashBlock& block = blocks[i];
    if (block.Error) break;  // a corrupt block is not walked
    walker.WalkBlock(block, i % blocks_per_sector, sink, [&](const logger::TFlashSectorHeader& h) {
      if (i == 0) file.WriteHeadLine(h.Masks);
    });
    if (block.HasEndMark()) break;
  }
  if (!file.Close()) std::abort();
  return 0;
}

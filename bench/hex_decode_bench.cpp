// Decoding what the devices send: the hex digit rule over a reply, and the
// 512 characters of one flash block.
#include <benchmark/benchmark.h>

#include <string>

#include "link/hex_codec.h"
#include "logger/flash_block.h"
#include "port/bytes.h"
#include "sim/sim_flash.h"

namespace {

// The reply for one block full of records, as the logger sends it.
const std::string& BlockReply() {
  static const std::string reply = [] {
    sim::SimFlash flash;
    flash.Record(sim::FiveQuantitySeries(0));
    return flash.Answer(0, 17);
  }();
  return reply;
}

void BM_DecodeHex(benchmark::State& state) {
  const auto text = port::AsBytes(BlockReply());
  for (auto _ : state) benchmark::DoNotOptimize(devlink::DecodeHex(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeHex);

void BM_DecodeFlashBlock(benchmark::State& state) {
  const auto text = port::AsBytes(BlockReply());
  for (auto _ : state) benchmark::DoNotOptimize(logger::DecodeFlashBlock(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeFlashBlock);

void BM_EncodeHex(benchmark::State& state) {
  const logger::TFlashBlock block = logger::DecodeFlashBlock(port::AsBytes(BlockReply()));
  for (auto _ : state) benchmark::DoNotOptimize(devlink::EncodeHex(block.Bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.Bytes.size()));
}
BENCHMARK(BM_EncodeHex);

}  // namespace

BENCHMARK_MAIN();

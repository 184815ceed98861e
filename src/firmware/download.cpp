#include "firmware/download.h"

#include <vector>

namespace firmware {

TDownloadResult DownloadFirmware(devlink::TDeviceLink& link, std::string_view file,
                                 const TDownloadHooks& hooks) {
  TDownloadResult result;
  // The whole file is checked before the device leaves its firmware: a bad
  // line found half-way would leave it in the bootloader with half a program.
  result.Problem = CheckHexFile(file);
  if (result.Problem) return result;
  const std::vector<LineChunk> chunks = ChunkLines(file);
  result.ChunkCount = chunks.size();

  result.EntrySent = EnterBootloader(link, kEnterForDownload);
  std::uint8_t answer = 0;
  link.Read({&answer, 1});  // the answer to the entry is not looked at
  if (hooks.entered) hooks.entered(result.EntrySent);
  for (const LineChunk& chunk : chunks) {
    link.Write(chunk);
    ++result.ChunksSent;
    if (hooks.chunk_sent) hooks.chunk_sent(result.ChunksSent, chunks.size());
    if (link.Read({&answer, 1}) == 0) {
      result.Status = devlink::ReplyOutcome(link, 0, 1);
      result.Answer.reset();
      return result;
    }
    result.Answer = answer;
    if (answer != kChunkAccepted) {
      result.Status = DownloadEnd::stopped;
      return result;
    }
  }
  result.Status = DownloadEnd::all_accepted;
  return result;
}

}  // namespace firmware

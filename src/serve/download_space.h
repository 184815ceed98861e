// The space the downloads in progress hold in the temporary folder, within
// a limit: each download's file is counted from its first write until its
// reply has been sent (or its client has gone), so slow readers never
// hold more of a disk that the archive may share than the operator gave.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace serve {

// What the downloads in progress may hold unless the operator says otherwise.
inline constexpr std::uint64_t kDefaultDownloadSpace = std::uint64_t{256} << 20;

class DownloadSpace {
 public:
  explicit DownloadSpace(std::uint64_t limit_bytes) : limit_(limit_bytes) {}
  DownloadSpace(const DownloadSpace&) = delete;
  DownloadSpace& operator=(const DownloadSpace&) = delete;

  // One download's part of the space, given back when it is dropped.
  class Share {
   public:
    explicit Share(DownloadSpace& space) : space_(space) {}
    ~Share() { space_.GiveBack(bytes_); }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    // Whether the file may grow by `bytes`: false, and it stays refused,
    // when the downloads together would hold more than the limit.
    bool Grow(std::uint64_t bytes);
    // The file is written and `bytes` long: counted as it is.
    void Settle(std::uint64_t bytes);
    bool Refused() const { return refused_; }

   private:
    DownloadSpace& space_;
    std::uint64_t bytes_ = 0;
    bool refused_ = false;
  };

  // A share of nothing yet; it outlives the reply that holds it.
  std::shared_ptr<Share> Open() { return std::make_shared<Share>(*this); }

 private:
  bool Take(std::uint64_t bytes);
  void Force(std::uint64_t held_before, std::uint64_t held_now);
  void GiveBack(std::uint64_t bytes);

  const std::uint64_t limit_;
  std::mutex mutex_;  // the server's threads share it
  std::uint64_t held_ = 0;
};

}  // namespace serve

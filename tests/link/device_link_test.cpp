// The link passes the port's failures up: why an open failed, and a line
// that went away, told apart from a read that timed out.
#include "link/device_link.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "port/memory_port.h"
#include "support/open_error_printer.h"

namespace {

class DeviceLinkTest : public ::testing::Test {
 protected:
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  std::unique_ptr<port::MemoryPort> owned =
      std::make_unique<port::MemoryPort>(line, nullptr, "/dev/x");
  port::MemoryPort& port = *owned;
  devlink::TDeviceLink link{std::move(owned), clock};
};

TEST_F(DeviceLinkTest, AFailedOpenKeepsItsCauseUntilAnOpenWorks) {
  EXPECT_EQ(link.LastOpenError(), std::nullopt);
  for (const int error : {EBUSY, EACCES, ENOTTY, ENOENT, EROFS}) {
    SCOPED_TRACE(error);
    port.SetOpenFailure(port::OpenErrorFromErrno(error));
    EXPECT_FALSE(link.Open("/dev/x", devlink::kMenuTimeouts));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.LastOpenError(), port::OpenErrorFromErrno(error));
  }
  port.SetOpenFailure(std::nullopt);
  EXPECT_FALSE(link.Open("/dev/y", devlink::kMenuTimeouts));
  ASSERT_NE(link.LastOpenError(), std::nullopt);
  EXPECT_EQ(link.LastOpenError()->cause, port::OpenCause::no_device);

  EXPECT_TRUE(link.Open("/dev/x", devlink::kMenuTimeouts));
  EXPECT_EQ(link.LastOpenError(), std::nullopt);
}

TEST_F(DeviceLinkTest, AGoneLineIsToldFromATimeOut) {
  ASSERT_TRUE(link.Open("/dev/x", devlink::kMenuTimeouts));
  std::uint8_t buffer[10];
  EXPECT_EQ(link.Read(buffer), 0u);
  EXPECT_FALSE(link.LineGone());

  port.CutLineAt(clock.MonotonicUs() + 1'000);
  EXPECT_EQ(link.Read(buffer), 0u);
  EXPECT_EQ(link.BytesRead(), 0u);
  EXPECT_TRUE(link.LineGone());
  EXPECT_EQ(link.Send(buffer), 0u);
  EXPECT_TRUE(link.LineGone());

  link.Close();
  EXPECT_FALSE(link.LineGone());
}

}  // namespace

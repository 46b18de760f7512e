// The camera portal's question against a stand-in portal on a private session bus: the window's
// events go on while the user answers, a listing made meanwhile does not ask again, and a portal
// that leaves without answering is no refusal. An answer stands for the process, so the cases
// that set none come first.

#include "platform/linux/camera_portal.h"
#include "tests/platform/private_session_bus.h"
#include "tests/simulated_platform.h"

#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

namespace {

class CameraPortalTest : public PrivateSessionBusTest {
 protected:
  ScopedSimulatedPlatform platform_;
};

TEST_F(CameraPortalTest, APortalThatLeavesWithoutAnsweringIsNoRefusalAndIsAskedAgain) {
  StartService("platform_fake_camera_portal", {"leave"});
  EXPECT_EQ(AskCameraPortal().kind, CameraPortalAnswer::Kind::Absent);
  EXPECT_EQ(NextServiceLine(), QByteArray("AccessCamera"));
  // Back on the bus, it is asked again: nothing was kept of the first time.
  service_.waitForFinished(5000);
  StartService("platform_fake_camera_portal", {"leave"});
  EXPECT_EQ(AskCameraPortal().kind, CameraPortalAnswer::Kind::Absent);
  EXPECT_EQ(NextServiceLine(), QByteArray("AccessCamera"));
}

TEST_F(CameraPortalTest, WhileTheUserAnswersTheWindowsEventsGoOnAndNoSecondQuestionIsPut) {
  StartService("platform_fake_camera_portal", {"allow", "1000"});
  int pumps = 0;
  std::optional<CameraPortalAnswer> askedMeanwhile;
  platform_.SetMessagePump([&] {
    // An event of the window that lists the devices while the question is open.
    if (++pumps == 3) askedMeanwhile = AskCameraPortal();
  });
  const CameraPortalAnswer answer = AskCameraPortal();
  EXPECT_EQ(answer.kind, CameraPortalAnswer::Kind::Granted);
  EXPECT_GE(answer.remoteFd, 0);
  if (answer.remoteFd >= 0) close(answer.remoteFd);
  EXPECT_GT(pumps, 10) << "a one-second wait handles the window's events every few tens of milliseconds";
  ASSERT_TRUE(askedMeanwhile.has_value());
  EXPECT_EQ(askedMeanwhile->kind, CameraPortalAnswer::Kind::Absent);
  EXPECT_EQ(NextServiceLine(), QByteArray("AccessCamera"));
  EXPECT_EQ(NextServiceLine(), QByteArray("Response 0"));
  EXPECT_EQ(NextServiceLine(), QByteArray("OpenPipeWireRemote"));

  // The answer stands: the next listing gets a remote without a question.
  const CameraPortalAnswer again = AskCameraPortal();
  EXPECT_EQ(again.kind, CameraPortalAnswer::Kind::Granted);
  if (again.remoteFd >= 0) close(again.remoteFd);
  EXPECT_EQ(NextServiceLine(), QByteArray("OpenPipeWireRemote"));
}

}  // namespace

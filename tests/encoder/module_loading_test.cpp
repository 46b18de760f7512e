// Loading the FFmpeg libraries from a folder and then the engine module, as the program does at
// its first connect. Each test runs in a process of its own, so each starts with nothing loaded.

#include "encoder/ffencoder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;

const char* kLibraries[] = {"libavutil",   "libswresample", "libswscale", "libavcodec",
                            "libavformat", "libavfilter",   "libavdevice"};

// The folder a deployment would fill: the system's FFmpeg files under their SONAMEs.
class DeployedFolder {
 public:
  DeployedFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("vexlo-ffmpeg-" + std::to_string(random()));
    fs::create_directories(path_);
    for (const char* library : kLibraries) {
      for (const auto& entry : fs::directory_iterator(FFMPEG_SYSTEM_LIBRARY_DIR)) {
        const std::string name = entry.path().filename().string();
        // libavutil.so.57 and the like: the name with the major version only.
        if (name.rfind(std::string(library) + ".so.", 0) == 0 &&
            std::count(name.begin(), name.end(), '.') == 2)
          fs::copy_file(fs::canonical(entry.path()), path_ / name);
      }
    }
  }
  ~DeployedFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

TEST(ModuleLoading, NothingWorksBeforeLoadingButEverythingAnswers) {
  TFFEncoder encoder;
  EXPECT_FALSE(TFFEncoder::LibrariesLoaded());
  EXPECT_FALSE(encoder.HasEncoder("mpeg4"));
  EXPECT_FALSE(RegisterFrameOutputDevice());
  EXPECT_FALSE(RegisterWaveCaptureDevice());
  TInputOptions input;
  InitInputOptions(&input);
  EXPECT_LT(encoder.AddTask("x", input), 0);
  EXPECT_EQ(encoder.LastErrorText(), "The FFmpeg libraries are not loaded");
  encoder.StopTasks(true);
}

TEST(ModuleLoading, AFolderWithoutTheLibrariesFailsNamingTheFile) {
  TFFEncoder encoder;
  EXPECT_FALSE(encoder.LoadLibraries("/nonexistent/ffmpeg/"));
  EXPECT_NE(encoder.LastErrorText().find("/nonexistent/ffmpeg/libavutil.so."), std::string::npos)
      << encoder.LastErrorText();
  EXPECT_FALSE(TFFEncoder::LibrariesLoaded());
}

TEST(ModuleLoading, LibrariesFromTheFolderThenTheModule) {
  DeployedFolder folder;
  TFFEncoder encoder;
  ASSERT_TRUE(encoder.LoadLibraries(folder.Path().string() + "/")) << encoder.LastErrorText();
  EXPECT_TRUE(TFFEncoder::LibrariesLoaded());
  EXPECT_TRUE(encoder.HasEncoder("mpeg4"));
  EXPECT_FALSE(encoder.HasEncoder("nosuchencoder"));
  EXPECT_TRUE(RegisterFrameOutputDevice());
  // The module bound to the copies in the folder, not to the system's files.
  Dl_info info{};
  ASSERT_NE(dladdr(dlsym(RTLD_DEFAULT, "avcodec_find_encoder_by_name"), &info), 0);
  EXPECT_EQ(fs::path(info.dli_fname).parent_path(), folder.Path());
  // A second encoder in the same process sees the libraries loaded.
  TFFEncoder second;
  EXPECT_TRUE(second.LoadLibraries(""));
}

TEST(ModuleLoading, AnEmptyFolderLoadsTheModuleOverTheSystemLibraries) {
  TFFEncoder encoder;
  ASSERT_TRUE(encoder.LoadLibraries("")) << encoder.LastErrorText();
  EXPECT_TRUE(encoder.HasEncoder("aac"));
  EXPECT_TRUE(RegisterFrameOutputDevice());
}

}  // namespace

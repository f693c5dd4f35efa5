#pragma once
// The processor-manager tests' work folder: a "processor.xml" and a copy of the test processor plug-in,
// with the plug-in's test functions reached through a handle of the test's own on that copy.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devctrl/processor_mgr.h"
#include "platform/dynamic_library.h"
#include "test_support.h"

namespace devctrl_test {

inline constexpr const char* kPluginItem = "\\plugins\\libtestproc.so";

class ProcessorFolder {
 public:
  // processorXml: the whole file; nullptr: no file.
  explicit ProcessorFolder(const char* processorXml) {
    std::filesystem::create_directories(temp.Path() / "plugins");
    std::filesystem::copy_file(ZEMB_TEST_PROCESSOR_PLUGIN, PluginCopy());
    if (processorXml) test_support::WriteBytes(temp.Path() / "processor.xml", processorXml);
  }
  std::filesystem::path Folder() const { return temp.Path(); }
  std::filesystem::path PluginCopy() const { return temp.Path() / "plugins" / "libtestproc.so"; }

  test_support::TempFolder temp;
};

// The plug-in's own test functions.
class TestPlugin {
 public:
  explicit TestPlugin(const std::filesystem::path& copy) : library_(copy) {}
  std::vector<std::string> TakeCalls() const {
    const auto take = library_.Function<std::vector<std::string> (*)()>("TestPluginTakeCalls");
    return take ? take() : std::vector<std::string>{"no TestPluginTakeCalls"};
  }
  void Configure(std::vector<std::string> features, std::string channelCounts, std::int32_t batchAnswer) const {
    using Fn = void (*)(std::vector<std::string>, std::string, std::int32_t);
    if (const auto configure = library_.Function<Fn>("TestPluginConfigure")) {
      configure(std::move(features), std::move(channelCounts), batchAnswer);
    }
  }
  void SetEntryAnswer(RESULT_PAIR answer) const {
    if (const auto set = library_.Function<void (*)(RESULT_PAIR)>("TestPluginSetEntryAnswer")) set(answer);
  }
  void Post(std::uint32_t code, const std::string& device, const std::string& kind, std::uint32_t slot = 0) const {
    using Fn = void (*)(std::uint32_t, const std::string&, const std::string&, std::uint32_t);
    if (const auto post = library_.Function<Fn>("TestPluginPost")) post(code, device, kind, slot);
  }

 private:
  platform::DynamicLibrary library_;
};

// A work folder whose processor.xml lists the plug-in copy, a manager over it and the plug-in's test side.
class LoadedPlugin {
 public:
  LoadedPlugin()
      : folder("<processor version=\"1\"><processorConfig><item>\\plugins\\libtestproc.so</item>"
               "</processorConfig></processor>"),
        manager(PROCESSOR_MGR_OPTIONS{folder.Folder(), [this] { return offline->load(); }}),
        plugin(folder.PluginCopy()) {
    plugin.Configure({}, "", 0);
    plugin.TakeCalls();
  }
  ProcessorFolder folder;
  std::shared_ptr<std::atomic<bool>> offline = std::make_shared<std::atomic<bool>>(false);
  CProcessorMgr manager;
  TestPlugin plugin;
};

}  // namespace devctrl_test

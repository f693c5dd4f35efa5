// The ini reader and writer on any bytes: a read answers or gives the default, an unreadable file is never
// replaced, and a write changes its own key alone.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz_folder.h"
#include "platform/ini_file.h"

namespace {
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ClearFuzzFolder();
  const std::filesystem::path file = FuzzFolder() / "Config.INI";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The temporary stream closes the file at the end of this statement, so the lookups below see
  // all the bytes.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

  std::string layout;
  platform::WORDS problem;
  const platform::IniRead layoutRead = platform::IniLookup("UILAYOUT", "Layout", file, layout, &problem);
  std::string password;
  const platform::IniRead passwordRead = platform::IniLookup("ADMIN", "LoginPwd", file, password);
  // Being unreadable belongs to the file and not to a key, so two lookups in the same file have to
  // agree on it.
  Check((layoutRead == platform::IniRead::kUnreadable) == (passwordRead == platform::IniRead::kUnreadable));
  const std::string cut = platform::IniGetString("APPTITLE", "Title", "ZEMB", 16, file);
  // A size of 16 leaves room for 15 characters of up to four UTF-8 bytes each, 60 bytes in all.
  Check(cut.size() <= 15 * 4);
  platform::IniGetInt("ADMIN", "LoginPwd", 5, file);

  const bool written = platform::IniWriteString("ADMIN", "LoginPwd", "new value", file);
  if (layoutRead == platform::IniRead::kUnreadable) {
    Check(!written);
    Check(ReadAll(file) == bytes);
    return 0;
  }
  Check(written);
  std::string after;
  Check(platform::IniLookup("ADMIN", "LoginPwd", file, after) == platform::IniRead::kFound);
  Check(after == "new value");
  std::string layoutAfter;
  // The other key has to be found or missing just as before the write. Its text is compared only
  // if it was found the first time.
  Check(platform::IniLookup("UILAYOUT", "Layout", file, layoutAfter) == layoutRead);
  Check(layoutAfter == layout || layoutRead != platform::IniRead::kFound);
  return 0;
}

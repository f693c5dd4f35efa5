// The option file as the program meets it: whatever bytes the file holds, the readers answer or keep the
// caller's default, and a write either leaves the file alone or stores a value that reads back.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "core/option_file.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ClearFuzzFolder();
  const std::filesystem::path file = FuzzFolder() / kServerConfigFileName;
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  SetOptionFilePath(file);  // a new input, however alike the last one on disk

  for (const char* key : {"DEBUG", "K", "SERVERIP", "it's", ""}) {
    std::string text = "preset";
    if (!GetLocalOptionAttr(key, std::nullopt, text)) Check(text == "preset");
    GetLocalOptionAttr(key, "EnableIpVideoMatrix", text);
    GetLocalOptionInt(key, 7);
    std::ostringstream item;
    GetLocalOptionXml(key, item);
  }
  const std::string value(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
  if (SetLocalOptionValue("K", value)) {
    std::string text;
    Check(GetLocalOptionAttr("K", std::nullopt, text));
    // The attribute keeps every character XML can carry; the others are not written as they stand.
    bool plain = true;
    for (unsigned char c : value) plain = plain && c >= 0x20 && c < 0x80;
    if (plain) Check(text == value);
  }
  return 0;
}

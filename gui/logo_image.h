#pragma once
// Logo pictures (the main frame's logo pane and the interface dialog's preview): reading one from a file (with a size limit, so that a wrong file cannot fill the memory),
// copying a chosen picture into a folder without replacing anything there, and the built-in logo.
#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>

// A logo file larger than this is not read.
inline constexpr std::uintmax_t kMaximumLogoFileBytes = 20u * 1024u * 1024u;

enum class LogoLoad { kNotOpened, kNotDecoded, kLoaded };
// Reads the file's bytes and decodes them (JPEG, PNG, BMP and what else Qt knows); image is set only on kLoaded.
LogoLoad LoadLogoImageFile(const std::filesystem::path& file, QImage& image);

// A picture chosen as the logo, read whole when it is chosen: what a preview shows is what is copied later.
struct LOGO_PICTURE {
  std::string name;  // the chosen file's own name, or where that is no plain name "logo" with its plain extension
  QByteArray bytes;
  QImage image;
};
// The picture in source; nullopt with error set when it cannot be read or is no picture.
std::optional<LOGO_PICTURE> ReadLogoPicture(const std::filesystem::path& source, std::string& error);

// Writes the picture into folder under a name no file there has: its own name, else its stem with "-2",
// "-3", ... before the extension. Returns the new file's name, or nullopt with error set.
std::optional<std::string> CopyLogoIntoFolder(const LOGO_PICTURE& picture, const std::filesystem::path& folder,
                                              std::string& error);

// The logo shown when no file gives one.
QImage BuiltInLogo();

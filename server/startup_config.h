#pragma once
// The start-up configuration: the data folder with Config.INI, the administrator password, the interface
// layout and language, the work folder, and the first-start creation of Resource.db.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/words.h"

inline constexpr const char* kProductFolderName = "ZEMB";
inline constexpr const char* kConfigIniName = "Config.INI";
inline constexpr const char* kResourceDbName = "Resource.db";
// The administrator password of a new installation: the default of the setting [ADMIN] LoginPwd.
inline constexpr const char* kDefaultAdminPassword = "583920";
inline constexpr const char* kDefaultUiLayout = "UI2";
inline constexpr const char* kDefaultAppTitle = "ZEMB";
// The interface's language, also of what the start says before the configuration is read.
inline constexpr const char* kInterfaceLanguage = "chs";

struct StartupConfig {
  std::filesystem::path dataFolder;     // <application data>/ZEMB
  std::filesystem::path configIniPath;  // dataFolder/Config.INI
  // What the administrator password is compared with, as Config.INI held it when last read
  // (server/admin_password.h): a salted hash, the built-in default while the file sets none, or a clear value
  // of an older file, cut.
  std::string adminPassword;
  // Why administrator login is refused: Config.INI exists but cannot be read, so its password is unknown
  // (and the default must not stand in for it). Empty when login is possible.
  platform::WORDS adminLoginRefusal;
  std::string uiLanguage;         // always "chs"
  std::string uiLayout;           // [UILAYOUT] Layout, "UI1" or "UI2"
  std::string workFolder;         // ends with "/"
  // Why Resource.db could not be created, in both languages of the interface; empty when it exists or was
  // created.
  platform::WORDS databaseError;
};

// Reads the start-up configuration: creates dataDir/ZEMB when missing and the work folder when missing (its
// owner's alone), removes what writers killed in an earlier run left there and in the work folder, reads
// Config.INI, and creates Resource.db in the work folder when it is missing (a failed creation leaves no
// file behind, so the next start tries again; a work folder that cannot be made or written is the reason
// given; a work folder or a Resource.db on a disk that is not there, server/missing_disk.h, is not made, and the
// reason is that refusal). The administrator password is read as LoadAdminPassword reads it; an unreadable
// Config.INI is reported as a problem.
StartupConfig LoadStartupConfig(const std::filesystem::path& dataDir, const std::filesystem::path& workDir);

// Makes the work folder when it is missing (its owner's alone) and the folders above it. False when there is
// no folder afterwards, with a line for the technician in error, in both languages of the interface: the work
// folder, the folder that could not be made and why (as "Permission denied" on a parent the user may not
// write), and how to get one (the command root runs, naming this process's user).
bool MakeWorkFolder(const std::filesystem::path& folder, platform::WORDS* error = nullptr);

// Whether this user may make files in the work folder, which is there; false, with a line for the technician
// in error like MakeWorkFolder's (the folder, why, as "Permission denied" on a folder root made for nobody in
// particular, and how to get one), when not.
bool WorkFolderTakesTheStore(const std::filesystem::path& folder, platform::WORDS& error);

// The interface settings of Config.INI, as the file holds them when asked: [APPTITLE] Title (default "ZEMB", at
// most 127 characters), the main window's title; [UILAYOUT] Layout (default "UI2", at most 15 characters);
// [LOGOIMG] ImgFile (default none, at most 127 characters), the logo file's name in the work folder.
std::string ReadAppTitle(const std::filesystem::path& configIniPath);
std::string ReadUiLayout(const std::filesystem::path& configIniPath);
std::string ReadLogoFileName(const std::filesystem::path& configIniPath);

// The configuration of this process, published by the run sequence on the main thread once start-up has
// read it, before any other thread runs; afterwards it is only read. The work folder's text stays valid
// until the next publication.
void PublishStartupConfig(StartupConfig config);
const StartupConfig& CurrentStartupConfig();

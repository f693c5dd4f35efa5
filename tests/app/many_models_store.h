#pragma once
// An installation of many matrices, each of a matrix model of its own with a script of its own: a chain of
// matrices on one link, the first fed by signal "cam1", each feeding the next, the last feeding the one
// display unit of a wall on a serial line; the scene "All" shows cam1 on the wall, so that recalling it
// switches every matrix once. With no matrices it is the same installation without them.
#include <filesystem>
#include <string>

namespace many_models {

inline constexpr const char* kSceneName = "All";

// What the script of matrix model number (from 1) writes at each switch.
std::string ModelMark(int model);

// Makes a new Resource.db at file (none may be there) holding the installation. Empty, or what went wrong.
// The matrices are reached through matrixLink ("Kelto://0.0.0.0/COM=61&SETTING=9600", "UDP://127.0.0.1:9").
std::string MakeStore(const std::filesystem::path& file, int models, const std::string& matrixLink, int unitCom);

// The link of a serial line.
std::string SerialLink(int com);

}  // namespace many_models

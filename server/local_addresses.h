#pragma once
#include <string>
#include <vector>

// Appends the IPv4 addresses of this host's interfaces (loopback ones left out), in the order the system
// lists them, then "127.0.0.1", which is always the last entry.
void AppendLocalIpAddresses(std::vector<std::string>& out);

#pragma once
// Where the servers listen (the option "SERVERIP") and where the serial-port service is (the option "KELTO").
#include <map>
#include <set>
#include <string>

inline constexpr const char* kServerIpOptionKey = "SERVERIP";
inline constexpr int kDefaultServerPort = 8989;
inline constexpr int kDefaultKeltoPort = 5962;
// Where the servers listen when "SERVERIP" names no address: this machine only, since the protocol has
// neither encryption nor a login that is checked here; an operator opens it up by listing an address.
inline constexpr const char* kDefaultServerHost = "127.0.0.1";

// The command ports by host from the addresses ("host[:port]", a leading scheme "://" allowed) that the
// option lists: entries for "0.0.0.0" replace all others; entries whose port cannot carry a command port
// and the notification port after it (1 to 65534) are skipped with a note on the debug output; with
// nothing left, (kDefaultServerHost, 8989).
std::multimap<std::string, int> ParseServerAddresses(const std::set<std::string>& values);
// ParseServerAddresses of the "value" attributes of the items under "serverip" in the option's item.
void ReadServerAddresses(std::multimap<std::string, int>& addresses);

// The host and port of an address such as the option "KELTO" ("Kelto://127.0.0.1:5962"); port 5962 when
// the address has none.
void GetKeltoUrlPort(const std::string& address, std::string& host, int& port);

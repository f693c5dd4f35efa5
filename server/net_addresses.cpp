/*
 * Turns address options into hosts and ports: ReadServerAddresses gathers the values from the
 * option's XML, and ParseServerAddresses reduces them to the addresses to listen on.
 */
#include "server/net_addresses.h"

#include <sstream>

#include "core/option_file.h"
#include "core/url_utils.h"
#include "platform/debug_output.h"
#include "server/req_xml.h"

std::multimap<std::string, int> ParseServerAddresses(const std::set<std::string>& values) {
  std::multimap<std::string, int> addresses;
  std::multimap<std::string, int> anyAddress;
  for (const std::string& value : values) {
    std::string host;
    GetUrlHost(value, host);
    // An entry without a port gets 8989, so it passes the range check below.
    const int port = GetUrlPort(value, kDefaultServerPort);
    if (port < 1 || port > 65534) {
      platform::DebugOutput("SERVERIP entry \"" + value + "\" skipped: no usable port\n");
      continue;
    }
    (host == "0.0.0.0" ? anyAddress : addresses).emplace(host, port);
  }
  if (!anyAddress.empty()) addresses = std::move(anyAddress);
  // Also reached when the port check skipped every entry, so the result is never empty.
  if (addresses.empty()) addresses.emplace(kDefaultServerHost, kDefaultServerPort);
  return addresses;
}

void ReadServerAddresses(std::multimap<std::string, int>& addresses) {
  std::ostringstream itemXml;
  std::set<std::string> values;
  // A missing option leaves values empty, which yields the default address.
  if (GetLocalOptionXml(kServerIpOptionKey, itemXml)) {
    XML_ARCHIVE archive;
    XmlGetVersion(archive, itemXml.str());
    if (archive.node) ReadXmlValueSet(archive, "serverip", values);
  }
  addresses = ParseServerAddresses(values);
}

void GetKeltoUrlPort(const std::string& address, std::string& host, int& port) {
  GetUrlHost(address, host);
  port = GetUrlPort(address, kDefaultKeltoPort);
}

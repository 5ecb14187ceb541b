// pyxcfl addr [--ipv4|--ipv6]: the host name, the DNS suffix and the interface addresses as the
// suite's programs see them.
#include <cstdio>
#include <string>
#include <vector>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

// The host name, or why there is none.
std::string HostName() {
  char name[256];
  u32 size = sizeof name;
  SUPT_STATUS status = GetIPHostName(name, &size);
  return status == SUPT_STATUS_SUCCESS ? std::string(name)
                                       : std::string("- (") + StatusName(status) + ")";
}

// The DNS suffix ("-" for none), or why it cannot be had.
std::string DnsSuffix() {
  u32 size = 0;
  SUPT_STATUS status = GetDNSSuffixName(nullptr, &size);
  std::string suffix(size, '\0');
  if (status == SUPT_STATUS_SUCCESS) status = GetDNSSuffixName(suffix.data(), &size);
  if (status != SUPT_STATUS_SUCCESS) return std::string("- (") + StatusName(status) + ")";
  suffix.resize(size - 1);
  return suffix.empty() ? "-" : suffix;
}

// The tagged list of the families. Addresses may come and go between the size query and the
// list, so the list has one entry to spare and is asked for again when it has grown past that.
SUPT_STATUS AddressList(u32 families, std::vector<InetAddrStr>* list) {
  u32 count = 0;
  SUPT_STATUS status = GetInetAddrStrList(families, &count, nullptr);
  for (int attempt = 0; status == SUPT_STATUS_SUCCESS && attempt < 8; ++attempt) {
    list->assign(count + 1, InetAddrStr{});
    count = static_cast<u32>(list->size());
    status = GetInetAddrStrList(families, &count, list->data());
    if (status == SUPT_STATUS_SUCCESS) {
      list->resize(count);
      return status;
    }
    if (status == SUPT_STATUS_BUFFER_TOO_SMALL) status = SUPT_STATUS_SUCCESS;
  }
  return status;
}

}  // namespace

int RunAddr(const Options&, const Args& args) {
  u32 families = 0;
  if (args.size() > 1) return Usage("addr takes [--ipv4|--ipv6]");
  if (args.size() == 1) {
    if (args[0] == "--ipv4") {
      families = IP_FAMILY_IPV4;
    } else if (args[0] == "--ipv6") {
      families = IP_FAMILY_IPV6;
    } else {
      return Usage("addr takes [--ipv4|--ipv6]");
    }
  }
  if (IPSuptAttach() != TRUE) {
    IPSuptDetach();
    return Fail(SUPT_STATUS_NOT_INITIALIZED, "cannot attach the network family");
  }
  std::printf("host name:  %s\n", HostName().c_str());
  std::printf("DNS suffix: %s\n", DnsSuffix().c_str());
  std::fflush(stdout);  // before a failure of the list on stderr
  std::vector<InetAddrStr> list;
  SUPT_STATUS status = AddressList(families, &list);
  IPSuptDetach();
  if (status != SUPT_STATUS_SUCCESS) {
    return Fail(status, "address list (the interface lists need root)");
  }
  for (const InetAddrStr& entry : list) {
    std::printf("%s       %s\n", entry.family == IP_FAMILY_IPV4 ? "IPv4" : "IPv6", entry.addr);
  }
  return 0;
}

}  // namespace pyxcfl_tool

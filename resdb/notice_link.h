#pragma once
// The client-platform link as the database sees it: after every write that succeeded, the database offers
// the link a change notice. The link lives in the server, above this library; it registers itself with the
// database object at start-up (CLORQDB::SetNoticeLink). Without a registered link no notice is built.
#include <string>

class IResNoticeLink {
 public:
  virtual ~IResNoticeLink() = default;
  // True when the link is up; only then is a notice built and sent.
  virtual bool IsNormal() = 0;
  // kind is "RES_DATA" for change notices; text is the notice document. The result is not looked at.
  virtual void SendData(const char* kind, const std::string& text) = 0;
};

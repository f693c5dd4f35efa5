/*
 * Forwards the database's change notices, and its question whether the link is normal, to the
 * process-wide CRedundinterfaceAPI instance, and keeps no state itself.
 */
#include "server/redund_notice_link.h"

#include "server/redund_interface.h"

namespace {
class CRedundNoticeLink final : public IResNoticeLink {
 public:
  bool IsNormal() override { return CRedundinterfaceAPI::Instance().IsNormal(); }
  void SendData(const char* kind, const std::string& text) override {
    CRedundinterfaceAPI::Instance().SendData(kind, text);
  }
};
}  // namespace

std::shared_ptr<IResNoticeLink> MakeRedundNoticeLink() { return std::make_shared<CRedundNoticeLink>(); }

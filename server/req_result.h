#pragma once
// Results of client requests and the response documents they write:
//   <response version="1"><status>S</status><start>..</start><end>..</end><record>..</record></response>
// where S is the status pair as one signed 64-bit decimal (module in the upper half).
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/result_pair.h"
#include "core/window_requests.h"
#include "core/xml_archive.h"
#include "server/user_log.h"

// The status text S of a response.
std::string StatusText(RESULT_PAIR status);

struct CMD_RESULT {
  virtual ~CMD_RESULT() = default;
  // Appends the response document to out: a "response" with "status", "start" and "end".
  virtual void WriteXml(std::ostream& out) const;

  RESULT_PAIR status;
  std::shared_ptr<std::string> start;  // when the request began; absent when not known
  std::shared_ptr<std::string> end;    // when it ended

 protected:
  XML_ARCHIVE MakeResponseDocument() const;
};

// A result whose record body is ready-made XML text.
struct CMD_RESULT_NOT_SERIALIZE : CMD_RESULT {
  // Written piece by piece; the body is copied as it is, so it must already be well-formed XML with
  // every outside text escaped (XmlEscape).
  void WriteXml(std::ostream& out) const override;
  std::ostringstream body;
};

// A result with a detail record, written as a document.
template <typename T>
struct CMD_RESULT_DETAIL : CMD_RESULT {
  void WriteXml(std::ostream& out) const override {
    XML_ARCHIVE document = MakeResponseDocument();
    WriteResultDetail(XML_ARCHIVE(document, XmlGetOrAddChild(document.node, "record")), detail);
    out << XmlArchiveToText(document);
  }
  T detail;
};

// The server's version record.
struct LORQ_INFO {
  std::string version;
};

// One wall's part of a window request's answer.
template <typename T>
struct WALL_WND_OPRESULT {
  std::string oid;  // the wall id as requested
  RESULT_PAIR status;
  std::vector<T> window;
};
using WALL_WND_RESULTS = std::vector<WALL_WND_OPRESULT<WND_OPRESULT_INDEX>>;
using WALL_WND_STATUS_TREES = std::vector<WALL_WND_OPRESULT<WND_OPRESULT_WINDOW_STATUSTREE>>;

// Detail writers: "version"; and one "item" per wall with "oid", "status" and its "window" results.
void WriteResultDetail(const XML_ARCHIVE& record, const LORQ_INFO& info);
void WriteResultDetail(const XML_ARCHIVE& record, const WALL_WND_RESULTS& walls);
void WriteResultDetail(const XML_ARCHIVE& record, const WALL_WND_STATUS_TREES& walls);

// Text with the five XML markup characters escaped, for text from outside placed into a ready-made body.
std::string XmlEscape(std::string_view text);

// User-log records with their detail: the reply of a request, or the per-wall results of a window request.
template <typename T>
struct TUSERLOG : INNER_USERLOG {
  void WriteXml(const std::string& path) const override;
  void WriteSqlText(std::ostream& out) const override;
  T detail;
};
using REPLY_USERLOG = TUSERLOG<std::shared_ptr<std::ostringstream>>;
using WALLS_USERLOG = TUSERLOG<WALL_WND_STATUS_TREES>;

template <>
void REPLY_USERLOG::WriteXml(const std::string& path) const;
template <>
void REPLY_USERLOG::WriteSqlText(std::ostream& out) const;
template <>
void WALLS_USERLOG::WriteXml(const std::string& path) const;
template <>
void WALLS_USERLOG::WriteSqlText(std::ostream& out) const;

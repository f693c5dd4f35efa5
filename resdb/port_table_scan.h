#pragma once
// What the batch reads of the port tables share: when to read a table whole, and texts parsed once for
// the rows that repeat them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/number_set.h"
#include "resdb/sqlite_wrapper.h"

namespace resdb {
// Finding a device's rows in the index costs about as much as reading eight rows in stored order: when
// the devices are many for the table's rows (a listing of every unit), the table is read whole instead.
bool ScansPortTableWhole(CppSQLite3DB& db, const char* table, std::size_t devices);

// The OIDs from first to last in the order of the port tables' index (ASCII letters without case, as
// SQLite's NOCASE orders them).
struct OidSpan {
  std::string_view first;
  std::string_view last;
};
// Whether one walk along the index over the span reads the rows of the devices for less than finding each
// device's rows: when the span holds at most as many rows as the searches would cost. Devices of one type
// mostly lie together in the index (their OIDs share the type's name), rows of other devices between them
// are passed over.
bool SpanPays(CppSQLite3DB& db, const char* table, const OidSpan& span, std::size_t devices);
// The most rows a span may hold for the walk to pay, as SpanPays counts them.
std::int64_t SpanRowBound(std::size_t devices);
// What a walk along the index over the span finds, counted no further than the searches would cost: the
// rows, and the lowest and highest rowid among them.
struct SpanRows {
  std::int64_t rows = 0;
  std::int64_t firstRowid = 0;
  std::int64_t lastRowid = 0;
  bool counted = false;  // whether the walk found no more rows than the searches would cost (SpanPays)

  // Whether reading the rowids from the first to the last in stored order pays over the walk along the
  // index: a row read in stored order costs about half as much as one found through the index, so the
  // rowids may hold as many rows of other devices as the span holds. Devices of one type written together
  // mostly lie together in stored order too.
  bool StoredOrderPays() const { return counted && rows > 0 && lastRowid - firstRowid < 2 * rows; }
};
SpanRows CountSpanRows(CppSQLite3DB& db, const char* table, const OidSpan& span, std::size_t devices);
// The span of the OIDs; none without OIDs, or when one holds a NUL (SQLite compares text only up to it).
// The span views the OIDs.
std::optional<OidSpan> SpanOf(const std::vector<const std::string*>& oids);

// The set a text column reads as, kept for the next row: the rows of a store repeat a few texts
// ("VIDEO/HDMI/", "1/2/3/4/"), each parsed once for a statement's rows.
class ParsedText {
 public:
  explicit ParsedText(void (*parse)(std::string_view, NumberSet&)) : parse_(parse) {}
  const NumberSet& Of(std::string_view column);

 private:
  void (*parse_)(std::string_view, NumberSet&);
  std::string text_;
  NumberSet set_;
  bool parsed_ = false;
};

// The code a text column reads as, kept for later rows: the rows of a store take turns among a few texts
// (the source types of a unit's inputs, the lists of its outputs), each looked up once for a statement's
// rows. Texts beyond the first kKept are looked up every time.
class TextCodes {
 public:
  explicit TextCodes(std::int32_t (*code)(std::string_view)) : code_(code) {}
  std::int32_t Of(std::string_view column);

 private:
  static constexpr std::size_t kKept = 8;
  std::int32_t (*code_)(std::string_view);
  std::array<std::string, kKept> texts_;
  std::array<std::int32_t, kKept> codes_{};
  std::size_t kept_ = 0;
};

// The elements one run of rows appended to a list, by the rowids of their rows. A batch reads the port
// tables in the order of their index (device, channel, then the key's other columns) and not, as a
// device's own statement does, by channel and then rowid: what a run of rows sharing a channel value
// appended out of rowid order is put back in that order when the run ends.
class RunTail {
 public:
  void Start(std::size_t first) {
    first_ = first;
    rowids_.clear();
    ordered_ = true;
  }
  void Add(std::int64_t rowid) {
    ordered_ = ordered_ && (rowids_.empty() || rowids_.back() < rowid);
    rowids_.push_back(rowid);
  }
  template <class List>
  void Restore(List& list) {
    if (ordered_) return;
    std::vector<std::size_t> order(rowids_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rowids_[a] < rowids_[b]; });
    List sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order) sorted.push_back(std::move(list[first_ + i]));
    std::move(sorted.begin(), sorted.end(), list.begin() + static_cast<std::ptrdiff_t>(first_));
    ordered_ = true;
  }

 private:
  std::size_t first_ = 0;
  std::vector<std::int64_t> rowids_;
  bool ordered_ = true;
};
}  // namespace resdb

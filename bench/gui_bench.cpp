// The signal list at 50,000 signals beside plain Qt and the standard library doing the same work (twins
// "<benchmark>/list" and "<benchmark>/plain"), on the offscreen platform; each list figure is printed as a
// multiple of its twin (bench/ratio_reporter.h). What each does:
// - ShowSignals: the signal list (rows of small icons) is given 50,000 signal records in its own order, as
//   the group tree hands them over, then laid out and painted once (its view has the rows it shows, twice
//   over; the rest come as it scrolls). Its twin fills a plain QListWidget of the same mode, flow, wrapping,
//   icon size, spacing and size with the same 50,000 names (converted from the records' text the same way)
//   and the same shared icon, then lays it out and paints it the same way.
// - SortSignals: the list sorts its 50,000 items by name descending, then ascending again (the natural-order
//   key of each item was made once beforehand, by the first sort that moved its rows: one such pair of sorts
//   runs before the timing). Its twin sorts 50,000 entries of the same keys, made once beforehand by the
//   same function, with std::sort the same two ways, ties by place.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "gui/resource_functions.h"
#include "gui/resource_images.h"
#include "gui/resource_list_view.h"
#include "platform/text.h"

namespace {

constexpr int kSignals = 50000;
const QSize kViewSize(1200, 600);

// 50,000 signals with Latin and Chinese names of varying length, in natural order.
const LORQ_RESOURCE_LIST& Signals() {
  static const LORQ_RESOURCE_LIST signals = [] {
    LORQ_RESOURCE_LIST records;
    std::mt19937 random(45);
    const char* stems[] = {"Signal", "Camera ", "\xE6\x91\x84\xE5\x83\x8F\xE6\x9C\xBA", "PC-", "Desk "};
    for (int i = 0; i < kSignals; ++i) {
      auto signal = std::make_shared<SIGNAL_RESOURCE>();
      signal->type = restype::kSignal;
      signal->oid = "ZEMB_SIGNAL." + std::to_string(i);
      signal->name = std::string(stems[random() % 5]) + std::to_string(random() % 100000);
      signal->output = 7;
      records.push_back(std::move(signal));
    }
    std::stable_sort(records.begin(), records.end(), [](const LORQ_RESOURCE_PTR& a, const LORQ_RESOURCE_PTR& b) {
      return platform::LogicalSortKey(a->name) < platform::LogicalSortKey(b->name);
    });
    return records;
  }();
  return signals;
}

const CResourceImageList& Images() {
  static const CResourceImageList images;
  return images;
}

void LayOutAndPaint(QListView& view) {
  view.doItemsLayout();
  view.viewport()->repaint();
}

void BM_ShowSignals(benchmark::State& state, bool plain) {
  VIEW_SERVICES services;
  services.images = &Images();
  CZEMBResourceListView list(services, false);
  QListWidget twin;
  twin.setViewMode(QListView::ListMode);
  twin.setFlow(QListView::LeftToRight);
  twin.setWrapping(true);
  twin.setResizeMode(QListView::Adjust);
  twin.setIconSize(QSize(CResourceImageList::kImageSize, CResourceImageList::kImageSize));
  twin.setSpacing(2);
  QListView& shown = plain ? static_cast<QListView&>(twin) : static_cast<QListView&>(list);
  shown.resize(kViewSize);
  shown.show();
  const LORQ_RESOURCE_LIST& records = Signals();
  for (auto _ : state) {
    if (plain) {
      twin.clear();
      for (const LORQ_RESOURCE_PTR& record : records) {
        twin.addItem(new QListWidgetItem(Images().Icon(ResourceIconIndex(record)), QString::fromStdString(record->name)));
      }
    } else {
      list.SetResources(records);
    }
    LayOutAndPaint(shown);
  }
  const bool whole = plain ? twin.count() == kSignals
                           : list.Items().size() == kSignals && list.ShownRows() == list.RowsPerFetch();
  if (!whole) state.SkipWithError("the list did not take every signal, or its view not the rows it shows");
  state.SetItemsProcessed(state.iterations() * kSignals);
}

struct SortEntry {
  std::string key;
  std::uint32_t place;
};

void SortEntries(std::vector<SortEntry>& entries, bool descending) {
  std::sort(entries.begin(), entries.end(), [descending](const SortEntry& a, const SortEntry& b) {
    if (const int names = a.key.compare(b.key); names != 0) return descending ? names > 0 : names < 0;
    return a.place < b.place;
  });
  for (std::uint32_t place = 0; place < entries.size(); ++place) entries[place].place = place;
}

void BM_SortSignals(benchmark::State& state, bool plain) {
  VIEW_SERVICES services;
  services.images = &Images();
  CZEMBResourceListView list(services, false);
  std::vector<SortEntry> entries;
  if (plain) {
    for (const LORQ_RESOURCE_PTR& record : Signals()) {
      entries.push_back({platform::LogicalSortKey(record->name), static_cast<std::uint32_t>(entries.size())});
    }
  } else {
    list.resize(kViewSize);
    list.show();
    list.SetResources(Signals());
    LayOutAndPaint(list);
    // The keys, as the twin's, are made before the timing.
    list.SetSortMode(CZEMBResourceListView::kNameDescending);
    list.SetSortMode(CZEMBResourceListView::kNameAscending);
  }
  for (auto _ : state) {
    if (plain) {
      SortEntries(entries, true);
      SortEntries(entries, false);
    } else {
      list.SetSortMode(CZEMBResourceListView::kNameDescending);
      list.SetSortMode(CZEMBResourceListView::kNameAscending);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSignals * 2);
}

void Register(const char* name, void (*run)(benchmark::State&, bool)) {
  for (const bool plain : {false, true}) {
    benchmark::RegisterBenchmark((std::string(name) + (plain ? "/plain" : "/list")).c_str(), run, plain)
        ->Repetitions(kRatioRepetitions)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  Register("ShowSignals", BM_ShowSignals);
  Register("SortSignals", BM_SortSignals);
  RatioReporter reporter("list", "plain", "signal list / plain Qt and std::sort");
  return RunWithRatios(argc, argv, reporter);
}

/*
 * Tests the resource list on its own, with fake services behind it and a handler that writes each
 * request into a journal. Records reach the list from the store when a group is loaded, directly
 * through SetResources(), or one at a time through resource messages; commands then sort them,
 * delete them or pass them to the handler. The rows shown and the records in Items() have to stay
 * in step through all of this, so many tests read both. The tests on sizes lay the list out first,
 * and those on dragging compare the exact XML.
 */
#include <QCoreApplication>
#include <QFontInfo>
#include <QHelpEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "gui/drag_payload.h"
#include "gui/resource_functions.h"
#include "gui/resource_list_view.h"
#include "gui/resource_tree_view.h"
#include "gui/uniform_item_delegate.h"
#include "gui/view_ids.h"
#include "resource_views_fixture.h"

namespace {

using namespace gui_test;

constexpr const char* kSignalRoot = "ZEMB_SIGNAL.ROOT.ID";

// "name/OID" of each row: what the item shows and the record the row holds.
std::vector<std::string> RowsOf(const CZEMBResourceListView& shown) {
  std::vector<std::string> rows;
  // Items() is read with the row number as its index, so a sort that moved only one of the two
  // would show up here as a wrong pair.
  for (int row = 0; row < RowCount(shown); ++row) {
    rows.push_back(RowText(shown, row).toStdString() + "/" + shown.Items()[static_cast<std::size_t>(row)]->oid);
  }
  return rows;
}

// Owns the fakes, the journal and the list under test. Tests that need other constructor arguments
// put a list of their own into the same member.
class ResourceListView : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  // A signal list (small icons, menu 201) over the store, showing the root group.
  CZEMBResourceListView& MakeList(std::int32_t type = restype::kSignal, const std::set<std::int32_t>* filter = nullptr,
                                  int menu = CZEMBResourceListView::kSignalListMenu) {
    // The second argument is true for a matrix list, which shows large icons. A list made earlier
    // in the test is replaced.
    list = std::make_unique<CZEMBResourceListView>(MakeViewServices(walls, resources, units, notifier, images),
                                                   type == restype::kMatrix);
    // The handler writes into the fixture's journal, which is how a test sees what the list asked
    // for.
    list->Init(menu, type, std::make_unique<RecordingHandler>(journal), filter);
    return *list;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int row = 0; row < RowCount(*list); ++row) names.push_back(RowText(*list, row).toStdString());
    return names;
  }
  // Clears first, so the rows given are the whole selection whatever was selected before.
  void SelectRows(std::initializer_list<int> rows) {
    list->clearSelection();
    for (int row : rows) SelectRow(*list, row);
  }

  QApplication& application = App();  // before any picture is made
  FakeWalls walls;
  FakeResources resources;
  FakeUnits units;
  FakeNotifier notifier;
  CResourceImageList images;
  std::vector<std::string> journal;
  // Declared last and so destroyed first, while the fakes, the images and the journal it works
  // with still exist.
  std::unique_ptr<CZEMBResourceListView> list;
};

// Natural order compares runs of digits by their value and ignores case: a1, A2, A10, where a
// plain comparison of bytes would put A10 before A2 and a1 last.
TEST_F(ResourceListView, SortsNamesInNaturalOrderBothWaysAndByType) {
  resources.Add(MakeSignal("ZEMB_SIGNAL.1", "A10", sigtype::kVideo), kSignalRoot);
  resources.Add(MakeSignal("ZEMB_SIGNAL.2", "A2", sigtype::kHdmi), kSignalRoot);
  resources.Add(MakeSignal("ZEMB_SIGNAL.3", "a1", sigtype::kHdmi), kSignalRoot);
  resources.Add(MakeSignal("ZEMB_SIGNAL.4", "Input10", sigtype::kVideo), kSignalRoot);
  resources.Add(MakeSignal("ZEMB_SIGNAL.5", "Input2", sigtype::kDrgb), kSignalRoot);
  MakeList();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a1", "A2", "A10", "Input2", "Input10"}));
  list->OnCommand(cmd::kSortByNameDescending);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Input10", "Input2", "A10", "A2", "a1"}));
  list->OnCommand(cmd::kSortBySignalType);  // VIDEO 1, DRGB 6, HDMI 7
  // Within one type the names ascend, although the list was in descending order just before: A10
  // before Input10 for VIDEO, a1 before A2 for HDMI.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A10", "Input10", "Input2", "a1", "A2"}));
  list->OnCommand(cmd::kSortByNameAscending);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a1", "A2", "A10", "Input2", "Input10"}));
  // The order chosen holds for the next group shown.
  list->OnCommand(cmd::kSortByNameDescending);
  list->SetResources({MakeSignal("x1", "b1"), MakeSignal("x2", "b3"), MakeSignal("x3", "B2")});
  EXPECT_EQ(Names(), (std::vector<std::string>{"b3", "B2", "b1"}));
}

// Names equal in natural order (case, leading zeros) keep the order they had through every sort, and each
// row's record moves with its row.
TEST_F(ResourceListView, EqualNamesKeepTheirOrderAndRecordsMoveWithTheirRows) {
  list = nullptr;
  MakeList();
  list->SetResources({MakeSignal("ZEMB_SIGNAL.1", "cam1"), MakeSignal("ZEMB_SIGNAL.2", "Cam01"),
                      MakeSignal("ZEMB_SIGNAL.3", "b"), MakeSignal("ZEMB_SIGNAL.4", "CAM1")});
  const auto oids = [&] {
    std::vector<std::string> shown;
    for (const LORQ_RESOURCE_PTR& record : list->Items()) shown.push_back(record->oid);
    return shown;
  };
  // cam1, Cam01 and CAM1 are equal in natural order, so they stay in the order in which they were
  // handed over, and only b moves.
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "cam1", "Cam01", "CAM1"}));
  EXPECT_EQ(oids(), (std::vector<std::string>{"ZEMB_SIGNAL.3", "ZEMB_SIGNAL.1", "ZEMB_SIGNAL.2", "ZEMB_SIGNAL.4"}));
  // Rows 0 and 2 are b (ZEMB_SIGNAL.3) and Cam01 (ZEMB_SIGNAL.2), so the sort below has to move
  // both selected records.
  SelectRows({0, 2});
  // NoUpdate moves the current item without touching the selection just made.
  SetCurrentRow(*list, 2, QItemSelectionModel::NoUpdate);
  list->OnCommand(cmd::kSortByNameDescending);
  // Descending is not the ascending list read backwards: b goes last, but the three equal names
  // keep their order.
  EXPECT_EQ(Names(), (std::vector<std::string>{"cam1", "Cam01", "CAM1", "b"}));
  EXPECT_EQ(oids(), (std::vector<std::string>{"ZEMB_SIGNAL.1", "ZEMB_SIGNAL.2", "ZEMB_SIGNAL.4", "ZEMB_SIGNAL.3"}));
  LORQ_RESOURCE_LIST selected;
  ASSERT_TRUE(list->GetSelectedResources(selected));
  ASSERT_EQ(selected.size(), 2u) << "the selection follows its records";
  // The selection is returned in row order, and after the sort Cam01 is in row 1 and b in row 3.
  EXPECT_EQ(selected[0]->oid, "ZEMB_SIGNAL.2");
  EXPECT_EQ(selected[1]->oid, "ZEMB_SIGNAL.3");
  EXPECT_EQ(list->currentIndex().row(), 1) << "and so does the current item";
  // Equal cache keys mean the very same icon, so the row shows the one that belongs to its record
  // after the move.
  EXPECT_EQ(RowIcon(*list, 3).cacheKey(), images.Icon(ResourceIconIndex(list->Items()[3])).cacheKey());
}

// A list handed its records in order makes no sort keys until a sort has to move rows; one that sorted
// before keeps its keys through the resource messages. After the same additions (equal names among them),
// renames and deletions both sort alike, equal names keeping the order they came in.
TEST_F(ResourceListView, SortsAfterChangesAlikeWhetherOrNotAnEarlierSortMadeTheKeys) {
  // The messages name the root group, which is the one shown since MakeList(); the list ignores
  // messages for other groups.
  const auto message = [](int code, const char* oid, const char* name, std::int32_t kind) {
    return AsResourceMsg(ResourceMsg(code, MakeSignal(oid, name, kind), kSignalRoot));
  };
  for (const bool sortedBefore : {false, true}) {
    SCOPED_TRACE(sortedBefore ? "keys made by an earlier sort" : "no keys made before");
    list = nullptr;
    MakeList();
    list->SetResources({MakeSignal("s.1", "cam2", sigtype::kHdmi), MakeSignal("s.2", "cam10", sigtype::kVideo),
                        MakeSignal("s.3", "desk", sigtype::kDrgb)});
    // Sorting down and up again leaves cam2, cam10, desk as handed over, so both passes start from
    // the same rows and differ only in whether keys exist.
    if (sortedBefore) {
      list->OnCommand(cmd::kSortByNameDescending);
      list->OnCommand(cmd::kSortByNameAscending);
    }
    list->OnResourceAdded(message(msgcode::MESSAGE_ADD_RESOURCE, "s.4", "Cam02", sigtype::kVideo));
    list->OnResourceAdded(message(msgcode::MESSAGE_ADD_RESOURCE, "s.5", "bay", sigtype::kHdmi));
    list->OnResourceAdded(message(msgcode::MESSAGE_ADD_RESOURCE, "s.6", "CAM2", sigtype::kHdmi));
    list->OnResourceModified(message(msgcode::MESSAGE_MODIFY_RESOURCE, "s.3", "cam1", sigtype::kDrgb));
    list->OnResourceDeleted(message(msgcode::MESSAGE_DELETE_RESOURCE, "s.5", "bay", sigtype::kHdmi));
    // Messages do not sort: additions go to the end, s.3 keeps its place under its new name and
    // s.5 is gone. These are the rows the following sorts start from.
    EXPECT_EQ(RowsOf(*list), (std::vector<std::string>{"cam2/s.1", "cam10/s.2", "cam1/s.3", "Cam02/s.4", "CAM2/s.6"}));
    list->OnCommand(cmd::kSortByNameAscending);
    // Cam02 equals cam2, so s.1, s.4 and s.6 form one group of equal names in the order they came
    // in, and the 10 in cam10 comes after the 2.
    EXPECT_EQ(RowsOf(*list), (std::vector<std::string>{"cam1/s.3", "cam2/s.1", "Cam02/s.4", "CAM2/s.6", "cam10/s.2"}));
    list->OnCommand(cmd::kSortByNameDescending);
    EXPECT_EQ(RowsOf(*list), (std::vector<std::string>{"cam10/s.2", "cam2/s.1", "Cam02/s.4", "CAM2/s.6", "cam1/s.3"}));
    list->OnCommand(cmd::kSortBySignalType);  // VIDEO 1, DRGB 6, HDMI 7
    // VIDEO holds s.4 and s.2 (2 before 10), DRGB holds s.3, and HDMI holds s.1 and s.6, whose
    // names are equal and keep their order.
    EXPECT_EQ(RowsOf(*list), (std::vector<std::string>{"Cam02/s.4", "cam10/s.2", "cam1/s.3", "cam2/s.1", "CAM2/s.6"}));
  }
}

// Records handed over in a group tree's order show as records the list checks and sorts itself show: of
// one type in the order by name (equal names keeping theirs), sorted again when the list sorts otherwise
// or when the records are of more than one type.
TEST_F(ResourceListView, RecordsInAGroupTreesOrderShowAsRecordsTheListSortsItself) {
  // Picked to strain the order: names that differ only in case or leading zeros, text outside
  // ASCII, numbers after a point, and a space before a digit.
  const std::vector<std::string> names{"a10", "a9", "A9", "a09", "b", "B", "\xE4\xBF\xA1\xE5\x8F\xB7 2",
                                       "\xE4\xBF\xA1\xE5\x8F\xB7 10", "x 1.5", "x 1.10", "Desk", "desk 1", "desk1"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    resources.Add(MakeSignal("ZEMB_SIGNAL." + std::to_string(i), names[i]), kSignalRoot);
  }
  const VIEW_SERVICES services = MakeViewServices(walls, resources, units, notifier, images);
  // The pass without the matrix has to come first, because the matrix stays in the store once it
  // is added.
  for (const bool withMatrix : {false, true}) {
    SCOPED_TRACE(withMatrix ? "signals and a matrix" : "signals");
    if (withMatrix) resources.Add(MakeMatrix("ZEMB_MATRIX.m", "Aisle", {}), kSignalRoot);
    CZEMBResourceTreeView tree(services);
    tree.Init(nullptr, restype::kSignal, true);
    const LORQ_RESOURCE_LIST inTreeOrder = tree.GroupRecords(kSignalRoot);
    ASSERT_EQ(inTreeOrder.size(), names.size() + (withMatrix ? 1 : 0));
    for (const auto mode : {CZEMBResourceListView::kNameAscending, CZEMBResourceListView::kNameDescending,
                            CZEMBResourceListView::kByType}) {
      SCOPED_TRACE(mode);
      // Both lists get the same records in the same order and differ only in the call that hands
      // them over, so any difference in the rows comes from the shortcut for a tree's order.
      CZEMBResourceListView handed(services, false), sorting(services, false);
      // The mode is set while the lists are still empty, so it is the handing over of the records
      // that has to apply it.
      handed.SetSortMode(mode);
      sorting.SetSortMode(mode);
      handed.SetGroupTreeRecords(inTreeOrder);
      sorting.SetResources(inTreeOrder);
      EXPECT_EQ(RowsOf(handed), RowsOf(sorting));
    }
  }
}

// One size for every item, wide enough for the names but the longest (which is elided and shows whole as
// a tool tip); a longer name added later widens the items.
TEST_F(ResourceListView, ItemsShareOneSizeThatShowsNamesWholeUpToTheWidestItem) {
  // Eighty wide letters are more than the widest item can hold, which forces the width up to its
  // limit.
  const std::string longest(80, 'W');
  resources.Add(MakeSignal("ZEMB_SIGNAL.1", "A"), kSignalRoot);
  resources.Add(MakeSignal("ZEMB_SIGNAL.2", "\xE4\xBF\xA1\xE5\x8F\xB7\xE5\x90\x8D\xE7\xA7\xB0 12"), kSignalRoot);
  resources.Add(MakeSignal("ZEMB_SIGNAL.3", longest), kSignalRoot);
  MakeList();
  list->resize(900, 300);
  list->show();
  // Lays the items out at once instead of waiting for the event loop, so that the rectangles read
  // below are current.
  list->doItemsLayout();
  ASSERT_EQ(RowCount(*list), 3);
  EXPECT_TRUE(list->uniformItemSizes());
  const QSize size = RowRect(*list, 0).size();
  for (int row = 1; row < 3; ++row) EXPECT_EQ(RowRect(*list, row).size(), size);
  // The longest name would need more, so the shared width stops at the limit.
  EXPECT_EQ(size.width(), CZEMBResourceListView::kMaxItemWidth);
  ASSERT_EQ(Names()[1], longest) << "A, then the Latin name before the Chinese one";
  // ElidedNameOf() gives an empty string for a name that fits and the full name for one that was
  // cut, which is the text the tool tip needs.
  EXPECT_EQ(list->ElidedNameOf(0), QString()) << "short names show whole";
  EXPECT_EQ(list->ElidedNameOf(2), QString());
  EXPECT_EQ(list->ElidedNameOf(1), QString::fromStdString(longest));
  // An item view gets its tool tip events through the viewport, so the event goes there, with a
  // position inside the long item's rectangle.
  QHelpEvent onLongest(QEvent::ToolTip, RowRect(*list, 1).center(), QPoint(10, 10));
  QCoreApplication::sendEvent(list->viewport(), &onLongest);
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(longest));
  QToolTip::hideText();

  // Starts again with two short names to get a narrow width for comparison.
  list->SetResources({MakeSignal("ZEMB_SIGNAL.1", "A"), MakeSignal("ZEMB_SIGNAL.4", "B")});
  list->doItemsLayout();
  const int narrow = RowRect(*list, 0).width();
  EXPECT_LT(narrow, CZEMBResourceListView::kMaxItemWidth);
  list->OnResourceAdded(AsResourceMsg(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeSignal("ZEMB_SIGNAL.5", "Lobby camera 12"), kSignalRoot)));
  list->doItemsLayout();
  // One longer name has to widen the items already there too, since the size is shared.
  EXPECT_GT(RowRect(*list, 0).width(), narrow);
  EXPECT_EQ(RowRect(*list, 0).size(), RowRect(*list, 2).size());
  EXPECT_EQ(list->ElidedNameOf(2), QString()) << "the added name shows whole";
}

// The item size is measured on the names that sum the widest: names of ASCII only are summed from their
// bytes, the others after conversion; both must rank as the converted names do.
TEST_F(ResourceListView, TheLikelyWidestNamesRankAsTheirConvertedTextsSum) {
  // Besides ASCII there are characters of two, three and four bytes, bytes that are not valid
  // UTF-8, and an empty name. One literal is split in two because the c after \x89 would otherwise
  // be read as another hex digit.
  const std::vector<std::string> names{"A", "WWWW", "iiiiiiiiiiii", "\xE4\xBF\xA1\xE5\x8F\xB7\xE5\x90\x8D 12",
                                       "\xC3\x89" "clair \xC3\xA9lev\xC3\xA9", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 x",
                                       "Lobby camera 12", "mmmm", "\xFF\xFE bad", "", "WW\xE4\xBF\xA1"};
  const QFontMetrics metrics(QApplication::font());
  // The measure is the sum of the advances of single QChars, not the drawn width of the text,
  // because the ranking under test works on that sum. A four-byte character converts to two QChars
  // and adds two advances.
  std::vector<int> sums;
  for (const std::string& name : names) {
    int sum = 0;
    for (const QChar c : QString::fromStdString(name)) sum += metrics.horizontalAdvance(c);
    sums.push_back(sum);
  }
  std::vector<int> ranked = sums;
  std::sort(ranked.begin(), ranked.end(), std::greater<>());
  // The last count asks for more texts than there are and has to return all of them, without
  // reading past the end.
  for (const std::size_t count : {std::size_t{1}, std::size_t{4}, names.size(), names.size() + 3}) {
    SCOPED_TRACE(count);
    const std::vector<std::size_t> widest =
        LikelyWidestTexts(metrics, names.size(), [&](std::size_t i) { return std::string_view(names[i]); }, count);
    ASSERT_EQ(widest.size(), std::min(count, names.size()));
    // Compares sums, not indices, so names of equal sum may come in either order.
    for (std::size_t i = 0; i < widest.size(); ++i) EXPECT_EQ(sums[widest[i]], ranked[i]) << names[widest[i]];
  }
}

// The large icons' sizes, remembered between layouts, are those of the style's own measure (a list beside it
// measures every item each time): for short, wrapped and Chinese names, after a rename, after a new font.
TEST_F(ResourceListView, LargeIconsTakeTheSizesTheStyleMeasures) {
  const char* root = "ZEMB_MATRIX.ROOT.ID";
  resources.Add(MakeMatrix("ZEMB_MATRIX.1", "M", {}), root);
  resources.Add(MakeMatrix("ZEMB_MATRIX.2", "Matrix in the equipment room of the east wing", {}), root);
  resources.Add(MakeMatrix("ZEMB_MATRIX.3", "\xE7\x9F\xA9\xE9\x98\xB5 3", {}), root);
  CZEMBResourceListView measured(MakeViewServices(walls, resources, units, notifier, images), true);
  measured.Init(CZEMBResourceListView::kMatrixListMenu, restype::kMatrix, nullptr, nullptr);
  // The plain delegate asks the style for each item's size and so serves as the reference. The
  // view does not take ownership of a delegate, which is why it gets the view as its parent.
  measured.setItemDelegate(new QStyledItemDelegate(&measured));
  MakeList(restype::kMatrix, nullptr, CZEMBResourceListView::kMatrixListMenu);
  for (CZEMBResourceListView* shown : {list.get(), &measured}) {
    shown->resize(500, 300);
    shown->show();
  }
  const auto expectSameSizes = [&](const char* when) {
    SCOPED_TRACE(when);
    for (CZEMBResourceListView* shown : {list.get(), &measured}) {
      shown->doItemsLayout();
      // The second layout can answer from the sizes the first one remembered, so remembered sizes
      // are compared as well as freshly measured ones.
      shown->doItemsLayout();
    }
    ASSERT_EQ(RowCount(*list), 3);
    ASSERT_EQ(RowCount(measured), 3);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(RowText(*list, row), RowText(measured, row));
      EXPECT_EQ(RowRect(*list, row), RowRect(measured, row)) << row;
    }
  };
  expectSameSizes("as shown");
  // Has the OID of the first matrix, so the message changes row 0 of both lists, whose remembered
  // size no longer fits the longer name.
  const auto renamed = MakeMatrix("ZEMB_MATRIX.1", "A matrix renamed to a longer name", {});
  for (CZEMBResourceListView* shown : {list.get(), &measured}) {
    shown->OnResourceModified(AsResourceMsg(ResourceMsg(msgcode::MESSAGE_MODIFY_RESOURCE, renamed, root)));
  }
  expectSameSizes("renamed");
  QFont larger = list->font();
  // The size comes from QFontInfo because QFont::pixelSize() is -1 for a font that was set in
  // points.
  larger.setPixelSize(QFontInfo(larger).pixelSize() * 2);
  for (CZEMBResourceListView* shown : {list.get(), &measured}) shown->setFont(larger);
  // Makes sure the font really changed; otherwise the last comparison would pass without having
  // tested anything.
  ASSERT_NE(QFontInfo(list->font()).pixelSize(), QFontInfo(QFont()).pixelSize());
  expectSameSizes("larger font");
}

// Items of one kind show one shared icon, not a copy each.
TEST_F(ResourceListView, RecordsOfOneKindShareOneIcon) {
  resources.Add(MakeSignal("ZEMB_SIGNAL.1", "A", sigtype::kHdmi), kSignalRoot);
  resources.Add(MakeSignal("ZEMB_SIGNAL.2", "B", sigtype::kHdmi), kSignalRoot);
  resources.Add(MakeSignal("ZEMB_SIGNAL.3", "C", sigtype::kVideo), kSignalRoot);
  MakeList();
  ASSERT_EQ(RowCount(*list), 3);
  EXPECT_FALSE(RowIcon(*list, 0).isNull());
  // Icons are compared by cache key, which copies of one QIcon share, so equal keys mean shared
  // data and not just a similar picture.
  EXPECT_EQ(RowIcon(*list, 0).cacheKey(), RowIcon(*list, 1).cacheKey());
  EXPECT_NE(RowIcon(*list, 0).cacheKey(), RowIcon(*list, 2).cacheKey());
  EXPECT_EQ(images.Icon(3).cacheKey(), images.Icon(3).cacheKey());
  EXPECT_NE(images.Icon(3).cacheKey(), images.Icon(3, 32).cacheKey()) << "each size its own icon";
}

// A signal is judged by its own type and a device by its outputs, where one match is enough: the
// matrix with VIDEO on one output group and DRGB and HDMI on the other passes. Scenes and groups
// have no signal type and are let through.
TEST_F(ResourceListView, TheSignalTypeFilterLooksAtSignalsAndAtTheOutputsOfDevices) {
  const std::set<std::int32_t> hdmi{sigtype::kHdmi};
  auto withHdmi = MakeMatrix("ZEMB_MATRIX.h", "with HDMI", {{sigtype::kVideo}, {sigtype::kDrgb, sigtype::kHdmi}});
  auto without = MakeMatrix("ZEMB_MATRIX.v", "without", {{sigtype::kVideo}});
  resources.Add(withHdmi);
  resources.Add(without);
  list = std::make_unique<CZEMBResourceListView>(MakeViewServices(walls, resources, units, notifier, images), false);
  list->Init(0, restype::kSignal, nullptr, &hdmi);
  // The matrices are handed over as bare records without outputs, so the list has to look them up
  // in the store by OID. The one that is not stored has no outputs to match and is left out.
  list->SetResources({MakeSignal("s1", "HDMI in", sigtype::kHdmi), MakeSignal("s2", "video in", sigtype::kVideo),
                      MakeRecord(restype::kMatrix, "ZEMB_MATRIX.h", "with HDMI"),
                      MakeRecord(restype::kMatrix, "ZEMB_MATRIX.v", "without"),
                      MakeRecord(restype::kMatrix, "ZEMB_MATRIX.gone", "not stored"),
                      MakeRecord(restype::kScene, "ZEMB_SCENE.1", "scene"),
                      MakeGroup("ZEMB_GROUP.g", "group", restype::kSignal)});
  EXPECT_EQ(Names(), (std::vector<std::string>{"group", "HDMI in", "scene", "with HDMI"}));
  const std::set<std::int32_t> none;
  list->Init(0, restype::kSignal, nullptr, &none);  // an empty filter lets everything through
  list->SetResources({MakeSignal("s2", "video in", sigtype::kVideo)});
  EXPECT_EQ(Names(), (std::vector<std::string>{"video in"}));
}

TEST_F(ResourceListView, DraggingThreeSignalsCarriesThemInListOrderByteForByte) {
  // Fixes the exact bytes of the drag data, as the receiving side parses them, and then reads them
  // back with the drop's own function.
  for (const auto& [oid, name, type] : std::vector<std::tuple<std::string, std::string, std::int32_t>>{
           {"ZEMB_SIGNAL.c", "Cam3", sigtype::kHdmi}, {"ZEMB_SIGNAL.a", "Cam1", sigtype::kVideo},
           {"ZEMB_SIGNAL.b", "摄像机2", sigtype::kDrgb}, {"ZEMB_SIGNAL.d", "Cam4", sigtype::kArgb}}) {
    auto signal = MakeSignal(oid, name, type);
    signal->model = "M";
    resources.Add(signal, kSignalRoot);
  }
  MakeList();
  ASSERT_EQ(Names(), (std::vector<std::string>{"Cam1", "Cam3", "Cam4", "摄像机2"}));
  // Selected in the order 3, 0, 1 on purpose: the payload has to follow the rows, Cam1, Cam3 and
  // then the Chinese name, and not the order of selection.
  SelectRows({3, 0, 1});
  SetCurrentRow(*list, 3, QItemSelectionModel::NoUpdate);  // the drag starts on the last one
  const std::unique_ptr<QMimeData> data = list->SelectionDragData();
  ASSERT_NE(data, nullptr);
  const auto item = [](const char* oid, const char* name, const char* output) {
    return std::string("<item type=\"ZEMB_SIGNAL\" oid=\"") + oid + "\" name=\"" + name + "\"><output>" + output +
           "</output><AttachAudo>false</AttachAudo><SoundChannels>1</SoundChannels><model>M</model></item>";
  };
  const std::string expected = "<VResource version=\"1\"><list>" + item("ZEMB_SIGNAL.a", "Cam1", "VIDEO") +
                               item("ZEMB_SIGNAL.c", "Cam3", "HDMI") + item("ZEMB_SIGNAL.b", "摄像机2", "DRGB") +
                               "</list></VResource>";
  EXPECT_EQ(data->data(DragMimeType()).toStdString(), expected);
  EXPECT_EQ(ReadDragPayload(data->data(DragMimeType())).size(), 3u) << "what the wall view's drop reads";
}

// A drag without a signal yields no data at all rather than an empty list, whether the selection
// holds a matrix, a group and a scene, or nothing.
TEST_F(ResourceListView, OnlySignalRecordsStartADrag) {
  resources.Add(MakeMatrix("ZEMB_MATRIX.m", "matrix", {}), "ZEMB_MATRIX.ROOT.ID");
  MakeList(restype::kMatrix, nullptr, CZEMBResourceListView::kMatrixListMenu);
  SelectRows({0});
  EXPECT_EQ(list->SelectionDragData(), nullptr);
  list->SetResources({MakeGroup("ZEMB_GROUP.g", "group", restype::kSignal), MakeRecord(restype::kScene, "sc", "scene")});
  SelectRows({0, 1});
  EXPECT_EQ(list->SelectionDragData(), nullptr);
  list->clearSelection();
  EXPECT_EQ(list->SelectionDragData(), nullptr) << "nothing selected";
}

// Each kind of message is sent once for the group shown and once where it must have no effect: a
// different group for adding and modifying, an unknown OID for deleting.
TEST_F(ResourceListView, ResourceMessagesOfTheGroupShownChangeTheListInPlace) {
  resources.Add(MakeSignal("ZEMB_SIGNAL.b", "B"), kSignalRoot);
  resources.Add(MakeSignal("ZEMB_SIGNAL.d", "D"), kSignalRoot);
  MakeList();
  // The group's OID is in lower case here and still has to match, because OIDs are compared
  // without regard to case; the modify message below does the same with the record's OID.
  list->OnResourceAdded(AsResourceMsg(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeSignal("ZEMB_SIGNAL.a", "A"), "zemb_signal.root.id")));
  list->OnResourceAdded(AsResourceMsg(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeSignal("ZEMB_SIGNAL.x", "X"), "ZEMB_GROUP.other")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "D", "A"})) << "added at the end, not sorted; other groups ignored";
  list->OnResourceModified(AsResourceMsg(ResourceMsg(msgcode::MESSAGE_MODIFY_RESOURCE, MakeSignal("zemb_signal.b", "Z"), kSignalRoot)));
  list->OnResourceModified(AsResourceMsg(ResourceMsg(msgcode::MESSAGE_MODIFY_RESOURCE, MakeSignal("ZEMB_SIGNAL.d", "Q"), "ZEMB_GROUP.other")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Z", "D", "A"})) << "renamed in place";
  list->OnResourceDeleted(AsResourceMsg(ResourceMsg(msgcode::MESSAGE_DELETE_RESOURCE, MakeSignal("ZEMB_SIGNAL.d", "D"), kSignalRoot)));
  list->OnResourceDeleted(AsResourceMsg(ResourceMsg(msgcode::MESSAGE_DELETE_RESOURCE, MakeSignal("ZEMB_SIGNAL.n", "N"), kSignalRoot)));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Z", "A"}));
  ASSERT_EQ(list->Items().size(), 2u);
  // The record behind the last row must be the one added by message, which shows that the deletion
  // removed the same position from rows and records.
  EXPECT_EQ(list->Items()[1]->oid, "ZEMB_SIGNAL.a");
}

// The list sends the request but does not remove rows itself; they go when OnResourceDeleted()
// arrives, so a request that fails leaves the list as it was.
TEST_F(ResourceListView, DeletingAsksFirstAndLeavesTheRecordsToTheDeleteMessages) {
  resources.Add(MakeSignal("ZEMB_SIGNAL.a", "A"), kSignalRoot);
  resources.Add(MakeSignal("ZEMB_SIGNAL.b", "B"), kSignalRoot);
  MakeList();
  list->OnCommand(cmd::kDeleteResource);
  EXPECT_TRUE(notifier.questions.empty()) << "nothing selected, nothing asked or sent";
  EXPECT_TRUE(resources.deleteCalls.empty());
  SelectRows({0, 1});
  notifier.answer = false;
  list->OnCommand(cmd::kDeleteResource);
  EXPECT_EQ(notifier.questions, std::vector<std::string>{"确定删除选中的资源吗？"});
  EXPECT_TRUE(resources.deleteCalls.empty());
  notifier.answer = true;
  // Makes the fake store answer the request with a failure code.
  resources.changeCode = 0x2006;
  list->OnCommand(cmd::kDeleteResource);
  // Both selected records travel in one request, and the question that was declined before must
  // not have sent any.
  ASSERT_EQ(resources.deleteCalls.size(), 1u);
  EXPECT_EQ(resources.deleteCalls[0].size(), 2u);
  EXPECT_EQ(notifier.messages, std::vector<std::string>{"删除资源出错！"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
}

// The menu number given to Init() picks the menu. In the matrix list adding and deleting appear
// only while Shift or Control is held, and with menu number 0 there is no menu.
TEST_F(ResourceListView, MenusOfTheSignalAndMatrixLists) {
  MakeList();
  EXPECT_EQ(MenuTexts(*list->BuildContextMenu(Qt::NoModifier)),
            (std::vector<std::string>{"添加", "修改", "删除", "添加分组", "按名称升序", "按名称降序", "按信号类型"}));
  MakeList(restype::kMatrix, nullptr, CZEMBResourceListView::kMatrixListMenu);
  EXPECT_EQ(MenuTexts(*list->BuildContextMenu(Qt::NoModifier)), std::vector<std::string>{"修改"});
  for (Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    EXPECT_EQ(MenuTexts(*list->BuildContextMenu(keys)), (std::vector<std::string>{"添加", "修改", "删除"}));
  }
  list->Init(0, restype::kMatrix, nullptr, nullptr);
  EXPECT_EQ(list->BuildContextMenu(Qt::NoModifier), nullptr);
}

// The handler is told the record, or none for an addition, together with the group that is being
// shown.
TEST_F(ResourceListView, AddModifyAndDoubleClickGoToTheHandlerWithTheCurrentGroup) {
  resources.Add(MakeSignal("ZEMB_SIGNAL.a", "A"), "ZEMB_GROUP.g");
  MakeList();
  // Nothing is selected yet, so this must leave no entry in the journal.
  list->OnCommand(cmd::kModifyResource);  // nothing selected
  list->LoadGroup(MakeGroup("ZEMB_GROUP.g", "g", restype::kSignal));
  list->OnCommand(cmd::kAddResource);
  SelectRows({0});
  list->OnCommand(cmd::kModifyResource);
  list->ActivateRow(0);
  // There is no row 5, so this has to be ignored.
  list->ActivateRow(5);
  // Five requests leave three entries. The dash in the first one is the missing record of an
  // addition, and the group is the one loaded last, not the root the list started with.
  EXPECT_EQ(journal, (std::vector<std::string>{"edit 3 - in ZEMB_GROUP.g", "edit 3 ZEMB_SIGNAL.a in ZEMB_GROUP.g",
                                               "activate ZEMB_SIGNAL.a"}));
}

}  // namespace

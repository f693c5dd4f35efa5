/*
 * Lays out one row per entry of kFrameValues, each with a number field and its own apply button. A
 * click reads the fields, picks the value of its row, checks its range and sends it under the
 * row's key to the units the sender addresses. One index ties together the table, edits_ and the
 * click handler, so their order must agree.
 */
#include "gui/dialogs/edge_blending_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/unit_commands.h"

namespace {

struct FRAME_VALUE {
  int editId;
  const char* label;
  int applyId;
  const char* key;
  UI_TEXT_PAIR negative;
  UI_TEXT_PAIR tooLarge;
};

const FRAME_VALUE kFrameValues[2] = {
    {32801, "水平边框(毫米)", 32803, "HFrameAdjust", {"水平边框值不能为负！", "H Frame value can't be minus!"},
     {"水平边框值不能大于255！", "H Frame value can't be more than 255!"}},
    {32802, "垂直边框(毫米)", 32804, "VFrameAdjust", {"垂直边框值不能为负！", "V Frame value can't be minus!"},
     {"垂直边框值不能大于255！", "V Frame value can't be more than 255!"}},
};

// The units take the width as one byte: a larger value would arrive cut.
constexpr std::int32_t kMaximumFrame = 255;

}  // namespace

CZEMBEdgeBlendingDlg::CZEMBEdgeBlendingDlg(const UNIT_DIALOG_SERVICES& services,
                                           std::shared_ptr<const WALL_RESOURCE> wall, std::string initialUnit,
                                           QWidget* parent)
    : CUnitDialog(services, std::move(wall), std::move(initialUnit), parent) {
  setWindowTitle(QStringLiteral("边缘融合"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakeUnitSelector(1019, 1020, QStringLiteral("所有单元")));
  auto* box = new QGroupBox(this);
  auto* grid = new QGridLayout(box);
  for (std::size_t i = 0; i < std::size(kFrameValues); ++i) {
    const FRAME_VALUE& frame = kFrameValues[i];
    const int line = static_cast<int>(i);
    grid->addWidget(new QLabel(QString::fromUtf8(frame.label), box), line, 0);
    edits_[i] = MakeNumberEdit(frame.editId, QStringLiteral("0"));
    grid->addWidget(edits_[i], line, 1);
    QPushButton* apply = MakeButton(frame.applyId, QStringLiteral("应用"));
    // i is captured by value, because the loop variable is gone by the time of a click.
    connect(apply, &QPushButton::clicked, this, [this, i] { Apply(i); });
    grid->addWidget(apply, line, 2);
  }
  layout->addWidget(box);
  StartAddressing();
}

void CZEMBEdgeBlendingDlg::Apply(std::size_t index) {
  // Both fields are read together although one value is sent; when the read gives no result,
  // nothing is sent for either row.
  const auto frames = ReadSignedEdits(edits_);
  if (!frames) return;
  const std::int32_t value = (*frames)[index];
  // The limits themselves are accepted: 0 and 255 are sent, while -1 and 256 each bring up their
  // message and send nothing.
  if (value < 0) {
    Message(kFrameValues[index].negative);
    return;
  }
  if (value > kMaximumFrame) {
    Message(kFrameValues[index].tooLarge);
    return;
  }
  Sender().SendUnitParam(kFrameValues[index].key, DecimalText(value));
}

void CZEMBEdgeBlendingDlg::OnAllUnitsClicked() {
  // The values are not used here, and the base handler runs whether or not the fields could be
  // read.
  ReadSignedEdits(edits_);
  CUnitDialog::OnAllUnitsClicked();
}

/*
 * Builds the colour dialog and sends colour-temperature parameters to the units addressed. A
 * palette click arrives through a callback as a cell id, from which OnCellClicked gets a colour to
 * show and three values to send. The fine-tuning buttons are made from a table by the base dialog
 * and need no handler here.
 */
#include "gui/dialogs/color_revise_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "gui/dialogs/colour_palette.h"
#include "gui/unit_commands.h"

namespace {

// A row gives the group title, the colour, then a control id with its command for stepping up and
// another pair for stepping down. Rows with the same title stand next to each other.
constexpr UNIT_STEP_ROW kFineTuningRows[] = {
    {"偏移调节", "红色", 32944, "COLORTEMP_ROFFSET_ADD", 32970, "COLORTEMP_ROFFSET_SUB"},
    {"偏移调节", "绿色", 32945, "COLORTEMP_GOFFSET_ADD", 32971, "COLORTEMP_GOFFSET_SUB"},
    {"偏移调节", "蓝色", 32946, "COLORTEMP_BOFFSET_ADD", 32972, "COLORTEMP_BOFFSET_SUB"},
    {"增益调节", "红色", 32973, "COLORTEMP_RGAIN_ADD", 32976, "COLORTEMP_RGAIN_SUB"},
    {"增益调节", "绿色", 32974, "COLORTEMP_GGAIN_ADD", 32977, "COLORTEMP_GGAIN_SUB"},
    {"增益调节", "蓝色", 32975, "COLORTEMP_BGAIN_ADD", 32978, "COLORTEMP_BGAIN_SUB"},
};

}  // namespace

CZEMBColorReviseDlg::CZEMBColorReviseDlg(const UNIT_DIALOG_SERVICES& services,
                                         std::shared_ptr<const WALL_RESOURCE> wall, std::string initialUnit,
                                         QWidget* parent)
    : CUnitDialog(services, std::move(wall), std::move(initialUnit), parent) {
  setWindowTitle(QStringLiteral("色彩修正"));
  auto* layout = new QVBoxLayout(this);
  palette_ = new CColourPalette(this);
  palette_->setObjectName(ControlName(1027));
  // The palette offers a plain function member instead of a signal, so it is assigned, and it
  // holds one receiver at a time.
  palette_->onCellClicked = [this](int id) { OnCellClicked(id); };
  layout->addWidget(palette_);

  auto* middle = new QHBoxLayout;
  middle->addWidget(new QLabel(QStringLiteral("RGB值"), this));
  rgbText_ = new QLineEdit(this);
  rgbText_->setObjectName(ControlName(1023));
  rgbText_->setMaximumWidth(120);
  middle->addWidget(rgbText_);
  middle->addSpacing(20);
  middle->addWidget(MakeUnitSelector(1015, 1016, QStringLiteral("所有单元")));
  middle->addStretch();
  layout->addLayout(middle);

  auto* fineTuning = new QGroupBox(QStringLiteral("手动微调"), this);
  auto* fineLayout = new QHBoxLayout(fineTuning);
  fineLayout->addWidget(MakeStepGroups(kFineTuningRows));
  fineLayout->addStretch();
  layout->addWidget(fineTuning);

  StartAddressing();
}

void CZEMBColorReviseDlg::OnCellClicked(int id) {
  const auto colour = CColourPalette::CellColour(id);
  const auto values = CColourPalette::CellValues(id);
  // An id outside the palette has neither colour nor values; the text field then keeps its content
  // and nothing is sent.
  if (!colour || !values) return;
  // The colour shown differs from the values sent: id 50011, column 10 of the yellow row, shows
  // FF,FF,EB but sends 138, 138 and 118. No padding is needed, since the darkest shade is C1,
  // already two digits.
  rgbText_->setText(QStringLiteral("%1,%2,%3")
                        .arg(QString::number(colour->red(), 16).toUpper(), QString::number(colour->green(), 16).toUpper(),
                             QString::number(colour->blue(), 16).toUpper()));
  Sender().SendUnitParams({{"ColorreviseRTemp", DecimalText(values->red)},
                           {"ColorreviseGTemp", DecimalText(values->green)},
                           {"ColorreviseBTemp", DecimalText(values->blue)}});
}

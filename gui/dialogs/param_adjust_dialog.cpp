/*
 * Builds a dialog whose buttons send adjustment commands to the units chosen in its selector.
 * Tables of step rows describe the four tab pages, and one loop turns each table into a page; the
 * row below the tabs holds the controls that apply whichever page is open. Plain commands are tied
 * to their buttons by the base class's helpers, while the system reset goes through a confirmation
 * first. Addressing starts at the end of construction, when all the controls exist.
 */
#include "gui/dialogs/param_adjust_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/unit_commands.h"

namespace {

// A row holds the group caption, the parameter caption, then the control number and command of the
// "+" button and those of the "-" button. Rows of one group stand next to each other and share the
// same caption text. The commands are strings sent to the units, so their spelling must stay as it
// is.
constexpr UNIT_STEP_ROW kVideoRows[] = {
    {"图像", "对比度", 32805, "VIDEOCTRL_CONTRAST_ADD", 32806, "VIDEOCTRL_CONTRAST_SUB"},
    {"图像", "亮度", 32807, "VIDEOCTRL_LUMINANCE_ADD", 32808, "VIDEOCTRL_LUMINANCE_SUB"},
    {"图像", "色饱和度", 32809, "VIDEOCTRL_CHROMA_ADD", 32810, "VIDEOCTRL_CHROMA_SUB"},
    {"图像", "色调 ", 32811, "VIDEOCTRL_TTONALITY_ADD", 32812, "VIDEOCTRL_TTONALITY_SUB"},
    {"图像", "清晰度", 32813, "VIDEOCTRL_SHARPNESS_ADD", 32814, "VIDEOCTRL_SHARPNESS_SUB"},
    {"位置偏移", "水平位置", 32815, "VIDEOCTRL_HPOSITION_ADD", 32816, "VIDEOCTRL_HPOSITION_SUB"},
    {"位置偏移", "垂直位置", 32817, "VIDEOCTRL_VPOSITION_ADD", 32818, "VIDEOCTRL_VPOSITION_SUB"},
    {"重显率", "水平起始位置", 32819, "VIDEOCTRL_HSTARTPOS_ADD", 32820, "VIDEOCTRL_HSTARTPOS_SUB"},
    {"重显率", "水平大小", 32821, "VIDEOCTRL_HSIZEPOS_ADD", 32822, "VIDEOCTRL_HSIZEPOS_SUB"},
    {"重显率", "垂直起始位置", 32823, "VIDEOCTRL_VSTARTPOS_ADD", 32824, "VIDEOCTRL_VSTARTPOS_SUB"},
    {"重显率", "垂直大小", 32825, "VIDEOCTRL_VSIZEPOS_ADD", 32826, "VIDEOCTRL_VSIZEPOS_SUB"},
};

// Most rows number their two buttons n and n+1, but the last group counts its three "+" buttons
// first and its three "-" buttons after them: red has 32845 and 32848, not 32845 and 32846. Keep
// this in mind when adding rows or deriving a number.
constexpr UNIT_STEP_ROW kVgaRows[] = {
    {"图像", "亮度", 32827, "RGBCTRL_LUMINANCE_ADD", 32828, "RGBCTRL_LUMINANCE_SUB"},
    {"图像", "对比度", 32829, "RGBCTRL_CONTRAST_ADD", 32830, "RGBCTRL_CONTRAST_SUB"},
    {"图像", "水平位置", 32831, "RGBCTRL_HPOSITION_ADD", 32832, "RGBCTRL_HPOSITION_SUB"},
    {"图像", "垂直位置", 32833, "RGBCTRL_VPOSITION_ADD", 32834, "RGBCTRL_VPOSITION_SUB"},
    {"图像", "时钟", 32835, "RGBCTRL_CLOCK_ADD", 32836, "RGBCTRL_CLOCK_SUB"},
    {"图像", "相位", 32837, "RGBCTRL_PHASE_ADD", 32838, "RGBCTRL_PHASE_SUB"},
    {"色彩亮平衡", "红色", 32839, "RGBCTRL_ADCRGAIN_ADD", 32840, "RGBCTRL_ADCRGAIN_SUB"},
    {"色彩亮平衡", "绿色", 32841, "RGBCTRL_ADCGGAIN_ADD", 32842, "RGBCTRL_ADCGGAIN_SUB"},
    {"色彩亮平衡", "蓝色", 32843, "RGBCTRL_ADCBGAIN_ADD", 32844, "RGBCTRL_ADCBGAIN_SUB"},
    {"色彩暗平衡", "红色", 32845, "RGBCTRL_ADCROFFSET_ADD", 32848, "RGBCTRL_ADCROFFSET_SUB"},
    {"色彩暗平衡", "绿色", 32846, "RGBCTRL_ADCGOFFSET_ADD", 32849, "RGBCTRL_ADCGOFFSET_SUB"},
    {"色彩暗平衡", "蓝色", 32847, "RGBCTRL_ADCBOFFSET_ADD", 32850, "RGBCTRL_ADCBOFFSET_SUB"},
};

// These send the same commands as the first four VGA rows. The control numbers differ because both
// pages exist in the dialog at once, and a button's number has to tell which page it is on.
constexpr UNIT_STEP_ROW kDigitalRows[] = {
    {"图像", "亮度", 32865, "RGBCTRL_LUMINANCE_ADD", 32866, "RGBCTRL_LUMINANCE_SUB"},
    {"图像", "对比度", 32867, "RGBCTRL_CONTRAST_ADD", 32868, "RGBCTRL_CONTRAST_SUB"},
    {"图像", "水平位置", 32869, "RGBCTRL_HPOSITION_ADD", 32870, "RGBCTRL_HPOSITION_SUB"},
    {"图像", "垂直位置", 32871, "RGBCTRL_VPOSITION_ADD", 32872, "RGBCTRL_VPOSITION_SUB"},
};

constexpr UI_TEXT_PAIR kColourTemperatureCaption{"色温调整", "CT Adjustment"};
// The two languages name the wall and the units in opposite order, so the placeholders must stay
// numbered.
constexpr UI_TEXT_PAIR kConfirmSystemReset{"确定要对拼墙“%1”的%2执行系统复位吗？",
                                           "Reset the system of %2 of wall \"%1\"?"};

}  // namespace

// Defined outside the unnamed namespace because another dialog uses it too; the length must match
// the declaration in the header.
const UNIT_STEP_ROW kColourTemperatureRows[6] = {
    {"偏移调节", "红色偏移", 32853, "COLORTEMP_ROFFSET_ADD", 32854, "COLORTEMP_ROFFSET_SUB"},
    {"偏移调节", "绿色偏移", 32855, "COLORTEMP_GOFFSET_ADD", 32856, "COLORTEMP_GOFFSET_SUB"},
    {"偏移调节", "蓝色偏移", 32857, "COLORTEMP_BOFFSET_ADD", 32858, "COLORTEMP_BOFFSET_SUB"},
    {"增益调节", "红色增益", 32859, "COLORTEMP_RGAIN_ADD", 32860, "COLORTEMP_RGAIN_SUB"},
    {"增益调节", "绿色增益", 32861, "COLORTEMP_GGAIN_ADD", 32862, "COLORTEMP_GGAIN_SUB"},
    {"增益调节", "蓝色增益", 32863, "COLORTEMP_BGAIN_ADD", 32864, "COLORTEMP_BGAIN_SUB"},
};

CZEMBParamAdjustDlg::CZEMBParamAdjustDlg(const UNIT_DIALOG_SERVICES& services,
                                         std::shared_ptr<const WALL_RESOURCE> wall, std::string initialUnit,
                                         QWidget* parent)
    : CUnitDialog(services, std::move(wall), std::move(initialUnit), parent) {
  setWindowTitle(QStringLiteral("参数调整"));
  auto* layout = new QVBoxLayout(this);

  pages_ = new QTabWidget(this);
  pages_->setObjectName(ControlName(32873));
  struct PAGE {
    int templateId;
    QString caption;
    std::span<const UNIT_STEP_ROW> rows;
  };
  // The array order is the tab order, which is not the order of the template numbers: 231 comes
  // before 230. The spans only point at the tables, which have static storage, so no rows are
  // copied.
  const PAGE pages[] = {{228, QStringLiteral("VIDEO"), kVideoRows},
                        {229, QStringLiteral("VGA"), kVgaRows},
                        {231, QStringLiteral("DVI/HDMI/YUV"), kDigitalRows},
                        {230, QString::fromUtf8(Text(kColourTemperatureCaption)), kColourTemperatureRows}};
  for (const PAGE& page : pages) {
    QWidget* body = MakeStepGroups(page.rows);
    body->setObjectName(QStringLiteral("page%1").arg(page.templateId));
    if (page.templateId == 229) {
      // The automatic adjustments sit under the VGA page's groups.
      auto* holder = new QWidget(this);
      // The holder takes over the name "page229" and the inner widget loses it, so that a search
      // by name finds the whole page, automatic buttons included, and finds it once.
      holder->setObjectName(body->objectName());
      body->setObjectName(QString());
      auto* column = new QVBoxLayout(holder);
      column->addWidget(body);
      auto* automatic = new QHBoxLayout;
      automatic->addWidget(MakeCommandButton(32851, QStringLiteral("位置自动调整"), "RGBCTRL_POSAUTOADJ"));
      automatic->addWidget(MakeCommandButton(32852, QStringLiteral("颜色自动调整"), "RGBCTRL_CLRAUTOADJ"));
      automatic->addStretch();
      column->addLayout(automatic);
      column->addStretch();
      // From here on the holder stands for the page, so the shared addTab below adds it with the
      // groups inside.
      body = holder;
    }
    pages_->addTab(body, page.caption);
  }
  pages_->setCurrentIndex(0);
  layout->addWidget(pages_, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(MakeUnitSelector(32874, 32877, QStringLiteral("所有单元")));
  // A plain button and not a command button, because ResetSystem has to ask before anything is
  // sent.
  QPushButton* reset = MakeButton(32876, QStringLiteral("系统复位"));
  connect(reset, &QPushButton::clicked, this, [this] { ResetSystem(); });
  bottom->addWidget(reset);
  bottom->addWidget(new QLabel(QStringLiteral("背光亮度"), this));
  QPushButton* brighter = MakeCommandButton(32878, QStringLiteral("+"), "BACKLIGHT_ADD");
  QPushButton* darker = MakeCommandButton(32879, QStringLiteral("-"), "BACKLIGHT_SUB");
  brighter->setFixedWidth(36);
  darker->setFixedWidth(36);
  bottom->addWidget(brighter);
  bottom->addWidget(darker);
  bottom->addWidget(MakeCommandButton(32875, QStringLiteral("参数保存"), "SYSCTRL_PARAMSAVE"));
  QPushButton* exit = MakeButton(1, QStringLiteral("退出"));
  connect(exit, &QPushButton::clicked, this, [this] { done(1); });
  bottom->addWidget(exit);
  layout->addLayout(bottom);

  // Comes last, after the unit selector and the command buttons have been made.
  StartAddressing();
}

// Sends the command only when the operator agrees; a refusal leaves the units untouched and the
// dialog open.
void CZEMBParamAdjustDlg::ResetSystem() {
  // A reset of every unit of a wall cannot be taken back: the operator confirms the target first.
  if (ConfirmForTarget(kConfirmSystemReset)) Sender().SendOsdCommand("SYSCTRL_SYSRESET");
}

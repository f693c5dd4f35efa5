// Every button of the unit dialogs, pressed once on a freshly opened dialog: the parameters it hands the
// display-unit library, in order, with the pauses between them.
#include <gtest/gtest.h>

#include <QTabWidget>

#include <set>

#include "dialog_fixtures.h"
#include "gui/dialogs/addr_setting_dialog.h"
#include "gui/dialogs/color_revise_dialog.h"
#include "gui/dialogs/edge_blending_dialog.h"
#include "gui/dialogs/function_ctrl_dialog.h"
#include "gui/dialogs/param_adjust_dialog.h"
#include "gui/dialogs/special_joint_dialog.h"
#include "gui/dialogs/subtitle_dialog.h"
#include "gui/dialogs/virtual_key_dialog.h"

namespace {

// Selects the dialog class a table row opens. OpenDialog maps each value to one class, and the
// loop test pairs the value with the button id to spot rows listed twice, so a new dialog needs a
// value here and a case there.
enum class Dlg { kParam, kFunction, kColour, kSplicing, kEdge, kCaption, kRemote, kAddress };

// One row of the button table: which dialog to open, which tab to show, which button to press and
// the complete log that press must leave. Rows are brace-initialised by position, so the order of
// the fields matters to Key and to every row written out in ButtonCases.
struct BUTTON_CASE {
  Dlg dialog;
  // Rows for other dialogs must keep -1, because the test casts the dialog to CZEMBParamAdjustDlg
  // as soon as this is 0 or more. The parameter adjust dialog also uses -1 for its buttons outside
  // the tabs, which skips the tab check.
  int page;  // the tab of the parameter adjust dialog the button is on; -1 elsewhere
  // Needs to be unique only within one dialog, and there across its tabs as well, since the
  // duplicate check ignores the page.
  int id;
  // Sends and pauses share one list, so their relative order is checked too. Button 32907, for
  // example, expects seven entries: four sends with a "pause 100" between each two. An empty list,
  // as for button 1 of the parameter adjust dialog, demands that the press sends nothing.
  std::vector<std::string> log;
};

// OpenDialog hands this name to every dialog, and Osd and Param build it into the expected text,
// so both sides change together. The remote control receives it as well, yet its rows expect no
// unit name in what is sent.
constexpr const char* kPressedUnit = "ZEMB_UNIT.u1-2";

// Builds the log line for an on-screen-menu command to the selected unit: Osd("BACKLIGHT_ADD")
// gives "send ZEMB_UNIT.u1-2 OSDMENU=BACKLIGHT_ADD". The text is compared exactly, spaces
// included.
std::string Osd(const std::string& command) { return std::string("send ") + kPressedUnit + " OSDMENU=" + command; }
// The same line for a parameter other than OSDMENU: Param("HFrameAdjust", "0") gives "send
// ZEMB_UNIT.u1-2 HFrameAdjust=0". Values are passed as text because the log holds text.
std::string Param(const std::string& key, const std::string& value) {
  return std::string("send ") + kPressedUnit + " " + key + "=" + value;
}
// The two spaces after "send" are intentional: the unit name between them is empty, which is how a
// command for the whole wall appears in the log. Closing the gap would break every remote control
// row.
std::string AllOsd(const std::string& command) { return "send  OSDMENU=" + command; }

// Shorthand for the commonest row, a button that sends a single OSDMENU command to the selected
// unit without any pause. Buttons that send several parameters, address all units or send nothing
// are written out in full instead.
BUTTON_CASE Key(Dlg dialog, int page, int id, const char* command) { return {dialog, page, id, {Osd(command)}}; }

// Builds the expectations as data, so covering another button means adding a row rather than a
// test. Rows do not depend on each other, because the test opens a new dialog for each; their
// order only decides which failure shows first.
std::vector<BUTTON_CASE> ButtonCases() {
  std::vector<BUTTON_CASE> cases = {
      // Parameter adjust: video page.
      Key(Dlg::kParam, 0, 32805, "VIDEOCTRL_CONTRAST_ADD"), Key(Dlg::kParam, 0, 32806, "VIDEOCTRL_CONTRAST_SUB"),
      Key(Dlg::kParam, 0, 32807, "VIDEOCTRL_LUMINANCE_ADD"), Key(Dlg::kParam, 0, 32808, "VIDEOCTRL_LUMINANCE_SUB"),
      Key(Dlg::kParam, 0, 32809, "VIDEOCTRL_CHROMA_ADD"), Key(Dlg::kParam, 0, 32810, "VIDEOCTRL_CHROMA_SUB"),
      Key(Dlg::kParam, 0, 32811, "VIDEOCTRL_TTONALITY_ADD"), Key(Dlg::kParam, 0, 32812, "VIDEOCTRL_TTONALITY_SUB"),
      Key(Dlg::kParam, 0, 32813, "VIDEOCTRL_SHARPNESS_ADD"), Key(Dlg::kParam, 0, 32814, "VIDEOCTRL_SHARPNESS_SUB"),
      Key(Dlg::kParam, 0, 32815, "VIDEOCTRL_HPOSITION_ADD"), Key(Dlg::kParam, 0, 32816, "VIDEOCTRL_HPOSITION_SUB"),
      Key(Dlg::kParam, 0, 32817, "VIDEOCTRL_VPOSITION_ADD"), Key(Dlg::kParam, 0, 32818, "VIDEOCTRL_VPOSITION_SUB"),
      Key(Dlg::kParam, 0, 32819, "VIDEOCTRL_HSTARTPOS_ADD"), Key(Dlg::kParam, 0, 32820, "VIDEOCTRL_HSTARTPOS_SUB"),
      Key(Dlg::kParam, 0, 32821, "VIDEOCTRL_HSIZEPOS_ADD"), Key(Dlg::kParam, 0, 32822, "VIDEOCTRL_HSIZEPOS_SUB"),
      Key(Dlg::kParam, 0, 32823, "VIDEOCTRL_VSTARTPOS_ADD"), Key(Dlg::kParam, 0, 32824, "VIDEOCTRL_VSTARTPOS_SUB"),
      Key(Dlg::kParam, 0, 32825, "VIDEOCTRL_VSIZEPOS_ADD"), Key(Dlg::kParam, 0, 32826, "VIDEOCTRL_VSIZEPOS_SUB"),
      // VGA page.
      Key(Dlg::kParam, 1, 32827, "RGBCTRL_LUMINANCE_ADD"), Key(Dlg::kParam, 1, 32828, "RGBCTRL_LUMINANCE_SUB"),
      Key(Dlg::kParam, 1, 32829, "RGBCTRL_CONTRAST_ADD"), Key(Dlg::kParam, 1, 32830, "RGBCTRL_CONTRAST_SUB"),
      Key(Dlg::kParam, 1, 32831, "RGBCTRL_HPOSITION_ADD"), Key(Dlg::kParam, 1, 32832, "RGBCTRL_HPOSITION_SUB"),
      Key(Dlg::kParam, 1, 32833, "RGBCTRL_VPOSITION_ADD"), Key(Dlg::kParam, 1, 32834, "RGBCTRL_VPOSITION_SUB"),
      Key(Dlg::kParam, 1, 32835, "RGBCTRL_CLOCK_ADD"), Key(Dlg::kParam, 1, 32836, "RGBCTRL_CLOCK_SUB"),
      Key(Dlg::kParam, 1, 32837, "RGBCTRL_PHASE_ADD"), Key(Dlg::kParam, 1, 32838, "RGBCTRL_PHASE_SUB"),
      Key(Dlg::kParam, 1, 32839, "RGBCTRL_ADCRGAIN_ADD"), Key(Dlg::kParam, 1, 32840, "RGBCTRL_ADCRGAIN_SUB"),
      Key(Dlg::kParam, 1, 32841, "RGBCTRL_ADCGGAIN_ADD"), Key(Dlg::kParam, 1, 32842, "RGBCTRL_ADCGGAIN_SUB"),
      Key(Dlg::kParam, 1, 32843, "RGBCTRL_ADCBGAIN_ADD"), Key(Dlg::kParam, 1, 32844, "RGBCTRL_ADCBGAIN_SUB"),
      Key(Dlg::kParam, 1, 32845, "RGBCTRL_ADCROFFSET_ADD"), Key(Dlg::kParam, 1, 32848, "RGBCTRL_ADCROFFSET_SUB"),
      Key(Dlg::kParam, 1, 32846, "RGBCTRL_ADCGOFFSET_ADD"), Key(Dlg::kParam, 1, 32849, "RGBCTRL_ADCGOFFSET_SUB"),
      Key(Dlg::kParam, 1, 32847, "RGBCTRL_ADCBOFFSET_ADD"), Key(Dlg::kParam, 1, 32850, "RGBCTRL_ADCBOFFSET_SUB"),
      Key(Dlg::kParam, 1, 32851, "RGBCTRL_POSAUTOADJ"), Key(Dlg::kParam, 1, 32852, "RGBCTRL_CLRAUTOADJ"),
      // DVI/HDMI/YUV page: the same commands as the VGA page's first rows.
      Key(Dlg::kParam, 2, 32865, "RGBCTRL_LUMINANCE_ADD"), Key(Dlg::kParam, 2, 32866, "RGBCTRL_LUMINANCE_SUB"),
      Key(Dlg::kParam, 2, 32867, "RGBCTRL_CONTRAST_ADD"), Key(Dlg::kParam, 2, 32868, "RGBCTRL_CONTRAST_SUB"),
      Key(Dlg::kParam, 2, 32869, "RGBCTRL_HPOSITION_ADD"), Key(Dlg::kParam, 2, 32870, "RGBCTRL_HPOSITION_SUB"),
      Key(Dlg::kParam, 2, 32871, "RGBCTRL_VPOSITION_ADD"), Key(Dlg::kParam, 2, 32872, "RGBCTRL_VPOSITION_SUB"),
      // Colour temperature page.
      Key(Dlg::kParam, 3, 32853, "COLORTEMP_ROFFSET_ADD"), Key(Dlg::kParam, 3, 32854, "COLORTEMP_ROFFSET_SUB"),
      Key(Dlg::kParam, 3, 32855, "COLORTEMP_GOFFSET_ADD"), Key(Dlg::kParam, 3, 32856, "COLORTEMP_GOFFSET_SUB"),
      Key(Dlg::kParam, 3, 32857, "COLORTEMP_BOFFSET_ADD"), Key(Dlg::kParam, 3, 32858, "COLORTEMP_BOFFSET_SUB"),
      Key(Dlg::kParam, 3, 32859, "COLORTEMP_RGAIN_ADD"), Key(Dlg::kParam, 3, 32860, "COLORTEMP_RGAIN_SUB"),
      Key(Dlg::kParam, 3, 32861, "COLORTEMP_GGAIN_ADD"), Key(Dlg::kParam, 3, 32862, "COLORTEMP_GGAIN_SUB"),
      Key(Dlg::kParam, 3, 32863, "COLORTEMP_BGAIN_ADD"), Key(Dlg::kParam, 3, 32864, "COLORTEMP_BGAIN_SUB"),
      // The dialog's own buttons (the reset after its confirmation).
      Key(Dlg::kParam, -1, 32876, "SYSCTRL_SYSRESET"), Key(Dlg::kParam, -1, 32878, "BACKLIGHT_ADD"),
      Key(Dlg::kParam, -1, 32879, "BACKLIGHT_SUB"), Key(Dlg::kParam, -1, 32875, "SYSCTRL_PARAMSAVE"),
      {Dlg::kParam, -1, 1, {}},
      // Function settings.
      Key(Dlg::kFunction, -1, 32880, "SYSSETTING_FANAUTOCTRL"), Key(Dlg::kFunction, -1, 32881, "SYSSETTING_FANTURNON"),
      Key(Dlg::kFunction, -1, 32882, "SYSSETTING_FANTURNOFF"),
      Key(Dlg::kFunction, -1, 32891, "SYSSETTING_POWERIMAGESWITCHON"),
      Key(Dlg::kFunction, -1, 32892, "SYSSETTING_POWERIMAGESWITCHOFF"),
      Key(Dlg::kFunction, -1, 32893, "SYSSETTING_IMAGEUP"), Key(Dlg::kFunction, -1, 32894, "SYSSETTING_IMAGEDOWN"),
      Key(Dlg::kFunction, -1, 32895, "SYSSETTING_SPECIALCARD"),
      Key(Dlg::kFunction, -1, 32896, "SYSSETTING_STANDARDCARD"),
      Key(Dlg::kFunction, -1, 32887, "SYSSETTING_BLUESCREENWITHNOSIGNAL"),
      Key(Dlg::kFunction, -1, 32888, "SYSSETTING_BLACKSCREENWITHNOSIGNAL"),
      Key(Dlg::kFunction, -1, 32885, "SYSSETTING_TI0MODE"), Key(Dlg::kFunction, -1, 32886, "SYSSETTING_TI1MODE"),
      Key(Dlg::kFunction, -1, 32889, "SYSSETTING_EIGHTDIGITSCREEN"),
      Key(Dlg::kFunction, -1, 32890, "SYSSETTING_TENDIGITSCREEN"),
      Key(Dlg::kFunction, -1, 32883, "SYSSETTING_AGROUP"), Key(Dlg::kFunction, -1, 32884, "SYSSETTING_BGROUP"),
      Key(Dlg::kFunction, -1, 32897, "SYSSETTING_LVDSPLUS"), Key(Dlg::kFunction, -1, 32898, "SYSSETTING_LVDSMINUS"),
      Key(Dlg::kFunction, -1, 32899, "SYSCTRL_AGINGMODEON"), Key(Dlg::kFunction, -1, 32900, "YSCTRL_AGINGMODEOFF"),
      Key(Dlg::kFunction, -1, 32901, "SYSCTRL_SWVERSION"), Key(Dlg::kFunction, -1, 32902, "SYSCTRL_SWUPDATE"),
      Key(Dlg::kFunction, -1, 33000, "SYSCTRL_FACTORYRESET"),
      // Colour revise: manual fine-tuning.
      Key(Dlg::kColour, -1, 32944, "COLORTEMP_ROFFSET_ADD"), Key(Dlg::kColour, -1, 32970, "COLORTEMP_ROFFSET_SUB"),
      Key(Dlg::kColour, -1, 32945, "COLORTEMP_GOFFSET_ADD"), Key(Dlg::kColour, -1, 32971, "COLORTEMP_GOFFSET_SUB"),
      Key(Dlg::kColour, -1, 32946, "COLORTEMP_BOFFSET_ADD"), Key(Dlg::kColour, -1, 32972, "COLORTEMP_BOFFSET_SUB"),
      Key(Dlg::kColour, -1, 32973, "COLORTEMP_RGAIN_ADD"), Key(Dlg::kColour, -1, 32976, "COLORTEMP_RGAIN_SUB"),
      Key(Dlg::kColour, -1, 32974, "COLORTEMP_GGAIN_ADD"), Key(Dlg::kColour, -1, 32977, "COLORTEMP_GGAIN_SUB"),
      Key(Dlg::kColour, -1, 32975, "COLORTEMP_BGAIN_ADD"), Key(Dlg::kColour, -1, 32978, "COLORTEMP_BGAIN_SUB"),
      // Irregular splicing and edge blending, with the edits' starting value 0.
      Key(Dlg::kSplicing, -1, 32956, "SPECIALJOINT_SWITCHON"),
      {Dlg::kSplicing, -1, 32961,
       {Param("AbnormaljointHStartposH8", "0"), "pause 100", Param("AbnormaljointHStartposL8", "0")}},
      {Dlg::kSplicing, -1, 32962, {Param("AbnormaljointHSizeH8", "0"), "pause 100", Param("AbnormaljointHSizeL8", "0")}},
      {Dlg::kSplicing, -1, 32963,
       {Param("AbnormaljointVStartposH8", "0"), "pause 100", Param("AbnormaljointVStartposL8", "0")}},
      {Dlg::kSplicing, -1, 32964, {Param("AbnormaljointVSizeH8", "0"), "pause 100", Param("AbnormaljointVSizeL8", "0")}},
      {Dlg::kEdge, -1, 32803, {Param("HFrameAdjust", "0")}},
      {Dlg::kEdge, -1, 32804, {Param("VFrameAdjust", "0")}},
      // Flying captions: the infrared address and 30 ms ahead of load, switch-on and synchronisation.
      {Dlg::kCaption, -1, 33012, {Osd("SYSSETTING_IRADDR"), "pause 30", Param("SubtitleDetails", "Welcome!")}},
      {Dlg::kCaption, -1, 33002, {Osd("SYSSETTING_IRADDR"), "pause 30", Param("SubtitleSwitch", "1")}},
      {Dlg::kCaption, -1, 33003, {Param("SubtitleSwitch", "0")}},
      {Dlg::kCaption, -1, 33004, {Osd("SYSSETTING_IRADDR"), "pause 30", Param("SubtitleSynchronize", "1")}},
      // Remote control: every unit of the wall, whatever unit the frame had selected.
      {Dlg::kRemote, -1, 32947, {AllOsd("VIRTUALKEY_MENU")}},
      {Dlg::kRemote, -1, 32948, {AllOsd("VIRTUALKEY_SOURCE")}},
      {Dlg::kRemote, -1, 32949, {AllOsd("VIRTUALKEY_UP")}},
      {Dlg::kRemote, -1, 32950, {AllOsd("VIRTUALKEY_DOWN")}},
      {Dlg::kRemote, -1, 32951, {AllOsd("VIRTUALKEY_LEFT")}},
      {Dlg::kRemote, -1, 32952, {AllOsd("VIRTUALKEY_RIGHT")}},
      {Dlg::kRemote, -1, 32953, {AllOsd("VIRTUALKEY_SELECT")}},
      {Dlg::kRemote, -1, 32955, {AllOsd("VIRTUALKEY_EXIT")}},
      {Dlg::kRemote, -1, 32954, {AllOsd("SYSSETTING_IRADDR")}},
      // Address: the requests, and the address setting with the edits' starting values 1, 1, 1.
      {Dlg::kAddress, -1, 32908,
       {Osd("SYSSETTING_EXITMACHINECODEF26"), "pause 100", Osd("SYSSETTING_GETMACHINECODE")}},
      {Dlg::kAddress, -1, 32903,
       {Osd("SYSSETTING_EXITMACHINECODEF26"), "pause 100", Osd("SYSSETTING_GETROWANDCOLADDR")}},
      {Dlg::kAddress, -1, 32907,
       {Param("Machinecode", "1"), "pause 100", Osd("SYSSETTING_EXITMACHINECODEF25"), "pause 100",
        Param("RowAddr", "1"), "pause 100", Param("ColAddr", "1")}},
  };
  return cases;
}

// Creates the dialog for a row, always with the bench's services and wall and the same unit name.
// The caller owns the result through the base class pointer, while the bench stays the caller's
// and is passed by reference, so it should outlive the dialog.
std::unique_ptr<CUnitDialog> OpenDialog(Dlg kind, dialog_test::UnitDialogBench& bench) {
  const UNIT_DIALOG_SERVICES& services = bench.services;
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a value added to Dlg without a case here.
  switch (kind) {
    case Dlg::kParam:
      return std::make_unique<CZEMBParamAdjustDlg>(services, bench.wall, kPressedUnit);
    case Dlg::kFunction:
      return std::make_unique<CZEMBFunctionCtrlDlg>(services, bench.wall, kPressedUnit);
    case Dlg::kColour:
      return std::make_unique<CZEMBColorReviseDlg>(services, bench.wall, kPressedUnit);
    case Dlg::kSplicing:
      return std::make_unique<CZEMBSpecialJointDlg>(services, bench.wall, kPressedUnit);
    case Dlg::kEdge:
      return std::make_unique<CZEMBEdgeBlendingDlg>(services, bench.wall, kPressedUnit);
    case Dlg::kCaption:
      return std::make_unique<CZEMBSubtitleDlg>(services, bench.wall, kPressedUnit);
    case Dlg::kRemote:
      return std::make_unique<CZEMBVirtualKeyDlg>(services, bench.wall, kPressedUnit);
    case Dlg::kAddress:
      return std::make_unique<CZEMBAddrSettingDlg>(services, bench.wall, kPressedUnit);
  }
  // Reached only with a value that has no case above.
  return nullptr;
}

// Runs the whole table through one loop. EXPECT failures let the remaining rows continue, whereas
// a failed ASSERT leaves the test at once and the rows after it go unchecked.
TEST(UnitDialogButtons, EachButtonSendsItsParametersToTheTargetWithTheirPauses) {
  const auto cases = ButtonCases();
  // Guards against a table that has shrunk, since the loop would pass without checking anything on
  // an empty one. The table holds 132 rows, so the floor of 110 leaves room for small changes.
  EXPECT_GE(cases.size(), 110u);
  // Keyed by dialog and id together, so two dialogs may use the same number without counting as a
  // duplicate.
  std::set<std::pair<Dlg, int>> seen;
  for (const BUTTON_CASE& button : cases) {
    // Adds the button id to every failure message of this pass; without it a mismatch would not
    // tell which row it came from.
    SCOPED_TRACE(button.id);
    EXPECT_TRUE(seen.insert({button.dialog, button.id}).second) << "listed twice";
    // A new bench per row keeps the log of one press out of the next comparison. It is declared
    // before the dialog and therefore destroyed after it.
    dialog_test::UnitDialogBench bench;
    auto dialog = OpenDialog(button.dialog, bench);
    // Checked before the press, because anything sent while opening would otherwise be counted as
    // the button's own output.
    ASSERT_TRUE(bench.log.empty()) << "opening sends nothing";
    // Brings the button's tab to the front first, so that the press and the ancestor check below
    // work on the page the row names.
    if (button.page >= 0) static_cast<CZEMBParamAdjustDlg&>(*dialog).Pages()->setCurrentIndex(button.page);
    if (button.dialog == Dlg::kParam && button.page >= 0) {
      auto* control = dialog_test::Find<QWidget>(*dialog, button.id);
      ASSERT_NE(control, nullptr);
      // Finding the id only proves that the button exists somewhere in the dialog. This ties it to
      // the tab in the row, and isAncestorOf also accepts a button nested in a group inside the
      // page.
      EXPECT_TRUE(static_cast<CZEMBParamAdjustDlg&>(*dialog).Pages()->currentWidget()->isAncestorOf(control));
    }
    ASSERT_TRUE(dialog_test::Press(*dialog, button.id));
    // Compares the entire list, so a missing, additional, reordered or differently spelled entry
    // fails, as does a pause of another length.
    EXPECT_EQ(bench.log, button.log);
    // The log text carries no wall, so the recorded calls are checked separately for it. A button
    // that makes no calls passes here without a comparison.
    for (const auto& call : bench.units.calls) EXPECT_EQ(call.wall, gui_test::kWallOid);
  }
}

// Covers what the table cannot express for the remote control: where its keys lie relative to each
// other, and that its exit key and closing the dialog are two different things.
TEST(UnitDialogButtons, TheRemoteControlIsLaidOutLikeOneAndEndsOnlyFromItsFrame) {
  dialog_test::UnitDialogBench bench;
  CZEMBVirtualKeyDlg dialog(bench.services, bench.wall, kPressedUnit);
  EXPECT_EQ(dialog.windowTitle(), "遥控器");
  dialog_test::SavePicture(dialog, "virtual_key_dialog");
  // Gives a key's centre within its parent widget, so the comparisons below rely on the five keys
  // sharing one parent.
  auto centre = [&dialog](int id) { return dialog_test::Find<QWidget>(dialog, id)->geometry().center(); };
  // Qt's y axis grows downwards, so the smaller y is the higher key. Only the order is tested, not
  // distances, which leaves sizes and spacing free to change.
  EXPECT_LT(centre(32949).y(), centre(32953).y());  // up above OK, down below, left and right beside it
  EXPECT_GT(centre(32950).y(), centre(32953).y());
  EXPECT_LT(centre(32951).x(), centre(32953).x());
  EXPECT_GT(centre(32952).x(), centre(32953).x());
  ASSERT_TRUE(dialog_test::Press(dialog, 32955));
  EXPECT_TRUE(dialog.isVisible()) << "the units' exit key is no close button";
  dialog.reject();
  // Qt's own code for a rejected dialog is 0, so the 2 shows that this dialog ends with a result
  // of its own, which callers can tell apart.
  EXPECT_EQ(dialog.result(), 2);
}

}  // namespace

// The senders' names for Glossa's numbers are the resource script's numbers, and dialog 102's controls are bound in the template's order.
#include <gtest/gtest.h>

#include <vector>

#include "glossa/Resource.h"
#include "senddialog/SendDialogIds.h"
#include "tests/glossa/ExpectedResources.h"

namespace kerfline::senddialog {
namespace {

// Checked while compiling: a number that differs stops the build before a test can run.
static_assert(kAboutDialog == IDD_ABOUT && kSendDialog == IDD_SEND &&
              kTcpIpDialog == IDD_TCPIP_SETTING && kProgramIcon == IDR_MAINFRAME &&
              kAboutMenuString == IDS_ABOUT_MENU);
// Names are compared one by one, so two swapped numbers fail here even though the set of numbers
// stays the same. A control added to the dialog needs a term of its own.
static_assert(kPreview == IDC_PREVIEW && kPort == IDC_PORT && kBaudRate == IDC_BAUD_RATE &&
              kKnifeOffset == IDC_KNIFE_OFFSET && kOvercut == IDC_OVERCUT &&
              kKnifeOffsetValue == IDC_KNIFE_OFFSET_VALUE && kOvercutValue == IDC_OVERCUT_VALUE &&
              kKnifeOffsetSpin == IDC_KNIFE_OFFSET_SPIN && kOvercutSpin == IDC_OVERCUT_SPIN &&
              kRefreshPort == IDC_REFRESH_PORT && kBaudRateLabel == IDC_BAUD_RATE_LABEL &&
              kSend == IDC_SEND && kTcp == IDC_TCP && kNo == IDC_NO && kAdvance == IDC_ADVANCE &&
              kSequentControl == IDC_SEQUENT_CONTROL &&
              kSequentControlLabel == IDC_SEQUENT_CONTROL_LABEL &&
              kProgressText == IDC_PROGRESS_LABEL && kProgressBar == IDC_PROGRESS &&
              kTurnKnife == IDC_TURN_KNIFE && kPortType == IDC_PORT_TYPE &&
              kPortLabel == IDC_PORT_LABEL && kTcpIpSetting == IDC_TCPIP_SETTING &&
              kContinuousValue == IDC_CONTINUOUS_VALUE && kContinuousWork == IDC_CONTINUOUS_WORK &&
              kContourOffset == IDC_CONTOUR_OFFSET && kContourOffsetX == IDC_CONTOUR_OFFSET_X &&
              kContourOffsetY == IDC_CONTOUR_OFFSET_Y && kHelpButton == IDC_HELP_BUTTON &&
              kIpAddressLabel == IDC_IP_ADDRESS_LABEL && kIpAddress == IDC_IP_ADDRESS &&
              kTcpPortLabel == IDC_TCP_PORT_LABEL && kTcpPort == IDC_TCP_PORT &&
              kXUnits == IDC_X_UNITS && kYUnits == IDC_Y_UNITS && kRotate == IDC_ROTATE);
// Not to be confused with kIpAddress and kTcpPort above, which are separate constants with similar
// names.
static_assert(kTcpIpAddress == IDC_TCPIP_ADDRESS && kTcpIpPort == IDC_TCPIP_PORT &&
              kTcpIpOk == IDC_TCPIP_OK && kTcpIpCancel == IDC_TCPIP_CANCEL);

// The expected list is built from the template's controls in their order. Vectors are equal only
// with the same length and the same ids at the same places, so a missing, extra, repeated or moved
// binding fails.
TEST(SendDialogIds, EveryControlOfDialog102WithAnIdIsBoundInTheTemplatesOrder) {
  std::vector<int> inTemplate;
  for (const expected::Control& control : expected::kSendControls) {
    // -1 marks a control without an id of its own, and several may share it. Ids 5, -1, 9 would
    // leave 5, 9 to be matched.
    if (control.id != -1) inTemplate.push_back(control.id);
  }
  EXPECT_EQ(std::vector<int>(kSendDialogControls.begin(), kSendDialogControls.end()), inTemplate);
}

}  // namespace
}  // namespace kerfline::senddialog

// The send window's controls by name: the child-window ids of Glossa.dll's dialogs 102 and 132, in one place.
#pragma once

#include "glossa/Resource.h"

namespace kerfline::senddialog::control {

// Dialog 102, the send window. Cannel is the dialog's own cancel button (IDCANCEL).
inline constexpr int kCannel = 2;
inline constexpr int kPreview = IDC_PREVIEW;
inline constexpr int kPort = IDC_PORT;
inline constexpr int kBaudRate = IDC_BAUD_RATE;
inline constexpr int kPortLabel = IDC_PORT_LABEL;
inline constexpr int kBaudRateLabel = IDC_BAUD_RATE_LABEL;
inline constexpr int kKnifeOffset = IDC_KNIFE_OFFSET;
inline constexpr int kOvercut = IDC_OVERCUT;
inline constexpr int kKnifeOffsetValue = IDC_KNIFE_OFFSET_VALUE;
inline constexpr int kOvercutValue = IDC_OVERCUT_VALUE;
inline constexpr int kKnifeOffsetSpin = IDC_KNIFE_OFFSET_SPIN;
inline constexpr int kOvercutSpin = IDC_OVERCUT_SPIN;
inline constexpr int kRefreshPort = IDC_REFRESH_PORT;
inline constexpr int kSend = IDC_SEND;
inline constexpr int kTcp = IDC_TCP;
inline constexpr int kNo = IDC_NO;
inline constexpr int kAdvance = IDC_ADVANCE;
inline constexpr int kSequentControlLabel = IDC_SEQUENT_CONTROL_LABEL;
inline constexpr int kSequentControl = IDC_SEQUENT_CONTROL;
inline constexpr int kProgressLabel = IDC_PROGRESS_LABEL;
inline constexpr int kProgress = IDC_PROGRESS;
inline constexpr int kTurnKnife = IDC_TURN_KNIFE;
inline constexpr int kPortType = IDC_PORT_TYPE;
inline constexpr int kTcpIpSetting = IDC_TCPIP_SETTING;
inline constexpr int kContinuousValue = IDC_CONTINUOUS_VALUE;
inline constexpr int kContinuousWork = IDC_CONTINUOUS_WORK;
inline constexpr int kContourOffset = IDC_CONTOUR_OFFSET;
inline constexpr int kContourOffsetX = IDC_CONTOUR_OFFSET_X;
inline constexpr int kContourOffsetY = IDC_CONTOUR_OFFSET_Y;
inline constexpr int kHelpButton = IDC_HELP_BUTTON;
inline constexpr int kIpAddressLabel = IDC_IP_ADDRESS_LABEL;
inline constexpr int kIpAddress = IDC_IP_ADDRESS;
inline constexpr int kTcpPortLabel = IDC_TCP_PORT_LABEL;
inline constexpr int kTcpPort = IDC_TCP_PORT;
inline constexpr int kXUnits = IDC_X_UNITS;
inline constexpr int kYUnits = IDC_Y_UNITS;
inline constexpr int kRotate = IDC_ROTATE;

// Dialog 132, the TCP/IP settings: the view fills and reads these for SendDialogView::AskTcpSettings.
inline constexpr int kTcpIpAddress = IDC_TCPIP_ADDRESS;
inline constexpr int kTcpIpPort = IDC_TCPIP_PORT;
inline constexpr int kTcpIpOk = IDC_TCPIP_OK;
inline constexpr int kTcpIpCancel = IDC_TCPIP_CANCEL;

// The dialogs and the system menu's item (string 101) that opens the About box.
inline constexpr int kSendDialog = IDD_SEND;
inline constexpr int kTcpIpSettingDialog = IDD_TCPIP_SETTING;
inline constexpr int kAboutDialog = IDD_ABOUT;
inline constexpr int kAboutMenuString = IDS_ABOUT_MENU;

}  // namespace kerfline::senddialog::control

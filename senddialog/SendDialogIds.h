// Glossa's numbers under the names the senders use: the dialogs, the strings, the system-menu command, and every control of dialogs 102 and 132, for the presenter and the Win32 side alike.
#pragma once

#include <array>

namespace kerfline::senddialog {

// Glossa.rc's numbers, said once here. glossa/Resource.h is the resource script's own header and
// cannot sit beside <windows.h> (its IDC_NO is also a cursor's); tests/senddialog checks every
// number here against it.
inline constexpr int kAboutDialog = 100;
inline constexpr int kSendDialog = 102;  // the main window
inline constexpr int kTcpIpDialog = 132;
inline constexpr int kProgramIcon = 128;
inline constexpr int kAboutMenuString = 101;  // the system-menu item's text
inline constexpr int kDialogInitType = 240;   // RT_DLGINIT: dialog 132's port list
// The system-menu item that opens the About box: below the system's own commands (0xF000 and
// up), its low four bits clear as the system menu wants.
inline constexpr unsigned kAboutCommand = 0x0010;

// Dialog 102's controls.
inline constexpr int kCannel = 2;      // the dialog's cancel button (IDCANCEL), also Esc
inline constexpr int kPreview = 1000;  // the black frame the preview is drawn in
inline constexpr int kPort = 1001;
inline constexpr int kBaudRate = 1002;
inline constexpr int kKnifeOffset = 1003;
inline constexpr int kOvercut = 1004;
inline constexpr int kKnifeOffsetValue = 1005;
inline constexpr int kOvercutValue = 1006;
inline constexpr int kKnifeOffsetSpin = 1007;
inline constexpr int kOvercutSpin = 1008;
inline constexpr int kRefreshPort = 1009;
inline constexpr int kBaudRateLabel = 1010;
inline constexpr int kSend = 1011;
inline constexpr int kTcp = 1012;
inline constexpr int kNo = 1013;
inline constexpr int kAdvance = 1014;
inline constexpr int kSequentControl = 1031;
inline constexpr int kSequentControlLabel = 1032;
inline constexpr int kProgressText = 1033;
inline constexpr int kProgressBar = 1034;
inline constexpr int kTurnKnife = 1035;
inline constexpr int kPortType = 1036;
inline constexpr int kPortLabel = 1037;
inline constexpr int kTcpIpSetting = 1038;
inline constexpr int kContinuousValue = 1039;
inline constexpr int kContinuousWork = 1040;
inline constexpr int kContourOffset = 1041;
inline constexpr int kContourOffsetX = 1042;
inline constexpr int kContourOffsetY = 1043;
inline constexpr int kHelpButton = 1044;
inline constexpr int kIpAddressLabel = 1045;
inline constexpr int kIpAddress = 1046;
inline constexpr int kTcpPortLabel = 1047;
inline constexpr int kTcpPort = 1048;
inline constexpr int kXUnits = 1049;
inline constexpr int kYUnits = 1050;
inline constexpr int kRotate = 1051;

// Every control of dialog 102 that has an id of its own, in the template's order (its tab
// order): the dialog binds each one when it is made.
inline constexpr std::array kSendDialogControls = {kCannel,
                                                   kPreview,
                                                   kPort,
                                                   kBaudRate,
                                                   kPortLabel,
                                                   kBaudRateLabel,
                                                   kKnifeOffset,
                                                   kOvercut,
                                                   kKnifeOffsetValue,
                                                   kOvercutValue,
                                                   kKnifeOffsetSpin,
                                                   kOvercutSpin,
                                                   kRefreshPort,
                                                   kSend,
                                                   kTcp,
                                                   kNo,
                                                   kAdvance,
                                                   kSequentControlLabel,
                                                   kSequentControl,
                                                   kProgressText,
                                                   kProgressBar,
                                                   kTurnKnife,
                                                   kPortType,
                                                   kTcpIpSetting,
                                                   kContinuousWork,
                                                   kContourOffset,
                                                   kContourOffsetX,
                                                   kContourOffsetY,
                                                   kHelpButton,
                                                   kIpAddressLabel,
                                                   kIpAddress,
                                                   kTcpPortLabel,
                                                   kTcpPort,
                                                   kContinuousValue,
                                                   kXUnits,
                                                   kYUnits,
                                                   kRotate};

// Dialog 132's controls: the view fills and reads them for SendDialogView::AskTcpSettings.
inline constexpr int kTcpIpAddress = 1019;
inline constexpr int kTcpIpPort = 1021;
inline constexpr int kTcpIpOk = 1022;
inline constexpr int kTcpIpCancel = 1023;

}  // namespace kerfline::senddialog

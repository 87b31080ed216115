// Fixed numbers of the program's windows, commands, panes and messages.
// Other windows and the controller's documentation refer to them by number,
// so they never change.
#pragma once

namespace res {

// ---- windows and dialogs ----------------------------------------------------
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDR_MAINFRAME = 128;            // menu, icon and accelerators
constexpr int IDD_REALTIMEOP = 319;           // jog panel
constexpr int IDD_DEVSTATUS = 322;            // device status view
constexpr int IDD_DOWNLOAD_PROGRESS = 326;    // table download progress
constexpr int IDC_SERMOT_STATUS_LIST = 331;   // sequence motion list
constexpr int IDD_TRIGSETTING = 335;          // input trigger editor
constexpr int IDD_SOFTUPGRADE = 336;          // firmware update dialog
constexpr int IDR_SOFTUPGRADE_TOOLBAR = 337;  // its tool bar "MainToolBar"
constexpr int IDD_DRVPARAM = 345;             // driver parameter editor
constexpr int IDD_ACTIONOP = 347;             // action operation window
constexpr int IDD_SELFMOTOP = 348;            // its pages, in tab order
constexpr int IDD_MULTMOTOP = 349;
constexpr int IDD_PORTOUTOP = 350;
constexpr int IDD_DELAYOP = 351;
constexpr int IDD_SERACTION = 352;
constexpr int IDD_RSTSERACT = 353;
constexpr int ID_STATUSBAR = 59393;

// ---- controls -------------------------------------------------------------------
constexpr int IDC_DOWNLOAD_PROGRESS = 1053;  // dialog 326: progress bar
constexpr int IDC_SOFTUPD_HEXGRID = 1101;    // dialog 336: hex dump
constexpr int IDC_SOFTUPD_PROGRESS = 1102;   // dialog 336: progress bar
constexpr int IDC_SOFTUPD_STATUS = 1104;     // dialog 336: status text

// ---- status bar panes ---------------------------------------------------------
constexpr int ID_INDICATOR_STATUS = 296;   // "状态"
constexpr int ID_INDICATOR_VERSION = 297;  // "版本信息"

// ---- docking panes -------------------------------------------------------------
constexpr int IDP_REALTIMEOP = 40002;  // "即时操作"
constexpr int IDP_DEVSTATUS = 40004;   // "设备状态"
constexpr int IDP_SERMOTINFO = 40006;  // "序列运动信息"

// ---- commands -------------------------------------------------------------------
constexpr int IDC_AUTO_READ = 138;  // ribbon check box "自动读取"
constexpr int ID_CONNECT_DEVICE = 32771;
constexpr int ID_DISCONNECT_DEVICE = 32772;
constexpr int ID_READ_ALL_STATUS = 32785;
constexpr int ID_STOP_ALL_AXES = 32800;
constexpr int ID_EXEC_RESET_SERIAL = 32803;
constexpr int ID_READ_VERSION = 32807;
constexpr int ID_READ_SERMOT_INFO = 32809;
constexpr int ID_SET_TRIGGER = 32810;
constexpr int ID_SOFT_UPDATE = 33020;
constexpr int ID_ACTION_OP = 33021;
constexpr int ID_SAVE_SERMOT_INFO = 33144;  // sequence list context menu
constexpr int ID_CLEAR_SERMOT_INFO = 33145;
constexpr int ID_SOFTUPD_OPEN_FILE = 33151;    // "打开文件" (firmware dialog)
constexpr int ID_SOFTUPD_UPDATE = 33152;       // "更新软件"
constexpr int ID_SOFTUPD_CONNECT_USB = 33153;  // "连接USB"
constexpr int ID_SET_DRIVER_PARAM = 33154;
// Images without a control of their own in the ribbon.
constexpr int ID_IMAGE_32787 = 32787;
constexpr int ID_IMAGE_32798 = 32798;

// Framework commands.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_APP_ABOUT = 57664;

// Command ranges of the frame's enabling rule.
constexpr int ID_CONNECTED_FIRST = 32781;  // 32781-32810: only while connected
constexpr int ID_CONNECTED_LAST = 32810;
constexpr int ID_ALWAYS_FIRST = 33100;  // 33100-33139: always
constexpr int ID_ALWAYS_LAST = 33139;

// ---- action operation window and its motion pages -------------------------------
// Image strips (pure green transparent in the original bitmaps).
constexpr int IDB_ACTIONOP_BUTTONS = 354;  // 32x32: 1075, 1076, 1078, 1079
constexpr int IDB_SELFMOTOP = 355;         // 32x32: 1081
constexpr int IDB_MULTMOTOP = 356;         // 32x32: 1084, 1081, 1080, 1082, 1083
constexpr int IDB_PORTOUTOP = 357;         // 32x32: 1109, 1106, 1107
constexpr int IDB_DELAYOP = 358;           // 32x32: 1104, 1105
constexpr int IDB_ACTIONOP_TABS = 361;     // 16x16: one per tab

// CActionOpDlg
constexpr int IDC_AOP_STOP_ALL = 1075;     // "停止所有轴"
constexpr int IDC_AOP_CLEAR_PORTS = 1076;  // "清除端口输出"
constexpr int IDC_AOP_TAB = 1077;
constexpr int IDC_AOP_SAVE_DATA = 1078;  // "保存数据"
constexpr int IDC_AOP_LOAD_DATA = 1079;  // "导入数据"
// CSelfMotOpDlg
constexpr int IDC_SELF_GRID = 1078;
constexpr int IDC_SELF_READ_POS = 1081;  // "获取读取的位置"
// CMultMotOpDlg
constexpr int IDC_MULT_GRID = 1079;
constexpr int IDC_MULT_RESET_ALL = 1080;   // "所有轴复位"
constexpr int IDC_MULT_EXEC = 1081;        // "执行多轴运动"
constexpr int IDC_MULT_ADD_ACTION = 1082;  // "添加到动作表"
constexpr int IDC_MULT_ADD_RESET = 1083;   // "添加到复位表"
constexpr int IDC_MULT_READ_POS = 1084;    // "获取读取的位置" above the grid
constexpr int IDC_MULT_READ_POINT = 1085;  // "获取读取的位置" of the third point
constexpr int IDC_MULT_SYNC_X = 1109;      // "X轴"
constexpr int IDC_MULT_SYNC_Y = 1110;      // "Y轴"
constexpr int IDC_MULT_POINT_TYPE = 1111;  // "类型"
constexpr int IDC_MULT_POINT_X = 1116;     // "X坐标"
constexpr int IDC_MULT_POINT_Y = 1117;     // "Y坐标"
// CPortOutOpDlg
constexpr int IDC_PORT_LIST = 1084;        // PO1-PO10
constexpr int IDC_PORT_ADD_ACTION = 1106;  // "添加到动作表"
constexpr int IDC_PORT_ADD_RESET = 1107;   // "添加到复位表"
constexpr int IDC_PORT_OPERATION = 1108;   // "输出操作"
constexpr int IDC_PORT_OUT = 1109;         // "端口输出"
// CDelayOpDlg
constexpr int IDC_DELAY_EDIT = 1103;        // "延时时间(ms)"
constexpr int IDC_DELAY_ADD_ACTION = 1104;  // "添加到动作表"
constexpr int IDC_DELAY_ADD_RESET = 1105;   // "添加到复位表"

// ---- window messages posted to the main frame ----------------------------------
constexpr int WM_DEVSTATUS_UPDATED = 0x1001;
constexpr int WM_DEV_DISCONNECTED = 0x1002;

// ---- window messages posted by SoftUpdateThread to the firmware dialog --------
constexpr int WM_SOFTUPD_ABORTED = 4500;  // a stage refused, or no controller after stage 1
constexpr int WM_SOFTUPD_DONE = 4501;
constexpr int WM_SOFTUPD_DONE_NOUSB = 4502;  // image taken, link not reopened after stage 5

}  // namespace res

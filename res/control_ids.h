// Control identifiers of the setup dialog (template 102) and the machine-number keypad
// (template 129). Data only: the templates, texts, dialogs, option catalogue, tools and
// tests all name controls through these. The two sets are disjoint except for control 1,
// which ends either dialog.
#pragma once

// ---- Setup dialog ----------------------------------------------------------

inline constexpr unsigned IDC_EXIT = 1;
// Windows defines IDOK as 1, and here 1 is the exit control. Apply has its own number although
// template 102 captions it "OK", so its command must be matched by this id and not by IDOK.
inline constexpr unsigned IDC_APPLY = 1006;
// The number falls between the FM and AM sensitivity ids, so 1014..1022 is not one block of
// sensitivity controls.
inline constexpr unsigned IDC_STATUS = 1019;
inline constexpr unsigned IDC_NEXT_PAGE = 1091;
inline constexpr unsigned IDC_PREV_PAGE = 1092;
// One below the keypad's first digit key, 1032, so a digit-range test must not start any lower
// than IDC_FIRST_DIGIT_KEY.
inline constexpr unsigned IDC_MACHINE_NUMBER = 1031;

// Panel-key encoders: IDC_FIRST_ENCODER + the encoder value (0..3) of the MCU's word.
inline constexpr unsigned IDC_PANEL_KEYS_LABEL = 1004;
// The four encoder boxes must stay consecutive and in this order, because the id is computed:
// value 2 gives 1000 + 2 = 1002, the direction box.
inline constexpr unsigned IDC_ENCODER_NONE = 1000;
inline constexpr unsigned IDC_ENCODER_VOLUME = 1001;
inline constexpr unsigned IDC_ENCODER_DIRECTION = 1002;
inline constexpr unsigned IDC_ENCODER_BOTH = 1003;
// Same value as IDC_ENCODER_NONE, so a switch cannot have a case for both names.
inline constexpr unsigned IDC_FIRST_ENCODER = IDC_ENCODER_NONE;
// This pair, the navigation-key pair and the multi-angle box have no row in kOptionBindings, so
// the catalogue's load and save rules do not touch them.
inline constexpr unsigned IDC_LINES_SAME = 1085;
inline constexpr unsigned IDC_LINES_DIFFER = 1086;
// Here the off box has the lower number, the reverse of the line below an ordinary pair such as
// IDC_NAVI_ON and IDC_NAVI_OFF.
inline constexpr unsigned IDC_NAVI_KEY_OFF = 1099;
inline constexpr unsigned IDC_NAVI_KEY_ON = 1100;
inline constexpr unsigned IDC_MULTI_ANGLE = 1105;

// Radio tuner: IDC_FIRST_TUNER + tuner index 0..2; index 3 is the Sanyo box.
inline constexpr unsigned IDC_TUNER_LABEL = 1007;
inline constexpr unsigned IDC_TUNER_AUTO = 1008;
inline constexpr unsigned IDC_TUNER_7541 = 1009;
inline constexpr unsigned IDC_TUNER_7540 = 1010;
// Outside the run, so index 3 needs its own case: 1008 + 3 is 1011, which is IDC_SENS_LABEL and
// not a tuner box.
inline constexpr unsigned IDC_TUNER_SANYO = 1107;
inline constexpr unsigned IDC_FIRST_TUNER = IDC_TUNER_AUTO;

// Seek-stop sensitivity.
inline constexpr unsigned IDC_SENS_LABEL = 1011;
// Plus, minus and read-out keep the same order for both bands, with each AM id 6 above its FM
// partner: 1014 and 1020, 1015 and 1021, 1016 and 1022.
inline constexpr unsigned IDC_FM_PLUS = 1014;
inline constexpr unsigned IDC_FM_MINUS = 1015;
inline constexpr unsigned IDC_FM_SENS = 1016;
inline constexpr unsigned IDC_AM_PLUS = 1020;
inline constexpr unsigned IDC_AM_MINUS = 1021;
inline constexpr unsigned IDC_AM_SENS = 1022;

// Navigation voice.
inline constexpr unsigned IDC_VOICE_LABEL = 1111;
inline constexpr unsigned IDC_VOICE_NORMAL = 1108;
inline constexpr unsigned IDC_VOICE_FIXED = 1109;
inline constexpr unsigned IDC_VOICE_ADJUSTABLE = 1110;

// TV source.
inline constexpr unsigned IDC_TV_CMMB_SOFT = 1027;
inline constexpr unsigned IDC_TV_DVB = 1028;
inline constexpr unsigned IDC_TV_ANALOG = 1029;
// This box has no option byte of its own. When it is ticked, a save clears all four TV bytes;
// otherwise each byte follows its own box.
inline constexpr unsigned IDC_TV_OFF = 1030;
// Far from the other TV boxes, so kTvSources pairs every source with its box explicitly instead of
// counting up from a first id.
inline constexpr unsigned IDC_TV_CMMB_HARD = 1076;

// Language.
inline constexpr unsigned IDC_LANG_CHINESE = 1072;
// The setup dialog's numbers jump from 1031 to 1072 because the keypad holds everything from 1032
// to 1071.
inline constexpr unsigned IDC_LANG_ENGLISH_TRADITIONAL = 1073;
inline constexpr unsigned IDC_LANG_MULTI = 1074;

// Option pairs.
inline constexpr unsigned IDC_SPEED_CAMERA_ON = 1017;
// Usually the off box is the on box plus 1, but not for RDS. Take both ids from the OptionBinding
// row rather than deriving one from the other.
inline constexpr unsigned IDC_SPEED_CAMERA_OFF = 1018;
inline constexpr unsigned IDC_TYRE_PRESSURE_ON = 1023;
inline constexpr unsigned IDC_TYRE_PRESSURE_OFF = 1024;
inline constexpr unsigned IDC_RADIO_REGION_ON = 1025;
inline constexpr unsigned IDC_RADIO_REGION_OFF = 1026;
inline constexpr unsigned IDC_CDC_ON = 1077;
inline constexpr unsigned IDC_CDC_OFF = 1078;
inline constexpr unsigned IDC_IPOD_ON = 1079;
inline constexpr unsigned IDC_IPOD_OFF = 1080;
inline constexpr unsigned IDC_SD_ON = 1081;
inline constexpr unsigned IDC_SD_OFF = 1082;
inline constexpr unsigned IDC_USB_ON = 1083;
inline constexpr unsigned IDC_USB_OFF = 1084;
inline constexpr unsigned IDC_REVERSE_LINES_ON = 1087;
inline constexpr unsigned IDC_REVERSE_LINES_OFF = 1088;
inline constexpr unsigned IDC_MA6_TIME_ON = 1089;
inline constexpr unsigned IDC_MA6_TIME_OFF = 1090;
inline constexpr unsigned IDC_BLUETOOTH_ON = 1093;
inline constexpr unsigned IDC_BLUETOOTH_OFF = 1094;
inline constexpr unsigned IDC_NAVI_ON = 1095;
inline constexpr unsigned IDC_NAVI_OFF = 1096;
inline constexpr unsigned IDC_WHEEL_LEARN_ON = 1097;
inline constexpr unsigned IDC_WHEEL_LEARN_OFF = 1098;
inline constexpr unsigned IDC_MA3_TIME_ON = 1101;
inline constexpr unsigned IDC_MA3_TIME_OFF = 1102;
inline constexpr unsigned IDC_POWEROFF_LIT = 1103;   // "Power Off背光点亮"
// This is the box for state 1 of OPT_POWEROFF_DARK; any other state ticks IDC_POWEROFF_LIT.
inline constexpr unsigned IDC_POWEROFF_DARK = 1104;  // "Power Off背光不点亮"
// A save reads this box and not IDC_RDS_ON: ticked writes 0, unticked writes 1. With neither RDS
// box ticked the byte therefore becomes 1, where the other pairs would write 0.
inline constexpr unsigned IDC_RDS_OFF = 1112;
inline constexpr unsigned IDC_RDS_ON = 1113;
inline constexpr unsigned IDC_RADIO_ON = 1114;
inline constexpr unsigned IDC_RADIO_OFF = 1115;
inline constexpr unsigned IDC_DVD_ON = 1116;
inline constexpr unsigned IDC_DVD_OFF = 1117;
inline constexpr unsigned IDC_AMPLIFIER_ON = 1118;
inline constexpr unsigned IDC_AMPLIFIER_OFF = 1119;
inline constexpr unsigned IDC_KEY_LIGHT_ON = 1120;
inline constexpr unsigned IDC_KEY_LIGHT_OFF = 1121;

// The box without a label: nothing reads or writes it.
inline constexpr unsigned IDC_UNLABELLED = 1106;

// Every check box of the setup dialog is numbered within this range (the dialog's message map
// has one entry for their clicks); some buttons lie inside it too.
inline constexpr unsigned IDC_FIRST_CHOICE_BOX = IDC_ENCODER_NONE;
inline constexpr unsigned IDC_LAST_CHOICE_BOX = IDC_KEY_LIGHT_OFF;

// ---- Machine-number keypad --------------------------------------------------

inline constexpr unsigned IDC_KEYPAD_EXIT = 1;
// Sits between "0" (1041) and "A" (1043), so one range test over 1032..1068 would take this button
// for a character key; digits and letters need separate tests.
inline constexpr unsigned IDC_KEYPAD_SET = 1042;     // "设置编号"
inline constexpr unsigned IDC_KEYPAD_CLEAR = 1069;   // deletes the last character
inline constexpr unsigned IDC_KEYPAD_STATUS = 1070;  // the outcome of a set
inline constexpr unsigned IDC_KEYPAD_NUMBER = 1071;  // the number typed so far

// Digit keys: "1".."9" are IDC_FIRST_DIGIT_KEY + 0..8, "0" comes after "9".
inline constexpr unsigned IDC_KEY_1 = 1032;
inline constexpr unsigned IDC_KEY_2 = 1033;
inline constexpr unsigned IDC_KEY_3 = 1034;
inline constexpr unsigned IDC_KEY_4 = 1035;
inline constexpr unsigned IDC_KEY_5 = 1036;
inline constexpr unsigned IDC_KEY_6 = 1037;
inline constexpr unsigned IDC_KEY_7 = 1038;
inline constexpr unsigned IDC_KEY_8 = 1039;
inline constexpr unsigned IDC_KEY_9 = 1040;
// The offset is not the digit: 1032 is "1" and 1041, at offset 9, is "0". (offset + 1) % 10 gives
// the digit for all ten keys.
inline constexpr unsigned IDC_KEY_0 = 1041;
inline constexpr unsigned IDC_FIRST_DIGIT_KEY = IDC_KEY_1;
// Inclusive, so loops and range tests must use <= with it.
inline constexpr unsigned IDC_LAST_DIGIT_KEY = IDC_KEY_0;
// Letter keys: "A".."Z" are IDC_FIRST_LETTER_KEY + 0..25.
inline constexpr unsigned IDC_KEY_A = 1043;
// The letters must stay consecutive: template 129 creates key i with id 1043 + i and the i-th
// caption, so i = 2 makes "C" with id 1045. Renumbering one letter would detach its name from its
// key.
inline constexpr unsigned IDC_KEY_B = 1044;
inline constexpr unsigned IDC_KEY_C = 1045;
inline constexpr unsigned IDC_KEY_D = 1046;
inline constexpr unsigned IDC_KEY_E = 1047;
inline constexpr unsigned IDC_KEY_F = 1048;
inline constexpr unsigned IDC_KEY_G = 1049;
inline constexpr unsigned IDC_KEY_H = 1050;
inline constexpr unsigned IDC_KEY_I = 1051;
inline constexpr unsigned IDC_KEY_J = 1052;
inline constexpr unsigned IDC_KEY_K = 1053;
inline constexpr unsigned IDC_KEY_L = 1054;
inline constexpr unsigned IDC_KEY_M = 1055;
inline constexpr unsigned IDC_KEY_N = 1056;
inline constexpr unsigned IDC_KEY_O = 1057;
inline constexpr unsigned IDC_KEY_P = 1058;
inline constexpr unsigned IDC_KEY_Q = 1059;
inline constexpr unsigned IDC_KEY_R = 1060;
inline constexpr unsigned IDC_KEY_S = 1061;
inline constexpr unsigned IDC_KEY_T = 1062;
inline constexpr unsigned IDC_KEY_U = 1063;
inline constexpr unsigned IDC_KEY_V = 1064;
inline constexpr unsigned IDC_KEY_W = 1065;
inline constexpr unsigned IDC_KEY_X = 1066;
inline constexpr unsigned IDC_KEY_Y = 1067;
inline constexpr unsigned IDC_KEY_Z = 1068;
inline constexpr unsigned IDC_FIRST_LETTER_KEY = IDC_KEY_A;
// Inclusive as well; the next number, 1069, is the keypad's Clear button.
inline constexpr unsigned IDC_LAST_LETTER_KEY = IDC_KEY_Z;

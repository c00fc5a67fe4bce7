// The texts of the screen: key labels, status row and title window, as the
// user reads them. The screen takes them in Shift-JIS: pass each through
// sjis_text() (draw_key_labels does so itself).
#pragma once

// The ten function-key labels of the editor, each six cells wide.
constexpr const char* editor_key_labels[10] = {
    "ｳｲﾝﾄﾞｳ", " ﾃｷｽﾄ ", "文字列", " ﾓｰﾄﾞ ", " ｼｽﾃﾑ ",
    "ﾍﾟｰｽﾄ ", " 取消 ", "領域操", "領域始", "領域終",
};
// F7 with undo turned off.
constexpr char MSG_NO_UNDO_LABEL[] = "      ";

// The status row.
constexpr char MSG_COLUMN_LINE[] = "桁    行";
constexpr char MSG_FILE_FIELD[] = "編集ﾌｧｲﾙ[             ]";
constexpr char MSG_INSERT[] = "挿入";
constexpr char MSG_OVERWRITE[] = "上書";
constexpr char MSG_INDENT[] = "段付";
constexpr char MSG_FREE[] = "自由";
constexpr char MSG_BOUND[] = "束縛";
constexpr char MSG_TEXT_NUMBER[] = "テキスト ";
// The marks right of the text number field: the text differs from its
// file, the tab width in force, and in split display the text the keys go to.
constexpr char MSG_MODIFIED[] = "変更";
constexpr char MSG_TAB_WIDTH[] = "ﾀﾌﾞ ";
constexpr char MSG_CURRENT_TEXT[] = "ｶﾚﾝﾄ";
// The form of a text's file when it is not Shift-JIS with CR LF: by
// encoding (Shift-JIS, UTF-8, EUC-JP), with CR LF and with LF.
constexpr const char* MSG_FILE_FORMS[3][2] = {
    {"    ", "LF  "},
    {"UTF8", "U8LF"},
    {"EUC ", "EULF"},
};

// The title window.
constexpr char MSG_TITLE[] = "デュアルファイル日本語スクリーンエディター";
constexpr char MSG_TITLE_NAME[] = "「SEKIRA」";

// The texts of the dialogs, as the user reads them; the screen takes them
// in Shift-JIS: pass each through sjis_text().
#pragma once

// The two answers of the yes/no prompt.
constexpr char MSG_YES[] = "Y/ は  い";
constexpr char MSG_NO[] = "N/ いいえ";

// Under a message that waits for a key.
constexpr char MSG_PRESS_A_KEY[] = "何かキーを押してください。";
// The file selector. The pattern prompt's three lines:
constexpr char MSG_PATTERN_ASK[] = "検索対象ファイルを指示してください";
constexpr char MSG_PATTERN_WILDCARDS[] = "ワイルドカード ( '*' , '?' ) が使えます";
constexpr char MSG_PATTERN_ALL[] = "全ファイルを指示するときは \"*.*\" を指示してください";
// The path window: heading, the pattern's label, the hint.
constexpr char MSG_CURRENT_PATH[] = "現在のパスは";
constexpr char MSG_SEARCHED[] = "検索対象は ";
constexpr char MSG_ESC_CANCELS[] = "ESC キーを押すと入力中止";
// The two items before the listed entries.
constexpr char MSG_TYPE_NAME[] = "名前入力";
constexpr char MSG_CHANGE_DRIVE[] = "ドライブ変更";
constexpr char MSG_NAME_ASK[] = "ファイル名を入力してください";
// The drive menu's items are "A/ Aドライブ" to "Z/ Zドライブ".
constexpr char MSG_DRIVE_WORD[] = "ドライブ";

// The texts of the editor frame, as the user reads them. The screen and the
// DOS output take them in Shift-JIS: pass each through sjis_text().
#pragma once

// The error reports, by error_code 1 to 5.
constexpr const char* MSG_ERRORS[] = {
    "    メモリがいっぱいです",
    "ファイルがオープンできません",
    "   ファイル読み込みエラー",
    "   ファイル書き込みエラー",
    "ファイルがクローズできません",
};

// The critical-error windows: "ドライブ" and the drive letter, then the rest.
constexpr char MSG_DRIVE[] = "ドライブ ";
constexpr char MSG_WRITE_PROTECTED[] = " は書込み禁止のディスクです。";
constexpr char MSG_GET_READY[] = " の準備をしてください。";
constexpr char MSG_WHEN_READY[] = "準備ができたら\n";
constexpr char MSG_UNUSABLE[] = " のディスクは使えません。";
constexpr char MSG_NO_PRINTER[] = "PRINT.SYS がありません。";
// On standard error only (a headless run), for a disk error the editor
// shows no window for.
constexpr char MSG_DISK_FAULT[] = " のディスクでエラーが起きました。";

// The question before a modified text is closed, replaced or left:
// "テキスト : " NAME " が修正されています。セーブしますか？".
constexpr char MSG_SAVE_QUESTION_HEAD[] = "テキスト : ";
constexpr char MSG_SAVE_QUESTION_TAIL[] = " が修正されています。セーブしますか？";
// Before a save writes over a file that changed since the text was loaded
// or saved: "テキスト : " NAME, then this.
constexpr char MSG_FILE_CHANGED_TAIL[] = " のファイルが外部で変更されています。上書きしますか？";
// Before a save-as or region save writes over the file of an open text:
// "テキスト : " NAME, then this.
constexpr char MSG_FILE_OPEN_TAIL[] = " で編集中のファイルです。上書きしますか？";
// After a file already open in the other window is opened again.
constexpr char MSG_OPEN_IN_OTHER_WINDOW[] = "このファイルは他のウインドウでも編集中です。";
// The question when a text opened has a copy left by an earlier run:
// "テキスト : " NAME " に控えがあります。" / COPY " を読み込みますか？".
constexpr char MSG_RECOVERY_HEAD[] = "テキスト : ";
constexpr char MSG_RECOVERY_MIDDLE[] = " に控えがあります。\n";
constexpr char MSG_RECOVERY_TAIL[] = " を読み込みますか？";
// Shown while a text is written.
constexpr char MSG_WRITING[] = "書き込み中";

// Start-up, on standard output before the screen is taken.
constexpr char MSG_NO_MEMORY_AT_ALL[] = "メモリが全然足りません。\n";
constexpr char MSG_CANNOT_LOAD[] = "ファイル %s をロードできません\n";  // the name as typed
constexpr char MSG_NO_MEMORY[] = "メモリが足りません\n";
// A file of another encoding that cannot be kept byte for byte (read or
// written): the file's name and the line. In the error window, and at
// start-up with a line break after it.
constexpr char MSG_FORM_FAULT[] = "ファイル %s の %ld 行目は変換できません";

// The items of the menus of F1 to F5.
constexpr const char* MSG_WINDOW_ITEMS[] = {
    "M/ ウインドウ変更",
    "O/ ウインドウ開",
    "C/ ウインドウ閉",
};
constexpr const char* MSG_TEXT_ITEMS[] = {
    "S/ カレントテキストをセーブ",
    "T/ カレントテキストを別セーブ",
    "L/ カレントテキストにロード",
    "U/ 全テキストをセーブ",
    "A/ カレントテキストに追加",
    "I/ カレントテキストに挿入読",
    "P/ カレントテキストを印刷",
};
constexpr const char* MSG_STRING_ITEMS[] = {
    "F/ 検    索",
    "R/ 連続置換",
    "S/ 確認置換",
};
constexpr const char* MSG_MODE_ITEMS[] = {
    "B/ 分割表示",
    "S/ 挿入入力",
    "D/ 段付入力",
    "J/ 自由移動",
    "T/ タブ桁数",
};
constexpr const char* MSG_SYSTEM_ITEMS[] = {
    "S/ シェル",
    "E/ 終  了",
};

// The text menu's save and print commands.
constexpr char MSG_SAVE_SURE[] = "本当にセーブしてもよいですか？";
constexpr char MSG_PRINTING[] = "印刷中";
// Printed before the shell starts.
constexpr char MSG_SHELL_NOTICE[] = "exit コマンドでエディタに戻ります";

// The file commands: the prompt above the file selector, and the notice
// while a file is read.
constexpr char MSG_LOAD_PROMPT[] = "編集するファイルを選択してください";
constexpr char MSG_SAVE_AS_PROMPT[] = "保存するファイルを選択してください";
constexpr char MSG_INSERT_READ_PROMPT[] = "挿入読みするファイルを選択してください";
constexpr char MSG_APPEND_PROMPT[] = "アペンドするファイルを選択してください";
constexpr char MSG_READING[] = "読み込み中";
// The region keys and the region menu of F8.
constexpr char MSG_NO_TEXT_FOR_REGION[] = "テキストがないときは領域指定はできません";
constexpr char MSG_NO_REGION[] = "領域が指定されていません。\n";
constexpr char MSG_NOTHING_HELD[] = "保存された領域は";
constexpr char MSG_NOTHING_HELD_END[] = "ありません。\n";
constexpr const char* MSG_REGION_ITEMS[] = {
    "R/ 領域解消",
    "C/ 領域内複写",
    "D/ 領域内削除",
    "H/ 領域内保存",
    "S/ 領域内セーブ",
    "P/ 領域内印刷",
};

// The mode menu's tab width command.
constexpr char MSG_NEW_TAB_WIDTH[] = "新しいタブの桁数を入力してください";
constexpr char MSG_CONVERTING[] = "変換中";

// Going to a line by its number.
constexpr char MSG_GOTO_LINE[] = "移動先の行番号を入力してください";

// The texts of the configuration reader, as the user reads them; standard
// output takes them in Shift-JIS: pass each through sjis_text().
#pragma once

// "Error in line N of SEKIRA.CFG ( ... )", by the error's number.
constexpr const char* MSG_CONFIG_ERRORS[] = {
    "行頭は予約語でなければならない",
    "未定義の予約語を用いている",
    "イコール = がない",
    "整数がない",
    "セミコロン ; がない",
    "予約語は英小文字で構成される",
    "モードの設定値は on または off でなければならない",
    "キー割り当ては英字一字または @ で指定する",
    "タブ幅は 1 から 80 までの整数でなければならない",
    "バックアップの設定値は dos、full または off でなければならない",
    "文字コードの設定値は auto、shift_jis、utf-8 または euc-jp でなければならない",
};

constexpr char MSG_CONFIG_CANNOT_OPEN[] = "\nSEKIRA.CFG がオープンできません\n";

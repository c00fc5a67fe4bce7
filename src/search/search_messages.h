// The texts of search and replace, as the user reads them; the screen
// takes them in Shift-JIS: pass each through sjis_text().
#pragma once

// The prompts above the two strings.
constexpr char MSG_SEARCH_PROMPT[] = "検索する文字列を入力してください。( 255 文字以内 )";
constexpr char MSG_REPLACE_PROMPT[] = "置換する文字列を入力してください。( 255 文字以内 )";
// While searching, and when nothing more is found.
constexpr char MSG_SEARCHING[] = "検索中．．．";
constexpr char MSG_NOT_FOUND[] = "見つかりません。\n";
// The questions at a match.
constexpr char MSG_CONTINUE_QUESTION[] = "検索を続けますか？";
constexpr char MSG_REPLACE_QUESTION[] = "置換しますか？";
// After the count of a replace-all.
constexpr char MSG_REPLACED_COUNT[] = " 個の文字列を置換しました。\n";

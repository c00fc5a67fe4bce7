// The texts of the dialogs, as the user reads them; the screen takes them
// in Shift-JIS: pass each through sjis_text().
#pragma once

// The two answers of the yes/no prompt.
constexpr char MSG_YES[] = "Y/ は  い";
constexpr char MSG_NO[] = "N/ いいえ";

// Under a message that waits for a key.
constexpr char MSG_PRESS_A_KEY[] = "何かキーを押してください。";

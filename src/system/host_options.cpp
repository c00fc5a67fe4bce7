/*
 * Splits the command line into host options and the words meant for the editor. take_host_options
 * goes through argv once: take_option stores each `--` option in host_options or ends the run with
 * an exit code, and other words are kept with the encoding in force where they stand. Only after
 * that scan are the drives mapped, the heap budget set and the words turned into DOS form. So
 * --drive also serves files named before it, while --encoding acts only on those after it.
 */
#include "system/host_options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "system/dos_path.h"
#include "system/far_heap.h"
#include "system/file_form.h"
#include "system/locale_text.h"
#include "system/video.h"

HostOptions host_options;

// The keys file alone decides. take_option refuses an empty --keys=, so an empty name means the
// option was not given.
bool headless_mode() { return !host_options.keys_file.empty(); }

namespace {

// Takes UTF-8, in which the usage texts are held, and converts it to the encoding of the locale on
// the way out.
void to_stdout(const std::string& utf8) {
  const std::string out = utf8_to_locale(utf8);
  fwrite(out.data(), 1, out.size(), stdout);
  fflush(stdout);
}

// One line on standard error in the user's language and encoding, as
// --help speaks.
void error_line(const std::string& en, const std::string& ja) {
  std::string line = "sekira: " + (locale_is_japanese() ? utf8_to_locale(ja) : en) + "\n";
  fwrite(line.data(), 1, line.size(), stderr);
}

// SEKIRA_VERSION is joined to its neighbours at compile time and so has to be a string literal. An
// option added here needs its line in usage_ja too.
const char* const usage_en =
    "Usage: sekira [HOST OPTIONS] [-s] [-tN] [FILE [FILE]]\n"
    "Dual-file Japanese screen editor for Shift-JIS texts, version " SEKIRA_VERSION ".\n"
    "\n"
    "  -s             do not show the title window\n"
    "  -tN            tab width N for the files named after it\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "  --keys=FILE    run headless, reading the keys from FILE\n"
    "  --screen=FILE  write text screen dumps to FILE (headless)\n"
    "  --vram=FILE    write binary screen dumps to FILE (headless)\n"
    "  --copy-keys=N  headless: keep the copies of modified texts as after a pause, every N keys\n"
    "  --rows=N       headless: a screen of N rows (25 to 100) instead of 25\n"
    "  --heap=BYTES   size of the far heap\n"
    "  --drive=L:DIR  map drive letter L to the host directory DIR (A: is / by default)\n"
    "  --printer=PATH append printer output to PATH; --printer=|COMMAND pipes it\n"
    "  --encoding=auto|shift_jis|utf-8|euc-jp\n"
    "                 encoding of the files named after it (auto: UTF-8 when the\n"
    "                 file is UTF-8 throughout, else Shift-JIS)\n"
    "\n"
    "Settings are read from SEKIRA.CFG in the current directory or in the\n"
    "directory named by the environment variable SEKIRA.\n";

const char* const usage_ja =
    "使い方: sekira [ホストオプション] [-s] [-tN] [ファイル [ファイル]]\n"
    "Shift-JIS テキストのためのデュアルファイル日本語スクリーンエディター (バージョン " SEKIRA_VERSION ")\n"
    "\n"
    "  -s             タイトルウィンドウを表示しない\n"
    "  -tN            以後に指定するファイルのタブ幅を N にする\n"
    "  --help         この説明を表示して終了する\n"
    "  --version      バージョンを表示して終了する\n"
    "  --keys=FILE    FILE からキーを読み、画面なしで実行する\n"
    "  --screen=FILE  画面のテキストダンプを FILE に書く (画面なし実行時)\n"
    "  --vram=FILE    画面のバイナリダンプを FILE に書く (画面なし実行時)\n"
    "  --copy-keys=N  画面なし実行時、N キーごとに修正中のテキストの控えを書く\n"
    "  --rows=N       画面なし実行時、画面を 25 行でなく N 行 (25 から 100) にする\n"
    "  --heap=BYTES   ファーヒープの大きさ\n"
    "  --drive=L:DIR  ドライブ L をホストのディレクトリ DIR に割り当てる (A: は既定で /)\n"
    "  --printer=PATH プリンタ出力を PATH に追加する; --printer=|COMMAND でコマンドに渡す\n"
    "  --encoding=auto|shift_jis|utf-8|euc-jp\n"
    "                 以後に指定するファイルの文字コード (auto: ファイル全体が\n"
    "                 UTF-8 なら UTF-8、そうでなければ Shift-JIS)\n"
    "\n"
    "設定はカレントディレクトリ、または環境変数 SEKIRA のディレクトリにある\n"
    "SEKIRA.CFG から読まれる。\n";

// BYTES with an optional K, M or G (powers of 1024).
bool parse_bytes(const std::string& text, unsigned long long& out) {
  if (text.empty()) return false;
  unsigned long long v = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // At or below this bound v * 10 + 9 still fits, so the next step cannot overflow whatever the
    // digit.
    if (v > (~0ULL - 9) / 10) return false;
    v = v * 10 + static_cast<unsigned>(text[i] - '0');
  }
  if (i == 0) return false;
  if (i < text.size()) {
    int shift = 0;
    // Setting bit 0x20 folds capitals to small letters, so `K` and `k` are the same.
    switch (text[i] | 0x20) {
      case 'k': shift = 10; break;
      case 'm': shift = 20; break;
      case 'g': shift = 30; break;
      default: return false;
    }
    // The letter must end the text, and no bits may be lost in the shift: `64K` gives 64 << 10 =
    // 65536, while `64KB` is refused.
    if (i + 1 != text.size() || v > (~0ULL >> shift)) return false;
    v <<= shift;
  }
  // Set only on success; after a failure the caller's variable is untouched.
  out = v;
  return true;
}

// The encoding --encoding chose for the words that follow; -1 none yet.
int encoding_chosen = -1;

// The encoding of a --encoding value, -1 for none.
int encoding_named(const std::string& value) {
  // Names are compared exactly, so `UTF-8` in capitals is not accepted.
  if (value == "auto") return ENC_AUTO;
  if (value == "shift_jis") return ENC_SHIFT_JIS;
  if (value == "utf-8") return ENC_UTF8;
  if (value == "euc-jp") return ENC_EUC_JP;
  return -1;
}

// Parses one "--" word. -1 to go on, else an exit code.
int take_option(const std::string& word) {
  // The first `=` ends the name, so a value may contain more of them, as a printer command might.
  // For `--rows=30` eq is 6 and the name is the 4 characters from position 2.
  std::size_t eq = word.find('=');
  std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  bool has_value = eq != std::string::npos;
  std::string value = has_value ? word.substr(eq + 1) : "";
  // With a value, as in `--help=x`, the word matches nothing below either and ends as an unknown
  // option.
  if (name == "help" && !has_value) {
    to_stdout(locale_is_japanese() ? usage_ja : usage_en);
    return 0;
  }
  if (name == "version" && !has_value) {
    to_stdout(std::string("sekira ") + SEKIRA_VERSION + "\n");
    return 0;
  }
  // Options that merely store their text share one path through this pointer; the others are told
  // apart by name further down.
  std::string* target = name == "keys"     ? &host_options.keys_file
                        : name == "screen" ? &host_options.screen_file
                        : name == "vram"   ? &host_options.vram_file
                        : name == "printer" ? &host_options.printer
                                            : nullptr;
  if (target || name == "heap" || name == "drive" || name == "copy-keys" || name == "rows") {
    // Only --printer may have an empty value. The drive branch relies on this check when it reads
    // value[0].
    if (!has_value || (value.empty() && name != "printer")) {
      error_line("option --" + name + " needs a value (--" + name + "=...)",
                 "オプション --" + name + " には値が必要です (--" + name + "=...)");
      return 1;
    }
  }
  if (target) {
    *target = value;
    // Keeps an empty `--printer=` distinct from no option at all.
    if (name == "printer") host_options.printer_given = true;
    return -1;
  }
  if (name == "heap") {
    unsigned long long bytes;
    if (!parse_bytes(value, bytes)) {
      error_line("--heap needs a number of bytes, not '" + value + "'",
                 "--heap にはバイト数を指定してください ('" + value + "' は使えません)");
      return 1;
    }
    // Only noted here; the budget is set once the whole command line has been accepted.
    host_options.heap = bytes;
    host_options.heap_given = true;
    return -1;
  }
  if (name == "copy-keys") {
    unsigned long long keys;
    // parse_bytes would take `4K` as 4096, so the search for anything but digits keeps size
    // letters out of a count of keys. The upper limit also makes the cast to unsigned long fit
    // where that type has 32 bits.
    if (!parse_bytes(value, keys) || keys == 0 || keys > 1000000000 || value.find_first_not_of("0123456789") != std::string::npos) {
      error_line("--copy-keys needs a number of keys, not '" + value + "'",
                 "--copy-keys にはキーの数を指定してください ('" + value + "' は使えません)");
      return 1;
    }
    host_options.copy_keys = static_cast<unsigned long>(keys);
    return -1;
  }
  if (name == "encoding") {
    // --encoding is not in the list of options checked for a value above, so a missing value
    // becomes -1 here and gets the message that names the choices.
    const int e = has_value ? encoding_named(value) : -1;
    if (e < 0) {
      error_line("--encoding needs auto, shift_jis, utf-8 or euc-jp, not '" + value + "'",
                 "--encoding には auto, shift_jis, utf-8, euc-jp のどれかを指定してください ('" + value +
                     "' は使えません)");
      return 1;
    }
    encoding_chosen = e;
    return -1;
  }
  if (name == "rows") {
    unsigned long long rows;
    // The order counts: `rows` has no value until parse_bytes succeeds, so the range tests come
    // last.
    if (value.find_first_not_of("0123456789") != std::string::npos || !parse_bytes(value, rows) ||
        rows < SCREEN_ROWS || rows > SCREEN_ROWS_MAX) {
      error_line("--rows needs a number of rows from 25 to 100, not '" + value + "'",
                 "--rows には 25 から 100 までの行数を指定してください ('" + value + "' は使えません)");
      return 1;
    }
    host_options.rows = static_cast<int>(rows);
    return -1;
  }
  if (name == "drive") {
    char letter = value[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    // Three characters are the least that can name a directory, as in `B:/`.
    if (value.size() < 3 || value[1] != ':' || letter < 'A' || letter > 'Z') {
      error_line("--drive needs L:DIR, not '" + value + "'",
                 "--drive には L:DIR を指定してください ('" + value + "' は使えません)");
      return 1;
    }
    // Whether the directory exists is found out later, when take_host_options maps the drives in
    // the order given.
    host_options.drives.emplace_back(letter, value.substr(2));
    return -1;
  }
  error_line("unknown option '" + word + "' (see sekira --help)",
             "'" + word + "' というオプションはありません (sekira --help を参照)");
  return 1;
}

}  // namespace

// Gives -1 to go on, or the exit code to leave with. After an error `dos_words` may be filled only
// in part.
int take_host_options(int argc, char** argv, std::vector<std::string>& dos_words) {
  std::vector<std::string> words;
  std::vector<int> encodings;
  encoding_chosen = -1;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string w = argv[i];
    // Only the first `--` is dropped; what follows it is taken as a plain word, even if it begins
    // with two dashes.
    if (!options_done && w == "--") {
      options_done = true;
      continue;
    }
    if (!options_done && w.size() > 2 && w[0] == '-' && w[1] == '-') {
      int rc = take_option(w);
      // An exit code of 0 stops here as well, so --help or --version ends the scan and later
      // options are not looked at.
      if (rc >= 0) return rc;
      continue;
    }
    words.push_back(w);
    // Runs in step with `words`: `a --encoding=euc-jp b` gives -1 for a and ENC_EUC_JP for b.
    encodings.push_back(encoding_chosen);
  }
  host_options.word_encodings = encodings;
  for (const auto& [letter, dir] : host_options.drives) {
    // Drives are numbered from 0 for A:, so `C` gives 2. Mapping has to come before the conversion
    // of names below, which depends on where the drives lie.
    if (dos_map_drive(letter - 'A', dir.c_str()) != 0) {
      error_line(std::string("--drive=") + letter + ": '" + dir + "' is not a directory",
                 std::string("--drive=") + letter + ": '" + dir + "' はディレクトリではありません");
      return 1;
    }
  }
  if (host_options.heap_given) set_far_heap_budget(host_options.heap);
  // A relative file name means the host working directory; where no drive
  // holds it, the name would land on another drive's root.
  std::string cwd_on_drive;
  bool cwd_held = host_to_dos_path(".", cwd_on_drive) == 0;
  dos_words.clear();
  for (const auto& w : words) {
    std::string dos;
    // Switches such as -s and absolute paths do not depend on the working directory, so they pass
    // even when no drive holds it.
    bool relative_name = !w.empty() && w[0] != '-' && w[0] != '/';
    if ((relative_name && !cwd_held) || host_text_to_dos(w.c_str(), dos) != 0) {
      error_line("'" + w + "' lies on no drive (map one with --drive=L:DIR)",
                 "'" + w + "' はどのドライブにもありません (--drive=L:DIR で割り当ててください)");
      return 1;
    }
    // One entry for each word in the same order, so an index here also fits
    // host_options.word_encodings.
    dos_words.push_back(dos);
  }
  return -1;
}
